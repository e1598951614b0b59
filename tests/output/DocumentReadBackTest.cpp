// The bibliography's new documents as LibreOffice reads them: qrvex bib writes the text file
// and a Word document, an OpenDocument text, RTF and HTML in one run; headless LibreOffice
// Writer converts each document to plain text, which must be the title and then the UTF-8 text
// file, and to a flat OpenDocument text, whose paragraphs must hold
// the title centred and bold, the hanging indent and every attribute where the style puts it.
// The HTML page must also pass Python's HTML parser with every element closed in order.
#include <gtest/gtest.h>

#include "format/OutputDestination.h"
#include "support/DocumentReader.h"
#include "support/LibreOfficeTest.h"

namespace quorvex {
namespace {

using test::shellQuoted;

constexpr unsigned kBold = 1u << ATTR_BOLD, kItalic = 1u << ATTR_ITALIC,
                   kUnderline = 1u << ATTR_UNDERLINE, kSuperscript = 1u << ATTR_SUPERSCRIPT,
                   kSubscript = 1u << ATTR_SUBSCRIPT;

// A no-break space as the blank it stands for: the HTML page keeps the blanks a browser would
// fold as no-break ones.
std::string blanksOf(std::string text) {
  return test::replacedAll(std::move(text), {{"\xC2\xA0", " "}});
}

class DocumentReadBack : public test::LibreOfficeTest {};

TEST_F(DocumentReadBack, LibreOfficeReadsEachDocumentAsTheTextFileWithItsFormatting) {
  qrvex("init lib");
  qrvex("create lib/t.Qrv");
  qrvex(
      "add lib/t.Qrv 'A=M\xC3\xBCller JA, Jones B' Y=1990 'T=Cells & <tags>' 'J=J Biol Chem' "
      "V=12 C=J");
  qrvex(
      "add lib/t.Qrv 'A=Lee K' Y=1991 'T=Growth  of \xE2\x80\x9CH2O\xE2\x80\x9D \xE2\x82\xAC' "
      "J=Nature V=3 C=J");
  // Enough references for the layout's pages of 54 lines to break: a document pages itself,
  // and its title stays the one at its start.
  for (int n = 0; n < 30; ++n) {
    qrvex("add lib/t.Qrv 'A=Author" + std::to_string(n) + " A' Y=2000 T=Title J=Journal V=1 C=J");
  }
  std::string style = qrvex(
      "style set lib/qrvex.cfg 11 --name Test --mode 0 --sort 0 --indent 10 "
      "--journal-connector and --journal '\\L: \\B\\T\\B, \\~\\J\\~ \\_\\V\\_ x\\^2\\^ "
      "H\\S2\\SO.\\/\\/'");
  const std::string bib = qrvex(
      "bib lib/t.Qrv --config lib/qrvex.cfg --style 11 --layout 3 --refs 1,2,3,4,5,6,7,8,9,10,"
      "11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32 --text bib.txt "
      "--text-encoding utf-8 "
      "--docx word.docx --odt open.odt --rtf rich.rtf --html page.html");
  ASSERT_NE(bib.find("formatted: 32"), std::string::npos) << bib << style;

  // The text file, with the title before it, as a word processor's text.
  const std::string textFile = test::readFile(dir.file("bib.txt"));
  ASSERT_FALSE(textFile.empty());
  const std::string expected = "Bibliography\n" + test::replacedAll(textFile, {{"\r\n", "\n"}});
  ASSERT_NE(expected.find("M\xC3\xBCller, JA, and Jones, B: Cells & <tags>, J Biol Chem 12 x2 "
                          "H2O.\n\nLee, K: Growth  of \xE2\x80\x9CH2O\xE2\x80\x9D \xE2\x82\xAC,"),
            std::string::npos)
      << expected;

  const std::vector<std::string> documents = {"word.docx", "open.odt", "rich.rtf", "page.html"};
  soffice("--convert-to txt:Text --outdir text word.docx open.odt rich.rtf page.html");
  soffice("--convert-to fodt --outdir flat word.docx open.odt rich.rtf");
  soffice("--infilter='HTML (StarWriter)' --convert-to fodt --outdir flat page.html");
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    const std::string stem = document.substr(0, document.find('.'));
    std::string text = test::readFile(dir.file("text/" + stem + ".txt"));
    ASSERT_FALSE(text.empty()) << "LibreOffice made no text of " << document;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    EXPECT_EQ(blanksOf(text), expected);

    const std::string flat = test::readFile(dir.file("flat/" + stem + ".fodt"));
    std::string problem;
    auto paragraphs = test::readOpenDocument(flat, flat, problem);
    ASSERT_TRUE(paragraphs.has_value()) << problem;
    ASSERT_EQ(paragraphs->size(), 1u + 32u * 2u);
    const test::ReadParagraph& title = (*paragraphs)[0];
    EXPECT_EQ(title.runs, (std::vector<ParagraphRun>{{"Bibliography", kBold}}));
    EXPECT_TRUE(title.centred);
    const test::ReadParagraph& first = (*paragraphs)[1];
    std::vector<ParagraphRun> runs = first.runs;
    for (ParagraphRun& r : runs) r.text = blanksOf(r.text);
    EXPECT_EQ(runs, (std::vector<ParagraphRun>{{"M\xC3\xBCller, JA, and Jones, B: ", 0},
                                               {"Cells & <tags>", kBold},
                                               {", ", 0},
                                               {"J Biol Chem", kItalic},
                                               {" ", 0},
                                               {"12", kUnderline},
                                               {" x", 0},
                                               {"2", kSuperscript},
                                               {" H", 0},
                                               {"2", kSubscript},
                                               {"O.", 0}}));
    EXPECT_FALSE(first.centred);
    EXPECT_NEAR(first.marginLeft, 0.5, 0.001);
    EXPECT_NEAR(first.textIndent, -0.5, 0.001);
    EXPECT_TRUE((*paragraphs)[2].runs.empty());
  }

  // The HTML page as Python's HTML parser reads it: nothing it calls an error, every element
  // but the empty ones closed in the order it was opened.
  const std::string check =
      run("python3 -c " +
          shellQuoted("import sys\n"
                      "from html.parser import HTMLParser\n"
                      "class Check(HTMLParser):\n"
                      "    def __init__(self):\n"
                      "        super().__init__(convert_charrefs=True)\n"
                      "        self.open = []\n"
                      "    def handle_starttag(self, tag, attrs):\n"
                      "        if tag not in ('meta', 'br'): self.open.append(tag)\n"
                      "    def handle_startendtag(self, tag, attrs):\n"
                      "        if tag not in ('meta', 'br'): sys.exit('not empty: ' + tag)\n"
                      "    def handle_endtag(self, tag):\n"
                      "        if not self.open or self.open.pop() != tag:\n"
                      "            sys.exit('closed out of order: ' + tag)\n"
                      "c = Check()\n"
                      "c.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                      "c.close()\n"
                      "if c.open: sys.exit('left open: ' + ' '.join(c.open))\n"
                      "print('well-formed')\n") +
          " page.html");
  EXPECT_EQ(check, "well-formed\n");
}

}  // namespace
}  // namespace quorvex
