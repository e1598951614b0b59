#include "ui/TMyMDIFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/ReferenceEditor.h"
#include "format/Configuration.h"
#include "format/WordProcessorProfile.h"
#include "ui/AboutDialog.h"
#include "ui/Artwork.h"
#include "ui/Commands.h"
#include "ui/MainMenu.h"
#include "ui/TImportDialog.h"
#include "ui/TSearchWindow.h"

namespace quorvex::ui {
namespace {

constexpr const char* kDatabaseFilter = "Quorvex Database(*.Qrv)|*.qrv|All Files(*.*)|*.*|";
constexpr const char* kConfigFilter = "Configuration file(*.Cfg)|*.cfg|All Files(*.*)|*.*|";
// Must stay in lower case: the directory scan compares it with names that have been lowered first.
constexpr const char* kConfigFileName = "qrvex.cfg";
constexpr int kLeastFrameWidth = 660;
constexpr int kLeastFrameHeight = 480;

std::string lowerCase(std::string text) {
  // The cast through unsigned char is needed because std::tolower is undefined for negative
  // values, which a plain char can hold for non-ASCII bytes.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True when the last component of the name has a non-empty extension.
bool hasExtension(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::size_t dot = name.find_last_of('.');
  // The dot must come after the last slash and have something behind it: "refs.old/data" and
  // "data." have no extension, "refs.old/data.qrv" has one.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         dot + 1 < name.size();
}

// The commands that act on the active child window and do nothing without one.
bool needsChild(int id) {
  switch (id) {
    case CM_FILECLOSE:
    case CM_IMPORT:
    case CM_EXPORT:
    case CM_EDITCOPY:
    case CM_EDITPASTE:
    case CM_MARK:
    case CM_MARKALL:
    case CM_UNMARKALL:
    case CM_INVERTMARKS:
    case CM_EDITREF:
    case CM_ADDREF:
    case CM_VIEWBYNUMBER:
    case CM_VIEWBYAUTHOR:
    case CM_VIEWBYJOURNAL:
    case CM_VIEWBYYEAR:
    case CM_SEARCH:
    case CM_COMBINE:
    case CM_BIBLIOGRAPHY:
    case CM_CITE:
    case CM_SELECTSTYLE: return true;
    default: return false;
  }
}

// Why a database did not open (or could not be made), for the message that names it.
std::string openFailureReason(FileSystem& fileSystem, const std::string& name, int result,
                              bool creating) {
  if (name.size() > db_layout::kMaxNameLength) {
    return "Its name is longer than 80 characters, the most a database name can have.";
  }
  std::string key = name;
  if (!key.empty()) key.back() = 'k';
  if (key == name) {
    return "Its name ends in \"k\", so its key file would have the same name as the file "
           "itself.";
  }
  if (creating) {
    return "Its files cannot be written there: the folder may be missing, or you may not "
           "write to it.";
  }
  switch (result) {
    case OPEN_NO_REFERENCE_FILE:
      return fileSystem.exists(name) ? "The file cannot be read." : "The file does not exist.";
    case OPEN_BAD_REFERENCE_HEADER: return "This file is not a Quorvex database.";
    case OPEN_BUSY:
      return "Another program is writing to it, and the wait for it was given up. Open it "
             "again when that program is done.";
    case OPEN_NO_KEY_FILE: return "Its key file " + key + " is missing or cannot be read.";
    case OPEN_KEY_MISMATCH:
      return "Its key file " + key + " belongs to another database or is damaged.";
    default: return "The files could not be read.";
  }
}

// The configuration file in a folder (the current directory when empty), under the name it has
// on disk (names are case-sensitive here); empty when there is none.
std::string configFileIn(FileSystem& fileSystem, const std::string& folder = {}) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  if (fileSystem.exists(prefix + kConfigFileName)) return prefix + kConfigFileName;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    std::string name = entry.path().filename().string();
    if (lowerCase(name) == kConfigFileName && entry.is_regular_file(error)) return prefix + name;
  }
  return {};
}

}  // namespace

