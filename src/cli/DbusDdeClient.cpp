/*
 * Carries DDE client conversations over D-Bus: connect finds the bus connection that owns a
 * service's name, and commands then go to that peer as method calls. A synchronous execute blocks
 * for its own reply, while asynchronous commands are queued, sent in batches by send and paired
 * with their results by collect. Replies are collected when a call reaches processMessages, so the
 * program has to keep calling in. A lost peer only marks its conversation as gone; the entry stays
 * in conversations_ until disconnect or uninitialize. initialize must succeed first, as bus_ is
 * null until then.
 */
#include "cli/DbusDdeClient.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>


#include "platform/DdeBus.h"

namespace quorvex {
namespace {

// A libdbus error that frees itself.
struct Error {
  // libdbus demands that an error be initialised before it is passed to a call or freed.
  Error() { dbus_error_init(&error); }
  ~Error() { dbus_error_free(&error); }
  DBusError error;
  bool set() const { return dbus_error_is_set(&error); }
  // The name is null while no error is set, and a std::string must not be built from null.
  std::string name() const { return error.name ? error.name : ""; }
};

// The caller owns the message and must unref it; null means out of memory. The std::string
// temporaries supply the closing zero a string_view may lack, and live until libdbus has copied
// them.
DBusMessage* methodCall(const std::string& peer, const std::string& path, std::string_view member) {
  return dbus_message_new_method_call(peer.c_str(), path.c_str(),
                                      std::string(ddebus::kInterface).c_str(),
                                      std::string(member).c_str());
}

// Runs inside dbus_connection_dispatch, with the client as self. The signal carries a name, its
// old owner and its new owner; an empty new owner means that nobody holds the name any more, which
// for a unique name such as ":1.42" means that connection has closed.
DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* self) {
  if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                            DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
      *after == '\0') {
    static_cast<DbusDdeClient*>(self)->connectionLeft(name);
  }
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

DbusDdeClient::DbusDdeClient(std::string address) : address_(std::move(address)) {}

DbusDdeClient::~DbusDdeClient() { uninitialize(); }

unsigned DbusDdeClient::initialize(std::uint32_t flags) {
  if (!hasCallback() || (flags & APPCMD_CLIENTONLY) == 0) return DMLERR_DLL_USAGE;
  // A second initialize is refused, since it would overwrite bus_ and lose the open connection.
  if (bus_) return DMLERR_DLL_USAGE;
  Error error;
  // The session bus's address is read here each time (libdbus would remember the first).
  std::string address = address_;
  if (address.empty()) {
    if (const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS")) address = session;
  }
  if (address.empty()) {
    // Both branches open a private connection, because libdbus forbids closing a shared one and
    // uninitialize closes this one.
    bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
  } else {
    bus_ = dbus_connection_open_private(address.c_str(), &error.error);
    // dbus_connection_open_private does not register with the bus, unlike dbus_bus_get_private.
    // Until registered, the connection has no unique name and cannot call other programs. A
    // private connection must be closed before its last unref.
    if (bus_ && !dbus_bus_register(bus_, &error.error)) {
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
      bus_ = nullptr;
    }
  }
  if (!bus_) return DMLERR_SYS_ERROR;
  // A bus that goes away must not end the program; the conversations fail instead.
  dbus_connection_set_exit_on_disconnect(bus_, false);
  // The filter holds a bare pointer to this object, so uninitialize has to remove it before the
  // object goes.
  if (!dbus_connection_add_filter(bus_, &filter, this, nullptr)) {
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
    return DMLERR_MEMORY_ERROR;
  }
  lastError_ = DMLERR_NO_ERROR;
  return DMLERR_NO_ERROR;
}

// Needs an open bus_, and blocks for up to kConnectTimeoutMs. The caller owns the reply; null
// covers every failure, and the error's details are dropped.
DBusMessage* DbusDdeClient::callDaemon(const char* method, const std::string& argument) {
  DBusMessage* call =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method);
  if (!call) return nullptr;
  const char* text = argument.c_str();
  dbus_message_append_args(call, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  Error error;
  DBusMessage* reply =
      dbus_connection_send_with_reply_and_block(bus_, call, ddebus::kConnectTimeoutMs, &error.error);
  dbus_message_unref(call);
  return reply;
}

DdeHandle DbusDdeClient::connect(DdeHandle service, DdeHandle topic) {
  if (!bus_) {
    lastError_ = DMLERR_DLL_NOT_INITIALIZED;
    return 0;
  }
  // Handles departures already waiting on the bus before a new conversation starts.
  processMessages();
  const std::string* serviceName = nameOf(service);
  const std::string* topicName = nameOf(topic);
  if (!serviceName || !topicName) {
    lastError_ = DMLERR_INVALIDPARAMETER;
    return 0;
  }
  // Set in advance, so that the plain "return 0" exits below report that no conversation came
  // about.
  lastError_ = DMLERR_NO_CONV_ESTABLISHED;
  const std::optional<std::string> busName = ddebus::busNameOf(*serviceName);
  if (!busName) return 0;

  // The server is whoever owns the service's name now; the conversation stays with that
  // connection, and with no other that may take the name later.
  std::string peer;
  if (DBusMessage* reply = callDaemon("GetNameOwner", *busName)) {
    const char* owner = nullptr;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID)) {
      // owner points into the reply, so it is copied before the reply is released.
      peer = owner;
    }
    dbus_message_unref(reply);
  }
  if (peer.empty()) return 0;
  // Only a server of this program's own user may receive what the user's references hold.
  Error error;
  // Asked before any call goes to the peer, so a server of another user receives nothing, not even
  // the connect. A failed lookup also ends the attempt.
  const unsigned long user = dbus_bus_get_unix_user(bus_, peer.c_str(), &error.error);
  if (error.set() || user != static_cast<unsigned long>(getuid())) return 0;

