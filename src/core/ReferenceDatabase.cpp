#include "core/ReferenceDatabase.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "core/CodePage.h"

namespace quorvex {

using namespace db_layout;

namespace {

std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t keyEntryOffset(unsigned n) {
  return kHeaderSize + std::uint64_t{kKeyEntrySize} * (n - 1);
}

bool readExactly(File& file, std::uint64_t position, void* buffer, std::size_t n) {
  return file.seek(position) && file.read(buffer, n) == static_cast<std::ptrdiff_t>(n);
}

bool writeAt(File& file, std::uint64_t position, const void* buffer, std::size_t n) {
  return file.seek(position) && file.write(buffer, n);
}

bool hasTitle(const ReferenceDatabase::Header& header, std::string_view title) {
  return std::memcmp(header.data() + kTitle, title.data(), kTitleSize) == 0;
}

std::uint32_t drawPairingNumber() {
  // Only the range is fixed; the value just has to tie the two headers together.
  auto seed = static_cast<std::uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() ^ std::random_device{}());
  std::minstd_rand generator(seed);
  return std::uniform_int_distribution<std::uint32_t>(0, 32767)(generator);
}

// A valid stored record is at most 15 + 763 + 372 bytes; one read of this size takes it whole.
constexpr std::size_t kFirstRead = 1160;
// Even a damaged record, its every length byte at 255, ends within this.
constexpr std::size_t kLongestRead = kTexts + 255 * 10 + 372;

}  // namespace

ReferenceDatabase::ReferenceDatabase(CoreState& state, Platform& platform, FileSystem& fileSystem)
    : state_(state), platform_(platform), fileSystem_(fileSystem) {}

ReferenceDatabase::~ReferenceDatabase() { close(); }

int ReferenceDatabase::makeForExisting(std::string_view name) {
  setFileNames(name);
  int result = open();
  if (result < 0) setFileNames("");
  return result;
}

int ReferenceDatabase::makeForNew(std::string_view name) {
  if (setFileNames(name) != 0) return OPEN_NO_REFERENCE_FILE;
  int result = create();
  if (result == 0) result = open();
  if (result != 0) setFileNames("");
  return result;
}

int ReferenceDatabase::setFileNames(std::string_view name) {
  referenceName_.clear();
  keyName_.clear();
  if (name.empty()) return 0;
  if (name.size() > kMaxNameLength) return 1;
  std::string key(name);
  key.back() = 'k';
  // A name ending in 'k' would make the key file the reference file itself.
  if (key == name) return 1;
  referenceName_ = std::string(name);
  keyName_ = std::move(key);
  return 0;
}

std::string ReferenceDatabase::fileName() const { return referenceName_; }

unsigned ReferenceDatabase::count() const { return get16(referenceHeader_.data() + kCount); }

unsigned ReferenceDatabase::supersededCount() const {
  return get16(referenceHeader_.data() + kSuperseded);
}

int ReferenceDatabase::create() {
  close();
  if (referenceName_.empty()) return OPEN_NO_REFERENCE_FILE;
  auto reference = fileSystem_.open(referenceName_, OpenMode::CreateTruncate);
  if (!reference) return OPEN_NO_REFERENCE_FILE;

  Header header{};
  std::memcpy(header.data() + kTitle, kReferenceTitle.data(), kTitleSize);
  put16(header.data() + kMagic, 6666);
  put32(header.data() + kPairing, drawPairingNumber());
  put16(header.data() + kMagic250, 250);
  put16(header.data() + kMagic2000, 2000);
  put16(header.data() + kCount, 0);
  put16(header.data() + kSuperseded, 0);
  state_.currentRefNum = 0;
  if (!reference->write(header.data(), header.size()) || !reference->commit()) {
    return OPEN_NO_REFERENCE_FILE;
  }

  auto key = fileSystem_.open(keyName_, OpenMode::CreateTruncate);
  if (!key) return OPEN_NO_KEY_FILE;
  Header keyHeader{};
  std::memcpy(keyHeader.data() + kTitle, kKeyTitle.data(), kTitleSize);
  std::memcpy(keyHeader.data() + kMagic, header.data() + kMagic, kSharedEnd - kMagic);
  if (!key->write(keyHeader.data(), keyHeader.size()) || !key->commit()) return OPEN_NO_KEY_FILE;

  referenceHeader_ = header;
  keyHeader_ = keyHeader;
  return 0;
}