TMyMDIFrame::TMyMDIFrame(QuorvexState& state, Platform& platform, FileSystem& fileSystem,
                         CommandHooks hooks)
    : state_(state), platform_(platform), fileSystem_(fileSystem), hooks_(std::move(hooks)) {
  setObjectName(kFrameWindowClass);
  setWindowTitle("Quorvex");
  setWindowIcon(icon(IconId::IDI_QRVEX));
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName("MDIClient");
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // When a window closes, the one active before it comes back (not the next one made), and the
  // keys that move between windows go through them in the order they were last used.
  mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  setCentralWidget(mdiArea_);
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    // The signal carries a null pointer when no window is active any more; the cast then gives
    // null and nothing is done.
    if (auto* child = dynamic_cast<TMyMDIChild*>(window)) childActivated(child);
  });
  // The MDI area must exist by now, because building the menus ends by asking for the active
  // child. The menus in turn must exist before wantedSize() measures the menu bar further down.
  buildMenus();
  buildAccelerators();

  // Changes other programs make to open databases show up without the user asking.
  diskWatch_ = new QTimer(this);
  // In milliseconds. Activating the frame also triggers the same check, so a user coming back from
  // another program does not wait for the next tick.
  diskWatch_->setInterval(3000);
  connect(diskWatch_, &QTimer::timeout, this, [this] { refreshFromDisk(); });
  diskWatch_->start();

  // The frame's first place and size, on the screen the pointer is on (where the window manager
  // puts a new window).
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  // screenAt() gives null when the pointer's position lies on no screen. If there is no primary
  // screen either, a fixed 1024 by 768 area stands in for the available space.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const FramePlacement place = initialFramePlacement(available, wantedSize(available.size()));
  setGeometry(place.geometry);
  // The window is not shown yet, so the choice is kept for showAtStartUp().
  startsMaximized_ = place.maximized;
}

// Computes the size the frame would like, from the fixed font's measurements and the screen. It
// may exceed the screen; initialFramePlacement() deals with that.
QSize TMyMDIFrame::wantedSize(QSize available) const {
  const QFontMetrics fixed(TMyMDIChild::systemFixedFont());
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // A whole line and the list's margins beside the scroll bar, or the whole strip.
  const int line = fixed.horizontalAdvance(QString(kListLineLength, '0')) + 8 + scrollBar;
  // The widest of three needs wins: a full list line, the button strip of a file window, and the
  // least frame width.
  const int width = std::max({line, layOutStrip(fileWindowButtons()).right + 2, kLeastFrameWidth});
  const int chrome = menuBar()->sizeHint().height() + 52 + scrollBar + 8;
  // Aims at three quarters of the screen height in whole text rows, between 24 and 40. With a
  // height of 1080, chrome of 120 and a font 18 high, (810 - 120) / 18 gives 38 rows and a frame
  // height of 804. On a screen 600 high the division gives 18, which is raised to 24.
  const int rows = std::clamp((available.height() * 3 / 4 - chrome) / fixed.height(), 24, 40);
  const int height = chrome + rows * fixed.height();
  return {width, std::max(height, kLeastFrameHeight)};
}

void TMyMDIFrame::showAtStartUp() {
  if (startsMaximized_) {
    showMaximized();
  } else {
    show();
  }
}

// Works out the frame's client rectangle, without its decoration, inside the available area. It
// touches no window, so the result depends on the arguments alone.
FramePlacement initialFramePlacement(const QRect& available, QSize wanted, QSize decoration) {
  // The decoration: a border of half its width on every side, the rest of its height a title
  // bar on top.
  const int border = decoration.width() / 2;
  // A decoration of 10 by 40 gives a border of 5 and a title bar of 30.
  const int title = decoration.height() - 2 * border;
  FramePlacement place;
  const QSize room = available.size() - decoration;
  // Passing this test also guarantees that the lower bounds of the clamps below do not exceed
  // their upper bounds, which std::clamp requires.
  if (wanted.width() > room.width() || wanted.height() > room.height()) {
    place.maximized = true;
    // A rectangle is filled in even when maximizing, cut down to the room there is, because the
    // constructor applies the geometry in both cases.
    place.geometry =
        QRect(available.topLeft() + QPoint(border, border + title), wanted.boundedTo(room));
    return place;
  }
  // Where it always opened, moved in to keep the window and its decoration on the screen.
  const int x = std::clamp(available.left() + 20, available.left() + border,
                           available.right() + 1 - border - wanted.width());
  // The +1 is there because QRect::bottom() is top + height - 1. With an area 860 high starting at
  // 0, a border of 5, a title of 30 and a wanted height of 800, the limits are 35 and 55, so the
  // preferred 60 becomes 55.
  const int y = std::clamp(available.top() + 60, available.top() + border + title,
                           available.bottom() + 1 - border - wanted.height());
  place.geometry = QRect(QPoint(x, y), wanted);
  return place;
}

TMyMDIFrame::~TMyMDIFrame() {
  // Deleting windows makes the MDI area activate others, and that signal must not reach a frame
  // being torn down. After a normal close the children are already gone and the next call finds
  // nothing to delete.
  disconnect(mdiArea_, nullptr, this, nullptr);
  destroyChildren();
}

