// The stored records of a reference file, found without the key file. They lie one after another
// from the end of the header on. A live record carries its number and the lengths of nine of its
// fields; a retired copy has its number and lengths zeroed (at least its number, when the write
// that retired it was cut off) but keeps its ten texts, each ended by a NUL, so the end of every
// record can be found either way. Checking and repairing a database,
// and the proof that opening asks for before it finishes an interrupted write, rest on this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"

namespace quorvex {

struct StoredRecord {
  enum class Kind {
    Live,        // a copy that reads back whole
    Retired,     // a copy retired by a replacement
    Unreadable,  // laid out as a live copy, but with a field longer than it may be
  };
  std::uint64_t position = 0;
  std::size_t length = 0;
  std::uint16_t number = 0;  // 0 for a retired copy
  Kind kind = Kind::Live;
};

enum class RecordParse {
  Whole,       // a whole record begins at the data
  Incomplete,  // the data ends before the record it begins does
  NotARecord,
};

// The most bytes a record that parses can take; a record is always whole within this.
inline constexpr std::size_t kLongestStoredRecord = 15 + 9 * 255 + 64 * 1024;

// What the available bytes at data begin with; out describes a whole record (its position is
// left as it was).
RecordParse parseStoredRecord(const std::uint8_t* data, std::size_t available, StoredRecord& out);

// The whole, readable live copy of reference n at position; nullopt when there is none there.
std::optional<StoredRecord> liveRecordAt(File& file, std::uint64_t position, unsigned n);

// Walks the reference file from the end of its header to the end of the file, calling record for
// every record and gap for every span of bytes that holds none (atEnd when the span runs to the
// end of the file, as the remains of a write cut off there do). False when the file cannot be
// read; the walk then stops.
bool walkReferenceFile(
    File& file, const std::function<void(const StoredRecord&)>& record,
    const std::function<void(std::uint64_t from, std::uint64_t to, bool atEnd)>& gap);

// A write of this program that was cut off between the two headers, as the files prove it.
struct InterruptedWrite {
  std::size_t offset = 0;       // where the headers differ: db_layout::kCount or kSuperseded
  std::uint16_t value = 0;      // what both should hold there
  bool referenceStale = false;  // the reference file's header is the one left behind
  std::optional<std::uint64_t> unretired;  // a replaced copy the write had not retired yet
};

// Given the two headers of a pair that differ, the write that left them so, if the files prove
// it: the headers differ in the count alone or the replacement count alone; for a count, every
// number between the two has its key entry and the whole live record it points at, the last one
// ending the reference file; for a replacement (by one), the record the greatest key entry points
// at is the live copy of its number, ends the file, and at most one older copy of that number
// still carries it. nullopt for anything else -- another pair's key file, an older copy of one,
// damage.
std::optional<InterruptedWrite> proveInterruptedWrite(File& referenceFile, File& keyFile,
                                                      const std::uint8_t* referenceHeader,
                                                      const std::uint8_t* keyHeader);

// The key entries of references 1 to count, as far as the key file holds them; nullopt when it
// cannot be read.
std::optional<std::vector<std::uint32_t>> readKeyEntries(File& keyFile, unsigned count);

}  // namespace quorvex