  Conversation conversation;
  conversation.peer = peer;
  conversation.path = ddebus::objectPathOf(*serviceName, *topicName);
  conversation.match =
      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
      "member='NameOwnerChanged',arg0='" + peer + "'";
  // The daemon sends this signal only to connections with a matching rule. The rule is added
  // before the connect call, so that a server that ends in between is still noticed. The string is
  // kept because removing the rule needs the same text.
  dbus_bus_add_match(bus_, conversation.match.c_str(), nullptr);

  DBusMessage* call = methodCall(peer, conversation.path, ddebus::kConnect);
  if (!call) {
    lastError_ = DMLERR_MEMORY_ERROR;
    return 0;
  }
  Error refused;
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(
      bus_, call, ddebus::kConnectTimeoutMs, &refused.error);
  dbus_message_unref(call);
  // A refusal, a time-out and a vanished server all come out as a null reply. The rule added above
  // is taken back, as no conversation will remain to remove it later.
  if (!reply) {
    dbus_bus_remove_match(bus_, conversation.match.c_str(), nullptr);
    return 0;
  }
  dbus_message_unref(reply);
  const DdeHandle handle = nextHandle();
  conversations_.emplace(handle, std::move(conversation));
  lastError_ = DMLERR_NO_ERROR;
  return handle;
}

