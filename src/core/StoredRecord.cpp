#include "core/StoredRecord.h"

#include <algorithm>
#include <cstring>

#include "core/LittleEndian.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceRecord.h"

namespace quorvex {

using namespace db_layout;

namespace {

// The keywords have no length byte; beyond this, bytes without a NUL are no record.
constexpr std::size_t kLongestKeywords = 64 * 1024;

// The length of the NUL-ended text at data, its NUL included, if it ends within most bytes of
// the available ones; 0 when it does not, and -1 when the data runs out first.
std::ptrdiff_t textLength(const std::uint8_t* data, std::size_t available, std::size_t most) {
  const void* nul = std::memchr(data, 0, std::min(available, most));
  if (nul) return static_cast<const std::uint8_t*>(nul) - data + 1;
  // With most at 255, 100 bytes without a NUL give -1, since more data may still bring it, while
  // 300 such bytes give 0, which is final.
  return available < most ? -1 : 0;
}

}  // namespace

RecordParse parseStoredRecord(const std::uint8_t* data, std::size_t available, StoredRecord& out) {
  if (available == 0) return RecordParse::Incomplete;
  if (data[kMarker] != kMarkerValue) return RecordParse::NotARecord;
  if (available < kTexts) {
    return RecordParse::Incomplete;
  }
  const std::uint16_t number = le::get16(data + kNumber);
  // Retiring a copy zeroes its bytes 1 to 14, the number first. No live copy has the number 0,
  // so a copy whose number is gone is retired, even when the write that retired it was cut off
  // before the lengths after it.
  const bool retired = number == 0;
  if (!retired && data[kTable] != 1) return RecordParse::NotARecord;

  bool readable = true;
  std::size_t at = kTexts;
  for (int i = 0; i < 10; ++i) {
    std::size_t length;
    if (retired || i == 9) {
      // Up to the NUL: a retired copy's lengths are gone, and K never had one.
      std::size_t most = i == 9 ? kLongestKeywords : 255;
      std::ptrdiff_t found =
          textLength(data + std::min(at, available), available > at ? available - at : 0, most);
      if (found < 0) return RecordParse::Incomplete;
      if (found == 0) return RecordParse::NotARecord;
      length = static_cast<std::size_t>(found);
    } else {
      length = data[kLengths + i];
      if (length > kFields[i].capacity) readable = false;
      if (length > 0) {
        if (at + length > available) return RecordParse::Incomplete;
        if (data[at + length - 1] != 0) return RecordParse::NotARecord;
      }
    }
    at += length;
  }
  out.length = at;
  out.number = retired ? 0 : number;
  out.kind = retired    ? StoredRecord::Kind::Retired
             : readable ? StoredRecord::Kind::Live
                        : StoredRecord::Kind::Unreadable;
  return RecordParse::Whole;
}

std::optional<StoredRecord> liveRecordAt(File& file, std::uint64_t position, unsigned n) {
  // Almost every record fits the first read; only long keywords need the second.
  constexpr std::size_t kFirstRead = 4096;
  std::vector<std::uint8_t> bytes(kFirstRead);
  StoredRecord record;
  RecordParse parse = RecordParse::Incomplete;
  for (std::size_t size : {kFirstRead, kLongestStoredRecord}) {
    bytes.resize(size);
    // Each pass starts again at the record's first byte, because the read before it moved the file
    // position.
    if (!file.seek(position)) return std::nullopt;
    std::ptrdiff_t got = file.read(bytes.data(), bytes.size());
    if (got <= 0) return std::nullopt;
    parse = parseStoredRecord(bytes.data(), static_cast<std::size_t>(got), record);
    // Fewer bytes than asked for means the file ends here, so the larger read would bring nothing
    // new.
    if (parse != RecordParse::Incomplete || static_cast<std::size_t>(got) < size) break;
  }
  // A whole record of another reference is refused too, so a wrong position cannot pass for
  // reference n.
  if (parse != RecordParse::Whole || record.kind != StoredRecord::Kind::Live ||
      record.number != n) {
    return std::nullopt;
  }
  record.position = position;
  return record;
}

bool walkReferenceFile(
    File& file, const std::function<void(const StoredRecord&)>& record,
    const std::function<void(std::uint64_t from, std::uint64_t to, bool atEnd)>& gap) {
  auto size = file.size();
  if (!size) return false;
  const std::uint64_t end = *size;
  // A block that always holds the longest record from any position it is asked for.
  constexpr std::size_t kBlock = 1024 * 1024;
  std::vector<std::uint8_t> block;
  std::uint64_t blockStart = 0;
  // Loads a new block only when the bytes wanted at a position are not all in the present one.
  // Near the end of the file wanted shrinks to what is left, so the last records do not force a
  // load each. The pointer returned holds only until the next call, which may replace the block.
  auto view = [&](std::uint64_t at, std::size_t& available) -> const std::uint8_t* {
    std::uint64_t wanted = std::min<std::uint64_t>(kLongestStoredRecord, end - at);
    if (at < blockStart || at + wanted > blockStart + block.size()) {
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - at)));
      blockStart = at;
      if (!file.seek(at)) return nullptr;
      std::ptrdiff_t got = file.read(block.data(), block.size());
      if (got < 0) return nullptr;
      block.resize(static_cast<std::size_t>(got));
    }
    available = static_cast<std::size_t>(blockStart + block.size() - at);
    return block.data() + (at - blockStart);
  };

  std::uint64_t at = kHeaderSize;
  while (at < end) {
    std::size_t available = 0;
    const std::uint8_t* data = view(at, available);
    if (!data) return false;
    StoredRecord found;
    RecordParse parse = parseStoredRecord(data, available, found);
    if (parse == RecordParse::Whole) {
      found.position = at;
      record(found);
      at += found.length;
      continue;
    }
    // Bytes that are no record, or a record cut off (or a length gone wrong) that would run past
    // the end: the next record begins at the next marker that starts a whole one.
    std::uint64_t next = at + 1;
    for (; next < end; ++next) {
      std::size_t there = 0;
      const std::uint8_t* candidate = view(next, there);
      if (!candidate) return false;
      const void* marker = std::memchr(candidate, kMarkerValue, there);
      if (!marker) {
        // The loop's own increment adds the missing one: from next = 500 with 100 bytes searched,
        // next becomes 599 and then 600, the first byte not yet looked at.
        next += there - 1;
        continue;
      }
      next += static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(marker) - candidate);
      // Asked for again because the marker may lie near the end of the block, with too little of
      // its record loaded behind it.
      candidate = view(next, there);
      if (!candidate) return false;
      if (parseStoredRecord(candidate, there, found) == RecordParse::Whole) break;
    }
    // The gap ends just before its second position. If a whole record begins there, the outer loop
    // parses it once more and reports it.
    gap(at, std::min(next, end), next >= end);
    at = next;
  }
  return true;
}

