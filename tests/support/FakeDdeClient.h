// A scripted DDE client for the tests: it records every call with its arguments, answers as a
// word processor that takes every command, and lets a test make any step fail, leave any error
// code pending, refuse a transaction, or deliver any notification to the program's callback.
// An asynchronous execute completes, with data, at the program's next call of the client (as
// the bus client hears the answer there).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/DdeClient.h"

namespace quorvex::test {

struct DdeCall {
  DdeCall(std::string kind = "") : kind(std::move(kind)) {}  // implicit: push_back({"kind"})
  std::string kind;  // "makeCallback", "freeCallback", "initialize", "createStringHandle",
                     // "freeStringHandle", "connect", "execute", "lastError", "disconnect",
                     // "uninitialize"
  std::string text;  // createStringHandle: the name; execute: the data as sent, zero included
  std::uint32_t number = 0;  // initialize: flags; execute: time-out; lastError: the answer;
                             // the handle for the others
  DdeHandle conversation = 0;  // connect: the handle given; execute, disconnect: the one used
  unsigned format = 0;         // execute
  DdeHandle item = 0;          // execute
};

class FakeDdeClient : public DdeClient {
 public:
  // Failures to script.
  bool failCallback = false;
  unsigned initializeError = DMLERR_NO_ERROR;
  std::string failNameHandle;  // the name whose handle cannot be made
  bool noServer = false;       // connect() finds no server (DMLERR_NO_CONV_ESTABLISHED)
  // Executes (counted from 1) that the library refuses, with the error it leaves.
  std::map<std::size_t, unsigned> refuse;
  // Errors left pending after the execute of that number (0: before the first).
  std::map<std::size_t, unsigned> errorAfter;
  // Called after each execute with its number, to deliver notifications mid-run.
  std::function<void(std::size_t)> afterExecute;
  // Asynchronous executes (by number) whose completion comes without data: not carried out.
  std::set<std::size_t> failCompletion;
  // Whether asynchronous executes complete at all (a word processor that never answers).
  bool completes = true;

  std::vector<DdeCall> calls;

  // The commands executed so far, without their terminating zero.
  std::vector<std::string> commands() const;
  std::vector<DdeCall> callsOf(const std::string& kind) const;
  std::size_t executes() const { return executes_; }
  bool initialized() const { return initialized_; }
  bool hasCallback() const { return static_cast<bool>(callback_); }
  // Whether every string handle made has been freed.
  bool handlesFreed() const { return live_.empty(); }

  // Hands a notification to the program's callback and gives its answer.
  std::uint32_t notify(const DdeNotification& notification);
  void setPendingError(unsigned error) { pending_ = error; }

  bool makeCallback(DdeCallback callback) override;
  void freeCallback() override;
  unsigned initialize(std::uint32_t flags) override;
  DdeHandle createStringHandle(std::string_view name) override;
  void freeStringHandle(DdeHandle name) override;
  DdeHandle connect(DdeHandle service, DdeHandle topic) override;
  std::uint32_t execute(DdeHandle conversation, std::string_view data, unsigned format,
                        DdeHandle item, std::uint32_t timeout) override;
  unsigned lastError() override;
  bool disconnect(DdeHandle conversation) override;
  bool uninitialize() override;

 private:
  DdeCallback callback_;
  bool initialized_ = false;
  unsigned pending_ = DMLERR_NO_ERROR;
  DdeHandle nextHandle_ = 1;
  std::set<DdeHandle> live_;
  DdeHandle conversation_ = 0;
  std::size_t executes_ = 0;
  std::vector<DdeNotification> due_;  // completions for the next call

  void deliverDue();
};

}  // namespace quorvex::test
