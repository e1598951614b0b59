// The bibliography as whole new documents: a Word document, an OpenDocument text, RTF and HTML,
// each read back with a reader of its own format (support/DocumentReader) as a word processor
// or a browser shows it.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>

#include "Library.h"
#include "output/DocumentFile.h"
#include "support/DocumentReader.h"
#include "support/ZipBuilder.h"

namespace quorvex {
namespace {

constexpr unsigned kBold = 1u << ATTR_BOLD, kItalic = 1u << ATTR_ITALIC,
                   kUnderline = 1u << ATTR_UNDERLINE, kSuperscript = 1u << ATTR_SUPERSCRIPT,
                   kSubscript = 1u << ATTR_SUBSCRIPT;

std::string nameFor(DocumentFormat format) {
  return "bib" + std::string(documentExtension(format));
}

std::vector<test::ReadParagraph> read(const std::string& bytes, DocumentFormat format) {
  std::string problem;
  auto paragraphs = test::readDocument(bytes, std::string(documentExtension(format)), problem);
  EXPECT_TRUE(paragraphs.has_value()) << documentRole(format) << ": " << problem;
  return paragraphs.value_or(std::vector<test::ReadParagraph>{});
}

class DocumentFiles : public ::testing::Test {
 protected:
  DocumentFiles() {
    lib.state.currentLayout.setBibliographyTitle("References");
    lib.state.currentStyle.setHangingIndent(10);
  }
  void allFormats() {
    lib.state.documentFiles.clear();
    for (DocumentFormat format : kDocumentFormats) {
      lib.state.documentFiles.push_back({format, nameFor(format)});
    }
  }
  test::Library lib;
};

// One run to every kind of document: the title, centred and bold, opens each; every line of the
// style is a paragraph with the hanging indent (10 characters: half an inch), its runs in their
// attributes, the blank line between citations an empty paragraph.
TEST_F(DocumentFiles, EveryKindHoldsTheTitleAndEachLineAsAParagraphInItsAttributes) {
  lib.add({"A=M\xFCller JA", "T=Cells & <tags>", "J=J Biol Chem", "V=12"});
  lib.add({"A=Lee K", "T=Growth  of \x93H2O\x94 \x80", "J=Nature", "V=3"});
  lib.mark({1, 2});
  lib.useTemplate("\\A: \\B\\T\\B, \\~\\J\\~ \\_\\V\\_ x\\^2\\^ H\\S2\\SO \\B\\~both\\~\\B.\\/\\/");
  // A document wraps its paragraphs itself: the engine does not cut them at the layout's width.
  lib.state.currentLayout.setLineWidth(20);
  allFormats();
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);

  auto citation = [](std::string authors, std::string title, std::string journal,
                     std::string volume) {
    return std::vector<ParagraphRun>{{authors + ": ", 0},
                                     {title, kBold},
                                     {", ", 0},
                                     {journal, kItalic},
                                     {" ", 0},
                                     {volume, kUnderline},
                                     {" x", 0},
                                     {"2", kSuperscript},
                                     {" H", 0},
                                     {"2", kSubscript},
                                     {"O ", 0},
                                     {"both", kBold | kItalic},
                                     {".", 0}};
  };
  const std::vector<std::vector<ParagraphRun>> expected = {
      {{"References", kBold}},
      citation("M\xC3\xBCller JA", "Cells & <tags>", "J Biol Chem", "12"),
      {},
      citation("Lee K", "Growth  of \xE2\x80\x9CH2O\xE2\x80\x9D \xE2\x82\xAC", "Nature", "3"),
      {}};
  for (DocumentFormat format : kDocumentFormats) {
    SCOPED_TRACE(documentRole(format));
    const std::vector<test::ReadParagraph> paragraphs = read(lib.file(nameFor(format)), format);
    ASSERT_EQ(paragraphs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(paragraphs[i].runs, expected[i]) << paragraphs[i].text();
      const bool title = i == 0;
      EXPECT_EQ(paragraphs[i].centred, title);
      EXPECT_NEAR(paragraphs[i].marginLeft, title ? 0 : 0.5, 1e-9);
      EXPECT_NEAR(paragraphs[i].textIndent, title ? 0 : -0.5, 1e-9);
    }
  }
}

TEST_F(DocumentFiles, NoTitleAndNoIndentWhenTheLayoutAndTheStyleHaveNone) {
  lib.add({"A=Smith AB", "T=Cells"});
  lib.mark({1});
  lib.useTemplate("\\A. \\T.\\/");
  lib.state.currentLayout.setBibliographyTitle("");
  lib.state.currentStyle.setHangingIndent(0);
  allFormats();
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  for (DocumentFormat format : kDocumentFormats) {
    SCOPED_TRACE(documentRole(format));
    const std::vector<test::ReadParagraph> paragraphs = read(lib.file(nameFor(format)), format);
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0].text(), "Smith AB. Cells.");
    EXPECT_EQ(paragraphs[0].marginLeft, 0);
    EXPECT_EQ(paragraphs[0].textIndent, 0);
  }
}