void TMyMDIFrame::buildMenus() {
  const std::vector<MenuEntry>& menus = mainMenuLayout();
  // A std::function lets the lambda call itself for nested popups. It captures by reference, which
  // is fine while this method runs; the connections made inside outlive it and so capture just
  // this, the id or the menu by value.
  std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill =
      [&](QMenu* menu, const std::vector<MenuEntry>& items) {
        for (const MenuEntry& item : items) {
          switch (item.kind) {
            case MenuEntry::Separator: menu->addSeparator(); break;
            case MenuEntry::Popup: fill(menu->addMenu(item.text), item.items); break;
            case MenuEntry::Item: {
              QAction* action = menu->addAction(item.text);
              action->setObjectName(QString::number(item.command));
              action->setData(item.command);
              action->setCheckable(item.checkable);
              action->setChecked(item.checked);
              action->setEnabled(!item.grayed);
              const int id = item.command;
              connect(action, &QAction::triggered, this, [this, id] { command(id); });
              // One action is kept per id. If the layout named a command twice, the later item
              // would replace the earlier one here and be the one that is enabled and checked.
              actions_[id] = action;
              break;
            }
          }
        }
        // Enabling is worked out anew whenever a menu opens, since it depends on things that
        // change without notice, such as the clipboard.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refreshMenu(menu); });
      };
  for (std::size_t i = 0; i < menus.size(); ++i) {
    QMenu* menu = menuBar()->addMenu(menus[i].text);
    fill(menu, menus[i].items);
    // The Window menu is recognised by its position in the layout, so moving menus around requires
    // changing kWindowMenuPosition as well.
    if (static_cast<int>(i) == kWindowMenuPosition) {
      windowMenu_ = menu;
      connect(menu, &QMenu::aboutToShow, this, [this] { rebuildWindowList(); });
    }
  }
  refreshMenu(nullptr);
}

// Shortcuts pass through command() like menu items and so meet the same enabling test at the
// moment of the key press, whatever state the menu was last drawn in.
void TMyMDIFrame::buildAccelerators() {
  for (const AcceleratorEntry& accelerator : acceleratorTable()) {
    auto* shortcut = new QShortcut(QKeySequence(accelerator.key), this);
    shortcut->setContext(Qt::WindowShortcut);
    // Holding the key down runs the command once. The window-switching keys below keep
    // auto-repeat, so holding one steps through several windows.
    shortcut->setAutoRepeat(false);
    const int id = accelerator.command;
    connect(shortcut, &QShortcut::activated, this, [this, id] { command(id); });
  }
  for (const MdiSystemKey& key : mdiSystemKeys()) {
    auto* shortcut = new QShortcut(QKeySequence(key.key), this);
    shortcut->setContext(Qt::WindowShortcut);
    const MdiSystemKey::Action action = key.action;
    connect(shortcut, &QShortcut::activated, this, [this, action] {
      switch (action) {
        // Goes through command() rather than closing directly, so the key does nothing when there
        // is no active child.
        case MdiSystemKey::CloseChild: command(CM_FILECLOSE); break;
        case MdiSystemKey::NextChild: mdiArea_->activateNextSubWindow(); break;
        case MdiSystemKey::PreviousChild: mdiArea_->activatePreviousSubWindow(); break;
      }
    });
  }
}

// Gives null for an id without a menu item. Several callers use the result unchecked, so the menu
// layout must keep the items for beep, the word processors, Add Ref and the by-number view.
QAction* TMyMDIFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Whether a command's menu item is live: its subsystem is there, Add Ref only in a file window,
// Paste only with a reference on the clipboard. The other items stay live without a child window;
// they just do nothing then.
bool TMyMDIFrame::menuEnabled(int id) {
  switch (id) {
    case CM_IMPORT: return hooks_.importDialog && hooks_.importFile;
    case CM_EXPORT: return hooks_.exportDialog && hooks_.exportFile;
    case CM_EDITCOPY: return bool(hooks_.copyReference);
    case CM_EDITPASTE: return hooks_.pasteReference && platform_.clipboardHasReference();
    case CM_EDITREF: return bool(hooks_.editReference);
    case CM_ADDREF: {
      TMyMDIChild* child = activeChild();
      return hooks_.editReference && child && child->isFileWindow();
    }
    case CM_SEARCH: return bool(hooks_.searchReferences);
    case CM_COMBINE: return bool(hooks_.combineSearches);
    case CM_BIBLIOGRAPHY: return bool(hooks_.createBibliography);
    case CM_CITE:
    case CM_CITEFORMATTED: return bool(hooks_.citeInWordProcessor);
    case CM_SELECTSTYLE: return bool(hooks_.selectFormatStyle);
    case CM_FILENAMES: return bool(hooks_.fileNames);
    default: return true;
  }
}

// Stricter than menuEnabled(): without a child window the Mark item still looks live, but its
// command is refused here.
bool TMyMDIFrame::commandEnabled(int id) {
  return menuEnabled(id) && (!needsChild(id) || activeChild());
}

void TMyMDIFrame::refreshMenu(QMenu* menu) {
  for (auto& [id, action] : actions_) {
    // Looks at the direct items of the given menu, as each popup refreshes its own when it opens.
    // A null menu means all items.
    if (!menu || menu->actions().contains(action)) action->setEnabled(menuEnabled(id));
  }
}

