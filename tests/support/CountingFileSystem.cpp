/*
 * Wraps each file the target file system opens in one that forwards every call and adds to the
 * counts kept under the path it was opened by. The counts live in the file system object, so they
 * outlast a closed file and are shared by all files opened under one path. That object must
 * therefore outlive the files it gave out.
 */
#include "support/CountingFileSystem.h"

namespace quorvex::test {
namespace {

class CountingFile final : public File {
 public:
  CountingFile(std::unique_ptr<File> target, CountingFileSystem::Counts& counts)
      : target_(std::move(target)), counts_(counts) {
    position_ = target_->position();
  }

  std::ptrdiff_t read(void* buffer, std::size_t n) override {
    // Counted before the call, so a read that fails counts as well.
    ++counts_.reads;
    return moved(target_->read(buffer, n));
  }
  bool write(const void* buffer, std::size_t n) override {
    return moved(target_->write(buffer, n));
  }
  bool seek(std::uint64_t position) override { return moved(target_->seek(position)); }
  std::optional<std::uint64_t> size() override { return target_->size(); }
  bool truncate(std::uint64_t size) override { return target_->truncate(size); }
  bool commit() override {
    ++counts_.commits;
    return target_->commit();
  }
  void startWriteback() override { target_->startWriteback(); }
  LockResult lock(LockKind kind, std::chrono::milliseconds wait) override {
    ++counts_.locks;
    return target_->lock(kind, wait);
  }
  std::optional<LockHolder> lockHolder() override { return target_->lockHolder(); }
  void unlock() override { target_->unlock(); }
  bool linked() override { return target_->linked(); }
  std::span<const std::uint8_t> map(std::uint64_t length) override { return target_->map(length); }
  void unmap() override { target_->unmap(); }

 private:
  // The position follows the target's.
  template <typename Result>
  Result moved(Result result) {
    // The target's call ran while the argument was evaluated, so this takes the position it left,
    // after a failed call too.
    position_ = target_->position();
    return result;
  }

  std::unique_ptr<File> target_;
  // Refers into a std::map node, which stays put while other paths are added; clear() resets it in
  // place.
  CountingFileSystem::Counts& counts_;
};

}  // namespace

CountingFileSystem::Counts& CountingFileSystem::countsOf(std::string_view path) {
  auto at = counts_.find(path);
  if (at == counts_.end()) at = counts_.emplace(std::string(path), Counts{}).first;
  return at->second;
}

std::unique_ptr<File> CountingFileSystem::open(std::string_view path, OpenMode mode) {
  std::unique_ptr<File> file = target_.open(path, mode);
  // A failed open leaves no entry for the path.
  if (!file) return nullptr;
  return std::make_unique<CountingFile>(std::move(file), countsOf(path));
}

Replacement CountingFileSystem::openReplacement(std::string_view path) {
  Replacement replacement = target_.openReplacement(path);
  if (replacement.file) {
    replacement.file = std::make_unique<CountingFile>(std::move(replacement.file), countsOf(path));
  }
  return replacement;
}

CountingFileSystem::Counts CountingFileSystem::counts(const std::string& path) const {
  auto at = counts_.find(path);
  // A path never opened gives zeros and is not added.
  return at == counts_.end() ? Counts{} : at->second;
}

long CountingFileSystem::commits() const {
  long all = 0;
  for (const auto& [path, counts] : counts_) all += counts.commits;
  return all;
}

}  // namespace quorvex::test
