/*
 * Drives a real TMyMDIFrame against a fake platform that records message boxes, file dialogs,
 * splashes, beeps and help calls instead of showing them. The start-up tests write databases and
 * configurations into a temporary directory, build the frame, hand it a command line where the
 * case needs one, and then run loadOptionsFile. What they check is the result: child windows, the
 * shared state, the current directory and the recorded calls. The other tests build their own
 * frame or call a plain function, and pin the first window size, the menus, the keys, the commands
 * refused without a child window, and help. A setting must be in place before the step that reads
 * it, so the order of the set-up lines matters.
 */
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "UiFixture.h"
#include "ui/MainMenu.h"

namespace quorvex::ui::test {
namespace {

// ---- start-up

class StartUp : public UiFixture {};

TEST_F(StartUp, TheStartupDatabaseOpensMaximizedWithEveryLine) {
  const int references = makeDemoLibrary();
  // An empty library would let the counts below agree at zero and prove nothing.
  ASSERT_GT(references, 0);
  std::string config = makeConfiguration();
  makeFrame();
  frame->setCommandLine(config);
  frame->loadOptionsFile(true);

  ASSERT_EQ(frame->children().size(), 1u);
  TMyMDIChild* window = frame->activeChild();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(window->windowClassName(), kFileWindowClass);
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->model()->rowCount(), references);
  EXPECT_EQ(window->list().lineCount(), static_cast<std::size_t>(references));
  EXPECT_EQ(window->list().selectedLine(), 0);
  EXPECT_EQ(window->listBox()->currentIndex().row(), 0);
  EXPECT_EQ(window->countLabel()->text(), QString("%1 References").arg(references));
  EXPECT_EQ(window->windowTitle().toStdString(), "demo.Qrv");
  EXPECT_EQ(state.configPath, config);
  EXPECT_EQ(frame->currentDatabaseName, "demo.Qrv");
  // The start-up directory became current, and the list was filled under the splash box.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
  // Exactly one splash and one close: the box is neither shown twice nor left standing after the
  // list is filled.
  auto splashes = platform.callsOf("splash");
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_EQ(splashes[0].text, "Loading Database");
  EXPECT_EQ(platform.callsOf("splash.close").size(), 1u);
  EXPECT_TRUE(platform.messages().empty());
  // No file dialog was needed, because the command line already named the configuration.
  EXPECT_TRUE(platform.callsOf("open").empty());
}

// No command line is given, so the file must be found through the current directory, which has to
// be set before loadOptionsFile runs. The path is recorded just as the file is spelled, in
// capitals and without a directory.
TEST_F(StartUp, QrvexCfgInTheCurrentDirectoryIsFoundUnderItsOwnName) {
  makeDemoLibrary();
  std::string config = makeConfiguration("QRVEX.CFG");
  std::filesystem::current_path(dir.path());
  makeFrame();
  frame->loadOptionsFile(true);
  EXPECT_EQ(state.configPath, "QRVEX.CFG");
  EXPECT_EQ(frame->children().size(), 1u);
  EXPECT_TRUE(platform.callsOf("open").empty());
}

// Both sources are present and lead to different results. The qrvex.cfg in the current directory
// names a database that is not created, while named.cfg names one with 3 references. Three lines
// in the list therefore show that the command line won.
TEST_F(StartUp, TheCommandLineComesBeforeQrvexCfg) {
  makeDatabase("other.Qrv", 3);
  makeConfiguration("qrvex.cfg", "missing.Qrv");
  std::string named = makeConfiguration("named.cfg", "other.Qrv");
  std::filesystem::current_path(dir.path());
  makeFrame();
  frame->setCommandLine(named);
  frame->loadOptionsFile(true);
  EXPECT_EQ(state.configPath, named);
  ASSERT_NE(frame->activeChild(), nullptr);
  EXPECT_EQ(frame->activeChild()->list().lineCount(), 3u);
}

// Neither a command line nor a configuration in the current directory exists, and no answer is
// queued in fileAnswers, so the one dialog ends without a name.
TEST_F(StartUp, WithoutAConfigurationItAsksAndCancelLeavesEverythingEmpty) {
  std::filesystem::current_path(dir.path());
  makeFrame();
  frame->loadOptionsFile(true);
  auto asks = platform.callsOf("open");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].fileDialog.title, "Open Configuration File");
  EXPECT_EQ(asks[0].fileDialog.filter, "Configuration file(*.Cfg)|*.cfg|All Files(*.*)|*.*|");
  EXPECT_EQ(asks[0].fileDialog.filterIndex, 1);
  EXPECT_EQ(asks[0].fileDialog.initialName, "");
  // The flags are compared as a whole, so an additional flag fails here just as a lost one does.
  EXPECT_EQ(asks[0].fileDialog.flags, kFileMustExist | kPathMustExist | kHideReadOnly);
  EXPECT_TRUE(state.configPath.empty());
  EXPECT_TRUE(frame->children().empty());
}

