// A file system that hands every operation on to another one and counts, file by file, the
// commits, the lock requests and the reads made through it: what a test looks at to tell that an
// operation batches its commits, or holds the pair once for many reads.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace quorvex::test {

class CountingFileSystem final : public FileSystem {
 public:
  struct Counts {
    long commits = 0;
    long locks = 0;
    long reads = 0;
  };

  explicit CountingFileSystem(FileSystem& target) : target_(target) {}

  // What was done through files opened by this name.
  Counts counts(const std::string& path) const;
  // The commits of all files.
  long commits() const;
  // Every count back to 0 (the files open stay counted).
  void clear() {
    for (auto& [path, counts] : counts_) counts = Counts{};
  }

  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override;
  bool exists(std::string_view path) override { return target_.exists(path); }
  bool isSpecialFile(std::string_view path) override { return target_.isSpecialFile(path); }
  bool remove(std::string_view path) override { return target_.remove(path); }
  bool rename(std::string_view from, std::string_view to) override {
    return target_.rename(from, to);
  }
  bool sameFile(std::string_view a, std::string_view b) override { return target_.sameFile(a, b); }
  // The new version's file is counted under the name of the output it replaces.
  Replacement openReplacement(std::string_view path) override;

 private:
  Counts& countsOf(std::string_view path);

  FileSystem& target_;
  std::map<std::string, Counts, std::less<>> counts_;
};

}  // namespace quorvex::test
