#include <gtest/gtest.h>

#include <set>

#include "core/CodePage.h"

namespace quorvex {
namespace {

TEST(CodePage, OemAnsiIsABijectionThatRoundTrips) {
  std::set<unsigned char> images;
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_EQ(oemToAnsi(ansiToOem(byte)), byte) << c;
    EXPECT_EQ(ansiToOem(oemToAnsi(byte)), byte) << c;
    images.insert(ansiToOem(byte));
    if (c < 0x80) {
      EXPECT_EQ(ansiToOem(byte), byte);
    }
  }
  EXPECT_EQ(images.size(), 256u);
}

TEST(CodePage, SharedCharactersMapToEachOther) {
  struct Pair {
    unsigned char ansi, oem;
    const char* what;
  };
  const Pair pairs[] = {{0xFC, 0x81, "u umlaut"},   {0xE9, 0x82, "e acute"},
                        {0xDF, 0xE1, "sharp s"},    {0xC4, 0x8E, "A umlaut"},
                        {0xF1, 0xA4, "n tilde"},    {0xB5, 0xE6, "micro sign"},
                        {0xA3, 0x9C, "pound sign"}, {0xE5, 0x86, "a ring"}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(ansiToOem(p.ansi), p.oem) << p.what;
    EXPECT_EQ(oemToAnsi(p.oem), p.ansi) << p.what;
  }
  EXPECT_EQ(ansiToOem("M\xFCller"), "M\x81ller");
}

TEST(CodePage, Utf8RoundTripOverEveryByte) {
  for (int c = 1; c < 256; ++c) {
    std::string ansi(1, static_cast<char>(c));
    auto back = utf8ToAnsi(ansiToUtf8(ansi));
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, ansi) << c;
  }
  EXPECT_EQ(ansiToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(ansiToUtf8("M\xFCller"), "M\xC3\xBCller");
}

TEST(CodePage, Utf8ThatWindows1252CannotHoldIsRefused) {
  const char* refused[] = {"\xE6\x97\xA5",      // a CJK character
                           "\xC4\x81",          // a with macron
                           "\xF0\x9F\x98\x80",  // an emoji
                           "\xC3",              // cut short
                           "\xC0\xAF",          // overlong
                           "\xFF"};
  for (const char* text : refused) EXPECT_FALSE(utf8ToAnsi(text).has_value()) << text;
}

TEST(CodePage, AnsiCaseMappingCoversAccentedLetters) {
  EXPECT_EQ(ansiToLower('S'), 's');
  EXPECT_EQ(ansiToLower(0xC9), 0xE9);  // E acute
  EXPECT_EQ(ansiToLower(0xD7), 0xD7);  // the multiplication sign is no letter
  EXPECT_EQ(ansiToLower(0x8A), 0x9A);  // S caron
  EXPECT_EQ(ansiToUpper(0xFF), 0x9F);  // y diaeresis
  EXPECT_EQ(ansiToUpper(0xDF), 0xDF);  // sharp s has no capital here
}

// The whole-text conversions skip ASCII a word at a time: wherever the first byte from 0x80 up
// falls, within a word or across the end of one, they must convert exactly as byte by byte.
TEST(CodePage, WholeTextsConvertAsEveryByteDoesWhereverTheirFirstHighByteFalls) {
  for (std::size_t length = 0; length <= 70; ++length) {
    for (std::size_t high = 0; high <= length; ++high) {
      std::string text(length, 'a');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
      // One high byte at `high` (none when high == length), and another near the end.
      if (high < length) text[high] = static_cast<char>(0x80 + (high * 7) % 128);
      if (length > 3 && high + 2 < length) text[length - 1] = '\xFC';
      std::string oem, ansi, utf8;
      for (char c : text) {
        oem += static_cast<char>(ansiToOem(static_cast<unsigned char>(c)));
        ansi += static_cast<char>(oemToAnsi(static_cast<unsigned char>(c)));
        utf8 += ansiToUtf8(std::string_view(&c, 1));
      }
      const std::string where =
          "length " + std::to_string(length) + ", high byte at " + std::to_string(high);
      std::size_t firstHigh = 0;
      while (firstHigh < length && static_cast<unsigned char>(text[firstHigh]) < 0x80) ++firstHigh;
      EXPECT_EQ(asciiPrefix(text.data(), text.size()), firstHigh) << where;
      EXPECT_EQ(ansiToOem(text), oem) << where;
      EXPECT_EQ(oemToAnsi(text), ansi) << where;
      std::string copy(length, '\0');
      oemToAnsiCopy(copy.data(), text.data(), length);
      EXPECT_EQ(copy, ansi) << where;
      std::string inline_(length, '\0');
      copyOemAsAnsi(inline_.data(), text.data(), length);
      EXPECT_EQ(inline_, ansi) << where;
      ansiToOemCopy(copy.data(), text.data(), length);
      EXPECT_EQ(copy, oem) << where;
      std::string appended = "x";
      appendAnsiAsUtf8(appended, text);
      EXPECT_EQ(appended, "x" + utf8) << where;
    }
  }
  // A long text goes to UTF-8 a piece at a time; letters at the ends of the pieces stay whole.
  std::string text, utf8;
  for (std::size_t i = 0; i < 1100; ++i) {
    const char c = i % 251 == 0 || (i > 250 && i < 260) ? static_cast<char>(0x80 + i % 128)
                                                        : static_cast<char>('a' + i % 26);
    text += c;
    utf8 += ansiToUtf8(std::string_view(&c, 1));
  }
  std::string appended;
  appendAnsiAsUtf8(appended, text);
  EXPECT_EQ(appended, utf8);
}

}  // namespace
}  // namespace quorvex