TEST_F(StartUp, AnUnreadableStartupDatabaseIsReported) {
  std::string db = makeDatabase("broken.Qrv", 4);
  // Cut the last stored record in half: the pair opens, the last reference does not read.
  std::filesystem::resize_file(db, std::filesystem::file_size(db) - 20);
  std::string config = makeConfiguration("qrvex.cfg", "broken.Qrv");
  makeFrame();
  frame->setCommandLine(config);
  frame->loadOptionsFile(true);
  // Only the last box is pinned, so other boxes may come before it.
  auto boxes = platform.messages();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Reference Database cannot be opened.");
  EXPECT_EQ(boxes.back().caption, "Quorvex Error #2");
  EXPECT_EQ(boxes.back().icon, MessageIcon::Stop);
  // The pair of files did open, yet a failure while reading the references must not leave a
  // half-filled window behind.
  EXPECT_TRUE(frame->children().empty());
}

// The database is named in the configuration but never created. In contrast to the damaged one
// above, the box carries the file name as its caption and the reason as its second line.
TEST_F(StartUp, AMissingStartupDatabaseIsNamedWithTheReason) {
  std::string config = makeConfiguration("qrvex.cfg", "nowhere.Qrv");
  makeFrame();
  frame->setCommandLine(config);
  // Drops whatever the set-up recorded, so that the exact count of one box below covers the
  // loading alone.
  platform.clear();
  frame->loadOptionsFile(true);
  EXPECT_TRUE(frame->children().empty());
  auto boxes = platform.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The database cannot be opened.\nThe file does not exist.");
  EXPECT_EQ(boxes[0].caption, "nowhere.Qrv");
}

// The startup database is left empty in these configurations, so the directory is the only thing
// that can raise a box. The drive paths are expected to fail, which holds on a system without
// drive letters.
TEST_F(StartUp, StartupDirectories) {
  struct Case {
    std::string directory;
    bool changes;
  };
  std::filesystem::create_directories(dir.path() / "refs");
  const Case cases[] = {
      {(dir.path() / "refs").string(), true},
      {"C:\\", false},
      {"C:\\DATA\\", false},
      {(dir.path() / "absent").string(), false},
  };
  for (const Case& c : cases) {
    // The first case moves into refs. Without this reset the failing cases would start from there,
    // and the check that they stay in the temporary directory would not hold.
    std::filesystem::current_path(dir.path());
    std::string config = makeConfiguration("qrvex.cfg", "", c.directory);
    makeFrame();
    // The platform is shared by the cases, so a box from an earlier round must not be counted in
    // this one.
    platform.clear();
    frame->setCommandLine(config);
    frame->loadOptionsFile(true);
    auto boxes = platform.messages();
    if (c.changes) {
      EXPECT_TRUE(boxes.empty()) << c.directory;
      // canonical resolves symbolic links on the expected side, since current_path reports the
      // real directory and a temporary directory may lie behind a link.
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(c.directory));
    } else {
      ASSERT_EQ(boxes.size(), 1u) << c.directory;
      EXPECT_EQ(boxes[0].text, "Invalid drive and/or directory.");
      // A root keeps its backslash; another directory loses the one at its end.
      EXPECT_EQ(boxes[0].caption, c.directory == "C:\\DATA\\" ? "C:\\DATA" : c.directory);
      EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
      // A directory that is refused leaves the program where it was.
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
    }
  }
}

