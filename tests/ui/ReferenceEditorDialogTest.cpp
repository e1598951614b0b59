// The reference editor through its dialog and the frame that opens it: what the user sees, the
// keys and buttons, the question about unsaved changes, and that nothing typed is lost or
// altered on its way to the database. What the editor decides is tested in tests/core.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>

#include "UiFixture.h"
#include "support/MemFileSystem.h"
#include "ui/CommandHooks.h"
#include "ui/FaceButton.h"
#include "ui/ReferenceFieldEdit.h"
#include "ui/TEditRefDialog.h"

namespace quorvex::ui::test {
namespace {

using Outcome = TEditRefDialog::Outcome;

// The editor's controls as a test handles them.
QString fieldText(TEditRefDialog& dialog, int id) {
  // The cast goes from the widget to the field interface, so one helper reads both the single-line
  // and the wrapping fields. A failed cast is an EXPECT, since a gtest ASSERT cannot be used in a
  // function that returns a value; the empty string then keeps the test running.
  auto* field = dynamic_cast<ReferenceFieldEdit*>(dialog.control(id));
  EXPECT_NE(field, nullptr) << id;
  return field ? field->fieldText() : QString();
}
// Gives the label as text, not as a number, because the label can be empty: on a full database
// there is no next number to show. The cast is unchecked, so NUMBER has to stay a QLabel.
QString shownNumber(TEditRefDialog& dialog) {
  return static_cast<QLabel*>(dialog.control(editref::NUMBER))->text();
}
QComboBox* citationType(TEditRefDialog& dialog) {
  return static_cast<QComboBox*>(dialog.control(editref::CITATION_TYPE));
}
void click(TEditRefDialog& dialog, int id) {
  QWidget* button = dialog.control(id);
  // A hidden or disabled button fails here instead of swallowing the click. The ASSERT leaves this
  // helper alone, not the test that called it, so the checks after a failed click still run and
  // may fail as well.
  ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}
// Types at the end of a field.
void type(TEditRefDialog& dialog, int id, const QString& text) {
  // What is typed is added to the text already there: " changed" on "Title 6" gives "Title 6
  // changed". In a wrapping field Ctrl+End goes to the end of the whole text, not just of the line
  // the cursor is on.
  QWidget* field = dialog.control(id);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}
// Pastes text into a field with the keyboard, as the user does.
void paste(TEditRefDialog& dialog, int id, const QString& text) {
  // Overwrites the system clipboard. Nothing in the field is cleared or selected first, so the
  // text goes in at the cursor; tests that need a known result empty the field beforehand.
  QApplication::clipboard()->setText(text);
  QWidget* field = dialog.control(id);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Shared ground for the editor tests. One of the open helpers has to run first, because it sets
// the path that stored() reads and the frame that editLine() sends its command to.
class EditorDialog : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The hooks are filled in here, before a test builds its frame, so that they are in place when
    // the frame gets its first command.
    installCommandHooks(hooks);
  }

  // A frame over the folder, with a file window on a database of six references ("Title n",
  // "Author n A", journal "J Test", type J).
  TFileWindow* openLibrary() {
    path = makeDatabase("lib.Qrv", 6);
    makeFrame();
    frame->resize(900, 600);
    TFileWindow* file = openFile(path);
    EXPECT_NE(file, nullptr);
    // Drops whatever was recorded while the frame and file opened, so that a test counts the
    // messages and calls of its own steps.
    platform.clear();
    return file;
  }

  // Runs `open`, which should open the editor modally, and `body` on the editor while it is up;
  // ends the editor afterwards if body left it open. False when no editor opened.
  bool withEditor(const std::function<void()>& open,
                  const std::function<void(TEditRefDialog&)>& body) {
    // A modal editor keeps open() from returning, so the body cannot simply follow it. The timer
    // is started first and fires inside the editor's own event loop, where the body runs. The
    // timer is local: if no editor appears, it dies with this function and cannot later call a
    // body that is gone.
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = dynamic_cast<TEditRefDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        timer.start(0);  // open() is still on its way to the editor
        return;
      }
      opened = true;
      body(*dialog);
      // Uses done() and not close(), because close() asks about unsaved changes and a Cancel would
      // leave the editor up. It also covers a body that left early through an ASSERT; with the
      // editor still open, open() would not return and the test would hang.
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    timer.start(0);
    open();
    return opened;
  }
  // The editor on line i of a window, opened with Ctrl+E.
  bool editLine(TMyMDIChild* window, int i, const std::function<void(TEditRefDialog&)>& body) {
    frame->mdiArea()->setActiveSubWindow(window);
    window->list().select(i);
    return withEditor([&] { frame->command(CM_EDITREF); }, body);
  }

  // Field `letter` of reference n as the files on disk hold it, read through a database of its
  // own.
  std::string stored(unsigned n, char letter) {
    // A second database object reads the files afresh, so text that the editor's own database
    // merely holds in memory does not pass as saved. It has its own platform, so that its messages
    // do not add to the ones a test counts. The text is copied out because the database ends with
    // this call.
    FakePlatform quiet;
    ReferenceDatabase db(quiet, *files);
    EXPECT_GE(db.makeForExisting(path), 0);
    return std::string(quorvex::test::storedReference(db, n).text(letter));
  }
  std::size_t questions() const {
    std::size_t n = 0;
    // The comparison adds 1 for a message with the question's caption and 0 for others, such as
    // the read-only notice. The count runs from the last platform.clear(), not from the start of
    // the test.
    for (const auto& m : platform.messages()) n += m.caption == "Important Note";
    return n;
  }

