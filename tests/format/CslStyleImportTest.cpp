/*
 * Imports CSL styles and compares the resulting style record with the exact template texts and
 * settings expected. Two styles written out below, one author-date and one numbered, cover the
 * translation; they go through imported, which offers no other files. The refusals are checked by
 * a part of their error text. Dependent styles are read from the test data folder through the real
 * file system, because their parent has to be found on disk beside or above them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "format/CslStyleImport.h"
#include "support/MemFileSystem.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

// A small author-date style: names with spaced initials and "&", the year in parentheses, the
// title in quotes, the journal in italics with volume, issue and pages that may be missing, a
// book's editors and publisher, and one variable references never hold (the DOI).
constexpr std::string_view kStyle = R"csl(<?xml version="1.0" encoding="utf-8"?>
<style xmlns="http://purl.org/net/xbiblio/csl" class="in-text" version="1.0" page-range-format="expanded" demote-non-dropping-particle="never">
  <info>
    <title>Test Author Date</title>
    <rights>CC BY-SA 3.0</rights>
  </info>
  <macro name="author">
    <names variable="author">
      <name name-as-sort-order="all" and="symbol" initialize-with=". " delimiter-precedes-last="always"/>
    </names>
  </macro>
  <citation>
    <layout><text macro="author"/></layout>
  </citation>
  <bibliography hanging-indent="true" et-al-min="8" et-al-use-first="6">
    <sort><key macro="author"/></sort>
    <layout suffix=".">
      <group delimiter=". ">
        <text macro="author"/>
        <date variable="issued" prefix="(" suffix=")"><date-part name="year"/></date>
        <text variable="title" quotes="true"/>
      </group>
      <text variable="DOI" prefix=" doi:"/>
      <choose>
        <if type="book">
          <names variable="editor" prefix=" (" suffix=")">
            <name initialize-with=". " and="symbol"/>
            <label form="short" prefix=", "/>
          </names>
          <text variable="publisher" prefix=". "/>
        </if>
        <else>
          <group delimiter=", " prefix=" ">
            <text variable="container-title" font-style="italic"/>
            <group>
              <text variable="volume"/>
              <text variable="issue" prefix="(" suffix=")"/>
            </group>
            <text variable="page"/>
          </group>
        </else>
      </choose>
    </layout>
  </bibliography>
</style>
)csl";

// The file system is empty, so a style that points to a parent can never find it here.
CslImportResult imported(std::string_view xml) {
  test::MemFileSystem files;
  return importCslStyle(xml, "test.csl", files);
}

TEST(CslStyleImport, TranslatesTheLayoutOfEachCitationType) {
  CslImportResult result = imported(kStyle);
  ASSERT_EQ(result.error, "");
  const FormatStyle& style = result.style;
  EXPECT_EQ(style.styleName(), "Test Author Date");
  // The connector comes from and="symbol" on the name element; the numbered style below has no
  // such attribute and expects an empty one.
  EXPECT_EQ(templateOf(style, CitationType::Journal).connector, "&");
  // 8/6 repeats et-al-min and et-al-use-first. \x93 and \x94 are the curly quotes of the ANSI code
  // page, asked for by quotes="true". Volume, issue and pages each get a section of their own, so
  // a missing one takes its punctuation with it. The layout's suffix gives the last full stop, and
  // two line breaks end the entry.
  EXPECT_EQ(templateOf(style, CitationType::Journal).text,
            "\\L{sa8/6q}. (\\Y). \x93\\T{Q}\x94 \\~\\J{q}\\~\\<, \\V{v}\\>\\<(\\V{i})\\>\\<, "
            "\\Pa{ed}\\>.\\/\\/");
  // Only the branch for books is carried over: editors and publisher appear, each in a section,
  // and the journal part is gone.
  EXPECT_EQ(templateOf(style, CitationType::Book).text,
            "\\L{sa8/6q}. (\\Y). \x93\\T{Q}\x94\\< (\\E{Fsc8/6q}, ed\\s{}.)\\>\\<. \\Pu{q}\\>.\\/\\/");
  // An abstract is not a book, so it takes the else branch, just as a journal article does.
  EXPECT_EQ(templateOf(style, CitationType::Abstract).text,
            templateOf(style, CitationType::Journal).text);
  // The bibliography sorts by author and so gives 1; the numbered style has no sort element and
  // gives 0.
  EXPECT_EQ(style.sortOrder(), 1);
  EXPECT_EQ(style.citationMode(), 0);
  // hanging-indent="true" becomes 10, the same indent the bundled styles use.
  EXPECT_EQ(style.hangingIndent(), 10);
  // The names here are initialised with ". "; the numbered style, whose initialize-with is empty,
  // expects 0.
  EXPECT_EQ(style.addPeriods(), 1);
  EXPECT_NE(styleComments(style).find("Test Author Date"), std::string::npos);

  // What could not be carried is named with its line.
  const int doiLine = 1 + static_cast<int>(std::count(
                              kStyle.begin(), kStyle.begin() + kStyle.find("\"DOI\""), '\n'));
  ASSERT_FALSE(result.notes.empty());
  // The DOI must be the first note, so anything earlier in kStyle that cannot be carried would
  // break this.
  EXPECT_EQ(result.notes.front().line, doiLine);
  EXPECT_NE(result.notes.front().text.find("DOI"), std::string::npos);
  EXPECT_NE(cslImportReport(result).find("line " + std::to_string(doiLine) + ": DOI"),
            std::string::npos);
}

TEST(CslStyleImport, NumberedStylesAndTheirNames) {
  // A numbered style: the citation number, names written as stored and cut after three.
  constexpr std::string_view kNumbered = R"csl(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0" page-range-format="minimal">
  <info><title>Numbered</title></info>
  <citation><layout><text variable="citation-number"/></layout></citation>
  <bibliography et-al-min="4" et-al-use-first="3" second-field-align="flush">
    <layout>
      <text variable="citation-number" suffix="."/>
      <names variable="author"><name name-as-sort-order="all" sort-separator=" " initialize-with="" delimiter=", "/></names>
      <text variable="title" prefix=". " suffix="."/>
    </layout>
  </bibliography>
</style>)csl";
  CslImportResult result = imported(kNumbered);
  ASSERT_EQ(result.error, "");
  // The number's suffix is just a full stop, yet a space must follow it before the names. 4/3
  // comes from et-al-min and et-al-use-first.
  EXPECT_EQ(templateOf(result.style, CitationType::Journal).text,
            "\\#. \\A{0vc4/3q}. \\T{q}.\\/\\/");
  EXPECT_EQ(templateOf(result.style, CitationType::Journal).connector, "");
  // The citation layout prints citation-number, which makes this a numbered style; the author-date
  // style above gives 0.
  EXPECT_EQ(result.style.citationMode(), 1);
  EXPECT_EQ(result.style.sortOrder(), 0);
  EXPECT_EQ(result.style.addPeriods(), 0);
}

TEST(CslStyleImport, RefusesWhatIsNoIndependentStyle) {
  // The cases fail at successive points: unfinished XML, a foreign root element, an old version,
  // neither a bibliography nor a parent link, and a parent that cannot be found.
  struct Case {
    std::string_view xml;
    std::string_view error;
  } cases[] = {
      {"<style", "not a CSL style"},
      {"<html/>", "not a CSL style: its root is not <style>"},
      {R"(<style version="0.8"><bibliography/></style>)", "not a CSL 1.0 style"},
      {R"(<style version="1.0"><info/></style>)", "names no parent"},
      {R"(<style version="1.0"><info><link rel="independent-parent" href="http://www.zotero.org/styles/apa"/></info></style>)",
       "the parent style http://www.zotero.org/styles/apa is not at hand"},
  };
  for (const Case& c : cases) {
    CslImportResult result = imported(c.xml);
    // A part of the message is enough. A style imported by mistake has an empty error, in which
    // nothing is found, so it fails as well.
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.xml << " gave " << result.error;
  }
}

TEST(CslStyleImport, ADependentStyleIsReadThroughItsParent) {
  // The dependent style of the tests names apa as its parent, which lies in the folder above.
  const std::string folder = std::string(QUORVEX_TEST_DATA_DIR) + "/csl/";
  CslImportResult result =
      importCslStyleFile(folder + "dependent/journal-of-abnormal-psychology.csl", systemFileSystem());
  ASSERT_EQ(result.error, "");
  // The path is the dependent style's folder with "../" joined on and is not simplified, so the
  // expected text keeps both parts.
  EXPECT_EQ(result.parentPath, folder + "dependent/../apa.csl");
  // The name is the dependent style's own, while the templates compared below come from the
  // parent.
  EXPECT_EQ(result.style.styleName(), "Journal of Abnormal Psychology");
  CslImportResult parent = importCslStyleFile(folder + "apa.csl", systemFileSystem());
  ASSERT_EQ(parent.error, "");
  for (CitationType type : {CitationType::Journal, CitationType::Book, CitationType::Abstract}) {
    EXPECT_EQ(templateOf(result.style, type).text, templateOf(parent.style, type).text);
  }

  // Without the parent beside it or above it, nothing is imported.
  test::TempDir dir;
  // Copied by itself into an empty folder, the style still names apa as its parent, but no apa.csl
  // lies next to it.
  test::writeFile(dir.file("alone.csl"),
                  test::readFile(folder + "dependent/journal-of-abnormal-psychology.csl"));
  CslImportResult alone = importCslStyleFile(dir.file("alone.csl"), systemFileSystem());
  EXPECT_NE(alone.error.find("is not at hand"), std::string::npos) << alone.error;
  // A file that does not exist gets a message of its own, distinct from that for a missing parent.
  EXPECT_NE(importCslStyleFile(dir.file("missing.csl"), systemFileSystem()).error.find("cannot read"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvex
