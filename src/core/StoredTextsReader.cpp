#include "core/StoredTextsReader.h"

namespace quorvex {

Status StoredTextsReader::read(unsigned n, RecordTexts& texts) {
  if (database_.storedTexts(n, texts)) {
    pending_ = n;
    return Status::done(n);
  }
  // A read that fails may leave in the record what the read before it put there.
  catchUp();
  const Status result = database_.read(n, record_);
  texts = RecordTexts::of(record_);
  return result;
}

void StoredTextsReader::finish() { catchUp(); }

void StoredTextsReader::catchUp() {
  if (pending_ == 0) return;
  const unsigned n = pending_;
  pending_ = 0;
  database_.read(n, record_);
}

}  // namespace quorvex
