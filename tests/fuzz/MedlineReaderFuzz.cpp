// The MEDLINE reader on any file. Input: options#QF#file. Option byte 0 picks the layout (its
// value modulo 5, plus 1: the four layouts, and one that reads nothing of authors); bit 8 asks
// for subheadings to go.
//
// Every citation must keep each field within its capacity and free of control characters, and
// write itself out as a MEDLINE record that the reader takes back as one citation. Read on
// threads, in pieces as small as option byte 1 says (plus 1), the file must give the same
// citations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/FieldText.h"
#include "exchange/CitationPipeline.h"
#include "exchange/MedlineReader.h"
#include "exchange/MedlineWriter.h"

namespace {

void checkFields(const quorvex::ReferenceRecord& ref) {
  for (const quorvex::FieldInfo& info : quorvex::kFields) {
    std::string_view text = ref.text(info.letter);
    FUZZ_CHECK(text.size() < info.capacity);
    FUZZ_CHECK(!quorvex::hasControlCharacter(text));
  }
}

// The fields of each citation the pipeline hands on, fed in blocks of 97 bytes.
std::vector<std::string> readOnThreads(std::string_view bytes, quorvex::MedlineOptions options,
                                       std::size_t pieceBytes) {
  quorvex::CitationPipeline::Settings settings;
  settings.options = options;
  settings.pieceBytes = pieceBytes;
  settings.longestPiece = 2 * pieceBytes;
  settings.threads = 2;
  quorvex::CitationPipeline pipeline(settings);
  std::vector<std::string> fields;
  std::size_t fed = 0;
  bool ended = false;
  quorvex::ReferenceRecord ref;
  for (quorvex::CitationRun run;;) {
    while (!ended && pipeline.wantsMore()) {
      const std::size_t n = std::min<std::size_t>(97, bytes.size() - fed);
      if (n == 0) {
        pipeline.endOfFile();
        ended = true;
      } else {
        std::memcpy(pipeline.room(n).data(), bytes.data() + fed, n);
        pipeline.added(n);
        fed += n;
      }
    }
    if (!pipeline.next(run)) break;
    quorvex::CitationRun::Reader citations(run);
    std::uint64_t position;
    for (quorvex::CitationEnd end; citations.next(ref, position, end);) {
      std::string all;
      for (char letter : quorvex::fieldLetters) all.append(ref.text(letter)).push_back('|');
      fields.push_back(all);
    }
  }
  return fields;
}

// The same of what the reader alone gives.
std::vector<std::string> fieldsOf(const std::vector<quorvex::ReferenceRecord>& citations) {
  std::vector<std::string> fields;
  for (const quorvex::ReferenceRecord& ref : citations) {
    std::string all;
    for (char letter : quorvex::fieldLetters) {
      std::string_view text = ref.text(letter);
      if (letter != 'C') {
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      }
      all.append(text).push_back('|');
    }
    fields.push_back(all);
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = quorvex::fuzz::splitInput(data, size, 2);
  const quorvex::fuzz::Options options(parts[0]);
  const quorvex::MedlineOptions reading{1 + options.byte(0) % 5, options.bit(8)};
  std::string exported;
  unsigned sequence = 0;
  const std::vector<quorvex::ReferenceRecord> read = quorvex::readMedlineText(parts[1], reading);
  FUZZ_CHECK(readOnThreads(parts[1], reading, 1 + options.byte(1)) == fieldsOf(read));
  for (const quorvex::ReferenceRecord& ref : read) {
    checkFields(ref);
    FUZZ_CHECK(ref.text('C') == "J");
    quorvex::writeMedlineReference(ref, ++sequence, {true, true}, exported);
  }
  // Every record the export writes has its TI line, so each reads back as one citation.
  for (int layout : {1, 4}) {
    const auto again = quorvex::readMedlineText(exported, {layout, false});
    FUZZ_CHECK(again.size() == sequence);
    for (const quorvex::ReferenceRecord& ref : again) checkFields(ref);
  }
  return 0;
}
