// The desktop program on a real X server under a window manager, used through the keyboard as a
// person uses it: which window is active and has the keys, where help and dialogs appear, what
// the keys of the menus do, and what is written to the databases as a result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/DesktopSession.h"
#include "ui/CommandHooks.h"

namespace quorvex::test {
namespace {

class Desktop : public ::testing::Test {
 protected:
  explicit Desktop(QSize screen = QSize(1280, 800)) : session(screen) {}

  void SetUp() override {
    const QStringList missing = DesktopSession::missingTools();
    ASSERT_TRUE(missing.isEmpty())
        << "The desktop checks need " << missing.join(", ").toStdString()
        << ". scripts/setup.sh installs them (Debian packages xvfb, openbox, xdotool, x11-utils, "
           "imagemagick).";
    std::string why;
    ASSERT_TRUE(session.start(&why)) << why;
    ASSERT_TRUE(session.startQuorvex(&why)) << why;
  }

  // The name of the frame while a maximized window shows `database` in it.
  static QString frameShowing(const std::string& database) {
    return "^Quorvex - \\[" + QRegularExpression::escape(QString::fromStdString(database)) + "\\]$";
  }

  // Presses keys and waits for the window with the keyboard to be named as `pattern` says.
  ::testing::AssertionResult press(const QString& keys, const QString& pattern) {
    session.key(keys);
    if (session.waitForActive(pattern)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "after " << keys.toStdString() << " the active window is \""
           << session.activeName().toStdString() << "\", not " << pattern.toStdString();
  }

  // Adds a reference titled `title` through the active window (R, the title, Enter, Escape): it
  // lands in the database of the window that has the keyboard.
  void addThroughActiveWindow(const QString& title) {
    ASSERT_TRUE(press("r", "^Add Reference$"));
    session.type(title);
    ASSERT_TRUE(press("Return Escape", "^Quorvex"));
  }

  // Opens a database with File > Open, typing its whole name.
  void open(const std::string& database) {
    ASSERT_TRUE(press("alt+f o", "^Open Quorvex Database$"));
    session.key("ctrl+a");
    session.type(QString::fromStdString(database));
    ASSERT_TRUE(press("Return", "^Quorvex"));
  }

  // A second database of five references, open in a window of its own, active.
  std::string openSecondDatabase() {
    const std::string second = session.file("second.Qrv");
    int status = 0;
    session.qrvex({"create", QString::fromStdString(second)}, &status);
    EXPECT_EQ(status, 0);
    for (int n = 1; n <= 5; ++n) {
      session.qrvex(
          {"add", QString::fromStdString(second), QString("T=Second %1").arg(n), "A=Other O"});
    }
    open(second);
    return second;
  }

  DesktopSession session;
};

// ---- the first look

TEST_F(Desktop, TheFrameOpensWholeOnTheScreenWithTheLibraryAndRemembersNothing) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const DesktopWindow frame = session.find("^Quorvex");
  const QRect place = session.geometry(frame.id);
  const QRect screen(QPoint(0, 0), session.screenSize());
  EXPECT_TRUE(screen.contains(place))
      << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
  EXPECT_FALSE(session.state(frame.id).contains("MAXIMIZED")) << "there is room for it";

  // The strip, the list's grey and white rows and the selected line are all on the screen, once
  // the frame has been painted.
  QImage shot;
  auto painted = [&] {
    return pixelsOf(shot, place, QColor(192, 192, 192)) > 5000 &&  // the button strip
           pixelsOf(shot, place, QColor(200, 200, 200)) > 5000 &&  // the even rows
           pixelsOf(shot, place, QColor(255, 255, 255)) > 5000;    // the odd rows
  };
  EXPECT_TRUE(DesktopSession::waitFor([&] {
    shot = session.screenshot("start-up");
    return !shot.isNull() && painted();
  })) << "see the screenshot start-up.png";

  // A File dialog used, then Exit: the program ends and has written no settings anywhere.
  ASSERT_TRUE(press("alt+f o", "^Open Quorvex Database$"));
  ASSERT_TRUE(press("Escape", "^Quorvex"));
  session.key("alt+F4");
  EXPECT_EQ(session.waitForExit(20000), 0);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(session.configFolder())) {
    written.push_back(entry.path().string());
  }
  EXPECT_TRUE(written.empty()) << written.front();
}

class SmallScreen : public Desktop {
 protected:
  SmallScreen() : Desktop(QSize(640, 480)) {}
};

TEST_F(SmallScreen, TheFrameOpensMaximizedWhereTheScreenIsSmall) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const DesktopWindow frame = session.find("^Quorvex");
  ASSERT_TRUE(DesktopSession::waitFor([&] {
    const QString state = session.state(frame.id);
    return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
           state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
  })) << session.state(frame.id).toStdString();
  session.screenshot("small-screen");
}