int ReferenceDatabase::open() {
  close();
  readOnly_ = false;
  if (referenceName_.empty()) return OPEN_NO_REFERENCE_FILE;

  referenceFile_ = fileSystem_.open(referenceName_, OpenMode::ReadWrite);
  if (!referenceFile_) {
    referenceFile_ = fileSystem_.open(referenceName_, OpenMode::Read);
    if (!referenceFile_) return OPEN_NO_REFERENCE_FILE;
    readOnly_ = true;
  }
  if (!readExactly(*referenceFile_, 0, referenceHeader_.data(), kHeaderSize) ||
      !hasTitle(referenceHeader_, kReferenceTitle)) {
    close();
    return OPEN_BAD_REFERENCE_HEADER;
  }

  keyFile_ = fileSystem_.open(keyName_, OpenMode::ReadWrite);
  if (!keyFile_) {
    keyFile_ = fileSystem_.open(keyName_, OpenMode::Read);
    if (!keyFile_) {
      close();
      return OPEN_NO_KEY_FILE;
    }
    readOnly_ = true;
  }
  if (!readExactly(*keyFile_, 0, keyHeader_.data(), kHeaderSize) ||
      !hasTitle(keyHeader_, kKeyTitle)) {
    close();
    return OPEN_KEY_MISMATCH;
  }
  bool paired = std::memcmp(referenceHeader_.data() + kMagic, keyHeader_.data() + kMagic,
                            kSharedEnd - kMagic) == 0;
  if (!paired && !recoverInterruptedWrite()) {
    close();
    return OPEN_KEY_MISMATCH;
  }

  keyWindow_.fill(0);
  loadKeyWindow(1);
  return readOnly_ ? OPEN_READ_ONLY : OPEN_OK;
}

// A write changes the count or the replacement count in one header and then in the other. When
// the two differ by exactly that one step, and for a count the new reference is there in full,
// the write was cut off between them: finish it instead of refusing the pair.
bool ReferenceDatabase::recoverInterruptedWrite() {
  if (std::memcmp(referenceHeader_.data() + kMagic, keyHeader_.data() + kMagic, kCount - kMagic) !=
      0) {
    return false;
  }
  std::uint16_t referenceCount = get16(referenceHeader_.data() + kCount);
  std::uint16_t keyCount = get16(keyHeader_.data() + kCount);
  std::uint16_t referenceSuperseded = get16(referenceHeader_.data() + kSuperseded);
  std::uint16_t keySuperseded = get16(keyHeader_.data() + kSuperseded);
  bool countsDiffer = referenceCount != keyCount;
  bool supersededDiffer = referenceSuperseded != keySuperseded;
  if (countsDiffer && supersededDiffer) return false;

  std::size_t offset;
  std::uint16_t value;
  if (countsDiffer) {
    if (std::max(referenceCount, keyCount) - std::min(referenceCount, keyCount) != 1) return false;
    value = std::max(referenceCount, keyCount);
    std::uint8_t entry[kKeyEntrySize];
    if (!readExactly(*keyFile_, keyEntryOffset(value), entry, sizeof entry) ||
        !recordAt(get32(entry), value)) {
      return false;
    }
    offset = kCount;
  } else {
    std::uint16_t ahead = static_cast<std::uint16_t>(referenceSuperseded - keySuperseded);
    if (ahead == 1) {
      value = referenceSuperseded;
    } else if (ahead == 0xFFFF) {
      value = keySuperseded;
    } else {
      return false;
    }
    offset = kSuperseded;
  }

  bool referenceStale = get16(referenceHeader_.data() + offset) != value;
  File& file = referenceStale ? *referenceFile_ : *keyFile_;
  Header& header = referenceStale ? referenceHeader_ : keyHeader_;
  if (readOnly_) {
    put16(header.data() + offset, value);  // finished in memory only
  } else {
    writeHeaderValue(file, header, offset, value);
    put16(header.data() + offset, value);
  }
  return true;
}

bool ReferenceDatabase::recordAt(std::uint32_t position, unsigned n) {
  std::uint8_t head[3];
  return readExactly(*referenceFile_, position, head, sizeof head) &&
         head[kMarker] == kMarkerValue && get16(head + kNumber) == n;
}

void ReferenceDatabase::close() {
  dropReadAhead();
  referenceFile_.reset();
  keyFile_.reset();
}

