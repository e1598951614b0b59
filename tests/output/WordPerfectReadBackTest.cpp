// Reads a WordPerfect bibliography written by Quorvex back with libwpd's converters, the way a
// WordPerfect 5.x reader sees it. The tools come with Debian's libwpd-tools; without them this
// test fails rather than passes unseen.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Library.h"
#include "core/CodePage.h"
#include "output/WordProcessorFile.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

using test::capture;
using test::classWith;
using test::haveTool;
using test::occurrences;

// Ten references go through a whole bibliography run into a real file, and the two converters then
// answer different questions. The plain text shows that letters, punctuation and field order
// survive, and the HTML shows where each attribute starts and stops.
TEST(WordPerfectReadBack, LibwpdReadsTheBibliography) {
  ASSERT_TRUE(haveTool("wpd2text") && haveTool("wpd2html"))
      << "wpd2text and wpd2html are missing: install libwpd-tools (scripts/setup.sh does)";

  test::Library lib;
  struct Ref {
    const char* authors;
    const char* title;
  };
  // The names are Windows-1252 bytes. Some literals are split after an escape because a hex escape
  // takes in every hex digit that follows: unsplit, \xF1 before "ez" would be read as \xF1E.
  const Ref refs[] = {
      {"M\xFCller JA, Jones B", "Growth of cells"},
      {"Lind\xE9n K", "Hypoxia in tissue"},
      {"Fran\xE7ois P, \xC5str\xF6m L, Nu\xF1"
       "ez C",
       "Repair of wounds"},
      {"Stra\xDF"
       "e H",
       "Fibroblasts in culture"},
      {"Smith JA", "A long title that goes on and on about the regulation of cell growth"},
      {"Brown C", "Sixth"},
      {"Green D", "Seventh"},
      {"White E", "Eighth"},
      {"\xC1lvarez F, Concei\xE7\xE3o M, \xD8"
       "deg\xE5rd T",
       "Ninth"},
      {"Grey G", "Tenth"},
  };
  for (const Ref& r : refs) {
    lib.add({std::string("A=") + r.authors, std::string("T=") + r.title, "J=J Biol Chem", "V=12",
             "G=1-9", "Y=1990", "C=J"});
  }
  for (auto& entry : lib.marks) const_cast<dbNumsClass&>(entry).mark = 1;
  // The switches come in pairs: \B encloses the title, \~ the journal and \_ the volume. The first
  // reference therefore reads "Müller, JA, and Jones, B (1990) Growth of cells. J Biol Chem
  // 12:1-9.", with three differently marked stretches for the HTML checks to find.
  lib.useTemplate("\\L (\\Y) \\B\\T\\B. \\~\\J\\~ \\_\\V\\_:\\Pa.\\/");
  lib.state.currentStyle.setHangingIndent(10);
  // A page this short spreads the ten references over several pages, so the page breaks and the
  // repeated heading are tested too.
  lib.state.currentLayout.setLinesPerPage(4);
  lib.state.currentLayout.setBibliographyTitle("Bibliography");
  lib.useWordProcessor(WP_WORDPERFECT);
  test::TempDir dir;
  lib.state.wordProcessorFileName = dir.file("bib.wp5");
  lib.state.toWordProcessorFile = true;

  // The run takes the settings made above from the state, so they have to come first. It writes
  // through the system's file system because the converters are separate programs that need a file
  // on disk.
  BibliographyRun run(lib.state, lib.platform, systemFileSystem(), lib.db, lib.marks);
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  EXPECT_GE(lib.state.pageNumber, 3);

  auto text = capture("wpd2text '" + lib.state.wordProcessorFileName + "' 2>/dev/null");
  ASSERT_TRUE(text) << "wpd2text could not read the file";
  for (const Ref& r : refs) {
    // The converter's output is UTF-8 while the references are Windows-1252, so expected text is
    // converted before it is searched for.
    EXPECT_NE(text->find(ansiToUtf8(r.title)), std::string::npos) << r.title << "\n" << *text;
  }
  EXPECT_NE(text->find(ansiToUtf8("M\xFCller, JA, and Jones, B (1990) Growth of cells. "
                                  "J Biol Chem 12:1-9.")),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find(ansiToUtf8("Fran\xE7ois, P, \xC5str\xF6m, L, and Nu\xF1"
                                  "ez, C")),
            std::string::npos);
  EXPECT_NE(text->find(ansiToUtf8("Lind\xE9n, K (1990)")), std::string::npos);
  EXPECT_NE(text->find(ansiToUtf8("\xC1lvarez, F, Concei\xE7\xE3o, M, and \xD8"
                                  "deg\xE5rd, T")),
            std::string::npos)
      << "letters code page 437 lacks read back as themselves\n"
      << *text;
  EXPECT_NE(text->find(ansiToUtf8("Stra\xDF"
                                  "e, H (1990) Fibroblasts in culture.")),
            std::string::npos)
      << "the sharp s reads back as itself";
  EXPECT_EQ(occurrences(*text, "Bibliography"), 3u);  // the heading of every page

  auto html = capture("wpd2html '" + lib.state.wordProcessorFileName + "' 2>/dev/null");
  ASSERT_TRUE(html) << "wpd2html could not read the file";
  // The converter picks its own class names, so each is looked up by the style it stands for. The
  // indent of 10 set above is expected back as half an inch.
  const std::string bold = classWith(*html, "font-weight: bold");
  const std::string italic = classWith(*html, "font-style: italic");
  const std::string underline = classWith(*html, "text-decoration: underline");
  const std::string hanging = classWith(*html, "text-indent:-0.5000in");
  const std::string centred = classWith(*html, "text-align:center");
  // An empty name means that no class has the style. Stopping here keeps the searches below from
  // looking for an empty class attribute.
  ASSERT_FALSE(bold.empty() || italic.empty() || underline.empty() || hanging.empty() ||
               centred.empty())
      << *html;
  for (const Ref& r : refs) {
    // The closing tag directly after the title proves that bold ends before the full stop, not
    // merely that the title is bold somewhere.
    EXPECT_NE(html->find("<span class=\"" + bold + "\">" + ansiToUtf8(r.title) + "</span>"),
              std::string::npos)
        << r.title;
  }
  // The ten references share one journal and one volume, so each attribute must turn up once per
  // reference.
  EXPECT_EQ(occurrences(*html, "<span class=\"" + italic + "\">J Biol Chem</span>"), 10u);
  EXPECT_EQ(occurrences(*html, "<span class=\"" + underline + "\">12</span>"), 10u);
  EXPECT_EQ(occurrences(*html, "<p class=\"" + hanging + "\">"), 10u);
  EXPECT_EQ(occurrences(*html, "<p class=\"" + centred + "\"><span class=\""), 3u);
  // The text before the title must be a run of its own that ends, with its trailing space, exactly
  // where bold begins.
  EXPECT_NE(html->find(ansiToUtf8(">M\xFCller, JA, and Jones, B (1990) </span>")),
            std::string::npos);
}

