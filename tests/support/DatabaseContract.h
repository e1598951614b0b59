// What every database a window or a command holds must keep of what the pair's own object
// guarantees, whatever stands between them: a batch commits its appends together, at least once
// a second and not one by one; a reading run holds the pair once; a pass reads the pair once for
// all its reads and still gives what the pair holds; the stored texts agree with the reads. A
// test program includes this once and instantiates DatabaseContract with the databases it has:
//
//   INSTANTIATE_TEST_SUITE_P(Plain, DatabaseContract,
//                            ::testing::Values(DatabaseMaker{"plain", make}));
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/CodePage.h"
#include "core/ReferenceDatabase.h"
#include "support/CountingFileSystem.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/StoredReference.h"

namespace quorvex::test {

struct DatabaseMaker {
  std::string name;
  // The database under test over an open pair, which it is to own.
  std::function<std::unique_ptr<Database>(std::unique_ptr<ReferenceDatabase>)> make;
};

inline std::string PrintToString(const DatabaseMaker& maker) { return maker.name; }

class DatabaseContract : public ::testing::TestWithParam<DatabaseMaker> {
 protected:
  static constexpr const char* kRefs = "lib.Qrv";
  static constexpr const char* kKeys = "lib.Qrk";
  static constexpr unsigned kReferences = 300;

  void SetUp() override {
    files.trackCommits = true;
    {
      ReferenceDatabase made(platform, files);
      ASSERT_EQ(made.makeForNew(kRefs), 0);
      made.beginBatch();
      for (unsigned n = 1; n <= kReferences; ++n) {
        ReferenceRecord ref;
        ref.setText('T', "Title " + std::to_string(n) + " \xE9t\xE9");
        ref.setText('A', "Author" + std::to_string(n) + " A, M\xFCller K");
        ref.setText('J', "J Test");
        ref.setText('Y', std::to_string(1950 + n % 70));
        ref.setText('K', n % 3 ? "cells; mice" : "");
        ASSERT_TRUE(made.append(ref).ok());
      }
      ASSERT_TRUE(made.endBatch().ok());
    }
    db = open(counted);
    counted.clear();
  }

  // The database under test, as the maker makes it, over the pair opened through fileSystem.
  std::unique_ptr<Database> open(FileSystem& fileSystem) {
    auto pair = std::make_unique<ReferenceDatabase>(platform, fileSystem);
    EXPECT_EQ(pair->makeForExisting(kRefs), OPEN_OK);
    return GetParam().make(std::move(pair));
  }
  // How many references the pair would hold after a power cut now.
  unsigned durableCount() {
    MemFileSystem cut;
    cut.setBytes(kRefs, files.durableBytes(kRefs));
    cut.setBytes(kKeys, files.durableBytes(kKeys));
    FakePlatform quiet;
    ReferenceDatabase reopened(quiet, cut);
    return reopened.makeForExisting(kRefs, Access::Read) >= 0 ? reopened.count() : 0;
  }
  ReferenceRecord titled(const std::string& title) {
    ReferenceRecord ref;
    ref.setText('T', title);
    return ref;
  }

