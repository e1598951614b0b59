// The number file, read on its own and as the source of a bibliography.
//
// Input: options #QF# the number file. Option byte 0 says how many references the database holds
// (0-20).
//
// Properties: a file reads the same with either line ending; each read takes something of the
// file; and a bibliography from it holds each reference the file names in the lines it reads
// (one more than the database holds), once, in the order first named.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/ReferenceDatabase.h"
#include "io/NumberFile.h"
#include "output/BibliographyRun.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;

namespace {

constexpr const char* kNumbers = "numbers.txt";

std::vector<std::uint16_t> valuesOf(std::string_view content) {
  test::MemFileSystem files;
  test::FakePlatform platform;
  files.setBytes(kNumbers, fuzz::bytesOf(content));
  auto file = openNumberFile(platform, files, kNumbers);
  FUZZ_CHECK(file.has_value());
  std::vector<std::uint16_t> values;
  while (auto value = file->readNumberLine()) {
    values.push_back(*value);
    FUZZ_CHECK(values.size() <= content.size());
  }
  return values;
}

// The same file with CR LF line ends: a carriage return before every line feed that has none.
std::string withCrLf(std::string_view content) {
  std::string out;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) out += '\r';
    out += content[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 2);
  const fuzz::Options options(parts[0]);
  const std::string_view content = parts[1];

  const std::vector<std::uint16_t> values = valuesOf(content);
  FUZZ_CHECK(values == valuesOf(withCrLf(content)));

  // A bibliography of each reference as its number, one a line, in the order of the file.
  test::MemFileSystem files;
  test::FakePlatform platform;
  OutputState state;
  ReferenceDatabase db(platform, files);
  FUZZ_CHECK(db.makeForNew("lib.Qrv") == 0);
  const unsigned count = options.byte(0) % 21;
  for (unsigned n = 1; n <= count; ++n) {
    ReferenceRecord ref;
    ref.setText('T', "title " + std::to_string(n));
    FUZZ_CHECK(db.append(ref).ok());
  }
  storeTemplate(state.currentStyle, CitationType::Journal, "and", "\\N\\/");
  state.options.setQuoteCharacter(34);
  state.bibliographySource = 'N';
  state.numberFileName = kNumbers;
  state.textFileName = "bib.txt";
  state.toTextFile = true;
  state.toDde = false;
  files.setBytes(kNumbers, fuzz::bytesOf(content));
  DbNums marks;
  BibliographyRun run(state, platform, files, db, marks);
  FUZZ_CHECK(run.runBibliography() == BibliographyResult::Finished);

  std::vector<std::uint16_t> named;
  for (std::size_t line = 0; line < values.size() && line <= count; ++line) {
    const std::uint16_t n = values[line];
    if (n >= 1 && n <= count && std::find(named.begin(), named.end(), n) == named.end()) {
      named.push_back(n);
    }
  }
  std::string expected;
  for (std::uint16_t n : named) expected += std::to_string(n) + "\r\n";
  const auto written = files.bytes("bib.txt");
  FUZZ_CHECK(std::string(written.begin(), written.end()) == expected);
  FUZZ_CHECK(run.formattedCount() == named.size());
  return 0;
}
