/*
 * Checks how CSL-JSON items turn into citation records and what the import report says about those
 * that do not. Each test passes a text through the read helper, then compares single-letter fields
 * and, for bad input, the number of skipped items and their notes. Much of it concerns how far one
 * bad item reaches: some cost only themselves, others end the reading.
 */
#include "exchange/CslJsonReader.h"

#include <gtest/gtest.h>

#include "ExchangeFixtures.h"

namespace quorvex {
namespace {

using Fields = std::map<char, std::string>;

// Binds readCslJson to the shared collecting helper; the report stays null where a test looks at
// the records alone.
std::vector<ReferenceRecord> read(std::string_view text, ImportReport* report = nullptr) {
  return readAllReferences(readCslJson, text, report);
}

TEST(CslJsonReader, AnExportOfItemsComesInWithItsFieldsInPlace) {
  ImportReport report;
  const auto refs = read(test::exchangeData("items.json"), &report);
  ASSERT_EQ(refs.size(), 4u);
  Fields article = test::fixtureArticle("Hypoxia-inducible factors in \\~E. coli\\~");
  article['J'] = "Journal of Biological Chemistry";
  EXPECT_EQ(test::fields(refs[0]), article);
  EXPECT_EQ(test::fields(refs[1]), test::kFixtureBook);
  EXPECT_EQ(test::fields(refs[2]), test::kFixtureChapter);
  // An item with no container gets no J at all, and its type becomes B; comparing the whole map
  // would show an empty extra field.
  EXPECT_EQ(test::fields(refs[3]), (Fields{{'T', "World report"},
                                           {'A', "World Health Organization"},
                                           {'Y', "2020"},
                                           {'C', "B"}}));
  // The item that is not JSON (a comma missing) is skipped; reading goes on at the next item.
  EXPECT_EQ(report.skipped, 1u);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].line, 30u);
  EXPECT_EQ(report.notes[0].text, "not JSON: a comma or } is missing in an object (line 34)");
  std::map<std::string, std::size_t> unplaced;
  for (const UnplacedField& f : report.unplaced) unplaced[f.name] = f.records;
  EXPECT_EQ(unplaced, (std::map<std::string, std::size_t>{
                          {"DOI", 1}, {"container-title-short", 1}, {"publisher-place", 1}}));
}

TEST(CslJsonReader, ItemsOfTheWrongShapeAreSkippedWithTheirLines) {
  // Each item has a line to itself, so the line in a note identifies the item. The last one has a
  // number where a date object belongs, which does not cost it the record.
  const std::string text =
      "[\n"
      "{\"type\": \"book\", \"title\": \"First\"},\n"     // 2
      "\"a string, not an item\",\n"                     // 3
      "{\"type\": \"book\", \"author\": \"Smith\"},\n"   // 4
      "{\"type\": \"book\", \"author\": [\"Smith\"]},\n"  // 5
      "{\"type\": \"book\", \"title\": [1]},\n"          // 6
      "{\"type\": \"book\", \"issued\": 5.5e1, \"title\": \"Last\"}\n"  // 7
      "]\n";
  ImportReport report;
  const auto refs = read(text, &report);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(test::field(refs[0], 'T'), "First");
  EXPECT_EQ(test::field(refs[1], 'T'), "Last");
  // Must stop the test if it fails, as the loop below indexes four notes.
  ASSERT_EQ(report.skipped, 4u);
  const std::pair<std::size_t, std::string> expected[] = {
      {3, "an item that is not an object"},
      {4, "\"author\" is not a list of names"},
      {5, "\"author\" holds a name that is not an object"},
      {6, "\"title\" is not a text or a number"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(report.notes[i].line, expected[i].first);
    EXPECT_EQ(report.notes[i].text, expected[i].second);
  }
}

TEST(CslJsonReader, TextThatIsNotJsonEndsTheReadingWhereItemsCannotBeFound) {
  ImportReport report;
  // All items share one line here. The third is well formed, yet it is given up with the rest, and
  // the note has to say so, since a single skip would otherwise hide the loss.
  const auto refs = read("[{\"title\": \"One\"}, {\"title\": \"Two\" \"x\"}, {\"title\": \"Three\"}]",
                         &report);
  ASSERT_EQ(refs.size(), 1u);
  ASSERT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.notes[0].text,
            "not JSON: a comma or } is missing in an object; the rest of the file could not be "
            "read");

  // Covers a list cut off after an item, one cut off inside a string, a lone object cut off, text
  // that is no JSON, an unknown escape and a misspelt literal. Each gives exactly one skip,
  // however much was read before it.
  for (std::string_view broken : {"[{\"title\": \"One\"}", "[{\"title\": \"One", "{\"title\": 1",
                                  "nonsense", "[{\"title\": \"\\x\"}]", "[{\"a\": tru}]"}) {
    ImportReport r;
    read(broken, &r);
    EXPECT_EQ(r.skipped, 1u) << broken;
  }
}

