// Every reader takes lines ending in LF, CR LF or CR alone (as old Macintosh programs wrote them):
// the same file in each form gives the same references and the same notes, on the same lines.
#include <gtest/gtest.h>

#include "ExchangeFixtures.h"
#include "exchange/BibTexReader.h"
#include "exchange/CslJsonReader.h"
#include "exchange/MedlineReader.h"
#include "exchange/RisReader.h"

namespace quorvex {
namespace {

// The text with every line end written as `end`.
std::string withLineEnds(std::string_view text, std::string_view end) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::map<char, std::string>> fieldsOf(const std::vector<ReferenceRecord>& refs) {
  std::vector<std::map<char, std::string>> out;
  for (const ReferenceRecord& ref : refs) out.push_back(test::fields(ref));
  return out;
}

std::vector<std::string> notesOf(const ImportReport& report) { return report.describe(); }

TEST(LineEnds, EveryReaderTakesLfCrLfAndCrAlike) {
  struct Case {
    const char* file;
    ReferenceReader reader;
  };
  // A broken record in each, so that the lines of the notes are compared too.
  const Case cases[] = {
      {"publisher.ris", readRis},
      {"library.bib", readBibTex},
      {"items.json", readCslJson},
  };
  for (const Case& c : cases) {
    const std::string text =
        withLineEnds(test::exchangeData(c.file) + "\nbroken line\nTI  - x\n@article{k,\n", "\n");
    ImportReport lfReport;
    const auto lf = fieldsOf(readAllReferences(c.reader, text, &lfReport));
    ASSERT_FALSE(lf.empty()) << c.file;
    ASSERT_FALSE(notesOf(lfReport).empty()) << c.file;
    for (std::string_view end : {"\r\n", "\r"}) {
      ImportReport report;
      EXPECT_EQ(fieldsOf(readAllReferences(c.reader, withLineEnds(text, end), &report)), lf)
          << c.file << " " << (end.size() == 2 ? "CR LF" : "CR");
      EXPECT_EQ(notesOf(report), notesOf(lfReport)) << c.file;
    }
  }

  const std::string medline = withLineEnds(test::exchangeData("../medline/pubmed.txt"), "\n");
  const auto lf = fieldsOf(readMedlineText(medline, {}));
  ASSERT_GT(lf.size(), 1u);
  for (std::string_view end : {"\r\n", "\r"}) {
    EXPECT_EQ(fieldsOf(readMedlineText(withLineEnds(medline, end), {})), lf);
  }
}

}  // namespace
}  // namespace quorvex