// The packages as their readers expect them: every part well-formed XML, an OpenDocument
// text's media type first and stored, the parts its manifest names all there.
TEST_F(DocumentFiles, PackagesHoldWellFormedPartsWithTheOpenDocumentMediaTypeFirstAndStored) {
  lib.add({"A=Smith AB", "T=Cells"});
  lib.mark({1});
  allFormats();
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  const std::vector<test::ReadEntry> odt = test::readZip(lib.file("bib.odt"));
  ASSERT_FALSE(odt.empty());
  EXPECT_EQ(odt[0].name, "mimetype");
  EXPECT_EQ(odt[0].data, "application/vnd.oasis.opendocument.text");
  EXPECT_EQ(odt[0].method, ZIP_CM_STORE);
  // The media type lies at offset 38 of the file, where a reader looks for it.
  EXPECT_EQ(lib.file("bib.odt").substr(30, 8), "mimetype");
  const std::vector<test::ReadEntry> docx = test::readZip(lib.file("bib.docx"));
  ASSERT_FALSE(docx.empty());
  EXPECT_EQ(docx[0].name, "[Content_Types].xml");

  auto names = [](const std::vector<test::ReadEntry>& entries) {
    std::set<std::string> out;
    for (const test::ReadEntry& e : entries) out.insert(e.name);
    return out;
  };
  for (const auto* entries : {&odt, &docx}) {
    for (const test::ReadEntry& e : *entries) {
      if (e.name == "mimetype") continue;
      pugi::xml_document xml;
      EXPECT_TRUE(xml.load_buffer(e.data.data(), e.data.size())) << e.name;
    }
  }
  pugi::xml_document manifest;
  ASSERT_TRUE(manifest.load_string(odt.back().data.c_str())) << odt.back().name;
  for (pugi::xpath_node entry : manifest.select_nodes("//manifest:file-entry")) {
    std::string path = entry.node().attribute("manifest:full-path").value();
    if (path != "/") {
      EXPECT_TRUE(names(odt).count(path)) << path;
    }
  }
  // Every part a Word document's content types and relationships name is in it.
  pugi::xml_document types;
  ASSERT_TRUE(types.load_string(docx[0].data.c_str()));
  for (pugi::xpath_node o : types.select_nodes("//Override")) {
    EXPECT_TRUE(names(docx).count(std::string(o.node().attribute("PartName").value()).substr(1)));
  }
}

// Text as each document must hold it: blanks kept where a reader would fold them, the
// characters of the markup escaped, control characters left out, text that is Unicode already
// kept whole (beyond 16 bits too), a byte of no UTF-8 character shown as U+FFFD.
TEST(DocumentFile, TextIsEscapedAndBlanksKeptInEveryKind) {
  struct Piece {
    bool unicode;
    std::string text;
  };
  const std::vector<Piece> pieces = {{false, " lead,  two   three"},
                                     {false, " <b>&amp;</b> \\ {x} \"q\" 'a' "},
                                     {false, "c\x01o\x7Fn\x81trol "},
                                     {false, "\xFC\x80\x93"},
                                     {true,
                                      " \xC5\x81\xC3\xB3"
                                      "d\xC5\xBA \xF0\x9F\x98\x80 \xFF!"}};
  const std::string expected =
      " lead,  two   three <b>&amp;</b> \\ {x} \"q\" 'a' control \xC3\xBC\xE2\x82\xAC\xE2\x80\x9C"
      " \xC5\x81\xC3\xB3"
      "d\xC5\xBA \xF0\x9F\x98\x80 \xEF\xBF\xBD!";
  for (DocumentFormat format : kDocumentFormats) {
    SCOPED_TRACE(documentRole(format));
    test::MemFileSystem files;
    FormatState state;
    {
      OutputFile out(files.open("doc", OpenMode::CreateTruncate), "doc", 'b');
      DocumentFile document(out, format, state);
      document.beginPage(1);
      document.beginLine();
      document.toggleAttribute(ATTR_ITALIC);
      for (const Piece& p : pieces) {
        if (p.unicode) {
          document.writeUnicodeRun(p.text);
        } else {
          document.writeRun(p.text);
        }
      }
      document.toggleAttribute(ATTR_ITALIC);
      document.endLine();
      std::string problem;
      ASSERT_TRUE(document.finish(problem)) << problem;
      ASSERT_TRUE(out.close());
    }
    const std::vector<std::uint8_t> bytes = files.bytes("doc");
    const std::vector<test::ReadParagraph> paragraphs =
        read(std::string(bytes.begin(), bytes.end()), format);
    ASSERT_EQ(paragraphs.size(), 1u);
    // The runs of one attribute are one run however many pieces they came in.
    EXPECT_EQ(paragraphs[0].runs, (std::vector<ParagraphRun>{{expected, kItalic}}));
  }
}