  // The disk that stored() reads. A fixture that keeps its database in memory has to point this at
  // its own disk, or stored() would look for the file on the real one.
  FileSystem* files = &systemFileSystem();
  std::string path;
};

TEST_F(EditorDialog, TheControlsTheirLabelsAndLimits) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(editLine(file, 2, [&](TEditRefDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "DLG_EDIT_REF");
    EXPECT_EQ(dialog.windowTitle(), "View & Edit Reference");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(shownNumber(dialog), "3");
    QComboBox* type = citationType(dialog);
    ASSERT_EQ(type->count(), 3);
    EXPECT_EQ(type->itemText(0), "Abstract");
    // The names are padded with spaces to the eight characters of "Abstract": four after "Book",
    // one after "Journal". The comparison is exact, so the spaces count.
    EXPECT_EQ(type->itemText(1), "Book    ");
    EXPECT_EQ(type->itemText(2), "Journal ");
    EXPECT_EQ(type->currentIndex(), 2);

    // One row per labelled control. `most` is the number of characters the field accepts, `wraps`
    // tells a multi-line field from a single-line one, and a null `shown` marks the citation type,
    // which is a list and skips the text checks.
    struct Field {
      int id;
      const char* label;
      int most;
      bool wraps;
      const char* shown;
    };
    const Field fields[] = {
        {editref::CITATION_TYPE, "C&itation type:", 0, false, nullptr},
        {editref::TITLE, "&Title:", 222, true, "Title 3"},
        {editref::AUTHORS, "&Authors:", 144, true, "Author3 A"},
        {editref::JOURNAL, "&Journal:", 145, false, "J Test"},
        {editref::VOLUME, "&Volume:", 13, false, ""},
        {editref::PAGES, "&Pages:", 13, false, ""},
        {editref::YEAR, "&Year:", 4, false, "1993"},
        {editref::EDITOR, "&Editor:", 69, false, ""},
        {editref::PUBLISHER, "P&ublisher:", 143, false, ""},
        {editref::KEYWORDS, "&Keywords:", 371, true, ""},
    };
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    for (const Field& f : fields) {
      QWidget* control = dialog.control(f.id);
      ASSERT_NE(control, nullptr) << f.id;
      EXPECT_EQ(control->objectName(), QString::number(f.id));
      // The label is found through its buddy, the link that makes its mnemonic move the focus to
      // the control. A label with the right text but without that link therefore fails too.
      auto label = std::find_if(labels.begin(), labels.end(),
                                [&](QLabel* l) { return l->buddy() == control; });
      ASSERT_NE(label, labels.end()) << f.id;
      EXPECT_EQ((*label)->text(), f.label);
      if (!f.shown) continue;
      EXPECT_EQ(fieldText(dialog, f.id), f.shown) << f.label;
      EXPECT_EQ(dynamic_cast<TextFieldEdit*>(control) != nullptr, f.wraps) << f.label;
      // Whatever is pasted, a field keeps no more characters than it stores.
      dynamic_cast<ReferenceFieldEdit*>(control)->setFieldText("");
      // 400 characters are more than the longest field takes (371), so the paste has to be cut in
      // every row: the year keeps 4 of them, the title 222. One more key afterwards must not get
      // in either.
      paste(dialog, f.id, QString(400, 'x'));
      EXPECT_EQ(fieldText(dialog, f.id).size(), f.most) << f.label;
      QTest::keyClick(control, Qt::Key_Y);
      EXPECT_EQ(fieldText(dialog, f.id).size(), f.most) << "typing past the end: " << f.label;
    }
    // A field full to its limit is stored whole.
    platform.clear();
    // By now the nine text fields are full, 1124 characters together, so this also shows that a
    // record with every field at its limit can be saved without a message.
    click(dialog, editref::SAVE);
    EXPECT_TRUE(platform.messages().empty());
    EXPECT_EQ(stored(3, 'K'), std::string(371, 'x'));
    EXPECT_EQ(stored(3, 'T'), std::string(222, 'x'));
  }));
}

