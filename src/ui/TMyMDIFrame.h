// The main window: an MDI frame with the menu bar and the accelerator keys. Every command comes
// here and goes to the active child window; commands that need one do nothing without it. The
// frame also runs start-up (configuration, start-up directory, start-up database), the database
// commands New and Open, Load and Save options, the Window menu and the Help menu.
#pragma once

#include <QMainWindow>
#include <map>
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

namespace quorvex::ui {

class TMyMDIChild;
class TSearchWindow;

class TMyMDIFrame final : public QMainWindow {
 public:
  // The frame with its menus and keys, placed as at start-up; no configuration loaded yet.
  TMyMDIFrame(QuorvexState& state, Platform& platform, FileSystem& fileSystem,
              CommandHooks hooks = {});
  ~TMyMDIFrame() override;

  // Carries out a menu command or accelerator by number. Returns false when it did nothing:
  // the command is greyed (its hook is missing, Add Ref outside a file window, Paste without a
  // reference on the clipboard), or it needs a child window and there is none.
  bool command(int id);
  // Whether the command would be carried out now.
  bool commandEnabled(int id);

  // Start-up and Load options: chooses the configuration file (with startUp, the command line,
  // else qrvex.cfg in the current directory, else the open dialog), loads it, sets the menu
  // marks, the start-up directory, and opens the start-up database in a new file window.
  void loadOptionsFile(bool startUp);
  // The configuration file named on the command line (empty for none).
  void setCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }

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

  // The frame's response to a child becoming active: view check marks, Add Ref.
  void childActivated(TMyMDIChild* child);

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

 private:
  bool menuEnabled(int id);
  void buildMenus();
  void buildAccelerators();
  void refreshMenu(QMenu* menu);
  void rebuildWindowList();
  void setOptionMarks();
  bool changeToStartupDirectory();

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
  bool shutDown_ = false;
};

}  // namespace quorvex::ui
