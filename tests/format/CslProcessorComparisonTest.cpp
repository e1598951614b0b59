// Imported CSL styles beside a CSL processor: each of eight common styles is imported, the demo
// library is formatted with it, and the same references, written as CSL JSON, are formatted by
// pandoc --citeproc with the same style file. The entries are compared one by one after their
// white space is made single spaces, and the test prints the table of how many are identical.
// Without pandoc the test fails rather than pass unseen: scripts/setup.sh installs it.
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "core/CodePage.h"
#include "exchange/CslJsonWriter.h"
#include "format/CslStyleImport.h"
#include "format/DemoLibrary.h"
#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

// Each name is a file in the csl test data folder without its extension, and also the row label in
// the printed table.
constexpr const char* kStyles[] = {"apa",
                                   "vancouver",
                                   "chicago-author-date",
                                   "harvard-cite-them-right",
                                   "ieee",
                                   "nature",
                                   "american-medical-association",
                                   "modern-language-association"};

std::string normalised(std::string_view text) {
  // Extraction with >> skips any run of white space, line breaks included, so "a\n  b " becomes "a
  // b".
  std::istringstream words{std::string(text)};
  std::string out, word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::vector<ReferenceRecord> demoRecords() {
  std::vector<ReferenceRecord> records;
  for (const DemoReference& demo : demoReferences()) {
    // The order has to match fieldLetters, because the loop below pairs them by index.
    const std::string_view texts[] = {demo.title,     demo.authors, demo.journal,      demo.volume,
                                      demo.pages,     demo.year,    demo.citationType, demo.editor,
                                      demo.publisher, demo.keywords};
    ReferenceRecord& ref = records.emplace_back();
    for (std::size_t i = 0; i < fieldLetters.size(); ++i) {
      // A text that cannot be converted becomes "?" and the loop goes on. The JSON is made from
      // these same records, so both sides would still format the same text.
      EXPECT_TRUE(ref.setText(fieldLetters[i], utf8ToAnsiExactly(texts[i]).value_or("?")));
    }
  }
  return records;
}

// The entries pandoc writes, by reference: a filter marks each entry with its id.
std::map<std::string, std::string> processorEntries(const test::TempDir& dir,
                                                    const std::string& style) {
  const std::string filter = dir.file("mark.lua");
  // Turns each bibliography entry into a paragraph that starts with a marker such as
  // "@@ref-r12@@", which survives in plain text output where the id itself would be lost.
  test::writeFile(filter,
                  "function Div(el)\n"
                  "  if el.classes:includes('csl-entry') then\n"
                  "    local inlines = pandoc.utils.blocks_to_inlines(el.content)\n"
                  "    table.insert(inlines, 1, pandoc.Str('@@' .. el.identifier .. '@@'))\n"
                  "    table.insert(inlines, 2, pandoc.Space())\n"
                  "    return pandoc.Para(inlines)\n"
                  "  end\n"
                  "end\n");
  // The nocite wildcard lists every reference of the bibliography without a citation in the text.
  test::writeFile(dir.file("paper.md"), "---\nnocite: '@*'\n---\n");
  // pandoc applies its filters in command line order, so --citeproc has to come before the Lua
  // filter, which needs the finished entries. --wrap=none keeps pandoc from breaking entries into
  // lines.
  auto out = test::capture("pandoc --citeproc --lua-filter=" + filter + " --wrap=none -t plain" +
                           " --bibliography=" + dir.file("demo.json") + " --csl=" + style + " " +
                           dir.file("paper.md"));
  std::map<std::string, std::string> entries;
  // A failed run gives an empty map, which the caller's size check turns into a test failure.
  if (!out) return entries;
  for (std::size_t at = out->find("@@ref-"); at != std::string::npos;) {
    // 6 is the length of "@@ref-". For "@@ref-r12@@ Smith" at 0, idEnd is 9, the id is the 3
    // characters from 6, "r12", and the entry text starts at 11.
    std::size_t idEnd = out->find("@@", at + 6);
    // The last entry has no marker after it; next is then npos, its text runs to the end of the
    // output, and the loop stops.
    std::size_t next = out->find("@@ref-", idEnd);
    entries[out->substr(at + 6, idEnd - at - 6)] =
        normalised(out->substr(idEnd + 2, (next == std::string::npos ? out->size() : next) - idEnd - 2));
    at = next;
  }
  return entries;
}

TEST(CslProcessorComparison, ImportedStylesWriteWhatPandocWrites) {
  ASSERT_TRUE(test::haveTool("pandoc")) << "pandoc is missing (scripts/setup.sh installs it)";
  const std::vector<ReferenceRecord> records = demoRecords();
  test::TempDir dir;
  std::string json;
  writeCslJsonStart(json);
  for (std::size_t n = 0; n < records.size(); ++n) {
    // The ids r1, r2 and so on come back in pandoc's markers and are the keys looked up below. The
    // fourth argument tells the writer which item is the first.
    writeCslJsonItem(records[n], "r" + std::to_string(n + 1), ExportOptions{}, n == 0, json);
  }
  writeCslJsonEnd(json);
  test::writeFile(dir.file("demo.json"), json);

  std::ostringstream table;
  table << std::left << std::setw(32) << "style" << "identical  of  share\n";
  for (const char* name : kStyles) {
    const std::string file = std::string(QUORVEX_TEST_DATA_DIR) + "/csl/" + name + ".csl";
    CslImportResult imported = importCslStyleFile(file, systemFileSystem());
    ASSERT_EQ(imported.error, "") << name;
    const std::map<std::string, std::string> theirs = processorEntries(dir, file);
    // Stops before the comparison, where theirs.at would throw for an entry that is not there.
    ASSERT_EQ(theirs.size(), records.size()) << name << ": pandoc did not write every entry";

    FormatState state;
    test::FakePlatform platform;
    state.options.setQuoteCharacter(34);
    state.currentStyle = imported.style;
    FormattingEngine engine(state, platform);
    std::size_t identical = 0;
    std::string differences;
    for (std::size_t n = 0; n < records.size(); ++n) {
      // The log lives for one round, so it holds a single entry, and the engine must be given the
      // new one before each formatReference.
      EventLog log(true);
      engine.setDestinations({&log});
      // Set by hand to the position in the library, so numbered styles print the same number as
      // the reference's id.
      state.citationNumber = static_cast<int>(n + 1);
      engine.formatReference(records[n]);
      const std::string ours = normalised(ansiToUtf8(log.text()));
      const std::string& processor = theirs.at("r" + std::to_string(n + 1));
      if (ours == processor) {
        ++identical;
      } else {
        differences += "  " + std::to_string(n + 1) + "\n    quorvex: " + ours +
                       "\n    pandoc:  " + processor + "\n";
      }
    }
    const double share = 100.0 * static_cast<double>(identical) / static_cast<double>(records.size());
    table << std::setw(32) << name << std::setw(11) << identical << std::setw(4) << records.size()
          << std::fixed << std::setprecision(1) << share << "%\n";
    // Up to a tenth of the entries may differ: of 50 references, 45 identical give 90.0 and pass,
    // 44 give 88.0 and fail.
    EXPECT_GE(share, 90.0) << name << " differs in:\n" << differences;
    // Printed for a passing style too, so the differences within the allowance stay visible.
    if (!differences.empty()) std::cout << name << " differs in:\n" << differences;
  }
  std::cout << table.str();
}

}  // namespace
}  // namespace quorvex
