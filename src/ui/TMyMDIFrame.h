// The main window: an MDI frame with the menu bar and the accelerator keys. Every command comes
// here and goes to the active child window; commands that need one do nothing without it. The
// frame also runs start-up (configuration, start-up directory, start-up database), the database
// commands New and Open, Load and Save options, the Window menu and the Help menu.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "state/QuorvexState.h"
#include "ui/CommandHooks.h"
#include "ui/TFileWindow.h"

class QMdiArea;
class QMenu;
class QAction;
class QTimer;

namespace quorvex::ui {

class TMyMDIChild;
class TSearchWindow;

// Where the frame first opens on a screen whose free area is `available`: `wanted` in size, at
// (20, 60) from the area's corner and moved in as far as it must to fit. When the area has no
// room for that size with the window manager's `decoration` around it, the frame opens
// maximized.
struct FramePlacement {
  QRect geometry;
  bool maximized = false;
};
FramePlacement initialFramePlacement(const QRect& available, QSize wanted,
                                     QSize decoration = QSize(10, 40));

class TMyMDIFrame final : public QMainWindow {
 public:
  // The frame with its menus and keys, placed as at start-up; no configuration loaded yet.
  TMyMDIFrame(QuorvexState& state, Platform& platform, FileSystem& fileSystem,
              CommandHooks hooks = {});
  ~TMyMDIFrame() override;

  // The size the frame opens at on a screen whose free area is `available`: a maximized file
  // window in it shows whole 75-character lines, its whole button strip, and as many lines as
  // three quarters of the screen's height hold (two dozen at the least, forty at the most).
  QSize wantedSize(QSize available) const;
  // Shows the frame as it opens at start-up, maximized where the screen is too small for it.
  void showAtStartUp();
  bool startsMaximized() const { return startsMaximized_; }

  // Carries out a menu command or accelerator by number. Returns false when it did nothing:
  // the command is greyed (its hook is missing, Add Ref outside a file window, Paste without a
  // reference on the clipboard), or it needs a child window and there is none.
  bool command(int id);
  // Whether the command would be carried out now.
  bool commandEnabled(int id);

  // Start-up and Load options: chooses the configuration file (with startUp, the command line,
  // else qrvex.cfg in the current directory, else the open dialog), loads it, sets the menu
  // marks, the start-up directory, and opens the start-up database in a new file window.
  // A database named on the command line opens at start-up in place of the start-up database,
  // also when no configuration is loaded, and its folder's qrvex.cfg comes before the current
  // directory's.
  void loadOptionsFile(bool startUp);
  // The configuration file named on the command line (empty for none).
  void setCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }
  // The database named on the command line (empty for none), by a name that holds in any
  // current directory.
  void setStartupDatabase(std::string database) { startupDatabase_ = std::move(database); }
  // After start-up, a file named to import: File > Import on it, into the active window's
  // database (asking with the Open dialog first when no window is open). The import dialog opens
  // on the file, in the format its extension names; the rest is File > Import's.
  void importAtStartUp(const std::string& file);
  // The file importAtStartUp() gives the import dialog, once; nullopt otherwise.
  std::optional<std::string> takeStartupImport();

  // The active child window; null when there is none.
  TMyMDIChild* activeChild() const;
  // The open child windows, in the order they were made (windows that are closing left out).
  std::vector<TMyMDIChild*> children() const;
  // The open search windows that borrow this database.
  std::vector<TSearchWindow*> searchWindowsOf(const Database& database) const;

  // A file window for a database, opened or created; null, with nothing shown, when the
  // database did not open. The window is filled and shown (maximized when asked).
  TFileWindow* openFileWindow(const std::string& name, TFileWindow::Mode mode,
                              bool maximized = false);
  // A new search window over a database, numbered by the search counter; not yet filled or
  // shown: set its list's matchesTexts (or fill its dbNums), then showChild().
  TSearchWindow* newSearchWindow(Database& database, bool combined);
  // Fills a made child window and shows it in the MDI area.
  void showChild(TMyMDIChild* child, bool maximized = false);

  // After a write through `database`: every window on the same files (the file windows, their
  // search windows, and other file windows opened on the same name) shows what is stored now.
  // The current reference and listFilled are as they were.
  void databaseWritten(WatchedDatabase& database, WriteMode mode, unsigned number);
  // After another writer changed the files of `database` (which has read them anew): every
  // window on them is built anew from what is stored; a search window listing references that
  // are gone closes.
  void databaseChangedElsewhere(WatchedDatabase& database);
  // Asks every open database whether another program changed its files, and brings the windows
  // of those that changed up to date. The frame does this when it becomes active and every few
  // seconds.
  void refreshFromDisk();

  // The frame's response to a child becoming active: view check marks, Add Ref, and the
  // keyboard to its list.
  void childActivated(TMyMDIChild* child);
  // Gives the keyboard to the active window's list (nothing without one).
  void focusActiveList();

  QMdiArea* mdiArea() const { return mdiArea_; }
  QAction* action(int id) const;
  QMenu* windowMenu() const { return windowMenu_; }
  const CommandHooks& hooks() const { return hooks_; }
  CommandHooks& hooks() { return hooks_; }
  QuorvexState& state() { return state_; }
  Platform& platform() { return platform_; }
  FileSystem& fileSystem() { return fileSystem_; }

  int searchCounter = 0;
  std::string currentDatabaseName;  // the database last opened or created

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool menuEnabled(int id);
  void buildMenus();
  void buildAccelerators();
  void refreshMenu(QMenu* menu);
  void rebuildWindowList();
  void setOptionMarks();
  bool changeToStartupDirectory();
  // The last step of start-up and Load options: a file window on the database, maximized.
  void openStartupDatabase(const std::string& name);
  // The windows on the same files as `database`, their databases read anew where another object
  // holds them.
  std::vector<TMyMDIChild*> windowsOnFilesOf(WatchedDatabase& database);
  // File > New has just made `made`'s files anew: the other windows on them show the empty
  // database (search windows close).
  void databaseReplaced(TFileWindow& made);

  // The commands carried out here.
  void fileNew();
  void fileOpen();
  void fileClose();
  void importReferences();
  void exportReferences();
  void editReference();
  void addReference();
  void markCommand(int buttonId);
  void viewBy(int ordering);
  void toggleBeep();
  void toggleTextUtf8();
  void chooseWordProcessor(int command);
  void saveOptions();
  void arrangeIcons();
  void closeAllChildren();
  void destroyChildren();
  void about();

  QuorvexState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  CommandHooks hooks_;
  QMdiArea* mdiArea_;
  QMenu* windowMenu_ = nullptr;
  std::vector<QAction*> windowListActions_;
  std::map<int, QAction*> actions_;
  std::string commandLine_;
  std::string startupDatabase_;
  std::optional<std::string> startupImport_;
  bool shutDown_ = false;
  QTimer* diskWatch_ = nullptr;
  bool startsMaximized_ = false;
};

}  // namespace quorvex::ui
