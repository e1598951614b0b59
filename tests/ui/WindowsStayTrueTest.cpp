// Every window on a database shows what is stored: after a write through one window, the other
// windows on the same files (file windows of their own, search windows) show the changed line
// and the count; after File > New over the files, no window lists references that are gone; and
// after another program changed the files, the windows are built anew.
#include <QLabel>
#include <QMdiArea>

#include "UiFixture.h"
#include "support/HeldElsewhere.h"

namespace quorvex::ui::test {
namespace {

class WindowsStayTrue : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    path = makeDatabase("lib.Qrv", 6);
    makeFrame();
    frame->resize(900, 600);
    one = openFile(path);
    two = openFile(path);  // the same files, through a database of its own
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    search = openSearch(one, [](unsigned n) { return n % 2 == 0; });  // 2, 4, 6
  }
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Writes a reference through a window's database, as the editor, paste and import do; the
  // number it was stored under.
  unsigned write(TMyMDIChild* through, WriteMode mode, unsigned n, const std::string& title) {
    ReferenceRecord ref;
    ref.setText('T', title);
    ref.setText('A', "Writer W");
    const Status written = mode == WRITE_APPEND ? through->database().append(ref)
                                                : through->database().replace(n, ref);
    EXPECT_TRUE(written.ok());
    return written.number();
  }
  static QString line(TMyMDIChild* window, int row) {
    return window->model()->index(row).data().toString();
  }
  // Writes "From elsewhere" as references (mode, number) through a database of its own, as
  // another program would.
  void writeElsewhere(const std::vector<std::pair<WriteMode, unsigned>>& writes) {
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    ASSERT_EQ(db.makeForExisting(path), 0);
    ReferenceRecord elsewhere;
    elsewhere.setText('T', "From elsewhere");
    for (const auto& [mode, n] : writes) {
      const Status written = mode == WRITE_APPEND ? db.append(elsewhere) : db.replace(n, elsewhere);
      ASSERT_TRUE(written.ok());
      ASSERT_EQ(written.number(), n);
    }
  }
  // Title of reference n as the files hold it.
  std::string stored(unsigned n) {
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    EXPECT_GE(db.makeForExisting(path), 0);
    return quorvex::test::storedTitle(db, n);
  }

  std::string path;
  TFileWindow* one = nullptr;
  TFileWindow* two = nullptr;
  TSearchWindow* search = nullptr;
};

TEST_F(WindowsStayTrue, AReplacedReferenceIsShownAnewInEveryWindowOnItsFiles) {
  two->list().select(1);
  two->list().markSelected();  // reference 2 marked in the second window
  state.currentRefNum = 5;
  state.currentRef.setText('T', "Being looked at");
  write(one, WRITE_REPLACE, 2, "Rewritten");
  EXPECT_EQ(state.currentRefNum, 5u) << "the current reference is left alone";
  EXPECT_EQ(state.currentRef.text('T'), "Being looked at");
  for (TMyMDIChild* window : {static_cast<TMyMDIChild*>(one), static_cast<TMyMDIChild*>(two)}) {
    EXPECT_NE(line(window, 1).indexOf("Rewritten"), -1) << line(window, 1).toStdString();
    EXPECT_EQ(window->countLabel()->text(), "6 References");
  }
  EXPECT_TRUE(line(two, 1).startsWith('*')) << "the mark stays";
  EXPECT_NE(line(search, 0).indexOf("Rewritten"), -1);
  EXPECT_EQ(search->countLabel()->text(), "3 References");
  // The other window reads the new copy, not the retired one.
  two->list().select(1);
  EXPECT_EQ(quorvex::test::storedTitle(two->database(), two->list().selectedReference()),
            "Rewritten");
}

