#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
#include "support/MemFileSystem.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

TEST(PosixFileSystem, RenameReplacesTheTargetWhole) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string oldVersion = dir.file("export.Med");
  const std::string newVersion = dir.file("export.Med.tmp");
  test::writeFile(oldVersion, "old");
  test::writeFile(newVersion, "new version");

  ASSERT_TRUE(fs.rename(newVersion, oldVersion));
  EXPECT_EQ(test::readFile(oldVersion), "new version");
  EXPECT_FALSE(fs.exists(newVersion));
}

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


// The locks are tried on the machine's file system and on the tests' in-memory one, which must
// behave alike.
class FileLocks : public ::testing::TestWithParam<const char*> {
 protected:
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
  std::unique_ptr<File> openFile() { return files->open(path, OpenMode::ReadWrite); }

  test::TempDir dir;
  test::MemFileSystem memory;
  FileSystem* files = nullptr;
  std::string path;
};

TEST_P(FileLocks, OnOneThreadSharedLocksMeetAndAConflictIsRefusedAtOnce) {
  auto first = openFile(), second = openFile();
  EXPECT_EQ(first->lock(LockKind::Shared), LockResult::Locked);
  EXPECT_EQ(second->lock(LockKind::Shared), LockResult::Locked);
  // Waiting for a lock this thread holds through another open file would never end.
  EXPECT_EQ(second->lock(LockKind::Exclusive), LockResult::HeldByThisThread);
  second->unlock();
  EXPECT_EQ(first->lock(LockKind::Exclusive), LockResult::Locked) << "a lock changes its kind";
  EXPECT_EQ(second->lock(LockKind::Shared), LockResult::HeldByThisThread);
  first.reset();  // closing the file gives its lock up
  EXPECT_EQ(second->lock(LockKind::Exclusive), LockResult::Locked);
}

TEST_P(FileLocks, AnotherThreadWaitsForAnExclusiveLock) {
  auto first = openFile(), second = openFile();
  ASSERT_EQ(first->lock(LockKind::Exclusive), LockResult::Locked);
  std::atomic<bool> released{false};
  std::atomic<bool> waitedForIt{false};
  std::thread other([&] {
    EXPECT_EQ(second->lock(LockKind::Shared), LockResult::Locked);
    waitedForIt = released.load();
    second->unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the other thread ask first
  released = true;
  first->unlock();
  other.join();
  EXPECT_TRUE(waitedForIt);
}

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

INSTANTIATE_TEST_SUITE_P(BothFileSystems, FileLocks, ::testing::Values("disk", "memory"),
                         [](const auto& info) { return std::string(info.param); });

// Whether another process can take a lock of this kind on the file now.
bool anotherProcessCanLock(const std::string& path, int operation) {
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    ::_exit(fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PosixFileSystem, ALockKeepsOtherProgramsOutWhateverElseThisProgramCloses) {
  test::TempDir dir;
  const std::string path = dir.file("pair.Qrv");
  test::writeFile(path, "123");
  FileSystem& fs = systemFileSystem();
  auto held = fs.open(path, OpenMode::Read);
  ASSERT_EQ(held->lock(LockKind::Shared), LockResult::Locked);
  EXPECT_TRUE(anotherProcessCanLock(path, LOCK_SH));
  EXPECT_FALSE(anotherProcessCanLock(path, LOCK_EX));
  ASSERT_EQ(held->lock(LockKind::Exclusive), LockResult::Locked);
  // A record lock of the process would go with any descriptor of the file that is closed.
  fs.open(path, OpenMode::ReadWrite).reset();
  EXPECT_FALSE(anotherProcessCanLock(path, LOCK_SH));
  held->unlock();
  EXPECT_TRUE(anotherProcessCanLock(path, LOCK_EX));
}

}  // namespace
}  // namespace quorvex
