#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
#include "support/MemFileSystem.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

// Long enough for any lock that is let go to be had.
constexpr std::chrono::milliseconds kWait{10000};

TEST(PosixFileSystem, RenameReplacesTheTargetWhole) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string oldVersion = dir.file("export.Med");
  const std::string newVersion = dir.file("export.Med.quorvex-part");
  test::writeFile(oldVersion, "old");
  test::writeFile(newVersion, "new version");

  ASSERT_TRUE(fs.rename(newVersion, oldVersion));
  EXPECT_EQ(test::readFile(oldVersion), "new version");
  EXPECT_FALSE(fs.exists(newVersion));
}

// The rename fails once for want of a source and once for want of a destination folder. The target
// is looked at after each, because a rename that deleted it first would lose the only copy.
TEST(PosixFileSystem, FailedRenameLeavesBothNamesAsTheyWere) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string target = dir.file("paper.NEW");
  test::writeFile(target, "kept");

  EXPECT_FALSE(fs.rename(dir.file("no-such-file"), target));
  EXPECT_TRUE(fs.exists(target));
  EXPECT_FALSE(fs.rename(target, dir.file("no-such-folder/paper.NEW")));
  EXPECT_EQ(test::readFile(target), "kept");
}

TEST(PosixFileSystem, SameFileSeesThroughSpellingsAndLinks) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string a = dir.file("a.txt");
  test::writeFile(a, "a");
  test::writeFile(dir.file("b.txt"), "b");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink(a, dir.file("sub/link.txt"));
  std::filesystem::create_hard_link(a, dir.file("hard.txt"));
  // This link leads back to the directory that holds it, so again/a.txt reaches a.txt through a
  // folder with another name.
  std::filesystem::create_directory_symlink(dir.path(), dir.file("again"));

  struct Case {
    std::string first, second;
    bool same;
  };
  // The rows cover spelling, symbolic links, hard links and linked folders, then names that
  // differ. The A.txt row counts on a case-sensitive file system, where no such file exists. For
  // two missing files only the folders can decide: again is the same folder, sub is not.
  const Case cases[] = {
      {a, a, true},
      {a, dir.file("sub/../a.txt"), true},
      {a, dir.file("sub/link.txt"), true},
      {a, dir.file("hard.txt"), true},
      {a, dir.file("again/a.txt"), true},
      {a, dir.file("b.txt"), false},
      {a, dir.file("A.txt"), false},
      {a, dir.file("missing.txt"), false},
      // Neither there yet: one file when the folders are one.
      {dir.file("new.txt"), dir.file("again/new.txt"), true},
      {dir.file("new.txt"), dir.file("sub/new.txt"), false},
      {"", "", false},
      // Devices keep nothing to overwrite: the same one twice is fine.
      {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.sameFile(c.first, c.second), c.same) << c.first << " " << c.second;
    // The answer must not depend on which name comes first, for instance when only one of the two
    // files exists.
    EXPECT_EQ(fs.sameFile(c.second, c.first), c.same) << c.second << " " << c.first;
  }
}

// Opens path in mode on another thread; a FIFO that made the open wait for a writer is given
// one after a while, so that the test fails instead of hanging.
std::unique_ptr<File> openWithoutWaiting(const std::string& path, OpenMode mode, bool* waited) {
  std::unique_ptr<File> file;
  // The flag is atomic because this thread polls it while the other sets it. The file pointer
  // needs no such care, being read only after the join.
  std::atomic<bool> done = false;
  std::thread opener([&] {
    file = systemFileSystem().open(path, mode);
    done = true;
  });
  // Polling stops after 500 rounds of 10 ms, about five seconds, or as soon as the open returns.
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  *waited = !done;
  if (!done) {
    // Opening a FIFO blocks until its other end is opened, so a stuck reader is given a writer and
    // any other mode a reader. That lets the join below finish.
    int other = ::open(path.c_str(), mode == OpenMode::Read ? O_WRONLY : O_RDONLY);
    opener.join();
    // The other end is closed only after the join, so it stays there until the blocked open has
    // returned.
    if (other >= 0) ::close(other);
  } else {
    opener.join();
  }
  return file;
}

