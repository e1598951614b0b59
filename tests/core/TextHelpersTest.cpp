#include <gtest/gtest.h>

#include "core/TextHelpers.h"
#include "support/MemFileSystem.h"

namespace quorvex {
namespace {

TEST(TextHelpers, InsertThenDeleteGivesTheStringBack) {
  std::string s = "abcdefg";
  insertString(s, "XY", 5);
  EXPECT_EQ(s, "abcdeXYfg");
  deleteChars(s, 5, 2);
  EXPECT_EQ(s, "abcdefg");
}

TEST(TextHelpers, EditsAtTheEdges) {
  std::string one = "a";
  deleteChars(one, 0, 1);
  EXPECT_EQ(one, "");
  std::string s = "abc";
  deleteChars(s, 2, 10);
  EXPECT_EQ(s, "ab");
  insertString(s, "z", 99);
  EXPECT_EQ(s, "abz");
  insertSubstring(s, "0123456", 1, 2, 3);
  EXPECT_EQ(s, "a234bz");
  insertSubstring(s, "01", 0, 5, 2);
  EXPECT_EQ(s, "a234bz");
}

TEST(TextHelpers, ReadLineSplitsLongLinesAndDropsTheNewline) {
  test::MemFileSystem fs;
  std::string text = std::string(100, 'x') + "\r\nshort\n\nlast";
  fs.setBytes("f.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  TextFileReader reader(fs.open("f.txt", OpenMode::Read));
  std::string line;
  ASSERT_TRUE(readLine(line, 84, reader));
  EXPECT_EQ(line, std::string(83, 'x'));
  ASSERT_TRUE(readLine(line, 84, reader));
  EXPECT_EQ(line, std::string(17, 'x')) << "the CR of a CR LF pair is dropped";
  ASSERT_TRUE(readLine(line, 84, reader));
  EXPECT_EQ(line, "short");
  ASSERT_TRUE(readLine(line, 84, reader));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(readLine(line, 84, reader));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(readLine(line, 84, reader));
}

// The search takes many characters at a time: wherever the character lies, whatever the search
// starts from and however long the text, it finds what a search one by one finds.
TEST(TextHelpers, FindCharFindsTheFirstOneFromWhereverItStarts) {
  for (std::size_t length = 0; length <= 48; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string text(length, 'a');
      if (at < length) text[at] = '\\';
      if (at + 5 < length) text[at + 5] = '\\';  // a later one must not be found first
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, at, at + 1, length}) {
        if (from > length) continue;
        std::size_t expected = from;
        while (expected < length && text[expected] != '\\') ++expected;
        EXPECT_EQ(findChar(text, from, '\\'), expected)
            << "length " << length << ", at " << at << ", from " << from;
      }
    }
  }
  // Bytes from 0x80 up are characters like any other, never taken for the one looked for.
  EXPECT_EQ(findChar(std::string(16, '\xDC') + "\\", 0, '\\'), 16u);
  EXPECT_EQ(findChar(std::string(20, '\xFC') + "x", 0, '\xFC'), 0u);
}

TEST(TextHelpers, LeadingNumberReadsLikeASixteenBitAtoi) {
  auto signed16 = [](std::string_view text) {
    return static_cast<std::int16_t>(leadingNumber16(text));
  };
  EXPECT_EQ(signed16("  1990-1995"), 1990);
  EXPECT_EQ(signed16("-1995"), -1995);
  EXPECT_EQ(signed16("+12x"), 12);
  EXPECT_EQ(signed16("x12"), 0);
  EXPECT_EQ(signed16(""), 0);
  EXPECT_EQ(leadingNumber16("65548"), 12) << "65536 + 12 keeps its low 16 bits";
  EXPECT_EQ(signed16("40000"), static_cast<std::int16_t>(40000));
}

}  // namespace
}  // namespace quorvex
