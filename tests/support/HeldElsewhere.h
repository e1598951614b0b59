// A lock on a file held from another thread, as another program would hold it, until the test
// lets it go.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/FileSystem.h"

namespace quorvex::test {

class HeldElsewhere {
 public:
  HeldElsewhere(FileSystem& files, const std::string& name, LockKind kind = LockKind::Exclusive)
      : thread_([this, &files, name, kind] {
          auto file = files.open(name, OpenMode::Read);
          held_ = file && file->lock(kind, std::chrono::seconds(10)) == LockResult::Locked;
          taken_ = true;
          while (!letGo_ && Clock::now().time_since_epoch().count() < letGoAt_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {
    while (!taken_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HeldElsewhere() {
    letGo();
    thread_.join();
  }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

  bool held() const { return held_; }
  void letGo() { letGo_ = true; }
  // Lets go once the time given has passed.
  void letGoAfter(std::chrono::milliseconds wait) {
    letGoAt_ = (Clock::now() + wait).time_since_epoch().count();
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> taken_{false}, held_{false}, letGo_{false};
  std::atomic<Clock::rep> letGoAt_{Clock::time_point::max().time_since_epoch().count()};
  std::thread thread_;
};

}  // namespace quorvex::test
