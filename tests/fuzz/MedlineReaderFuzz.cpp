// The MEDLINE reader on any file. Input: options#QF#file. Option byte 0 picks the layout (its
// value modulo 5, plus 1: the three layouts, the one that reads nothing of authors, and one
// more); bit 8 asks for subheadings to go.
//
// Every citation must keep each field within its capacity and free of control characters, and
// write itself out as a MEDLINE record that the reader takes back as one citation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/FieldText.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = quorvex::fuzz::splitInput(data, size, 2);
  const quorvex::fuzz::Options options(parts[0]);
  const quorvex::MedlineOptions reading{1 + options.byte(0) % 5, options.bit(8)};
  std::string exported;
  unsigned sequence = 0;
  for (const quorvex::ReferenceRecord& ref : quorvex::readMedlineText(parts[1], reading)) {
    checkFields(ref);
    FUZZ_CHECK(ref.text('C') == "J");
    quorvex::writeMedlineReference(ref, ++sequence, {true, true}, exported);
  }
  // Every record the export writes has its TI line, so each reads back as one citation.
  const auto again = quorvex::readMedlineText(exported, {1, false});
  FUZZ_CHECK(again.size() == sequence);
  for (const quorvex::ReferenceRecord& ref : again) checkFields(ref);
  return 0;
}