// A new version is written beside the file it replaces, under a name no other writer is using:
// one held by a writer that is still writing is passed over, one left by an interrupted run is
// removed and made anew, and a symbolic link under that name is never written through.
TEST(PosixFileSystem, ANewVersionHasATemporaryFileOfItsOwn) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string target = dir.file("bib.txt");
  test::writeFile(target, "old");

  Replacement first = fs.openReplacement(target);
  ASSERT_TRUE(first.file) << first.failure;
  EXPECT_EQ(first.temporary, target + ".quorvex-part");
  EXPECT_EQ(first.target, target);
  Replacement second = fs.openReplacement(target);
  ASSERT_TRUE(second.file) << second.failure;
  EXPECT_EQ(second.temporary, target + ".quorvex-part-2");
  ASSERT_TRUE(first.file->write("one", 3));
  ASSERT_TRUE(second.file->write("two", 3));
  EXPECT_EQ(test::readFile(target), "old");
  ASSERT_TRUE(fs.rename(second.temporary, second.target));
  second.file.reset();
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_EQ(test::readFile(first.temporary), "one") << "the other writer's file is its own";

  // The writer was killed: its file is there, nobody holds it, and it goes.
  first.file.reset();
  Replacement third = fs.openReplacement(target);
  ASSERT_TRUE(third.file);
  EXPECT_EQ(third.temporary, target + ".quorvex-part");
  EXPECT_EQ(third.file->size(), 0u);
  third.file.reset();
  fs.remove(third.temporary);

  // A link under the temporary name leads elsewhere: it is passed over, and its file untouched.
  const std::string victim = dir.file("victim.txt");
  test::writeFile(victim, "victim");
  std::filesystem::create_symlink(victim, target + ".quorvex-part");
  Replacement beside = fs.openReplacement(target);
  ASSERT_TRUE(beside.file);
  EXPECT_EQ(beside.temporary, target + ".quorvex-part-2");
  EXPECT_TRUE(beside.file->write("new", 3));
  EXPECT_EQ(test::readFile(victim), "victim");
}

// Where the output's name is a symbolic link, the file it leads to (through every link, a
// relative one read from its own folder) is the one replaced, beside itself; a device is written
// where it stands; a folder is refused.
TEST(PosixFileSystem, ANewVersionReplacesWhatTheLinksLeadTo) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  std::filesystem::create_directories(dir.file("a/b"));
  test::writeFile(dir.file("a/b/real.txt"), "old");
  std::filesystem::create_symlink("b/real.txt", dir.file("a/middle.txt"));
  std::filesystem::create_symlink("a/middle.txt", dir.file("out.txt"));
  Replacement through = fs.openReplacement(dir.file("out.txt"));
  ASSERT_TRUE(through.file) << through.failure;
  EXPECT_EQ(through.target, dir.file("a/b/real.txt"));
  EXPECT_EQ(through.temporary, dir.file("a/b/real.txt.quorvex-part"));

  Replacement device = fs.openReplacement("/dev/null");
  ASSERT_TRUE(device.file);
  EXPECT_TRUE(device.temporary.empty());
  EXPECT_TRUE(device.file->write("x", 1));
  Replacement folder = fs.openReplacement(dir.file("a"));
  EXPECT_FALSE(folder.file);
  EXPECT_EQ(folder.failure, "It is a folder.");
  Replacement missing = fs.openReplacement(dir.file("no/such/folder.txt"));
  EXPECT_FALSE(missing.file);
  EXPECT_EQ(missing.failure, "No file can be made in its folder " + dir.file("no/such") +
                                 ": No such file or directory.");
}

TEST(PosixFileSystem, OnlyRegularFilesOpenAsInputsAndDatabases) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string fifo = dir.file("refs.Qrv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.file("folder.cfg");
  std::filesystem::create_directory(folder);
  const std::string regular = dir.file("numbers.txt");
  test::writeFile(regular, "12\n");

  for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
    EXPECT_TRUE(fs.isSpecialFile(path)) << path;
    // Output is left out of these modes on purpose, since it may go to devices and pipes, as the
    // next test shows.
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::CreateTruncate}) {
      SCOPED_TRACE(path + " in mode " + std::to_string(static_cast<int>(mode)));
      bool waited = false;
      // A null pointer is the expected result: the open must be refused, and refused without
      // blocking.
      EXPECT_FALSE(openWithoutWaiting(path, mode, &waited));
      EXPECT_FALSE(waited) << "the open waited for the FIFO's other end";
    }
  }
  EXPECT_FALSE(fs.isSpecialFile(regular));
  EXPECT_FALSE(fs.isSpecialFile(dir.file("missing")));
  auto file = fs.open(regular, OpenMode::ReadWrite);
  ASSERT_TRUE(file);
  // The write lands at the start and leaves the rest alone, so "12\n" becomes "72\n". This shows
  // that ReadWrite does not empty the file.
  EXPECT_TRUE(file->write("7", 1));
  EXPECT_TRUE(file->commit());
  EXPECT_EQ(test::readFile(regular), "72\n");
}