TEST_F(StartUp, LoadOptionsAsksForTheFileAndOpensTheStartupDatabaseAgain) {
  makeDemoLibrary();
  std::string config = makeConfiguration();
  makeFrame();
  frame->setCommandLine(config);
  frame->loadOptionsFile(true);
  ASSERT_EQ(frame->children().size(), 1u);
  // Queues the name that the next file dialog returns; it must be there before the command runs,
  // because the dialog answers at once.
  platform.fileAnswers.push_back(config);
  EXPECT_TRUE(frame->command(CM_LOADOPTIONS));
  // This is the only dialog in the whole test: the first load took its configuration from the
  // command line.
  EXPECT_EQ(platform.callsOf("open").size(), 1u);
  // The same database gets a second window. The one already open is neither reused nor closed.
  EXPECT_EQ(frame->children().size(), 2u);
}

TEST_F(StartUp, TheOptionMarksFollowTheConfiguration) {
  std::string config = makeConfiguration("qrvex.cfg", "");
  {
    // The options are set on a separate FormatState and written to the file, so the frame can only
    // learn of them by reading the configuration. Loading first fills the scratch state from the
    // file before three values are changed and the section is written back.
    FormatState scratch;
    scratch.configPath = config;
    ASSERT_TRUE(loadConfiguration(scratch, platform));
    scratch.options.setBeepOption(1);
    scratch.options.setWordProcessor(WP_WORD);
    scratch.options.setTextEncoding(kTextUtf8);
    ASSERT_TRUE(Configuration(scratch, platform).writeConfigSection(0));
  }
  makeFrame();
  frame->setCommandLine(config);
  frame->loadOptionsFile(true);
  EXPECT_TRUE(frame->action(CM_BEEP)->isChecked());
  EXPECT_TRUE(frame->action(CM_WORD)->isChecked());
  // The word processors exclude one another: with one checked, the other three must be clear.
  for (int other : {CM_WORDPERFECT, CM_PCWRITE, CM_AMIPRO}) {
    EXPECT_FALSE(frame->action(other)->isChecked()) << other;
  }
  // Beep off is silent; on again, it sounds once.
  platform.clear();
  // CM_BEEP is a switch. It starts at 1 from the configuration, so the first call turns it off and
  // the second turns it on, and only the second may sound.
  frame->command(CM_BEEP);
  EXPECT_EQ(state.options.beepOption(), 0);
  EXPECT_FALSE(frame->action(CM_BEEP)->isChecked());
  EXPECT_TRUE(platform.callsOf("beep").empty());
  frame->command(CM_BEEP);
  EXPECT_EQ(platform.callsOf("beep").size(), 1u);
  // A word processor command selects rather than switches: it sets the option, checks its own mark
  // and clears the mark of the one chosen before.
  frame->command(CM_PCWRITE);
  EXPECT_EQ(state.options.wordProcessor(), WP_PCWRITE);
  EXPECT_TRUE(frame->action(CM_PCWRITE)->isChecked());
  EXPECT_FALSE(frame->action(CM_WORD)->isChecked());
  // The text file's character set, as the configuration has it, and switched.
  EXPECT_TRUE(frame->action(CM_TEXTUTF8)->isChecked());
  // This one is a switch between two values: UTF-8 goes to code page 437 and the next call goes
  // back.
  frame->command(CM_TEXTUTF8);
  EXPECT_EQ(state.options.textEncoding(), kTextCodePage437);
  EXPECT_FALSE(frame->action(CM_TEXTUTF8)->isChecked());
  frame->command(CM_TEXTUTF8);
  EXPECT_EQ(state.options.textEncoding(), kTextUtf8);
}

TEST_F(StartUp, SaveOptionsWritesTheGeneralPart) {
  std::string config = makeConfiguration("qrvex.cfg", "");
  makeFrame();
  frame->setCommandLine(config);
  frame->loadOptionsFile(true);
  // The change is made only in memory, so the file still holds the old name until the command
  // saves it.
  state.textFileName = "changed.txt";
  EXPECT_TRUE(frame->command(CM_SAVEOPTIONS));
  // A fresh state that knows nothing but the path makes sure the name comes from the file and not
  // from the frame's own state.
  FormatState reread;
  reread.configPath = config;
  ASSERT_TRUE(loadConfiguration(reread, platform));
  EXPECT_EQ(reread.textFileName, "changed.txt");
}

