// The platform services on a terminal. A message goes to standard error as "caption: text". A
// question takes the answer the command line gave (--yes, --force); without one it is asked on
// the terminal when standard input is one, and otherwise gets the safe answer (No, Cancel).
// Every question is printed with the answer it got ("[No]"), except one whether a file may be
// replaced that --force or --yes answered: the command line asked for that already.
// There are no file dialogs, clipboard or help viewer here: those answer as if cancelled.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace quorvex {

class TerminalPlatform final : public Platform {
 public:
  enum class Answers { Safe, Yes, Ask };

  TerminalPlatform(std::ostream& err, std::istream& in, Answers answers, bool progressLine);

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

 private:
  std::ostream& err_;
  std::istream& in_;
  Answers answers_;
  std::map<std::string, Answers> answersFor_;
  bool progressLine_;
};

}  // namespace quorvex
