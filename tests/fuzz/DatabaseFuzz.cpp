// The database pair: opened for reading as the read-only commands do, references read (whole and
// as a selection of fields) and the list of a file window built; the pair checked and, on a copy,
// repaired; then opened for writing and one reference appended or replaced, with a failure
// injected into the write when the options ask for one.
//
// Input: options #QF# the key file #QF# the reference file.
//   bit 0, 1   the reference file, the key file opens only for reading
//   bit 2      append; otherwise replace reference 1 + (byte 3 modulo the count)
//   byte 1     the list's ordering (by number, author, journal, year)
//   byte 2     the fields of a selective read, one bit each for T A J V G Y C E P, and bit 3 of
//              byte 4 for K
//   byte 5     fail the write's Nth file operation and every one after it, as a crash would
//              (0: none)
//
// Properties: open gives one of its results, and a failure leaves no name; a read gives one of
// its results, the same each time, with every field within its capacity, and a selective read
// gives the selected fields of a full read and nothing else; a file window lists each reference
// once, its number in its line; reading, listing and checking write nothing; a pair the check
// finds no fault in opens sound and reads whole; a repair leaves the reference file alone, keeps
// the old key file, and leaves a pair that reads every reference it found a copy of; a write on a
// read-only pair changes no byte; any write changes only the bytes it is meant to, and the pair
// still opens after it; a write that reports success reads back; and whatever a write reports,
// every reference readable before reads the same after.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/DatabaseCheck.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;

namespace {

constexpr const char* kReferenceFile = "refs.Qrv";
constexpr const char* kKeyFile = "refs.Qrk";
constexpr ListOrder kOrders[] = {CM_VIEWNUMBER, CM_VIEWAUTHOR, CM_VIEWJOURNAL, CM_VIEWYEAR};

bool isOpenResult(int r) {
  return r == OPEN_OK || r == OPEN_READ_ONLY || r == OPEN_NO_REFERENCE_FILE ||
         r == OPEN_BAD_REFERENCE_HEADER || r == OPEN_NO_KEY_FILE || r == OPEN_KEY_MISMATCH;
}

// Every stored field byte for byte (a record's own == compares the citation type by its first
// letter only).
bool sameFields(const ReferenceRecord& a, const ReferenceRecord& b) {
  for (char letter : fieldLetters) {
    if (a.text(letter) != b.text(letter)) return false;
  }
  return true;
}

// Every field of a the same as in b, or cut short.
bool isPrefixOf(const ReferenceRecord& a, const ReferenceRecord& b) {
  for (char letter : fieldLetters) {
    if (b.text(letter).substr(0, a.text(letter).size()) != a.text(letter)) return false;
  }
  return true;
}

// The header bytes that hold referenceCount and supersededCount.
constexpr std::size_t kCounts = db_layout::kCount, kCountsEnd = db_layout::kSuperseded + 2;

std::size_t keyEntryAt(unsigned n) {
  return db_layout::kHeaderSize + db_layout::kKeyEntrySize * (n - 1);
}

// Key entry n as the key file holds it; 0 when it is not there.
std::uint32_t keyEntry(const std::vector<std::uint8_t>& key, unsigned n) {
  const std::size_t at = keyEntryAt(n);
  if (at + 4 > key.size()) return 0;
  return key[at] | (key[at + 1] << 8) | (key[at + 2] << 16) | (std::uint32_t{key[at + 3]} << 24);
}

struct Span {
  std::uint64_t start, end;
};

// The file has only grown, and has changed no byte outside the spans.
void checkOnlyChanged(const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& after, std::initializer_list<Span> spans) {
  FUZZ_CHECK(after.size() >= before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    bool allowed = false;
    for (const Span& span : spans) allowed = allowed || (i >= span.start && i < span.end);
    FUZZ_CHECK(allowed);
  }
}

void checkFieldsFit(const ReferenceRecord& ref) {
  for (const FieldInfo& field : kFields) FUZZ_CHECK(ref.text(field.letter).size() < field.capacity);
}

// Reads reference n; the record when it could be read.
std::optional<ReferenceRecord> readReference(ReferenceDatabase& db, unsigned n,
                                             std::string_view selection = fieldLetters) {
  ReferenceRecord ref;
  const Status result = db.readFields(n, ref, selection);
  FUZZ_CHECK(result.ok() || result.code() == Status::Code::Degenerate ||
             result.code() == Status::Code::WrongNumber);
  checkFieldsFit(ref);
  if (!result.ok()) return std::nullopt;
  FUZZ_CHECK(result.number() == n);
  FUZZ_CHECK(ref.text('N') == std::to_string(n));
  return ref;
}

// The numbers to read: the first ones, those either side of the key window's first block, the
// last ones, and the first again (the file window's list reads all of them in turn as well).
std::vector<unsigned> readingOrder(unsigned count) {
  std::vector<unsigned> order;
  auto take = [&](unsigned from, unsigned to) {
    for (unsigned n = std::max(from, 1u); n <= to && n <= count; ++n) {
      if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    }
  };
  take(1, 40);
  take(999, 1002);
  take(count > 3 ? count - 3 : 1, count);
  if (count > 0) order.push_back(1);
  return order;
}

struct Pair {
  std::vector<std::uint8_t> reference, key;
  bool operator==(const Pair&) const = default;
};

Pair pairOf(const test::MemFileSystem& files) {
  return {files.bytes(kReferenceFile), files.bytes(kKeyFile)};
}

// A check writes nothing, and a pair it finds no fault in reads whole. A repair never changes the
// reference file, keeps the old key file, and leaves a pair that opens and reads every reference
// it found a copy of.
void checkAndRepair(const Pair& input) {
  test::MemFileSystem files;
  files.setBytes(kReferenceFile, input.reference);
  files.setBytes(kKeyFile, input.key);
  test::FakePlatform platform;
  const CheckReport report = checkDatabase(files, platform, kReferenceFile, kKeyFile);
  FUZZ_CHECK(pairOf(files) == input);
  if (report.readable && report.faults.empty()) {
    ReferenceDatabase db(platform, files);
    FUZZ_CHECK(db.makeForExisting(kReferenceFile, Access::Read) == OPEN_OK);
    FUZZ_CHECK(!db.isDamaged() && db.count() == report.count);
    for (unsigned n : readingOrder(db.count())) FUZZ_CHECK(readReference(db, n));
  }

  const RepairReport repair = repairDatabase(files, platform, kReferenceFile, kKeyFile);
  FUZZ_CHECK(files.bytes(kReferenceFile) == input.reference);
  if (!repair.done) return;
  if (repair.rebuilt) FUZZ_CHECK(files.bytes(repair.backupName) == input.key);
  ReferenceDatabase db(platform, files);
  FUZZ_CHECK(db.makeForExisting(kReferenceFile, Access::Read) >= 0);
  FUZZ_CHECK(db.count() == repair.count);
  for (unsigned n : readingOrder(db.count())) {
    const bool missing =
        std::find(repair.missing.begin(), repair.missing.end(), n) != repair.missing.end();
    FUZZ_CHECK(readReference(db, n).has_value() == !missing);
  }
}

std::string selectionOf(const fuzz::Options& options) {
  std::string selection;
  const unsigned bits = options.byte(2) | ((options.byte(4) & 0x08u) << 6);
  for (std::size_t i = 0; i < fieldLetters.size(); ++i) {
    // Lower case as well: the letters are not case-sensitive.
    if (bits & (1u << i))
      selection += i % 2 ? static_cast<char>(fieldLetters[i] + 32) : fieldLetters[i];
  }
  return selection;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 3);
  const fuzz::Options options(parts[0]);
  test::MemFileSystem files;
  files.setBytes(kKeyFile, fuzz::bytesOf(parts[1]));
  files.setBytes(kReferenceFile, fuzz::bytesOf(parts[2]));
  files.setReadOnly(kReferenceFile, options.bit(0));
  files.setReadOnly(kKeyFile, options.bit(1));
  test::FakePlatform platform;
  CoreState state;

