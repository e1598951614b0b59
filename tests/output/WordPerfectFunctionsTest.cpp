#include <gtest/gtest.h>

#include "output/WordPerfectFunctions.h"
#include "support/Hex.h"

namespace quorvex {
namespace {

using test::hex;

// A variable-length function around data: code, subfunction, size, data, size, subfunction,
// code; the size counts the bytes after the first size field.
std::string function(unsigned char code, std::string_view data, std::size_t size = 0) {
  if (size == 0) size = data.size() + 4;
  std::string sizeBytes{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)};
  std::string sub(1, '\0');
  return std::string(1, static_cast<char>(code)) + sub + sizeBytes + std::string(data) + sizeBytes +
         sub + std::string(1, static_cast<char>(code));
}

TEST(WordPerfectFunctions, FindsFunctionsWhoseEndsMatch) {
  const std::string inner = function(0xD5, "note");
  const std::string area = "text " + function(0xE2, "a " + inner + " b") + " more " +
                           function(0xD5, "wrong size", 20) + "\xC3\x0C\xC3" + "\xD0";
  auto functions = variableLengthFunctions(area);
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(functions[0].begin, 5u);
  EXPECT_EQ(functions[0].end(), 5 + 4 + inner.size() + 4 + 4);
  EXPECT_EQ(functions[1].begin, 5 + 4 + 2u);  // the nested one
  EXPECT_EQ(functions[1].end() - functions[1].begin, inner.size());
}

TEST(WordPerfectFunctions, FunctionsThatCrossCountForNothing) {
  // B begins in A's data and ends after A: bytes that would be A's closing fields lie in B.
  auto size = [](std::size_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
  };
  const std::string sub(1, '\0');
  // Each size counts the two bytes of text, the other's four fields and its own closing ones.
  const std::string a =
      "\xD5" + sub + size(12) + "xx" + "\xD6" + sub + size(12) + "yy" + size(12) + sub + "\xD5";
  const std::string area = a + "zz" + size(12) + sub + "\xD6" + "{Q#1}" + function(0xE2, "after");
  auto functions = variableLengthFunctions(area);
  ASSERT_EQ(functions.size(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(area[functions[0].begin]), 0xE2);
}

TEST(WordPerfectFunctions, ReplacedTextChangesTheSizesAroundIt) {
  const std::string area = "A{Q#1}" + function(0xE2, "x{Q#2}" + function(0xD5, "{Q#3}")) + "B";
  std::vector<TextReplacement> pieces;
  for (const char* code : {"{Q#1}", "{Q#2}", "{Q#3}"}) {
    pieces.push_back({area.find(code), 5, std::string("Smith, 199") + code[3]});
  }
  std::vector<bool> kept;
  const std::string out = replaceInWordPerfectArea(area, pieces, &kept);
  EXPECT_EQ(kept, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(hex(out), hex("ASmith, 1991" +
                          function(0xE2, "xSmith, 1992" + function(0xD5, "Smith, 1993")) + "B"));
  // And shorter text shrinks them.
  for (TextReplacement& piece : pieces) piece.text.assign(1, '7');
  EXPECT_EQ(hex(replaceInWordPerfectArea(area, pieces)),
            hex("A7" + function(0xE2, "x7" + function(0xD5, "7")) + "B"));
}

TEST(WordPerfectFunctions, TextThatWouldBreakAFunctionStaysAsItWas) {
  // A piece reaching into a function's closing fields, and pieces that would take a function
  // past the largest size its field holds.
  const std::string closing = function(0xD5, "{Q#");
  const std::string big = function(0xE2, std::string(65520, 'x') + "{Q#4}{Q#5}");
  const std::string area = "{Q#1}" + closing + "|" + big;
  const std::size_t bigAt = area.size() - big.size();
  std::vector<TextReplacement> pieces = {
      {0, 5, "one"},
      {5 + 4, 8, "into the closing fields"},
      {bigAt + 4 + 65520, 5, "a long citation"},
      {bigAt + 4 + 65525, 5, "and another"},
  };
  std::vector<bool> kept;
  const std::string out = replaceInWordPerfectArea(area, pieces, &kept);
  EXPECT_EQ(kept, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(out, "one" + area.substr(5));
  // Shorter text fits.
  pieces[2].text = pieces[3].text = "9";
  EXPECT_EQ(replaceInWordPerfectArea(area, pieces, &kept),
            "one" + closing + "|" + function(0xE2, std::string(65520, 'x') + "99"));
}

}  // namespace
}  // namespace quorvex
