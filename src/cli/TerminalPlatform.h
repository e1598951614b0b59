// The platform services on a terminal. A message goes to standard error as "caption: text". A
// question takes the answer the command line gave (--yes, --force); without one it is asked on
// the terminal when standard input is one, and otherwise gets the safe answer (No, Cancel).
// Every question is printed with the answer it got ("[No]"), except one whether a file may be
// replaced that --force or --yes answered: the command line asked for that already.
// There are no file dialogs, clipboard or help viewer here: those answer as if cancelled.
// A lock another program holds is waited for as long as --wait says, the user told after a
// second; once a wait has been given up, later ones for the same file give up at once, so that
// a command fails promptly instead of waiting again for every step.
#pragma once

#include <chrono>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/Platform.h"

namespace quorvex {

class TerminalPlatform final : public Platform {
 public:
  enum class Answers { Safe, Yes, Ask };

  TerminalPlatform(std::ostream& err, std::istream& in, Answers answers, bool progressLine);

  // How long a lock another program holds is waited for (--wait); zero: not at all.
  static constexpr std::chrono::milliseconds kDefaultLockWait{30000};
  void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

  void setAnswers(Answers answers) { answers_ = answers; }
  // Questions with this caption are answered this way instead, whatever setAnswers() says.
  void setAnswersFor(std::string caption, Answers answers) {
    answersFor_[std::move(caption)] = answers;
  }

  MessageAnswer messageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> openFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> saveFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> inputDialog(const InputDialogRequest&) override { return {}; }
  void beep(BeepKind) override {}
  void help(HelpCommand, int) override {}
  std::unique_ptr<ProgressDialog> createProgress(const ProgressRequest& request) override;
  void showSplash(std::string_view) override {}
  void closeSplash() override {}
  void setWaitCursor(bool) override {}
  void putOnClipboard(const ClipboardReference&) override {}
  bool clipboardHasReference() override { return false; }
  std::optional<std::vector<std::uint8_t>> clipboardReference() override { return {}; }
  void processMessages() override {}
  bool waitForLock(const LockWaitRequest& request) override;

 private:
  std::ostream& err_;
  std::istream& in_;
  Answers answers_;
  std::map<std::string, Answers> answersFor_;
  bool progressLine_;
  std::chrono::milliseconds lockWait_ = kDefaultLockWait;
  std::set<std::string> gaveUpOn_;
};

}  // namespace quorvex
