#include "core/ReferenceDatabase.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "core/StoredRecord.h"
#include "platform/LockWait.h"

namespace quorvex {

using namespace db_layout;

namespace {

using le::get16;
using le::get32;
using le::put16;
using le::put32;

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

// A valid stored record is at most 15 + 763 + 372 bytes; one read of this size takes it whole,
// and a record whose lengths do not fit its fields is refused before anything past it counts.
constexpr std::size_t kFirstRead = 1160;

// What the first bytes of a stored record say, read as a read takes it.
struct ParsedRecord {
  // Degenerate or WrongNumber before any field is looked at.
  Status::Code head = Status::Code::Ok;
  bool unreadable = false;  // nothing could be read at the key position
  std::array<std::uint16_t, 10> start{};
  std::array<std::uint16_t, 10> length{};  // of the text that is kept
  unsigned broken = 0;  // bit i: field i does not end where its length says, or has no NUL
};

ParsedRecord parseRecord(const std::uint8_t* record, std::size_t have, unsigned n) {
  ParsedRecord parsed;
  if (!record || have == 0) {
    parsed.unreadable = true;
    parsed.head = Status::Code::Degenerate;
    return parsed;
  }
  if (record[kMarker] != kMarkerValue || have < kTexts) {
    parsed.head = Status::Code::Degenerate;
    return parsed;
  }
  if (get16(record + kNumber) != n) {
    parsed.head = Status::Code::WrongNumber;
    return parsed;
  }
  // Field i starts at 14 + the sum of table entries 0 to i.
  std::size_t start = kTexts - 1;
  for (int i = 0; i < 10; ++i) {
    start += record[kTable + i];
    parsed.start[i] = static_cast<std::uint16_t>(start);
  }
  for (int i = 0; i < 9; ++i) {
    if (record[kLengths + i] > kFields[i].capacity) {
      parsed.head = Status::Code::Degenerate;
      return parsed;
    }
  }
  for (int i = 0; i < 9; ++i) {
    const std::size_t stored = record[kLengths + i];
    if (stored == 0) continue;
    if (parsed.start[i] + stored > have || record[parsed.start[i] + stored - 1] != 0) {
      parsed.broken |= 1u << i;
    } else {
      parsed.length[i] = static_cast<std::uint16_t>(stored - 1);
    }
  }
  // The keywords go up to their NUL; at most capacity - 1 characters are kept.
  const std::size_t capacity = kFields[9].capacity;
  const std::size_t available = have > parsed.start[9] ? have - parsed.start[9] : 0;
  const std::uint8_t* text = record + parsed.start[9];
  if (const void* nul = std::memchr(text, 0, std::min(available, capacity))) {
    parsed.length[9] = static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(nul) - text);
  } else if (available >= capacity) {
    parsed.length[9] = static_cast<std::uint16_t>(capacity - 1);
  } else {
    parsed.broken |= 1u << 9;
  }
  return parsed;
}

// Puts the wanted fields of a parsed record into ref, in the ANSI character set; the others are
// left empty.
void fillFields(ReferenceRecord& ref, const std::uint8_t* record, const ParsedRecord& parsed,
                unsigned wanted) {
  ref.clearReference();
  for (int i = 0; i < 10; ++i) {
    if (!(wanted & (1u << i))) continue;
    FieldSlot slot = ref.fieldSlot(kFields[static_cast<std::size_t>(i)]);
    const std::size_t length = parsed.length[i];
    copyOemAsAnsi(slot.data, reinterpret_cast<const char*>(record) + parsed.start[i], length);
    slot.data[length] = 0;
  }
}

void setNumberText(ReferenceRecord& ref, unsigned n) {
  char digits[8];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  ref.setText('N', std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// How many of the n bytes at data are 0, sixteen or eight at a time.
std::size_t countZeroBytes(const std::uint8_t* data, std::size_t n) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::size_t zeros = 0, i = 0;
#if defined(__SSE2__)
  // Each byte of the counts goes down by one for every 0 at its place (a comparison gives -1),
  // at most 255 times before the counts are added up.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i counts = zero;
    for (int rounds = 0; rounds < 255 && i + 16 <= n; ++rounds, i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(chunk, zero));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    zeros += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, sizeof w);
    // The high bit of each byte of t is set when the byte is not 0; the multiplication adds up
    // the bits of the others in the top byte.
    const std::uint64_t t = ((w & kLow7) + kLow7) | w;
    zeros += static_cast<std::size_t>(((~(t | kLow7) >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < n; ++i) zeros += data[i] == 0;
  return zeros;
}

// The fields a selection of letters names, as bits by index.
unsigned selectedFields(std::string_view selection) {
  // Nearly every read asks for all ten.
  if (selection == fieldLetters) return (1u << fieldLetters.size()) - 1;
  unsigned wanted = 0;
  for (char c : selection) {
    auto i = fieldLetters.find(static_cast<char>(ansiToUpper(static_cast<unsigned char>(c))));
    if (i != std::string_view::npos) wanted |= 1u << i;
  }
  return wanted;
}

// A batch commits at least this often.
constexpr auto kBatchCommitInterval = std::chrono::seconds(1);
// A batch writes the records it gathers when they reach this size.
constexpr std::size_t kUnwrittenMost = 256 * 1024;

std::string numbers(unsigned first, unsigned last) {
  return first == last ? "reference " + std::to_string(first)
                       : "references " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

ReferenceDatabase::ReferenceDatabase(Platform& platform, FileSystem& fileSystem)
    : platform_(platform), fileSystem_(fileSystem) {}

ReferenceDatabase::~ReferenceDatabase() { close(); }

int ReferenceDatabase::makeForExisting(std::string_view name, Access access) {
  setFileNames(name);
  int result = open(access);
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

int ReferenceDatabase::open() { return open(Access::ReadWrite); }

int ReferenceDatabase::open(Access access) {
  close();
  readOnly_ = false;
  damaged_ = false;
  damage_.clear();
  access_ = access;
  if (referenceName_.empty()) return OPEN_NO_REFERENCE_FILE;
  auto fail = [&](int result) {
    releaseLock();
    close();
    return result;
  };

  referenceFile_ = fileSystem_.open(referenceName_, OpenMode::ReadWrite);
  if (!referenceFile_) {
    referenceFile_ = fileSystem_.open(referenceName_, OpenMode::Read);
    if (!referenceFile_) return OPEN_NO_REFERENCE_FILE;
    readOnly_ = true;
  }
  recordsEnd_ = 0;
  // The headers are read under the lock, so that no write of another database is half done.
  if (takeLock(LockKind::Shared) == Taken::Elsewhere) return fail(OPEN_BUSY);
  if (!readExactly(*referenceFile_, 0, referenceHeader_.data(), kHeaderSize) ||
      !hasTitle(referenceHeader_, kReferenceTitle)) {
    return fail(OPEN_BAD_REFERENCE_HEADER);
  }

  keyWritable_ = true;
  keyFile_ = fileSystem_.open(keyName_, OpenMode::ReadWrite);
  if (!keyFile_) {
    keyFile_ = fileSystem_.open(keyName_, OpenMode::Read);
    if (!keyFile_) return fail(OPEN_NO_KEY_FILE);
    readOnly_ = true;
    keyWritable_ = false;
  }
  if (!readExactly(*keyFile_, 0, keyHeader_.data(), kHeaderSize) ||
      !hasTitle(keyHeader_, kKeyTitle)) {
    return fail(OPEN_KEY_MISMATCH);
  }
  if (!paired()) {
    // Under the lock only a writer that died leaves the headers apart. Its write is finished on
    // the disk under the exclusive lock, and only where that is allowed.
    bool onDisk = writesAllowed();
    if (onDisk) {
      // Another program that reads the pair is not waited for: the write is then finished in
      // memory, and on the disk by the next writer.
      switch (takeLock(LockKind::Exclusive, Wait::No)) {
        case Taken::Held: break;
        case Taken::ThisThread: onDisk = false; break;
        case Taken::Elsewhere:
          // The shared lock went with the change of kind.
          onDisk = false;
          if (takeLock(LockKind::Shared) == Taken::Elsewhere) return fail(OPEN_BUSY);
          break;
      }
      if (!readHeaders() || !hasTitle(referenceHeader_, kReferenceTitle) ||
          !hasTitle(keyHeader_, kKeyTitle)) {
        return fail(OPEN_KEY_MISMATCH);
      }
    }
    if (!paired() && !settleInterruptedWrite(onDisk)) return fail(OPEN_KEY_MISMATCH);
  }

  findDamage();
  keyWindow_.fill(0);
  loadKeyWindow(1);
  disk_ = DiskState{};
  readDiskState(disk_);
  foreignChange_ = false;
  releaseLock();
  if (damaged_) {
    readOnly_ = true;
    tell("This database is damaged: " + damage_ +
             ".\nIt is open read-only, so that nothing more is lost. \"qrvex check\" names every "
             "fault; \"qrvex repair\" rebuilds the key file.",
         referenceName_, MessageIcon::Exclamation);
    speak();
  }
  return readOnly_ ? OPEN_READ_ONLY : OPEN_OK;
}

bool ReferenceDatabase::paired() const {
  return std::memcmp(referenceHeader_.data() + kMagic, keyHeader_.data() + kMagic,
                     kSharedEnd - kMagic) == 0;
}

bool ReferenceDatabase::readHeaders() {
  Header reference, key;
  if (!readExactly(*referenceFile_, 0, reference.data(), kHeaderSize) ||
      !readExactly(*keyFile_, 0, key.data(), kHeaderSize)) {
    return false;
  }
  referenceHeader_ = reference;
  keyHeader_ = key;
  return true;
}

// A write changes the count or the replacement count in one header and then in the other. When
// the files prove that such a write was cut off between the two, finish it: on the disk when
// allowed, in memory otherwise.
bool ReferenceDatabase::settleInterruptedWrite(bool onDisk) {
  auto write =
      proveInterruptedWrite(*referenceFile_, *keyFile_, referenceHeader_.data(), keyHeader_.data());
  if (!write) return false;
  Header& header = write->referenceStale ? referenceHeader_ : keyHeader_;
  if (onDisk) {
    if (write->unretired) {
      const std::uint8_t zeros[kSupersededSpan] = {};
      if (writeAt(*referenceFile_, *write->unretired + kNumber, zeros, sizeof zeros)) {
        referenceFile_->commit();
      }
    }
    writeHeaderValue(write->referenceStale ? *referenceFile_ : *keyFile_, header, write->offset,
                     write->value);
  }
  put16(header.data() + write->offset, write->value);  // in memory at least
  return true;
}

// The faults open() can see at little cost: every key entry of 1..count must be there and point
// inside the reference file. A write into such a pair could retire another reference's copy.
void ReferenceDatabase::findDamage() {
  const unsigned n = count();
  auto size = referenceFile_->size();
  auto entries = readKeyEntries(*keyFile_, n);
  if (!size || !entries) {
    damaged_ = true;
    damage_ = "its key file cannot be read";
    return;
  }
  if (entries->size() < n) {
    damaged_ = true;
    damage_ = "the key file holds " + std::to_string(entries->size()) + " of its " +
              std::to_string(n) + " entries";
    return;
  }
  constexpr std::uint64_t kShortestRecord = kTexts + 10;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    std::uint64_t at = (*entries)[i];
    if (at < kHeaderSize || at + kShortestRecord > *size) {
      damaged_ = true;
      damage_ = "the key entry of reference " + std::to_string(i + 1) +
                " points outside the reference file";
      return;
    }
  }
}

void ReferenceDatabase::close() {
  if (isOpen() && pending_ > 0) commitPending();
  batch_ = false;
  pending_ = 0;
  if (referenceFile_) releaseLock();
  speak();
  hold_ = Hold::None;
  dropReadAhead();
  referenceFile_.reset();
  keyFile_.reset();
}

// ---- the lock ----

ReferenceDatabase::Taken ReferenceDatabase::takeLock(LockKind kind, Wait wait) {
  const LockResult result = wait == Wait::AsPlatformSays
                                ? lockWaiting(*referenceFile_, kind, platform_, referenceName_)
                                : referenceFile_->lock(kind, std::chrono::milliseconds::zero());
  switch (result) {
    case LockResult::Locked:
      hold_ = kind == LockKind::Shared ? Hold::Shared : Hold::Exclusive;
      break;
    case LockResult::HeldByThisThread:
      // Another database of this thread holds the pair and is between two of its operations, so
      // the files are as its last one left them: reading is safe, writing is not.
      if (kind == LockKind::Exclusive) return Taken::ThisThread;
      hold_ = Hold::Borrowed;
      break;
    case LockResult::Busy:
      // A lock this object held went with the change of kind.
      hold_ = Hold::None;
      return Taken::Elsewhere;
    case LockResult::Unavailable: hold_ = Hold::Unlocked; break;
  }
  return Taken::Held;
}

ReferenceDatabase::Locking ReferenceDatabase::lockFor(LockKind kind, Look look, Wait wait) {
  // A batch keeps what it has between appends, a lock or the files as they are without one.
  if (hold_ == Hold::Exclusive || (batch_ && hold_ == Hold::Unlocked)) return Locking::Held;
  if (kind == LockKind::Shared && (hold_ == Hold::Shared || hold_ == Hold::Borrowed)) {
    return Locking::Held;
  }
  // Once a reading run has given up waiting, its other reads do not wait again.
  if (readingGaveUp_ && readingDepth_ > 0) return Locking::Elsewhere;
  switch (takeLock(kind, wait)) {
    case Taken::ThisThread: return Locking::Busy;
    case Taken::Elsewhere:
      if (readingDepth_ > 0) readingGaveUp_ = true;
      return Locking::Elsewhere;
    case Taken::Held: break;
  }
  return refresh(look) == Refresh::Unreadable ? Locking::Unreadable : Locking::Held;
}

void ReferenceDatabase::unlockAfter() {
  if (batch_ && (hold_ == Hold::Exclusive || hold_ == Hold::Unlocked)) return;
  if (readingDepth_ > 0 && hold_ != Hold::Exclusive) return;
  releaseLock();
}

void ReferenceDatabase::releaseLock() {
  if (referenceFile_ && (hold_ == Hold::Shared || hold_ == Hold::Exclusive)) {
    referenceFile_->unlock();
  }
  hold_ = Hold::None;
}

bool ReferenceDatabase::readDiskState(DiskState& disk) {
  if (!readExactly(*referenceFile_, kCount, disk.counts.data(), disk.counts.size())) return false;
  auto size = referenceFile_->size();
  if (!size) return false;
  disk.referenceSize = *size;
  disk.keyLinked = keyFile_->linked();
  disk.valid = true;
  return true;
}

// Under the lock: when the files are not as this object last left them, another writer has been
// at work (or a write of this object failed half way). Read the headers again, finish a write
// that a crash cut off if the files prove it, and forget the key window and the read-ahead.
ReferenceDatabase::Refresh ReferenceDatabase::refresh(Look look) {
  if (look == Look::Quick) {
    auto size = referenceFile_->size();
    // Where the map shows the counts at no cost they are looked at too: a write that took the
    // place of a cut-off tail may have left the file as long as it was.
    if (size && disk_.valid && *size == disk_.referenceSize &&
        (!mapped_ || referenceMap_.size() < kSharedEnd ||
         std::memcmp(referenceMap_.data() + kCount, disk_.counts.data(), disk_.counts.size()) ==
             0)) {
      return Refresh::Same;
    }
  }
  DiskState now;
  const bool looked = readDiskState(now);
  const bool keyReplaced = looked && !now.keyLinked;
  if (looked && !keyReplaced && disk_.valid && now == disk_) return Refresh::Same;

  if (keyReplaced) {
    dropReadAhead();  // nothing may look at the old file's map once it goes
    // Repaired by another program: the name leads to a new key file.
    if (auto again =
            fileSystem_.open(keyName_, keyWritable_ ? OpenMode::ReadWrite : OpenMode::Read)) {
      keyFile_ = std::move(again);
    }
    now.keyLinked = keyFile_->linked();
  }
  dropReadAhead();
  foreignChange_ = true;
  recordsEnd_ = 0;
  if (!readHeaders()) {
    disk_.valid = false;
    return Refresh::Unreadable;
  }
  if (!hasTitle(referenceHeader_, kReferenceTitle) || !hasTitle(keyHeader_, kKeyTitle)) {
    markDamaged("the header of one of its files is no longer there");
  } else if (!paired() && !settleInterruptedWrite(hold_ == Hold::Exclusive && writesAllowed())) {
    markDamaged("the headers of its two files no longer agree");
  }
  keyWindow_.fill(0);
  loadKeyWindow(windowFirst_);
  disk_ = looked ? now : DiskState{};
  return Refresh::Reloaded;
}

void ReferenceDatabase::markDamaged(const std::string& fault) {
  if (!damaged_) {
    tell("This database is damaged: " + fault + ".\nNothing more will be written to it.",
         referenceName_, MessageIcon::Exclamation);
  }
  damaged_ = true;
  readOnly_ = true;
  if (damage_.empty()) damage_ = fault;
}

void ReferenceDatabase::tell(std::string text, std::string caption, MessageIcon icon) {
  notices_.push_back({std::move(text), std::move(caption), icon});
}

// Messages wait for the user, so they are shown only once the pair is committed and free.
void ReferenceDatabase::speak() {
  if (notices_.empty()) return;
  if (pending_ > 0 && isOpen()) commitPending();
  releaseLock();
  std::vector<Notice> notices;
  notices.swap(notices_);
  for (const Notice& notice : notices) platform_.message(notice.text, notice.caption, notice.icon);
}

void ReferenceDatabase::beginReading() {
  if (readingDepth_++ == 0 && isOpen()) lockFor(LockKind::Shared, Look::Quick);
}

bool ReferenceDatabase::beginReadingIfFree() {
  if (readingDepth_ == 0 && isOpen() &&
      lockFor(LockKind::Shared, Look::Full, Wait::No) == Locking::Elsewhere) {
    return false;
  }
  ++readingDepth_;
  return true;
}

void ReferenceDatabase::endReading() {
  if (readingDepth_ == 0) return;
  if (--readingDepth_ == 0) {
    readingGaveUp_ = false;
    if (isOpen()) unlockAfter();
  }
}

bool ReferenceDatabase::changedOnDisk() {
  if (!isOpen()) return false;
  if (hold_ == Hold::None) {
    // A change that cannot be looked at now stays noted for the next look.
    if (lockFor(LockKind::Shared, Look::Full, Wait::No) == Locking::Elsewhere) return false;
    unlockAfter();
    speak();
  }
  const bool changed = foreignChange_;
  foreignChange_ = false;
  return changed;
}

// ---- reading ----

bool ReferenceDatabase::loadKeyWindow(unsigned first) {
  windowFirst_ = first;
  windowStale_ = false;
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
// after another, mostly in file order, so most reads cost no system call, and a record is read
// where it lies in the block. Every write drops it.
constexpr std::size_t kReadAhead = 32 * 1024;
const std::uint8_t* ReferenceDatabase::readAhead(std::uint64_t position, std::size_t want,
                                                 std::size_t& have) {
  auto inCache = [&] {
    return position >= cacheStart_ && position - cacheStart_ <= cacheLength_ &&
           (position - cacheStart_ + want <= cacheLength_ || cacheReachesEnd_);
  };
  if (!inCache()) {
    // Read ahead only when the reads walk forward; a jump elsewhere (a sorted bibliography, the
    // editor) takes just what it needs.
    const bool walking =
        position >= cacheStart_ && position - cacheStart_ <= cacheLength_ + kReadAhead;
    const std::size_t size = walking ? std::max(kReadAhead, want) : want;
    if (size > cacheCapacity_) {
      cache_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      cacheCapacity_ = size;
    }
    cacheStart_ = position;
    cacheLength_ = 0;
    std::ptrdiff_t got = -1;
    if (referenceFile_->seek(position)) got = referenceFile_->read(cache_.get(), size);
    if (got < 0) return nullptr;
    cacheLength_ = static_cast<std::size_t>(got);
    cacheReachesEnd_ = cacheLength_ < size;
  }
  std::size_t offset = static_cast<std::size_t>(position - cacheStart_);
  have = std::min(want, cacheLength_ - offset);
  return cache_.get() + offset;
}

void ReferenceDatabase::dropReadAhead() {
  cacheLength_ = 0;
  cacheStart_ = 0;
  cacheReachesEnd_ = false;
  snapshot_ = Snapshot{};
  mapped_ = false;
  referenceMap_ = {};
  keyMap_ = {};
  keyMapComplete_ = false;
}

// Under a lock: both files mapped at their sizes now. No writer of this program shortens either
// file below a size a reader has seen under the lock (a failed append cuts the reference file
// back only to where the append began), and a repair replaces the key file instead of changing
// it, so the maps stay whole for as long as they are used: only under the lock, and until the
// next look at the files finds them changed.
void ReferenceDatabase::mapFiles() {
  mapped_ = true;
  referenceMap_ =
      disk_.valid ? referenceFile_->map(disk_.referenceSize) : std::span<const std::uint8_t>{};
  auto keySize = keyFile_->size();
  keyMap_ = keySize ? keyFile_->map(*keySize) : std::span<const std::uint8_t>{};
  keyMapComplete_ = keyMap_.size() >= keyEntryOffset(count() + 1);
}

bool ReferenceDatabase::mapsUsable() const {
  return mapped_ && !batch_ &&
         (hold_ == Hold::Shared || hold_ == Hold::Exclusive || hold_ == Hold::Borrowed);
}

std::uint32_t ReferenceDatabase::keyPosition(unsigned n) {
  const unsigned first = kKeyWindowSize * ((n - 1) / kKeyWindowSize) + 1;
  if (mapsUsable() && keyMapComplete_) {
    // The window moves as it would, but its entries come from the map.
    if (first != windowFirst_) {
      windowFirst_ = first;
      windowStale_ = true;
    }
    return get32(keyMap_.data() + keyEntryOffset(n));
  }
  if (windowStale_) {
    keyWindow_.fill(0);
    loadKeyWindow(first);
  } else if (n < windowFirst_ || n >= windowFirst_ + kKeyWindowSize) {
    loadKeyWindow(first);
  }
  return keyWindow_[n - windowFirst_];
}

// ---- passes ----

void ReferenceDatabase::beginPass() { ++passDepth_; }

void ReferenceDatabase::endPass() {
  if (passDepth_ == 0) return;
  if (--passDepth_ == 0) {
    snapshot_ = Snapshot{};
    passLockedReads_ = 0;
  }
}

// Under the lock: the whole key table and the whole reference file, as they are now. Only a pair
// whose key file holds every entry is copied: with entries missing, what a read finds depends on
// the reads before it (the key window keeps what the missing entries do not overwrite).
bool ReferenceDatabase::takeSnapshot() {
  snapshot_ = Snapshot{};
  // Until the pair changes, a copy refused now would be refused again.
  snapshot_.refused = true;
  auto size = referenceFile_->size();
  if (!size || *size > passMemoryLimit_) return false;
  Snapshot taken;
  if (mapsUsable() && keyMapComplete_) {
    taken.keys.resize(count());
    for (unsigned n = 1; n <= count(); ++n) {
      taken.keys[n - 1] = get32(keyMap_.data() + keyEntryOffset(n));
    }
  } else {
    auto keys = readKeyEntries(*keyFile_, count());
    if (!keys || keys->size() < count()) return false;
    taken.keys = std::move(*keys);
  }
  taken.bytes.resize(static_cast<std::size_t>(*size));
  if (mapsUsable() && referenceMap_.size() == *size) {
    std::memcpy(taken.bytes.data(), referenceMap_.data(), referenceMap_.size());
  } else if (*size > 0 && (!referenceFile_->seek(0) ||
                           referenceFile_->read(taken.bytes.data(), taken.bytes.size()) !=
                               static_cast<std::ptrdiff_t>(taken.bytes.size()))) {
    return false;
  }
  if (mapsUsable() && referenceMap_.size() >= kHeaderSize) {
    // As the file holds them now, which a write finished only in memory may have left behind.
    taken.header = referenceMap_;
    std::memcpy(taken.counts.data(), referenceMap_.data() + kCount, taken.counts.size());
  }
  taken.valid = true;
  snapshot_ = std::move(taken);
  return true;
}

// Whether a read may take the copy of a pass without the lock: when no write has finished since
// the copy was taken. Every write of this program counts itself in the reference file's header
// (an append in its count, a replacement in its replacement count) once what it wrote can be
// found; until then a read from the copy comes before the write. The header is looked at
// through the map of the reference file, which no writer shortens, so the look costs no call to
// the system; where there is no map, the file's size tells instead, since every write grows the
// file before it changes anything a read can see. This object's own writes drop the copy.
bool ReferenceDatabase::readsUnlocked() {
  if (hold_ != Hold::None || passDepth_ == 0 || !snapshot_.valid || batch_) return false;
  if (snapshot_.header.size() >= kSharedEnd) {
    return std::memcmp(snapshot_.header.data() + kCount, snapshot_.counts.data(),
                       snapshot_.counts.size()) == 0;
  }
  auto size = referenceFile_->size();
  return size && *size == snapshot_.bytes.size();
}

const std::uint8_t* ReferenceDatabase::storedBytes(unsigned n, std::size_t want,
                                                   std::size_t& have) {
  have = 0;
  if (fromSnapshot_) {
    const std::uint64_t position = snapshot_.keys[n - 1];
    const std::size_t size = snapshot_.bytes.size();
    if (position < size) have = std::min(want, size - static_cast<std::size_t>(position));
    return have > 0 ? snapshot_.bytes.data() + position : nullptr;
  }
  const std::uint64_t position = keyPosition(n);
  if (mapsUsable() && !referenceMap_.empty()) {
    const std::size_t size = referenceMap_.size();
    if (position < size) have = std::min(want, size - static_cast<std::size_t>(position));
    return have > 0 ? referenceMap_.data() + position : nullptr;
  }
  return readAhead(position, want, have);
}

// ---- reading, record by record ----

// Takes the lock a read needs and maps the files under it. In a pass whose reads take a lock of
// their own, one of them copies the pair for the others, once enough of them have come to make
// the copy worth its cost.
ReferenceDatabase::Locking ReferenceDatabase::lockForRead() {
  const bool ownLock = hold_ == Hold::None;
  const Locking locking = lockFor(LockKind::Shared, Look::Quick);
  if (locking == Locking::Elsewhere) return locking;
  if (!mapped_ && hold_ != Hold::None && hold_ != Hold::Unlocked) mapFiles();
  constexpr unsigned kReadsBeforeCopy = 64;
  if (ownLock && passDepth_ > 0 && !batch_ && !snapshot_.valid && !snapshot_.refused &&
      ++passLockedReads_ >= kReadsBeforeCopy) {
    takeSnapshot();
  }
  return locking;
}

Status ReferenceDatabase::readFields(unsigned n, ReferenceRecord& record,
                                     std::string_view selection) {
  if (!isOpen()) {
    record.clearReference();
    return Status::failed(Status::Code::Degenerate, "the database is not open", n);
  }
  if (readsUnlocked() && n >= 1 && n <= count()) {
    // Read from the copy without the lock. Only a read that will succeed is done this way; any
    // other is done again under the lock, where a closer look may find the pair changed.
    std::size_t have = 0;
    fromSnapshot_ = true;
    const std::uint8_t* stored = storedBytes(n, kFirstRead, have);
    fromSnapshot_ = false;
    ParsedRecord parsed = parseRecord(stored, have, n);
    const unsigned wanted = selectedFields(selection);
    if (parsed.head == Status::Code::Ok && (parsed.broken & wanted) == 0) {
      fillFields(record, stored, parsed, wanted);
      setNumberText(record, n);
      return Status::done(n);
    }
  }
  if (lockForRead() == Locking::Elsewhere) {
    record.clearReference();
    speak();
    return Status::failed(Status::Code::Busy,
                          lockBusyText(referenceName_, referenceFile_->lockHolder()), n);
  }
  // Reads see a batch's references before they are committed, so they are written first.
  writeUnwritten();
  const std::size_t earlier = notices_.size();
  Status result = readLocked(n, record, selection);
  if (!result.ok()) {
    const std::size_t told = notices_.size();
    if (refresh(Look::Full) == Refresh::Reloaded) {
      // The quick look missed a change (a key file replaced by a repair): read again.
      notices_.erase(notices_.begin() + static_cast<std::ptrdiff_t>(earlier),
                     notices_.begin() + static_cast<std::ptrdiff_t>(told));
      if (!mapped_ && hold_ != Hold::None && hold_ != Hold::Unlocked) mapFiles();
      result = readLocked(n, record, selection);
    }
  }
  unlockAfter();
  speak();
  return result;
}

Status ReferenceDatabase::readLocked(unsigned n, ReferenceRecord& record,
                                     std::string_view selection) {
  auto degenerate = [&] {
    std::string text = "Reference #" + std::to_string(n);
    tell(text, "Degenerate Reference File");
    return Status::failed(Status::Code::Degenerate, std::move(text), n);
  };
  if (n < 1 || n > count()) {
    record.clearReference();
    return degenerate();
  }
  std::size_t have = 0;
  const std::uint8_t* stored = storedBytes(n, kFirstRead, have);
  const ParsedRecord parsed = parseRecord(stored, have, n);
  if (parsed.unreadable) tell("whichRefFile", "fread() Error");
  if (parsed.head == Status::Code::WrongNumber) {
    return Status::failed(Status::Code::WrongNumber,
                          "the record at the key position of reference " + std::to_string(n) +
                              " is another reference's",
                          n);
  }
  if (parsed.head != Status::Code::Ok) return degenerate();

  const unsigned wanted = selectedFields(selection);
  const unsigned broken = parsed.broken & wanted;
  if (broken == 0) {
    fillFields(record, stored, parsed, wanted);
    setNumberText(record, n);
    return Status::done(n);
  }
  // The fields before the first broken one are read; then the read fails.
  const unsigned firstBroken = broken & (~broken + 1u);
  fillFields(record, stored, parsed, wanted & (firstBroken - 1u));
  return degenerate();
}

bool ReferenceDatabase::storedTexts(unsigned n, RecordTexts& texts) {
  // While a batch holds references it has not written, reads go through read(), which
  // writes them first.
  if (!isOpen() || n < 1 || !unwrittenRecords_.empty()) return false;
  if (readsUnlocked()) {
    fromSnapshot_ = true;
    const bool viewed = viewLocked(n, texts);
    fromSnapshot_ = false;
    return viewed;
  }
  if (lockForRead() == Locking::Elsewhere) {
    speak();
    return false;
  }
  const bool viewed = viewLocked(n, texts);
  unlockAfter();
  speak();
  return viewed;
}

void ReferenceDatabase::prefetch(unsigned n) {
  if (!isOpen() || n < 1 || n > count()) return;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::uint64_t position = 0;
  if (snapshot_.valid && snapshot_.keys.size() >= n) {
    bytes = snapshot_.bytes.data();
    size = snapshot_.bytes.size();
    position = snapshot_.keys[n - 1];
  } else if (mapsUsable() && keyMapComplete_ && !referenceMap_.empty()) {
    bytes = referenceMap_.data();
    size = referenceMap_.size();
    position = get32(keyMap_.data() + keyEntryOffset(n));
  }
  if (!bytes || position >= size) return;
  // The head of the record and the texts after it: a typical record takes a few cache lines.
  constexpr std::size_t kLine = 64, kLines = 5;
  for (std::size_t i = 0; i < kLines && position + i * kLine < size; ++i) {
    __builtin_prefetch(bytes + position + i * kLine);
  }
}

bool ReferenceDatabase::viewLocked(unsigned n, RecordTexts& texts) {
  if (n > count()) return false;
  std::size_t have = 0;
  const std::uint8_t* record = storedBytes(n, kFirstRead, have);
  const ParsedRecord parsed = parseRecord(record, have, n);
  if (parsed.head != Status::Code::Ok || parsed.broken != 0) return false;
  // A text with a NUL inside reads, as in memory, up to that NUL. A record as this program
  // writes it has no NUL but the one after each text, so they are counted first.
  const std::size_t nuls =
      countZeroBytes(record + parsed.start[0], parsed.start[9] - parsed.start[0]);
  std::size_t ended = 0;
  for (int i = 0; i < 9; ++i) ended += record[kLengths + i] > 0;
  for (int i = 0; i < 10; ++i) {
    const char* text = reinterpret_cast<const char*>(record) + parsed.start[i];
    const std::size_t length = parsed.length[i];
    texts.field[i] = std::string_view(text, nuls == ended ? length : ::strnlen(text, length));
  }
  texts.oem = true;
  return true;
}

// ---- writing ----

// The texts are taken straight from the record image and converted where they land.
void ReferenceDatabase::appendStoredRecord(std::string& out, const ReferenceRecord& ref,
                                           std::uint16_t number) {
  const std::uint8_t* image = ref.recordBlock().data();
  std::array<std::size_t, 10> lengths{};
  std::size_t size = kTexts;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    lengths[i] = ::strnlen(reinterpret_cast<const char*>(image + kFields[i].offset),
                           kFields[i].capacity - 1);
    size += lengths[i] + 1;
  }
  const std::size_t start = out.size();
  out.resize(start + size);  // zeros: the two bytes after the lengths, and every NUL
  auto* record = reinterpret_cast<std::uint8_t*>(out.data() + start);
  record[kMarker] = kMarkerValue;
  put16(record + kNumber, number);
  record[kTable] = 1;
  for (std::size_t i = 0; i < 9; ++i)
    record[kLengths + i] = static_cast<std::uint8_t>(lengths[i] + 1);
  std::uint8_t* text = record + kTexts;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::memcpy(text, image + kFields[i].offset, lengths[i]);
    text += lengths[i] + 1;
  }
  // The NULs between the texts are the same in both character sets.
  ansiToOemInPlace(reinterpret_cast<char*>(record + kTexts), size - kTexts);
}

bool ReferenceDatabase::writeHeaderValue(File& file, Header& copy, std::size_t offset,
                                         std::uint16_t value) {
  std::uint8_t bytes[2];
  put16(bytes, value);
  if (!writeAt(file, offset, bytes, sizeof bytes) || !file.commit()) return false;
  put16(copy.data() + offset, value);
  return true;
}

// Writes a header value into the reference file, then into the key file, each committed. When
// either write fails, what was written is put back, so the pair stays paired if it can.
ReferenceDatabase::Raise ReferenceDatabase::raiseInBothHeaders(std::size_t offset,
                                                               std::uint16_t from,
                                                               std::uint16_t to) {
  Raise raise;
  if (!writeHeaderValue(*referenceFile_, referenceHeader_, offset, to)) {
    raise.failed = referenceFile_.get();
    raise.undone = writeHeaderValue(*referenceFile_, referenceHeader_, offset, from);
  } else if (!writeHeaderValue(*keyFile_, keyHeader_, offset, to)) {
    raise.failed = keyFile_.get();
    raise.undone = writeHeaderValue(*referenceFile_, referenceHeader_, offset, from) &&
                   writeHeaderValue(*keyFile_, keyHeader_, offset, from);
  }
  if (raise.failed) {
    // What the disk holds is known again only after the next look at it.
    put16(referenceHeader_.data() + offset, from);
    put16(keyHeader_.data() + offset, from);
    disk_.valid = false;
  }
  return raise;
}

const std::string& ReferenceDatabase::nameOf(const File* file) const {
  return file == keyFile_.get() ? keyName_ : referenceName_;
}

Status ReferenceDatabase::writeFailed(const std::string& file) {
  std::string text = "Writing to this file failed.\nThe reference was not saved.";
  tell(text, file, MessageIcon::Exclamation);
  return Status::failed(Status::Code::Failed, std::move(text));
}

Status ReferenceDatabase::failure(std::size_t noticesBefore, unsigned n) const {
  return Status::failed(
      Status::Code::Failed,
      notices_.size() > noticesBefore ? notices_.back().text : "The reference was not saved.", n);
}

// The write failed and so did putting the files back: the reference is there if the last write
// reached the disk after all. Saying so keeps a retry from storing it twice.
Status ReferenceDatabase::mayHaveBeenStored(const std::string& file, unsigned first,
                                            unsigned last) {
  std::string which = numbers(first, last);
  std::string text = "Writing to this file failed, and so did undoing the write.\n" +
                     std::string(first == last ? "The reference" : "The references") +
                     " may have been stored as " + which + ": look at " + which +
                     " before you save again.";
  tell(text, file, MessageIcon::Exclamation);
  return Status::failed(Status::Code::Failed, std::move(text), first);
}

Status ReferenceDatabase::append(const ReferenceRecord& record) {
  return write(WRITE_APPEND, 0, record);
}

Status ReferenceDatabase::replace(unsigned n, const ReferenceRecord& record) {
  return write(WRITE_REPLACE, n, record);
}

Status ReferenceDatabase::write(WriteMode mode, unsigned n, const ReferenceRecord& record) {
  dropReadAhead();
  const Status readOnly = Status::failed(Status::Code::ReadOnly, "the database is read-only", n);
  if (!isOpen()) {
    Status failed = writeFailed(referenceName_);
    speak();
    return failed;
  }
  if (!writesAllowed()) return readOnly;
  Status result;
  switch (lockFor(LockKind::Exclusive)) {
    case Locking::Busy: {
      std::string text =
          "Another window of this program is working on this database.\nThe reference was not "
          "saved; save it again when that work is done.";
      tell(text, referenceName_, MessageIcon::Exclamation);
      result = Status::failed(Status::Code::Failed, std::move(text), n);
      break;
    }
    case Locking::Elsewhere: {
      std::string text = lockBusyText("This database", referenceFile_->lockHolder()) +
                         ".\nThe reference was not saved; save it again once it is free.";
      tell(text, referenceName_, MessageIcon::Exclamation);
      result = Status::failed(Status::Code::Busy, std::move(text), n);
      break;
    }
    case Locking::Unreadable: result = writeFailed(referenceName_); break;
    case Locking::Held:
      if (!writesAllowed()) {
        result = readOnly;  // found damaged just now; the user has been told
      } else if (mode == WRITE_APPEND) {
        result = appendLocked(record);
      } else {
        result = replaceLocked(n, record);
      }
      break;
  }
  unlockAfter();
  speak();
  return result;
}

// A crash that cut an append or a replacement off leaves the start of its record (or whole
// records nothing points at yet) after the last record that anything points at. A new record
// written after them would leave those bytes between two records for ever, so it goes where they
// begin. The look costs a read of the key entries, and is made only when the file's size is not
// the one this object last knew it to end at.
std::optional<std::uint64_t> ReferenceDatabase::endForNewRecord() {
  auto size = referenceFile_->size();
  if (!size || *size == recordsEnd_ || hold_ != Hold::Exclusive) return size;
  // A new copy always goes past every older one, so the record the greatest key entry points at
  // ends the records that anything points at.
  std::uint64_t end = kHeaderSize;
  if (const unsigned n = count(); n > 0) {
    auto entries = readKeyEntries(*keyFile_, n);
    if (!entries || entries->size() < n) return size;
    auto last = std::max_element(entries->begin(), entries->end());
    auto record =
        liveRecordAt(*referenceFile_, *last, static_cast<unsigned>(last - entries->begin()) + 1);
    // A pair not as this program leaves it is left as it is.
    if (!record) return size;
    end = record->position + record->length;
  }
  if (end > *size) return size;
  if (end < *size) {
    if (!referenceFile_->truncate(end)) return size;
    dropReadAhead();
    disk_.valid = false;
  }
  recordsEnd_ = end;
  return end;
}

// The record goes to the end of the reference file and its key entry into place before either
// count is raised: until then nothing points at the new data. Outside a batch the three are
// committed at once; in one, at the batch's next commit.
Status ReferenceDatabase::appendLocked(const ReferenceRecord& record) {
  const std::size_t noticesBefore = notices_.size();
  const unsigned oldCount = count();
  if (oldCount >= kMaxReferences) {
    tell(
        "This database already holds 65535 references, the most a database can "
        "hold.\nThe reference was not added.",
        referenceName_, MessageIcon::Exclamation);
    return failure(noticesBefore);
  }
  const auto n = static_cast<std::uint16_t>(oldCount + 1);
  // In a batch the records gathered so far end where the file will.
  std::optional<std::uint64_t> end;
  if (!unwrittenRecords_.empty()) {
    end = unwrittenStart_ + unwrittenRecords_.size();
  } else {
    end = endForNewRecord();
  }
  if (!end) return writeFailed(referenceName_);
  // In a batch the record goes straight to the others gathered since the last write.
  std::string& records = batch_ ? unwrittenRecords_ : record_;
  if (!batch_) record_.clear();
  const std::size_t from = records.size();
  appendStoredRecord(records, record, n);
  if (*end + (records.size() - from) > 0xFFFFFFFFull) {
    records.resize(from);
    tell(
        "The reference file has reached its largest size.\nThe reference was "
        "not added.",
        referenceName_, MessageIcon::Exclamation);
    return failure(noticesBefore);
  }
  const auto position = static_cast<std::uint32_t>(*end);

  std::uint8_t entry[kKeyEntrySize];
  put32(entry, position);
  if (batch_) {
    if (from == 0) {
      unwrittenStart_ = position;
      unwrittenFirst_ = n;
    }
    unwrittenKeys_.append(reinterpret_cast<const char*>(entry), sizeof entry);
  } else {
    if (!writeAt(*referenceFile_, position, record_.data(), record_.size())) {
      referenceFile_->truncate(position);
      return writeFailed(referenceName_);
    }
    if (!writeAt(*keyFile_, keyEntryOffset(n), entry, sizeof entry)) {
      referenceFile_->truncate(position);
      return writeFailed(keyName_);
    }
  }
  if (pending_ == 0) {
    pendingFirst_ = n;
    pendingStart_ = position;
  }
  ++pending_;
  // In memory the new reference counts at once; on the disk, from the commit on.
  put16(referenceHeader_.data() + kCount, n);
  put16(keyHeader_.data() + kCount, n);
  if (n >= windowFirst_ && n < windowFirst_ + kKeyWindowSize)
    keyWindow_[n - windowFirst_] = position;
  if (!batch_) return commitPending() ? Status::done(n) : failure(noticesBefore);
  // What is gathered goes to the file in pieces of a bounded size, however fast the appends come.
  if (unwrittenRecords_.size() >= kUnwrittenMost && !writeUnwritten()) {
    return failure(noticesBefore);
  }
  if (Status committed = commitBatchIfDue(); !committed.ok()) return committed;
  return Status::done(n);
}

// Commits the references appended since the last commit: both files first, then the count in
// each header. A failure undoes them all, or says that they may have been stored when even that
// fails.
// Takes back the references appended since the last commit: the reference file is cut where
// the first of them began, and the counts in memory go back.
bool ReferenceDatabase::undoPending(const std::string& file, unsigned first, unsigned last) {
  const auto committed = static_cast<std::uint16_t>(first - 1);
  pending_ = 0;
  unwrittenRecords_.clear();
  unwrittenKeys_.clear();
  referenceFile_->truncate(pendingStart_);
  put16(referenceHeader_.data() + kCount, committed);
  put16(keyHeader_.data() + kCount, committed);
  disk_.valid = false;
  tell("Writing to this file failed.\n" +
           std::string(first == last ? "The reference was not saved."
                                     : "References " + std::to_string(first) + " to " +
                                           std::to_string(last) + " were not saved."),
       file, MessageIcon::Exclamation);
  return false;
}

bool ReferenceDatabase::writeUnwritten() {
  if (unwrittenRecords_.empty()) return true;
  const unsigned first = pendingFirst_, last = pendingFirst_ + pending_ - 1;
  if (!writeAt(*referenceFile_, unwrittenStart_, unwrittenRecords_.data(),
               unwrittenRecords_.size())) {
    return undoPending(referenceName_, first, last);
  }
  if (!writeAt(*keyFile_, keyEntryOffset(unwrittenFirst_), unwrittenKeys_.data(),
               unwrittenKeys_.size())) {
    return undoPending(keyName_, first, last);
  }
  recordsEnd_ = unwrittenStart_ + unwrittenRecords_.size();
  unwrittenRecords_.clear();
  unwrittenKeys_.clear();
  // The commit at the end of the batch then finds most of it on the disk already.
  referenceFile_->startWriteback();
  return true;
}

bool ReferenceDatabase::commitPending() {
  if (pending_ == 0) return true;
  if (!writeUnwritten()) return false;
  const unsigned first = pendingFirst_;
  const unsigned last = first + pending_ - 1;
  const auto committed = static_cast<std::uint16_t>(first - 1);
  pending_ = 0;
  auto undo = [&](const std::string& file) { return undoPending(file, first, last); };
  if (!referenceFile_->commit()) return undo(referenceName_);
  if (!keyFile_->commit()) return undo(keyName_);
  Raise raise = raiseInBothHeaders(kCount, committed, static_cast<std::uint16_t>(last));
  if (raise.failed) {
    if (raise.undone) return undo(nameOf(raise.failed));
    mayHaveBeenStored(nameOf(raise.failed), first, last);
    return false;
  }
  readDiskState(disk_);
  recordsEnd_ = disk_.referenceSize;
  lastCommit_ = std::chrono::steady_clock::now();
  return true;
}

// The new copy is written and committed, then its key entry; only then is the old copy made
// unreadable and the replacement counted.
Status ReferenceDatabase::replaceLocked(unsigned n, const ReferenceRecord& ref) {
  const std::size_t noticesBefore = notices_.size();
  if (!commitPending()) return failure(noticesBefore, n);
  if (n < 1 || n > count()) return writeFailed(referenceName_);
  std::uint8_t oldEntry[kKeyEntrySize];
  if (!readExactly(*keyFile_, keyEntryOffset(n), oldEntry, sizeof oldEntry)) {
    return writeFailed(keyName_);
  }
  const std::uint32_t oldPosition = get32(oldEntry);
  // Only the old copy of n may be retired: zeroing whatever else the key entry points at could
  // make another reference unreadable.
  std::uint8_t oldHead[kLengths];
  if (!readExactly(*referenceFile_, oldPosition, oldHead, sizeof oldHead)) {
    if (!referenceFile_->size()) return writeFailed(referenceName_);
    oldHead[kMarker] = 0;
  }
  if (oldHead[kMarker] != kMarkerValue || get16(oldHead + kNumber) != n || oldHead[kTable] != 1) {
    tell("Reference #" + std::to_string(n) +
             " cannot be replaced: the key file does not point at its stored copy.\nThe "
             "database is damaged; nothing was written. \"qrvex check\" names the faults; "
             "\"qrvex repair\" rebuilds the key file.",
         referenceName_, MessageIcon::Exclamation);
    return failure(noticesBefore, n);
  }
  auto end = endForNewRecord();
  if (!end) return writeFailed(referenceName_);
  std::string record;
  appendStoredRecord(record, ref, static_cast<std::uint16_t>(n));
  if (*end + record.size() > 0xFFFFFFFFull) {
    tell(
        "The reference file has reached its largest size.\nThe reference was "
        "not saved.",
        referenceName_, MessageIcon::Exclamation);
    return failure(noticesBefore, n);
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
    disk_.valid = false;
    if (writeAt(*keyFile_, keyEntryOffset(n), oldEntry, sizeof oldEntry) && keyFile_->commit()) {
      referenceFile_->truncate(position);
      return writeFailed(keyName_);
    }
    return mayHaveBeenStored(keyName_, n, n);
  }
  if (n >= windowFirst_ && n < windowFirst_ + kKeyWindowSize)
    keyWindow_[n - windowFirst_] = position;

  // The new copy is live; what follows only retires the old one and counts the replacement.
  auto savedAnyway = [&](const std::string& file) {
    disk_.valid = false;
    tell(
        "Writing to this file failed after the reference was saved.\n"
        "The reference is stored; its old copy may not be retired.",
        file, MessageIcon::Exclamation);
    return failure(noticesBefore, n);
  };
  const std::uint8_t zeros[kSupersededSpan] = {};
  const auto superseded = static_cast<std::uint16_t>(supersededCount());
  if (!writeAt(*referenceFile_, std::uint64_t{oldPosition} + kNumber, zeros, sizeof zeros)) {
    return savedAnyway(referenceName_);
  }
  Raise raise =
      raiseInBothHeaders(kSuperseded, superseded, static_cast<std::uint16_t>(superseded + 1));
  if (raise.failed) return savedAnyway(nameOf(raise.failed));
  readDiskState(disk_);
  recordsEnd_ = disk_.referenceSize;
  return Status::done(n);
}

// ---- batches ----

void ReferenceDatabase::beginBatch() {
  batch_ = true;
  lastCommit_ = std::chrono::steady_clock::now();
}

Status ReferenceDatabase::commitBatchIfDue() {
  if (!batch_ || pending_ == 0 || !isOpen()) return {};
  if (std::chrono::steady_clock::now() - lastCommit_ < kBatchCommitInterval) return {};
  const std::size_t noticesBefore = notices_.size();
  const Status committed = commitPending() ? Status() : failure(noticesBefore);
  lastCommit_ = std::chrono::steady_clock::now();
  // Other programs waiting for the pair get their turn now; the next append takes it back.
  const bool locked = hold_ == Hold::Exclusive;
  releaseLock();
  if (locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  speak();
  return committed;
}

Status ReferenceDatabase::endBatch() {
  const std::size_t noticesBefore = notices_.size();
  const Status committed = !isOpen() || commitPending() ? Status() : failure(noticesBefore);
  batch_ = false;
  if (isOpen()) unlockAfter();
  speak();
  return committed;
}

}  // namespace quorvex