// Returns 0 on failure with lastError_ set, 1 for a synchronous command that was answered, and the
// transaction number for an asynchronous one, whose result comes later through collect.
std::uint32_t DbusDdeClient::execute(DdeHandle handle, std::string_view data, unsigned format,
                                     DdeHandle item, std::uint32_t timeout) {
  (void)item;  // an execute names no item
  if (!bus_) {
    lastError_ = DMLERR_DLL_NOT_INITIALIZED;
    return 0;
  }
  // Brings the gone flag up to date before it is tested below.
  processMessages();
  auto found = conversations_.find(handle);
  if (found == conversations_.end()) {
    lastError_ = DMLERR_NO_CONV_ESTABLISHED;
    return 0;
  }
  Conversation& conversation = found->second;
  if (conversation.gone) {
    lastError_ = DMLERR_SERVER_DIED;
    return 0;
  }

  if (timeout != TIMEOUT_ASYNC) {
    // What went before goes first.
    if (!conversation.queued.empty() && !send(conversation)) return 0;
    DBusMessage* call = methodCall(conversation.peer, conversation.path, ddebus::kExecute);
    const dbus_uint32_t dataFormat = format;
    const char* bytes = data.data();
    const int length = static_cast<int>(data.size());
    if (!call || !dbus_message_append_args(call, DBUS_TYPE_UINT32, &dataFormat, DBUS_TYPE_ARRAY,
                                           DBUS_TYPE_BYTE, &bytes, length, DBUS_TYPE_INVALID)) {
      if (call) dbus_message_unref(call);
      lastError_ = DMLERR_MEMORY_ERROR;
      return 0;
    }
    Error error;
    // libdbus takes a signed int, so 3000000000 ms would turn negative. Larger values are cut to
    // 0x7FFFFFFF, which libdbus reads as no time limit.
    const int wait = timeout > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus_, call, wait, &error.error);
    dbus_message_unref(call);
    if (reply) {
      dbus_message_unref(reply);
      return 1;
    }
    // Tells a server that refused or was too slow from one that has ended. Only the second closes
    // the conversation; after the first, further commands may follow.
    const bool gone = !peerAlive(conversation.peer);
    lastError_ = ddebus::dmlErrorOf(error.name(), gone);
    if (gone) peerGone(handle, conversation);
    deliver();
    return 0;
  }

  // Asynchronous: no more than a window's worth on the way at a time.
  while (conversation.onTheWay >= static_cast<std::size_t>(ddebus::kAsyncWindow) &&
         !conversation.gone) {
    // onTheWay counts queued commands as well as sent ones. Those in the queue cannot be answered
    // yet, so they are sent before waiting for room.
    if (!conversation.queued.empty() && !send(conversation)) return 0;
    processMessages(std::chrono::milliseconds(50));
  }
  if (conversation.gone) {
    lastError_ = DMLERR_SERVER_DIED;
    return 0;
  }
  const std::uint32_t transaction = nextTransaction();
  // Marks the age of the oldest queued command, so later ones must not reset it; otherwise a
  // steady trickle could put off the batch delay again and again.
  if (conversation.queued.empty()) conversation.queuedSince = Clock::now();
  conversation.queued.push_back({transaction, format, std::string(data)});
  ++conversation.onTheWay;
  // A full batch leaves at once. A smaller one waits for processMessages to find it older than
  // kBatchDelayMs, or for the next synchronous command.
  if (conversation.queued.size() >= ddebus::kBatchCommands && !send(conversation)) return 0;
  return transaction;
}

bool DbusDdeClient::send(Conversation& conversation) {
  std::vector<Queued> batch;
  // The swap empties the queue whatever happens next, so a failed batch is not sent again. Callers
  // check that the queue is not empty.
  batch.swap(conversation.queued);
  DBusMessage* call = methodCall(conversation.peer, conversation.path, ddebus::kExecuteBatch);
  bool built = call != nullptr;
  DBusMessageIter args, array;
  if (built) {
    dbus_message_iter_init_append(call, &args);
    // "(uay)" is a struct of a 32-bit format and a byte array; the loop must append its fields in
    // exactly that order.
    built = dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(uay)", &array);
  }
  for (std::size_t i = 0; built && i < batch.size(); ++i) {
    DBusMessageIter entry, bytes;
    const dbus_uint32_t format = batch[i].format;
    const char* data = batch[i].data.data();
    // The chain stops at the first step that fails and leaves built false, which also ends the
    // loop; the half-built message is then released unsent.
    built = dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry) &&
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &format) &&
            dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes) &&
            dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                                 static_cast<int>(batch[i].data.size())) &&
            dbus_message_iter_close_container(&entry, &bytes) &&
            dbus_message_iter_close_container(&array, &entry);
  }
  built = built && dbus_message_iter_close_container(&args, &array);
  DBusPendingCall* pending = nullptr;
  // libdbus can report success yet leave pending null when the connection is closed, so both are
  // tested. The call has no time limit of its own because collect keeps the deadline.
  const bool sent = built && dbus_connection_send_with_reply(bus_, call, &pending,
                                                             DBUS_TIMEOUT_INFINITE) &&
                    pending;
  if (call) dbus_message_unref(call);
  if (!sent) {
    // Takes the failed commands out of the count, or they would fill the window in execute for
    // good.
    conversation.onTheWay -= batch.size();
    lastError_ = built ? DMLERR_POSTMSG_FAILED : DMLERR_MEMORY_ERROR;
    return false;
  }
  Outstanding outstanding{{}, pending,
                          Clock::now() + std::chrono::milliseconds(ddebus::kAsyncReplyTimeoutMs)};
  outstanding.transactions.reserve(batch.size());
  // Keeps the batch's order, since collect gives the result at index i to the transaction at index
  // i.
  for (const Queued& queued : batch) outstanding.transactions.push_back(queued.transaction);
  conversation.outstanding.push_back(std::move(outstanding));
  return true;
}