TEST(CslJsonReader, AnItemNestedTooDeepIsSkippedAndTheRestRead) {
  // A hundred nested lists exceed the limit of 64. The string in the middle holds ] and }, which
  // must not count as closing anything when the item is passed over.
  const std::string deep = "{\"title\": \"Deep\", \"x\": " + std::string(100, '[') +
                           "\"a]}\"" + std::string(100, ']') + "}";
  // The same items with line breaks between them and without: finding the end of the deep item
  // must not depend on the next one starting a line.
  for (const std::string& text : {"[{\"title\": \"One\"},\n" + deep + ",\n{\"title\": \"Two\"}]",
                                  "[{\"title\": \"One\"}, " + deep + ", {\"title\": \"Two\"}]"}) {
    ImportReport report;
    const auto refs = read(text, &report);
    ASSERT_EQ(refs.size(), 2u) << text;
    EXPECT_EQ(test::field(refs[1], 'T'), "Two");
    ASSERT_EQ(report.skipped, 1u);
    EXPECT_EQ(report.notes[0].line, text.find('\n') == std::string::npos ? 1u : 2u);
    EXPECT_EQ(report.notes[0].text, "an item nested more than 64 levels deep");
  }
  // Without a list around it there is no next item to go on with, so nothing is read and the one
  // skip remains.
  ImportReport alone;
  EXPECT_TRUE(read(deep, &alone).empty());
  EXPECT_EQ(alone.skipped, 1u);
}

TEST(CslJsonReader, OneItemAloneIsAFileToo) {
  // An object at the top level counts as a list of one. The note "Abstract" turns what would be J
  // into A, as it does for BibTeX articles.
  const auto refs = read(R"({"type": "article-journal", "title": "Alone", "note": "Abstract"})");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(test::field(refs[0], 'T'), "Alone");
  EXPECT_EQ(test::field(refs[0], 'C'), "A");
}

TEST(CslJsonReader, EscapesNamesDatesAndMarkupInTheirForms) {
  // The raw string hands the JSON escapes to the reader undecoded. The last one is a surrogate
  // pair, two escapes for one character, so a single "?" is expected. The "<" before 0.05 opens no
  // tag and stays.
  const auto refs = read(R"([{
    "type": "article-journal",
    "title": "\u00C5ngstr\u00f6m \"units\" \\ <b>bold</b>, x<sup>2</sup>, CO<sub>2</sub>, a &amp; b, p < 0.05, \ud835\udc00",
    "author": [{"family": "Smith", "given": "John", "suffix": "Jr."},
               {"family": "Fontaine", "given": "Jean", "dropping-particle": "de", "non-dropping-particle": "La"},
               {"given": "Madonna"}, {"literal": "The Consortium"}],
    "issued": {"raw": "Spring 2003"},
    "page-first": "e12"
  }])");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(test::field(refs[0], 'T'),
            "Ångström \"units\" \\ \\Bbold\\B, x\\^2\\^, CO\\S2\\S, a & b, p < 0.05, ?");
  // A suffix goes between surname and initials, and the dropping particle before the non-dropping
  // one. A given name alone is kept in full instead of being cut to an initial, and a literal name
  // is not split.
  EXPECT_EQ(test::field(refs[0], 'A'),
            "Smith Jr J, de La Fontaine J, Madonna, The Consortium");
  // The year is picked out of free text, here "Spring 2003".
  EXPECT_EQ(test::field(refs[0], 'Y'), "2003");
  EXPECT_EQ(test::field(refs[0], 'G'), "e12");
}