bool TMyMDIFrame::command(int id) {
  if (!commandEnabled(id)) return false;
  TMyMDIChild* child = activeChild();
  switch (id) {
    case CM_FILENEW: fileNew(); break;
    case CM_FILEOPEN: fileOpen(); break;
    case CM_FILECLOSE: fileClose(); break;
    case CM_IMPORT: importReferences(); break;
    case CM_EXPORT: exportReferences(); break;
    case CM_EXIT: close(); break;
    case CM_EDITCOPY: hooks_.copyReference(*this, *child); break;
    case CM_EDITPASTE: hooks_.pasteReference(*this, *child); break;
    case CM_MARK: markCommand(ID_MARK); break;
    case CM_MARKALL: markCommand(ID_MARKALL); break;
    case CM_UNMARKALL: markCommand(ID_UNMARKALL); break;
    case CM_INVERTMARKS: markCommand(ID_INVMARKS); break;
    case CM_VIEWBYNUMBER:
    case CM_VIEWBYAUTHOR:
    case CM_VIEWBYJOURNAL:
    case CM_VIEWBYYEAR: viewBy(id); break;
    case CM_SEARCH: hooks_.searchReferences(*this, *child); break;
    case CM_COMBINE: hooks_.combineSearches(*this, *child); break;
    case CM_EDITREF: editReference(); break;
    case CM_ADDREF: addReference(); break;
    case CM_BIBLIOGRAPHY: hooks_.createBibliography(*this, *child); break;
    case CM_CITE: hooks_.citeInWordProcessor(*this, *child); break;
    case CM_CITEFORMATTED:
      state_.citeFormatted = !state_.citeFormatted;
      action(CM_CITEFORMATTED)->setChecked(state_.citeFormatted);
      break;
    case CM_SELECTSTYLE: hooks_.selectFormatStyle(*this); break;
    case CM_BEEP: toggleBeep(); break;
    case CM_TEXTUTF8: toggleTextUtf8(); break;
    case CM_FILENAMES: hooks_.fileNames(*this); break;
    case CM_WORDPERFECT:
    case CM_PCWRITE:
    case CM_WORD:
    case CM_AMIPRO: chooseWordProcessor(id); break;
    case CM_LOADOPTIONS: loadOptionsFile(false); break;
    case CM_SAVEOPTIONS: saveOptions(); break;
    case CM_CASCADECHILDREN:
      mdiArea_->cascadeSubWindows();
      focusActiveList();
      break;
    case CM_TILECHILDREN:
      mdiArea_->tileSubWindows();
      focusActiveList();
      break;
    case CM_ARRANGEICONS:
      arrangeIcons();
      focusActiveList();
      break;
    case CM_CLOSECHILDREN: closeAllChildren(); break;
    case CM_HELPCONTENTS: platform_.help(HelpCommand::Contents, 0); break;
    case CM_HELPHOWDOI: platform_.help(HelpCommand::Context, HELP_HOWDOI); break;
    case CM_HELPWHATSNEW: platform_.help(HelpCommand::Context, HELP_WHATSNEW); break;
    case CM_HELPSUPPORT: platform_.help(HelpCommand::Context, HELP_SUPPORT); break;
    case CM_ABOUT: about(); break;
    default: return false;
  }
  return true;
}

TMyMDIChild* TMyMDIFrame::activeChild() const {
  // currentSubWindow() keeps its answer while the application itself is inactive, unlike
  // activeSubWindow(). A window on its way out counts as no child, so commands do not start work
  // on it.
  auto* child = dynamic_cast<TMyMDIChild*>(mdiArea_->currentSubWindow());
  return child && !child->isClosing() ? child : nullptr;
}

// The result is a separate list, so callers can close windows while walking through it. Windows
// already closing are left out.
std::vector<TMyMDIChild*> TMyMDIFrame::children() const {
  std::vector<TMyMDIChild*> result;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    auto* child = dynamic_cast<TMyMDIChild*>(window);
    if (child && !child->isClosing()) result.push_back(child);
  }
  return result;
}

std::vector<TSearchWindow*> TMyMDIFrame::searchWindowsOf(const Database& database) const {
  std::vector<TSearchWindow*> result;
  for (TMyMDIChild* child : children()) {
    auto* search = dynamic_cast<TSearchWindow*>(child);
    // Compares addresses: a search window counts when it borrows this very object, not when it
    // merely shows the same files through another one.
    if (search && &search->database() == &database) result.push_back(search);
  }
  return result;
}

void TMyMDIFrame::childActivated(TMyMDIChild* child) {
  if (!child || child->isClosing()) return;
  // Only the by-number ordering has a menu item; the others are keys alone.
  action(CM_VIEWBYNUMBER)->setChecked(child->list().order == CM_VIEWNUMBER);
  action(CM_ADDREF)->setEnabled(menuEnabled(CM_ADDREF));
  child->focusList();
}

