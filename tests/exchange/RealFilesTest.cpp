// The readers on real files other programs wrote (tests/data/real/, where ORIGIN names each
// file's package, path and licence), compared field by field with independent readers: pybtex
// with latexcodec for BibTeX, Python's json for CSL JSON, a plain tag reader for RIS
// (tests/data/real/compare.py). Title, first surname, author count, year, journal, volume and
// pages must each agree in at least 98% of the records of every format; the table is printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <cstdio>

#include "ExchangeFixtures.h"
#include "exchange/ExchangeFormat.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

const fs::path kReal = fs::path(QUORVEX_TEST_DATA_DIR) / "real";

struct Folder {
  const char* name;
  ExchangeFormat format;
};
constexpr Folder kFolders[] = {
    {"bibtex", ExchangeFormat::BibTex},
    {"csl-json", ExchangeFormat::CslJson},
    {"ris", ExchangeFormat::Ris},
};

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RealFiles, EveryFileSaysWhereItCameFrom) {
  const std::string origin = test::readFile((kReal / "ORIGIN").string());
  for (const Folder& folder : kFolders) {
    const auto files = filesIn(kReal / folder.name);
    EXPECT_GE(files.size(), 20u) << folder.name;
    for (const fs::path& file : files) {
      const std::string name = std::string(folder.name) + "/" + file.filename().string();
      EXPECT_NE(origin.find(name + " "), std::string::npos) << name << " is not in ORIGIN";
    }
  }
}

TEST(RealFiles, FieldsAgreeWithIndependentReaders) {
  test::TempDir ours;
  for (const Folder& folder : kFolders) {
    fs::create_directory(ours.path() / folder.name);
    for (const fs::path& file : filesIn(kReal / folder.name)) {
      std::ofstream out(ours.path() / folder.name / (file.filename().string() + ".tsv"));
      const std::string bytes = test::readFile(file.string());
      exchangeFormatReader(folder.format)(
          bytes, [&](const ReferenceRecord& ref, const ReadPosition& at) {
            out << at.line;
            for (char letter : std::string_view("TAJVGY")) out << '\t' << test::field(ref, letter);
            out << '\n';
            return true;
          });
    }
  }
  const std::string command = "/usr/bin/python3 " + (kReal / "compare.py").string() + " " +
                              ours.path().string() + " " + kReal.string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string table;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    table.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  std::cout << table;
  EXPECT_EQ(status, 0) << "a field agrees in fewer than 98% of a format's records:\n" << table;
}

}  // namespace
}  // namespace quorvex