TEST(PosixFileSystem, OutputGoesToDevicesAndPipesToo) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  // /dev/null takes everything, and committing it is no failure.
  auto null = fs.open("/dev/null", OpenMode::Output);
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->write("bibliography", 12));
  EXPECT_TRUE(null->commit());

  // A FIFO with a reader gets the bytes in order; without one the open fails at once.
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  bool waited = false;
  // Nothing reads the FIFO yet, so a plain blocking open for writing would wait here.
  EXPECT_FALSE(openWithoutWaiting(fifo, OpenMode::Output, &waited));
  EXPECT_FALSE(waited);
  // Without O_NONBLOCK this open would itself wait for a writer. It has to come before the output
  // open, which needs a reader in place.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto pipe = fs.open(fifo, OpenMode::Output);
  ASSERT_TRUE(pipe);
  EXPECT_TRUE(pipe->write("one ", 4));
  EXPECT_TRUE(pipe->write("two", 3));
  EXPECT_TRUE(pipe->commit());
  char got[16] = {};
  // The pipe keeps the 4 + 3 bytes until they are read, so no reading thread is needed. The zeroed
  // buffer supplies the terminator for the string comparison.
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "one two");
  ::close(reader);

  // A directory takes nothing; a new regular file is made and emptied as ever.
  EXPECT_FALSE(fs.open(dir.path().string(), OpenMode::Output));
  const std::string regular = dir.file("biblio.txt");
  // The old text is longer than the new, so any of it left behind would show in the result.
  test::writeFile(regular, "old text");
  auto file = fs.open(regular, OpenMode::Output);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("new", 3));
  EXPECT_TRUE(file->commit());
  EXPECT_EQ(test::readFile(regular), "new");
}

// The locks are tried on the machine's file system and on the tests' in-memory one, which must
// behave alike.
class FileLocks : public ::testing::TestWithParam<const char*> {
 protected:
  // Points the test at one of the two file systems and puts three bytes under the path. The name
  // is bare in memory but lies inside the temporary directory on disk.
  void SetUp() override {
    if (std::string(GetParam()) == "memory") {
      files = &memory;
      path = "pair.Qrv";
      memory.setBytes(path, {1, 2, 3});
    } else {
      files = &systemFileSystem();
      path = dir.file("pair.Qrv");
      test::writeFile(path, "123");
    }
  }
  // Each call makes a separate open file, which is what lets two locks conflict within one thread.
  std::unique_ptr<File> openFile() { return files->open(path, OpenMode::ReadWrite); }

  test::TempDir dir;
  test::MemFileSystem memory;
  // Not owned: it points at the member above or at the system's file system.
  FileSystem* files = nullptr;
  std::string path;
};

TEST_P(FileLocks, OnOneThreadSharedLocksMeetAndAConflictIsRefusedAtOnce) {
  auto first = openFile(), second = openFile();
  EXPECT_EQ(first->lock(LockKind::Shared, kWait), LockResult::Locked);
  EXPECT_EQ(second->lock(LockKind::Shared, kWait), LockResult::Locked);
  // Waiting for a lock this thread holds through another open file would never end.
  EXPECT_EQ(second->lock(LockKind::Exclusive, kWait), LockResult::HeldByThisThread);
  second->unlock();
  EXPECT_EQ(first->lock(LockKind::Exclusive, kWait), LockResult::Locked)
      << "a lock changes its kind";
  EXPECT_EQ(second->lock(LockKind::Shared, kWait), LockResult::HeldByThisThread);
  first.reset();  // closing the file gives its lock up
  EXPECT_EQ(second->lock(LockKind::Exclusive, kWait), LockResult::Locked);
}

TEST_P(FileLocks, AnotherThreadWaitsForAnExclusiveLock) {
  auto first = openFile(), second = openFile();
  ASSERT_EQ(first->lock(LockKind::Exclusive, kWait), LockResult::Locked);
  std::atomic<bool> released{false};
  std::atomic<bool> waitedForIt{false};
  std::thread other([&] {
    EXPECT_EQ(second->lock(LockKind::Shared, kWait), LockResult::Locked);
    waitedForIt = released.load();
    second->unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the other thread ask first
  released = true;
  first->unlock();
  other.join();
  EXPECT_TRUE(waitedForIt);
}

TEST_P(FileLocks, AWaitForAnotherThreadsLockEndsWhenTheTimeIsUpOrTheLockIsLetGo) {
  auto held = openFile(), asking = openFile();
  std::atomic<bool> taken{false}, letGo{false};
  std::thread holder([&] {
    taken = held->lock(LockKind::Exclusive, kWait) == LockResult::Locked;
    while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held->unlock();
  });
  while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(asking->lock(LockKind::Shared, std::chrono::milliseconds::zero()), LockResult::Busy);
  EXPECT_EQ(asking->lock(LockKind::Shared, std::chrono::milliseconds(100)), LockResult::Busy);
  auto who = asking->lockHolder();
  ASSERT_TRUE(who);
  EXPECT_TRUE(who->writing);
  EXPECT_TRUE(who->thisProgram);
  std::thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    letGo = true;
  }).join();
  EXPECT_EQ(asking->lock(LockKind::Shared, kWait), LockResult::Locked);
  holder.join();
}