// The buttons of each variant: which are there, which work, and the help topic of each.
TEST_F(EditorDialog, TheButtonsOfEachVariant) {
  TFileWindow* file = openLibrary();
  TSearchWindow* search = openSearch(file, [](unsigned n) { return n > 2; });
  struct Button {
    int id;
    const char* text;
  };
  const Button buttons[] = {
      {editref::PREV, "<   P&rev"},
      {editref::NEXT, "&Next   >"},
      {editref::FIRST, "|<<   &First"},
      {editref::LAST, "&Last   >>|"},
      {editref::GOTO, "&Go to..."},
      {editref::SAVE, "&Save"},
      {editref::CLOSE, "&Close"},
      {editref::HELP, "&Help"},
      {editref::DONT_IMPORT, "Do&n't Import This One"},
      {editref::CANCEL_IMPORT, "Cancel All Importin&g"},
  };
  // Per variant: caption, help topic, and for each button (in the order above) whether it is
  // shown and whether it works: 'w' works, 'd' shown but disabled, '-' absent.
  struct Variant {
    // `open` is handed the checks instead of returning a dialog, because three of the variants are
    // modal and can be looked at only while their command is still running. The `buttons` string
    // needs one character per row of the table above, ten in all.
    const char* name;
    std::function<void(std::function<void(TEditRefDialog&)>)> open;
    const char* caption;
    int help;
    const char* buttons;
  };
  const Variant variants[] = {
      {"file window", [&](auto body) { EXPECT_TRUE(editLine(file, 1, body)); },
       "View & Edit Reference", 2200, "wwwwwwww--"},
      {"search window", [&](auto body) { EXPECT_TRUE(editLine(search, 1, body)); },
       "View & Edit Reference", 2200, "wwww-www--"},
      {"adding",
       [&](auto body) {
         // Adding goes to the active window. The variant before this one left the search window
         // active, so the file window has to be brought back first.
         frame->mdiArea()->setActiveSubWindow(file);
         EXPECT_TRUE(withEditor([&] { frame->command(CM_ADDREF); }, body));
       },
       "Add Reference", 2201, "dddddwww--"},
      {"imported",
       [&](auto body) {
         // The imported variant takes its text and number from the shared state, so both are set
         // before the dialog is constructed. The number is the one after the last stored
         // reference, 7 here.
         state.currentRef.clearReference();
         state.currentRefNum = static_cast<std::uint16_t>(file->database().count() + 1);
         TEditImportedRefDialog dialog(*file, file->database());
         dialog.show();
         // This dialog is shown and not run modally, so the checks are called directly, without
         // withEditor().
         body(dialog);
       },
       "Edit Imported Reference", 2202, "-----wwwww"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    v.open([&](TEditRefDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), v.caption);
      for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = dynamic_cast<FaceButton*>(dialog.control(buttons[i].id));
        // An ASSERT in this lambda ends the checks of one variant; the loop then goes on with the
        // next.
        ASSERT_NE(button, nullptr) << buttons[i].text;
        EXPECT_EQ(button->text(), buttons[i].text);
        // isVisibleTo() asks whether the button itself was hidden, whatever the state of the
        // dialog around it.
        EXPECT_EQ(button->isVisibleTo(&dialog), v.buttons[i] != '-') << buttons[i].text;
        // For '-' this expects a disabled button, so an absent one has to be hidden and switched
        // off as well, not merely out of sight.
        EXPECT_EQ(button->isEnabled(), v.buttons[i] == 'w') << buttons[i].text;
      }
      EXPECT_TRUE(static_cast<FaceButton*>(dialog.control(editref::SAVE))->isDefault());
      platform.clear();
      click(dialog, editref::HELP);
      auto help = platform.callsOf("help");
      ASSERT_EQ(help.size(), 1u);
      EXPECT_EQ(help[0].text, "context");
      EXPECT_EQ(help[0].number, v.help);
      EXPECT_TRUE(dialog.isVisible()) << "help leaves the editor open";
    });
  }
}

// A button pressed by its mnemonic shows itself pressed for a moment before it acts.
bool waitUntil(const std::function<bool()>& done) {
  // Waits at most 100 times 10 ms, about a second, and stops as soon as the condition holds. It is
  // asked once more at the end, so a change during the last wait still counts.
  for (int i = 0; i < 100 && !done(); ++i) QTest::qWait(10);
  return done();
}

TEST_F(EditorDialog, MnemonicsAndF1) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(editLine(file, 2, [&](TEditRefDialog& dialog) {
    dialog.activateWindow();
    // Qt acts on a mnemonic in the active window, so the Alt keys below would do nothing before
    // the dialog is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return file->list().selIndex == 5; })) << "Alt+L is Last";
    QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return file->list().selIndex == 4; })) << "Alt+R is Prev";
    QTest::keyClick(&dialog, Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(dialog.control(editref::KEYWORDS)->hasFocus()) << "Alt+K goes to the keywords";
    platform.clear();
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_EQ(platform.callsOf("help").size(), 1u);
    EXPECT_EQ(platform.callsOf("help")[0].number, 2200);
  }));
  // In the imported variant Alt+N is no longer Next but "Do&n't Import This One".
  state.currentRef.clearReference();
  state.currentRefNum = 7;
  TEditImportedRefDialog imported(*file, file->database());
  imported.show();
  imported.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&imported));
  QTest::keyClick(&imported, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return !imported.isVisible(); }));
  EXPECT_EQ(imported.outcome(), Outcome::Skip);
}

