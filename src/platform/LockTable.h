// Which open files of this program hold which advisory lock on which file.
//
// The system's locks keep other programs and other threads out, but a request that only a lock
// of the same thread stands in the way of would wait forever: one thread of a single-threaded
// program cannot release a lock while it waits. The table answers that question, so such a
// request is refused at once instead. Where the file system has no locks of its own (the tests'
// in-memory files), the table is the lock itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace quorvex {

class LockTable {
 public:
  // Names a file whatever it is called (for example its device and inode).
  using FileKey = std::pair<std::uint64_t, std::uint64_t>;

  // True when a request of this kind by holder would conflict with a lock that another holder on
  // the calling thread has on the file.
  bool blockedByThisThread(const FileKey& file, const void* holder, LockKind kind) const;
  // Notes that holder now holds a lock of this kind on the file, in place of any it held.
  void held(const FileKey& file, const void* holder, LockKind kind);
  // Notes that holder holds no lock on the file any more.
  void released(const FileKey& file, const void* holder);

  // The kind of a lock that another holder has on the file and that stands in the way of a
  // request of this kind by holder; nullopt when none does.
  std::optional<LockKind> inTheWay(const FileKey& file, const void* holder, LockKind kind) const;

  // For files without locks of their own: takes the lock in the table, waiting at most `wait`
  // while a holder on another thread stands in the way, and then answering Busy with nothing
  // held. HeldByThisThread, with nothing taken, when a holder on the calling thread stands in
  // the way.
  LockResult acquire(const FileKey& file, const void* holder, LockKind kind,
                     std::chrono::milliseconds wait);

 private:
  struct Holder {
    const void* holder;
    LockKind kind;
    std::thread::id thread;
  };
  bool conflicts(const FileKey& file, const void* holder, LockKind kind, bool sameThreadOnly) const;
  void hold(const FileKey& file, const void* holder, LockKind kind);

  mutable std::mutex mutex_;
  std::condition_variable releasedOne_;
  std::map<FileKey, std::vector<Holder>> files_;
};

}  // namespace quorvex
