// What the two session-bus DDE clients (the desktop program's and qrvex's) have in common,
// whatever library carries their messages: the callback, the string handles, the last error,
// transaction ids, and the notifications that wait for the callback until the program next calls
// the client or processes its messages.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/DdeClient.h"

namespace quorvex {

class DdeBusClient : public DdeClient {
 public:
  bool makeCallback(DdeCallback callback) override;
  void freeCallback() override;
  DdeHandle createStringHandle(std::string_view name) override;
  void freeStringHandle(DdeHandle name) override;
  unsigned lastError() override;

 protected:
  // Whether the instance is connected to its bus.
  virtual bool ready() const = 0;
  // Takes in what the bus has brought and tells the callback.
  virtual void takeIn() = 0;

  // The name of a string handle; null when it is none.
  const std::string* nameOf(DdeHandle name) const;
  std::uint32_t nextTransaction();
  DdeHandle nextHandle() { return nextHandle_++; }
  // Queues the completion of a batch of transactions: results are the server's, one each.
  void completed(DdeHandle conversation, const std::vector<std::uint32_t>& transactions,
                 const std::vector<unsigned>& results);
  // The server of a conversation has left the bus: one Disconnect, and DMLERR_SERVER_DIED.
  void serverGone(DdeHandle conversation);
  // Hands the queued notifications to the callback (not from within the callback).
  void deliver();
  // Forgets the handles and the notifications not yet delivered.
  void reset();

  unsigned lastError_ = DMLERR_NO_ERROR;
  bool hasCallback() const { return static_cast<bool>(callback_); }

 private:
  DdeCallback callback_;
  DdeHandle nextHandle_ = 1;
  std::uint32_t nextTransaction_ = 1;
  std::map<DdeHandle, std::string> names_;
  std::deque<DdeNotification> notifications_;
  bool delivering_ = false;
};

}  // namespace quorvex
