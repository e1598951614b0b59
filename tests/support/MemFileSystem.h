// An in-memory file system for the tests, with the faults the tests need: files that only open
// for reading, an operation that fails, a crash after which nothing reaches the files, and the
// loss of everything written since a file's last commit. Its advisory locks behave as the
// machine's do: each open file holds its own, a request waits (as long as it may) while another
// thread's lock stands in the way, and one that only this thread's other open file blocks is
// refused at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/LockTable.h"

namespace quorvex::test {

class MemFileSystem : public FileSystem {
 public:
  struct Node {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> durable;  // as of the last commit
    bool readOnly = false;              // opens only for reading
    bool linked = true;                 // false once removed or renamed over
    bool held = false;                  // a new version being written (openReplacement)
  };

  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override;
  bool exists(std::string_view path) override;
  bool remove(std::string_view path) override;
  // A rename counts as one operation and is durable at once, as on a journalled file system.
  bool rename(std::string_view from, std::string_view to) override;
  // No links here: the target is the name. A temporary is the target's name with ".quorvex-part" (then
  // ".quorvex-part-2", ...); one that no open replacement holds is one an interrupted run left behind.
  Replacement openReplacement(std::string_view path) override;

  // The bytes of a file; empty for a missing one.
  std::vector<std::uint8_t> bytes(const std::string& path) const;
  void setBytes(const std::string& path, std::vector<std::uint8_t> data);
  void setReadOnly(const std::string& path, bool readOnly);

  // Every file operation (open included) gets the next number, from 1.
  long operations = 0;
  // Operation failAt and every later one fail without effect, as if the process had died there
  // (0: none). With failOnce, only operation failAt fails.
  long failAt = 0;
  bool failOnce = false;
  // A failing write still puts its first half into the file.
  bool tornWrites = false;

  // Keep each file's content as of its last commit (costly for big files, so off by default).
  bool trackCommits = false;
  // What a power cut leaves: every file as of its last commit. Needs trackCommits.
  void dropUncommitted();
  // What a power cut would leave of a file now; empty for a missing one. Needs trackCommits.
  std::vector<std::uint8_t> durableBytes(const std::string& path) const;
  // Back to working order: no more failures.
  void heal() { failAt = 0; }

  // Counts an operation; false when it is to fail.
  bool allow();

  // The locks of the open files; lock requests are not counted as operations.
  std::unique_ptr<LockTable> locks = std::make_unique<LockTable>();
  // When set, every lock request answers Unavailable, as on a file system without locks.
  bool locksUnavailable = false;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
};

}  // namespace quorvex::test
