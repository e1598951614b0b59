// A WordPerfect manuscript with citation codes, written with Quorvex's own WordPerfect writer, and
// the new version Quorvex makes of it, both read back with libwpd's converters (Debian's
// libwpd-tools): the new version must read as the manuscript with each code replaced by its
// citation. Without the tools this test fails rather than passes unseen.
#include <gtest/gtest.h>

#include "Library.h"
#include "core/CodePage.h"
#include "output/ManuscriptSource.h"
#include "output/WordProcessorFile.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

using test::capture;
using test::classWith;
using test::occurrences;

// One paragraph of the manuscript: text runs, with "*" switching bold and "_" italic.
void paragraph(WordProcessorFile& writer, std::string_view text) {
  writer.beginLine();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '*' && text[i] != '_') continue;
    if (i > start) writer.writeRun(text.substr(start, i - start));
    if (i < text.size()) writer.toggleAttribute(text[i] == '*' ? ATTR_BOLD : ATTR_ITALIC);
    start = i + 1;
  }
  writer.endLine();
}

TEST(ManuscriptReadBack, LibwpdReadsTheNewVersionAsTheManuscriptWithCitations) {
  ASSERT_TRUE(test::haveTool("wpd2text") && test::haveTool("wpd2html"))
      << "wpd2text and wpd2html are missing: install libwpd-tools (scripts/setup.sh does)";

  test::Library lib;
  lib.add({"A=M\xFCller JA, Jones B", "Y=1990", "T=Growth of cells"});
  lib.add({"A=Lind\xE9n K", "Y=1991", "T=Hypoxia"});
  lib.add(
      {"A=Concei\xE7\xE3o M, \xD8"
       "deg\xE5rd T, Smith A",
       "Y=1992", "T=Repair"});
  lib.add(
      {"A=Stra\xDF"
       "er H",
       "Y=1993", "T=Fibroblasts"});

  test::TempDir dir;
  const std::string manuscript = dir.file("paper.wp5");
  {
    auto file = systemFileSystem().open(manuscript, OpenMode::CreateTruncate);
    ASSERT_TRUE(file);
    OutputFile out(std::move(file), manuscript, 'b');
    OutputState plain;  // no hanging indent: plain paragraphs
    WordProcessorFile writer(out, *profileOf(WP_WORDPERFECT), WP_WORDPERFECT, plain);
    writer.writePrefix();
    paragraph(writer, "*Wound repair in Z\xFCrich and S\xE3o Paulo*");
    paragraph(writer, "Fibroblasts grow in _vitro_ {Q#1}, as Fran\xE7ois saw {q# 2}.");
    out.write("\x0C");  // a hard page break
    // A header: a function holding text of its own (as footnotes do too), after its fixed
    // fields, with a code in it. Its size must follow the citation, or what comes after it
    // reads as garbage.
    const std::string header = std::string(18, '\0') + "Header citing {Q#2} here.";
    const char size[2] = {static_cast<char>(header.size() + 4), 0};
    out.write(std::string("\xD5\x00", 2) + std::string(size, 2) + header + std::string(size, 2) +
              std::string("\x00\xD5", 2));
    paragraph(writer, "On the second page: {Q#3} and again {Q#1}; not {Q#9}.");
    out.write("\x0C");
    paragraph(writer, "The third page cites *{Q#4}* in bold and {Q#2} at its end.");
    ASSERT_TRUE(out.close());
  }

  lib.useWordProcessor(WP_WORDPERFECT);
  lib.useTemplate("\\L (\\Y) \\T.\\/");
  lib.state.bibliographySource = 'W';
  lib.state.manuscriptFileName = manuscript;
  lib.state.toTextFile = true;
  lib.state.textFileName = dir.file("bib.txt");
  lib.platform.messageAnswers = {MessageAnswer::Yes};  // Replace Codes
  BibliographyRun run(lib.state, lib.platform, systemFileSystem(), lib.db, lib.marks);
  ManuscriptSource source(lib.state, lib.platform, systemFileSystem(), lib.db);
  source.attachTo(run);
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  ASSERT_EQ(source.replacement(), ReplaceResult::Written);
  EXPECT_EQ(run.formattedCount(), 4u);
  const std::string newVersion = dir.file("paper.NEW");
  EXPECT_EQ(source.newVersionName(), newVersion);

  auto before = capture("wpd2text '" + manuscript + "' 2>/dev/null");
  auto after = capture("wpd2text '" + newVersion + "' 2>/dev/null");
  ASSERT_TRUE(before && after) << "wpd2text could not read the manuscript or its new version";
  EXPECT_NE(before->find("Fibroblasts grow in vitro {Q#1}, as Fran\xC3\xA7ois saw {q# 2}."),
            std::string::npos)
      << *before;
  std::string expected = *before;
  const std::pair<std::string, std::string> codes[] = {
      {"{Q#1}", "M\xFCller and Jones, 1990"},
      {"{q# 2}", "Lind\xE9n, 1991"},
      {"{Q#2}", "Lind\xE9n, 1991"},
      {"{Q#3}", "Concei\xE7\xE3o, et al., 1992"},
      {"{Q#4}",
       "Stra\xDF"
       "er, 1993"},
      {"{Q#9}", " *** INVALID REFERENCE NUMBER *** "},
  };
  for (const auto& [code, citation] : codes) {
    const std::string utf8 = ansiToUtf8(citation);
    for (std::size_t at = expected.find(code); at != std::string::npos;
         at = expected.find(code, at + utf8.size())) {
      expected.replace(at, code.size(), utf8);
    }
  }
  EXPECT_EQ(*after, expected);
  EXPECT_NE(after->find(ansiToUtf8("Wound repair in Z\xFCrich and S\xE3o Paulo")),
            std::string::npos);
  EXPECT_NE(after->find("\nOn the second page: "), std::string::npos) << *after;

  auto html = capture("wpd2html '" + newVersion + "' 2>/dev/null");
  ASSERT_TRUE(html) << "wpd2html could not read the new version";
  const std::string italic = classWith(*html, "font-style: italic");
  const std::string bold = classWith(*html, "font-weight: bold");
  ASSERT_FALSE(italic.empty() || bold.empty()) << *html;
  EXPECT_EQ(occurrences(*html, "<span class=\"" + italic + "\">et al.</span>"), 1u) << *html;
  EXPECT_EQ(occurrences(*html, "<span class=\"" + italic + "\">vitro</span>"), 1u);
  EXPECT_NE(html->find("<span class=\"" + bold + "\">" +
                       ansiToUtf8("Stra\xDF"
                                  "er, 1993") +
                       "</span>"),
            std::string::npos)
      << *html;
  EXPECT_EQ(
      occurrences(*html, "<span class=\"" + bold + "\"> *** INVALID REFERENCE NUMBER *** </span>"),
      1u);
  // The bibliography holds each reference once, in the order of the codes.
  const std::string bibliography = test::readFile(lib.state.textFileName);
  std::size_t growth = bibliography.find("Growth of cells."),
              hypoxia = bibliography.find("Hypoxia.");
  std::size_t repair = bibliography.find("Repair."),
              fibroblasts = bibliography.find("Fibroblasts.");
  EXPECT_TRUE(growth < hypoxia && hypoxia < repair && repair < fibroblasts &&
              fibroblasts != std::string::npos)
      << bibliography;
  EXPECT_EQ(occurrences(bibliography, "\r\n"), 4u);
}

}  // namespace
}  // namespace quorvex