TEST_F(WindowsStayTrue, AnAddedReferenceGetsItsLineEverywhereAndTheNextAddDoesNotOverwriteIt) {
  EXPECT_EQ(write(one, WRITE_APPEND, 7, "Added in one"), 7u);
  for (TMyMDIChild* window : {static_cast<TMyMDIChild*>(one), static_cast<TMyMDIChild*>(two)}) {
    ASSERT_EQ(window->model()->rowCount(), 7);
    EXPECT_NE(line(window, 6).indexOf("Added in one"), -1);
    EXPECT_EQ(window->countLabel()->text(), "7 References");
  }
  EXPECT_EQ(search->list().lineCount(), 3u) << "a search window lists what it found";
  // Through the other window's own database: the next number, not the one just used.
  EXPECT_EQ(write(two, WRITE_APPEND, 8, "Added in two"), 8u);
  EXPECT_EQ(stored(7), "Added in one");
  EXPECT_EQ(stored(8), "Added in two");
  EXPECT_EQ(one->model()->rowCount(), 8);
  EXPECT_EQ(one->countLabel()->text(), "8 References");
}

TEST_F(WindowsStayTrue, FileNewOverOpenFilesLeavesNoWindowListingWhatIsGone) {
  platform.fileAnswers = {path};
  ASSERT_TRUE(frame->command(CM_FILENEW));
  settle();
  // The search window listed references that no longer exist; the file windows list the new,
  // empty database.
  std::vector<TMyMDIChild*> open = frame->children();
  ASSERT_EQ(open.size(), 3u);
  for (TMyMDIChild* window : open) {
    EXPECT_TRUE(window->isFileWindow());
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(window->countLabel()->text(), "0 References");
    EXPECT_EQ(window->database().count(), 0u);
  }
  // And the old windows add to it as the new one does.
  write(one, WRITE_APPEND, 1, "First of the new");
  for (TMyMDIChild* window : open) EXPECT_EQ(window->model()->rowCount(), 1);
}

TEST_F(WindowsStayTrue, ChangesByAnotherProgramRebuildTheWindows) {
  one->list().select(2);
  one->list().markSelected();  // reference 3 marked
  one->list().select(4);
  writeElsewhere({{WRITE_REPLACE, 3}, {WRITE_APPEND, 7}});
  // The store tells the window's database; the frame's look (on activation and every few
  // seconds) rebuilds the windows.
  frame->refreshFromDisk();
  for (TMyMDIChild* window : {static_cast<TMyMDIChild*>(one), static_cast<TMyMDIChild*>(two)}) {
    ASSERT_EQ(window->model()->rowCount(), 7);
    EXPECT_NE(line(window, 2).indexOf("From elsewhere"), -1);
    EXPECT_EQ(window->countLabel()->text(), "7 References");
  }
  EXPECT_TRUE(line(one, 2).startsWith('*')) << "the marks stay";
  EXPECT_EQ(one->list().selectedLine(), 4) << "and the selection";
  EXPECT_EQ(search->list().lineCount(), 3u);

  // The pair made anew elsewhere: the search window goes, the file windows start again.
  {
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    ASSERT_EQ(db.makeForNew(path), 0);
    ASSERT_TRUE(quorvex::test::addTitled(db, "Only one").ok());
  }
  frame->refreshFromDisk();
  settle();
  ASSERT_EQ(frame->children().size(), 2u);
  for (TMyMDIChild* window : frame->children()) {
    EXPECT_EQ(window->model()->rowCount(), 1);
    EXPECT_EQ(window->countLabel()->text(), "1 References");
  }
}

// The look the frame takes every few seconds never waits for a pair another program holds: it
// comes back on a later look.
TEST_F(WindowsStayTrue, ARefreshPutsOffAPairAnotherProgramHolds) {
  writeElsewhere({{WRITE_APPEND, 7}});
  platform.clear();
  {
    quorvex::test::HeldElsewhere writer(systemFileSystem(), path);
    ASSERT_TRUE(writer.held());
    frame->refreshFromDisk();
    EXPECT_TRUE(platform.calls.empty()) << "neither a wait nor a message";
    EXPECT_EQ(one->model()->rowCount(), 6);
  }
  frame->refreshFromDisk();
  for (TMyMDIChild* window : {static_cast<TMyMDIChild*>(one), static_cast<TMyMDIChild*>(two)}) {
    ASSERT_EQ(window->model()->rowCount(), 7);
    EXPECT_NE(line(window, 6).indexOf("From elsewhere"), -1);
  }
}

}  // namespace
}  // namespace quorvex::ui::test