// ---- the keys

TEST_F(Desktop, EveryKeyOfTheMenusWorksWithRealKeyEvents) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  ui::CommandHooks hooks;
  ui::installCommandHooks(hooks);
  struct Key {
    QString keys;
    bool live;        // the command is in this program
    QString opens;    // the window it opens, when it is live
    QString dismiss;  // the keys that close that window again
  };
  const Key keys[] = {
      {"Return", true, "^View & Edit Reference$", "Escape"},
      {"ctrl+e", true, "^View & Edit Reference$", "Escape"},
      {"r", true, "^Add Reference$", "Escape"},
      {"ctrl+r", true, "^Add Reference$", "Escape"},
      {"ctrl+s", true, "^Search$", "Escape"},
      {"ctrl+m", true, "^Combine Searches$", "Return"},  // only from a search window
      {"F1", true, "^Contents - Quorvex Help$", "alt+F4"},
      {"ctrl+c", bool(hooks.createBibliography), "^Generate Bibliography$", "Escape"},
      {"ctrl+l", bool(hooks.selectFormatStyle), "^Select Format Style$", "Escape"},
      {"ctrl+i", hooks.importDialog && hooks.importFile, "^Quorvex Import MEDLINE$", "Escape"},
      // Copy puts the reference on the clipboard, where Paste finds it and asks what to do.
      {"ctrl+Insert shift+Insert", hooks.copyReference && hooks.pasteReference,
       "^Paste Reference Here$", "Escape"},
  };
  const QString frame = frameShowing("demo.Qrv");
  for (const Key& k : keys) {
    SCOPED_TRACE(k.keys.toStdString());
    if (k.live) {
      ASSERT_TRUE(press(k.keys, k.opens));
      ASSERT_TRUE(press(k.dismiss, frame));
    } else {
      // A command still to come is greyed: the key does nothing at all.
      session.key(k.keys);
      QThread::msleep(700);
      EXPECT_TRUE(QRegularExpression(frame).match(session.activeName()).hasMatch())
          << session.activeName().toStdString();
    }
  }

  // The orderings: each key lists the library in its own way; Ctrl+N brings back the first.
  const QRect place = session.geometry(session.find("^Quorvex").id);
  auto listed = [&](const QString& name) { return session.screenshot(name).copy(place); };
  auto differing = [](const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
      for (int x = 0; x < std::min(a.width(), b.width()); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
  };
  // The screen as it is once painting has settled: two looks alike.
  QImage byNumber = listed("by-number");
  ASSERT_TRUE(DesktopSession::waitFor([&] {
    const QImage again = listed("by-number");
    const bool settled = differing(again, byNumber) == 0;
    byNumber = again;
    return settled;
  }));
  std::vector<QImage> orders;
  for (const char* key : {"ctrl+a", "ctrl+j", "ctrl+y"}) {
    session.key(key);
    QImage now;
    ASSERT_TRUE(DesktopSession::waitFor([&] {
      now = listed(QString("by-") + key);
      return differing(now, byNumber) > 2000 &&
             std::none_of(orders.begin(), orders.end(),
                          [&](const QImage& seen) { return differing(now, seen) < 2000; });
    })) << key
        << " did not list the references anew";
    orders.push_back(now);
  }
  session.key("ctrl+n");
  EXPECT_TRUE(
      DesktopSession::waitFor([&] { return differing(listed("by-number-again"), byNumber) < 50; }));

  // Ctrl+F4 closes the window, as File > Close shows; Alt+F4 leaves the program.
  ASSERT_TRUE(press("ctrl+F4", "^Quorvex$"));
  session.key("alt+F4");
  EXPECT_EQ(session.waitForExit(20000), 0);
}

// ---- which window has the keys