  std::map<unsigned, std::optional<ReferenceRecord>> before;  // what each number read gave
  const Pair input{fuzz::bytesOf(parts[2]), fuzz::bytesOf(parts[1])};

  // Everything a read-only command does; it writes nothing, whatever it finds.
  {
    ReferenceDatabase db(platform, files);
    const int opened = db.makeForExisting(kReferenceFile, Access::Read);
    FUZZ_CHECK(isOpenResult(opened));
    if (opened < 0) {
      FUZZ_CHECK(db.fileName().empty());
      FUZZ_CHECK(pairOf(files) == input);
      checkAndRepair(input);
      return 0;
    }
    FUZZ_CHECK((opened == OPEN_READ_ONLY) == db.isReadOnly());
    if (options.bit(0) || options.bit(1)) FUZZ_CHECK(db.isReadOnly());
    const unsigned count = db.count();
    FUZZ_CHECK(count <= db_layout::kMaxReferences);

    for (unsigned n : readingOrder(count)) {
      std::optional<ReferenceRecord> ref = readReference(db, n);
      auto [it, first] = before.try_emplace(n, ref);
      if (!first) FUZZ_CHECK(ref.has_value() == it->second.has_value());  // the same every time
      if (!first && ref) FUZZ_CHECK(sameFields(*ref, *it->second));
    }
    FUZZ_CHECK(!readReference(db, 0));
    FUZZ_CHECK(!readReference(db, count + 1));

    // A selection reads the selected fields of the full read and leaves the others empty.
    const std::string selection = selectionOf(options);
    for (unsigned n = 1; n <= count && n <= 20; ++n) {
      const std::optional<ReferenceRecord> part = readReference(db, n, selection);
      if (!part || !before[n]) continue;
      for (std::size_t i = 0; i < fieldLetters.size(); ++i) {
        const char letter = fieldLetters[i];
        const bool selected = selection.find(letter) != std::string::npos ||
                              selection.find(static_cast<char>(letter + 32)) != std::string::npos;
        FUZZ_CHECK(part->text(letter) == (selected ? before[n]->text(letter) : ""));
      }
    }

    // The file window's list.
    ReferenceList list(state, platform, db);
    const ListOrder order = kOrders[options.byte(1) % 4];
    list.ViewReferencesBy(order, VR_BUILD, true);
    FUZZ_CHECK(list.dbNums && list.dbNums->size() == count);
    if (state.listFilled) FUZZ_CHECK(list.lineCount() == count);
    for (std::size_t i = 0; i < list.lineCount(); ++i) {
      FUZZ_CHECK(list.line(i).size() == kListLineLength);
      FUZZ_CHECK(lineRefNumber(list.line(i), order) == i + 1);
    }
  }
  FUZZ_CHECK(pairOf(files) == input);
  checkAndRepair(input);