TEST_P(FileLocks, AChangeOfKindThatIsNotGrantedLeavesNoLock) {
  auto mine = openFile(), theirs = openFile();
  ASSERT_EQ(mine->lock(LockKind::Shared, kWait), LockResult::Locked);
  std::atomic<int> step{0};
  LockResult second = LockResult::Unavailable;
  std::thread other([&] {
    EXPECT_EQ(theirs->lock(LockKind::Shared, kWait), LockResult::Locked);
    step = 1;
    while (step < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Nothing of the first file stands in the way any more.
    second = theirs->lock(LockKind::Exclusive, std::chrono::milliseconds::zero());
    theirs->unlock();
  });
  while (step < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(mine->lock(LockKind::Exclusive, std::chrono::milliseconds(20)), LockResult::Busy);
  step = 2;
  other.join();
  EXPECT_EQ(second, LockResult::Locked);
}

// The question is whether the opened file still has a name, not whether its path exists. After the
// rename the path exists but belongs to the replacement, which stays linked although it was opened
// under another name.
TEST_P(FileLocks, AFileRenamedOverOrRemovedIsNoLongerLinked) {
  auto file = openFile();
  EXPECT_TRUE(file->linked());
  const std::string next = path + ".new";
  auto replacement = files->open(next, OpenMode::CreateTruncate);
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(files->rename(next, path));
  EXPECT_FALSE(file->linked());
  EXPECT_TRUE(replacement->linked());
  ASSERT_TRUE(files->remove(path));
  EXPECT_FALSE(replacement->linked());
}

// The parameter also becomes the suffix of each test's name, so it has to be made of characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(BothFileSystems, FileLocks, ::testing::Values("disk", "memory"),
                         [](const auto& info) { return std::string(info.param); });

// Whether another process can take a lock of this kind on the file now.
bool anotherProcessCanLock(const std::string& path, int operation) {
  // The child opens the file anew because flock locks belong to the open file description, and an
  // inherited descriptor would share the parent's lock. LOCK_NB makes a conflict fail instead of
  // waiting, and _exit keeps the child from running the test program's exit handlers.
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    ::_exit(fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Only a normal exit with status 0 counts, so a child that was killed reads as a lock not
  // obtained.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program holds the lock and is stopped: a request does not wait for it beyond its time,
// and says which program it is.
TEST(PosixFileSystem, ABusyLockNamesTheStoppedProgramThatHoldsIt) {
  test::TempDir dir;
  const std::string path = dir.file("pair.Qrv");
  test::writeFile(path, "123");
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  auto file = systemFileSystem().open(path, OpenMode::Read);
  EXPECT_EQ(file->lock(LockKind::Shared, std::chrono::milliseconds(30)), LockResult::Busy);
  auto who = file->lockHolder();
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(who);
  EXPECT_TRUE(who->writing);
  EXPECT_FALSE(who->thisProgram);
  EXPECT_EQ(who->process, child);
  EXPECT_TRUE(who->stopped);
  EXPECT_NE(who->program.find("test_platform"), std::string::npos) << who->program;
  // Gone with its program.
  EXPECT_EQ(file->lock(LockKind::Exclusive, kWait), LockResult::Locked);
}

TEST(PosixFileSystem, ALockKeepsOtherProgramsOutWhateverElseThisProgramCloses) {
  test::TempDir dir;
  const std::string path = dir.file("pair.Qrv");
  test::writeFile(path, "123");
  FileSystem& fs = systemFileSystem();
  auto held = fs.open(path, OpenMode::Read);
  ASSERT_EQ(held->lock(LockKind::Shared, kWait), LockResult::Locked);
  EXPECT_TRUE(anotherProcessCanLock(path, LOCK_SH));
  EXPECT_FALSE(anotherProcessCanLock(path, LOCK_EX));
  ASSERT_EQ(held->lock(LockKind::Exclusive, kWait), LockResult::Locked);
  // A record lock of the process would go with any descriptor of the file that is closed.
  fs.open(path, OpenMode::ReadWrite).reset();
  EXPECT_FALSE(anotherProcessCanLock(path, LOCK_SH));
  held->unlock();
  EXPECT_TRUE(anotherProcessCanLock(path, LOCK_EX));
}

}  // namespace
}  // namespace quorvex
