// One open database pair: the reference file, which only ever grows by appended records, and the
// key file, a table of the positions of the live copies by reference number.
//
// Reading a reference costs one read of its key entry block (1000 entries at a time, kept in
// keyWindow) and, for a run of reads in file order, a share of one read-ahead block of the
// reference file; a pass over many references in any order reads the two files once. Every write is
// ordered so that a crash at any point leaves a pair that opens with every committed reference
// intact: new data is written and committed before anything points to it. open() finishes a write
// that a crash cut off between the two headers, but only where the files prove it; any other
// disagreement is refused.
//
// Several databases may be open on one pair at once, in this program and in others: each write
// holds an exclusive lock on the pair, each read a shared one, and under the lock the object
// first looks whether another writer has changed the pair and, if so, reloads what it keeps in
// memory. Numbers are handed out from the count on the disk, never from a copy in memory. A lock
// that another program holds is waited for as the platform says (Platform::waitForLock), never
// without end; when the wait is given up, the operation fails: open() with OPEN_BUSY, a read or
// a write with Status::Code::Busy (a write after a message).
//
// An append, or a replacement, that a crash cut off leaves bytes at the end of the reference file
// that nothing points at. The next write of a new record goes where they begin, over them, so
// that no span of bytes without a record is ever left between two records.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Database.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

// The header both files begin with; all numbers little-endian.
namespace db_layout {
inline constexpr std::size_t kHeaderSize = 100;
inline constexpr std::size_t kTitle = 0, kTitleSize = 21;
inline constexpr std::size_t kMagic = 21;       // 16-bit 6666
inline constexpr std::size_t kPairing = 23;     // 32-bit pairingNumber
inline constexpr std::size_t kMagic250 = 27;    // 16-bit 250
inline constexpr std::size_t kMagic2000 = 29;   // 16-bit 2000
inline constexpr std::size_t kCount = 31;       // 16-bit referenceCount
inline constexpr std::size_t kSuperseded = 33;  // 16-bit supersededCount
inline constexpr std::size_t kSharedEnd = 35;   // bytes 21..34 are the same in both files
inline constexpr std::string_view kReferenceTitle{"QRVEX Reference File\0", 21};
inline constexpr std::string_view kKeyTitle{"QRVEX Key File      \0", 21};

// A stored record in the reference file.
inline constexpr std::size_t kMarker = 0;   // always 7
inline constexpr std::size_t kNumber = 1;   // 16-bit; 0 in a superseded copy
inline constexpr std::size_t kTable = 3;    // the constant 1, then the nine lengths, then 0
inline constexpr std::size_t kLengths = 4;  // T A J V G Y C E P: text length + 1 each
inline constexpr std::size_t kTexts = 15;
inline constexpr std::size_t kSupersededSpan = 14;  // bytes 1..14 zeroed in a superseded copy
inline constexpr std::uint8_t kMarkerValue = 7;

// The key entry of reference n: a 32-bit position at 100 + 4 (n - 1) of the key file.
inline constexpr std::size_t kKeyEntrySize = 4;
inline constexpr std::size_t kKeyWindowSize = 1000;
inline constexpr unsigned kMaxReferences = 65535;  // the 16-bit count
inline constexpr std::size_t kMaxNameLength = 80;
}  // namespace db_layout

// How an open pair may be used.
enum class Access {
  ReadWrite,  // reads and writes; opening may finish an interrupted write on the disk
  Read,       // reads only: nothing is ever written, an interrupted write is finished in memory
};

class ReferenceDatabase final : public Database {
 public:
  using Header = std::array<std::uint8_t, db_layout::kHeaderSize>;

  // A database that is not yet named or open. It speaks to the user through platform, and
  // reaches its files through fileSystem.
  explicit ReferenceDatabase(Platform& platform, FileSystem& fileSystem = systemFileSystem());
  ~ReferenceDatabase() override;

  // Names and opens an existing pair; the open() result. On a negative result the names are
  // emptied, so fileName() is empty.
  int makeForExisting(std::string_view name, Access access = Access::ReadWrite);
  // Names, creates and opens a new pair; 0 when it is open, otherwise the create() or open()
  // result with the names emptied.
  int makeForNew(std::string_view name);