void DbusDdeClient::processMessages(std::chrono::milliseconds wait) {
  if (!bus_) return;
  // Waits up to the given time for traffic, and returns false only when the connection is closed.
  if (!dbus_connection_read_write(bus_, static_cast<int>(wait.count()))) {
    // Our own bus connection is lost: every conversation with it.
    for (auto& [handle, conversation] : conversations_) {
      if (!conversation.gone) peerGone(handle, conversation);
    }
  }
  // Each call dispatches one message, so it is repeated until none is left. The filter runs in
  // here and may mark conversations as gone.
  while (dbus_connection_dispatch(bus_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  const auto now = Clock::now();
  for (auto& [handle, conversation] : conversations_) {
    collect(handle, conversation);
    // Tested after collect, which may itself find that the peer has ended.
    if (!conversation.gone && !conversation.queued.empty() &&
        now - conversation.queuedSince >= std::chrono::milliseconds(ddebus::kBatchDelayMs)) {
      send(conversation);
    }
  }
  // Comes after the loops, so that nothing it sets off can change conversations_ while they run.
  deliver();
}

// Goes through all conversations without stopping at the first match, as several may share one
// peer. Entries are marked, not erased.
void DbusDdeClient::connectionLeft(std::string_view name) {
  for (auto& [handle, conversation] : conversations_) {
    if (!conversation.gone && conversation.peer == name) peerGone(handle, conversation);
  }
}

void DbusDdeClient::collect(DdeHandle handle, Conversation& conversation) {
  // Answers come in the order the server gives them, which is the order of the commands; a
  // time-out may end a batch early.
  const auto now = Clock::now();
  while (!conversation.outstanding.empty() && !conversation.gone) {
    Outstanding& first = conversation.outstanding.front();
    DBusMessage* reply = nullptr;
    if (dbus_pending_call_get_completed(first.call)) {
      reply = dbus_pending_call_steal_reply(first.call);
    } else if (now < first.deadline) {
      // Stops at the first batch that is neither answered nor overdue, even if a later one is
      // ready, so results are reported in the order of the commands.
      break;
    } else {
      // Cancelling stops a late reply from arriving. reply stays null, so the batch counts as not
      // processed.
      dbus_pending_call_cancel(first.call);
    }
    // One result a command; a batch answered with an error failed as a whole.
    std::vector<unsigned> results(first.transactions.size(), ddebus::kNotProcessed);
    bool answered = false;
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
      dbus_uint32_t* codes = nullptr;
      int count = 0;
      if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_UINT32, &codes, &count,
                                DBUS_TYPE_INVALID)) {
        answered = true;
        for (int i = 0; i < count && static_cast<std::size_t>(i) < results.size(); ++i) {
          results[static_cast<std::size_t>(i)] = codes[i];
        }
      }
    }
    // Moved out before pop_front destroys first. The codes were copied for the same reason, as
    // they point into the reply released below.
    std::vector<std::uint32_t> transactions = std::move(first.transactions);
    dbus_pending_call_unref(first.call);
    conversation.outstanding.pop_front();
    conversation.onTheWay -= transactions.size();
    if (reply) dbus_message_unref(reply);
    // With no usable answer, a dead peer ends the conversation, while a live one just has this
    // batch reported as not processed. The batch has already left outstanding, so peerGone does
    // not release its call twice.
    if (!answered && !peerAlive(conversation.peer)) {
      peerGone(handle, conversation);
      return;
    }
    completed(handle, transactions, results);
  }
}

