// A DDE server for the tests on a bus of their own: it owns the bus name of one service, takes
// conversations on one topic, records the commands that arrive, and can be told to answer
// slowly, to refuse a command, or to leave the bus in the middle of a conversation. It serves
// from a thread of its own, as another program would.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace quorvex::test {

class DdeTestPeer {
 public:
  DdeTestPeer(const std::string& busAddress, std::string service, std::string topic);
  ~DdeTestPeer();
  DdeTestPeer(const DdeTestPeer&) = delete;
  DdeTestPeer& operator=(const DdeTestPeer&) = delete;

  // Whether the peer is on the bus with the service's name.
  bool ready() const { return ready_; }

  // How it answers; set before the commands come.
  std::atomic<int> delayMs{0};       // waits this long before answering each command
  std::atomic<int> vanishAfter{-1};  // leaves the bus, unanswered, at this command (from 1)
  std::atomic<bool> refuseConnect{false};
  // Ends the conversation from its side after this many commands of it (its word processor went
  // away): every later command, until the next Connect, is answered ddebus::kTerminated, or
  // with its error.
  std::atomic<int> terminateAfter{-1};
  std::atomic<bool> record{true};  // keeps the commands (off for speed)
  std::string refused;             // a command (without its zero) answered NotProcessed

  // What arrived, in order: the data of each Execute, zero included.
  std::vector<std::string> commands() const;
  std::vector<unsigned> formats() const;
  std::size_t count() const { return count_; }
  int connects() const { return connects_; }
  int disconnects() const { return disconnects_; }
  // Waits until n commands have arrived (or the peer has left); false on the time-out.
  bool waitFor(std::size_t n, int timeoutMs);
  // Waits until the peer has heard the conversation end.
  bool waitForDisconnect(int timeoutMs);
  // Leaves the bus now.
  void vanish();
  bool gone() const { return gone_; }

 private:
  void serve();
  void handle(DBusMessage* message);
  // One command: recorded, and answered with a batch result.
  unsigned take(unsigned format, std::string data);
  void leave();

  DBusConnection* bus_ = nullptr;
  std::string service_, topic_, path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> vanishNow_{false};
  std::atomic<bool> ready_{false};
  std::atomic<bool> gone_{false};
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> commands_;
  std::vector<unsigned> formats_;
  std::atomic<std::size_t> count_{0};
  std::atomic<int> connects_{0};
  std::size_t sinceConnect_ = 0;  // commands of the conversation (the serving thread's)
  std::atomic<int> disconnects_{0};
};

}  // namespace quorvex::test
