// Taking a lock that another program may hold, through the platform's way of waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/LockWait.h"
#include "support/FakePlatform.h"
#include "support/HeldElsewhere.h"
#include "support/MemFileSystem.h"

namespace quorvex {
namespace {

// The sentence is built up from what is known of the holder. Without one it only says "in use"; a
// holder in this program is called "elsewhere in this program", with no process details.
TEST(LockWait, TheUserIsToldWhoHoldsTheFile) {
  struct Case {
    std::optional<LockHolder> holder;
    std::string text;
  };
  // An empty program name or a process number of 0 drops its part of the parenthesis, and with
  // both missing the parenthesis goes too, as in the fourth case.
  const Case cases[] = {
      {std::nullopt, "d.Qrv is in use by another program"},
      {LockHolder{true, false, 1234, "qrvex import", true},
       "d.Qrv is being written by another program (qrvex import, process 1234, stopped)"},
      {LockHolder{false, false, 99, "", false},
       "d.Qrv is being read by another program (process 99)"},
      {LockHolder{true, false, 0, "", false}, "d.Qrv is being written by another program"},
      {LockHolder{true, true, 0, "", false}, "d.Qrv is being written elsewhere in this program"},
  };
  for (const Case& c : cases) EXPECT_EQ(lockBusyText("d.Qrv", c.holder), c.text);
}

TEST(LockWait, ThePlatformIsAskedOnlyWhenAnotherHolderStandsInTheWay) {
  test::MemFileSystem files;
  files.setBytes("d.Qrv", {1, 2, 3});
  test::FakePlatform platform;
  auto file = files.open("d.Qrv", OpenMode::Read);
  EXPECT_EQ(lockWaiting(*file, LockKind::Shared, platform, "d.Qrv"), LockResult::Locked);
  EXPECT_TRUE(platform.calls.empty());
  // A shared lock kept here would keep out the writer made next.
  file->unlock();

  test::HeldElsewhere writer(files, "d.Qrv");
  platform.lockWaits = {std::chrono::milliseconds(20)};
  EXPECT_EQ(lockWaiting(*file, LockKind::Shared, platform, "d.Qrv"), LockResult::Busy);
  ASSERT_EQ(platform.callsOf("lock.wait").size(), 1u);
  EXPECT_EQ(platform.callsOf("lock.wait")[0].text,
            "d.Qrv is being written elsewhere in this program");

  // The lock is let go after 30 ms, well within the 10 seconds granted, so this request succeeds;
  // the recorded calls add up, hence two.
  platform.lockWaits = {std::chrono::seconds(10)};
  writer.letGoAfter(std::chrono::milliseconds(30));
  EXPECT_EQ(lockWaiting(*file, LockKind::Exclusive, platform, "d.Qrv"), LockResult::Locked);
  EXPECT_EQ(platform.callsOf("lock.wait").size(), 2u);
}

}  // namespace
}  // namespace quorvex