// ---- the first look

TEST(FirstLook, TheFrameOpensOnItsScreenAndMaximizedWhereTheScreenIsSmall) {
  const QSize wanted(720, 560);
  const QSize decoration(10, 40);  // borders of 5, a title bar of 30
  struct Case {
    QRect available;
    QRect expected;
    bool maximized;
  };
  // The content normally starts 20 from the left and 60 from the top of the available area, so a
  // screen at 1920 gives 1940. On 800 by 600 a top of 60 would end at 60 + 560 + 5 = 625, so it
  // moves up to 35, which ends at exactly 600. On 1024 by 576 the height needed is 560 + 40 = 600,
  // too much: the frame is maximized, and its geometry shrinks to 576 - 40 = 536 high at the
  // corner (5, 35), the width staying at 720.
  const Case cases[] = {
      {{0, 0, 1920, 1050}, {20, 60, 720, 560}, false},
      {{1920, 0, 1280, 1024}, {1940, 60, 720, 560}, false},  // the second screen
      {{48, 0, 1872, 1080}, {68, 60, 720, 560}, false},      // a panel at the left
      {{0, 0, 800, 600}, {20, 35, 720, 560}, false},         // just room, moved up to fit
      {{0, 0, 1024, 576}, {5, 35, 720, 536}, true},          // no room: maximized
      {{0, 0, 640, 480}, {5, 35, 630, 440}, true},
  };
  for (const Case& c : cases) {
    // The placement is computed from plain rectangles, so screens of any size can be tried without
    // having them.
    const FramePlacement place = initialFramePlacement(c.available, wanted, decoration);
    EXPECT_EQ(place.maximized, c.maximized) << c.available.width() << "x" << c.available.height();
    EXPECT_EQ(place.geometry, c.expected) << c.available.width() << "x" << c.available.height();
  }
}

TEST(FirstLook, AMaximizedFileWindowInTheFrameShowsWholeLinesAndTheWholeStrip) {
  FakePlatform platform;
  QuorvexState state;
  TempDir dir;
  {
    // The inner scope ends the life of this database object before the frame opens the same file.
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    ASSERT_EQ(db.makeForNew(dir.file("a.Qrv")), 0);
    // Forty references are more than the 24 lines asked for below, and a title of 200 characters
    // is wider than 75 columns, so the list is overfull in both directions.
    for (int n = 1; n <= 40; ++n)
      ASSERT_TRUE(quorvex::test::addTitled(db, std::string(200, 'T')).ok());
  }
  TMyMDIFrame frame(state, platform, systemFileSystem());
  // The frame is given the size it wants for itself, so the checks below judge that size and not
  // one picked by the test.
  frame.resize(frame.wantedSize(QSize(1280, 800)));
  frame.show();
  TFileWindow* window = frame.openFileWindow(dir.file("a.Qrv"), TFileWindow::Mode::Existing, true);
  ASSERT_NE(window, nullptr);
  // Lets the pending resize and layout events run; measured before that, the widgets could still
  // have their old sizes.
  QCoreApplication::processEvents();
  ReferenceListBox* list = window->listBox();
  const QFontMetrics fixed(list->font());
  // The viewport is the part left after scroll bars and borders. It must hold 75 digits of the
  // list's font plus 2 pixels, and 24 lines in height.
  EXPECT_GE(list->viewport()->width(), 2 + fixed.horizontalAdvance(QString(75, '0')));
  EXPECT_GE(list->viewport()->height(), 24 * fixed.height());
  // The right end of the strip must lie inside the window, or its last part would be cut off.
  EXPECT_LE(window->stripRight(), window->widget()->width());
}

// ---- the menu bar and the keys

struct ExpectedItem {
  std::string text;  // "-" for a separator, "> name" for a submenu
  // Compared for ordinary items only; separators and submenus carry 0, which is not looked at.
  int command;
};

