#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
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

TEST(PosixFileSystem, SameFileSeesThroughSpellingsAndLinks) {
  test::TempDir dir;
  FileSystem& fs = systemFileSystem();
  const std::string a = dir.file("a.txt");
  test::writeFile(a, "a");
  test::writeFile(dir.file("b.txt"), "b");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink(a, dir.file("sub/link.txt"));
  std::filesystem::create_hard_link(a, dir.file("hard.txt"));
  std::filesystem::create_directory_symlink(dir.path(), dir.file("again"));

  struct Case {
    std::string first, second;
    bool same;
  };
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
    EXPECT_EQ(fs.sameFile(c.second, c.first), c.same) << c.second << " " << c.first;
  }
}

// Opens path in mode on another thread; a FIFO that made the open wait for a writer is given
// one after a while, so that the test fails instead of hanging.
std::unique_ptr<File> openWithoutWaiting(const std::string& path, OpenMode mode, bool* waited) {
  std::unique_ptr<File> file;
  std::atomic<bool> done = false;
  std::thread opener([&] {
    file = systemFileSystem().open(path, mode);
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  *waited = !done;
  if (!done) {
    int other = ::open(path.c_str(), mode == OpenMode::Read ? O_WRONLY : O_RDONLY);
    opener.join();
    if (other >= 0) ::close(other);
  } else {
    opener.join();
  }
  return file;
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
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::CreateTruncate}) {
      SCOPED_TRACE(path + " in mode " + std::to_string(static_cast<int>(mode)));
      bool waited = false;
      EXPECT_FALSE(openWithoutWaiting(path, mode, &waited));
      EXPECT_FALSE(waited) << "the open waited for the FIFO's other end";
    }
  }
  EXPECT_FALSE(fs.isSpecialFile(regular));
  EXPECT_FALSE(fs.isSpecialFile(dir.file("missing")));
  auto file = fs.open(regular, OpenMode::ReadWrite);
  ASSERT_TRUE(file);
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
  EXPECT_FALSE(openWithoutWaiting(fifo, OpenMode::Output, &waited));
  EXPECT_FALSE(waited);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto pipe = fs.open(fifo, OpenMode::Output);
  ASSERT_TRUE(pipe);
  EXPECT_TRUE(pipe->write("one ", 4));
  EXPECT_TRUE(pipe->write("two", 3));
  EXPECT_TRUE(pipe->commit());
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "one two");
  ::close(reader);

  // A directory takes nothing; a new regular file is made and emptied as ever.
  EXPECT_FALSE(fs.open(dir.path().string(), OpenMode::Output));
  const std::string regular = dir.file("biblio.txt");
  test::writeFile(regular, "old text");
  auto file = fs.open(regular, OpenMode::Output);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("new", 3));
  EXPECT_TRUE(file->commit());
  EXPECT_EQ(test::readFile(regular), "new");
}

}  // namespace
}  // namespace quorvex
