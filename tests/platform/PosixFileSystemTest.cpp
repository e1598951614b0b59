#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.sameFile(c.first, c.second), c.same) << c.first << " " << c.second;
    EXPECT_EQ(fs.sameFile(c.second, c.first), c.same) << c.second << " " << c.first;
  }
}

}  // namespace
}  // namespace quorvex