void TMyMDIFrame::focusActiveList() {
  if (TMyMDIChild* child = activeChild()) child->focusList();
}

// Opens or creates a database in a new window and shows it. Returns null after telling the user
// why it failed, so callers need no message of their own for that.
TFileWindow* TMyMDIFrame::openFileWindow(const std::string& name, TFileWindow::Mode mode,
                                         bool maximized) {
  auto* window = new TFileWindow(*this, state_, platform_, fileSystem_, name, mode);
  // An empty file name in the new window's database is the sign that opening failed. The result
  // code has to be read before the window is deleted; the window was not yet in the MDI area, so
  // it is deleted directly.
  if (window->database().fileName().empty()) {
    const int result = window->openResult();
    delete window;
    // Say which file, and why, rather than nothing at all.
    const bool creating = mode == TFileWindow::Mode::New;
    platform_.message(std::string(creating ? "The database cannot be created."
                                           : "The database cannot be opened.") +
                          "\n" + openFailureReason(fileSystem_, name, result, creating),
                      name, MessageIcon::Exclamation);
    return nullptr;
  }
  showChild(window, maximized);
  return window;
}

TSearchWindow* TMyMDIFrame::newSearchWindow(Database& database, bool combined) {
  // Counted up before use and not lowered again in this code, so closing a search window does not
  // free its number.
  ++searchCounter;
  return new TSearchWindow(*this, state_, platform_, database, searchCounter, combined);
}

// The child is set up after it joins the area and before it is shown, so it first appears with its
// contents in place.
void TMyMDIFrame::showChild(TMyMDIChild* child, bool maximized) {
  mdiArea_->addSubWindow(child);
  child->setupWindow();
  if (maximized) {
    child->showMaximized();
  } else {
    child->show();
  }
  mdiArea_->setActiveSubWindow(child);
  // May repeat what the activation signal has just done. That is harmless, as the menu marks are
  // set from the child's state and not toggled.
  childActivated(child);
}

// ---- windows that stay true to their files

std::vector<TMyMDIChild*> TMyMDIFrame::windowsOnFilesOf(WatchedDatabase& database) {
  // Finds the open windows that show the same files, whether they share the given database object
  // or hold another one on those files. The given object itself is not read again.
  std::vector<TMyMDIChild*> windows;
  std::set<WatchedDatabase*> caughtUp;
  for (TMyMDIChild* child : children()) {
    Database& own = child->database();
    if (!sameFiles(own, database)) continue;
    // Another object on the same files holds the counts and key entries it last read: it reads
    // them anew.
    auto* other = dynamic_cast<WatchedDatabase*>(&own);
    // The set makes each other object catch up once, however many windows use it. A second file
    // window with two search windows on its database gives three windows but one re-read.
    if (other && other != &database && caughtUp.insert(other).second) other->changedOnDisk();
    windows.push_back(child);
  }
  return windows;
}

// The windows read into records of their own; only the outcome of the last fill a command
// asked for is kept, since bringing other windows up to date is no fill of the command's.
void TMyMDIFrame::databaseWritten(WatchedDatabase& database, WriteMode, unsigned number) {
  const bool keptFilled = state_.listFilled;
  for (TMyMDIChild* child : windowsOnFilesOf(database)) child->showStored(number);
  state_.listFilled = keptFilled;
}

void TMyMDIFrame::databaseChangedElsewhere(WatchedDatabase& database) {
  const bool keptFilled = state_.listFilled;
  for (TMyMDIChild* child : windowsOnFilesOf(database)) {
    if (!child->rebuildFromDatabase()) child->close();
  }
  state_.listFilled = keptFilled;
}

// Called after a new database was made, possibly over files that other windows had open. The new
// window is already right and is skipped.
void TMyMDIFrame::databaseReplaced(TFileWindow& made) {
  std::vector<TMyMDIChild*> windows;
  for (TMyMDIChild* child : windowsOnFilesOf(made.watchedDatabase())) {
    if (child != &made) windows.push_back(child);
  }
  // What the search windows listed is gone; the file windows list the empty database.
  for (TMyMDIChild* child : windows) {
    if (child->isSearchWindow()) child->close();
  }
  for (TMyMDIChild* child : windows) {
    if (child->isFileWindow()) child->rebuildFromDatabase();
  }
}