// Asks the daemon and blocks for the answer. A lost connection of our own, or a failed question,
// counts as a dead peer.
bool DbusDdeClient::peerAlive(const std::string& peer) {
  if (!bus_ || !dbus_connection_get_is_connected(bus_)) return false;
  Error error;
  return dbus_bus_name_has_owner(bus_, peer.c_str(), &error.error) && !error.set();
}

void DbusDdeClient::peerGone(DdeHandle handle, Conversation& conversation) {
  // The transactions on the way are lost with the server, as they are when a word processor
  // ends; the program hears of the end once.
  for (Outstanding& pending : conversation.outstanding) {
    dbus_pending_call_cancel(pending.call);
    dbus_pending_call_unref(pending.call);
  }
  conversation.outstanding.clear();
  conversation.queued.clear();
  conversation.onTheWay = 0;
  // The entry stays so that a later execute can report DMLERR_SERVER_DIED. Callers test this flag
  // first, which is what keeps the end from being told twice.
  conversation.gone = true;
  serverGone(handle);
}

// Closes one conversation but leaves its entry in conversations_, because uninitialize calls this
// while looping over them; the caller erases it.
void DbusDdeClient::end(DdeHandle handle, Conversation& conversation, bool drain) {
  if (drain) {
    const auto until = Clock::now() + drainTime;
    // Sent now, so that the drain time is not spent waiting for the batch delay.
    if (!conversation.gone && !conversation.queued.empty()) send(conversation);
    dbus_connection_flush(bus_);
    while (!conversation.outstanding.empty() && !conversation.gone && Clock::now() < until) {
      processMessages(std::chrono::milliseconds(20));
    }
  }
  // Whatever is still unanswered is given up here, without a result being reported.
  for (Outstanding& pending : conversation.outstanding) {
    dbus_pending_call_cancel(pending.call);
    dbus_pending_call_unref(pending.call);
  }
  conversation.outstanding.clear();
  conversation.queued.clear();
  conversation.onTheWay = 0;
  if (!conversation.gone) {
    if (DBusMessage* call = methodCall(conversation.peer, conversation.path, ddebus::kDisconnect)) {
      // Nobody waits for an answer to the disconnect, so the server is told to send none.
      dbus_message_set_no_reply(call, true);
      dbus_connection_send(bus_, call, nullptr);
      dbus_message_unref(call);
    }
  }
  dbus_bus_remove_match(bus_, conversation.match.c_str(), nullptr);
  // Writes the disconnect out before returning, since uninitialize closes the connection soon
  // after and unsent messages would be lost.
  dbus_connection_flush(bus_);
  (void)handle;
}

bool DbusDdeClient::disconnect(DdeHandle handle) {
  if (!bus_) return false;
  auto found = conversations_.find(handle);
  if (found == conversations_.end()) {
    lastError_ = DMLERR_NO_CONV_ESTABLISHED;
    return false;
  }
  // Draining gives commands on the way until drainTime to finish, so this call can block that
  // long.
  end(handle, found->second, true);
  conversations_.erase(found);
  deliver();
  return true;
}

bool DbusDdeClient::uninitialize() {
  if (!bus_) return false;
  // No draining here: queued commands are dropped unsent and open replies are abandoned. This has
  // to run while bus_ is still open, as end sends through it.
  for (auto& [handle, conversation] : conversations_) end(handle, conversation, false);
  conversations_.clear();
  reset();
  // libdbus finds the filter by function and data pointer, so both must be the same as in
  // initialize.
  dbus_connection_remove_filter(bus_, &filter, this);
  dbus_connection_close(bus_);
  dbus_connection_unref(bus_);
  // A null bus_ makes a second call, or the destructor after it, return at once, and lets
  // initialize open a new connection.
  bus_ = nullptr;
  return true;
}

}  // namespace quorvex
