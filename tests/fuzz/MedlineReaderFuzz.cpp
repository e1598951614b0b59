// The MEDLINE reader on any bytes: the first byte picks the layout (1 to 5) and whether
// subheadings go; the rest is the file. Every citation must keep each field within its capacity,
// free of control characters, and write itself out as a MEDLINE record that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/FieldText.h"
#include "exchange/MedlineReader.h"
#include "exchange/MedlineWriter.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkFields(const quorvex::ReferenceRecord& ref) {
  for (const quorvex::FieldInfo& info : quorvex::kFields) {
    std::string_view text = ref.text(info.letter);
    check(text.size() < info.capacity);
    check(!quorvex::hasControlCharacter(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const quorvex::MedlineOptions options{1 + data[0] % 5, (data[0] & 0x80) != 0};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string exported;
  unsigned sequence = 0;
  for (const quorvex::ReferenceRecord& ref : quorvex::readMedlineText(text, options)) {
    checkFields(ref);
    check(ref.text('C') == "J");
    quorvex::writeMedlineReference(ref, ++sequence, {true, true}, exported);
  }
  // What the export writes, the import reads: one citation for each record (unless a record has
  // nothing the reader takes, which cannot be: every record has its TI line).
  const auto again = quorvex::readMedlineText(exported, {1, false});
  check(again.size() == sequence);
  for (const quorvex::ReferenceRecord& ref : again) checkFields(ref);
  return 0;
}
