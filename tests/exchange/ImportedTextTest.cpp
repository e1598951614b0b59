#include "exchange/ImportedText.h"

#include <gtest/gtest.h>

#include "core/CodePage.h"

namespace quorvex {
namespace {

struct Mapped {
  std::string ansi;
  CharacterChanges changes;
};

Mapped mapped(std::string_view utf8) {
  Mapped out;
  appendUtf8AsNearestAnsi(utf8, out.ansi, out.changes);
  return out;
}

TEST(ImportedText, CharactersWindows1252HoldsPassUnchangedAndUncounted) {
  const Mapped m = mapped("Müller–Åström “quoted” €5 µm ½ Œuvre");
  EXPECT_EQ(ansiToUtf8(m.ansi), "Müller–Åström “quoted” €5 µm ½ Œuvre");
  EXPECT_EQ(m.changes.count, 0u);
}

// The lenient conversion keeps, unchanged and uncounted, every printable character the strict
// one takes; the C1 controls, those of the code page's five undefined bytes among them, it leaves
// out, as every control, and says so.
TEST(ImportedText, TheLenientConversionKeepsWhatTheStrictOneTakes) {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (byte == 0x7F) continue;
    const char32_t cp = ansiToUnicode(static_cast<unsigned char>(byte));
    std::string utf8;
    appendUtf8(utf8, cp);
    ASSERT_EQ(utf8ToAnsiExactly(utf8), std::string(1, static_cast<char>(byte)));
    const Mapped m = mapped("x" + utf8);
    if (cp >= 0x80 && cp < 0xA0) {
      EXPECT_EQ(m.ansi, "x") << byte;
      EXPECT_EQ(m.changes.count, 1u) << byte;
    } else {
      EXPECT_EQ(m.ansi, "x" + std::string(1, static_cast<char>(byte))) << byte;
      EXPECT_EQ(m.changes.count, 0u) << byte;
    }
  }
}

TEST(ImportedText, CharactersWindows1252LacksAreMappedAndEachOneCounted) {
  struct Case {
    std::string utf8;
    std::string expected;  // UTF-8 of the Windows-1252 result
    std::size_t changed;
  };
  const Case cases[] = {
      {"Łódź", "Lódz", 2},                 // a letter without a decomposition; ź loses its mark
      {"Dvořák", "Dvorák", 1},             // ř loses its caron, á is in the code page
      {"Nguyễn", "Nguyên", 1},             // keeps the circumflex it can, loses the tilde
      {"Erdős", "Erdos", 1},
      {"Ionuț Ștefan", "Ionut Stefan", 2},
      {"α-helix and Δ", "alpha-helix and Delta", 2},
      {"5 μm", "5 µm", 1},                 // mu as the micro sign
      {"a≤b≥c", "a<=b>=c", 2},
      {"x−y", "x-y", 1},                   // minus sign
      {"e\xE2\x80\x8B" "f", "ef", 1},     // a zero-width space is left out
      {"日本", "??", 2},
      {"ﬁne", "fine", 1},
      {"\xC3\x28", "?(", 1},               // not UTF-8: one byte, one "?"
  };
  for (const Case& c : cases) {
    const Mapped m = mapped(c.utf8);
    EXPECT_EQ(ansiToUtf8(m.ansi), c.expected) << c.utf8;
    EXPECT_EQ(m.changes.count, c.changed) << c.utf8;
  }
}

TEST(ImportedText, ACombiningMarkJoinsTheLetterBeforeIt) {
  // Text written decomposed (as some systems do) is the same text.
  Mapped m = mapped("Mu\xCC\x88ller Jose\xCC\x81");
  EXPECT_EQ(ansiToUtf8(m.ansi), "Müller José");
  EXPECT_EQ(m.changes.count, 0u);
  // A letter the code page lacks, made of a letter and its mark, is mapped as the letter is.
  m = mapped("c\xCC\x8C");
  EXPECT_EQ(ansiToUtf8(m.ansi), "c");
  EXPECT_EQ(m.changes.count, 1u);
  // A mark that joins nothing is left out, and counted.
  m = mapped("\xCC\x81x");
  EXPECT_EQ(m.ansi, "x");
  EXPECT_EQ(m.changes.count, 1u);
}

TEST(ImportedText, WhiteSpaceBecomesSingleBlanksWithoutCountingButControlsAreCounted) {
  Mapped m = mapped("  a\t\tb\r\n c  ");
  trimBlanks(m.ansi);
  EXPECT_EQ(m.ansi, "a b c");
  EXPECT_EQ(m.changes.count, 0u);

  m = mapped("a\x01" "b\x7F" "c\xC2\x85" "d");  // C0, DEL, and a C1 control (NEL: a line break)
  EXPECT_EQ(m.ansi, "abc d");
  EXPECT_EQ(m.changes.count, 3u);
  m = mapped("a\xC2\x81" "b");  // a C1 control Windows-1252 leaves undefined
  EXPECT_EQ(m.ansi, "ab");
  EXPECT_EQ(m.changes.count, 1u);
}

TEST(ImportedText, TheChangesNameTheFirstFewCharactersEachOnce) {
  const Mapped m = mapped("ł ł α β γ δ ε ζ");
  EXPECT_EQ(m.changes.count, 8u);
  EXPECT_EQ(m.changes.examples, "ł→l, α→alpha, β→beta, γ→gamma, δ→delta");
}

TEST(ImportedText, AFileIsUtf8WithOrWithoutItsMarkElseWindows1252) {
  std::string scratch;
  bool converted = true;
  EXPECT_EQ(fileTextAsUtf8("\xEF\xBB\xBFTY  - JOUR", scratch, converted), "TY  - JOUR");
  EXPECT_FALSE(converted);
  EXPECT_EQ(fileTextAsUtf8("Müller", scratch, converted), "Müller");
  EXPECT_FALSE(converted);
  // One byte that is not UTF-8 makes the whole file Windows-1252.
  EXPECT_EQ(fileTextAsUtf8("M\xFCller \x93q\x94 Müller", scratch, converted),
            "Müller “q” MÃ¼ller");
  EXPECT_TRUE(converted);
}

TEST(ImportedText, LettersComposeAsUnicodeDoes) {
  EXPECT_EQ(composeLetter('u', 0x308), U'ü');
  EXPECT_EQ(composeLetter('c', 0x30C), U'č');
  EXPECT_EQ(composeLetter(0x131, 0x301), U'í');  // a dotless i takes the mark as i does
  EXPECT_EQ(composeLetter('q', 0x308), 0u);
}

}  // namespace
}  // namespace quorvex
