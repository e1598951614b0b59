// The export as other programs read it: Biopython's Bio.Medline (Debian's python3-biopython)
// reads every record back with the fields the database holds; and the import reads an export
// back as layout 1 with the same title, authors, journal, volume, pages, year and keywords.
// Without Biopython this test fails rather than passes unseen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/CodePage.h"
#include "core/ReferenceDatabase.h"
#include "exchange/MedlineExport.h"
#include "exchange/MedlineImport.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/StoredReference.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

struct Entry {
  std::string title, authors, journal, volume, pages, year, keywords;  // UTF-8
};

// Accents code page 437 has, long titles and journals that wrap, issues, empty fields.
const std::vector<Entry> kLibrary = {
    {"Purification and characterization of a calcium-dependent protease from rat liver "
     "microsomes and its role in the turnover of membrane proteins during starvation",
     "Müller JA, Lindén K, Nuñez C", "J Biol Chem", "269(14)", "10444-50", "1994",
     "Calcium; Endopeptidases/metabolism; Microsomes, Liver/enzymology; *Software"},
    {"Growth of fibroblasts in culture", "Brown C", "Exp Cell Res", "197", "1-9", "2006", ""},
    {"Hypoxia in tissue: a review of the oxygen tension in wounds that heal slowly, and of "
     "what can be done about it in the clinic",
     "Çelik A, Åström L, Frère É",
     "Proceedings of the Society for Experimental Biology and "
     "Medicine Society for Experimental Biology and Medicine",
     "196(1)", "", "1991", "Fibroblasts"},
    {"Only a title and a year", "", "", "", "", "2020", ""},
    {"A journal without volume", "Smith JA", "Lancet", "", "1-3", "1988", "Cells; Growth; Mice"},
};

// Letters Windows-1252 has and code page 437 lacks: they travel as other bytes, which the
// import turns back.
const Entry kBeyondCodePage437 = {"Ageing in Portugal and Norway",
                                  "Ødegård T, Conceição M",
                                  "Acta Médica Portuguesa",
                                  "34(2)",
                                  "101-9",
                                  "2021",
                                  "Aging; Portugal"};

std::string ansi(const std::string& utf8) {
  auto text = utf8ToAnsi(utf8);
  EXPECT_TRUE(text) << utf8;
  return text.value_or("");
}

void addAll(ReferenceDatabase& db, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    ReferenceRecord ref;
    const std::pair<char, const std::string*> fields[] = {
        {'T', &e.title}, {'A', &e.authors}, {'J', &e.journal}, {'V', &e.volume},
        {'G', &e.pages}, {'Y', &e.year},    {'K', &e.keywords}};
    for (auto [letter, text] : fields) ASSERT_TRUE(ref.setText(letter, ansi(*text)));
    ref.setText('C', "J");
    ASSERT_TRUE(db.append(ref).ok());
  }
}

// Exports every reference of db to the file.
void exportAll(FormatState& state, FileSystem& files, ReferenceDatabase& db,
               const std::string& name) {
  test::FakePlatform platform;
  platform.messageAnswers = {MessageAnswer::Ok};
  DbNums marks;
  for (unsigned n = 1; n <= db.count(); ++n) {
    marks.add(static_cast<std::int32_t>(n));
    marks[n - 1].mark = 1;
  }
  state.exportFileName = name;
  MedlineExport exporter(state, platform, files, db, &marks);
  ASSERT_EQ(exporter.run(ExportSource::MarkedReferences), ExportResult::Finished);
  ASSERT_EQ(exporter.exportedCount(), db.count());
}

TEST(MedlineReadBack, BiopythonReadsEveryRecordOfAnExport) {
  const char* python = "/usr/bin/python3";
  ASSERT_EQ(std::system((std::string(python) + " -c 'import Bio.Medline' 2>/dev/null").c_str()), 0)
      << "Bio.Medline is missing: install python3-biopython (scripts/setup.sh does)";
  test::TempDir dir;
  test::MemFileSystem dbFiles;
  test::FakePlatform platform;
  FormatState state;
  ReferenceDatabase db(platform, dbFiles);
  ASSERT_EQ(db.makeForNew("lib.Qrv"), 0);
  addAll(db, kLibrary);
  exportAll(state, systemFileSystem(), db, dir.file("export.med"));

  std::string expected;
  for (const Entry& e : kLibrary) {
    expected += e.title + "\t" + e.authors + "\t" + e.journal + "\t" + e.volume + "\t" + e.pages +
                "\t" + e.year + "\t" + e.keywords + "\n";
  }
  test::writeFile(dir.file("expected.txt"), expected);
  std::string command = std::string(python) + " " + QUORVEX_TEST_DATA_DIR +
                        "/medline/readback.py " + dir.file("export.med") + " " +
                        dir.file("expected.txt");
  EXPECT_EQ(std::system(command.c_str()), 0) << "the differences are printed above";
}

TEST(MedlineReadBack, AnExportImportsBackAsTheFirstLayout) {
  test::MemFileSystem files;
  test::FakePlatform platform;
  FormatState state;
  ReferenceDatabase source(platform, files);
  ASSERT_EQ(source.makeForNew("from.Qrv"), 0);
  std::vector<Entry> library = kLibrary;
  library.push_back(kBeyondCodePage437);
  addAll(source, library);
  exportAll(state, files, source, "export.med");

  ReferenceDatabase target(platform, files);
  ASSERT_EQ(target.makeForNew("to.Qrv"), 0);
  ReferenceList window(state, platform, target);
  state.importFileName = "export.med";
  state.options.setMedlineVariant(1);
  MedlineImport import(state, platform, files, target, window);
  ASSERT_EQ(import.run(), ImportResult::Finished);
  ASSERT_EQ(target.count(), library.size());
  for (unsigned n = 1; n <= target.count(); ++n) {
    const Entry& e = library[n - 1];
    const ReferenceRecord ref = test::storedReference(target, n);
    EXPECT_EQ(ansiToUtf8(ref.text('T')), e.title) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('A')), e.authors) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('J')), e.journal) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('V')), e.volume) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('G')), e.pages) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('Y')), e.year) << n;
    EXPECT_EQ(ansiToUtf8(ref.text('K')), e.keywords) << n;
  }
}

}  // namespace
}  // namespace quorvex
