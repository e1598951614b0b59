// A pasted clipboard block, which any program may have put there. Input: the block as it is.
//
// Either it is refused with a reason, or every field of the reference taken from it is within
// its capacity and free of control characters, and it goes back onto the clipboard byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "core/FieldText.h"
#include "exchange/ReferenceClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> block(data, size);
  if (auto problem = quorvex::recordBlockProblem(block)) {
    FUZZ_CHECK(!problem->empty());
    return 0;
  }
  FUZZ_CHECK(size == quorvex::ReferenceRecord::kBlockSize);
  quorvex::ReferenceRecord ref;
  ref.setRecordBlock(std::span<const std::uint8_t, quorvex::ReferenceRecord::kBlockSize>(
      data, quorvex::ReferenceRecord::kBlockSize));
  for (const quorvex::FieldInfo& info : quorvex::kFields) {
    auto text = ref.text(info.letter);
    FUZZ_CHECK(text.size() < info.capacity);
    FUZZ_CHECK(!quorvex::hasControlCharacter(text));
  }
  quorvex::ClipboardReference forms = quorvex::clipboardForms(ref, 1);
  FUZZ_CHECK(forms.block.size() == size);
  FUZZ_CHECK(std::equal(forms.block.begin(), forms.block.end(), data));
  return 0;
}