// The expected commands are written as numbers instead of CM_ names, so renumbering a command
// fails here even when the code still builds. Texts include the ampersand of the access key and
// the key name after the tab.
TEST(MainMenu, TheMenuBarAsTabled) {
  FakePlatform platform;
  QuorvexState state;
  TMyMDIFrame frame(state, platform, systemFileSystem());
  const std::vector<std::pair<std::string, std::vector<ExpectedItem>>> expected = {
      {"&File",
       {{"&New...", 101},
        {"&Open...", 102},
        {"&Close\tCtrl+F4", 16},
        {"-", 0},
        {"&Import...\tCtrl+I", 175},
        {"&Export...", 176},
        {"-", 0},
        {"E&xit\tAlt+F4", 198}}},
      {"&Edit",
       {{"C&opy\tCtrl+Ins", 113},
        {"&Paste\tShift+Ins", 114},
        {"-", 0},
        {"&Mark", 120},
        {"Mark &All", 121},
        {"&Unmark All", 122},
        {"&Invert Marks", 123}}},
      {"&View", {{"by &Number\tCtrl+N", 130}}},
      {"&Reference",
       {{"&Search...\tCtrl+S", 140},
        {"Co&mbine searches...\tCtrl+M", 141},
        {"-", 0},
        {"&Edit Ref...\tCtrl+E", 116},
        {"Add &Ref...\tCtrl+R", 115},
        {"-", 0},
        {"&Create bibliography...\tCtrl+C", 145},
        {"C&ite in Word Processor", 146},
        {"Cite &formatted", 147},
        {"Select format sty&le...\tCtrl+L", 150}}},
      {"&Options",
       {{"> &Word Processor", 0},
        {"&Beep", 164},
        {"&UTF-8 Text File", 166},
        {"&File names...", 165},
        {"-", 0},
        {"&Load options...", 251},
        {"&Save options", 252}}},
      {"&Window",
       {{"&Cascade", 24337}, {"&Tile", 24336}, {"Arrange &Icons", 24335}, {"C&lose All", 24338}}},
      {"&Help",
       {{"&Contents\tF1", 900},
        {"&How do I...?", 901},
        {"What's &New", 910},
        {"-", 0},
        {"Customer &Support", 997},
        {"-", 0},
        {"&About Quorvex...", 999}}},
  };
  QList<QAction*> menus = frame.menuBar()->actions();
  // Has to stop the test on a mismatch, because the loops use one index for both the real menus
  // and the table.
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t m = 0; m < expected.size(); ++m) {
    EXPECT_EQ(menus[m]->text().toStdString(), expected[m].first);
    QList<QAction*> items = menus[m]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size())) << m;
    for (qsizetype i = 0; i < items.size(); ++i) {
      const ExpectedItem& want = expected[m].second[static_cast<std::size_t>(i)];
      QAction* item = items[i];
      if (want.text == "-") {
        EXPECT_TRUE(item->isSeparator()) << expected[m].first << " " << i;
      } else if (want.text.starts_with("> ")) {
        ASSERT_NE(item->menu(), nullptr);
        // Cuts off the two characters of the submenu mark: "> &Word Processor" is compared as
        // "&Word Processor".
        EXPECT_EQ(item->text().toStdString(), want.text.substr(2));
      } else {
        EXPECT_EQ(item->text().toStdString(), want.text);
        EXPECT_EQ(item->data().toInt(), want.command) << want.text;
        // The key named after the tab is only text. If the action also owned that key, Qt would
        // find it twice in one window, call it ambiguous and trigger neither.
        EXPECT_TRUE(item->shortcut().isEmpty()) << "keys come from the accelerator table";
      }
    }
  }
  // The fifth menu is Options and its first entry is the submenu; the loop above has already
  // asserted that both are there.
  QMenu* wordProcessor = menus[4]->menu()->actions()[0]->menu();
  std::vector<std::pair<std::string, int>> processors;
  for (QAction* item : wordProcessor->actions()) {
    processors.emplace_back(item->text().toStdString(), item->data().toInt());
  }
  // Vectors compare in sequence, so the order of the entries counts too, and it does not follow
  // the numbers: 202 comes last.
  EXPECT_EQ(processors,
            (std::vector<std::pair<std::string, int>>{
                {"Word&Perfect", 201}, {"&Word", 203}, {"&Ami Pro", 204}, {"P&C-Write", 202}}));
  EXPECT_EQ(frame.windowMenu(), menus[kWindowMenuPosition]->menu());
  // As the menu comes: by Number checked, Paste greyed.
  EXPECT_TRUE(frame.action(CM_VIEWBYNUMBER)->isChecked());
  EXPECT_FALSE(frame.action(CM_EDITPASTE)->isEnabled());
  EXPECT_EQ(frame.windowTitle(), "Quorvex");
}

