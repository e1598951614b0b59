// The machine's own file system, through the POSIX calls. Reads and writes use pread and pwrite
// at the file's own position, so a seek costs nothing and a record is one system call.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// ---- waiting for a lock, for a bounded time ----
//
// flock() either waits without end or not at all. A bounded wait is the waiting flock()
// interrupted: while it lasts, a timer sends this thread a signal every tick, whose handler does
// nothing and is installed without SA_RESTART, so that flock() returns EINTR and the deadline is
// looked at. A tick that comes just before flock() begins is made up for by the next one.

constexpr std::chrono::milliseconds kWakeTick{10};

int wakeSignal() { return SIGRTMAX - 7; }

void installWakeHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(wakeSignal(), &action, nullptr);
  });
}

class WakeTimer {
 public:
  WakeTimer() {
    installWakeHandler();
    // A thread that blocks signals would never be woken.
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, wakeSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, &before_);
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wakeSignal();
    event._sigev_un._tid = static_cast<pid_t>(::gettid());
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    armed_ = true;
    struct itimerspec every {};
    every.it_value.tv_nsec = every.it_interval.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kWakeTick).count();
    ::timer_settime(timer_, 0, &every, nullptr);
  }
  ~WakeTimer() {
    // A signal still pending is taken on the way back from timer_delete, where it interrupts
    // nothing.
    if (armed_) ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;
  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
  sigset_t before_{};
};

// flock() waiting at most `wait`: 0 when the lock is held, EWOULDBLOCK when it was not granted in
// time, another errno when the file cannot be locked.
int flockWithin(int fd, int operation, std::chrono::milliseconds wait) {
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno != EWOULDBLOCK || wait <= std::chrono::milliseconds::zero()) return errno;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  WakeTimer timer;
  for (;;) {
    // Without a timer, the lock is asked for once a tick.
    const int result = timer.armed() ? ::flock(fd, operation) : ::flock(fd, operation | LOCK_NB);
    if (result == 0) return 0;
    if (errno != EINTR && errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    if (!timer.armed()) std::this_thread::sleep_for(kWakeTick);
  }
}

// ---- who holds a lock ----

// A file of /proc, whole; empty when it cannot be read (its process may be gone already).
std::string procFile(const std::string& name) {
  std::string text;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The program a process runs, as its command line names it: "qrvex import"; empty when unknown.
std::string programOf(long process) {
  std::istringstream in(procFile("/proc/" + std::to_string(process) + "/cmdline"));
  std::vector<std::string> args;
  for (std::string arg; args.size() < 2 && std::getline(in, arg, '\0');) args.push_back(arg);
  if (args.empty()) return {};
  std::string program = args[0].substr(args[0].find_last_of('/') + 1);
  if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' &&
      args[1].find('/') == std::string::npos && args[1].find('.') == std::string::npos) {
    program += " " + args[1];
  }
  return program;
}

bool isStopped(long process) {
  const std::string stat = procFile("/proc/" + std::to_string(process) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state == 'T' || state == 't';
}

// The holder of a flock() lock on the file (device, inode) that stands in the way of a request
// of this kind, from the system's table of locks; nullopt when none is found there.
std::optional<LockHolder> findLockHolder(dev_t device, ino_t inode, LockKind wanted) {
  std::istringstream in(procFile("/proc/locks"));
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%lu", ::major(device), ::minor(device),
                static_cast<unsigned long>(inode));
  std::optional<LockHolder> found;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, type, mode, access, where;
    long process = 0;
    fields >> id >> type;
    if (type == "->") continue;  // a request that waits, as this one does
    fields >> mode >> access >> process >> where;
    if (!fields || type != "FLOCK" || where != file) continue;
    const bool writing = access == "WRITE";
    if (wanted == LockKind::Shared && !writing) continue;
    const bool ours = process == static_cast<long>(::getpid());
    if (found && (ours || !found->thisProgram)) continue;
    LockHolder holder;
    holder.writing = writing;
    holder.thisProgram = ours;
    if (!ours) {
      holder.process = process;
      holder.program = programOf(process);
      holder.stopped = isStopped(process);
    }
    found = holder;
  }
  return found;
}