  // True when, during the last open, either file could only be opened for reading, or the pair
  // was found damaged.
  bool isReadOnly() const override { return readOnly_; }
  int setFileNames(std::string_view name) override;
  std::string fileName() const override;
  unsigned count() const override;
  int create() override;
  // Opens for reading and writing: open(Access::ReadWrite).
  int open() override;
  // Opens the pair: OPEN_OK, OPEN_READ_ONLY or a negative OpenResult with both files closed.
  // When the two headers disagree, the pair opens only if they are the two halves of a write of
  // this program that was cut off, proven by the files (for a count, the key entry of every new
  // number and the whole record it points at, the last one ending the reference file; for a
  // replacement, the new copy live at the end, and at most one older copy of its number not yet
  // retired); the write is then finished -- that older copy retired, the header left behind
  // brought level -- on the disk unless access is Read or a file could only be opened for
  // reading, in memory otherwise. Anything else is OPEN_KEY_MISMATCH. A pair whose key file
  // holds fewer entries than its count, or entries that point outside the reference file, is
  // damaged: it opens read-only (OPEN_READ_ONLY) after a warning that names the first fault, so
  // that no write can lose what is still readable.
  int open(Access access);
  void close() override;
  // beginReading() only if the pair's lock can be had now, looking at the files as closely as
  // changedOnDisk() does: false, with nothing held and no reading run begun, when another program
  // holds it (a window that refreshes itself on a timer comes back later instead of waiting).
  bool beginReadingIfFree();
  // As Database::readFields, under a shared lock on the pair (or the one a reading run or a
  // batch holds). The messages of a failed read are shown after the lock is given up.
  Status readFields(unsigned n, ReferenceRecord& record, std::string_view selection) override;
  // As Database::append and Database::replace, under an exclusive lock on the pair. ReadOnly,
  // with nothing written, on a read-only or damaged pair or one opened with Access::Read. Failed,
  // after a message, when another database of this program on this thread holds the pair (a
  // batch or a reading run in progress), when a replacement's old copy is not where the key
  // file says (the pair is damaged), or when the files cannot be written; if undoing a failed
  // write fails too, the message says that the reference may have been stored, and under which
  // number.
  Status append(const ReferenceRecord& record) override;
  Status replace(unsigned n, const ReferenceRecord& record) override;
  void beginReading() override;
  void endReading() override;
  // As Database::storedTexts, under the lock as a read takes it.
  bool storedTexts(unsigned n, RecordTexts& texts) override;
  // As Database::prefetch, from the maps of the files held under the lock or the copy of a pass.
  void prefetch(unsigned n) override;
  // As Database::beginPass: the first read of a pass takes a copy of the key table and the
  // reference file under one shared lock (when the file is no larger than passMemoryLimit());
  // every later read of the pass looks at the reference file's size and, while it is the same,
  // reads from the copy without a lock, since every write of this program grows the reference
  // file before it changes a byte that a reader could see. A pair that has changed is read
  // again, under the lock, into a new copy.
  void beginPass() override;
  void endPass() override;
  // The largest reference file a pass copies; a larger one is read record by record under the
  // lock, as outside a pass.
  std::size_t passMemoryLimit() const { return passMemoryLimit_; }
  void setPassMemoryLimit(std::size_t bytes) { passMemoryLimit_ = bytes; }

  // Batched appends, for an import. Between beginBatch() and endBatch(), appends keep the
  // exclusive lock and are not committed one by one: the batch commits when it ends, and
  // whenever its last commit is a second old (checked by every append, and by
  // commitBatchIfDue() for a caller that works a while between appends). At each of those
  // commits the lock is given up for a moment, so other programs wait at most about a second,
  // and numbering goes on from the count on the disk. A crash at any point leaves a pair that
  // opens with every reference committed before the batch and a prefix of those appended in it.
  // Reads see the uncommitted references too; a replacement commits them first. Batches do not
  // nest; close() ends one.
  void beginBatch() override;
  // Commits if the last commit is a second old or more. Failed when that commit failed: the user
  // has been told, and count() is what the pair holds.
  Status commitBatchIfDue() override;
  // Commits what is left and ends the batch. Failed when a commit failed (the user has been told
  // which references were not stored, or may have been); count() is what the pair holds.
  Status endBatch() override;

