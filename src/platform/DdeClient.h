// The dynamic data exchange library as a client program sees it: one instance of the library,
// string handles for the names of a service, a topic and an item, conversations with a service
// on a topic, execute transactions that carry a command to the server (synchronous with a
// time-out, or asynchronous), the instance's last error, and the notifications the library hands
// to the program's callback while the program processes its messages.
//
// The word-processor link is its only user. On Linux the library is our own, on the desktop's
// session bus (see docs/DdeOverDBus.md); the tests script a fake.
//
// Handles are small numbers; 0 is never a valid handle and stands for "none" or for failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvex {

// The library's error codes, as DdeClient::lastError() gives them.
enum DmlError : unsigned {
  DMLERR_NO_ERROR = 0,
  DMLERR_ADVACKTIMEOUT = 0x4000,
  DMLERR_BUSY = 0x4001,
  DMLERR_DATAACKTIMEOUT = 0x4002,
  DMLERR_DLL_NOT_INITIALIZED = 0x4003,
  DMLERR_DLL_USAGE = 0x4004,
  DMLERR_EXECACKTIMEOUT = 0x4005,
  DMLERR_INVALIDPARAMETER = 0x4006,
  DMLERR_LOW_MEMORY = 0x4007,
  DMLERR_MEMORY_ERROR = 0x4008,
  DMLERR_NOTPROCESSED = 0x4009,
  DMLERR_NO_CONV_ESTABLISHED = 0x400A,
  DMLERR_POKEACKTIMEOUT = 0x400B,
  DMLERR_POSTMSG_FAILED = 0x400C,
  DMLERR_REENTRANCY = 0x400D,
  DMLERR_SERVER_DIED = 0x400E,
  DMLERR_SYS_ERROR = 0x400F,
  DMLERR_UNADVACKTIMEOUT = 0x4010,
  DMLERR_UNFOUND_QUEUE_ID = 0x4011,
};
inline constexpr unsigned kDmlErrorFirst = DMLERR_ADVACKTIMEOUT;
inline constexpr unsigned kDmlErrorLast = DMLERR_UNFOUND_QUEUE_ID;

using DdeHandle = std::uint32_t;

// How the program uses the library: as a client only (it offers no service of its own).
inline constexpr std::uint32_t APPCMD_CLIENTONLY = 0x10;
// The clipboard's text format: the data of a transaction is text ending in a zero byte.
inline constexpr unsigned CF_TEXT = 1;
// The time-out of an asynchronous transaction: execute() gives at once, and the transaction's
// completion arrives later as a notification.
inline constexpr std::uint32_t TIMEOUT_ASYNC = 0xFFFFFFFF;
// The callback's answer to advise data it has taken.
inline constexpr std::uint32_t DDE_FACK = 0x8000;

// The notifications the callback hears.
enum class DdeNotificationType {
  XactComplete,  // an asynchronous transaction has completed
  Disconnect,    // the server ended the conversation, or is gone
  Error,         // the library has a critical error to report
  AdvData,       // data of an advise loop (none is ever started here)
  Other,
};

struct DdeNotification {
  DdeNotificationType type = DdeNotificationType::Other;
  DdeHandle conversation = 0;
  std::uint32_t transaction = 0;  // XactComplete: what execute() gave for it
  bool hasData = false;           // XactComplete: the transaction gave a result (it succeeded)
  std::string data{};             // AdvData: the data
  unsigned error = 0;             // Error: a DmlError
};

// The program's callback; it answers 0, or DDE_FACK for advise data it took.
using DdeCallback = std::function<std::uint32_t(const DdeNotification&)>;

class DdeClient {
 public:
  virtual ~DdeClient() = default;

  // Prepares `callback` to be called by the library; false when that cannot be done. The callback
  // is called only while the program is inside one of the operations below or processes its
  // messages, never after freeCallback() or uninitialize().
  virtual bool makeCallback(DdeCallback callback) = 0;
  virtual void freeCallback() = 0;

  // Sets the library up for this program with the callback made before; `flags` is
  // APPCMD_CLIENTONLY. DMLERR_NO_ERROR, or the reason it could not (DMLERR_DLL_USAGE without a
  // callback, DMLERR_SYS_ERROR when the library's transport cannot be reached).
  virtual unsigned initialize(std::uint32_t flags) = 0;

  // A handle for a name in the Windows ANSI character set; 0 when it cannot be made (the library
  // is not set up, or the name is longer than 255 characters). Names compare without regard to
  // case.
  virtual DdeHandle createStringHandle(std::string_view name) = 0;
  virtual void freeStringHandle(DdeHandle name) = 0;

  // Opens a conversation with the server of `service` on `topic`; 0 when there is none (the
  // last error then says why, usually DMLERR_NO_CONV_ESTABLISHED).
  virtual DdeHandle connect(DdeHandle service, DdeHandle topic) = 0;

  // Sends an execute transaction: `data` is the command with its terminating zero byte, in
  // `format` (CF_TEXT), for `item` (0: none). With a time-out in milliseconds it waits for the
  // server and gives nonzero when the server processed the command; with TIMEOUT_ASYNC it gives
  // the transaction's id at once, and an XactComplete notification tells later how it went.
  // 0 when the library refused the transaction; the last error then says why.
  virtual std::uint32_t execute(DdeHandle conversation, std::string_view data, unsigned format,
                                DdeHandle item, std::uint32_t timeout) = 0;

  // The instance's last error, DMLERR_NO_ERROR when there is none; asking clears it.
  virtual unsigned lastError() = 0;

  // Ends a conversation; false when it was not one.
  virtual bool disconnect(DdeHandle conversation) = 0;
  // Releases the library: conversations still open are ended. False when it was not set up.
  virtual bool uninitialize() = 0;
};

}  // namespace quorvex