TEST_F(EditorDialog, EveryWayOfOpeningIt) {
  TFileWindow* file = openLibrary();
  struct Way {
    const char* name;
    std::function<void()> open;
    const char* caption;
    const char* number;
  };
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    // Gives back an action to run later, once the editor's timer is set. The key and modifiers are
    // captured by copy because the parameters are gone by then.
    return [=] { QTest::keyClick(file->listBox(), k, modifiers); };
  };
  const Way ways[] = {
      {"Enter", key(Qt::Key_Return), "View & Edit Reference", "4"},
      {"Ctrl+E", key(Qt::Key_E, Qt::ControlModifier), "View & Edit Reference", "4"},
      {"Edit Ref", [&] { frame->action(CM_EDITREF)->trigger(); }, "View & Edit Reference", "4"},
      {"double-click",
       [&] {
         // The fourth row, the same line that is selected before each way is tried. A plain click
         // comes before the double-click, as it does with a real mouse.
         QRect row = file->listBox()->visualRect(file->model()->index(3));
         QTest::mouseClick(file->listBox()->viewport(), Qt::LeftButton, {}, row.center());
         QTest::mouseDClick(file->listBox()->viewport(), Qt::LeftButton, {}, row.center());
       },
       "View & Edit Reference", "4"},
      {"R", key(Qt::Key_R), "Add Reference", "7"},
      {"Ctrl+R", key(Qt::Key_R, Qt::ControlModifier), "Add Reference", "7"},
      {"Add Ref", [&] { frame->action(CM_ADDREF)->trigger(); }, "Add Reference", "7"},
  };
  for (const Way& way : ways) {
    file->list().select(3);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    file->listBox()->setFocus();
    // Filled inside the editor and compared outside it, so a way that opens nothing also fails on
    // an empty caption and number.
    QString caption, number;
    EXPECT_TRUE(withEditor(way.open, [&](TEditRefDialog& dialog) {
      caption = dialog.windowTitle();
      number = shownNumber(dialog);
    })) << way.name;
    EXPECT_EQ(caption, way.caption) << way.name;
    EXPECT_EQ(number, way.number) << way.name;
  }
  // No adding in a search window, by key or menu.
  TSearchWindow* search = openSearch(file, [](unsigned) { return true; });
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  search->listBox()->setFocus();
  // The body can be empty: if an editor did open, withEditor() would close it and return true,
  // which fails the check.
  EXPECT_FALSE(withEditor([&] { QTest::keyClick(search->listBox(), Qt::Key_R); }, [](auto&) {}));
  EXPECT_FALSE(withEditor([&] { frame->action(CM_ADDREF)->trigger(); }, [](auto&) {}));
}

TEST_F(EditorDialog, NextFromTheLastEntryAsksFirstAndShowsItAgain) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(editLine(file, 5, [&](TEditRefDialog& dialog) {
    type(dialog, editref::TITLE, " changed");
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Title 6 changed");
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    platform.messageAnswers.push_back(MessageAnswer::No);
    click(dialog, editref::NEXT);
    // An ASSERT, since back() on an empty list of messages is undefined.
    ASSERT_EQ(questions(), 1u);
    const MessageBoxRequest question = platform.messages().back();
    EXPECT_EQ(question.text, "You edited this reference.\nDo you want to save it?");
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(shownNumber(dialog), "6");
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Title 6") << "read again, the change dropped";
    EXPECT_EQ(file->list().selIndex, 5);
    // Walking back asks nothing now.
    click(dialog, editref::PREV);
    // Three moves without a question show that the text read back is now what the editor compares
    // with; the dropped change is not remembered.
    click(dialog, editref::FIRST);
    EXPECT_EQ(shownNumber(dialog), "1");
    click(dialog, editref::LAST);
    EXPECT_EQ(shownNumber(dialog), "6");
    EXPECT_EQ(questions(), 1u);
  }));
  EXPECT_EQ(stored(6, 'T'), "Title 6");
}

TEST_F(EditorDialog, ATypeChangedAloneAsksAndCancelKeepsEverything) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(editLine(file, 2, [&](TEditRefDialog& dialog) {
    QComboBox* type = citationType(dialog);
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Up);  // Journal -> Book
    ASSERT_EQ(type->currentIndex(), 1);
    // Eight ways to leave the reference. Each one is answered with Cancel and has to leave the
    // dialog, the line and the changed type as they were, so the same unsaved change serves all
    // eight in turn.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Next", [&] { click(dialog, editref::NEXT); }},
        {"Prev", [&] { click(dialog, editref::PREV); }},
        {"First", [&] { click(dialog, editref::FIRST); }},
        {"Last", [&] { click(dialog, editref::LAST); }},
        {"Go to", [&] { click(dialog, editref::GOTO); }},
        {"Close", [&] { click(dialog, editref::CLOSE); }},
        {"Escape", [&] { QTest::keyClick(dialog.control(editref::TITLE), Qt::Key_Escape); }},
        {"close button", [&] { dialog.close(); }},
    };
    for (const auto& [name, command] : commands) {
      // Cleared in each round, so that exactly one question is expected per command and not a
      // growing total.
      platform.clear();
      platform.messageAnswers.push_back(MessageAnswer::Cancel);
      command();
      EXPECT_EQ(questions(), 1u) << name;
      EXPECT_TRUE(dialog.isVisible()) << name;
      EXPECT_EQ(file->list().selIndex, 2) << name;
      EXPECT_EQ(shownNumber(dialog), "3") << name;
      EXPECT_EQ(type->currentIndex(), 1) << name;
      // The question comes before the number is asked for: after Cancel, Go to must not bring up
      // its input box.
      EXPECT_TRUE(platform.callsOf("input").empty()) << name;
    }
    // The type is stored as one letter. The list shows Book, yet the file still holds "J" until
    // the Yes below writes "B".
    EXPECT_EQ(stored(3, 'C'), "J");
    platform.messageAnswers.push_back(MessageAnswer::Yes);
    click(dialog, editref::CLOSE);
    EXPECT_FALSE(dialog.isVisible()) << "Yes saves and closes";
  }));
  EXPECT_EQ(stored(3, 'C'), "B");
}

