#include <gtest/gtest.h>

#include "Library.h"
#include "io/NumberFile.h"

namespace quorvex {
namespace {

std::vector<int> valuesOf(const std::string& content) {
  test::MemFileSystem fs;
  test::FakePlatform platform;
  fs.setBytes("n", std::vector<std::uint8_t>(content.begin(), content.end()));
  auto file = openNumberFile(platform, fs, "n");
  EXPECT_TRUE(file);
  std::vector<int> values;
  while (auto v = file->readNumberLine()) values.push_back(*v);
  return values;
}

TEST(NumberFile, LineRules) {
  struct Case {
    std::string content;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"12\n\nx7\n0012\n", {12, 0, 0, 12}},
      {"12\r\n\r\nx7\r\n0012", {12, 0, 0, 12}},
      {"123456\n", {57920, 0}},  // 123456 mod 65536; the line feed is read as a line
      {"65548\n", {12}},         // 65536 + 12
      {"  +7z\n\t-1\n", {7, 65535}},
      {"# refs\n3 and more\n", {0, 0, 3, 0}},  // six characters a read, the line feed among them
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(valuesOf(c.content), c.values) << c.content;
  // A line of seven digits is two lines: the first six digits, then the seventh.
  EXPECT_EQ(valuesOf("0000127\n"), (std::vector<int>{12, 7}));
  EXPECT_EQ(numberLineValue("999999"), 999999 % 65536);
}

TEST(NumberFile, MissingFileIsReportedAndAReadOnlyOneIsRead) {
  test::MemFileSystem fs;
  test::FakePlatform platform;
  EXPECT_FALSE(openNumberFile(platform, fs, "nums.txt"));
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text, "Number file not found");
  EXPECT_EQ(platform.messages()[0].caption, "nums.txt");
  EXPECT_EQ(platform.messages()[0].icon, MessageIcon::None);

  fs.setBytes("nums.txt", {'4', '\n'});
  fs.setReadOnly("nums.txt", true);
  auto file = openNumberFile(platform, fs, "nums.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->readNumberLine(), 4);
  EXPECT_EQ(file->readNumberLine(), std::nullopt);
}

}  // namespace
}  // namespace quorvex
