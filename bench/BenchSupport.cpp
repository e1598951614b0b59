#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "core/ReferenceDatabase.h"
#include "support/SampleLibrary.h"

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
  LockResult lock(LockKind kind, std::chrono::milliseconds wait) override {
    return inner_->lock(kind, wait);
  }
  std::optional<LockHolder> lockHolder() override { return inner_->lockHolder(); }
  void unlock() override { inner_->unlock(); }
  bool linked() override { return inner_->linked(); }
  std::span<const std::uint8_t> map(std::uint64_t length) override { return inner_->map(length); }
  void unmap() override { inner_->unmap(); }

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
  bool isSpecialFile(std::string_view path) override {
    return systemFileSystem().isSpecialFile(path);
  }
  bool sameFile(std::string_view a, std::string_view b) override {
    return systemFileSystem().sameFile(a, b);
  }
  Replacement openReplacement(std::string_view path) override {
    Replacement replacement = systemFileSystem().openReplacement(path);
    if (replacement.file)
      replacement.file = std::make_unique<UnsyncedFile>(std::move(replacement.file));
    return replacement;
  }
};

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
  writeSampleLibrary(state, platform, unsyncedFileSystem(), name, count);
  return made.emplace(count, name).first->second;
}

MappedPair::MappedPair(const std::string& referenceFile) {
  auto map = [](const std::string& name, std::size_t& size) -> const std::uint8_t* {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* at = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      size = static_cast<std::size_t>(st.st_size);
      at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    return at == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(at);
  };
  std::string keyFile = referenceFile;
  keyFile.back() = 'k';
  reference_ = map(referenceFile, referenceSize_);
  key_ = map(keyFile, keySize_);
  if (reference_ && referenceSize_ >= 100) count_ = le::get16(reference_ + 31);
  if (key_ && keySize_ < 100 + 4 * std::size_t{count_}) count_ = 0;
}

MappedPair::~MappedPair() {
  if (reference_) ::munmap(const_cast<std::uint8_t*>(reference_), referenceSize_);
  if (key_) ::munmap(const_cast<std::uint8_t*>(key_), keySize_);
}

bool MappedPair::texts(unsigned n, std::string_view (&out)[10]) const {
  const std::uint32_t at = le::get32(key_ + 100 + 4 * (n - 1));
  if (at + 15 > referenceSize_) return false;
  const std::uint8_t* record = reference_ + at;
  const char* text = reinterpret_cast<const char*>(record) + 15;
  for (int i = 0; i < 9; ++i) {
    const std::size_t length = record[4 + i];
    out[i] = std::string_view(text, length > 0 ? length - 1 : 0);
    text += length;
  }
  const char* end = reinterpret_cast<const char*>(reference_) + referenceSize_;
  if (text >= end) return false;
  out[9] = std::string_view(text, ::strnlen(text, static_cast<std::size_t>(end - text)));
  return true;
}

namespace {

// Remembers the time of every run as it is printed.
class FloorReporter final : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> milliseconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions, the median of the repetitions stands for them.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
      if (!median && medians_.count(run.run_name.str())) continue;
      double ms = run.GetAdjustedRealTime();
      switch (run.time_unit) {
        case benchmark::kNanosecond: ms /= 1e6; break;
        case benchmark::kMicrosecond: ms /= 1e3; break;
        case benchmark::kMillisecond: break;
        case benchmark::kSecond: ms *= 1e3; break;
      }
      if (median) medians_.insert(run.run_name.str());
      milliseconds[run.run_name.str()] = ms;
    }
  }

 private:
  std::set<std::string> medians_;
};

}  // namespace

int runAgainstFloors(int argc, char** argv, const std::vector<FloorGoal>& goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool printed = false;
  for (const FloorGoal& goal : goals) {
    auto measured = reporter.milliseconds.find(goal.measured);
    auto floor = reporter.milliseconds.find(goal.floor);
    if (measured == reporter.milliseconds.end() || floor == reporter.milliseconds.end()) continue;
    if (!printed) std::printf("\nAgainst the floor (a plain walk of the same files):\n");
    printed = true;
    const double ratio = measured->second / floor->second;
    std::printf("  %-34s %8.1f ms against a floor of %7.1f ms: %4.2f x (goal: at most %g x)%s\n",
                goal.what.c_str(), measured->second, floor->second, ratio, goal.most,
                ratio <= goal.most ? "" : "  MISSED");
  }
  return 0;
}

char* writeFloorListLine(char* p, unsigned n, const std::string_view (&texts)[10]) {
  struct Utf8 {
    unsigned char length;
    char bytes[3];
  };
  static const auto utf8 = [] {
    std::array<Utf8, 256> table{};
    for (int c = 0; c < 256; ++c) {
      std::string u =
          ansiToUtf8(std::string(1, static_cast<char>(oemToAnsi(static_cast<unsigned char>(c)))));
      table[c].length = static_cast<unsigned char>(u.size());
      u.copy(table[c].bytes, u.size());
    }
    return table;
  }();
  auto column = [&](std::string_view text, std::size_t width) {
    const std::size_t used = std::min(text.size(), width);
    for (std::size_t i = 0; i < used; ++i) {
      const Utf8& u = utf8[static_cast<unsigned char>(text[i])];
      std::memcpy(p, u.bytes, 3);
      p += u.length;
    }
    std::memset(p, ' ', width - used);
    p += width - used;
  };
  *p++ = ' ';
  for (unsigned d = 10000, v = n; d > 0; d /= 10) *p++ = static_cast<char>('0' + v / d % 10);
  *p++ = '|';
  column(texts[1], 18);
  *p++ = '|';
  column(texts[5], 4);
  *p++ = '|';
  column(texts[2], 13);
  *p++ = '|';
  column(texts[0], 30);
  *p++ = '\n';
  return p;
}

}  // namespace quorvex::bench
