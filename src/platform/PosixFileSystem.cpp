// The machine's own file system, through the POSIX calls. Reads and writes use pread and pwrite
// at the file's own position, so a seek costs nothing and a record is one system call.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/LockTable.h"

namespace quorvex {
namespace {

// The locks this program's open files hold. flock() locks belong to one open file each (not to
// the process, as fcntl() record locks do), so two databases open on one pair in this program
// exclude each other, and closing one never drops the other's lock.
LockTable& processLocks() {
  static LockTable table;
  return table;
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string createdIn) : fd_(fd), createdIn_(std::move(createdIn)) {}
  ~PosixFile() override {
    if (locked_) processLocks().released(key_, this);
    ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::ptrdiff_t read(void* buffer, std::size_t n) override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
      ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(position_ + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    position_ += done;
    return static_cast<std::ptrdiff_t>(done);
  }

  bool write(const void* buffer, std::size_t n) override {
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < n) {
      ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_ + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        position_ += done;
        return false;
      }
      done += static_cast<std::size_t>(put);
    }
    position_ += done;
    return true;
  }

  bool seek(std::uint64_t position) override {
    position_ = position;
    return true;
  }

  std::optional<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }

  bool truncate(std::uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
  }

  bool commit() override {
    if (::fsync(fd_) != 0) return false;
    // A file this process created is only durable once its directory entry is.
    if (!createdIn_.empty()) {
      int dir = ::open(createdIn_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0) return false;
      bool synced = ::fsync(dir) == 0;
      ::close(dir);
      if (!synced) return false;
      createdIn_.clear();
    }
    return true;
  }

 private:
  int fd_;
  std::string createdIn_;  // the folder of a newly created file whose entry is not yet synced

 public:
  LockResult lock(LockKind kind) override {
    if (!keyKnown_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return LockResult::Unavailable;
      key_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
      keyKnown_ = true;
    }
    if (processLocks().blockedByThisThread(key_, this, kind)) return LockResult::HeldByThisThread;
    const int operation = kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH;
    while (::flock(fd_, operation) != 0) {
      if (errno != EINTR) return LockResult::Unavailable;
    }
    processLocks().held(key_, this, kind);
    locked_ = true;
    return LockResult::Locked;
  }

  void unlock() override {
    if (!locked_) return;
    ::flock(fd_, LOCK_UN);
    processLocks().released(key_, this);
    locked_ = false;
  }

  bool linked() override {
    struct stat st {};
    return ::fstat(fd_, &st) != 0 || st.st_nlink > 0;
  }

 private:
  LockTable::FileKey key_{};
  bool keyKnown_ = false;
  bool locked_ = false;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read: flags |= O_RDONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    std::string name(path);
    if (name.empty()) return nullptr;
    int fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    std::string folder;
    if (mode == OpenMode::CreateTruncate) {
      auto slash = name.find_last_of('/');
      folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    }
    return std::make_unique<PosixFile>(fd, std::move(folder));
  }

  bool exists(std::string_view path) override {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool remove(std::string_view path) override { return ::unlink(std::string(path).c_str()) == 0; }

  bool rename(std::string_view from, std::string_view to) override {
    std::string target(to);
    if (::rename(std::string(from).c_str(), target.c_str()) != 0) return false;
    // The rename is only durable once the folder holding the new name is.
    auto slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return true;  // renamed; the folder cannot be synced from here
    ::fsync(dir);
    ::close(dir);
    return true;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace quorvex