TEST_F(EditorDialog, GoTo) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(editLine(file, 1, [&](TEditRefDialog& dialog) {
    struct Case {
      const char* typed;
      const char* shown;
      int selIndex;
    };
    // Numbers out of range go to the nearest end: 0 shows reference 1 and 99 shows 6. Text that is
    // no number goes to 1. The order matters, as each case starts from the last one: "abc" starts
    // at 6, so arriving at 1 proves a move and not a command ignored.
    const Case cases[] = {{"4", "4", 3}, {"0", "1", 0}, {"99", "6", 5}, {"abc", "1", 0}};
    for (const Case& c : cases) {
      platform.inputAnswers.push_back(std::string(c.typed));
      click(dialog, editref::GOTO);
      EXPECT_EQ(shownNumber(dialog), c.shown) << c.typed;
      EXPECT_EQ(fieldText(dialog, editref::TITLE), QString("Title ") + c.shown) << c.typed;
      EXPECT_EQ(file->list().selIndex, c.selIndex) << c.typed;
    }
    // The four inputs are still recorded, as nothing was cleared in between; the first is looked
    // at for the wording and the limits of the box.
    const InputDialogRequest input = platform.callsOf("input").at(0).input;
    EXPECT_EQ(input.title, "Go To Reference...");
    EXPECT_EQ(input.prompt, "Number of reference to view:");
    EXPECT_EQ(input.initialText, "");
    EXPECT_EQ(input.maxChars, 9);
  }));
}

TEST_F(EditorDialog, ThreeSavesInTheAddVariantAppendThreeNumbers) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(withEditor(
      [&] { frame->command(CM_ADDREF); },
      [&](TEditRefDialog& dialog) {
        // One dialog serves the three saves. After each it empties itself and offers the next
        // number: 7, 8, 9, then 10, which is shown but not used.
        for (int n = 7; n <= 9; ++n) {
          EXPECT_EQ(shownNumber(dialog), QString::number(n));
          const QString title = QString("New %1").arg(n);
          type(dialog, editref::TITLE, title);
          type(dialog, editref::AUTHORS, "Adder A");
          if (n == 8) {
            QTest::keyClick(dialog.control(editref::AUTHORS),
                            Qt::Key_Return);  // the default button
          } else {
            click(dialog, editref::SAVE);
          }
          EXPECT_TRUE(dialog.isVisible());
          EXPECT_EQ(fieldText(dialog, editref::TITLE), "") << "emptied for the next one";
          EXPECT_EQ(fieldText(dialog, editref::AUTHORS), "");
          // A widget reports focus only while its window is active, so the check lets an inactive
          // dialog pass instead of failing where the test window is not in front.
          EXPECT_TRUE(dialog.control(editref::TITLE)->hasFocus() || !dialog.isActiveWindow());
        }
        EXPECT_EQ(shownNumber(dialog), "10");
        click(dialog, editref::CLOSE);
        EXPECT_FALSE(dialog.isVisible()) << "an empty form closes without asking";
      }));
  EXPECT_EQ(questions(), 0u);
  EXPECT_EQ(file->database().count(), 9u);
  for (unsigned n = 7; n <= 9; ++n) EXPECT_EQ(stored(n, 'T'), "New " + std::to_string(n));
  ASSERT_EQ(file->model()->rowCount(), 9);
  // Row 8 is the ninth line, reference 9: the list has to follow the saves without being reopened.
  EXPECT_NE(file->model()->index(8).data().toString().indexOf("New 9"), -1);
  EXPECT_EQ(file->countLabel()->text(), "9 References");
}

TEST_F(EditorDialog, EnterOnAnEmptyAddFormSavesNothing) {
  TFileWindow* file = openLibrary();
  ASSERT_TRUE(withEditor([&] { frame->command(CM_ADDREF); },
                         [&](TEditRefDialog& dialog) {
                           QTest::keyClick(dialog.control(editref::TITLE), Qt::Key_Return);
                           EXPECT_TRUE(dialog.isVisible());
                           EXPECT_EQ(shownNumber(dialog), "7");
                           click(dialog, editref::CLOSE);
                           EXPECT_FALSE(dialog.isVisible());
                         }));
  // Exactly one message in the whole test: the notice for Enter. It also proves that Close did not
  // ask about the empty form.
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text,
            "The form is empty.\nType the reference first; nothing was saved.");
  EXPECT_EQ(file->database().count(), 6u);
  EXPECT_EQ(file->model()->rowCount(), 6);
}

