// A desktop for one check of the desktop program: a virtual X server (Xvfb) with a window
// manager (openbox), quorvex running on it in a folder of its own, and the tools that drive and
// watch it from outside as a person would: real key events (xdotool), window names, places and
// stacking (xdotool, xprop), screenshots (ImageMagick's import). Everything it starts ends with
// it.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace quorvex::test {

struct DesktopWindow {
  QString id;  // as xdotool names it (decimal)
  QString name;
};

class DesktopSession {
 public:
  // A screen of this size; nothing started yet.
  explicit DesktopSession(QSize screen = QSize(1280, 800));
  ~DesktopSession();

  // The tools the checks need that are not installed (empty when all are there).
  static QStringList missingTools();

  // Starts the X server and the window manager; false, with the reason, when either does not
  // come up.
  bool start(std::string* why);

  // The library folder quorvex runs in: `qrvex init` made it (the demo library demo.Qrv with its
  // configuration qrvex.cfg). Paths of files in it.
  const TempDir& folder() const { return folder_; }
  std::string file(const std::string& name) const { return folder_.file("lib/" + name); }

  // qrvex, run to the end in the library folder: its standard output; status in *status.
  QString qrvex(const QStringList& arguments, int* status = nullptr) const;
  // The number of references in a database (qrvex info); -1 when it cannot be told.
  int count(const std::string& database) const;
  // Field `letter` of reference n (qrvex show).
  QString field(const std::string& database, int n, char letter) const;

  // Starts quorvex in the library folder on its configuration; false when it does not show its
  // frame (a window named "Quorvex...") in time.
  bool startQuorvex(std::string* why);
  // Waits for quorvex to end; its exit status, or -1 when it is still running.
  int waitForExit(int milliseconds);

  // A second quorvex on the same display, as a person may run two: in a library folder of its
  // own (lib2), whose start-up database is `database` (made with `references` references
  // titled "Second 1", "Second 2", ...), so that its frame is named after it. False when it does
  // not show its frame in time. Paths of files in that folder: secondFile().
  bool startSecondQuorvex(const std::string& database, int references, std::string* why);
  std::string secondFile(const std::string& name) const { return folder_.file("lib2/" + name); }

  // Real key events to whichever window has the keyboard, as xdotool names keys ("ctrl+F4",
  // "Return", "alt+w c" for several in a row).
  void key(const QString& keys);
  void type(const QString& text);

  // The windows the window manager shows, bottom to top of the stacking order.
  std::vector<DesktopWindow> windows() const;
  // The name of the window that has the keyboard; empty when there is none.
  QString activeName() const;
  // The first window whose name matches the pattern (a regular expression); empty id when none.
  DesktopWindow find(const QString& pattern) const;
  // A window's place and size on the screen, its decoration left out.
  QRect geometry(const QString& id) const;
  // What the window manager says of a window's state (_NET_WM_STATE atoms).
  QString state(const QString& id) const;
  // Gives a window the keyboard, as a click on it would.
  void activate(const QString& id);

  // Waits, looking every few milliseconds, until `ready` is true; false when time runs out.
  static bool waitFor(const std::function<bool()>& ready, int milliseconds = 15000);
  // Waits until the window with the keyboard is named as the pattern says.
  bool waitForActive(const QString& pattern, int milliseconds = 15000) const;

  // The whole screen, also saved under `name` in the screenshot folder for a person to look at.
  QImage screenshot(const QString& name) const;
  QSize screenSize() const { return screen_; }

  // The folder quorvex's own settings would go to, were it to write any.
  std::string configFolder() const { return folder_.file("config"); }

 private:
  QString run(const QString& program, const QStringList& arguments, int* status = nullptr) const;
  QProcessEnvironment environment() const;
  void stop(std::unique_ptr<QProcess>& process);

  QSize screen_;
  TempDir folder_;
  QString display_;
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QProcess> windowManager_;
  std::unique_ptr<QProcess> quorvex_;
  std::unique_ptr<QProcess> secondQuorvex_;
};

// Counts the pixels of a colour inside a rectangle of an image.
int pixelsOf(const QImage& image, const QRect& area, QColor colour);

}  // namespace quorvex::test
