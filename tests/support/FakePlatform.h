// A scripted platform for the tests: it records every call with its texts, captions, icons and
// buttons, and answers from queues the test fills. Only questions (boxes with more than an OK
// button) take an answer from messageAnswers; an unscripted question gets the default button's
// answer.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quorvex::test {

struct PlatformCall {
  PlatformCall(std::string kind = "") : kind(std::move(kind)) {}  // implicit: push_back({"kind"})
  std::string kind;  // "message", "open", "save", "input", "beep", "help", "progress",
                     // "progress.update", "progress.finish", "progress.wait", "progress.close",
                     // "splash", "splash.close", "cursor", "clipboard.put", "pump",
                     // "lock.wait"
  MessageBoxRequest message;     // for "message"
  FileDialogRequest fileDialog;  // for "open", "save"
  InputDialogRequest input;      // for "input"
  ProgressRequest progress;      // for "progress"
  std::string text;              // splash caption; help command; lock.wait: who holds the lock
  int number = 0;                // help context; beep kind; cursor on; progress values
  int number2 = 0;
  std::int32_t number3 = 0;
};

class FakePlatform : public Platform {
 public:
  // Answers, taken in order.
  std::deque<MessageAnswer> messageAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<std::string>> inputAnswers;
  // The progress dialog's Cancel: after this many updates isRunning() turns false (-1: never).
  int cancelProgressAfter = -1;
  bool failProgress = false;
  // A lock another program holds: each wait takes the next of these and waits that long for
  // it; with none left, it waits unscriptedLockWait (as a patient user would), 0 giving up at
  // once.
  std::deque<std::chrono::milliseconds> lockWaits;
  std::chrono::milliseconds unscriptedLockWait{10000};
  // What the clipboard holds.
  std::optional<std::vector<std::uint8_t>> clipboard;

  std::vector<PlatformCall> calls;

  // The message boxes shown so far.
  std::vector<MessageBoxRequest> messages() const;
  // The calls of one kind.
  std::vector<PlatformCall> callsOf(const std::string& kind) const;
  void clear() { calls.clear(); }

  MessageAnswer messageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> saveFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> inputDialog(const InputDialogRequest& request) override;
  void beep(BeepKind kind) override;
  void help(HelpCommand command, int context) override;
  std::unique_ptr<ProgressDialog> createProgress(const ProgressRequest& request) override;
  void showSplash(std::string_view caption) override;
  void closeSplash() override;
  void setWaitCursor(bool on) override;
  void putOnClipboard(const ClipboardReference& reference) override;
  bool clipboardHasReference() override;
  std::optional<std::vector<std::uint8_t>> clipboardReference() override;
  void processMessages() override;
  bool waitForLock(const LockWaitRequest& request) override;

  // What the last putOnClipboard() gave.
  std::optional<ClipboardReference> clipboardPut;
};

}  // namespace quorvex::test
