#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorvex
