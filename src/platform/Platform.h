// The window system's services as the program's logic sees them: message boxes, file and input
// dialogs, the beep, help, the progress dialog, the splash box, the wait cursor, the clipboard,
// the message pump and the waits for a lock another program holds. The logic never talks to a
// toolkit directly; it is handed a Platform.
//
// Three implementations exist: Qt widgets for the desktop program, the terminal for qrvex, and a
// scripted fake for the tests. All texts crossing this interface are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

enum class MessageIcon { None, Stop, Exclamation, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  int defaultButton = 0;  // index of the default button, 0 for the first
  // The question whether a file that exists may be replaced by a new version, which a command
  // line answers beforehand (qrvex --force) and then need not show.
  bool replacesFile = false;
};

// Option bits of the file dialogs.
enum FileDialogFlag : unsigned {
  kFileMustExist = 1u << 0,
  kPathMustExist = 1u << 1,
  kHideReadOnly = 1u << 2,
  kOverwritePrompt = 1u << 3,
  kNoReadOnlyReturn = 1u << 4,
};

struct FileDialogRequest {
  std::string title;
  std::string filter;   // "Name(*.x)|*.x|All Files(*.*)|*.*|": the last character separates
  int filterIndex = 1;  // 1-based, as the filter lists its pairs
  std::string initialName;
  std::string defaultExtension;  // without the dot; empty for none
  unsigned flags = 0;
};

struct InputDialogRequest {
  std::string title;
  std::string prompt;
  std::string initialText;
  int maxChars = 0;  // the most characters the line accepts
};

enum class BeepKind { Default, Stop, Exclamation };

enum class HelpCommand { Contents, Context, Quit };

// A modeless progress dialog of a long operation. Cancel and OK only record that the user wants
// to stop; the operation asks isRunning() after each step.
class ProgressDialog {
 public:
  virtual ~ProgressDialog() = default;
  // Shows the counts (total 0) or the part done, then handles every waiting message.
  virtual void update(int value1, int value2, std::int32_t position) = 0;
  // False once the user has pressed Cancel (or OK after finish()).
  virtual bool isRunning() const = 0;
  // Offers OK instead of Cancel; isRunning() is true again until OK is pressed.
  virtual void finish() = 0;
  // Handles messages until the user has pressed OK.
  virtual void waitForOk() = 0;
  // Takes the dialog down and gives the main window back to the user.
  virtual void close() = 0;
  // Whether update() handles the program's messages (a window's dialog does; a terminal's
  // progress line does not), so that a long operation knows whether anything else of the
  // program can run while it updates.
  virtual bool handlesMessages() const { return true; }
};

struct ProgressRequest {
  std::string caption;
  std::int32_t total = 0;  // 0: two counters; otherwise a pie of position / total
  std::string label1;
  std::string label2;
  std::string prompt;
};

// A reference on the clipboard: the program's private format and the two text forms.
struct ClipboardReference {
  std::vector<std::uint8_t> block;  // the fixed record image
  std::string displayText;
  std::string plainText;
};

// A lock that another program holds stands in the way of work on a file.
struct LockWaitRequest {
  std::string name;  // the file, as the user knows it
  // Who holds it, as the system tells now: "NAME is being written by another program (...)".
  // Asked for only when the user is to be told, on the thread that asked for the lock.
  std::function<std::string()> describe;
  // Waits at most the time given for the lock; true once it is held. It may be called on
  // another thread than the one that asked, one call at a time.
  std::function<bool(std::chrono::milliseconds)> waitFor;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows a message box and waits for the user's answer.
  virtual MessageAnswer messageBox(const MessageBoxRequest& request) = 0;

  // The open and save dialogs; nullopt when the user cancels.
  virtual std::optional<std::string> openFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFileDialog(const FileDialogRequest& request) = 0;

  // A one-line input dialog; nullopt when the user cancels.
  virtual std::optional<std::string> inputDialog(const InputDialogRequest& request) = 0;

  virtual void beep(BeepKind kind) = 0;

  // Help contents, a topic by context number, or the end of the program's need for help.
  virtual void help(HelpCommand command, int context) = 0;

  // A new progress dialog, shown at once; null when it cannot be made.
  virtual std::unique_ptr<ProgressDialog> createProgress(const ProgressRequest& request) = 0;

  // The small box shown while a list is built or its marks are rebuilt.
  virtual void showSplash(std::string_view caption) = 0;
  virtual void closeSplash() = 0;

  // The wait cursor (with the mouse held by the working window) on or off.
  virtual void setWaitCursor(bool on) = 0;

  // The clipboard. clipboardReference() is nullopt when no reference is there.
  virtual void putOnClipboard(const ClipboardReference& reference) = 0;
  virtual bool clipboardHasReference() = 0;
  virtual std::optional<std::vector<std::uint8_t>> clipboardReference() = 0;

  // Handles every message waiting in the queue; long operations call it after each step.
  virtual void processMessages() = 0;

  // Waits for a lock the way the user would have it: how long, what they are told while it
  // lasts, whether they can give up -- and never by freezing a window. True once waitFor() has
  // said the lock is held; false when the wait was given up (the caller then says what was not
  // done).
  virtual bool waitForLock(const LockWaitRequest& request) = 0;

  // Shorthand for the common message box.
  MessageAnswer message(std::string_view text, std::string_view caption,
                        MessageIcon icon = MessageIcon::None,
                        MessageButtons buttons = MessageButtons::Ok, int defaultButton = 0) {
    return messageBox(
        MessageBoxRequest{std::string(text), std::string(caption), icon, buttons, defaultButton});
  }
};

}  // namespace quorvex
