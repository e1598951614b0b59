// Reads references one after another for a caller that looks at only a few of their texts (the
// lines of a list, a search, the sort keys of a bibliography). Each reference is taken as the
// file stores it, converting nothing, and currentRef is filled only where it has to hold what
// reading each reference into it would have left there: before a reference that does not read
// back whole (whose read is then done in full, with its messages, and which the caller sees as
// currentRef holds it), and when the reader finishes.
#pragma once

#include "core/CoreState.h"
#include "core/Database.h"
#include "core/RecordTexts.h"

namespace quorvex {

class StoredTextsReader {
 public:
  StoredTextsReader(CoreState& state, Database& database) : state_(state), database_(database) {}
  ~StoredTextsReader() { finish(); }
  StoredTextsReader(const StoredTextsReader&) = delete;
  StoredTextsReader& operator=(const StoredTextsReader&) = delete;

  // Reads reference n, which becomes currentRefNum: READ_OK with its stored texts, or what
  // readRecord gave, with texts showing currentRef as that read left it.
  int read(unsigned n, RecordTexts& texts);

  // Leaves currentRef as the reads so far would have left it.
  void finish();

 private:
  void catchUp();

  CoreState& state_;
  Database& database_;
  unsigned pending_ = 0;  // the last reference read only as stored; 0 when currentRef is up to date
};

}  // namespace quorvex