  // One write, then everything read again through a new object.
  std::vector<std::uint8_t> referenceBefore, keyBefore;
  unsigned written = 0;
  ReferenceRecord writtenRef;
  Status result;
  bool wasReadOnly;
  unsigned countBefore;
  unsigned target;
  {
    ReferenceDatabase db(platform, files);
    FUZZ_CHECK(db.makeForExisting(kReferenceFile) >= 0);
    // Opening for writing may have finished an interrupted write; the write starts from that.
    referenceBefore = files.bytes(kReferenceFile);
    keyBefore = files.bytes(kKeyFile);
    wasReadOnly = db.isReadOnly();
    countBefore = db.count();
    const bool append = options.bit(2) || countBefore == 0;
    target = append ? 0 : 1 + options.byte(3) % countBefore;
    // A replacement keeps what the read of its target gave, or left.
    if (!append) db.read(target, writtenRef);
    writtenRef.setText('T', "A title written over \xC4");
    writtenRef.setText('K', std::string(371, 'k'));
    files.failAt = options.byte(5) ? files.operations + options.byte(5) : 0;
    result = append ? db.append(writtenRef) : db.replace(target, writtenRef);
    files.heal();
    FUZZ_CHECK(!result.ok() || !wasReadOnly);
    if (result.ok()) written = append ? countBefore + 1 : target;
    if (written) FUZZ_CHECK(result.number() == written);
  }
  if (wasReadOnly) {
    FUZZ_CHECK(result.code() == Status::Code::ReadOnly);
    FUZZ_CHECK(files.bytes(kReferenceFile) == referenceBefore);
    FUZZ_CHECK(files.bytes(kKeyFile) == keyBefore);
    return 0;
  }

  // A write changes, besides what it appends, only the counts in the two headers, the key entry
  // it writes and, for a replacement, bytes 1-14 of the copy it retires.
  const unsigned entryWritten = target ? target : countBefore + 1;
  const std::uint32_t oldPosition = target ? keyEntry(keyBefore, target) : 0;
  checkOnlyChanged(
      referenceBefore, files.bytes(kReferenceFile),
      {{kCounts, kCountsEnd},
       {oldPosition + 1, oldPosition >= db_layout::kHeaderSize ? oldPosition + 15 : 0}});
  const std::size_t entryAt = keyEntryAt(entryWritten);
  checkOnlyChanged(keyBefore, files.bytes(kKeyFile),
                   {{kCounts, kCountsEnd}, {entryAt, entryAt + db_layout::kKeyEntrySize}});

  ReferenceDatabase db(platform, files);
  const int reopened = db.makeForExisting(kReferenceFile);
  FUZZ_CHECK(reopened >= 0);
  if (written) {
    FUZZ_CHECK(db.count() == std::max(countBefore, written));
    std::optional<ReferenceRecord> back = readReference(db, written);
    FUZZ_CHECK(back.has_value());
    writtenRef.setText('N', std::to_string(written));
    FUZZ_CHECK(sameFields(*back, writtenRef));
  }
  // Every reference read before reads the same; a damaged one whose text ran into the copy
  // retired may end sooner now. One whose key entry points into the header (where the count
  // lies) is no stored reference at all.
  for (const auto& [n, ref] : before) {
    if (!ref || n == written || keyEntry(keyBefore, n) < db_layout::kHeaderSize) continue;
    std::optional<ReferenceRecord> after = readReference(db, n);
    FUZZ_CHECK(after.has_value());
    // A replacement that failed after its new copy was live has stored it (and said so).
    FUZZ_CHECK(isPrefixOf(*after, *ref) || (result.code() == Status::Code::Failed && n == target &&
                                            sameFields(*after, writtenRef)));
  }
  return 0;
}
