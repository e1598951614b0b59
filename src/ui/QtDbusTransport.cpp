/*
 * Turns BusCall values into D-Bus messages on a connection of its own and turns the answers back
 * into BusReply values. open() must succeed before anything is called, sent, posted or watched,
 * because those methods use the connection or the watcher without a test. An asynchronous call
 * waits in pending_ under its number until takeIn() finds it finished and hands the reply to the
 * listener. The timer and the service watcher reach the same listener from the event loop, until
 * close() cuts them off.
 */
#include "ui/QtDbusTransport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QThread>

#include "platform/DdeBus.h"

// One command of a batch on the bus: (u format, ay data). Outside any namespace, where the bus
// library looks for its operators.
struct QuorvexBusCommand {
  uint format = 0;
  QByteArray data;
};
Q_DECLARE_METATYPE(QuorvexBusCommand)

static QDBusArgument& operator<<(QDBusArgument& argument, const QuorvexBusCommand& command) {
  // The structure brackets make the two values one (uay) element; without them they would be
  // written as separate values.
  argument.beginStructure();
  argument << command.format << command.data;
  argument.endStructure();
  return argument;
}
// Never used: the bus library insists that a type it sends can be read as well.
static const QDBusArgument& operator>>(const QDBusArgument& argument, QuorvexBusCommand&) {
  return argument;
}

namespace quorvex::ui {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
// The length is passed explicitly, so zero bytes inside the data survive.
QByteArray bytes(const std::string& data) {
  return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

// Command sends the first command as two plain arguments, and none at all when the list is empty.
// Batch sends one array argument however many commands there are: two commands give one argument
// holding two structures.
QDBusMessage message(const BusCall& call) {
  QDBusMessage m = QDBusMessage::createMethodCall(qs(call.destination), qs(call.path),
                                                  qs(call.interface), qs(call.member));
  if (call.arguments == BusCall::Arguments::Text) {
    m << qs(call.text);
  } else if (call.arguments == BusCall::Arguments::Command && !call.commands.empty()) {
    m << uint(call.commands.front().format) << bytes(call.commands.front().data);
  } else if (call.arguments == BusCall::Arguments::Batch) {
    QList<QuorvexBusCommand> commands;
    for (const BusCommand& c : call.commands) commands.push_back({c.format, bytes(c.data)});
    // The list travels inside a QVariant, which the bus library can only write once open() has
    // registered the type.
    m << QVariant::fromValue(commands);
  }
  return m;
}

// Only the first argument counts, and its type picks the field: a string fills text, an unsigned
// number or a boolean fills number (true gives 1), and the rest is read as a list of unsigned
// numbers. A reply without arguments leaves the fields at their defaults.
BusReply replyOf(const QDBusMessage& m) {
  BusReply reply;
  if (m.type() != QDBusMessage::ReplyMessage) {
    reply.error =
        m.errorName().isEmpty() ? "org.freedesktop.DBus.Error.Failed" : m.errorName().toStdString();
  } else if (!m.arguments().isEmpty()) {
    const QVariant first = m.arguments().first();
    if (first.userType() == QMetaType::QString) {
      reply.text = first.toString().toStdString();
    } else if (first.userType() == QMetaType::UInt || first.userType() == QMetaType::Bool) {
      reply.number = first.toUInt();
    } else {
      for (uint n : qdbus_cast<QList<uint>>(first)) reply.numbers.push_back(n);
    }
  }
  return reply;
}

}  // namespace

bool QtDbusTransport::open(const std::string& address, BusListener& listener) {
  static const bool registered = qDBusRegisterMetaType<QList<QuorvexBusCommand>>().isValid() &&
                                 qDBusRegisterMetaType<QuorvexBusCommand>().isValid();
  (void)registered;
  static int instances = 0;
  // Only the pointer is kept, so the listener must live until close().
  listener_ = &listener;
  timer_.setInterval(ddebus::kBatchDelayMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { listener_->idle(); });
  // The bus library returns the existing connection when a name is used again, so each open()
  // takes a fresh number to avoid sharing one.
  name_ = QStringLiteral("quorvex-dde-%1").arg(++instances);
  // The session bus's address is read here each time (the bus library would remember the first).
  QString where = qs(address);
  if (where.isEmpty()) where = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  bus_ = std::make_unique<QDBusConnection>(
      where.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)
                      : QDBusConnection::connectToBus(where, name_));
  if (bus_->isConnected()) {
    watcher_ = std::make_unique<QDBusServiceWatcher>(QString(), *bus_,
                                                     QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& name) { listener_->left(name.toStdString()); });
    return true;
  }
  // Undoes the timer connection and releases the connection name, so a later open() starts afresh.
  close();
  return false;
}

// May be called repeatedly, as the destructor does after an explicit close. Calls still pending
// are dropped without a word to the listener.
void QtDbusTransport::close() {
  timer_.stop();
  QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
  pending_.clear();
  if (!bus_) return;
  watcher_.reset();
  bus_.reset();
  // The library holds its own reference under this name, so destroying bus_ alone would leave the
  // connection open.
  QDBusConnection::disconnectFromBus(name_);
}

BusReply QtDbusTransport::call(const BusCall& call, int timeoutMs) {
  return replyOf(bus_->call(message(call), QDBus::Block, timeoutMs));
}

// Returns 0 only when the call fails at once because the bus is disconnected; numbering starts at
// 1, so 0 is never a valid call. Other failures get a number and arrive through takeIn() as a
// reply with an error.
std::uint64_t QtDbusTransport::send(const BusCall& call) {
  QDBusPendingCall pending = bus_->asyncCall(message(call), ddebus::kAsyncReplyTimeoutMs);
  if (pending.isFinished() && pending.isError() &&
      pending.error().type() == QDBusError::Disconnected) {
    return 0;
  }
  pending_.emplace(nextCall_, pending);
  return nextCall_++;
}

void QtDbusTransport::post(const BusCall& call) {
  QDBusMessage m = message(call);
  // Otherwise the bus could start a service just to deliver a message whose answer nobody awaits.
  m.setAutoStartService(false);
  bus_->send(m);
}

void QtDbusTransport::watch(const std::string& connection, bool on) {
  if (on) watcher_->addWatchedService(qs(connection));
  if (!on) watcher_->removeWatchedService(qs(connection));
}

// Returns after the first pass that delivers something, when nothing is pending, or once waitMs
// has passed; with 0 it makes a single pass. The sleep does not run the event loop, so idle() and
// left() do not come from here.
void QtDbusTransport::takeIn(int waitMs) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    std::vector<std::pair<std::uint64_t, BusReply>> replies;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (!it->second.isFinished()) {
        ++it;
        continue;
      }
      replies.emplace_back(it->first, replyOf(it->second.reply()));
      it = pending_.erase(it);
    }
    // Delivered only after the walk over pending_ has ended, since a listener that sends or
    // forgets a call changes that map.
    for (auto& [id, reply] : replies) listener_->replied(id, std::move(reply));
    if (!replies.empty() || pending_.empty() || waited.elapsed() >= waitMs) return;
    QThread::msleep(1);
  }
}

void QtDbusTransport::wantIdle(bool on) {
  // Starting a running timer would begin its interval again, so repeated requests would keep
  // putting idle() off. The timer repeats until it is turned off.
  if (on != timer_.isActive()) on ? timer_.start() : timer_.stop();
}

}  // namespace quorvex::ui