TEST(CslJsonReader, GreekSpansAndParticlesComeInAsTheyAreMeant) {
  struct Case {
    const char* json;  // one item's members
    char letter;
    const char* expected;
  };
  // Letters are replaced one for one: Άγρας gives five marks and Ιστορία seven. The μ in μm is not
  // spelled out like the α, but becomes the micro sign.
  const Case cases[] = {
      // A Greek name or word is one "?" a letter; a Greek letter alone is spelled out.
      {R"("author": [{"family": "Άγρας", "given": "Τ."}])", 'A', "????? ?"},
      {R"("title": "Ιστορία of the α-helix and NF-κB in μm")", 'T',
       "??????? of the alpha-helix and NF-kappaB in µm"},
      // Spans go, whatever their class; an italic or bold one is that style.
      {R"("title": "<span class=\"nodecor\">Mind</span> and <span class=\"nocase\">iPod</span>")", 'T',
       "Mind and iPod"},
      {R"("title": "<span style=\"font-style:italic;\">E. coli</span> <span style=\"font-variant:small-caps;\">dna</span>")",
       'T', "\\~E. coli\\~ dna"},
      {R"("title": "An <span class=\"nodecor\">unclosed span")", 'T', "An unclosed span"},
      // Particles as written: an apostrophe or a hyphen joins them to the surname.
      {R"("author": [{"family": "Jones", "given": "A.", "dropping-particle": "d'"}])", 'A', "d'Jones A"},
      {R"("author": [{"family": "Farabi", "given": "Abu", "non-dropping-particle": "al-"}])", 'A', "al-Farabi A"},
      {R"("author": [{"family": "Berg", "given": "B.", "non-dropping-particle": "van der"}])", 'A', "van der Berg B"},
  };
  for (const Case& c : cases) {
    // Each case holds only its own members; the type before them and the closing brackets are
    // added here.
    const std::string text = std::string(R"([{"type": "article-journal", )") + c.json + "}]";
    ImportReport report;
    const auto refs = read(text, &report);
    ASSERT_EQ(refs.size(), 1u) << c.json;
    EXPECT_EQ(test::field(refs[0], c.letter), c.expected) << c.json;
  }
  ImportReport report;
  read(std::string(R"([{"type": "book", )") + cases[0].json + "}]", &report);
  // Five letters of the surname and one of the given name were replaced, 5 + 1 = 6; the dropped
  // full stop is not counted.
  EXPECT_EQ(report.charactersChanged, 6u);
}

TEST(CslJsonReader, TypesMapToTheCitationTypes) {
  // "mystery" stands for any type not listed: with no container it is taken as B.
  const std::pair<const char*, const char*> cases[] = {
      {"article-journal", "J"}, {"paper-conference", "J"}, {"chapter", "J"},
      {"book", "B"},            {"thesis", "B"},           {"report", "B"},
      {"webpage", "B"},         {"mystery", "B"},
  };
  for (auto [type, letter] : cases) {
    const auto refs = read(std::string("[{\"type\": \"") + type + "\", \"title\": \"t\"}]");
    ASSERT_EQ(refs.size(), 1u) << type;
    EXPECT_EQ(test::field(refs[0], 'C'), letter) << type;
  }
  // A type not known here with a container is a part of it.
  EXPECT_EQ(test::field(read(R"([{"type": "mystery", "container-title": "C"}])")[0], 'C'), "J");
}

}  // namespace
}  // namespace quorvex
