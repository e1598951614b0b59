// The abstract reference store: one pair of reference file and key file. Records pass
// explicitly: a read fills the record it is given, a write stores the record it is given, and
// each answers with a Status. ReferenceDatabase is the implementation; windows and commands
// hold it through this interface. Every operation is declared here without a body, so that an
// implementation cannot leave one out by accident; a wrapper derives from DatabaseWrapper, which
// hands every one on.
#pragma once

#include <string>
#include <string_view>

#include "core/RecordTexts.h"
#include "core/ReferenceRecord.h"
#include "core/Status.h"

namespace quorvex {

// How a reference was stored: as a new one, or as the new copy of one already there.
enum WriteMode : char {
  WRITE_APPEND = 'a',   // as a new reference, numbered count + 1
  WRITE_REPLACE = 'p',  // as the new copy of a reference
};

// Results of open().
enum OpenResult : int {
  OPEN_OK = 0,
  OPEN_READ_ONLY = 1,
  OPEN_NO_REFERENCE_FILE = -1,
  OPEN_BAD_REFERENCE_HEADER = -2,
  OPEN_BUSY = -3,  // another program held the pair's lock as long as the wait allowed
  OPEN_NO_KEY_FILE = -11,
  OPEN_KEY_MISMATCH = -12,
};

class Database {
 public:
  // Closes both files.
  virtual ~Database() = default;
  // True when, during the last open, either file could only be opened for reading.
  virtual bool isReadOnly() const = 0;
  // Names the pair after the reference file name; the key file is the same name with its last
  // character replaced by 'k'. Non-zero, with both names emptied, for a name longer than 80
  // characters (or one whose key file would be the reference file itself). 0 on success.
  virtual int setFileNames(std::string_view name) = 0;
  // The reference file name; empty when the database is not open.
  virtual std::string fileName() const = 0;
  // The number of references; they are numbered 1 to count().
  virtual unsigned count() const = 0;
  // Writes a new, empty pair and closes it. 0 on success, negative on failure.
  virtual int create() = 0;
  // Opens the pair: OPEN_OK, OPEN_READ_ONLY or a negative OpenResult with both files closed.
  virtual int open() = 0;
  virtual void close() = 0;

  // Reads reference n into record, only the fields whose letters are selected (upper or lower
  // case; the others are left empty), and sets its number text. Done with number() n, or
  // Degenerate (the record emptied or partly filled) or WrongNumber (the record as it was).
  virtual Status readFields(unsigned n, ReferenceRecord& record, std::string_view selection) = 0;
  // The same with every field.
  Status read(unsigned n, ReferenceRecord& record) { return readFields(n, record, fieldLetters); }
  // Stores record as a new reference, numbered count() + 1 as the pair holds it on the disk:
  // done with number() that number; ReadOnly, or Failed after a message naming the file.
  // record's number text is not stored and not changed.
  virtual Status append(const ReferenceRecord& record) = 0;
  // Stores record as the new copy of reference n (1 to count()): done with number() n;
  // ReadOnly, or Failed after a message naming the file.
  virtual Status replace(unsigned n, const ReferenceRecord& record) = 0;

  // A run of reads that waits on nobody (filling a list, collecting a bibliography): between
  // beginReading() and endReading() the pair is held steady for all of them at once, instead of
  // for each read on its own, so other writers wait until the run ends. Nothing in between may
  // wait on the user or handle the program's messages. Calls nest.
  virtual void beginReading() = 0;
  virtual void endReading() = 0;

  // Appends in a batch (an import): between beginBatch() and endBatch() appends are committed
  // together, at most a second apart, instead of one by one. commitBatchIfDue() commits when
  // the last commit is a second old; endBatch() commits the rest. Both give Failed when a
  // commit failed: the user has been told, and count() is what the pair holds.
  virtual void beginBatch() = 0;
  virtual Status commitBatchIfDue() = 0;
  virtual Status endBatch() = 0;

  // The texts of reference n as the file stores them, without reading them into a record, for a
  // caller that looks at only a few of them; valid until the next operation on the database.
  // False, with nothing said and nothing changed, when the reference does not read back whole
  // that way: the caller then reads it with read(), which tells the user what is wrong.
  virtual bool storedTexts(unsigned n, RecordTexts& texts) = 0;

  // A hint that reference n is to be read soon (a sorted bibliography knows the order in which
  // it reads them): its bytes may be brought near. Nothing is read or changed.
  virtual void prefetch(unsigned n) = 0;

  // A pass over many references that may wait on the user or handle the program's messages
  // between its reads (a bibliography run, whose progress dialog does): the pair is not held in
  // between, but the database may keep in memory what the reads take from the files, as long as
  // every read still gives what the pair holds at that moment. Calls nest.
  virtual void beginPass() = 0;
  virtual void endPass() = 0;
};

// beginPass() and endPass() around a scope.
class ReadingPass {
 public:
  explicit ReadingPass(Database& database) : database_(database) { database_.beginPass(); }
  ~ReadingPass() { database_.endPass(); }
  ReadingPass(const ReadingPass&) = delete;
  ReadingPass& operator=(const ReadingPass&) = delete;

 private:
  Database& database_;
};

// beginReading() and endReading() around a scope.
class ReadingScope {
 public:
  explicit ReadingScope(Database& database) : database_(database) { database_.beginReading(); }
  ~ReadingScope() { database_.endReading(); }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  Database& database_;
};

}  // namespace quorvex