// Every printable Windows-1252 character, one a paragraph, comes back from WordPerfect as itself.
// The exceptions are WordPerfect's own: it keeps the spacing accents only as its diacritics,
// which libwpd reads as combining accents, and it has no broken bar.
TEST(WordPerfectReadBack, EveryWindows1252CharacterReadsBack) {
  ASSERT_TRUE(haveTool("wpd2text")) << "wpd2text is missing: install libwpd-tools";
  const std::map<unsigned char, std::string> readAs = {
      {0x88, "\u0302"}, {0x98, "\u0303"}, {0xAF, "\u0304"},
      {0xB4, "\u0301"}, {0xB8, "\u0327"}, {0xA6, "|"},
  };
  // Windows-1252 assigns no character to these five bytes, so there is nothing to compare.
  const std::set<unsigned char> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

  test::TempDir dir;
  const std::string name = dir.file("chars.wp5");
  FormatState state;
  {
    // The writer refers to this file, so the file is declared first and outlives it. It is closed
    // explicitly before the converter opens the same name.
    auto file = std::make_unique<OutputFile>(systemFileSystem().open(name, OpenMode::CreateTruncate),
                                             name, 'b');
    WordProcessorFile wp(*file, *profileOf(WP_WORDPERFECT), WP_WORDPERFECT, state);
    wp.writePrefix();
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int c = 0x20; c <= 0xFF; ++c) {
      if (c == 0x7F || undefined.count(static_cast<unsigned char>(c))) continue;
      char tag[8];
      std::snprintf(tag, sizeof tag, "[%02X]", c);
      wp.beginLine();
      // The hex tag names the byte and the end mark closes it off, so even a space has visible
      // limits: byte 0x20 is written as "[20] [/]".
      wp.writeRun(std::string(tag) + static_cast<char>(c) + "[/]");
      wp.endLine();
    }
    ASSERT_TRUE(file->close());
  }

  auto text = capture("wpd2text '" + name + "' 2>/dev/null");
  ASSERT_TRUE(text) << "wpd2text could not read the file";
  std::map<unsigned char, std::string> got;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    // The shortest valid line has eight bytes: four of tag, one of character and three of end
    // mark. Other lines are passed over.
    if (line.size() < 8 || line[0] != '[' || line.compare(line.size() - 3, 3, "[/]") != 0) continue;
    // Seven bytes of each line are marks. "[E9]é[/]" is nine bytes long in UTF-8, so the key is
    // 0xE9 and the two bytes from offset 4 are the character.
    got[static_cast<unsigned char>(std::stoi(line.substr(1, 2), nullptr, 16))] =
        line.substr(4, line.size() - 7);
  }
  for (int c = 0x20; c <= 0xFF; ++c) {
    auto byte = static_cast<unsigned char>(c);
    if (c == 0x7F || undefined.count(byte)) continue;
    auto special = readAs.find(byte);
    const std::string expected =
        special != readAs.end() ? special->second : ansiToUtf8(std::string(1, char(byte)));
    // A character whose line never came back gets an empty entry from the map here, and so fails
    // the comparison instead of being skipped.
    EXPECT_EQ(got[byte], expected) << "Windows-1252 byte " << std::hex << c << "\n" << *text;
  }
}

}  // namespace
}  // namespace quorvex
