#include "BenchSupport.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "core/ReferenceDatabase.h"

namespace quorvex::bench {
namespace {

class UnsyncedFile final : public File {
 public:
  explicit UnsyncedFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  std::ptrdiff_t read(void* b, std::size_t n) override { return inner_->read(b, n); }
  bool write(const void* b, std::size_t n) override { return inner_->write(b, n); }
  bool seek(std::uint64_t p) override { return inner_->seek(p); }
  std::optional<std::uint64_t> size() override { return inner_->size(); }
  bool truncate(std::uint64_t s) override { return inner_->truncate(s); }
  bool commit() override { return true; }
  void startWriteback() override {}
  LockResult lock(LockKind kind) override { return inner_->lock(kind); }
  void unlock() override { inner_->unlock(); }
  bool linked() override { return inner_->linked(); }

 private:
  std::unique_ptr<File> inner_;
};

class UnsyncedFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    auto inner = systemFileSystem().open(path, mode);
    return inner ? std::make_unique<UnsyncedFile>(std::move(inner)) : nullptr;
  }
  bool exists(std::string_view path) override { return systemFileSystem().exists(path); }
  bool remove(std::string_view path) override { return systemFileSystem().remove(path); }
  bool rename(std::string_view from, std::string_view to) override {
    return systemFileSystem().rename(from, to);
  }
};

std::string cut(const std::string& text, std::size_t most) { return text.substr(0, most); }

}  // namespace

FileSystem& unsyncedFileSystem() {
  static UnsyncedFileSystem fileSystem;
  return fileSystem;
}

DbNums allMarked(unsigned count) {
  DbNums marks;
  marks.reserve(count);
  for (unsigned n = 1; n <= count; ++n) {
    marks.add(static_cast<std::int32_t>(n));
    marks[n - 1].mark = 1;
  }
  return marks;
}

const std::string& fullDatabase(unsigned count) {
  static std::map<unsigned, std::string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  auto folder = std::filesystem::temp_directory_path() /
                ("quorvex-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
  std::filesystem::create_directories(folder);
  // The folders made for this run go when the benchmark program ends.
  static struct Cleanup {
    std::vector<std::filesystem::path> folders;
    ~Cleanup() {
      std::error_code ignored;
      for (const auto& made : folders) std::filesystem::remove_all(made, ignored);
    }
  } cleanup;
  cleanup.folders.push_back(folder);
  std::string name = (folder / "full.Qrv").string();

  SilentPlatform platform;
  CoreState state;
  ReferenceDatabase db(state, platform, unsyncedFileSystem());
  db.makeForNew(name);
  static const char* kSurnames[] = {"Smith",    "Goldsmith", "van der Berg", "M\xFCller",
                                    "Okafor",   "Tanaka",    "de Souza",     "Nguyen",
                                    "Kowalski", "Lind\xE9n"};
  static const char* kJournals[] = {"J Biol Chem",   "Nature",       "Cell",    "Lancet",
                                    "Phys Rev Lett", "N Engl J Med", "Science", "Ann Intern Med"};
  for (unsigned n = 1; n <= count; ++n) {
    ReferenceRecord& ref = state.currentRef;
    ref.clearReference();
    std::string authors = std::string(kSurnames[n % 10]) + " JA, " + kSurnames[(n / 10) % 10] +
                          " B, " + kSurnames[(n / 100) % 10] + " CD";
    ref.setText('T', cut("Regulation of cell growth by factor " + std::to_string(n) +
                             " in cultured fibroblasts under hypoxic conditions",
                         222));
    ref.setText('A', cut(authors, 144));
    ref.setText('J', kJournals[n % 8]);
    ref.setText('V', std::to_string(10 + n % 200) + "(" + std::to_string(1 + n % 12) + ")");
    ref.setText('G', std::to_string(100 + n % 900) + "-" + std::to_string(110 + n % 900));
    ref.setText('Y', std::to_string(1950 + n % 75));
    ref.setText('C', n % 7 == 0 ? "B" : "J");
    ref.setText('K', "growth; hypoxia; fibroblast");
    state.currentRefNum = static_cast<std::uint16_t>(n);
    db.writeRecord(WRITE_APPEND);
  }
  return made.emplace(count, name).first->second;
}

}  // namespace quorvex::bench
