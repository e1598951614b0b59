// The database every window holds keeps the store's contract, and tells of what it stored.
#include "support/DatabaseContract.h"
#include "ui/WatchedDatabase.h"

namespace quorvex::test {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Windows, DatabaseContract,
    ::testing::Values(DatabaseMaker{
        "Watched",
        [](std::unique_ptr<ReferenceDatabase> pair) -> std::unique_ptr<Database> {
          auto watched = std::make_unique<ui::WatchedDatabase>(std::move(pair));
          watched->setWritten([](ui::WatchedDatabase&, WriteMode, unsigned) {});
          return watched;
        }}),
    [](const auto& info) { return info.param.name; });

// Each write outside a batch is told at once; the appends of a batch once, after it, with what
// the pair then holds.
TEST(WatchedDatabase, TellsOfEachWriteAndOfABatchOnceItHasEnded) {
  MemFileSystem files;
  FakePlatform platform;
  auto pair = std::make_unique<ReferenceDatabase>(platform, files);
  ASSERT_EQ(pair->makeForNew("lib.Qrv"), 0);
  ui::WatchedDatabase db(std::move(pair));
  std::vector<std::pair<WriteMode, unsigned>> told;
  db.setWritten(
      [&](ui::WatchedDatabase&, WriteMode mode, unsigned n) { told.emplace_back(mode, n); });
  ASSERT_TRUE(addTitled(db, "one").ok());
  ASSERT_TRUE(db.replace(1, storedReference(db, 1)).ok());
  db.beginBatch();
  for (const char* title : {"two", "three", "four"}) ASSERT_TRUE(addTitled(db, title).ok());
  EXPECT_EQ(told.size(), 2u) << "nothing of the batch before it ends";
  ASSERT_TRUE(db.endBatch().ok());
  const std::vector<std::pair<WriteMode, unsigned>> expected = {
      {WRITE_APPEND, 1}, {WRITE_REPLACE, 1}, {WRITE_APPEND, 4}};
  EXPECT_EQ(told, expected);
  // A batch that stored nothing tells nothing.
  db.beginBatch();
  ASSERT_TRUE(db.endBatch().ok());
  EXPECT_EQ(told.size(), 3u);
  // Nor does a write that failed.
  files.failAt = files.operations + 1;
  EXPECT_FALSE(addTitled(db, "refused").ok());
  EXPECT_EQ(told.size(), 3u);
}

}  // namespace
}  // namespace quorvex::test