// Checks the keys from two sides. The tables must match in content and order, and the QShortcut
// objects found in the frame must cover the tables and nothing more.
TEST(MainMenu, TheAcceleratorTable) {
  FakePlatform platform;
  QuorvexState state;
  TMyMDIFrame frame(state, platform, systemFileSystem());
  // Serves as a set of key names; the values stay 0 and are not read. Two shortcuts on one key
  // would collapse into a single entry.
  std::map<QString, int> keys;
  for (QShortcut* shortcut : frame.findChildren<QShortcut*>()) {
    // With this context a key works wherever the focus is inside the active window, so the list
    // need not have it.
    EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
    keys[shortcut->key().toString()] = 0;
  }
  // Return and Enter are separate keys in Qt, the second being the one on the keypad, so both are
  // listed for 116. Command 115 likewise has two keys, R alone and with Ctrl.
  const std::vector<std::pair<QKeyCombination, int>> expected = {
      {Qt::CTRL | Qt::Key_I, 175},
      {QKeyCombination(Qt::Key_R), 115},
      {Qt::CTRL | Qt::Key_R, 115},
      {Qt::CTRL | Qt::Key_N, 130},
      {Qt::CTRL | Qt::Key_A, 131},
      {Qt::CTRL | Qt::Key_J, 132},
      {Qt::CTRL | Qt::Key_Y, 133},
      {Qt::CTRL | Qt::Key_S, 140},
      {QKeyCombination(Qt::Key_Return), 116},
      {QKeyCombination(Qt::Key_Enter), 116},
      {Qt::CTRL | Qt::Key_C, 145},
      {Qt::CTRL | Qt::Key_L, 150},
      {Qt::CTRL | Qt::Key_E, 116},
      {Qt::CTRL | Qt::Key_M, 141},
      {QKeyCombination(Qt::Key_F1), 900},
      {Qt::CTRL | Qt::Key_Insert, 113},
      {Qt::SHIFT | Qt::Key_Insert, 114},
  };
  ASSERT_EQ(acceleratorTable().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(acceleratorTable()[i].key, expected[i].first) << i;
    EXPECT_EQ(acceleratorTable()[i].command, expected[i].second) << i;
    EXPECT_TRUE(keys.count(QKeySequence(expected[i].first).toString())) << i;
  }
  // Besides the table, only the MDI system keys.
  const std::vector<std::pair<QKeyCombination, MdiSystemKey::Action>> system = {
      {Qt::CTRL | Qt::Key_F4, MdiSystemKey::CloseChild},
      {Qt::CTRL | Qt::Key_W, MdiSystemKey::CloseChild},
      {Qt::CTRL | Qt::Key_F6, MdiSystemKey::NextChild},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_F6, MdiSystemKey::PreviousChild},
  };
  ASSERT_EQ(mdiSystemKeys().size(), system.size());
  for (std::size_t i = 0; i < system.size(); ++i) {
    EXPECT_EQ(mdiSystemKeys()[i].key, system[i].first) << i;
    EXPECT_EQ(mdiSystemKeys()[i].action, system[i].second) << i;
    EXPECT_TRUE(keys.count(QKeySequence(system[i].first).toString())) << i;
  }
  // Every listed key was found above, so equal sizes mean that no other key is bound: 17 from the
  // table and 4 system keys make 21.
  EXPECT_EQ(keys.size(), expected.size() + system.size());
}

// ---- commands without a child window

