#include <gtest/gtest.h>

#include <algorithm>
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

// The characters of code page 437's bytes 0x80-0xFF, as Unicode.
constexpr char32_t kCodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

char32_t unicodeOf(unsigned char ansi) {
  const std::string utf8 = ansiToUtf8(std::string(1, static_cast<char>(ansi)));
  char32_t cp = static_cast<unsigned char>(utf8[0]) & (utf8.size() == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < utf8.size(); ++i) cp = (cp << 6) | (utf8[i] & 0x3F);
  return cp;
}

// Text for reading in code page 437: every character 437 has is its own byte there; every one it
// lacks becomes plain text (the bullet, the bullet operator), never one of 437's unrelated
// characters, box-drawing pieces or Greek letters.
TEST(CodePage, ReadableOemKeepsWhat437HasAndWritesTheRestAsPlainText) {
  for (int c = 0x80; c < 0x100; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    const std::string readable = ansiToReadableOem(std::string(1, static_cast<char>(byte)));
    const char32_t cp = unicodeOf(byte);
    const char32_t* in437 = std::find(std::begin(kCodePage437), std::end(kCodePage437), cp);
    if (in437 != std::end(kCodePage437)) {
      EXPECT_EQ(readable, std::string(1, static_cast<char>(0x80 + (in437 - kCodePage437)))) << c;
      continue;
    }
    for (char r : readable) {
      EXPECT_TRUE(static_cast<unsigned char>(r) < 0x80 || r == '\xF9') << c << ": " << readable;
    }
    EXPECT_EQ(readable.empty(), c == 0xAD) << c << ": only the soft hyphen vanishes";
  }
  const std::pair<const char*, const char*> cases[] = {
      {"S\xF8ndergaard", "Sondergaard"},
      {"\xD8" "deg\xE5rd", "Odeg\x86rd"},  // a ring is in 437
      {"\x8Cuvres \x9C", "OEuvres oe"},
      {"\x80 5", "EUR 5"},
      {"\x93quoted\x94 \x91single\x92", "\"quoted\" 'single'"},
      {"1\x96" "2 \x97 3\x85", "1-2 - 3..."},
      {"\x8Eupan\xE8i\xE8 \x8A\x9A\x9E", "Zupan\x8Ai\x8A Ssz"},
      {"M\xFCller", "M\x81ller"},
      {"bio\xADlogy \x99\xA9\xAE", "biology (TM)(C)(R)"},
      {"\xC3\xE3o Jo\xE3o", "Aao Joao"},
      {"plain ASCII text of some length", "plain ASCII text of some length"},
  };
  for (auto [ansi, oem] : cases) EXPECT_EQ(ansiToReadableOem(ansi), oem) << ansi;
}

TEST(CodePage, Utf8RoundTripOverEveryByte) {
  for (int c = 1; c < 256; ++c) {
    std::string ansi(1, static_cast<char>(c));
    auto back = utf8ToAnsiExactly(ansiToUtf8(ansi));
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
  for (const char* text : refused) EXPECT_FALSE(utf8ToAnsiExactly(text).has_value()) << text;
}

// The one table both ways: every byte has its character, and exactly those characters have a
// byte, that byte.
TEST(CodePage, EveryByteHasOneCharacterAndOnlyThoseCharactersHaveAByte) {
  int withByte = 0;
  for (char32_t cp = 0; cp < 0x3000; ++cp) {
    if (auto byte = unicodeToAnsi(cp)) {
      ++withByte;
      EXPECT_EQ(ansiToUnicode(*byte), cp) << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(withByte, 256);
  EXPECT_EQ(ansiToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(ansiToUnicode(0x8D), U'\u008D') << "an undefined byte stands for its C1 control";
  EXPECT_EQ(ansiToUnicode(0x9F), U'\u0178');
}

// The encoder and the decoder at the edges of each length, and what the decoder refuses.
TEST(CodePage, Utf8EncodesAndDecodesEveryLengthAndRefusesWhatIsNotUtf8) {
  for (char32_t cp :
       {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    appendUtf8(bytes, cp);
    const DecodedCharacter decoded = decodeUtf8(bytes);
    EXPECT_EQ(decoded.cp, cp) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(decoded.length, bytes.size());
    EXPECT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
    EXPECT_TRUE(isUtf8(bytes));
  }
  const char* refused[] = {"\xC0\x80",
                           "\xE0\x80\x80",      // overlong
                           "\xED\xA0\x80",      // a surrogate
                           "\xF4\x90\x80\x80",  // past U+10FFFF
                           "\xE2\x82",          // cut short
                           "\x80",
                           "\xFE"};
  for (const char* text : refused) {
    EXPECT_EQ(decodeUtf8(text).length, 0u) << text;
    EXPECT_FALSE(isUtf8(std::string("ok ") + text)) << text;
  }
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
