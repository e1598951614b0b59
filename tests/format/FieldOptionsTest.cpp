#include <gtest/gtest.h>

#include "format/FieldOptions.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"

namespace quorvex {
namespace {

std::string names(char code, std::string_view options, std::string_view field,
                  std::string_view connector = "and", std::uint8_t addPeriods = 0) {
  std::string out;
  appendNameList(out, field, readNameListOptions(code, options), connector, addPeriods);
  return out;
}

TEST(FieldOptions, NameListsFollowTheirOptions) {
  struct Case {
    char code;
    const char* options;
    const char* field;
    const char* connector;
    const char* expected;
  } cases[] = {
      {'L', "s", "Smith JA, Jones B", "&", "Smith, J. A., & Jones, B."},
      {'L', "sn", "Smith JA, Jones B, Brown C", "&", "Smith, J. A., Jones, B. & Brown, C."},
      {'L', ".n", "Smith JA, Jones B", "and", "Smith, J.A. and Jones, B."},
      {'F', "sc", "Smith JA, Jones B", "and", "J. A. Smith and B. Jones"},
      {'F', "sc", "Smith JA, Jones B, Brown C", "and", "J. A. Smith, B. Jones, and C. Brown"},
      {'1', "sa", "Smith JA, Jones B", "and", "Smith, J. A., and B. Jones"},
      // No connector: a comma before the last name as before the others.
      {'A', "0", "van der Berg JA, Okafor CN", "", "van der Berg JA, Okafor CN"},
      // Seven names or more: the first six and et al. (a comma after two names or more).
      {'A', "0a7/6", "A A, B B, C C, D D, E E, F F, G G", "", "A A, B B, C C, D D, E E, F F, et al."},
      {'A', "0a7/6", "A A, B B, C C, D D, E E, F F", "", "A A, B B, C C, D D, E E, F F"},
      {'L', ".n4/1", "Smith JA, Jones B, Brown C, Wu X", "and", "Smith, J.A. et al."},
      {'L', "s3/1,", "Smith JA, Jones B, Brown C", "and", "Smith, J. A., et al."},
      // Hyphenated initials, with and without the hyphen; particles after the initials.
      {'A', "0", "Boucher J-P", "", "Boucher J-P"},
      {'A', "0h", "Boucher J-P", "", "Boucher JP"},
      {'L', "s", "Boucher J-P", "", "Boucher, J.-P."},
      {'1', "sv", "van der Berg JA, de Souza MR", "and", "Berg, J. A. van der, and M. R. de Souza"},
      // An organisation (a name of one word) is written whole in every form.
      {'F', "s", "WHO, Smith JA", "and", "WHO and J. A. Smith"},
      // So is any name whose last word is not initials: never cut at its last space.
      {'L', "s", "World Health Organization", "&", "World Health Organization"},
      {'L', "sa", "Smith JA, World Health Organization", "&",
       "Smith, J. A., & World Health Organization"},
      {'F', ".", "Aristotle, Plato", "and", "Aristotle and Plato"},
      // Typographic apostrophes are the engine's to add; the list keeps the name as stored.
      {'L', "s", "O'Brien DF", "", "O'Brien, D. F."},
      {'L', "s", "", "and", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(c.code, c.options, c.field, c.connector), c.expected)
        << c.code << "{" << c.options << "} " << c.field;
  }
  // Without an initials option the style's periods decide.
  EXPECT_EQ(names('L', "", "Smith JA", "and", 1), "Smith, J.A.");
  EXPECT_EQ(names('L', "", "Smith JA", "and", 0), "Smith, JA");
}

TEST(FieldOptions, PagesAreWrittenInTheRangeFormAsked) {
  struct Case {
    const char* options;
    const char* pages;
    const char* expected;
  } cases[] = {
      {"e", "10345-52", "10345-10352"},
      {"ed", "10345-52", "10345\x96" "10352"},
      {"md", "10345-10352", "10345\x96" "52"},
      {"m", "1098-1108", "1098-108"},
      {"2", "301-9", "301-09"},
      {"2", "881-889", "881-89"},
      {"c", "45-51", "45-51"},      // under 100: in full
      {"c", "301-9", "301-9"},      // 01 to 09: only what changes
      {"c", "881-9", "881-89"},     // otherwise at least two digits
      {"c", "1100-13", "1100-1113"},  // a multiple of 100: in full
      {"c", "993-1006", "993-1006"},
      {"d", "I-187", "I\x96" "187"},  // not numbers: only the dash changes
      {"e", "S44", "S44"},
      {"pd", "233-51", "pp. 233\x96" "51"},
      {"p", "1251", "p. 1251"},
      {"", "10345-52", "10345-52"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendPages(out, c.pages, c.options);
    EXPECT_EQ(out, c.expected) << "{" << c.options << "} " << c.pages;
  }
}

TEST(FieldOptions, VolumeIssueAndCase) {
  EXPECT_EQ(volumePart("269(14)"), "269");
  EXPECT_EQ(issuePart("269(14)"), "14");
  EXPECT_EQ(issuePart("86(4 Suppl)"), "4 Suppl");
  EXPECT_EQ(volumePart("18"), "18");
  EXPECT_EQ(issuePart("18"), "");

  struct Case {
    const char* options;
    const char* text;
    const char* expected;
  } cases[] = {
      {"t", "Calcium oscillations in pancreatic cells are driven by stores",
       "Calcium Oscillations in Pancreatic Cells Are Driven by Stores"},
      {"t", "hypoxia-inducible factors in the DNA-binding domain",
       "Hypoxia-Inducible Factors in the DNA-Binding Domain"},
      {"t", "the \"thrifty genotype\" revisited: a test of kDa and the G1 phase",
       "The \"Thrifty Genotype\" Revisited: A Test of kDa and the G1 Phase"},
      {"t", "a study of lipoprotein(a) among the elderly", "A Study of Lipoprotein(a) Among the Elderly"},
      {"u", "\xe9tude", "\xc9TUDE"},
      {"l", "DNA", "dna"},
      {"f", "edited by", "Edited by"},
      {"s", "CELL GROWTH", "Cell growth"},
      {"s", "Cell growth in DNA", "Cell growth in DNA"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendCased(out, c.text, c.options);
    EXPECT_EQ(out, c.expected) << c.options << ": " << c.text;
  }

  std::string quoted = "The \"thrifty genotype\" of O'Brien";
  makeQuotesTypographic(quoted, 0, false);
  EXPECT_EQ(quoted, "The \x93thrifty genotype\x94 of O\x92" "Brien");
  quoted = "The \"thrifty genotype\"";
  makeQuotesTypographic(quoted, 4, true);
  EXPECT_EQ(quoted, "The \x91thrifty genotype\x92");
}

TEST(FieldOptions, CodeOptionsAreTheBracesRightAfterACode) {
  EXPECT_EQ(codeOptionsAt("\\L{s7/6}. ", 2).text, "s7/6");
  EXPECT_EQ(codeOptionsAt("\\L{s7/6}. ", 2).length, 6u);
  EXPECT_EQ(codeOptionsAt("\\s{}", 2).length, 2u);
  EXPECT_EQ(codeOptionsAt("\\L {s}", 2).length, 0u);           // not right after
  EXPECT_EQ(codeOptionsAt("\\L{s", 2).length, 0u);             // never closed
  EXPECT_EQ(codeOptionsAt("\\L{a\\Bb}", 2).length, 0u);        // a code inside
  EXPECT_EQ(codeOptionsAt("\\L{" + std::string(30, 'a') + "}", 2).length, 0u);  // too long
}

class OptionedCodes : public ::testing::Test {
 protected:
  OptionedCodes() { state.options.setQuoteCharacter(34); }
  std::string built(std::string_view text, std::string_view connector = "and") {
    storeTemplate(state.currentStyle, CitationType::Journal, connector, text);
    EXPECT_EQ(templateOf(state.currentStyle, CitationType::Journal).text, text);
    return engine.buildCitation(ref);
  }
  void set(char letter, std::string_view text) { ASSERT_TRUE(ref.setText(letter, text)); }

  FormatState state;
  test::FakePlatform platform;
  FormattingEngine engine{state, platform};
  ReferenceRecord ref;  // the reference formatted
};

TEST_F(OptionedCodes, TheEngineWritesFieldsAsTheirOptionsSay) {
  set('A', "Adeyemi OA, Okafor CN, van der Berg JA, Smith AB, Tanaka H, M\xfcller K, de Souza MR");
  set('T', "The \"thrifty genotype\" revisited");
  set('V', "37(9)");
  set('G', "881-9");
  set('Y', "1994");
  // A name list that ends in a period takes the template's period after it.
  EXPECT_EQ(built("\\A{0a7/6}. \\T{q}. \\Y;\\V{v}\\<(\\V{i})\\>\\<:\\Pa{md}\\>."),
            "Adeyemi OA, Okafor CN, van der Berg JA, Smith AB, Tanaka H, M\xfcller K, et al. The "
            "\x93thrifty genotype\x94 revisited. 1994;37(9):881\x96" "9.");
  // Plain codes are as they always were, braces after other text are text.
  EXPECT_EQ(built("\\V {v} \\s \\Pa"), "37(9) {v} s 881-9");
}

TEST_F(OptionedCodes, SectionsDropAnEmptyStyledFieldWithItsLabel) {
  set('A', "Smith AB");
  set('E', "de Groot PJ, Simek V");
  const std::string_view t = "\\L{s}\\< (\\E{Fsc}, Ed\\s{}.)\\>\\<, \\Pa{p}\\>.";
  EXPECT_EQ(built(t, "&"), "Smith, A. B. (P. J. de Groot & V. Simek, Eds.).");
  set('E', "Tanaka H");
  EXPECT_EQ(built(t, "&"), "Smith, A. B. (H. Tanaka, Ed.).");
  set('E', "");
  set('G', "12");
  EXPECT_EQ(built(t, "&"), "Smith, A. B., p. 12.");
}

}  // namespace
}  // namespace quorvex
