// What the session-bus DDE client (DdeBusClient) needs of a bus library: method calls that wait
// for their reply, calls whose reply comes later, calls that want none, and word of a
// connection leaving the bus. The desktop program carries them with Qt D-Bus, qrvex with
// libdbus; everything the DDE conversation means (transactions, batches, the send window,
// waiting for answers, errors) is the client's, the same for both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// One command of an execute: its clipboard format and its data, terminating zero included.
struct BusCommand {
  std::uint32_t format = 0;
  std::string data;
};

// A method call. Its arguments are one of the few shapes the conversation needs.
struct BusCall {
  enum class Arguments {
    None,
    Text,     // one string (the bus daemon's calls): text
    Command,  // (u ay): the first of commands (Execute)
    Batch,    // a(uay): all of commands (ExecuteBatch)
  };
  std::string destination;
  std::string path;
  std::string interface;
  std::string member;
  Arguments arguments = Arguments::None;
  std::string text;
  std::vector<BusCommand> commands;
};

// The reply to a call: an error name, or what its first argument holds when it is a string, a
// number (u, or b as 0 and 1) or an array of numbers (au).
struct BusReply {
  std::string error;  // empty for a method return
  std::string text;
  std::uint32_t number = 0;
  std::vector<std::uint32_t> numbers;
  bool ok() const { return error.empty(); }
};

// What a transport reports. It calls these from within takeIn(), or from the program's message
// loop while the program processes its messages (never from another thread).
class BusListener {
 public:
  virtual ~BusListener() = default;
  // The reply to a call that send() gave the id for.
  virtual void replied(std::uint64_t call, BusReply reply) = 0;
  // A watched connection has left the bus; an empty name: this program's own connection is
  // lost.
  virtual void left(const std::string& connection) = 0;
  // The program is processing its messages (while idle() is wanted).
  virtual void idle() = 0;
};

class DdeBusTransport {
 public:
  virtual ~DdeBusTransport() = default;

  // Connects to the bus at `address` (the user's session bus when it is empty) and reports to
  // `listener` until close(). False when the bus cannot be reached.
  virtual bool open(const std::string& address, BusListener& listener) = 0;
  virtual void close() = 0;

  // Calls and waits up to timeoutMs for the reply; when none comes, or the call cannot be made,
  // a reply with the bus's error name.
  virtual BusReply call(const BusCall& call, int timeoutMs) = 0;
  // Sends a call whose reply the listener hears later (an error reply when the callee leaves
  // without answering); its id, or 0 when it could not be sent.
  virtual std::uint64_t send(const BusCall& call) = 0;
  // Sends a call that wants no reply, and pushes it onto the bus.
  virtual void post(const BusCall& call) = 0;
  // The reply of a call sent is no longer wanted; the listener does not hear it.
  virtual void forget(std::uint64_t call) = 0;

  // Starts or stops listening for `connection` (a unique name) to leave the bus.
  virtual void watch(const std::string& connection, bool on) = 0;

  // Takes in what the bus has brought and reports it, waiting up to waitMs for something when
  // nothing has come yet.
  virtual void takeIn(int waitMs) = 0;
  // Whether the listener wants idle() while the program processes its messages; a transport
  // without a message loop of its own never calls it.
  virtual void wantIdle(bool on) = 0;
};

}  // namespace quorvex
