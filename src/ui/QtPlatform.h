// The window system's services for the desktop program, on Qt widgets: message boxes, the file
// and input dialogs, the beep, the help viewer, the progress dialog, the splash box, the wait
// cursor, the clipboard, the message pump and the waits for a lock another program holds.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace quorvex::ui {

class HelpViewer;
class SplashDialog;

// The MIME type under which the clipboard carries a reference's record image: the program's
// private "Quorvex Reference" format. The display text travels as kDisplayTextMimeType.
inline constexpr const char* kReferenceMimeType = "application/x-quorvex-reference";
inline constexpr const char* kDisplayTextMimeType = "application/x-quorvex-display-text";

// How long the desktop program waits for a lock held elsewhere before it says so: short enough
// that nobody sees the windows stop.
inline constexpr std::chrono::milliseconds kLockWaitUnseen{150};

// "Name(*.x)|*.x|All Files(*.*)|*.*|" as Qt's name filters ("Name (*.x)", "All Files (*)").
// The last character of the text separates the fields. "*.*" means every file, as it does where
// the filter comes from, so it becomes "*". An empty text gives no filter.
QStringList qtNameFilters(std::string_view pipeFilter);

// The name with "." and the default extension added when its last component has no dot at all;
// a name ending in a dot keeps its empty extension, as the user asked for.
std::string withDefaultExtension(std::string_view name, std::string_view defaultExtension);

// How wide a dialog must be for the window manager to show its whole caption in the title bar,
// beside its icon and buttons; never more than most of `screenWidth`.
int widthForCaption(const QString& caption, int screenWidth);

class QtPlatform final : public Platform {
 public:
  QtPlatform();
  ~QtPlatform() override;

  // The window that owns the dialogs and that the progress dialog disables: the main frame.
  void setMainWindow(QWidget* window) { mainWindow_ = window; }
  QWidget* mainWindow() const { return mainWindow_; }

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
  // A moment on this thread; then a box that names who holds the file while another thread
  // waits for it. The box goes by itself once the lock is held; its Cancel gives up.
  bool waitForLock(const LockWaitRequest& request) override;

  // The help viewer, made on the first request; null before.
  HelpViewer* helpViewer() const { return helpViewer_.get(); }
  // The splash box while it is up; null otherwise.
  SplashDialog* splash() const { return splash_.get(); }

 private:
  std::optional<std::string> fileDialog(const FileDialogRequest& request, bool save);
  std::optional<std::string> runFileDialog(const FileDialogRequest& request, bool save);
  QWidget* dialogParent() const;

  QPointer<QWidget> mainWindow_;
  std::unique_ptr<HelpViewer> helpViewer_;
  std::unique_ptr<SplashDialog> splash_;
  int waitCursors_ = 0;
};

}  // namespace quorvex::ui