  MemFileSystem files;
  CountingFileSystem counted{files};
  FakePlatform platform;
  std::unique_ptr<Database> db;
};

// Appends in a batch go to the disk together when the batch ends (or a second after its last
// commit), not one by one: without the batch each append commits both files.
TEST_P(DatabaseContract, ABatchCommitsItsAppendsTogetherAtLeastOnceASecond) {
  const auto start = std::chrono::steady_clock::now();
  db->beginBatch();
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(db->append(titled("batched")).ok());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed < std::chrono::milliseconds(900)) {
    EXPECT_EQ(counted.commits(), 0) << "nothing is committed before the batch is due";
    EXPECT_EQ(durableCount(), kReferences);
  }
  EXPECT_TRUE(db->commitBatchIfDue().ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  EXPECT_TRUE(db->commitBatchIfDue().ok());
  EXPECT_GT(counted.commits(), 0) << "a second on, the batch commits";
  EXPECT_EQ(durableCount(), kReferences + 40);
  const long afterDue = counted.commits();
  ASSERT_TRUE(db->append(titled("last")).ok());
  EXPECT_TRUE(db->endBatch().ok());
  EXPECT_GT(counted.commits(), afterDue);
  EXPECT_EQ(durableCount(), kReferences + 41);
  EXPECT_EQ(db->count(), kReferences + 41);

  // Outside a batch every append is committed on its own.
  counted.clear();
  ASSERT_TRUE(db->append(titled("single")).ok());
  EXPECT_EQ(durableCount(), kReferences + 42);
  EXPECT_GE(counted.counts(kRefs).commits, 1);
  EXPECT_GE(counted.counts(kKeys).commits, 1);
  EXPECT_TRUE(platform.messages().empty());
}

// A reading run takes the pair's lock once for all its reads, and gives them all whole.
TEST_P(DatabaseContract, AReadingRunHoldsThePairOnce) {
  {
    ReadingScope reading(*db);
    ReferenceRecord ref;
    for (unsigned n = 1; n <= kReferences; ++n) ASSERT_TRUE(db->read(n, ref).ok()) << n;
  }
  EXPECT_LE(counted.counts(kRefs).locks, 1);
  counted.clear();
  ReferenceRecord ref;
  for (unsigned n = 1; n <= 10; ++n) ASSERT_TRUE(db->read(n, ref).ok());
  EXPECT_EQ(counted.counts(kRefs).locks, 10) << "outside a run, each read holds it on its own";
}

// A pass reads the files once for many reads in any order, without holding the pair between
// them, and each read still gives what the pair holds when it is made.
TEST_P(DatabaseContract, APassReadsThePairOnceAndStillSeesOtherWriters) {
  FakePlatform otherPlatform;
  ReferenceDatabase other(otherPlatform, files);
  ASSERT_EQ(other.makeForExisting(kRefs), OPEN_OK);
  ReferenceRecord ref;
  {
    ReadingPass pass(*db);
    for (int sweep = 0; sweep < 2; ++sweep) {
      for (unsigned n = kReferences; n >= 1; --n) ASSERT_TRUE(db->read(n, ref).ok()) << n;
    }
    const CountingFileSystem::Counts counts = counted.counts(kRefs);
    EXPECT_LT(counts.locks, static_cast<long>(kReferences) / 2)
        << "most reads of a pass take the copy the pass made";
    EXPECT_LT(counts.reads, static_cast<long>(kReferences) / 2);

    ReferenceRecord changed = storedReference(other, 7);
    changed.setText('T', "Changed by another writer");
    ASSERT_TRUE(other.replace(7, changed).ok());
    ASSERT_TRUE(other.append(titled("Added by another writer")).ok());
    EXPECT_EQ(storedTitle(*db, 7), "Changed by another writer");
    EXPECT_EQ(storedTitle(*db, kReferences + 1), "Added by another writer");
    EXPECT_EQ(storedTitle(*db, 8), "Title 8 \xE9t\xE9");
  }
  EXPECT_TRUE(platform.messages().empty());
}

// The texts of a reference as stored are those a read gives, character for character.
TEST_P(DatabaseContract, StoredTextsAgreeWithTheReads) {
  ReferenceRecord ref;
  RecordTexts texts;
  for (unsigned n = 1; n <= kReferences; ++n) {
    ASSERT_TRUE(db->read(n, ref).ok());
    ASSERT_TRUE(db->storedTexts(n, texts)) << n;
    for (std::size_t i = 0; i < fieldLetters.size(); ++i) {
      char copied[400];
      const std::size_t length = texts.ansi(static_cast<int>(i), copied, sizeof copied);
      EXPECT_EQ(std::string_view(copied, length), ref.text(fieldLetters[i]))
          << n << " " << fieldLetters[i];
    }
  }
  EXPECT_FALSE(db->storedTexts(kReferences + 1, texts));
  // A hint brings a reference near; what it reads stays the same.
  db->prefetch(3);
  EXPECT_EQ(storedTitle(*db, 3), "Title 3 \xE9t\xE9");
}

}  // namespace quorvex::test