class PosixFile final : public File {
 public:
  // stream: written with write() where it stands, not at positions (a pipe, a terminal, or the
  // program's own standard output, whose position its other writes share).
  PosixFile(int fd, std::string createdIn, bool regular, bool stream)
      : fd_(fd), createdIn_(std::move(createdIn)), regular_(regular), stream_(stream) {}
  ~PosixFile() override {
    unmap();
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
      ssize_t put = stream_ ? ::write(fd_, in + done, n - done)
                            : ::pwrite(fd_, in + done, n - done, static_cast<off_t>(position_ + done));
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

  void startWriteback() override {
#if defined(SYNC_FILE_RANGE_WRITE)
    if (regular_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  bool commit() override {
    // A device or a pipe has nothing to make durable: its fsync fails with EINVAL, and that is no
    // failure of the output.
    if (::fsync(fd_) != 0 &&
        (regular_ || (errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP))) {
      return false;
    }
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
  LockResult lock(LockKind kind, std::chrono::milliseconds wait) override {
    if (!keyKnown_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return LockResult::Unavailable;
      key_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
      keyKnown_ = true;
    }
    if (processLocks().blockedByThisThread(key_, this, kind)) return LockResult::HeldByThisThread;
    const int operation = kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH;
    const int error = flockWithin(fd_, operation, wait);
    if (error == EWOULDBLOCK) {
      // A change of kind that was not granted has given the old lock up.
      if (locked_) processLocks().released(key_, this);
      locked_ = false;
      wanted_ = kind;
      return LockResult::Busy;
    }
    if (error != 0) return LockResult::Unavailable;
    processLocks().held(key_, this, kind);
    locked_ = true;
    return LockResult::Locked;
  }

  std::optional<LockHolder> lockHolder() override {
    if (!keyKnown_) return std::nullopt;
    return findLockHolder(static_cast<dev_t>(key_.first), static_cast<ino_t>(key_.second), wanted_);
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

  std::span<const std::uint8_t> map(std::uint64_t length) override {
    if (mapped_ && mappedLength_ == length) return {mapped_, mappedLength_};
    unmap();
    if (!regular_ || stream_ || length == 0 || length > SIZE_MAX) return {};
    void* at = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) return {};
    mapped_ = static_cast<const std::uint8_t*>(at);
    mappedLength_ = static_cast<std::size_t>(length);
    return {mapped_, mappedLength_};
  }

  void unmap() override {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(mapped_), mappedLength_);
    mapped_ = nullptr;
    mappedLength_ = 0;
  }

 private:
  bool regular_;
  bool stream_;
  const std::uint8_t* mapped_ = nullptr;
  std::size_t mappedLength_ = 0;
  LockTable::FileKey key_{};
  bool keyKnown_ = false;
  bool locked_ = false;
  LockKind wanted_ = LockKind::Shared;  // what the last Busy request asked for
};

std::string errorText(int error) { return std::strerror(error); }

// Where a write to path lands: the file its chain of symbolic links ends at, each relative link
// read from its own folder; path itself when it is no link, and where the chain cannot be
// followed (the write then fails as it would have).
std::string linkTarget(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string to(PATH_MAX, '\0');
    const ssize_t got = ::readlink(at.c_str(), to.data(), to.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= to.size()) return at;
    to.resize(static_cast<std::size_t>(got));
    if (to.front() != '/') {
      const std::size_t slash = at.find_last_of('/');
      if (slash != std::string::npos) to = at.substr(0, slash + 1) + to;
    }
    at = std::move(to);
  }
  return at;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Takes the temporary file open at fd for this writer: true when its lock is had without
// waiting (no other writer holds it) and the name still leads to it (it was not removed or
// replaced in between). A file system without locks cannot tell; the file is taken.
bool takeTemporary(int fd, const std::string& name) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL &&
      errno != EOPNOTSUPP) {
    return false;
  }
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && S_ISREG(open.st_mode) &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Whether the file is the one the program's standard output goes to.
bool isStandardOutput(const struct stat& st) {
  struct stat out {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

// Whether a file of this type may be opened in the mode: a regular file always; a device or a
// pipe only to take output.
bool allowed(mode_t type, OpenMode mode) {
  if (S_ISREG(type)) return true;
  return mode == OpenMode::Output && (S_ISCHR(type) || S_ISFIFO(type));
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read: flags |= O_RDONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::Output: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    std::string name(path);
    if (name.empty()) return nullptr;
    // Looked at before opening, so that no device is opened that is not to be used; then, on
    // the open file, for the name's changing in between. Without O_NONBLOCK, opening a FIFO
    // would wait for its other end.
    struct stat st {};
    const bool there = ::stat(name.c_str(), &st) == 0;
    if (there && !allowed(st.st_mode, mode)) return nullptr;
    if (there && mode == OpenMode::Output && isStandardOutput(st)) {
      // /dev/stdout, or the file it leads to: written through the program's own descriptor, so
      // that the shell's file is neither emptied nor overwritten by what qrvex prints after it.
      std::cout.flush();
      std::fflush(stdout);
      int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return nullptr;
      return std::make_unique<PosixFile>(fd, std::string(), S_ISREG(st.st_mode), true);
    }
    int fd = ::open(name.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !allowed(st.st_mode, mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return nullptr;
    }
    const bool regular = S_ISREG(st.st_mode);
    std::string folder;
    if (regular && (mode == OpenMode::CreateTruncate || mode == OpenMode::Output)) {
      auto slash = name.find_last_of('/');
      folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    }
    return std::make_unique<PosixFile>(fd, std::move(folder), regular, !regular);
  }

  bool exists(std::string_view path) override {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool isSpecialFile(std::string_view path) override {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 &&
           (!S_ISREG(st.st_mode) || isStandardOutput(st));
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

  Replacement openReplacement(std::string_view path) override {
    Replacement out;
    const std::string name(path);
    out.target = name;
    if (name.empty()) {
      out.failure = "No file name was given.";
      return out;
    }
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || isStandardOutput(st))) {
      // A device, a pipe or the program's standard output: written where it stands.
      if (S_ISDIR(st.st_mode)) {
        out.failure = "It is a folder.";
      } else if (!allowed(st.st_mode, OpenMode::Output)) {
        out.failure = "It is neither a file nor a pipe or device that takes output.";
      } else {
        errno = 0;
        out.file = open(name, OpenMode::Output);
        const int error = errno;
        if (!out.file) {
          out.failure = S_ISFIFO(st.st_mode) && error == ENXIO
                            ? "No program reads from it."
                            : "It cannot be written: " + errorText(error) + ".";
        }
      }
      return out;
    }

    out.target = linkTarget(name);
    struct stat old {};
    const bool replacing = ::stat(out.target.c_str(), &old) == 0;
    // A file the user may not write is one to keep, even where its folder would let it be
    // replaced.
    if (replacing && ::faccessat(AT_FDCWD, out.target.c_str(), W_OK, AT_EACCESS) != 0) {
      out.failure = "The file cannot be written: " + errorText(errno) + ".";
      return out;
    }
    constexpr int kNames = 100;
    int attempt = 0;
    for (int tries = 0; attempt < kNames && tries < 4 * kNames; ++tries) {
      const std::string temporary =
          out.target + ".quorvex-part" + (attempt ? "-" + std::to_string(attempt + 1) : "");
      int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // A writer that took this name for one left behind may have removed it since: then the
        // name is made again.
        if (!takeTemporary(fd, temporary)) {
          ::close(fd);
          continue;
        }
        if (replacing) {
          // Owner and group first: giving them may clear permission bits.
          if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
              ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Only the owner this program runs as can be had: the file stays this program's.
          }
          if (::fchmod(fd, old.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            ::close(fd);
            out.failure =
                "The file's permissions cannot be given to its new version: " + errorText(error) +
                ".";
            return out;
          }
        }
        out.temporary = temporary;
        out.file = std::make_unique<PosixFile>(fd, std::string(), true, false);
        return out;
      }
      if (errno != EEXIST) {
        out.failure = "No file can be made in its folder " + folderOf(out.target) + ": " +
                      errorText(errno) + ".";
        return out;
      }
      // A file of that name: a running writer's, or one an interrupted run left behind, which
      // goes (under its lock, so that no writer's file is taken from it).
      int left = ::open(temporary.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (left < 0 && errno == ENOENT) continue;
      if (left >= 0 && takeTemporary(left, temporary)) {
        ::unlink(temporary.c_str());
        ::close(left);
        continue;
      }
      if (left >= 0) ::close(left);
      ++attempt;
    }
    out.failure = "No file can be made in its folder " + folderOf(out.target) +
                  ": the names for new versions are all taken.";
    return out;
  }

  bool sameFile(std::string_view a, std::string_view b) override {
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    const bool hasA = ::stat(std::string(a).c_str(), &sa) == 0;
    const bool hasB = ::stat(std::string(b).c_str(), &sb) == 0;
    if (hasA && hasB) {
      // A device or a pipe keeps nothing that another write could overwrite.
      if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
      return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    if (hasA != hasB) return false;
    // Neither is there yet: they would be one file when the folders they lie in are one.
    std::error_code error;
    auto where = [&error](std::string_view name) {
      return std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    };
    std::filesystem::path pa = where(a);
    if (error) return FileSystem::sameFile(a, b);
    std::filesystem::path pb = where(b);
    if (error) return FileSystem::sameFile(a, b);
    return pa == pb;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace quorvex