void TMyMDIFrame::refreshFromDisk() {
  // A modal dialog (the editor) or a long operation (the frame is disabled while it runs) works
  // on the database as it is; it is looked at again when that is done.
  if (QApplication::activeModalWidget() || !isEnabled()) return;
  std::vector<WatchedDatabase*> databases;
  for (TMyMDIChild* child : children()) {
    auto* watched = dynamic_cast<WatchedDatabase*>(&child->database());
    if (watched && std::find(databases.begin(), databases.end(), watched) == databases.end()) {
      databases.push_back(watched);
    }
  }
  for (WatchedDatabase* database : databases) {
    // A pair that another program holds now is looked at on a later tick: nothing here waits.
    // Held from the look through the rebuild, so that what the look saw is what is listed.
    ReferenceDatabase& pair = database->referenceDatabase();
    if (!pair.beginReadingIfFree()) continue;
    if (database->changedOnDisk()) databaseChangedElsewhere(*database);
    pair.endReading();
  }
}

// ---- start-up and options

void TMyMDIFrame::loadOptionsFile(bool startUp) {
  // A database named on the command line opens whatever becomes of the configuration, as File >
  // Open would open it.
  const std::string named = startUp ? startupDatabase_ : std::string();
  std::string name;
  if (startUp && !commandLine_.empty()) {
    name = commandLine_;
  } else if (startUp) {
    if (!named.empty()) name = configFileIn(fileSystem_, std::filesystem::path(named).parent_path().string());
    if (name.empty()) name = configFileIn(fileSystem_);
  }
  if (name.empty()) {
    FileDialogRequest request;
    request.title = "Open Configuration File";
    request.filter = kConfigFilter;
    request.filterIndex = 1;
    request.flags = kFileMustExist | kPathMustExist | kHideReadOnly;
    std::optional<std::string> chosen = platform_.openFileDialog(request);
    if (!chosen) {
      if (!named.empty()) openStartupDatabase(named);
      return;
    }
    name = *chosen;
  }
  state_.configPath = name;
  if (!loadConfiguration(state_, platform_, fileSystem_)) {
    if (!named.empty()) openStartupDatabase(named);
    return;
  }
  setOptionMarks();
  changeToStartupDirectory();
  openStartupDatabase(named.empty() ? state_.startupDatabaseName : named);
}

void TMyMDIFrame::openStartupDatabase(const std::string& name) {
  currentDatabaseName = name;
  if (currentDatabaseName.empty()) return;
  TFileWindow* window = openFileWindow(currentDatabaseName, TFileWindow::Mode::Existing);
  if (!window) return;
  if (!state_.listFilled) {
    platform_.message("Reference Database cannot be opened.", "Quorvex Error #2",
                      MessageIcon::Stop);
    if (TMyMDIChild* child = activeChild()) child->close();
  } else {
    window->showMaximized();
  }
}

void TMyMDIFrame::setOptionMarks() {
  action(CM_BEEP)->setChecked(state_.options.beepOption() == 1);
  action(CM_CITEFORMATTED)->setChecked(state_.citeFormatted);
  action(CM_TEXTUTF8)->setChecked(state_.options.textEncoding() == kTextUtf8);
  const std::pair<int, int> items[] = {{CM_WORDPERFECT, WP_WORDPERFECT},
                                       {CM_PCWRITE, WP_PCWRITE},
                                       {CM_WORD, WP_WORD},
                                       {CM_AMIPRO, WP_AMIPRO}};
  for (auto [id, type] : items) action(id)->setChecked(state_.options.wordProcessor() == type);
}

bool TMyMDIFrame::changeToStartupDirectory() {
  std::string directory = state_.startupDirectory;
  // Drops one trailing backslash but keeps it where it is the whole name or follows a colon:
  // "data\" becomes "data", while "\" and "C:\" stay as they are.
  if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':') {
    directory.pop_back();
  }
  // No start-up directory means staying in the current one, which counts as success.
  if (directory.empty()) return true;
  std::error_code error;
  // A drive letter names nothing here; it fails like a missing drive.
  if (directory.size() >= 2 && directory[1] == ':') {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    // Changes the directory of the whole process, so later relative file names are resolved
    // against it.
    std::filesystem::current_path(directory, error);
  }
  if (error) {
    platform_.message("Invalid drive and/or directory.", directory, MessageIcon::Exclamation);
    return false;
  }
  return true;
}

void TMyMDIFrame::saveOptions() {
  Configuration configuration(state_, platform_, fileSystem_);
  configuration.writeConfigSection(0);
}

void TMyMDIFrame::toggleBeep() {
  const bool on = state_.options.beepOption() == 0;
  state_.options.setBeepOption(on ? 1 : 0);
  action(CM_BEEP)->setChecked(on);
  // Sounds once when switched on, so the user hears what was chosen.
  if (on) platform_.beep(BeepKind::Default);
}

void TMyMDIFrame::toggleTextUtf8() {
  const bool on = state_.options.textEncoding() != kTextUtf8;
  state_.options.setTextEncoding(on ? kTextUtf8 : kTextCodePage437);
  action(CM_TEXTUTF8)->setChecked(on);
}

