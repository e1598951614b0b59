// Opening a pair whose two headers disagree: a write of this program cut off between them is
// finished, but only where the files prove it; anything else is refused, and reading never
// writes.
#include <gtest/gtest.h>

#include <functional>

#include "support/PairFixture.h"

namespace quorvex {
namespace {

using test::Bytes;
using test::get16;
using test::get32;
using test::put16;

// Byte offsets of two 16-bit counts that sit at the same place in both headers: the references,
// and the replacements made so far.
constexpr std::size_t kCount = 31, kSuperseded = 33;

class InterruptedWriteTest : public test::PairTest {
 protected:
  // Two references, then what a case does to the pair, with the write it interrupts completed.
  void build(const std::function<void(ReferenceDatabase&)>& write) {
    // Starts from a new file system, so neither the files nor the read-only flags of one case
    // reach the next.
    fs = test::MemFileSystem();
    makePair({"one", "two"});
    // The database is closed when build returns, so a case can then change the bytes of the files
    // underneath.
    auto db = openPair();
    write(*db);
  }
  Bytes ref() const { return fs.bytes(kRefs); }
  Bytes key() const { return fs.bytes(kKeys); }
  void setHeader(const char* file, std::size_t offset, std::uint16_t value) {
    Bytes bytes = fs.bytes(file);
    put16(bytes, offset, value);
    fs.setBytes(file, bytes);
  }
};

TEST_F(InterruptedWriteTest, AProvenWriteIsFinishedOnTheDiskAndOnlyInMemoryWhenReading) {
  struct Case {
    const char* what;
    std::function<void()> make;
    unsigned count, superseded;
    // Runs after a read-write opening only, for finishing work that comparing the two headers
    // cannot show.
    std::function<void()> alsoFinished = [] {};
  };
  const Case cases[] = {
      {"an append cut off before the key header",
       [&] {
         // The record and the key entry of reference 3 stay in place. Only the count in the key
         // header goes back to 2, as if the write had stopped just before it.
         build([&](ReferenceDatabase& db) { add(db, "three"); });
         setHeader(kKeys, kCount, 2);
       },
       3, 0},
      {"an append whose undoing failed after the key header",
       [&] {
         build([&](ReferenceDatabase& db) { add(db, "three"); });
         // Here the key header is the one ahead, 3 against 2, and opening goes forward to 3 rather
         // than back to 2.
         setHeader(kRefs, kCount, 2);
       },
       3, 0},
      {"a batch of two cut off before the key header",
       [&] {
         // A batch can leave the count ahead by more than one: 4 against 2 is accepted with both
         // new records in place.
         build([&](ReferenceDatabase& db) {
           db.beginBatch();
           add(db, "three");
           add(db, "four");
           db.endBatch();
         });
         setHeader(kKeys, kCount, 2);
       },
       4, 0},
      {"a replacement cut off before the key header",
       [&] {
         build([&](ReferenceDatabase& db) { replaceTitle(db, 1, "one, revised"); });
         setHeader(kKeys, kSuperseded, 0);
       },
       2, 1},
      {"a replacement whose old copy had not been retired yet",
       [&] {
         Bytes before;
         std::uint32_t old = 0;
         build([&](ReferenceDatabase& db) {
           before = ref();
           old = get32(key(), 100);
           replaceTitle(db, 1, "one, revised");
         });
         Bytes bytes = ref();
         // Retiring zeroes the 14 bytes after the marker, so putting those back makes the old copy
         // whole again while the key entry already leads to the new one.
         std::copy(before.begin() + old + 1, before.begin() + old + 15, bytes.begin() + old + 1);
         fs.setBytes(kRefs, bytes);
         setHeader(kKeys, kSuperseded, 0);
       },
       2, 1,
       [&] {
         const std::uint32_t old = 100;  // reference 1 was the first record
         Bytes bytes = ref();
         EXPECT_TRUE(std::all_of(bytes.begin() + old + 1, bytes.begin() + old + 15,
                                 [](std::uint8_t b) { return b == 0; }))
             << "the old copy is retired now";
       }},
  };
  for (const Case& c : cases) {
    for (int how = 0; how < 3; ++how) {  // read-write, Access::Read, files that only read
      SCOPED_TRACE(std::string(c.what) + (how == 0 ? "" : how == 1 ? ", reading" : ", read-only"));
      // The pair is made anew for each way of opening, since the read-write round changes the
      // files.
      c.make();
      const Bytes ref0 = ref(), key0 = key();
      if (how == 2) {
        fs.setReadOnly(kRefs, true);
        fs.setReadOnly(kKeys, true);
      }
      {
        auto db = openPair(how == 2 ? OPEN_READ_ONLY : OPEN_OK,
                           how == 1 ? Access::Read : Access::ReadWrite);
        EXPECT_EQ(db->count(), c.count);
        EXPECT_EQ(db->supersededCount(), c.superseded);
        EXPECT_EQ(titleOf(*db, 1), c.superseded ? "one, revised" : "one");
        // The last reference shows that the count leads to a real record: 4 gives "four", 3 gives
        // "three", and after a replacement the count is still 2.
        EXPECT_EQ(titleOf(*db, c.count), c.count == 4 ? "four" : c.count == 3 ? "three" : "two");
        EXPECT_FALSE(db->isDamaged());
      }
      if (how == 0) {
        // Bytes 21 to 34 hold what the two headers share, the pairing number and both counts
        // included.
        const Bytes r = ref(), k = key();
        EXPECT_TRUE(std::equal(r.begin() + 21, r.begin() + 35, k.begin() + 21))
            << "both headers agree now";
        c.alsoFinished();
      } else {
        EXPECT_EQ(ref(), ref0) << "nothing is written while only reading";
        EXPECT_EQ(key(), key0);
      }
    }
  }
  EXPECT_TRUE(platform.messages().empty());
}

TEST_F(InterruptedWriteTest, AnyOtherDisagreementIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a key file restored from a backup taken before an append",
       [&] {
         Bytes old;
         build([&](ReferenceDatabase& db) {
           // Taken before the append, this key file has no entry for reference 3. An append cut
           // off before the key header shows the same counts, 3 against 2, but its entry is there;
           // that is the difference between the two.
           old = key();
           add(db, "three");
         });
         fs.setBytes(kKeys, old);
       }},
      {"a key file restored from a backup taken before a replacement",
       [&] {
         Bytes old;
         build([&](ReferenceDatabase& db) {
           // The old entry of reference 1 still leads to its retired copy at byte 100, whereas in
           // an interrupted replacement it already leads to the new copy.
           old = key();
           replaceTitle(db, 1, "one, revised");
         });
         fs.setBytes(kKeys, old);
       }},
      {"a count ahead whose new record is cut short",
       [&] {
         build([&](ReferenceDatabase& db) { add(db, "three"); });
         setHeader(kKeys, kCount, 2);
         Bytes bytes = ref();
         // The record ends in the NULs of its empty texts, so losing 3 bytes leaves it incomplete
         // although its title is whole.
         bytes.resize(bytes.size() - 3);
         fs.setBytes(kRefs, bytes);
       }},
      {"a count ahead whose new record does not end the file",
       [&] {
         build([&](ReferenceDatabase& db) { add(db, "three"); });
         setHeader(kKeys, kCount, 2);
         Bytes bytes = ref();
         bytes.insert(bytes.end(), {7, 0, 0});
         fs.setBytes(kRefs, bytes);
       }},
      {"a replacement count ahead by two",
       [&] {
         build([&](ReferenceDatabase& db) {
           replaceTitle(db, 1, "a");
           replaceTitle(db, 2, "b");
         });
         // The counts are now 2 against 0, more than one cut-off replacement can account for.
         setHeader(kKeys, kSuperseded, 0);
       }},
      {"both counts apart",
       [&] {
         build([&](ReferenceDatabase& db) {
           replaceTitle(db, 1, "a");
           add(db, "three");
         });
         // Both counts in the key header go back, giving 3 and 1 against 2 and 0; a single append
         // or replacement moves just one of them.
         setHeader(kKeys, kSuperseded, 0);
         setHeader(kKeys, kCount, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const Bytes ref0 = ref(), key0 = key();
    auto db = openPair(OPEN_KEY_MISMATCH);
    // A refused pair leaves the object without a file name, as if nothing had been opened.
    EXPECT_EQ(db->fileName(), "");
    EXPECT_EQ(ref(), ref0);
    EXPECT_EQ(key(), key0);
  }
}

}  // namespace
}  // namespace quorvex
