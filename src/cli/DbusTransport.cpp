/*
 * Carries calls and their answers over a private libdbus connection, turning each BusCall into a
 * message and each reply into a BusReply. A call can block for its answer, be sent under a number
 * whose answer comes later, or be posted with no answer wanted. Later answers and the news that a
 * connection has left reach the listener while takeIn dispatches, so it has to be called
 * regularly. pending_ holds a reference to each numbered call until it is answered or forgotten.
 */
#include "cli/DbusTransport.h"

#include <dbus/dbus.h>

#include <cstdlib>

namespace quorvex {
namespace {

// Writes one command as a number followed by a byte array, either straight into the arguments or
// into a struct of a batch. The chain stops at the first failure and leaves the message half
// built, so the caller must discard it.
bool append(DBusMessageIter& into, const BusCommand& command) {
  DBusMessageIter bytes;
  const char* data = command.data.data();
  return dbus_message_iter_append_basic(&into, DBUS_TYPE_UINT32, &command.format) &&
         dbus_message_iter_open_container(&into, DBUS_TYPE_ARRAY, "y", &bytes) &&
         dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                              static_cast<int>(command.data.size())) &&
         dbus_message_iter_close_container(&into, &bytes);
}

// Returns a message the caller must unref, or null when it could not be built.
DBusMessage* message(const BusCall& call) {
  DBusMessage* m = dbus_message_new_method_call(call.destination.c_str(), call.path.c_str(),
                                                call.interface.c_str(), call.member.c_str());
  DBusMessageIter args, array, entry;
  if (m) dbus_message_iter_init_append(m, &args);
  const char* text = call.text.c_str();
  bool built = m != nullptr;
  if (built && call.arguments == BusCall::Arguments::Text) {
    built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text);
  } else if (built && call.arguments == BusCall::Arguments::Command) {
    // A single command needs an entry in commands, and without one the call fails; an empty batch
    // is still sent, as an empty array.
    built = !call.commands.empty() && append(args, call.commands.front());
  } else if (built && call.arguments == BusCall::Arguments::Batch) {
    built = dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(uay)", &array);
    for (std::size_t i = 0; built && i < call.commands.size(); ++i) {
      built = dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry) &&
              append(entry, call.commands[i]) && dbus_message_iter_close_container(&array, &entry);
    }
    built = built && dbus_message_iter_close_container(&args, &array);
  }
  // A half-built message may have containers still open and must not be sent, so it is released
  // here.
  if (m && !built) dbus_message_unref(m);
  return built ? m : nullptr;
}

// The reply, which the function takes over.
BusReply replyOf(DBusMessage* m, const char* error = DBUS_ERROR_NO_REPLY) {
  // Only the first argument of a reply is read. A reply without arguments, or with one of another
  // type, leaves the result as it was constructed, without an error.
  BusReply reply;
  DBusMessageIter args, array;
  if (!m) {
    reply.error = error ? error : DBUS_ERROR_FAILED;
  } else if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR) {
    reply.error = dbus_message_get_error_name(m);
  } else if (dbus_message_iter_init(m, &args)) {
    const int type = dbus_message_iter_get_arg_type(&args);
    if (type == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&args, &text);
      reply.text = text;
    } else if (type == DBUS_TYPE_UINT32 || type == DBUS_TYPE_BOOLEAN) {
      dbus_message_iter_get_basic(&args, &reply.number);  // a dbus_bool_t is 32 bits as well
    } else if (type == DBUS_TYPE_ARRAY &&
               dbus_message_iter_get_element_type(&args) == DBUS_TYPE_UINT32) {
      const dbus_uint32_t* numbers = nullptr;
      int count = 0;
      dbus_message_iter_recurse(&args, &array);
      dbus_message_iter_get_fixed_array(&array, &numbers, &count);
      reply.numbers.assign(numbers, numbers + count);
    }
  }
  // The strings and arrays libdbus hands out point into the message, so it is released only after
  // they have been taken over.
  if (m) dbus_message_unref(m);
  return reply;
}

DBusHandlerResult filter(DBusConnection*, DBusMessage* m, void* self) {
  const char *name = nullptr, *before = nullptr, *after = nullptr;
  // The signal carries the name, its old owner and its new one. An empty new owner means the name
  // is gone: (":1.42", ":1.42", "") is reported, while (":1.42", "", ":1.42") is an arrival and is
  // ignored.
  if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
      dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                            DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
      *after == '\0') {
    static_cast<DbusTransport*>(self)->listener()->left(name);
  }
  // Lets other handlers of the connection see the message too.
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// Tells the notification which call was answered. It belongs to the pending call, which deletes it
// through the free function given in send.
struct Answer {
  DbusTransport* transport;
  std::uint64_t call;
};

}  // namespace