  // True when another writer -- another database object, in this program or another -- has
  // changed the pair (its count, its replacement count, the size of the reference file, or its
  // key file, which a repair replaces) since the last call of changedOnDisk(), or since open()
  // for the first; the object has then reloaded everything it keeps in memory, so count() and
  // every read give what the pair holds now. A change noticed by a read or write in between is
  // remembered for the next call. Writes of this object never count. A window calls it when it
  // comes to the front, or on a timer, and rebuilds its lines when it is true. It never waits for
  // a lock another program holds: it is false then, and the change is seen by a later call.
  bool changedOnDisk();

  // True when the pair was found damaged, by open() or since; damage() names the first fault.
  bool isDamaged() const { return damaged_; }
  const std::string& damage() const { return damage_; }

  // The number of replacements so far.
  unsigned supersededCount() const;
  const std::string& referenceFileName() const { return referenceName_; }
  const std::string& keyFileName() const { return keyName_; }
  // The first reference number whose key entry keyWindow holds.
  unsigned keyWindowFirst() const { return windowFirst_; }

 private:
  // What this object holds of the pair's lock.
  enum class Hold {
    None,
    Shared,
    Exclusive,
    Borrowed,  // another database on this thread holds the lock, and is between two operations
    Unlocked,  // the file system has no locks: every operation looks afresh
  };
  // What the cheap look at the files sees: the counts in the reference header, its size, and
  // whether the key file is still the one named.
  struct DiskState {
    std::array<std::uint8_t, 4> counts{};
    std::uint64_t referenceSize = 0;
    bool keyLinked = true;
    bool valid = false;
    bool operator==(const DiskState&) const = default;
  };
  struct Notice {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };

  enum class Locking {
    Held,        // held, and the view of the pair is current
    Busy,        // another database of this thread holds the pair
    Elsewhere,   // another program held it as long as the wait allowed; nothing is held
    Unreadable,  // held, but the files could not be read to bring the view up to date
  };
  enum class Taken { Held, ThisThread, Elsewhere };
  // Whether a lock request waits for another program as the platform says, or not at all.
  enum class Wait { AsPlatformSays, No };

  bool isOpen() const { return referenceFile_ && keyFile_; }
  bool writesAllowed() const { return access_ == Access::ReadWrite && !readOnly_; }
  Taken takeLock(LockKind kind, Wait wait = Wait::AsPlatformSays);
  // How closely to look at the files on taking the lock. Every change of this program grows the
  // reference file or replaces the key file, and a read that meets neither reads a consistent
  // pair, so a read looks only at the reference file's size (and looks again closely when it
  // fails); a write and changedOnDisk() look at everything.
  enum class Look { Quick, Full };
  enum class Refresh { Same, Reloaded, Unreadable };
  Locking lockFor(LockKind kind, Look look = Look::Full, Wait wait = Wait::AsPlatformSays);
  void unlockAfter();
  void releaseLock();
  bool readDiskState(DiskState& state);
  Refresh refresh(Look look);
  bool readHeaders();
  bool paired() const;
  bool settleInterruptedWrite(bool onDisk);
  void findDamage();
  void markDamaged(const std::string& fault);
  const std::string& nameOf(const File* file) const;
  void tell(std::string text, std::string caption, MessageIcon icon = MessageIcon::None);
  void speak();