TEST_F(Desktop, KeysActOnTheWindowTheyWereMeantFor) {
  const std::string demo = session.file("demo.Qrv");
  const int demoCount = session.count(demo);
  ASSERT_GT(demoCount, 0);
  const std::string second = openSecondDatabase();
  ASSERT_EQ(session.count(second), 5);

  // A search from the second window finds nothing; its window goes, and the keys are the second
  // window's again, not the first window made.
  ASSERT_TRUE(press("ctrl+s", "^Search$"));
  session.type("no such words anywhere");
  ASSERT_TRUE(press("Return", "^Search Results$"));
  ASSERT_TRUE(press("Return", "^Quorvex"));
  addThroughActiveWindow("After the empty search");
  EXPECT_EQ(session.count(second), 6);
  EXPECT_EQ(session.field(second, 6, 'T'), "After the empty search");
  EXPECT_EQ(session.count(demo), demoCount);

  // Ctrl+F6 and Ctrl+Tab move between the windows, Ctrl+Shift+F6 and Ctrl+Shift+Tab back.
  struct Move {
    const char* keys;
    const std::string& database;  // where the keys land
    int count;                    // its count after the add
  };
  const Move moves[] = {{"ctrl+F6", demo, demoCount + 1},
                        {"ctrl+Tab", second, 7},
                        {"ctrl+shift+F6", demo, demoCount + 2},
                        {"ctrl+shift+Tab", second, 8}};
  for (const Move& move : moves) {
    SCOPED_TRACE(move.keys);
    ASSERT_TRUE(press(move.keys, "^Quorvex"));
    const QString title = QString("After ") + move.keys;
    addThroughActiveWindow(title);
    EXPECT_EQ(session.count(move.database), move.count);
    EXPECT_EQ(session.field(move.database, move.count, 'T'), title);
  }

  // Ctrl+W (as Ctrl+F4) closes the second window; the keys go to the one left.
  ASSERT_TRUE(press("ctrl+w", "^Quorvex"));
  addThroughActiveWindow("After Ctrl+W");
  EXPECT_EQ(session.count(demo), demoCount + 3);
  EXPECT_EQ(session.count(second), 8);
}

TEST_F(Desktop, TheListHasTheKeyboardAfterTheWindowMenuDialogsAndActivation) {
  const std::string second = openSecondDatabase();
  // Each time: Down to the next line, Enter to edit it, a new title, Enter to save, Escape.
  auto editNextLine = [&](const QString& title) {
    ASSERT_TRUE(press("Down Return", "^View & Edit Reference$"));
    session.key("ctrl+a");
    session.type(title);
    ASSERT_TRUE(press("Return Escape", "^Quorvex"));
  };
  ASSERT_TRUE(press("alt+w c", "^Quorvex"));  // Cascade
  editNextLine("After Cascade");
  EXPECT_EQ(session.field(second, 2, 'T'), "After Cascade");
  ASSERT_TRUE(press("alt+w t", "^Quorvex"));  // Tile
  editNextLine("After Tile");
  EXPECT_EQ(session.field(second, 3, 'T'), "After Tile");
  ASSERT_TRUE(press("alt+w i", "^Quorvex"));  // Arrange Icons
  editNextLine("After Arrange Icons");
  EXPECT_EQ(session.field(second, 4, 'T'), "After Arrange Icons");
  ASSERT_TRUE(press("alt+h a", "^About$"));
  ASSERT_TRUE(press("Return", "^Quorvex"));
  editNextLine("After the About box");
  EXPECT_EQ(session.field(second, 5, 'T'), "After the About box");
  // Another window made active has the keyboard in its list.
  ASSERT_TRUE(press("ctrl+F6", "^Quorvex"));
  editNextLine("After Ctrl+F6");
  EXPECT_EQ(session.field(session.file("demo.Qrv"), 2, 'T'), "After Ctrl+F6");
}

TEST_F(Desktop, AReferenceAddedByQrvexShowsInTheOpenWindow) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const std::string demo = session.file("demo.Qrv");
  const int before = session.count(demo);
  const QRect frame = session.geometry(session.find("^Quorvex").id);
  const QImage shown = session.screenshot("before-qrvex-add").copy(frame);
  int status = 0;
  session.qrvex({"add", QString::fromStdString(demo), "T=Added by qrvex", "A=Outside O"}, &status);
  ASSERT_EQ(status, 0);
  // Within a few seconds the window lists it (its count changes on the screen).
  ASSERT_TRUE(DesktopSession::waitFor(
      [&] { return session.screenshot("after-qrvex-add").copy(frame) != shown; }, 10000));
  // The last line is the new reference: End, Enter, a new title, Enter, Escape.
  ASSERT_TRUE(press("End Return", "^View & Edit Reference$"));
  session.key("ctrl+a");
  session.type("Edited after qrvex");
  ASSERT_TRUE(press("Return Escape", frameShowing("demo.Qrv")));
  EXPECT_EQ(session.count(demo), before + 1);
  EXPECT_EQ(session.field(demo, before + 1, 'T'), "Edited after qrvex");
}