bool DbusTransport::open(const std::string& address, BusListener& listener) {
  DBusError error;
  dbus_error_init(&error);
  // The session bus's address is read here each time (libdbus would remember the first).
  std::string where = address;
  if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS"); where.empty() && session) {
    where = session;
  }
  // The connection is private because libdbus forbids closing a shared one. dbus_bus_get_private
  // registers with the bus itself; a connection opened by address has to be registered separately,
  // below.
  bus_ = where.empty() ? dbus_bus_get_private(DBUS_BUS_SESSION, &error)
                       : dbus_connection_open_private(where.c_str(), &error);
  // Only the pointer is kept, so the listener must outlive the connection.
  listener_ = &listener;
  bool ready = bus_ && (where.empty() || dbus_bus_register(bus_, &error));
  dbus_error_free(&error);
  // A bus that goes away must not end the program; the conversations fail instead.
  if (ready) dbus_connection_set_exit_on_disconnect(bus_, false);
  if (ready && dbus_connection_add_filter(bus_, &filter, this, nullptr)) return true;
  if (bus_) dbus_connection_close(bus_);
  if (bus_) dbus_connection_unref(bus_);
  bus_ = nullptr;
  return false;
}

// Pending calls are cancelled while the connection still exists, so none of them can report to the
// listener afterwards. Without a connection the rest is skipped.
void DbusTransport::close() {
  while (!pending_.empty()) forget(pending_.begin()->first);
  if (!bus_) return;
  dbus_connection_remove_filter(bus_, &filter, this);
  dbus_connection_close(bus_);
  dbus_connection_unref(bus_);
  bus_ = nullptr;
}

BusReply DbusTransport::call(const BusCall& call, int timeoutMs) {
  DBusMessage* m = bus_ ? message(call) : nullptr;
  if (!m) return replyOf(nullptr, DBUS_ERROR_NO_MEMORY);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus_, m, timeoutMs, &error);
  dbus_message_unref(m);
  // The error name is read before dbus_error_free releases it. An error reply arrives here as a
  // null message with that name set.
  BusReply out = replyOf(reply, error.name);
  dbus_error_free(&error);
  return out;
}

// Returns the number under which the listener will hear the answer, or 0 when nothing was sent.
// The test of pending matters because libdbus reports success with a null pending call when the
// connection is already lost.
std::uint64_t DbusTransport::send(const BusCall& call) {
  DBusMessage* m = bus_ ? message(call) : nullptr;
  DBusPendingCall* pending = nullptr;
  // The client keeps its own deadline; libdbus only times calls out while it blocks.
  const bool sent =
      m && dbus_connection_send_with_reply(bus_, m, &pending, DBUS_TIMEOUT_INFINITE) && pending;
  if (m) dbus_message_unref(m);
  if (!sent) return 0;
  dbus_pending_call_set_notify(
      pending,
      [](DBusPendingCall* done, void* data) {
        auto* answer = static_cast<Answer*>(data);
        answer->transport->answered(answer->call, done);
      },
      new Answer{this, nextCall_}, [](void* data) { delete static_cast<Answer*>(data); });
  pending_[nextCall_] = pending;
  return nextCall_++;
}

void DbusTransport::answered(std::uint64_t call, DBusPendingCall* pending) {
  // Notified while the connection dispatches, in the order the replies came.
  BusReply reply = replyOf(dbus_pending_call_steal_reply(pending));
  // The entry is removed before the listener is told, so a listener that forgets this call or
  // sends another finds pending_ already up to date.
  pending_.erase(call);
  dbus_pending_call_unref(pending);
  listener_->replied(call, std::move(reply));
}

void DbusTransport::post(const BusCall& call) {
  DBusMessage* m = bus_ ? message(call) : nullptr;
  if (!m) return;
  dbus_message_set_no_reply(m, true);
  dbus_connection_send(bus_, m, nullptr);
  dbus_message_unref(m);
  // Nothing waits for an answer that would push the message out, so it is written to the bus here.
  dbus_connection_flush(bus_);
}

// Cancelling keeps the notification from running. A number already answered or unknown is ignored.
void DbusTransport::forget(std::uint64_t call) {
  auto found = pending_.find(call);
  if (found == pending_.end()) return;
  dbus_pending_call_cancel(found->second);
  dbus_pending_call_unref(found->second);
  pending_.erase(found);
}

void DbusTransport::watch(const std::string& connection, bool on) {
  // Removal must name the same rule as the addition, so both are built from this one string. arg0
  // limits the signals to the one connection.
  const std::string rule = "type='signal',sender='" DBUS_SERVICE_DBUS
                           "',interface='" DBUS_INTERFACE_DBUS
                           "',member='NameOwnerChanged',arg0='" +
                           connection + "'";
  if (bus_ && on) dbus_bus_add_match(bus_, rule.c_str(), nullptr);
  if (bus_ && !on) dbus_bus_remove_match(bus_, rule.c_str(), nullptr);
}

void DbusTransport::takeIn(int waitMs) {
  if (!bus_) return;
  // Messages already read in need no wait on the socket, which could otherwise hold them back for
  // the whole of waitMs.
  if (dbus_connection_get_dispatch_status(bus_) == DBUS_DISPATCH_DATA_REMAINS) waitMs = 0;
  // Our own connection lost is every conversation lost.
  if (!dbus_connection_read_write(bus_, waitMs)) listener_->left("");
  // Each call dispatches at most one message, so the loop runs on until none remain; the filter
  // and the answers reach the listener from inside it.
  while (dbus_connection_dispatch(bus_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
}

}  // namespace quorvex