  bool loadKeyWindow(unsigned first);
  std::uint32_t keyPosition(unsigned n);
  const std::uint8_t* readAhead(std::uint64_t position, std::size_t want, std::size_t& have);
  void dropReadAhead();
  // A copy of the pair for the reads of a pass; only under the lock.
  struct Snapshot {
    std::vector<std::uint32_t> keys;       // the key entries of 1..count
    std::vector<std::uint8_t> bytes;       // the whole reference file
    std::array<std::uint8_t, 4> counts{};  // its two counts, as the copy shows them
    std::span<const std::uint8_t> header;  // the reference file as mapped, for a look at them
    bool valid = false;
    bool refused = false;  // too large, or the key file is short: read record by record
  };
  bool takeSnapshot();
  bool readsUnlocked();
  void mapFiles();
  bool mapsUsable() const;
  // The stored record of reference n (at most `want` bytes of it): where its bytes are and how
  // many there are; null when the reference file cannot be read there.
  const std::uint8_t* storedBytes(unsigned n, std::size_t want, std::size_t& have);
  Status readLocked(unsigned n, ReferenceRecord& record, std::string_view selection);
  bool viewLocked(unsigned n, RecordTexts& texts);
  Locking lockForRead();
  // Where the next record goes: the end of the last record that anything points at. Bytes after
  // it that a cut-off write left are cut off first (only under an exclusive lock, where no other
  // writer can have a write under way). nullopt when the file's size cannot be read.
  std::optional<std::uint64_t> endForNewRecord();
  // Appends the stored record of ref, numbered number, to out.
  static void appendStoredRecord(std::string& out, const ReferenceRecord& ref,
                                 std::uint16_t number);
  // The write itself, under the exclusive lock.
  Status appendLocked(const ReferenceRecord& record);
  Status replaceLocked(unsigned n, const ReferenceRecord& record);
  // An append or a replacement of reference n: the checks, the lock, the write.
  Status write(WriteMode mode, unsigned n, const ReferenceRecord& record);
  // The Status of a failed write or commit: what it told the user last.
  Status failure(std::size_t noticesBefore, unsigned n = 0) const;
  bool commitPending();
  // Writes what a batch has gathered; false after undoing the references not yet committed.
  bool writeUnwritten();
  bool undoPending(const std::string& file, unsigned first, unsigned last);
  Status writeFailed(const std::string& file);
  Status mayHaveBeenStored(const std::string& file, unsigned first, unsigned last);
  struct Raise {
    const File* failed = nullptr;  // the file whose write failed; null on success
    bool undone = true;            // both headers are back as they were
  };
  Raise raiseInBothHeaders(std::size_t offset, std::uint16_t from, std::uint16_t to);
  bool writeHeaderValue(File& file, Header& copy, std::size_t offset, std::uint16_t value);

  Platform& platform_;
  FileSystem& fileSystem_;
  bool readOnly_ = false;
  Access access_ = Access::ReadWrite;
  bool damaged_ = false;
  std::string damage_;
  std::string referenceName_;
  std::string keyName_;
  std::unique_ptr<File> referenceFile_;
  std::unique_ptr<File> keyFile_;
  bool keyWritable_ = false;
  Header referenceHeader_{};
  Header keyHeader_{};
  std::array<std::uint32_t, db_layout::kKeyWindowSize> keyWindow_{};
  unsigned windowFirst_ = 1;
  std::unique_ptr<std::uint8_t[]> cache_;  // read-ahead of the reference file from cacheStart_
  std::size_t cacheCapacity_ = 0;
  std::size_t cacheLength_ = 0;
  std::uint64_t cacheStart_ = 0;
  bool cacheReachesEnd_ = false;

  Hold hold_ = Hold::None;
  int readingDepth_ = 0;
  int passDepth_ = 0;
  Snapshot snapshot_;
  bool fromSnapshot_ = false;  // the read in hand takes the copy, without the lock
  unsigned passLockedReads_ = 0;
  // The two files mapped, for reads under the lock: current while mapped_.
  bool mapped_ = false;
  std::span<const std::uint8_t> referenceMap_;
  std::span<const std::uint8_t> keyMap_;
  bool keyMapComplete_ = false;  // the key map holds the entries of 1..count
  bool windowStale_ = false;     // keyWindow moved while its entries came from the map
  std::size_t passMemoryLimit_ = std::size_t{48} << 20;
  DiskState disk_;
  bool foreignChange_ = false;
  // The size of the reference file at which it was last known to end with the last record that
  // anything points at; 0 when not known.
  std::uint64_t recordsEnd_ = 0;
  bool readingGaveUp_ = false;  // a lock wait of the reading run in hand was given up
  std::vector<Notice> notices_;

  bool batch_ = false;
  unsigned pending_ = 0;            // appended references not yet committed
  unsigned pendingFirst_ = 0;       // the number of the first of them
  std::uint64_t pendingStart_ = 0;  // where the first of them begins in the reference file
  std::chrono::steady_clock::time_point lastCommit_{};
  // In a batch, the records appended since the last commit (or read) and their key entries are
  // gathered here and written in one piece each, just before the commit: an append is then no
  // system call at all. They go to the reference file from unwrittenStart_, and to the key file
  // from the entry of unwrittenFirst_.
  std::string unwrittenRecords_;
  std::string record_;  // outside a batch, the record being appended
  std::string unwrittenKeys_;
  std::uint64_t unwrittenStart_ = 0;
  unsigned unwrittenFirst_ = 0;
};

}  // namespace quorvex