void TMyMDIFrame::chooseWordProcessor(int command) {
  // The last branch takes any other id as Ami Pro, so a further word processor needs its own
  // branch here, a case in command() and a pair in setOptionMarks().
  std::uint8_t type = command == CM_WORDPERFECT ? WP_WORDPERFECT
                      : command == CM_PCWRITE   ? WP_PCWRITE
                      : command == CM_WORD      ? WP_WORD
                                                : WP_AMIPRO;
  state_.options.setWordProcessor(type);
  setOptionMarks();
  // Must follow setWordProcessor(), because it receives just the state and has to find the new
  // type there.
  applyWordProcessor(state_);
}

// ---- database commands

void TMyMDIFrame::fileNew() {
  // The first dialog starts with an empty name; after a rejected one it opens again with that name
  // filled in for correction.
  currentDatabaseName.clear();
  for (;;) {
    FileDialogRequest request;
    request.title = "Create Quorvex Database";
    request.filter = kDatabaseFilter;
    request.filterIndex = 1;
    request.initialName = currentDatabaseName;
    request.defaultExtension = "Qrv";
    request.flags = kOverwritePrompt | kHideReadOnly | kPathMustExist | kNoReadOnlyReturn;
    std::optional<std::string> name = platform_.saveFileDialog(request);
    if (!name) return;
    currentDatabaseName = *name;
    // A bare name such as "refs" brings the message and the dialog again, while "refs.qrv" ends
    // the loop.
    if (hasExtension(*name) || lowerCase(*name).find("qrv") != std::string::npos) break;
    platform_.message("Quorvex Database files must end in 'Qrv'", "Please try again",
                      MessageIcon::Exclamation);
  }
  if (TFileWindow* made = openFileWindow(currentDatabaseName, TFileWindow::Mode::New)) {
    // Runs only when the database was really made, since it closes the search windows that listed
    // the old contents.
    databaseReplaced(*made);
  }
}

void TMyMDIFrame::fileOpen() {
  FileDialogRequest request;
  request.title = "Open Quorvex Database";
  request.filter = kDatabaseFilter;
  request.filterIndex = 1;
  request.initialName = currentDatabaseName;
  request.flags = kFileMustExist | kPathMustExist | kHideReadOnly;
  std::optional<std::string> name = platform_.openFileDialog(request);
  if (!name) return;
  currentDatabaseName = *name;
  openFileWindow(currentDatabaseName, TFileWindow::Mode::Existing);
}

void TMyMDIFrame::importAtStartUp(const std::string& file) {
  if (!hooks_.importDialog || !hooks_.importFile) return;
  if (!activeChild()) fileOpen();
  if (!activeChild()) return;
  // The dialog holds 79 characters: a long name is given from the current directory if that is
  // short enough.
  std::string name = file;
  if (name.size() > static_cast<std::size_t>(kMedlineNameMost)) {
    std::error_code error;
    std::string relative = std::filesystem::relative(file, error).string();
    if (!error && !relative.empty()) name = relative;
  }
  if (name.size() > static_cast<std::size_t>(kMedlineNameMost)) {
    platform_.message("The name of the file to import is longer than the Import dialog holds (" +
                          std::to_string(kMedlineNameMost) + " characters).",
                      file, MessageIcon::Exclamation);
    return;
  }
  startupImport_ = name;
  importReferences();
  startupImport_.reset();
}

std::optional<std::string> TMyMDIFrame::takeStartupImport() {
  std::optional<std::string> file = std::move(startupImport_);
  startupImport_.reset();
  return file;
}

// ---- commands on the active child

void TMyMDIFrame::fileClose() { activeChild()->close(); }

void TMyMDIFrame::importReferences() {
  // Dereferenced without a test, here and in the methods below, because command() lets these ids
  // through only with an active child. A direct caller has to make sure of that itself.
  TMyMDIChild& child = *activeChild();
  if (!hooks_.importDialog(*this, child)) return;
  if (child.database().isReadOnly()) {
    platform_.message("This database is Read-Only.\nYou cannot import references",
                      child.database().fileName(), MessageIcon::Exclamation);
    return;
  }
  hooks_.importFile(*this, child);
}

void TMyMDIFrame::exportReferences() {
  TMyMDIChild& child = *activeChild();
  // The export runs only if its dialog is confirmed. Both hooks are known to be set, as
  // menuEnabled() requires the pair.
  if (hooks_.exportDialog(*this, child)) hooks_.exportFile(*this, child);
}

// Takes the same path as a double-click in the list, so both ways of editing behave alike.
void TMyMDIFrame::editReference() { activeChild()->listNotification(LBN_DBLCLK); }

void TMyMDIFrame::addReference() {
  TMyMDIChild& child = *activeChild();
  // Tested before the shared current reference is cleared, so a refused command leaves it
  // untouched.
  if (tellIfDatabaseFull(child.database(), platform_)) return;
  state_.currentRef.clearReference();
  // The new reference gets the number after the last one: 42 in a database of 41.
  state_.currentRefNum = static_cast<std::uint16_t>(child.database().count() + 1);
  // Adding reuses the double-click path with add mode switched on around it. The mode must be
  // switched off again afterwards, or the next real double-click would still find it on.
  child.addModeMessage(true);
  child.listNotification(LBN_DBLCLK);
  child.addModeMessage(false);
}

