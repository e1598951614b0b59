// The help viewer: a window of its own that shows the contents or a topic of "QuorvexW.Hlp" by
// context number, with links between topics, Contents and Back. A missing file or topic is
// reported in the window itself. Its caption names the topic shown.
//
// Help is read beside the dialog that asked for it: while a modal dialog is up, the viewer is
// that dialog's transient window, so the dialog's modality does not shut it out and the window
// manager keeps it above the dialog. It comes to the front on every request, placed beside the
// window that asked and inside that window's screen.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

#include "ui/HelpFile.h"

class QTextBrowser;
class QPushButton;

namespace quorvex::ui {

// Where the help file is looked for: beside the program, then in the installed data folder.
QString findHelpFile();

// Where the viewer goes on the screen: `wanted` in size at most, inside `available`, beside
// `requester` (the window that asked) on its right if it fits there, else on its left, else at
// the right edge of `available`, with its top level with the requester's where it can be.
// `frame` is what the window manager adds around a window (its title bar and borders).
QRect helpViewerPlacement(const QRect& available, const QRect& requester, QSize wanted,
                          QSize frame = QSize(8, 32));

class HelpViewer final : public QWidget {
 public:
  // A viewer of the help file at path (found with findHelpFile() when empty); not yet shown.
  explicit HelpViewer(const QString& path = QString());

  // Shows the contents or a topic and brings the viewer to the front, beside `requester` (the
  // dialog or the frame that asked; the active window when null).
  void showContents(QWidget* requester = nullptr);
  void showTopic(int context, QWidget* requester = nullptr);

  // What is shown: 0 the contents, a context number, or -1 nothing yet.
  int currentContext() const { return current_; }
  const HelpFile& file() const { return file_; }
  bool fileFound() const { return found_; }
  QTextBrowser* browser() const { return browser_; }

 private:
  void display(int context, bool remember);
  void present(QWidget* requester);
  void placeBeside(QWidget* requester);
  void back();

  HelpFile file_;
  bool found_ = false;
  QString path_;
  QTextBrowser* browser_;
  QPushButton* backButton_;
  int current_ = -1;
  std::vector<int> history_;
};

}  // namespace quorvex::ui