std::optional<std::vector<std::uint32_t>> readKeyEntries(File& keyFile, unsigned count) {
  std::vector<std::uint8_t> bytes(std::size_t{kKeyEntrySize} * count);
  if (!keyFile.seek(kHeaderSize)) return std::nullopt;
  std::ptrdiff_t got = bytes.empty() ? 0 : keyFile.read(bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;
  // A key file that ends early gives fewer entries than count, and a partial last entry is
  // dropped, so callers have to check the size. Entry i belongs to reference i + 1.
  std::vector<std::uint32_t> entries(static_cast<std::size_t>(got) / kKeyEntrySize);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i] = le::get32(bytes.data() + i * kKeyEntrySize);
  }
  return entries;
}

std::optional<InterruptedWrite> proveInterruptedWrite(File& referenceFile, File& keyFile,
                                                      const std::uint8_t* ref,
                                                      const std::uint8_t* key) {
  if (std::memcmp(ref + kMagic, key + kMagic, kCount - kMagic) != 0) return std::nullopt;
  const std::uint16_t referenceCount = le::get16(ref + kCount);
  const std::uint16_t keyCount = le::get16(key + kCount);
  const std::uint16_t referenceSuperseded = le::get16(ref + kSuperseded);
  const std::uint16_t keySuperseded = le::get16(key + kSuperseded);
  // Exactly one of the two counters must differ. If both agree there is nothing to explain, and if
  // both differ neither case below applies.
  if ((referenceCount != keyCount) == (referenceSuperseded != keySuperseded)) return std::nullopt;
  auto size = referenceFile.size();
  if (!size) return std::nullopt;

  InterruptedWrite write;
  if (referenceCount != keyCount) {
    const unsigned low = std::min(referenceCount, keyCount);
    const unsigned high = std::max(referenceCount, keyCount);
    auto entries = readKeyEntries(keyFile, high);
    if (!entries || entries->size() < high) return std::nullopt;
    std::optional<StoredRecord> last;
    // With counts 10 and 12, references 11 and 12 must both be live where the key file puts them,
    // and the last must end exactly at the end of the file. Only then is the higher count
    // accepted.
    for (unsigned n = low + 1; n <= high; ++n) {
      last = liveRecordAt(referenceFile, (*entries)[n - 1], n);
      if (!last) return std::nullopt;
    }
    if (last->position + last->length != *size) return std::nullopt;
    write.offset = kCount;
    write.value = static_cast<std::uint16_t>(high);
  } else {
    // The difference is taken modulo 65536, so a counter that wrapped still compares correctly: 0
    // against 65535 gives 1, and 5 against 6 gives 0xFFFF. The side that is one ahead supplies the
    // value; a larger distance proves nothing.
    const auto ahead = static_cast<std::uint16_t>(referenceSuperseded - keySuperseded);
    if (ahead == 1) {
      write.value = referenceSuperseded;
    } else if (ahead == 0xFFFF) {
      write.value = keySuperseded;
    } else {
      return std::nullopt;
    }
    auto entries = readKeyEntries(keyFile, referenceCount);
    if (!entries || referenceCount == 0 || entries->size() < referenceCount) return std::nullopt;
    // The entry with the highest position points to the copy nearest the end of the file, and its
    // index plus one is the reference number. That copy must be live and end exactly where the
    // file ends.
    auto newest = std::max_element(entries->begin(), entries->end());
    const auto n = static_cast<unsigned>(newest - entries->begin()) + 1;
    auto copy = liveRecordAt(referenceFile, *newest, n);
    if (!copy || copy->position + copy->length != *size) return std::nullopt;
    unsigned older = 0;
    bool walked = walkReferenceFile(
        referenceFile,
        [&](const StoredRecord& record) {
          // Retired copies carry number 0 and n is at least 1, so only copies not yet retired
          // match. A single older one is allowed and its position handed back; a second one ends
          // the proof.
          if (record.number == n && record.position != copy->position) {
            ++older;
            write.unretired = record.position;
          }
        },
        [](std::uint64_t, std::uint64_t, bool) {});
    if (!walked || older > 1) return std::nullopt;
    write.offset = kSuperseded;
  }
  // The value equals one header's counter and differs from the other's, so false means that the
  // key file's header is the one behind.
  write.referenceStale = le::get16(ref + write.offset) != write.value;
  return write;
}

}  // namespace quorvex