class DocumentRuns : public DocumentFiles {
 protected:
  DocumentRuns() {
    lib.add({"A=Smith AB", "T=Cells"});
    lib.mark({1});
    lib.useTemplate("\\A. \\T.\\/\\/");
  }
};

TEST_F(DocumentRuns, ADocumentThatIsAnotherFileOfTheRunStopsItBeforeAnythingIsWritten) {
  lib.setFile("bib.txt", "old");
  lib.state.toTextFile = true;
  lib.state.documentFiles = {{DocumentFormat::Html, "./bib.txt"}};
  EXPECT_EQ(lib.run(), BibliographyResult::NotStarted);
  ASSERT_EQ(lib.platform.messages().size(), 1u);
  EXPECT_EQ(lib.platform.messages()[0].text,
            "The text file bib.txt and the HTML file ./bib.txt are the same file.\nGive them "
            "different names.");
  EXPECT_EQ(lib.file("bib.txt"), "old");
}

TEST_F(DocumentRuns, AnExistingDocumentIsAskedAboutAndKeptOnNo) {
  lib.setFile("bib.docx", "old");
  lib.state.documentFiles = {{DocumentFormat::Docx, "bib.docx"}};
  lib.platform.messageAnswers = {MessageAnswer::No};
  EXPECT_EQ(lib.run(), BibliographyResult::NotStarted);
  EXPECT_EQ(lib.file("bib.docx"), "old");
  auto messages = lib.platform.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "This file already exists.\nDo you wish to delete it?");
  EXPECT_EQ(messages[1].text, "Word document not ready.");
  EXPECT_EQ(messages[1].caption, "bib.docx");
  EXPECT_EQ(messages[1].icon, MessageIcon::Exclamation);
}

// A stopped run still ends its documents: they hold what was formatted, whole.
TEST_F(DocumentRuns, AStoppedRunLeavesWholeDocumentsOfWhatWasFormatted) {
  lib.add({"A=Jones B", "T=Growth"});
  lib.mark({2});
  lib.platform.cancelProgressAfter = 1;
  allFormats();
  ASSERT_EQ(lib.run(), BibliographyResult::Cancelled);
  for (DocumentFormat format : kDocumentFormats) {
    SCOPED_TRACE(documentRole(format));
    const std::vector<test::ReadParagraph> paragraphs = read(lib.file(nameFor(format)), format);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1].text(), "Smith AB. Cells.");
  }
}

// A full disk, a failing write, commit or rename, at any operation of the run: each document is
// as it was or the whole new one, and no temporary file stays behind.
TEST_F(DocumentRuns, EveryFailedOperationLeavesEachDocumentOldOrWhole) {
  for (int n = 0; n < 1200; ++n)
    lib.add({"A=Author" + std::to_string(n), "T=" + std::string(90, 't')});
  for (auto& entry : lib.marks) const_cast<dbNumsClass&>(entry).mark = 1;
  lib.state.documentFiles = {{DocumentFormat::Docx, "bib.docx"},
                             {DocumentFormat::Html, "bib.html"}};
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  const std::string docx = lib.file("bib.docx"), html = lib.file("bib.html");
  ASSERT_GT(html.size(), 140000u);  // several blocks

  EXPECT_TRUE(lib.failEachOperation({{"bib.docx", "old docx"}, {"bib.html", "old html"}}, [&] {
    const std::string nowDocx = lib.file("bib.docx"), nowHtml = lib.file("bib.html");
    EXPECT_TRUE(nowDocx == "old docx" || nowDocx.size() == docx.size()) << nowDocx.size();
    EXPECT_TRUE(nowHtml == "old html" || nowHtml == html) << nowHtml.size();
    if (nowDocx != "old docx") {
      EXPECT_EQ(read(nowDocx, DocumentFormat::Docx).size(), 2403u);
    }
  }));
}

TEST(DocumentFormat, ADocumentStandsInForAFileWithItsOwnExtension) {
  const struct {
    const char* name;
    DocumentFormat format;
    const char* document;
  } cases[] = {{"biblio.wp", DocumentFormat::Docx, "biblio.docx"},
               {"biblio", DocumentFormat::Odt, "biblio.odt"},
               {"out/biblio.v2.wp5", DocumentFormat::Rtf, "out/biblio.v2.rtf"},
               {"out.d/biblio", DocumentFormat::Html, "out.d/biblio.html"},
               {".biblio", DocumentFormat::Docx, ".biblio.docx"},
               {"", DocumentFormat::Docx, ""}};
  for (const auto& c : cases) EXPECT_EQ(documentNameFor(c.name, c.format), c.document) << c.name;
  for (DocumentFormat format : kDocumentFormats) {
    EXPECT_EQ(documentFormatNamed(documentExtension(format).substr(1)), format);
  }
  EXPECT_EQ(documentFormatNamed("doc"), std::nullopt);
}

}  // namespace
}  // namespace quorvex