// ---- the clipboard

TEST_F(Desktop, AReferenceCopiedInOneQuorvexPastesIntoAnother) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  std::string why;
  ASSERT_TRUE(session.startSecondQuorvex("other.Qrv", 3, &why)) << why;
  const std::string demo = session.file("demo.Qrv"), other = session.secondFile("other.Qrv");
  ASSERT_EQ(session.count(other), 3);

  // Copy the first reference of the first program (the line selected when it opened) ...
  session.activate(session.find(frameShowing("demo.Qrv")).id);
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  session.key("ctrl+Insert");
  // ... and paste it at the end of the other program's database.
  session.activate(session.find(frameShowing("other.Qrv")).id);
  ASSERT_TRUE(session.waitForActive(frameShowing("other.Qrv")));
  ASSERT_TRUE(press("shift+Insert", "^Paste Reference Here$"));
  session.screenshot("paste-question");
  // Enter answers No, adding: nothing is lost that way.
  ASSERT_TRUE(press("Return", frameShowing("other.Qrv")));
  ASSERT_TRUE(DesktopSession::waitFor([&] { return session.count(other) == 4; }));
  for (char letter : std::string_view("TAJVGYCEPK")) {
    EXPECT_EQ(session.field(other, 4, letter), session.field(demo, 1, letter)) << letter;
  }
  session.screenshot("pasted");
}

TEST_F(Desktop, EnterOnAnEmptyAddFormSavesNothingAndSaysSo) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const std::string demo = session.file("demo.Qrv");
  const int before = session.count(demo);
  ASSERT_TRUE(press("r", "^Add Reference$"));
  // The box that says so carries the editor's caption: a second window of that name.
  auto named = [&] {
    int n = 0;
    for (const DesktopWindow& window : session.windows()) n += window.name == "Add Reference";
    return n;
  };
  const QString editor = session.find("^Add Reference$").id;
  session.key("Return");
  ASSERT_TRUE(DesktopSession::waitFor([&] { return named() == 2; }));
  session.screenshot("empty-add-form");
  // The box is the one on top; the keys go to it once it has them.
  QString box;
  for (const DesktopWindow& window : session.windows()) {
    if (window.name == "Add Reference" && window.id != editor) box = window.id;
  }
  ASSERT_FALSE(box.isEmpty());
  session.activate(box);
  session.key("Return");
  ASSERT_TRUE(DesktopSession::waitFor([&] { return named() == 1; }));
  ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));
  EXPECT_EQ(session.count(demo), before);
}

// ---- another program holding the database

// A save while another program holds the database: the windows go on, a box says who holds it,
// and it goes by itself once the database is free, the reference saved.
TEST_F(Desktop, ASaveWaitsForAnotherProgramWithoutStoppingTheWindows) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const std::string demo = session.file("demo.Qrv");
  const int before = session.count(demo);
  QProcess holder;
  // --close: the lock stays with flock alone, and goes when it is killed.
  holder.start("flock", {"--exclusive", "--close", QString::fromStdString(demo), "sleep", "60"});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(DesktopSession::waitFor([&] {
    const int fd = ::open(demo.c_str(), O_RDONLY);
    const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    return held;
  }));
  ASSERT_TRUE(press("r", "^Add Reference$"));
  session.type("Saved once free");
  ASSERT_TRUE(press("Return", "demo\\.Qrv$"));
  const DesktopWindow box = session.find("^(?!Quorvex).*demo\\.Qrv$");
  ASSERT_FALSE(box.id.isEmpty());
  session.screenshot("lock-wait");
  holder.kill();
  holder.waitForFinished();
  ASSERT_TRUE(session.waitForActive("^Add Reference$"));
  ASSERT_TRUE(DesktopSession::waitFor([&] { return session.count(demo) == before + 1; }));
  EXPECT_EQ(session.field(demo, before + 1, 'T'), "Saved once free");
  ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));
}

// ---- help and dialogs

