// The DDE client of the desktop program, on the desktop's session bus through Qt D-Bus
// (docs/DdeOverDBus.md). Answers to asynchronous transactions and a server leaving the bus reach
// the callback while the program processes its messages (the progress dialog does after every
// reference), or when the program next calls the client. Ending a conversation waits, a bounded
// time, for the answers still due.
//
// A server is only talked to when its connection belongs to the same user as this program.
#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DdeBusClient.h"

class QDBusServiceWatcher;

namespace quorvex::ui {

class QtDdeClient final : public QObject, public DdeBusClient {
 public:
  // The bus at `address`; the user's session bus when it is empty.
  explicit QtDdeClient(QString address = {});
  ~QtDdeClient() override;

  unsigned initialize(std::uint32_t flags) override;
  DdeHandle connect(DdeHandle service, DdeHandle topic) override;
  std::uint32_t execute(DdeHandle conversation, std::string_view data, unsigned format,
                        DdeHandle item, std::uint32_t timeout) override;
  bool disconnect(DdeHandle conversation) override;
  bool uninitialize() override;

  // How long disconnect() waits for the answers still due.
  std::chrono::milliseconds drainTime{10000};

  // Takes in the answers that have come and tells the callback; the client's timer does this
  // while the program processes its messages.
  void processMessages();

 private:
  struct Queued {
    std::uint32_t transaction;
    unsigned format;
    QByteArray data;
  };
  struct Outstanding {
    std::vector<std::uint32_t> transactions;
    QDBusPendingCall call;
  };
  struct Conversation {
    QString peer;
    QString path;
    bool gone = false;
    std::vector<Queued> queued;
    QElapsedTimer queuedSince;
    std::deque<Outstanding> outstanding;
    std::size_t onTheWay = 0;
    std::unique_ptr<QDBusServiceWatcher> watcher;
  };

  bool send(Conversation& conversation);
  void collect(DdeHandle handle, Conversation& conversation);
  void peerGone(DdeHandle handle, Conversation& conversation);
  bool peerAlive(const QString& peer);
  bool ready() const override { return bus_ != nullptr; }
  void takeIn() override { processMessages(); }
  void tick();
  void end(Conversation& conversation, bool drain);

  QString address_;
  QString connectionName_;
  std::unique_ptr<QDBusConnection> bus_;
  std::map<DdeHandle, Conversation> conversations_;
  QTimer timer_;
};

}  // namespace quorvex::ui
