#include <gtest/gtest.h>

#include <initializer_list>

#include "format/AuthorList.h"
#include "format/BundledDefaults.h"
#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"

namespace quorvex {
namespace {

struct AuthorCase {
  const char* authors;
  char code;
  int addPeriods;
  const char* result;
};

void expectAuthors(std::initializer_list<AuthorCase> cases) {
  for (const AuthorCase& c : cases) {
    EXPECT_EQ(formatAuthors(c.code, c.authors, " and", static_cast<std::uint8_t>(c.addPeriods)),
              c.result)
        << "'" << c.authors << "' \\" << c.code << " addPeriods " << c.addPeriods;
  }
}

TEST(FormatAuthors, TheExampleTable) {
  expectAuthors({
      {"Smith JA", 'L', 0, "Smith, JA"},
      {"Smith JA, Jones B", 'L', 0, "Smith, JA, and Jones, B"},
      {"Smith JA, Jones B, Brown C", 'L', 0, "Smith, JA, Jones, B, and Brown, C"},
      {"Smith JA, Jones B", 'F', 0, "JA Smith and B Jones"},
      {"Smith JA, Jones B, Brown C", 'F', 0, "JA Smith, B Jones, and C Brown"},
      {"Smith JA, Jones B", '1', 0, "Smith, JA, and B Jones"},
      {"Smith JA, Jones B, Brown C", '1', 0, "Smith, JA, B Jones, and C Brown"},
      {"Smith JA, Jones B", 'A', 1, "Smith J.A., Jones B."},
      {"Smith J-P", 'A', 1, "Smith J.-P."},
      {"WHO", 'A', 1, "W.H.O."},
      {"van der Berg JA", 'F', 0, "JA van der Berg"},
      {"WHO, Smith JA", 'F', 0, "WHO and Smith JA"},
      {"Smith JA,", 'L', 0, "Smith, JA"},
  });
}

TEST(FormatAuthors, EdgesOfSplittingAndRewriting) {
  expectAuthors({
      {"", 'L', 1, ""},
      {"Smith JA", 'A', 0, "Smith JA"},
      // Periods with the other codes: every name's initials, then the rewriting.
      {"Smith JA, Jones B", 'L', 1, "Smith, J.A., and Jones, B."},
      {"Smith JA, Jones B", 'F', 1, "J.A. Smith and B. Jones"},
      // A name ending in a space gets no periods.
      {"Smith JA , Jones B", 'A', 1, "Smith JA , Jones B."},
      // Empty pieces are skipped; leading spaces go.
      {",Smith JA,,  Jones B,", 'L', 0, "Smith, JA, and Jones, B"},
      // "\1" with one name: last name first only.
      {"Smith JA", '1', 0, "Smith, JA"},
      {"Smith JA", 'F', 0, "JA Smith"},
      // Rewriting stops at the first name without a space, and the rest keep their form.
      {"Smith JA, WHO, Jones B", 'F', 0, "JA Smith, WHO, and Jones B"},
      {"Smith JA, Jones B, WHO", '1', 0, "Smith, JA, B Jones, and WHO"},
      // A name without a space gets no comma from "\L".
      {"WHO, Smith JA", 'L', 0, "WHO, and Smith, JA"},
  });
  EXPECT_EQ(formatAuthors('F', "Smith JA, Jones B", " &", 0), "JA Smith & B Jones");
}

// A name whose last word is not initials is one surname: an organisation, a one-word name, "et
// al". Each code writes it as it stands, without periods, and goes on with the names after it.
TEST(FormatAuthors, ANameWithoutInitialsIsOneSurname) {
  expectAuthors({
      {"World Health Organization", 'A', 1, "World Health Organization"},
      {"World Health Organization", 'L', 1, "World Health Organization"},
      {"World Health Organization", 'F', 1, "World Health Organization"},
      {"World Health Organization", '1', 0, "World Health Organization"},
      {"Aristotle", 'A', 1, "Aristotle"},
      {"Aristotle, Plato", 'L', 1, "Aristotle, and Plato"},
      {"Smith JA, World Health Organization, Jones B", 'F', 1,
       "J.A. Smith, World Health Organization, and B. Jones"},
      {"World Health Organization, Smith JA", '1', 0, "World Health Organization, and JA Smith"},
      {"Smith JA, Jones B, et al", 'F', 1, "J.A. Smith, B. Jones, and et al"},
      {"Smith JA, et al", 'L', 1, "Smith, J.A., and et al"},
      {"van der Berg JA, de la Cruz M", 'L', 1, "van der Berg, J.A., and de la Cruz, M."},
      // Initials with their periods already, lower-case words, more than six letters.
      {"Smith J.A.", 'A', 1, "Smith J.A."},
      {"Smith J.-P.", 'F', 0, "J.-P. Smith"},
      {"Bayer healthcare", 'L', 0, "Bayer healthcare"},
      {"Smith ABCDEFG", 'F', 0, "Smith ABCDEFG"},
      {"Smith ABCDEF", 'F', 0, "ABCDEF Smith"},
      // Capitals of Windows-1252 beyond ASCII are initials too.
      {"M\xFCller \xC9", 'F', 1, "\xC9. M\xFCller"},
  });
  for (auto [word, initials] : std::initializer_list<std::pair<const char*, bool>>{
           {"JA", true}, {"J-P", true}, {"J.A.", true}, {"J.-P.", true}, {"WHO", true},
           {"-P", false}, {"J--P", false}, {"Ja", false}, {"", false}, {"ABCDEFG", false},
           {"J3", false}}) {
    EXPECT_EQ(isInitialsWord(word), initials) << word;
  }
}

// The bundled styles with organisations, one-word names and particles: the names come out whole,
// never cut at their last space or dotted letter by letter.
TEST(FormatAuthors, TheBundledStylesKeepOrganisationsWhole) {
  struct Expected {
    std::string_view style;
    const char* mixed;  // "van der Berg JA, World Health Organization, Smith J-P"
  };
  const Expected expected[] = {
      {"Vancouver (numbered)", "van der Berg JA, World Health Organization, Smith J-P."},
      {"AMA (numbered)", "van der Berg JA, World Health Organization, Smith J-P."},
      {"Nature (numbered)", "van der Berg, J.A., World Health Organization, & Smith, J.-P."},
      {"IEEE (numbered)", "J.A. van der Berg, World Health Organization, and J.-P. Smith"},
      {"APA (author-date)", "van der Berg, J.A., World Health Organization, & Smith, J.-P."},
      {"Harvard (author-date)", "van der Berg, J.A., World Health Organization, and Smith, J.-P."},
      {"Chicago (author-date)", "van der Berg, J.A., World Health Organization, and Smith, J.-P."},
      {"MLA (author first)", "van der Berg, JA, World Health Organization, and J-P Smith."},
      {"Reading list by journal", "van der Berg JA, World Health Organization, Smith J-P:"},
      {"Library listing by year", "van der Berg, JA, World Health Organization, & Smith, J-P:"},
  };
  const auto styles = bundledStyles();
  ASSERT_EQ(styles.size(), std::size(expected));
  for (std::size_t i = 0; i < styles.size(); ++i) {
    ASSERT_EQ(styles[i].name, expected[i].style);
    SCOPED_TRACE(expected[i].style);
    FormatState state;
    state.options.setQuoteCharacter(34);
    state.currentStyle = bundledStyleRecord(styles[i], static_cast<int>(i + 1));
    test::FakePlatform platform;
    FormattingEngine engine(state, platform);
    ReferenceRecord ref;
    EventLog log(true);
    engine.setDestinations({&log});
    ASSERT_TRUE(ref.setText('C', "J"));
    ASSERT_TRUE(ref.setText('T', "Cells"));
    ASSERT_TRUE(ref.setText('J', "J Biol Chem"));
    ASSERT_TRUE(ref.setText('Y', "2021"));
    const auto citation = [&](std::string_view authors) {
      EXPECT_TRUE(ref.setText('A', authors));
      log.events.clear();
      engine.formatReference(ref);
      return log.text();
    };
    for (const char* alone : {"World Health Organization", "Aristotle"}) {
      const std::string text = citation(alone);
      EXPECT_NE(text.find(alone), std::string::npos) << text;
      EXPECT_EQ(text.find(std::string(alone).substr(0, 1) + "."), std::string::npos) << text;
      EXPECT_EQ(text.find("Health,"), std::string::npos) << text;
    }
    const std::string text = citation("van der Berg JA, World Health Organization, Smith J-P");
    EXPECT_NE(text.find(expected[i].mixed), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quorvex