TEST_F(Desktop, HelpComesToTheFrontBesideTheDialogAndCanBeRead) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  ASSERT_TRUE(press("Return", "^View & Edit Reference$"));
  ASSERT_TRUE(press("F1", "^Viewing and Editing a Reference - Quorvex Help$"));
  auto stacking = [&](const QString& pattern) {
    const std::vector<DesktopWindow> all = session.windows();
    QRegularExpression wanted(pattern);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (wanted.match(all[i].name).hasMatch()) return static_cast<int>(i);
    }
    return -1;
  };
  const int help = stacking("Quorvex Help$");
  const int editor = stacking("^View & Edit Reference$");
  ASSERT_GE(editor, 0) << "the editor stays open";
  EXPECT_GT(help, editor) << "help is above the editor";
  EXPECT_GT(editor, stacking("^Quorvex")) << "and the editor above the frame";
  // Beside the editor, where the screen has room for it, so that both can be read.
  const DesktopWindow helpWindow = session.find("Quorvex Help$");
  const QString editorId = session.find("^View & Edit Reference$").id;
  QRect place;
  QRect editorPlace;
  EXPECT_TRUE(DesktopSession::waitFor(
      [&] {
        place = session.geometry(helpWindow.id);
        editorPlace = session.geometry(editorId);
        return !place.intersects(editorPlace);
      },
      5000))
      << "help at " << place.x() << "," << place.y() << ", the editor at " << editorPlace.x() << ","
      << editorPlace.y() << " " << editorPlace.width() << "x" << editorPlace.height();
  EXPECT_TRUE(QRect(QPoint(0, 0), session.screenSize()).contains(place))
      << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
  const QImage before = session.screenshot("editor-with-help").copy(place);

  // It scrolls, follows links and goes to its contents while the editor stays open.
  session.key("Next");
  EXPECT_TRUE(DesktopSession::waitFor(
      [&] { return session.screenshot("help-scrolled").copy(place) != before; }));
  ASSERT_TRUE(press("alt+c", "^Contents - Quorvex Help$"));
  session.key("Tab Return");
  ASSERT_TRUE(DesktopSession::waitFor([&] {
    const QString name = session.activeName();
    return name.endsWith(" - Quorvex Help") && !name.startsWith("Contents");
  })) << session.activeName().toStdString();
  EXPECT_GE(stacking("^View & Edit Reference$"), 0);

  // Back in the editor, F1 brings help to the front again.
  session.activate(session.find("^View & Edit Reference$").id);
  ASSERT_TRUE(session.waitForActive("^View & Edit Reference$"));
  ASSERT_TRUE(press("F1", "^Viewing and Editing a Reference - Quorvex Help$"));
  EXPECT_GT(stacking("Quorvex Help$"), stacking("^View & Edit Reference$"));

  // The same from the other dialogs with a Help button.
  session.activate(session.find("^View & Edit Reference$").id);
  ASSERT_TRUE(session.waitForActive("^View & Edit Reference$"));
  ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));
  ui::CommandHooks hooks;
  ui::installCommandHooks(hooks);
  struct Dialog {
    bool live;
    QString keys;
    QString title;
    QString topic;
  };
  const Dialog dialogs[] = {
      {true, "ctrl+s", "^Search$", "^Searching a Database - Quorvex Help$"},
      {bool(hooks.selectFormatStyle), "ctrl+l", "^Select Format Style$",
       "^Choosing a Format Style - Quorvex Help$"},
      {bool(hooks.createBibliography), "ctrl+c", "^Generate Bibliography$",
       "^Creating a Bibliography - Quorvex Help$"},
  };
  for (const Dialog& d : dialogs) {
    if (!d.live) continue;
    SCOPED_TRACE(d.keys.toStdString());
    ASSERT_TRUE(press(d.keys, d.title));
    ASSERT_TRUE(press("F1", d.topic));
    EXPECT_GT(stacking("Quorvex Help$"), stacking(d.title));
    session.screenshot("help-beside-" + d.keys);
    ASSERT_GE(stacking(d.title), 0) << "the dialog stays open";
    session.activate(session.find(d.title).id);
    ASSERT_TRUE(session.waitForActive(d.title));
    ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));
  }
}

