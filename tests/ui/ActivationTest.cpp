// Which window is active, and where the keyboard goes, as windows come and go: the window the
// user came from comes back when a search window closes, and the active window's list has the
// keyboard after the Window menu's arrangements, a dialog, or a change of window.
#include <QMdiArea>

#include "UiFixture.h"
#include "WhenModal.h"
#include "ui/SearchCommands.h"

namespace quorvex::ui::test {
namespace {

class Activation : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    makeFrame();
    frame->resize(900, 600);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Made first, so that it comes first in creation order: the window a close must not fall to.
    first = openFile(makeDatabase("first.Qrv", 4));
    second = openFile(makeDatabase("second.Qrv", 5));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  void activate(TMyMDIChild* child) {
    frame->mdiArea()->setActiveSubWindow(child);
    settle();
    ASSERT_EQ(frame->activeChild(), child);
  }
  TFileWindow* first = nullptr;
  TFileWindow* second = nullptr;
};

TEST_F(Activation, AnEmptySearchGivesTheKeyboardBackToTheWindowItCameFrom) {
  for (TFileWindow* from : {second, first}) {
    activate(from);
    state.searchText = "nothing like this";
    state.searchField = 0;
    EXPECT_EQ(showSearchResults(*frame, from->database()), nullptr);
    settle();
    EXPECT_EQ(frame->children().size(), 2u);
    EXPECT_EQ(frame->activeChild(), from) << from->windowTitle().toStdString();
    EXPECT_TRUE(from->listBox()->hasFocus());
  }
}

TEST_F(Activation, ClosingAnySearchWindowReturnsToTheWindowActiveBeforeIt) {
  activate(second);
  TSearchWindow* search = openSearch(second, [](unsigned n) { return n > 2; });
  ASSERT_EQ(frame->activeChild(), search);
  frame->command(CM_FILECLOSE);
  settle();
  EXPECT_EQ(frame->activeChild(), second);

  // Two deep: closing the newer search comes back to the older one, then to the file window.
  activate(second);
  TSearchWindow* older = openSearch(second, [](unsigned) { return true; });
  TSearchWindow* newer = openSearch(second, [](unsigned n) { return n == 1; });
  activate(older);
  activate(newer);
  newer->close();
  settle();
  EXPECT_EQ(frame->activeChild(), older);
  older->close();
  settle();
  EXPECT_EQ(frame->activeChild(), second);
}

TEST_F(Activation, ACancelledCombineReturnsToTheSearchWindowItStartedFrom) {
  activate(second);
  TSearchWindow* one = openSearch(second, [](unsigned n) { return n < 3; });
  openSearch(second, [](unsigned n) { return n > 3; });
  activate(one);
  whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  combineSearches(*frame, *one);
  settle();
  EXPECT_EQ(frame->children().size(), 4u);
  EXPECT_EQ(frame->activeChild(), one);
}

TEST_F(Activation, TheListHasTheKeyboardAfterTheWindowCommandsAndDialogs) {
  const int commands[] = {CM_CASCADECHILDREN, CM_TILECHILDREN, CM_ARRANGEICONS};
  for (int id : commands) {
    activate(first);
    second->widget()->setFocus();  // the keyboard somewhere else in the frame
    EXPECT_TRUE(frame->command(id)) << id;
    settle();
    TMyMDIChild* active = frame->activeChild();
    ASSERT_NE(active, nullptr) << id;
    EXPECT_TRUE(active->listBox()->hasFocus()) << id;
  }
  // Moving to the next window gives its list the keyboard.
  activate(first);
  second->widget()->setFocus();
  frame->mdiArea()->activateNextSubWindow();
  settle();
  ASSERT_NE(frame->activeChild(), nullptr);
  EXPECT_TRUE(frame->activeChild()->listBox()->hasFocus());
  // When the frame is active again after a dialog, the list has the keyboard, wherever it was
  // before.
  activate(second);
  second->widget()->setFocus();
  whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  frame->command(CM_ABOUT);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  settle();
  EXPECT_TRUE(second->listBox()->hasFocus());
}

}  // namespace
}  // namespace quorvex::ui::test
