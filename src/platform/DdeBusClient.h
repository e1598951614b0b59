// The DDE client on the desktop's session bus (docs/DdeOverDBus.md), over whichever bus library
// a program uses (DdeBusTransport): the desktop program's Qt D-Bus, qrvex's libdbus. It holds
// the whole conversation: string handles, the server's identity and user, transaction ids,
// batches of asynchronous executes and the window of those on their way, the waits, the end of
// a conversation (by the program, by the server, or by the server leaving the bus), the last
// error, and the notifications that wait for the program's callback.
//
// What the bus brings is taken in whenever the program calls the client, and while the program
// processes its messages when the transport has a message loop. Ending a conversation waits, a
// bounded time, for the answers still due. A server is only talked to when its connection
// belongs to the same user as this program.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DdeBusTransport.h"
#include "platform/DdeClient.h"

namespace quorvex {

class DdeBusClient final : public DdeClient, private BusListener {
 public:
  // The bus at `address`; the user's session bus when it is empty.
  explicit DdeBusClient(std::unique_ptr<DdeBusTransport> transport, std::string address = {});
  ~DdeBusClient() override;
  DdeBusClient(const DdeBusClient&) = delete;
  DdeBusClient& operator=(const DdeBusClient&) = delete;

  bool makeCallback(DdeCallback callback) override;
  void freeCallback() override;
  unsigned initialize(std::uint32_t flags) override;
  DdeHandle createStringHandle(std::string_view name) override;
  void freeStringHandle(DdeHandle name) override;
  DdeHandle connect(DdeHandle service, DdeHandle topic) override;
  std::uint32_t execute(DdeHandle conversation, std::string_view data, unsigned format,
                        DdeHandle item, std::uint32_t timeout) override;
  unsigned lastError() override;
  bool disconnect(DdeHandle conversation) override;
  bool uninitialize() override;

  // How long disconnect() waits for the answers still due.
  std::chrono::milliseconds drainTime{10000};

  // Takes in what the bus has brought, waiting up to `wait` for something, and tells the
  // callback. Every operation does this first; a program that waits without calling the client
  // can call it to hear of the bus.
  void processMessages(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  using Clock = std::chrono::steady_clock;
  // A batch of asynchronous executes on its way: its call, its transactions, and its reply
  // once that has come.
  struct Outstanding {
    std::uint64_t call = 0;
    std::vector<std::uint32_t> transactions;
    Clock::time_point deadline;
    std::optional<BusReply> reply;
  };
  struct Conversation {
    std::string peer;  // the server's unique name
    std::string path;
    bool gone = false;  // the server ended it, or left the bus
    std::vector<BusCommand> queued;
    std::vector<std::uint32_t> queuedIds;
    Clock::time_point queuedSince;
    std::deque<Outstanding> outstanding;
    std::size_t onTheWay = 0;  // transactions queued or outstanding
  };

  void replied(std::uint64_t call, BusReply reply) override;
  void left(const std::string& connection) override;
  void idle() override;

  // The bus brought something, or time passed: replies, departures, batches due, deadlines.
  void pump(int waitMs);
  void settle();
  void collect(DdeHandle handle, Conversation& conversation);
  bool send(Conversation& conversation);
  BusCall callTo(const Conversation& conversation, std::string_view member) const;
  BusReply askDaemon(const char* method, const std::string& argument);
  bool alive(const std::string& peer);
  // The conversation is over from the server's side: what is on the way is dropped without a
  // failure each, the program hears one Disconnect, and the last error is DMLERR_SERVER_DIED.
  void ended(DdeHandle handle, Conversation& conversation);
  void complete(DdeHandle handle, const std::vector<std::uint32_t>& transactions, std::size_t count,
                const std::vector<std::uint32_t>& results);
  void dropOnTheWay(Conversation& conversation);
  void end(DdeHandle handle, Conversation& conversation, bool drain);
  void deliver();
  bool ready() const { return open_; }
  std::uint32_t nextTransaction();

  std::unique_ptr<DdeBusTransport> transport_;
  std::string address_;
  bool open_ = false;
  DdeCallback callback_;
  unsigned lastError_ = DMLERR_NO_ERROR;
  DdeHandle nextHandle_ = 1;
  std::uint32_t nextTransaction_ = 1;
  std::map<DdeHandle, std::string> names_;
  std::map<DdeHandle, Conversation> conversations_;
  std::deque<DdeNotification> notifications_;
  std::set<std::string> departed_;  // connections heard to leave, not yet acted on
  bool busLost_ = false;
  bool pumping_ = false;
  bool delivering_ = false;
};

}  // namespace quorvex