TEST_F(Desktop, TheEditorsKeysWorkWithRealKeyEvents) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const std::string demo = session.file("demo.Qrv");
  const int last = session.count(demo);
  ASSERT_TRUE(press("Return", "^View & Edit Reference$"));
  const QString editor = session.find("^View & Edit Reference$").id;
  // A button pressed by its letter acts a moment later: wait until the editor shows another
  // reference.
  auto move = [&](const QString& keys) {
    const QRect place = session.geometry(editor);
    const QImage before = session.screenshot("editor").copy(place);
    session.key(keys);
    return DesktopSession::waitFor(
        [&] { return session.screenshot("editor").copy(place) != before; });
  };
  // Alt+T goes to the title, Alt+S saves it.
  auto retitle = [&](const QString& title) {
    session.key("alt+t ctrl+a");
    session.type(title);
    session.key("alt+s");
  };
  ASSERT_TRUE(move("alt+l"));
  retitle("Reached with Alt+L");
  EXPECT_TRUE(DesktopSession::waitFor(
      [&] { return session.field(demo, last, 'T') == "Reached with Alt+L"; }));
  ASSERT_TRUE(move("alt+f"));
  ASSERT_TRUE(move("alt+n"));
  retitle("Reached with Alt+N");
  EXPECT_TRUE(
      DesktopSession::waitFor([&] { return session.field(demo, 2, 'T') == "Reached with Alt+N"; }));
  ASSERT_TRUE(move("alt+r"));
  retitle("Reached with Alt+R");
  EXPECT_TRUE(
      DesktopSession::waitFor([&] { return session.field(demo, 1, 'T') == "Reached with Alt+R"; }));
  // Alt+H is the editor's help; Alt+C closes the editor.
  ASSERT_TRUE(press("alt+h", "^Viewing and Editing a Reference - Quorvex Help$"));
  session.activate(editor);
  ASSERT_TRUE(session.waitForActive("^View & Edit Reference$"));
  ASSERT_TRUE(press("alt+c", frameShowing("demo.Qrv")));
}

TEST_F(Desktop, TheGoToAndFileDialogsShowWhole) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  ASSERT_TRUE(press("Return", "^View & Edit Reference$"));
  ASSERT_TRUE(press("alt+g", "^Go To Reference\\.\\.\\.$"));
  const QRect goTo = session.geometry(session.find("^Go To Reference").id);
  EXPECT_GE(goTo.width(), 300);
  session.screenshot("go-to");
  session.type("7");
  ASSERT_TRUE(press("Return", "^View & Edit Reference$"));
  ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));

  ASSERT_TRUE(press("alt+f o", "^Open Quorvex Database$"));
  const QRect dialog = session.geometry(session.find("^Open Quorvex Database$").id);
  EXPECT_GE(dialog.width(), 700);
  EXPECT_TRUE(QRect(QPoint(0, 0), session.screenSize()).contains(dialog));
  session.screenshot("open-dialog");
  ASSERT_TRUE(press("Escape", frameShowing("demo.Qrv")));
}

// ---- a manuscript run, through the keyboard

// Options > UTF-8 Text File, kept by Save options; then a bibliography of a manuscript: the
// question, the progress box's OK, and the closing box that names the invalid code and the files
// written, each coming to the front in its turn.
TEST_F(Desktop, AManuscriptRunSaysWhatItFoundAndWrote) {
  ASSERT_TRUE(session.waitForActive(frameShowing("demo.Qrv")));
  const QString config = QString::fromStdString(session.file("qrvex.cfg"));
  session.key("alt+o");
  QThread::msleep(300);
  session.screenshot("options-menu");
  session.key("u");
  QThread::msleep(300);
  session.key("alt+o s");
  ASSERT_TRUE(DesktopSession::waitFor(
      [&] { return session.qrvex({"config", "show", config}).contains("textEncoding: 1 (UTF-8)"); }));

  // A PC-Write manuscript is plain text: reference 3 and a number the library does not have.
  {
    std::ofstream paper(session.file("paper.wp"), std::ios::binary);
    paper << "As shown {Q#3}, and not {Q#9999}.\n";
  }
  session.key("alt+o w c");  // Options > Word Processor > PC-Write
  QThread::msleep(300);
  ASSERT_TRUE(press("ctrl+c", "^Generate Bibliography$"));
  session.key("alt+m");
  session.key("alt+t");
  session.key("alt+e");  // DDE off
  session.screenshot("manuscript-dialog");
  ASSERT_TRUE(press("Return", "^Replace Codes$"));
  ASSERT_TRUE(press("alt+y", "^Bibliography Progress$"));
  ASSERT_TRUE(press("Return", "^paper\\.wp$"));
  session.screenshot("manuscript-closing");
  ASSERT_TRUE(press("Return", frameShowing("demo.Qrv")));

  std::ifstream fresh(session.file("paper.NEW"), std::ios::binary);
  const std::string replaced((std::istreambuf_iterator<char>(fresh)), {});
  EXPECT_NE(replaced.find("\x02 *** INVALID REFERENCE NUMBER *** \x02"), std::string::npos)
      << replaced;
  EXPECT_TRUE(std::filesystem::exists(session.file("biblio.txt")));
}

}  // namespace
}  // namespace quorvex::test