TEST_F(EditorDialog, SavingReplacesTheLineInPlaceAndKeepsItsMark) {
  TFileWindow* file = openLibrary();
  file->list().select(1);
  frame->command(CM_MARK);
  ASSERT_TRUE(editLine(file, 1, [&](TEditRefDialog& dialog) {
    dialog.control(editref::TITLE)->setFocus();
    // Selects the whole title, so the keys that follow replace it instead of adding to it.
    QTest::keyClick(dialog.control(editref::TITLE), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.control(editref::TITLE), "Revised title");
    click(dialog, editref::SAVE);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Revised title");
    QTest::keyClick(dialog.control(editref::TITLE), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "saved: Escape closes without asking";
  }));
  EXPECT_EQ(questions(), 0u);
  EXPECT_EQ(stored(2, 'T'), "Revised title");
  EXPECT_EQ(file->model()->rowCount(), 6);
  const QString line = file->model()->index(1).data().toString();
  // The line begins with the mark's star and the number in five digits. The star shows that
  // replacing the line kept the mark set before the edit.
  EXPECT_TRUE(line.startsWith("*00002")) << line.toStdString();
  EXPECT_NE(line.indexOf("Revised title"), -1);
  // The line after it is unchanged, so the save replaced one line and did not write over its
  // neighbour.
  EXPECT_NE(file->model()->index(2).data().toString().indexOf("Title 3"), -1);
}

TEST_F(EditorDialog, TheImportedVariantsOutcomes) {
  TFileWindow* file = openLibrary();
  struct Case {
    const char* name;
    // Whether a year is typed first, which makes the form differ from the parsed citation. Without
    // it Close asks nothing and counts as Skip, although the citation was not stored.
    bool edit;
    int button;
    // The reply to the unsaved-changes question; none means that no question may be asked.
    std::optional<MessageAnswer> answer;
    std::optional<Outcome> outcome;  // none: the dialog stays open
    bool stored;
  };
  const Case cases[] = {
      {"Save", false, editref::SAVE, {}, Outcome::Close, true},
      {"Don't Import", true, editref::DONT_IMPORT, {}, Outcome::Skip, false},
      {"Cancel All", true, editref::CANCEL_IMPORT, {}, Outcome::CancelAll, false},
      {"Close unchanged", false, editref::CLOSE, {}, Outcome::Skip, false},
      {"Close, Yes", true, editref::CLOSE, MessageAnswer::Yes, Outcome::Close, true},
      {"Close, No", true, editref::CLOSE, MessageAnswer::No, Outcome::Skip, false},
      {"Close, Cancel", true, editref::CLOSE, MessageAnswer::Cancel, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Counted anew for each case because two of them store a reference: Save takes number 7, the
    // next three cases are offered 8, "Close, Yes" stores 8, and the last two are offered 9.
    const unsigned before = file->database().count();
    state.currentRef.clearReference();
    state.currentRef.setText('T', "Parsed citation");
    state.currentRefNum = static_cast<std::uint16_t>(before + 1);
    TEditImportedRefDialog dialog(*file, file->database());
    dialog.show();
    EXPECT_EQ(shownNumber(dialog), QString::number(before + 1));
    if (c.edit) type(dialog, editref::YEAR, "1999");
    platform.clear();
    if (c.answer) platform.messageAnswers.push_back(*c.answer);
    click(dialog, c.button);
    EXPECT_EQ(questions(), c.answer ? 1u : 0u) << c.name;
    EXPECT_EQ(dialog.isVisible(), !c.outcome) << c.name;
    if (c.outcome) {
      EXPECT_EQ(dialog.outcome(), *c.outcome) << c.name;
    }
    EXPECT_EQ(file->database().count(), before + (c.stored ? 1 : 0)) << c.name;
    if (c.stored) {
      EXPECT_EQ(stored(before + 1, 'T'), "Parsed citation");
      EXPECT_EQ(stored(before + 1, 'Y'), c.edit ? "1999" : "");
    }
  }
}

// Untouched fields give back exactly the bytes they were given, however the control shows
// them, so that walking through the list never asks about changes nobody made.
TEST_F(EditorDialog, UntouchedFieldsAreNoChange) {
  TFileWindow* file = openLibrary();
  ReferenceRecord odd;
  odd.setText('T', "Two\r\nlines\tand a tab");
  // A hex escape runs on for as long as hex digits follow. These end correctly because l, O and a
  // space are not hex digits; after a change of name, a letter from a to f there would become part
  // of the byte.
  odd.setText('A', "M\xFCller K,\xA0O'Brien\x81 P");  // a no-break space, an unused byte
  odd.setText('K', "line\nbreak");
  ASSERT_EQ(file->database().append(odd).number(), 7u);
  file->list().addListEntry(7, odd);
  ASSERT_TRUE(editLine(file, 6, [&](TEditRefDialog& dialog) {
    // The line break of two bytes becomes one space, and so does the tab. The form thus shows
    // other text than the record holds, which makes a plain comparison of the two look like an
    // edit.
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Two lines and a tab") << "one paragraph";
    EXPECT_EQ(fieldText(dialog, editref::AUTHORS),
              QString::fromUtf8("M\u00FCller K,\u00A0O'Brien  P"));  // a control, like the tab
    click(dialog, editref::PREV);
    EXPECT_EQ(questions(), 0u);
    click(dialog, editref::NEXT);
    // Touching a field takes what it shows.
    dialog.control(editref::KEYWORDS)->setFocus();
    QTest::keyClick(dialog.control(editref::KEYWORDS), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(dialog.control(editref::KEYWORDS), "s");
    click(dialog, editref::SAVE);
  }));
  EXPECT_EQ(questions(), 0u);
  // One save, two results: title and authors were not touched and keep their original bytes, while
  // the keywords were typed in, so their line break is stored as the space that was shown.
  EXPECT_EQ(stored(7, 'T'), "Two\r\nlines\tand a tab");
  EXPECT_EQ(stored(7, 'A'), "M\xFCller K,\xA0O'Brien\x81 P");
  EXPECT_EQ(stored(7, 'K'), "line breaks");
}

TEST_F(EditorDialog, TextWindows1252CannotHoldCannotGetIn) {
  TFileWindow* file = openLibrary();
  state.options.setBeepOption(1);
  ASSERT_TRUE(editLine(file, 0, [&](TEditRefDialog& dialog) {
    // One single-line and one wrapping field, as the two are different widgets and both have to
    // refuse the text.
    for (int id : {editref::JOURNAL, editref::TITLE}) {
      SCOPED_TRACE(id);
      QWidget* field = dialog.control(id);
      dynamic_cast<ReferenceFieldEdit*>(field)->setFieldText("");
      field->setFocus();
      platform.clear();
      // Typed, composed with an input method, pasted: refused whole, with a beep and a word.
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUtf8("\u0141"), {});
      // Text from an input method arrives as an event of its own, without a key press, so a check
      // on keys alone would let it through.
      QInputMethodEvent composed;
      composed.setCommitString(QString::fromUtf8("\u0151"));
      QApplication::sendEvent(field, &composed);
      paste(dialog, id, QString::fromUtf8("\u0141\u00F3d\u017A"));
      EXPECT_EQ(fieldText(dialog, id), "");
      EXPECT_EQ(platform.callsOf("beep").size(), 3u);
      // The third refusal is the paste. Its last letter is in neither of the two attempts before
      // it, so finding it here shows that the message belongs to the paste. The two middle letters
      // do exist in Windows-1252, but stay out with the rest.
      EXPECT_NE(dialog.lastRefusal().indexOf(QString::fromUtf8("\u201C\u017A\u201D")), -1)
          << dialog.lastRefusal().toStdString();
      // What Windows-1252 has gets in, and a pasted line break is a space, as is a tab or a C1
      // control that one of the code page's undefined bytes would hold.
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString::fromUtf8("\u20AC"), {});
      paste(dialog, id, QString::fromUtf8(" Z\u00FCrich\r\nstudy\tgroup\u0081A"));
      EXPECT_EQ(fieldText(dialog, id), QString::fromUtf8("\u20AC Z\u00FCrich study group A"));
    }
    click(dialog, editref::SAVE);
    // In the file each character is one Windows-1252 byte: the euro sign is 0x80 and the u with
    // dots is 0xFC.
    EXPECT_EQ(stored(1, 'J'), "\x80 Z\xFCrich study group A");
    EXPECT_EQ(stored(1, 'T'), "\x80 Z\xFCrich study group A");

    // Without the Beep option the word alone tells.
    state.options.setBeepOption(0);
    platform.clear();
    dialog.control(editref::EDITOR)->setFocus();
    QTest::sendKeyEvent(QTest::Click, dialog.control(editref::EDITOR), Qt::Key_unknown,
                        QString::fromUtf8("\u0141"), {});
    EXPECT_TRUE(platform.callsOf("beep").empty());
    EXPECT_EQ(fieldText(dialog, editref::EDITOR), "");
    EXPECT_TRUE(dialog.lastRefusal().startsWith(QString::fromUtf8("\u201C\u0141\u201D cannot")));

    // Should the program itself ever put such text in a field, Save names the field and
    // stores nothing.
    static_cast<QLineEdit*>(dialog.control(editref::PUBLISHER))
        ->setText(QString::fromUtf8("\u0141\u00F3d\u017A UP"));
    // The setText() above is the widget's own and does not pass through typing or pasting, which
    // is how the text got in. Save is the last check before the file.
    platform.clear();
    click(dialog, editref::SAVE);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_NE(platform.messages()[0].text.find("publisher"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stored(1, 'P'), "");
  }));
}

// Databases on an in-memory disk that can refuse to be written.
class EditorDialogOnFaultyDisk : public EditorDialog {
 protected:
  TFileWindow* openFaulty(bool readOnly) {
    {
      // The inner block ends this database before the files are made read-only and before the
      // frame opens them, so there is one owner at a time.
      FakePlatform quiet;
      ReferenceDatabase db(quiet, disk);
      EXPECT_EQ(db.makeForNew("lib.Qrv"), 0);
      for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(quorvex::test::addTitled(db, "Title " + std::to_string(n)).ok());
    }
    if (readOnly) {
      disk.setReadOnly("lib.Qrv", true);
      disk.setReadOnly("lib.Qrk", true);
    }
    files = &disk;
    path = "lib.Qrv";
    // Built here and not with makeFrame(), because this frame has to work on the in-memory disk.
    frame = std::make_unique<TMyMDIFrame>(state, platform, disk, hooks);
    frame->show();
    TFileWindow* file = frame->openFileWindow("lib.Qrv", TFileWindow::Mode::Existing);
    EXPECT_NE(file, nullptr);
    platform.clear();
    return file;
  }
  quorvex::test::MemFileSystem disk;
};

TEST_F(EditorDialogOnFaultyDisk, AReadOnlyDatabaseKeepsTheTextInTheDialog) {
  TFileWindow* file = openFaulty(true);
  ASSERT_TRUE(file->database().isReadOnly());
  ASSERT_TRUE(editLine(file, 0, [&](TEditRefDialog& dialog) {
    type(dialog, editref::TITLE, " typed");
    click(dialog, editref::SAVE);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, "This database is Read-Only.\nYou cannot save changes");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Title 1 typed");
    // After a refused save the text still counts as unsaved, so Close asks; No gives it up and
    // lets the dialog close.
    platform.messageAnswers.push_back(MessageAnswer::No);
    click(dialog, editref::CLOSE);
    EXPECT_FALSE(dialog.isVisible());
  }));
  EXPECT_EQ(stored(1, 'T'), "Title 1");
}

TEST_F(EditorDialogOnFaultyDisk, AFailedWriteLeavesTheDialogOpenWithTheText) {
  TFileWindow* file = openFaulty(false);
  ASSERT_TRUE(editLine(file, 1, [&](TEditRefDialog& dialog) {
    type(dialog, editref::TITLE, " must not be lost");
    // Makes the very next disk operation fail. It is set after the typing, right before Save, so
    // that the failure falls into the save and not into opening or reading.
    disk.failAt = disk.operations + 1;
    click(dialog, editref::SAVE);
    // Before the checks, since stored() reads from this same disk.
    disk.heal();
    EXPECT_FALSE(platform.messages().empty()) << "the failure is reported";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fieldText(dialog, editref::TITLE), "Title 2 must not be lost");
    EXPECT_EQ(stored(2, 'T'), "Title 2");
    // Once the disk is back, the same text saves.
    platform.clear();
    click(dialog, editref::SAVE);
    EXPECT_TRUE(platform.messages().empty());
  }));
  EXPECT_EQ(stored(2, 'T'), "Title 2 must not be lost");
  EXPECT_NE(file->model()->index(1).data().toString().indexOf("must not be lost"), -1);
}

}  // namespace
}  // namespace quorvex::ui::test

