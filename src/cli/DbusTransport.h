// The session bus through libdbus, for qrvex's DDE client (platform/DdeBusClient.h). qrvex has
// no message loop: what the bus brings is read, and reported in the order it came, whenever the
// client takes it in.
#pragma once

#include <map>
#include <memory>

#include "platform/DdeBusClient.h"
#include "platform/DdeBusTransport.h"

struct DBusConnection;
struct DBusPendingCall;

namespace quorvex {

class DbusTransport final : public DdeBusTransport {
 public:
  DbusTransport() = default;
  ~DbusTransport() override { close(); }
  DbusTransport(const DbusTransport&) = delete;
  DbusTransport& operator=(const DbusTransport&) = delete;

  bool open(const std::string& address, BusListener& listener) override;
  void close() override;
  BusReply call(const BusCall& call, int timeoutMs) override;
  std::uint64_t send(const BusCall& call) override;
  void post(const BusCall& call) override;
  void forget(std::uint64_t call) override;
  void watch(const std::string& connection, bool on) override;
  void takeIn(int waitMs) override;
  void wantIdle(bool) override {}

  // For the connection's filter and the calls' notifications.
  BusListener* listener() const { return listener_; }
  void answered(std::uint64_t call, DBusPendingCall* pending);

 private:
  DBusConnection* bus_ = nullptr;
  BusListener* listener_ = nullptr;
  std::uint64_t nextCall_ = 1;
  std::map<std::uint64_t, DBusPendingCall*> pending_;
};

// qrvex's DDE client on the bus at `address` (the user's session bus when it is empty).
inline std::unique_ptr<DdeBusClient> makeDbusDdeClient(std::string address = {}) {
  return std::make_unique<DdeBusClient>(std::make_unique<DbusTransport>(), std::move(address));
}

}  // namespace quorvex
