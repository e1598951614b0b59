// A batch writes what it gathers only when it commits, or when it has gathered a lot: reads,
// replacements and the pair on the disk must not notice.
#include <gtest/gtest.h>

#include "core/ReferenceList.h"
#include "support/PairFixture.h"

namespace quorvex {
namespace {

class BatchWritesTest : public test::PairTest {};

TEST_F(BatchWritesTest, ReadsAndReplacementsSeeWhatABatchHasNotWrittenYet) {
  makePair({"zero"});
  auto db = openPair();
  db->beginBatch();
  ASSERT_TRUE(add(*db, "one").ok());
  ASSERT_TRUE(add(*db, "two").ok());
  EXPECT_EQ(titleOf(*db, 3), "two");
  ASSERT_TRUE(add(*db, "three").ok());
  ASSERT_TRUE(replaceTitle(*db, 4, "three, revised").ok());
  ASSERT_TRUE(add(*db, "four").ok());
  EXPECT_TRUE(db->endBatch().ok());
  auto reader = openPair();
  std::vector<std::string> titles;
  for (unsigned n = 1; n <= reader->count(); ++n) titles.push_back(titleOf(*reader, n));
  EXPECT_EQ(titles, (std::vector<std::string>{"zero", "one", "two", "three, revised", "four"}));
  EXPECT_TRUE(platform.messages().empty());
}

// A fill reads the stored texts straight from the files, where a batch has not yet written what
// it gathered: a list made in the middle of a batch still shows every reference, read back whole.
TEST_F(BatchWritesTest, AListFilledInTheMiddleOfABatchShowsWhatItHasNotWrittenYet) {
  makePair({"zero", "one"});
  auto db = openPair();
  db->beginBatch();
  ASSERT_TRUE(add(*db, "two").ok());
  ASSERT_TRUE(add(*db, "three").ok());
  ReferenceList list(state, platform, *db);
  list.ViewReferencesBy(CM_VIEWNUMBER, 0, true);
  const std::vector<std::string> titles{"zero ", "one  ", "two  ", "three"};
  ASSERT_EQ(list.lineCount(), titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(list.line(i).substr(45, 5), titles[i]);
  EXPECT_TRUE(db->endBatch().ok());
  EXPECT_TRUE(platform.messages().empty());
}

// More than the batch keeps in memory at once, with a crash and a power cut at every one of the
// operations of the part that is written before the commit.
TEST_F(BatchWritesTest, ALongBatchIsWrittenInPiecesAndACrashLeavesAPrefix) {
  const std::string longTitle(200, 't');
  const unsigned kAppends = 6000;  // about 1.3 MB of records
  for (bool powerCut : {false, true}) {
    for (long n : {0L, 1L, 2L, 3L, 5L, 8L}) {
      SCOPED_TRACE(std::string(powerCut ? "power cut" : "crash") + " at operation " +
                   std::to_string(n));
      fs = test::MemFileSystem();
      fs.trackCommits = true;
      makePair({"zero"});
      auto db = openPair();
      db->beginBatch();
      if (n > 0) {
        fs.failOnce = false;
        fs.failAt = fs.operations + n;
      }
      for (unsigned i = 1; i <= kAppends; ++i) {
        if (!add(*db, longTitle + std::to_string(i)).ok()) break;
      }
      const bool committed = db->endBatch().ok();
      if (n == 0) {
        EXPECT_TRUE(committed);
        EXPECT_EQ(db->count(), kAppends + 1);
      }
      auto reopened = reopenAfterCrash(db, powerCut);
      ASSERT_GE(reopened->count(), 1u);
      for (unsigned i = 2; i <= reopened->count(); ++i) {
        ASSERT_EQ(titleOf(*reopened, i), longTitle + std::to_string(i - 1)) << i;
      }
      if (n == 0) {
        EXPECT_EQ(reopened->count(), kAppends + 1);
      }
      // What the crash cut off goes under the next reference.
      const unsigned kept = reopened->count();
      ASSERT_TRUE(add(*reopened, "after").ok());
      EXPECT_EQ(titleOf(*reopened, kept + 1), "after");
      expectChecksClean();
    }
  }
}

}  // namespace
}  // namespace quorvex