namespace quorvex::ui::test {
namespace {

// A database one reference short of the most it can hold, on the in-memory disk.
class EditorDialogOnANearlyFullDatabase : public EditorDialogOnFaultyDisk {
 protected:
  TFileWindow* openNearlyFull() {
    {
      FakePlatform quiet;
      ReferenceDatabase db(quiet, disk);
      EXPECT_EQ(db.makeForNew("big.Qrv"), 0);
      // Stops one short of the limit: with a limit of 65535 it stores 1 to 65534 and leaves room
      // for one more.
      for (unsigned n = 1; n < db_layout::kMaxReferences; ++n) {
        if (!quorvex::test::addTitled(db, std::string("T").append(std::to_string(n))).ok()) {
          // Ends at the first failure; going on would report the same trouble for tens of
          // thousands of references.
          ADD_FAILURE() << n;
          break;
        }
      }
    }
    files = &disk;
    path = "big.Qrv";
    frame = std::make_unique<TMyMDIFrame>(state, platform, disk, hooks);
    frame->show();
    TFileWindow* file = frame->openFileWindow(path, TFileWindow::Mode::Existing);
    EXPECT_NE(file, nullptr);
    platform.clear();
    return file;
  }
  // Compares text, caption and icon together. The caption is the name of the database file, so the
  // helper fits this fixture's "big.Qrv" and no other.
  static bool isFullMessage(const MessageBoxRequest& box) {
    return box.text == "The database is full (65,535 references)." && box.caption == "big.Qrv" &&
           box.icon == MessageIcon::Exclamation;
  }
};

TEST_F(EditorDialogOnANearlyFullDatabase, TheLastReferenceIsAddedAndThenTheDatabaseSaysItIsFull) {
  TFileWindow* file = openNearlyFull();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(withEditor(
      [&] { frame->command(CM_ADDREF); },
      [&](TEditRefDialog& dialog) {
        EXPECT_EQ(shownNumber(dialog), "65535");
        type(dialog, editref::TITLE, "The last one");
        click(dialog, editref::SAVE);
        // Stored; then no number to offer and nothing to save into.
        EXPECT_EQ(stored(65535, 'T'), "The last one");
        auto boxes = platform.messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(isFullMessage(boxes[0])) << boxes[0].text;
        // The number is blank here, not 65536 and not the number just used, and Save is disabled
        // to match.
        EXPECT_EQ(shownNumber(dialog), "");
        EXPECT_FALSE(dialog.control(editref::SAVE)->isEnabled());
        // The cast relies on the title being a multi-line field; a single-line widget there would
        // need another check.
        EXPECT_TRUE(static_cast<QPlainTextEdit*>(dialog.control(editref::TITLE))->isReadOnly());
        // Enter, which presses Save, stores nothing more.
        QTest::keyClick(dialog.control(editref::TITLE), Qt::Key_Return);
        // Save is disabled, but Enter reaches it by another way than the mouse, so the count is
        // checked after the key as well.
        EXPECT_EQ(file->database().count(), 65535u);
        // Close does not ask about an empty form.
        click(dialog, editref::CLOSE);
        EXPECT_FALSE(dialog.isVisible());
      }));
  EXPECT_EQ(file->list().lineCount(), 65535u);
  EXPECT_EQ(file->countLabel()->text(), "65535 References");
  EXPECT_EQ(questions(), 0u);

  // Add Ref on the full database: the message, no editor, never "Reference # 0".
  platform.clear();
  // The next number would be 65536, which in 16 bits becomes 0. The command therefore has to stop
  // at the message, before any editor opens.
  EXPECT_FALSE(withEditor([&] { frame->command(CM_ADDREF); }, [](TEditRefDialog&) {}));
  auto boxes = platform.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(isFullMessage(boxes[0])) << boxes[0].text;
  EXPECT_EQ(file->database().count(), 65535u);
}

}  // namespace
}  // namespace quorvex::ui::test
