// The session bus through Qt D-Bus, for the desktop program's DDE client
// (platform/DdeBusClient.h). Replies are taken in whenever the client asks; a server leaving the
// bus, and the client's turn to send a batch that has waited, come while the program processes
// its messages (the progress dialog does after every reference).
#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/DdeBusClient.h"
#include "platform/DdeBusTransport.h"

namespace quorvex::ui {

class QtDbusTransport final : public DdeBusTransport {
 public:
  ~QtDbusTransport() override { close(); }

  bool open(const std::string& address, BusListener& listener) override;
  void close() override;
  BusReply call(const BusCall& call, int timeoutMs) override;
  std::uint64_t send(const BusCall& call) override;
  void post(const BusCall& call) override;
  void forget(std::uint64_t call) override { pending_.erase(call); }
  void watch(const std::string& connection, bool on) override;
  void takeIn(int waitMs) override;
  void wantIdle(bool on) override;

 private:
  BusListener* listener_ = nullptr;
  QString name_;
  std::unique_ptr<QDBusConnection> bus_;
  std::map<std::uint64_t, QDBusPendingCall> pending_;
  std::uint64_t nextCall_ = 1;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  QTimer timer_;
};

// The desktop program's DDE client on the bus at `address` (the user's session bus when empty).
inline std::unique_ptr<DdeBusClient> makeQtDdeClient(const QString& address = {}) {
  return std::make_unique<DdeBusClient>(std::make_unique<QtDbusTransport>(), address.toStdString());
}

}  // namespace quorvex::ui