TEST(NoChildWindow, TheWindowCommandsDoNothing) {
  FakePlatform platform;
  // A block of a record's full size lies on the clipboard, so a lack of data cannot be the reason
  // why paste does nothing.
  platform.clipboard = std::vector<std::uint8_t>(ReferenceRecord::kBlockSize, 0);
  QuorvexState state;
  int hookCalls = 0;
  CommandHooks hooks;
  auto count = [&hookCalls](TMyMDIFrame&, TMyMDIChild&) { ++hookCalls; };
  // The count is at least 1 after the increment, so this answers true each time; a false answer
  // can never be what holds back the file hook that goes with it.
  auto countDialog = [&hookCalls](TMyMDIFrame&, TMyMDIChild&) { return ++hookCalls > 0; };
  hooks.importDialog = countDialog;
  hooks.importFile = count;
  hooks.exportDialog = countDialog;
  hooks.exportFile = count;
  hooks.copyReference = hooks.pasteReference = hooks.searchReferences = hooks.combineSearches =
      hooks.createBibliography = count;
  hooks.selectFormatStyle = hooks.fileNames = [&hookCalls](TMyMDIFrame&) { ++hookCalls; };
  hooks.editReference = [&hookCalls](TMyMDIChild&, bool) { ++hookCalls; };
  TMyMDIFrame frame(state, platform, systemFileSystem(), hooks);
  const int commands[] = {CM_EDITCOPY,      CM_EDITPASTE,   CM_MARK,         CM_MARKALL,
                          CM_UNMARKALL,     CM_INVERTMARKS, CM_VIEWBYNUMBER, CM_VIEWBYAUTHOR,
                          CM_VIEWBYJOURNAL, CM_VIEWBYYEAR,  CM_SEARCH,       CM_COMBINE,
                          CM_EDITREF,       CM_ADDREF,      CM_BIBLIOGRAPHY, CM_SELECTSTYLE,
                          CM_FILECLOSE,     CM_IMPORT,      CM_EXPORT};
  // A command that needs a child window reports false, and the two checks after the loop make sure
  // that neither a hook nor the platform was reached on the way.
  for (int id : commands) EXPECT_FALSE(frame.command(id)) << id;
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(platform.calls.empty());
  // The frame's own commands still work: F1's contents, for one.
  EXPECT_TRUE(frame.command(CM_HELPCONTENTS));
}

// ---- help

TEST(HelpMenu, EachItemAsksForItsTopic) {
  FakePlatform platform;
  QuorvexState state;
  TMyMDIFrame frame(state, platform, systemFileSystem());
  const std::pair<int, int> items[] = {
      {CM_HELPHOWDOI, 100}, {CM_HELPWHATSNEW, 220}, {CM_HELPSUPPORT, 240}};
  frame.command(CM_HELPCONTENTS);
  for (auto [command, context] : items) frame.command(command);
  auto asks = platform.callsOf("help");
  // One call for the contents and one for each of the three topics, in the order of the commands;
  // that is why the loop below looks at i + 1.
  ASSERT_EQ(asks.size(), 4u);
  EXPECT_EQ(asks[0].text, "contents");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(asks[i + 1].text, "context");
    EXPECT_EQ(asks[i + 1].number, items[i].second);
  }
}

TEST(HelpMenu, F1OpensTheContentsWithNoWindowOpen) {
  FakePlatform platform;
  QuorvexState state;
  TMyMDIFrame frame(state, platform, systemFileSystem());
  frame.show();
  frame.activateWindow();
  // A window shortcut fires only in the active window, so the key must not be sent before the
  // window system has made the frame active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(&frame, Qt::Key_F1);
  auto asks = platform.callsOf("help");
  // One press gives one request, so the key is not handled twice.
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].text, "contents");
}

TEST(HelpMenu, ClosingTheFrameEndsHelpAndDoesNotAskTheWindows) {
  FakePlatform platform;
  QuorvexState state;
  TempDir dir;
  TMyMDIFrame frame(state, platform, systemFileSystem());
  frame.show();
  EXPECT_TRUE(frame.command(CM_EXIT));
  auto asks = platform.callsOf("help");
  // Help is told to quit even though it was not opened in this test, and closing raises no other
  // help request.
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].text, "quit");
  EXPECT_TRUE(platform.messages().empty());
  EXPECT_FALSE(frame.isVisible());
}

}  // namespace
}  // namespace quorvex::ui::test
