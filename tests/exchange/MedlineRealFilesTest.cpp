// Real MEDLINE files other programs wrote (tests/data/real/medline, their origins in
// tests/data/real/ORIGIN-medline), read as the import reads PubMed's layout and compared field
// by field with Biopython's Bio.Medline (Debian's python3-biopython) by
// compare_real_medline.py, which prints its table. Each of title, first surname, author count,
// year, journal, volume and pages must agree in at least 98% of the records. Without Biopython
// this test fails rather than passes unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "exchange/MedlineReader.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

TEST(MedlineRealFiles, AgreeWithBioMedlineFieldByField) {
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import Bio.Medline' 2>/dev/null"), 0)
      << "Bio.Medline is missing: install python3-biopython (scripts/setup.sh does)";
  const std::filesystem::path folder =
      std::filesystem::path(QUORVEX_TEST_DATA_DIR) / "real" / "medline";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 20u) << folder;

  // What the import makes of every citation: one line each, the fields in UTF-8.
  std::string ours;
  std::size_t citations = 0;
  for (const auto& path : files) {
    const std::string bytes = test::readFile(path.string());
    for (const ReferenceRecord& ref : readMedlineText(bytes, {4, false})) {
      ours += path.filename().string();
      for (char letter : std::string_view("TAYJVG")) {
        std::string text = ansiToUtf8(ref.text(letter));
        while (!text.empty() && text.back() == ' ') text.pop_back();  // as the import stores it
        ours += '\t' + text;
      }
      ours += '\n';
      ++citations;
    }
  }
  EXPECT_GT(citations, 150u);

  test::TempDir dir;
  test::writeFile(dir.file("ours.tsv"), ours);
  const std::string command = "/usr/bin/python3 " + std::string(QUORVEX_TEST_DATA_DIR) +
                              "/../exchange/compare_real_medline.py " + folder.string() + " " +
                              dir.file("ours.tsv");
  EXPECT_EQ(std::system(command.c_str()), 0) << "the table and the differences are above";
}

}  // namespace
}  // namespace quorvex
