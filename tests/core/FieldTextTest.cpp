/*
 * Checks which texts a reference field takes and how a refusal is worded. The first test gives a
 * field letter and a text to fieldTextProblem and expects either no problem or one kind of
 * problem, with the place of the offending character. The second passes such a problem on to
 * describeFieldTextProblem and compares the start of the sentence it returns. Neither test touches
 * a file or shared state.
 */
#include "core/FieldText.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

using Kind = FieldTextProblem::Kind;

TEST(FieldText, ControlCharactersAreRefusedWherePrintableTextIsTaken) {
  struct Case {
    char letter;
    std::string text;
    std::optional<Kind> kind;
    // Counted from 0 and compared only for a control character: the tab in "a\tb" is at 1.
    std::size_t position = 0;
  };
  const Case cases[] = {
      {'T', "Cells", std::nullopt},
      {'T', "", std::nullopt},
      // Every printable Windows-1252 character from 0x80 up, the no-break space and € included.
      {'K', "\x80\x82\x8A\x9F\xA0\xAD\xFF", std::nullopt},
      {'T', "a\tb", Kind::ControlCharacter, 1},
      {'A', "Smith J\n", Kind::ControlCharacter, 7},
      {'J', "\rx", Kind::ControlCharacter, 0},
      {'P', std::string("a\0b", 3), Kind::ControlCharacter, 1},
      {'E', "x\x1B", Kind::ControlCharacter, 1},
      {'V', "1\x7F", Kind::ControlCharacter, 1},
      // The bytes Windows-1252 leaves undefined stand for C1 control characters.
      {'G', "1\x81", Kind::ControlCharacter, 1},
      {'K', "\x9D", Kind::ControlCharacter, 0},
      {'Y', "1990", std::nullopt},
      {'Y', "19900", Kind::TooLong},
      {'T', std::string(222, 'x'), std::nullopt},
      {'T', std::string(223, 'x'), Kind::TooLong},
      // A control character is named before the length.
      {'Y', "1\t9900", Kind::ControlCharacter, 1},
      {'X', "x", Kind::UnknownField},
      {'N', "7", Kind::UnknownField},
  };
  for (const Case& c : cases) {
    auto problem = fieldTextProblem(c.letter, c.text);
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.text.substr(0, 12));
    ASSERT_EQ(problem.has_value(), c.kind.has_value());
    if (!problem) continue;
    EXPECT_EQ(problem->kind, *c.kind);
    if (problem->kind == Kind::ControlCharacter) {
      EXPECT_EQ(problem->position, c.position);
      // The cast keeps bytes from 0x80 up positive where char is signed, so \x81 is expected as
      // 129 and not as -127.
      EXPECT_EQ(problem->character, static_cast<unsigned char>(c.text[c.position]));
    }
  }
}

TEST(FieldText, TheDescriptionNamesTheFieldAndTheCharacter) {
  // The sentence counts characters from 1 where the problem counts from 0, so the tab at position
  // 1 is at "character 2".
  const std::pair<std::string, std::string> cases[] = {
      {"a\tb", "the title (T) holds a tab at character 2; a field is one line"},
      {"a\nb", "the title (T) holds a line break at character 2"},
      {"\x1B", "the title (T) holds the control character U+001B at character 1"},
      {"\x90", "the title (T) holds the control character U+0090 at character 1"},
      {std::string(230, 'x'), "the title (T) is 230 characters long; it holds at most 222"},
  };
  for (const auto& [text, words] : cases) {
    auto problem = fieldTextProblem('T', text);
    ASSERT_TRUE(problem);
    // A search backwards from position 0 can match only at the very start, so a case may leave out
    // the end of the sentence.
    EXPECT_EQ(describeFieldTextProblem('T', text, *problem).rfind(words, 0), 0u)
        << describeFieldTextProblem('T', text, *problem);
  }
}

}  // namespace
}  // namespace quorvex
