// The small file interface through which the database pair, the configuration file and the
// other files of the program are read and written. Going through it, and never through the
// C library or streams directly, lets the tests fail any operation or cut a write off as a crash
// would, and run without touching the disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvex {

// Every mode but Output opens regular files only: a directory, a FIFO or a device given as a
// database, a configuration or any other input is refused at once (a FIFO never makes the open
// wait for a writer).
enum class OpenMode {
  Read,            // an existing regular file, for reading
  ReadWrite,       // an existing regular file, for reading and writing
  CreateTruncate,  // a new or emptied regular file, for reading and writing
  Output,          // a new or emptied file for writing only, or a device or pipe that takes
                   // output (/dev/null, /dev/stdout); committing a device or pipe only flushes
};

// Advisory locks on a whole file: any number of shared holders, or one exclusive holder.
enum class LockKind { Shared, Exclusive };

enum class LockResult {
  Locked,            // held
  HeldByThisThread,  // another open file on this same thread holds a lock that stands in the
                     // way: waiting would never end, so nothing was taken
  Busy,              // a lock held elsewhere -- another program, another thread -- still stood in
                     // the way when the time allowed for waiting had passed; nothing is held
  Unavailable,       // the file system cannot lock this file
};

// Who holds the lock that kept a request from being granted, as far as the system tells.
struct LockHolder {
  bool writing = false;      // the holder's lock is exclusive: it is writing
  bool thisProgram = false;  // another open file of this program holds it (another thread)
  long process = 0;          // the other program's process id; 0 when not known
  std::string program;       // its name and first argument ("qrvex import"); empty when unknown
  bool stopped = false;      // the other program is stopped (Ctrl+Z, a debugger)
};

// One open file with its own position. Every operation reports failure through its result;
// none throws.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at the position and moves past them; the count read, 0 at the end of
  // the file, -1 on an error.
  virtual std::ptrdiff_t read(void* buffer, std::size_t n) = 0;
  // Writes all n bytes at the position and moves past them; false when not all were written.
  virtual bool write(const void* buffer, std::size_t n) = 0;
  // Moves the position; false on an error. A position past the end is allowed.
  virtual bool seek(std::uint64_t position) = 0;
  // The file's current size; nullopt on an error.
  virtual std::optional<std::uint64_t> size() = 0;
  // Cuts the file to the given size; false on an error.
  virtual bool truncate(std::uint64_t size) = 0;
  // Flushes everything written and brings the file's data and size up to date on disk; false
  // when that cannot be made sure.
  virtual bool commit() = 0;
  // Starts putting what has been written on the disk without waiting for it, so that the next
  // commit has less to wait for. It makes nothing sure, and a file that cannot do it does nothing.
  virtual void startWriteback() {}

  // Takes an advisory lock on the whole file for this open file. While a lock held through
  // another open file of the same file -- in another program or on another thread -- stands in
  // the way, it waits, but at most `wait` (zero: not at all), and then answers Busy. When the
  // lock in the way is held on this thread, waiting would never end: the answer is
  // HeldByThisThread at once. A lock this open file already holds changes to the kind asked
  // for; as the system does it, the change gives the old lock up first, so a change that ends
  // Busy leaves no lock at all. Each open file's lock is its own: closing another open file of
  // the same file never releases it. A file that has no locks answers Unavailable.
  virtual LockResult lock(LockKind /*kind*/, std::chrono::milliseconds /*wait*/) {
    return LockResult::Unavailable;
  }
  // Who holds the lock that made the last lock() of this open file Busy; nullopt when that
  // cannot be told.
  virtual std::optional<LockHolder> lockHolder() { return std::nullopt; }
  // Gives up this open file's lock, if it holds one; closing the file does so as well.
  virtual void unlock() {}
  // False once the file's name no longer leads to this file: it was removed, or another file was
  // renamed over it. True when that cannot be told.
  virtual bool linked() { return true; }

  // The file's first `length` bytes mapped read-only into memory, so that a reader of many parts
  // of it neither calls the system nor copies; the view stays valid until the next map() or
  // unmap() of this open file, or its closing, and shows what writes change. Empty when the file
  // cannot be mapped (the caller then reads). Only for a reader that holds a lock under which no
  // writer shortens the file: reading a part that a shortening has taken away stops the program.
  virtual std::span<const std::uint8_t> map(std::uint64_t /*length*/) { return {}; }
  virtual void unmap() {}

  std::uint64_t position() const { return position_; }

 protected:
  std::uint64_t position_ = 0;
};

// A file open to become the new version of an output (FileSystem::openReplacement).
struct Replacement {
  std::unique_ptr<File> file;  // null when it could not be opened; failure then says why
  // The name it is written under until rename(temporary, target) puts it in place; empty when
  // it is written where it stands (a device, a pipe, the program's standard output), which
  // keeps nothing that a torn write could spoil.
  std::string temporary;
  // The file it replaces: the name given, or the file a symbolic link of that name leads to, so
  // that the link stays and its target gets the new version.
  std::string target;
  // Why it could not be opened, as a sentence ("The file cannot be written: Permission
  // denied.").
  std::string failure;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file; null when it cannot be opened in that mode.
  virtual std::unique_ptr<File> open(std::string_view path, OpenMode mode) = 0;
  virtual bool exists(std::string_view path) = 0;
  // True when something other than a regular file is at path (a directory, a FIFO, a device),
  // so that the caller can say why it was refused; and for the file the program's standard
  // output goes to (/dev/stdout), which Output writes where it stands, deleting nothing.
  virtual bool isSpecialFile(std::string_view) { return false; }
  // Deletes a file; false when it could not be deleted.
  virtual bool remove(std::string_view path) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name in one step, and makes the
  // new name durable; false when it could not be renamed (both names are then as they were).
  // A new version of a file is written under a temporary name, committed, then renamed over the
  // old one, so a reader sees the old file or the whole new one, never half of it.
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  // True when the two names lead to one file, so that writing through one would overwrite what
  // was written through the other: the same file reached by another spelling, a link or another
  // folder's name for it. Two names of files that do not exist yet are the same when they
  // would create one file. An empty name leads to no file, and a device or a pipe (/dev/null)
  // is never the same file as another name. This default compares the names with "." and ".."
  // resolved.
  virtual bool sameFile(std::string_view a, std::string_view b);
  // Opens a new version of the output `path` for writing: a file under a temporary name in the
  // target's folder, which rename() then puts in place of the target (see Replacement). No
  // other writer uses that file while this one is open: a file of that name that an interrupted
  // run left behind is removed and made anew, one that a running writer holds is passed over
  // for the next name. When the target exists, the new file has its permission bits (and its
  // owner and group, as far as the system lets this program give them); a target that exists but
  // may not be written is refused. A device or a pipe that takes output (/dev/null, a FIFO with a
  // reader, /dev/stdout) is opened as it stands. A null file, with failure set, when the file or
  // its folder cannot be written, or path is a folder.
  virtual Replacement openReplacement(std::string_view path) = 0;
};

// The real file system of the machine.
FileSystem& systemFileSystem();

}  // namespace quorvex