void TMyMDIFrame::markCommand(int buttonId) { activeChild()->buttonCommand(buttonId); }

void TMyMDIFrame::viewBy(int ordering) {
  TMyMDIChild& child = *activeChild();
  action(CM_VIEWBYNUMBER)->setChecked(ordering == CM_VIEWBYNUMBER);
  // The list is emptied before it is filled in the new order.
  child.clearListMessage();
  child.viewReferencesByMessage(ordering, 0);
}

// ---- the Window menu

void TMyMDIFrame::arrangeIcons() {
  // Minimized windows in a row along the bottom of the area, left to right.
  int x = 0;
  const int bottom = mdiArea_->viewport()->height();
  for (TMyMDIChild* child : children()) {
    if (!child->isMinimized()) continue;
    // Each window's bottom edge is put on the bottom of the area and the next one starts at its
    // right edge: two windows 160 wide stand at 0 and 160.
    child->move(x, bottom - child->height());
    x += child->width();
  }
}

void TMyMDIFrame::closeAllChildren() {
  for (TMyMDIChild* child : children()) {
    // Asked again although children() leaves out closing windows, because closing one window in
    // this loop may start the closing of another.
    if (!child->isClosing()) child->close();
  }
}

void TMyMDIFrame::rebuildWindowList() {
  // Removes what the last run added, the separator included, so the menu's fixed items stay and
  // the list does not grow each time it opens.
  for (QAction* action : windowListActions_) {
    windowMenu_->removeAction(action);
    delete action;
  }
  windowListActions_.clear();
  std::vector<TMyMDIChild*> open = children();
  if (open.empty()) return;
  windowListActions_.push_back(windowMenu_->addSeparator());
  TMyMDIChild* active = activeChild();
  int number = 1;
  for (TMyMDIChild* child : open) {
    // Only 1 to 9 get an access key, as a single key press cannot name "10". The number is filled
    // in before the title, so a "%1" or "%2" inside a title is not taken for a place to fill.
    QString text = number <= 9 ? QString("&%1 %2").arg(number).arg(child->windowTitle())
                               : QString("%1 %2").arg(number).arg(child->windowTitle());
    QAction* action = windowMenu_->addAction(text);
    action->setCheckable(true);
    action->setChecked(child == active);
    // The entry stays in the menu until the next rebuild, and its window may be destroyed before
    // then. The guarded pointer turns null in that case and the click does nothing.
    QPointer<TMyMDIChild> target(child);
    connect(action, &QAction::triggered, this, [this, target] {
      if (target) mdiArea_->setActiveSubWindow(target);
    });
    windowListActions_.push_back(action);
    ++number;
  }
}

// ---- help and the end

void TMyMDIFrame::about() {
  AboutDialog dialog(this);
  dialog.exec();
}

void TMyMDIFrame::destroyChildren() {
  // Search windows first: they borrow their file windows' databases.
  std::vector<TMyMDIChild*> all;
  // Uses the area's own list instead of children(), because windows that are already closing must
  // be destroyed here too.
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (auto* child = dynamic_cast<TMyMDIChild*>(window)) all.push_back(child);
  }
  std::stable_partition(all.begin(), all.end(),
                        [](TMyMDIChild* child) { return child->isSearchWindow(); });
  // Deletes the windows outright, so no close event is sent and none of them can refuse.
  for (TMyMDIChild* child : all) delete child;
}

bool TMyMDIFrame::event(QEvent* event) {
  // The base class handles the event first, so its own activation work is finished before the
  // focus is moved to the list.
  const bool handled = QMainWindow::event(event);
  // Back from a dialog or another program, the keys go to the active window's list, so that the
  // arrow keys move through references and Enter edits the one selected.
  if (event->type() == QEvent::WindowActivate) {
    refreshFromDisk();
    focusActiveList();
  }
  return handled;
}

void TMyMDIFrame::closeEvent(QCloseEvent* event) {
  // A long operation (a bibliography run, an import) disables the frame while it works on a
  // window's database; the window manager's close button still reaches a disabled window, and
  // closing then would pull the database from under the operation.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  // The frame goes at once, without asking its windows and without saving options.
  event->accept();
  // A further close event is accepted but does not repeat the shutdown below.
  if (shutDown_) return;
  shutDown_ = true;
  // The frame must not react to windows being activated while the others are deleted one by one.
  disconnect(mdiArea_, nullptr, this, nullptr);
  destroyChildren();
  platform_.help(HelpCommand::Quit, 0);
  QCoreApplication::quit();
}

}  // namespace quorvex::ui