bool ReferenceDatabase::loadKeyWindow(unsigned first) {
  windowFirst_ = first;
  std::uint8_t block[kKeyWindowSize * kKeyEntrySize];
  if (!keyFile_->seek(keyEntryOffset(first))) return false;
  std::ptrdiff_t got = keyFile_->read(block, sizeof block);
  if (got < 0) return false;
  // Entries that are not there keep what they held.
  std::size_t entries = static_cast<std::size_t>(got) / kKeyEntrySize;
  for (std::size_t i = 0; i < entries; ++i) keyWindow_[i] = get32(block + i * kKeyEntrySize);
  return true;
}

// Reads of stored records go through a read-ahead block: filling a list reads the records one
// after another, mostly in file order, so most reads cost no system call. Every write drops it.
std::ptrdiff_t ReferenceDatabase::readReferenceFile(std::uint64_t position, std::uint8_t* out,
                                                    std::size_t n) {
  constexpr std::size_t kReadAhead = 64 * 1024;
  auto inCache = [&] {
    return position >= cacheStart_ && position - cacheStart_ <= cache_.size() &&
           (position - cacheStart_ + n <= cache_.size() || cacheReachesEnd_);
  };
  if (!inCache()) {
    // Read ahead only when the reads walk forward; a jump elsewhere (a sorted bibliography, the
    // editor) takes just what it needs.
    bool walking = position >= cacheStart_ && position - cacheStart_ <= cache_.size() + kReadAhead;
    cache_.resize(walking ? std::max(kReadAhead, n) : n);
    cacheStart_ = position;
    std::ptrdiff_t got = -1;
    if (referenceFile_->seek(position)) got = referenceFile_->read(cache_.data(), cache_.size());
    if (got < 0) {
      cache_.clear();
      return -1;
    }
    cacheReachesEnd_ = static_cast<std::size_t>(got) < cache_.size();
    cache_.resize(static_cast<std::size_t>(got));
  }
  std::size_t offset = static_cast<std::size_t>(position - cacheStart_);
  std::size_t count = std::min(n, cache_.size() - offset);
  std::memcpy(out, cache_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

void ReferenceDatabase::dropReadAhead() {
  cache_.clear();
  cacheStart_ = 0;
  cacheReachesEnd_ = false;
}

std::uint32_t ReferenceDatabase::keyPosition(unsigned n) {
  if (n < windowFirst_ || n >= windowFirst_ + kKeyWindowSize) {
    loadKeyWindow(kKeyWindowSize * ((n - 1) / kKeyWindowSize) + 1);
  }
  return keyWindow_[n - windowFirst_];
}

int ReferenceDatabase::readRecord(std::string_view selection) {
  const unsigned n = state_.currentRefNum;
  auto degenerate = [&] {
    platform_.message("Reference #" + std::to_string(n), "Degenerate Reference File");
    return READ_DEGENERATE;
  };
  if (!isOpen()) {
    state_.currentRef.clearReference();
    return READ_DEGENERATE;
  }
  if (n < 1 || n > count()) {
    state_.currentRef.clearReference();
    return degenerate();
  }

  const std::uint32_t position = keyPosition(n);
  std::vector<std::uint8_t>& record = readBuffer_;
  record.resize(kLongestRead);
  std::ptrdiff_t got = readReferenceFile(position, record.data(), kFirstRead);
  if (got <= 0) {
    platform_.message("whichRefFile", "fread() Error");
    got = 0;
    record[kMarker] = 0;
  }
  std::size_t have = static_cast<std::size_t>(got);
  if (record[kMarker] != kMarkerValue) return degenerate();
  if (have < kTexts) return degenerate();
  if (get16(record.data() + kNumber) != n) return READ_WRONG_NUMBER;

  // Field i starts at 14 + the sum of table entries 0 to i.
  std::size_t starts[10];
  std::size_t start = kTexts - 1;
  for (int i = 0; i < 10; ++i) {
    start += record[kTable + i];
    starts[i] = start;
  }
  for (int i = 0; i < 9; ++i) {
    if (record[kLengths + i] > kFields[i].capacity) return degenerate();
  }
  // The keywords have no length byte: make sure their longest form is in hand.
  if (have == kFirstRead && starts[9] + kFields[9].capacity > have) {
    std::ptrdiff_t more =
        readReferenceFile(position + have, record.data() + have, kLongestRead - have);
    if (more > 0) have += static_cast<std::size_t>(more);
  }

  unsigned wanted = 0;  // bit i: field i is selected
  for (char c : selection) {
    auto i = fieldLetters.find(static_cast<char>(ansiToUpper(static_cast<unsigned char>(c))));
    if (i != std::string_view::npos) wanted |= 1u << i;
  }
  ReferenceRecord& ref = state_.currentRef;
  ref.clearReference();

  for (int i = 0; i < 10; ++i) {
    const FieldInfo& info = kFields[i];
    if (!(wanted & (1u << i))) continue;
    FieldSlot slot = ref.referenceField(info.letter);
    std::size_t length;
    if (i < 9) {
      std::size_t stored = record[kLengths + i];
      if (stored == 0) continue;
      if (starts[i] + stored > have || record[starts[i] + stored - 1] != 0) return degenerate();
      length = stored - 1;
    } else {
      // Up to the NUL; at most capacity - 1 characters are kept.
      std::size_t available = have > starts[i] ? have - starts[i] : 0;
      const std::uint8_t* text = record.data() + starts[i];
      const void* nul = std::memchr(text, 0, std::min(available, info.capacity));
      if (nul) {
        length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text);
      } else if (available >= info.capacity) {
        length = info.capacity - 1;
      } else {
        return degenerate();
      }
    }
    std::memcpy(slot.data, record.data() + starts[i], length);
    slot.data[length] = 0;
    oemToAnsiInPlace(slot.data, length);
  }
  char digits[8];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  ref.setText('N', std::string_view(digits, static_cast<std::size_t>(end - digits)));
  return READ_OK;
}

std::string ReferenceDatabase::storedRecord() const {
  const ReferenceRecord& ref = state_.currentRef;
  std::string record(kTexts, '\0');
  record[kMarker] = static_cast<char>(kMarkerValue);
  record[kTable] = 1;
  for (int i = 0; i < 10; ++i) {
    std::string_view text = ref.text(kFields[i].letter);
    if (i < 9) record[kLengths + i] = static_cast<char>(text.size() + 1);
    record += ansiToOem(text);
    record.push_back('\0');
  }
  return record;
}

bool ReferenceDatabase::writeHeaderValue(File& file, Header& copy, std::size_t offset,
                                         std::uint16_t value) {
  std::uint8_t bytes[2];
  put16(bytes, value);
  if (!writeAt(file, offset, bytes, sizeof bytes) || !file.commit()) return false;
  put16(copy.data() + offset, value);
  return true;
}

// Writes a header value into the reference file, then into the key file. When either write
// fails, both headers are put back as they were, so the pair stays paired; the file that failed
// is given, null on success.
const File* ReferenceDatabase::raiseInBothHeaders(std::size_t offset, std::uint16_t value) {
  const std::uint16_t old = get16(referenceHeader_.data() + offset);
  File* failed = nullptr;
  if (!writeHeaderValue(*referenceFile_, referenceHeader_, offset, value)) {
    failed = referenceFile_.get();
  } else if (!writeHeaderValue(*keyFile_, keyHeader_, offset, value)) {
    failed = keyFile_.get();
  }
  if (failed) {
    writeHeaderValue(*referenceFile_, referenceHeader_, offset, old);
    writeHeaderValue(*keyFile_, keyHeader_, offset, old);
  }
  return failed;
}

WriteResult ReferenceDatabase::writeFailed(const std::string& file, bool saved) {
  platform_.message(saved ? "Writing to this file failed after the reference was saved.\n"
                            "The reference is stored; its old copy may not be retired."
                          : "Writing to this file failed.\nThe reference was not saved.",
                    file, MessageIcon::Exclamation);
  return WriteResult::Failed;
}

WriteResult ReferenceDatabase::writeRecord(WriteMode mode) {
  dropReadAhead();
  if (!isOpen()) return writeFailed(referenceName_);
  if (readOnly_) return WriteResult::ReadOnly;
  if (mode == WRITE_APPEND) return append();
  if (mode == WRITE_REPLACE) return replace();
  return writeFailed(referenceName_);
}

// The record goes to the end of the reference file and its key entry into place, each committed,
// before either count is raised: until then nothing points at the new data.
WriteResult ReferenceDatabase::append() {
  const unsigned oldCount = count();
  if (oldCount >= kMaxReferences) {
    platform_.message(
        "This database already holds 65535 references, the most a database can "
        "hold.\nThe reference was not added.",
        referenceName_, MessageIcon::Exclamation);
    return WriteResult::Failed;
  }
  const auto n = static_cast<std::uint16_t>(oldCount + 1);
  auto end = referenceFile_->size();
  if (!end) return writeFailed(referenceName_);
  std::string record = storedRecord();
  put16(reinterpret_cast<std::uint8_t*>(record.data()) + kNumber, n);
  if (*end + record.size() > 0xFFFFFFFFull) {
    platform_.message(
        "The reference file has reached its largest size.\nThe reference was "
        "not added.",
        referenceName_, MessageIcon::Exclamation);
    return WriteResult::Failed;
  }
  const auto position = static_cast<std::uint32_t>(*end);

  if (!writeAt(*referenceFile_, position, record.data(), record.size()) ||
      !referenceFile_->commit()) {
    referenceFile_->truncate(position);
    return writeFailed(referenceName_);
  }
  std::uint8_t entry[kKeyEntrySize];
  put32(entry, position);
  if (!writeAt(*keyFile_, keyEntryOffset(n), entry, sizeof entry) || !keyFile_->commit()) {
    referenceFile_->truncate(position);
    return writeFailed(keyName_);
  }
  if (const File* failed = raiseInBothHeaders(kCount, n)) {
    return writeFailed(failed == referenceFile_.get() ? referenceName_ : keyName_);
  }
  state_.currentRefNum = n;
  if (n >= windowFirst_ && n < windowFirst_ + kKeyWindowSize)
    keyWindow_[n - windowFirst_] = position;
  return WriteResult::Written;
}

// The new copy is written and committed, then its key entry; only then is the old copy made
// unreadable and the replacement counted.
WriteResult ReferenceDatabase::replace() {
  const unsigned n = state_.currentRefNum;
  if (n < 1 || n > count()) return writeFailed(referenceName_);
  std::uint8_t oldEntry[kKeyEntrySize];
  if (!readExactly(*keyFile_, keyEntryOffset(n), oldEntry, sizeof oldEntry)) {
    return writeFailed(keyName_);
  }
  const std::uint32_t oldPosition = get32(oldEntry);
  auto end = referenceFile_->size();
  if (!end) return writeFailed(referenceName_);
  std::string record = storedRecord();
  put16(reinterpret_cast<std::uint8_t*>(record.data()) + kNumber, static_cast<std::uint16_t>(n));
  if (*end + record.size() > 0xFFFFFFFFull) {
    platform_.message(
        "The reference file has reached its largest size.\nThe reference was "
        "not saved.",
        referenceName_, MessageIcon::Exclamation);
    return WriteResult::Failed;
  }
  const auto position = static_cast<std::uint32_t>(*end);
  // Only a stored copy of n is retired. A damaged key entry may point anywhere: into the header,
  // into another reference, or past the end where the new copy is about to go.
  const bool retireOld = oldPosition >= kHeaderSize &&
                         std::uint64_t{oldPosition} + kTexts <= position &&
                         recordAt(oldPosition, n);

  if (!writeAt(*referenceFile_, position, record.data(), record.size()) ||
      !referenceFile_->commit()) {
    referenceFile_->truncate(position);
    return writeFailed(referenceName_);
  }
  std::uint8_t entry[kKeyEntrySize];
  put32(entry, position);
  if (!writeAt(*keyFile_, keyEntryOffset(n), entry, sizeof entry) || !keyFile_->commit()) {
    if (writeAt(*keyFile_, keyEntryOffset(n), oldEntry, sizeof oldEntry) && keyFile_->commit()) {
      referenceFile_->truncate(position);
    }
    return writeFailed(keyName_);
  }
  if (n >= windowFirst_ && n < windowFirst_ + kKeyWindowSize)
    keyWindow_[n - windowFirst_] = position;

  // The new copy is live; what follows only retires the old one and counts the replacement.
  const std::uint8_t zeros[kSupersededSpan] = {};
  const auto superseded = static_cast<std::uint16_t>(supersededCount() + 1);
  if (retireOld &&
      !writeAt(*referenceFile_, std::uint64_t{oldPosition} + kNumber, zeros, sizeof zeros)) {
    return writeFailed(referenceName_, true);
  }
  if (const File* failed = raiseInBothHeaders(kSuperseded, superseded)) {
    return writeFailed(failed == referenceFile_.get() ? referenceName_ : keyName_, true);
  }
  return WriteResult::Written;
}

}  // namespace quorvex
