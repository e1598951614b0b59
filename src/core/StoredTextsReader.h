// Reads references one after another for a caller that looks at only a few of their texts (the
// lines of a list, a search, the sort keys of a bibliography). Each reference is taken as the
// file stores it, converting nothing, and the record the reader works on is filled only where it
// has to hold what reading each reference into it would have left there: before a reference
// that does not read back whole (whose read is then done in full, with its messages, and which
// the caller sees as the record then holds it), and when the caller asks with finish().
#pragma once

#include "core/Database.h"
#include "core/RecordTexts.h"

namespace quorvex {

class StoredTextsReader {
 public:
  // A reader over database that works on record, which the caller may look at after finish().
  StoredTextsReader(Database& database, ReferenceRecord& record)
      : database_(database), record_(record) {}
  StoredTextsReader(const StoredTextsReader&) = delete;
  StoredTextsReader& operator=(const StoredTextsReader&) = delete;

  // Reads reference n: done with its stored texts, or what the read into the record gave, with
  // texts showing the record as that read left it.
  Status read(unsigned n, RecordTexts& texts);

  // Leaves the record as the reads so far would have left it.
  void finish();

 private:
  void catchUp();

  Database& database_;
  ReferenceRecord& record_;
  unsigned pending_ = 0;  // the last reference read only as stored; 0 when the record is up to date
};

}  // namespace quorvex
