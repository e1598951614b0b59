// How a conversation of the DDE client is carried on the desktop's session bus: the bus name of
// a service, the object path of a topic, the methods a server offers and the errors it answers
// with, and which library error a bus error stands for. Both bus implementations of DdeClient
// (the desktop program's and qrvex's) and the word-processor bridge follow these names; the
// scheme is written down in docs/DdeOverDBus.md.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::ddebus {

inline constexpr std::string_view kNamePrefix = "org.quorvex.Dde.";
inline constexpr std::string_view kPathPrefix = "/org/quorvex/Dde/";
inline constexpr std::string_view kInterface = "org.quorvex.Dde.Conversation";
// Connect(): the server takes a conversation on the topic, or answers with an error.
inline constexpr std::string_view kConnect = "Connect";
// Execute(u format, ay data): the command, with its terminating zero byte.
inline constexpr std::string_view kExecute = "Execute";
// ExecuteBatch(a(uay) commands) -> (au results): several asynchronous executes in one call, in
// order; a result for each, kProcessed or what the server answers for a command it did not carry
// out. A batch saves the bus a message pair for every command.
inline constexpr std::string_view kExecuteBatch = "ExecuteBatch";
// kTerminated: not processed, because the server has ended the conversation (its word processor
// went away); every later command of the conversation gets the same answer, until the client
// begins a new one.
enum BatchResult : unsigned { kProcessed = 0, kNotProcessed = 1, kBusy = 2, kTerminated = 3 };
// Disconnect(): the client ends the conversation (no reply expected).
inline constexpr std::string_view kDisconnect = "Disconnect";
// The server's answers to a command it did not carry out.
inline constexpr std::string_view kErrorNotProcessed = "org.quorvex.Dde.Error.NotProcessed";
inline constexpr std::string_view kErrorBusy = "org.quorvex.Dde.Error.Busy";
// The answer to Execute once the server has ended the conversation (kTerminated of a batch).
inline constexpr std::string_view kErrorTerminated = "org.quorvex.Dde.Error.Terminated";

// A DDE name as one element of a bus name or an object path: ASCII letters in lower case (DDE
// names compare without regard to case), digits as they are, every other byte as "_" and its two
// hexadecimal digits; a leading digit is written the same way, since a bus name element cannot
// begin with one. The empty name is "_".
std::string encodeName(std::string_view name);

// "org.quorvex.Dde.winword" for "WinWord"; nullopt when the name is too long for a bus name.
std::optional<std::string> busNameOf(std::string_view service);
// "/org/quorvex/Dde/winword/system" for "WinWord" and "System".
std::string objectPathOf(std::string_view service, std::string_view topic);

// The library error that a bus error answering a transaction stands for. `peerGone` is true when
// the server's connection has left the bus since the conversation began. A conversation the
// server ended counts as a server that has gone.
unsigned dmlErrorOf(std::string_view busError, bool peerGone);

// How long a conversation waits for the server to accept it, and at most for the answer to an
// asynchronous transaction (the bus needs a limit; after it the transaction counts as failed).
inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kAsyncReplyTimeoutMs = 60000;
// Asynchronous transactions a conversation keeps on its way at most; the next one waits for the
// oldest to complete, so that a long bibliography cannot fill the bus's queues.
inline constexpr int kAsyncWindow = 1024;
// Asynchronous executes go out in batches of at most this many, and none waits longer than the
// delay for the batch to fill.
inline constexpr std::size_t kBatchCommands = 64;
inline constexpr int kBatchDelayMs = 2;

}  // namespace quorvex::ddebus
