// The DDE client of qrvex, on the desktop's session bus through libdbus (docs/DdeOverDBus.md).
// qrvex has no message loop: what the bus has brought (answers to asynchronous transactions, a
// server leaving the bus) is taken in whenever the program calls the client, and the callback
// hears of it there. Ending a conversation waits, a bounded time, for the answers still due.
//
// A server is only talked to when its connection belongs to the same user as this program.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/DdeBusClient.h"

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

namespace quorvex {

class DbusDdeClient final : public DdeBusClient {
 public:
  // The bus at `address`; the user's session bus when it is empty.
  explicit DbusDdeClient(std::string address = {});
  ~DbusDdeClient() override;
  DbusDdeClient(const DbusDdeClient&) = delete;
  DbusDdeClient& operator=(const DbusDdeClient&) = delete;

  unsigned initialize(std::uint32_t flags) override;
  DdeHandle connect(DdeHandle service, DdeHandle topic) override;
  std::uint32_t execute(DdeHandle conversation, std::string_view data, unsigned format,
                        DdeHandle item, std::uint32_t timeout) override;
  bool disconnect(DdeHandle conversation) override;
  bool uninitialize() override;

  // How long disconnect() waits for the answers still due.
  std::chrono::milliseconds drainTime{10000};

  // Takes in what the bus has brought, waiting up to `wait` for something, and tells the
  // callback. Every operation does this first; a program that waits without calling the client
  // can call it to hear of the bus.
  void processMessages(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // For the connection's message filter: the bus connection `name` has left the bus.
  void connectionLeft(std::string_view name);

 private:
  using Clock = std::chrono::steady_clock;
  struct Queued {
    std::uint32_t transaction;
    unsigned format;
    std::string data;
  };
  // One batch of asynchronous executes on its way, and the transactions it carries.
  struct Outstanding {
    std::vector<std::uint32_t> transactions;
    DBusPendingCall* call;
    Clock::time_point deadline;
  };
  struct Conversation {
    std::string peer;  // the server's unique name
    std::string path;
    std::string match;
    bool gone = false;
    std::vector<Queued> queued;  // the next batch
    Clock::time_point queuedSince;
    std::deque<Outstanding> outstanding;
    std::size_t onTheWay = 0;  // transactions queued or outstanding
  };

  bool send(Conversation& conversation);
  void collect(DdeHandle handle, Conversation& conversation);
  void peerGone(DdeHandle handle, Conversation& conversation);
  bool peerAlive(const std::string& peer);
  bool ready() const override { return bus_ != nullptr; }
  void takeIn() override { processMessages(); }
  void end(DdeHandle handle, Conversation& conversation, bool drain);
  DBusMessage* callDaemon(const char* method, const std::string& argument);

  std::string address_;
  DBusConnection* bus_ = nullptr;
  std::map<DdeHandle, Conversation> conversations_;
};

}  // namespace quorvex
