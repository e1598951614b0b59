// A pasted clipboard block, which any program may have put there: either it is refused with a
// reason, or every field of the reference taken from it is within its capacity and free of
// control characters, and it gives the clipboard's texts of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/FieldText.h"
#include "exchange/ReferenceClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> block(data, size);
  auto problem = quorvex::recordBlockProblem(block);
  if (problem) {
    if (problem->empty()) std::abort();
    return 0;
  }
  if (size != quorvex::ReferenceRecord::kBlockSize) std::abort();
  quorvex::ReferenceRecord ref;
  ref.setRecordBlock(std::span<const std::uint8_t, quorvex::ReferenceRecord::kBlockSize>(
      data, quorvex::ReferenceRecord::kBlockSize));
  for (const quorvex::FieldInfo& info : quorvex::kFields) {
    auto text = ref.text(info.letter);
    if (text.size() >= info.capacity || quorvex::hasControlCharacter(text)) std::abort();
  }
  // The block goes back onto the clipboard byte for byte.
  quorvex::ClipboardReference forms = quorvex::clipboardForms(ref, 1);
  if (forms.block.size() != size || !std::equal(forms.block.begin(), forms.block.end(), data)) {
    std::abort();
  }
  return 0;
}
