#include "core/StoredTextsReader.h"

namespace quorvex {

int StoredTextsReader::read(unsigned n, RecordTexts& texts) {
  state_.currentRefNum = static_cast<std::uint16_t>(n);
  if (database_.storedTexts(n, texts)) {
    pending_ = n;
    return READ_OK;
  }
  // A read that fails may leave in currentRef what the read before it put there.
  catchUp();
  state_.currentRefNum = static_cast<std::uint16_t>(n);
  const int result = database_.readRecord(fieldLetters);
  texts = RecordTexts::of(state_.currentRef);
  return result;
}

void StoredTextsReader::finish() {
  if (pending_ == 0) return;
  const std::uint16_t current = state_.currentRefNum;
  catchUp();
  state_.currentRefNum = current;
}

void StoredTextsReader::catchUp() {
  if (pending_ == 0) return;
  state_.currentRefNum = static_cast<std::uint16_t>(pending_);
  pending_ = 0;
  database_.readRecord(fieldLetters);
}

}  // namespace quorvex
