// Manuscripts made by LibreOffice itself: an HTML file with citation codes (one with a bold word
// inside it, one split by a change of formatting) converted by headless LibreOffice Writer to an
// OpenDocument text and to a Word document; qrvex makes their new versions, and LibreOffice
// reads those back as plain text, which must be the manuscript's text with each code replaced
// by its citation, and nothing else changed. LibreOffice runs with a profile of its own in the
// test's folder. Without soffice (Debian's libreoffice-writer-nogui) the test is skipped.
#include <gtest/gtest.h>

#include "support/LibreOfficeTest.h"
#include "support/ZipBuilder.h"

namespace quorvex {
namespace {

class PackageReadBack : public test::LibreOfficeTest {};

TEST_F(PackageReadBack, LibreOfficeReadsTheNewVersionsAsTheManuscriptWithCitations) {
  qrvex("init lib");
  qrvex("create lib/t.Qrv");
  qrvex("add lib/t.Qrv 'A=Smith AB' Y=1990 T=Cells C=J");
  qrvex("add lib/t.Qrv 'A=M\xC3\xBCller JA, Jones B, Brown C' Y=1991 T=Growth C=J");
  qrvex("add lib/t.Qrv 'A=Lee K, Park S' Y=1992 T=Repair C=J");
  std::string style = qrvex("style set lib/qrvex.cfg 11 --name Test --mode 0 --sort 0 "
                            "--journal-connector and "
                            "--journal '\\L (\\Y) \\~\\T\\~.\\/'");
  const std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Paper</title></head><body>\n"
      "<h1>Wound repair</h1>\n"
      "<p>Fibroblasts grow in culture {Q#1}, as M\xC3\xBCller showed {Q#<b>2</b>}.</p>\n"
      "<p>A code split by formatting: <i>{Q#</i>3} and <b>{q</b># 1}; none here {Q#x.</p>\n"
      "<p>Unchanged text &amp; symbols: 50% &lt;5&gt; \xE2\x80\x94 done. Invalid {Q#9}.</p>\n"
      "</body></html>\n";
  test::writeFile(dir.file("a.html"), html);
  test::writeFile(dir.file("b.html"), html);
  soffice("--convert-to odt a.html");
  soffice("--convert-to 'docx:MS Word 2007 XML' b.html");
  ASSERT_FALSE(test::readFile(dir.file("a.odt")).empty()) << "LibreOffice made no a.odt";
  ASSERT_FALSE(test::readFile(dir.file("b.docx")).empty()) << "LibreOffice made no b.docx";

  const std::string bib = "bib lib/t.Qrv --config lib/qrvex.cfg --style 11 --replace yes ";
  std::string odt = qrvex(bib + "--manuscript a.odt --text a-bib.txt");
  EXPECT_NE(odt.find("new version: a.new.odt"), std::string::npos) << odt << style;
  std::string docx = qrvex(bib + "--manuscript b.docx --append-bibliography");
  EXPECT_NE(docx.find("new version: b.new.docx"), std::string::npos) << docx;

  soffice("--convert-to txt:Text --outdir text a.odt a.new.odt b.docx b.new.docx");
  const std::string original = test::readFile(dir.file("text/a.txt"));
  ASSERT_NE(original.find("{Q#2}"), std::string::npos) << original;
  const std::vector<std::pair<std::string, std::string>> citations = {
      {"{Q#1}", "Smith, 1990"},
      {"{Q#2}", "M\xC3\xBCller, et al., 1991"},
      {"{Q#3}", "Lee and Park, 1992"},
      {"{q# 1}", "Smith, 1990"},
      {"{Q#9}", " *** INVALID REFERENCE NUMBER *** "}};
  const std::string expected = test::replacedAll(original, citations);
  EXPECT_EQ(test::readFile(dir.file("text/a.new.txt")), expected);

  // The Word document's text, with the bibliography after it.
  const std::string word = test::readFile(dir.file("text/b.txt"));
  EXPECT_EQ(word, original);
  const std::string wordNew = test::readFile(dir.file("text/b.new.txt"));
  const std::string wordExpected = test::replacedAll(word, citations);
  ASSERT_GE(wordNew.size(), wordExpected.size());
  EXPECT_EQ(wordNew.substr(0, wordExpected.size()), wordExpected);
  const std::string appended = wordNew.substr(wordExpected.size());
  EXPECT_NE(appended.find("Smith, AB (1990) Cells."), std::string::npos) << appended;
  EXPECT_NE(appended.find("Lee, K, and Park, S (1992) Repair."), std::string::npos) << appended;

  // Both packages stay sound for any reader: every entry checks out, the OpenDocument's
  // mimetype first and stored.
  std::vector<test::ReadEntry> entries = test::readZip(test::readFile(dir.file("a.new.odt")));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
  EXPECT_FALSE(test::readZip(test::readFile(dir.file("b.new.docx"))).empty());
}

}  // namespace
}  // namespace quorvex
