/*
 * Exercises the real QtPlatform with Qt's own dialogs, clipboard and widgets. A modal call does
 * not return until its box is closed, so the tests arrange the checks and the closing click first,
 * through whenModal or a timer, and then make the call, which runs them inside the box's event
 * loop. The progress and splash dialogs return at once and are examined directly. Filter strings,
 * default extensions and the sectors of the progress pie come from plain functions and are checked
 * against small tables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "WhenModal.h"
#include "core/ReferenceRecord.h"
#include "ui/AboutDialog.h"
#include "ui/QtPlatform.h"
#include "ui/QtProgressDialog.h"
#include "ui/SplashDialog.h"

namespace quorvex::ui {
namespace {

using test::whenModal;

TEST(FileFilters, ThePipeFormBecomesQtNameFilters) {
  // Label and pattern come in pairs. The bracketed pattern inside the label is replaced by the
  // real one, so (*.Qrv) becomes (*.qrv), and *.* becomes *, which also takes names without a dot.
  EXPECT_EQ(qtNameFilters("Quorvex Database(*.Qrv)|*.qrv|All Files(*.*)|*.*|"),
            (QStringList{"Quorvex Database (*.qrv)", "All Files (*)"}));
  // The same form with # between the parts; several patterns divided by semicolons become a list
  // divided by spaces, as Qt wants it.
  EXPECT_EQ(qtNameFilters("Text#*.txt;*.asc#"), (QStringList{"Text (*.txt *.asc)"}));
  EXPECT_TRUE(qtNameFilters("").isEmpty());
}

// Only a name without a dot in its last part gets the extension. A dot at the end counts as an
// answer and stays, while a dot in a directory, as in /a.b/refs, does not count.
TEST(FileFilters, TheDefaultExtension) {
  struct Case {
    const char* typed;
    const char* result;
  };
  const Case cases[] = {
      {"/data/refs", "/data/refs.Qrv"},
      {"/data/refs.", "/data/refs."},
      {"/data/refs.txt", "/data/refs.txt"},
      {"/a.b/refs", "/a.b/refs.Qrv"},
      {"refs", "refs.Qrv"},
  };
  for (const Case& c : cases) EXPECT_EQ(withDefaultExtension(c.typed, "Qrv"), c.result) << c.typed;
  // With no default extension nothing is added, not even a dot.
  EXPECT_EQ(withDefaultExtension("refs", ""), "refs");
}

TEST(QtPlatformBoxes, TheSaveDialogAsAskedAndTheDefaultExtension) {
  QtPlatform platform;
  const QString folder = QDir::tempPath();
  // Must be set up before saveFileDialog is called, since that call blocks until the dialog is
  // closed.
  whenModal([&folder](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Create Quorvex Database");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Quorvex Database (*.qrv)", "All Files (*)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), "Quorvex Database (*.qrv)");
    EXPECT_EQ(dialog->defaultSuffix(), "Qrv");
    // Follows from kOverwritePrompt in the request: the dialog keeps asking before an existing
    // file is replaced.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    dialog->setDirectory(folder);
    // Chosen without an extension, so the .Qrv in the returned name can only have been added on
    // the way.
    dialog->selectFile(folder + "/quorvex-dialog-test");
    // Called by name through the meta-object, because QFileDialog keeps its accept protected.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  FileDialogRequest request;
  request.title = "Create Quorvex Database";
  request.filter = "Quorvex Database(*.Qrv)|*.qrv|All Files(*.*)|*.*|";
  request.defaultExtension = "Qrv";
  request.flags = kOverwritePrompt | kHideReadOnly | kPathMustExist | kNoReadOnlyReturn;
  auto name = platform.saveFileDialog(request);
  ASSERT_TRUE(name);
  EXPECT_EQ(QString::fromStdString(*name), folder + "/quorvex-dialog-test.Qrv");

  // A dialog that is given up yields an empty optional, not an empty name.
  whenModal([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
  EXPECT_FALSE(platform.openFileDialog(request));
}

TEST(QtPlatformBoxes, AMessageBoxCarriesItsTextCaptionIconAndDefaultButton) {
  QtPlatform platform;
  struct Case {
    MessageButtons buttons;
    // A position counted from 0 among the buttons: 1 in YesNo is No, and 2 in YesNoCancel is
    // Cancel.
    int defaultButton;
    QMessageBox::StandardButton expectedDefault;
    QMessageBox::StandardButton press;
    MessageAnswer answer;
  };
  // Apart from the box with a single button, the pressed button differs from the default one, so
  // an answer taken from the default would be noticed.
  const Case cases[] = {
      {MessageButtons::Ok, 0, QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok},
      {MessageButtons::OkCancel, 0, QMessageBox::Ok, QMessageBox::Cancel, MessageAnswer::Cancel},
      {MessageButtons::YesNo, 1, QMessageBox::No, QMessageBox::Yes, MessageAnswer::Yes},
      {MessageButtons::YesNoCancel, 2, QMessageBox::Cancel, QMessageBox::No, MessageAnswer::No},
  };
  for (const Case& c : cases) {
    whenModal([&c](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Quorvex File Close");
      EXPECT_EQ(box->text(), "Closing this window\nreally?");
      // MessageIcon::Exclamation appears as Qt's Warning icon.
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_EQ(box->defaultButton(), box->button(c.expectedDefault));
      box->button(c.press)->click();
    });
    EXPECT_EQ(platform.message("Closing this window\nreally?", "Quorvex File Close",
                               MessageIcon::Exclamation, c.buttons, c.defaultButton),
              c.answer);
  }
}

TEST(QtPlatformBoxes, TheInputDialogTakesNoMoreThanItsLimit) {
  QtPlatform platform;
  whenModal([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Go To Reference...");
    auto* edit = modal->findChild<QLineEdit*>("input");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 9);
    edit->clear();
    // Eleven digits are typed against a limit of 9, so the last two are dropped and 123456789
    // remains.
    QTest::keyClicks(edit, "12345678901");
    EXPECT_EQ(edit->text(), "123456789");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  auto text = platform.inputDialog({"Go To Reference...", "Number of reference to view:", "", 9});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "123456789");
  // Escape gives no answer at all, even though the field already held the text x.
  whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_FALSE(platform.inputDialog({"Title", "Prompt", "x", 5}));
}

TEST(QtPlatformBoxes, DialogsAreWideEnoughForTheirCaptions) {
  QtPlatform platform;
  int goTo = 0;
  // The width can be read only while the box is up, so it is stored here and compared after the
  // call has returned.
  whenModal([&goTo](QWidget* modal) {
    goTo = modal->width();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  platform.inputDialog({"Go To Reference...", "Number of reference to view:", "", 9});
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_GE(goTo, QFontMetrics(bold).horizontalAdvance("Go To Reference...") + 150);

  // Longer than either line of the message, so a box sized by its text alone would be too narrow
  // for this caption.
  const std::string caption = "/home/someone/papers/2024/grant renewal/references.Qrv";
  int box = 0;
  whenModal([&box](QWidget* modal) {
    box = modal->width();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  platform.message("The database cannot be opened.\nThe file does not exist.", caption,
                   MessageIcon::Exclamation);
  EXPECT_GE(box, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)) + 150);
}

// A lock that another program holds: a moment's wait unseen, then a box that names the holder
// while the windows go on; it goes by itself once the lock is free, and Cancel gives up.
TEST(QtPlatformBoxes, ALockWaitKeepsTheWindowsAliveAndCanBeGivenUp) {
  QtPlatform platform;
  // Both are atomic so that waitFor may run on a thread other than the one that sets free and
  // reads calls.
  std::atomic<bool> free{false};
  std::atomic<int> calls{0};
  LockWaitRequest request;
  request.name = "refs.Qrv";
  const std::string text = "refs.Qrv is being written by another program (qrvex import, process 7)";
  request.describe = [&text] { return text; };
  // Stands in for the lock: it returns true as soon as free is set, or false once the given time
  // is over. It looks every millisecond, so a release is noticed at once and not only at the end
  // of the wait.
  request.waitFor = [&](std::chrono::milliseconds wait) {
    ++calls;
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!free && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return free.load();
  };

  // Let go while the box is up: it closes by itself, and the lock is had. The timers run in
  // the box's own loop: the interface thread goes on while the wait does.
  QString shown, title;
  // Fires 100 ms after the unseen part of the wait is over, when the box should be up. If there is
  // none, shown and title stay empty and the comparisons below fail.
  QTimer::singleShot(kLockWaitUnseen.count() + 100, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      EXPECT_EQ(box->objectName(), "LockWait");
      shown = box->text();
      title = box->windowTitle();
    }
    // Stands outside the if, so the lock is let go even when no box was found and waitForLock can
    // still come back. The 50 ms leave the box standing for a moment.
    QTimer::singleShot(50, [&] { free = true; });
  });
  EXPECT_TRUE(platform.waitForLock(request));
  EXPECT_EQ(title, "refs.Qrv");
  // The description comes from the request without a full stop; the box adds it together with the
  // second line.
  EXPECT_EQ(shown, QString::fromStdString(text) + ".\nWaiting until it is free; Cancel gives up.");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is gone";

  // Cancel gives up, and nothing waits on after it.
  free = false;
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_FALSE(platform.waitForLock(request));
  // The count is taken right after Cancel. If a wait were still being repeated in the background,
  // it would have grown after the 150 ms.
  const int afterCancel = calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(calls, afterCancel);

  // A lock let go within the moment shows nothing at all.
  free = true;
  // No closing action is prepared here, because the first wait already succeeds and no box should
  // come up.
  EXPECT_TRUE(platform.waitForLock(request));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtPlatformBoxes, TheFileDialogShowsItsColumnsWholeStartsHereAndRemembersNothing) {
  QTemporaryDir settings;
  // Redirects the user settings into an empty directory before a dialog exists, so anything Qt
  // stored would turn up there and be seen at the end of the test.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QTemporaryDir folder;
  // A long and a short name, both with a size of six digits, give the columns texts of different
  // widths to fit.
  for (const char* name : {"a fairly long database name.Qrv", "b.Qrv"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(123456, 'x'));
  }
  const QString before = QDir::currentPath();
  // The request names no folder, so the dialog has to start in the current directory. The old one
  // was saved just above and must be restored, since this folder is deleted when the test ends.
  QDir::setCurrent(folder.path());
  QtPlatform platform;
  whenModal([&folder](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // This is the object name of the detail view inside Qt's own file dialog; a dialog of the
    // desktop would have no such child.
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    // The file model reads the folder in the background, so the rows are not there when the dialog
    // opens. Checking the columns too early would compare against an empty list.
    ASSERT_TRUE(
        QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 2; }));
    QCoreApplication::processEvents();
    QHeaderView* header = view->header();
    // Every text of every row fits its column.
    QAbstractItemModel* model = view->model();
    for (int column = 0; column < header->count(); ++column) {
      // The first check is for the header's own text, the one in the inner loop for the cells. The
      // second asks for more than the bare text width, as a column of exactly that width leaves no
      // margin.
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QString text = model->index(row, column, view->rootIndex()).data().toString();
        EXPECT_GT(header->sectionSize(column), view->fontMetrics().horizontalAdvance(text))
            << column << " " << text.toStdString();
      }
    }
    EXPECT_GE(header->sectionSize(0), view->fontMetrics().horizontalAdvance("a fairly long"));
    QMetaObject::invokeMethod(dialog, "reject");
  });
  FileDialogRequest request;
  request.title = "Open Quorvex Database";
  request.filter = "Quorvex Database(*.Qrv)|*.qrv|All Files(*.*)|*.*|";
  EXPECT_FALSE(platform.openFileDialog(request));
  QDir::setCurrent(before);
  // Qt's dialog keeps its last folder and column widths for the next run; Quorvex does not.
  EXPECT_TRUE(QDir(settings.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << QDir(settings.path())
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
             .join(",")
             .toStdString();
}

TEST(QtPlatformClipboard, AReferenceTravelsInItsOwnFormatBesideTheTexts) {
  QtPlatform platform;
  // Puts foreign text on the clipboard first, so that a reference left by an earlier test or
  // program cannot satisfy the checks.
  QApplication::clipboard()->setText("something else");
  EXPECT_FALSE(platform.clipboardHasReference());
  EXPECT_FALSE(platform.clipboardReference());

  ReferenceRecord ref;
  ref.setText('T', "Growth of cells");
  const auto& block = ref.recordBlock();
  // One copy carries three forms: the record block for Quorvex itself, the citation as display
  // text and the plain text for other programs. The lines below read each of them back.
  platform.putOnClipboard({{block.begin(), block.end()}, "[Q#12]", "\n12\nGrowth of cells\n"});
  EXPECT_TRUE(platform.clipboardHasReference());
  auto back = platform.clipboardReference();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, std::vector<std::uint8_t>(block.begin(), block.end()));
  const QMimeData* data = QApplication::clipboard()->mimeData();
  EXPECT_EQ(data->text(), "\n12\nGrowth of cells\n");
  EXPECT_EQ(data->data(kDisplayTextMimeType), "[Q#12]");

  // What another program put under the format is handed on for the paste to judge.
  auto* wrong = new QMimeData;
  wrong->setData(kReferenceMimeType, QByteArray(100, 'x'));
  // The clipboard takes ownership of the object, so it must not be deleted or used here
  // afterwards.
  QApplication::clipboard()->setMimeData(wrong);
  ASSERT_TRUE(platform.clipboardReference());
  EXPECT_EQ(platform.clipboardReference()->size(), 100u);
}

TEST(ProgressPie, TheSectorsOfThePartDone) {
  struct Case {
    std::int32_t position, total;
    std::vector<PieSector> sectors;
  };
  auto todo = [](int start, int span) { return PieSector{start, span, false}; };
  auto done = [](int start, int span) { return PieSector{start, span, true}; };
  const PieSector wholeRed{0, 360, true};
  // Angles run counter-clockwise from the right, with 90 at the top, and the part done grows
  // clockwise from the top. For 1 of 4 it spans 360 / 4 = 90 and starts at 90 - 90 = 0; for 1 of 2
  // it spans 180 and starts at 90 - 180 = -90, which is 270. The rest starts at 90 and fills what
  // is left. Order matters, since a later sector is expected after the one before it.
  const Case cases[] = {
      {1, 4, {todo(90, 270), done(0, 90)}},          // the upper right quarter done
      {1, 2, {todo(90, 180), done(270, 180)}},       // the right half done
      {4, 4, {wholeRed}},                            // all done
      {0, 4, {PieSector{0, 360, false}, wholeRed}},  // both end points coincide
      {5, 4, {wholeRed}},                            // past the end counts as done
      {-1, 4, {wholeRed}},
  };
  for (const Case& c : cases) {
    std::vector<PieSector> got = progressPie(progressFraction(c.position, c.total));
    ASSERT_EQ(got.size(), c.sectors.size()) << c.position;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].red, c.sectors[i].red) << c.position << " " << i;
      EXPECT_EQ(got[i].spanDegrees, c.sectors[i].spanDegrees) << c.position << " " << i;
      // A full circle looks the same wherever it starts, so its start angle is left open.
      if (got[i].spanDegrees < 360) {
        EXPECT_EQ(got[i].startDegrees, c.sectors[i].startDegrees) << c.position << " " << i;
      }
    }
  }
}

TEST(ProgressDialogs, CountersCancelFinishAndOk) {
  QMainWindow main;
  main.show();
  QtPlatform platform;
  platform.setMainWindow(&main);
  auto progress = platform.createProgress({"Importing", 0, "Read:", "Added:", "Reading file"});
  // The platform hands out the general interface; the cast gives access to the widgets, and a
  // failure means another kind of dialog was made.
  auto* dialog = dynamic_cast<QtProgressDialog*>(progress.get());
  ASSERT_NE(dialog, nullptr);
  // The main window is locked for the length of the operation, while the dialog itself must stay
  // usable so that Cancel can be pressed.
  EXPECT_FALSE(main.isEnabled());
  EXPECT_TRUE(dialog->isEnabled());
  EXPECT_EQ(dialog->windowTitle(), "Importing");
  // The controls carry their numeric ids as object names, which is how they are found here.
  auto label = [&](int id) { return dialog->findChild<QLabel*>(QString::number(id)); };
  auto button = [&](int id) { return dialog->findChild<QPushButton*>(QString::number(id)); };
  EXPECT_EQ(label(kProgressPrompt)->text(), "Reading file");
  EXPECT_EQ(label(kProgressLabel1)->text(), "Read:");
  EXPECT_EQ(label(kProgressLabel2)->text(), "Added:");
  // A total of 0 in the request selects the two counters instead of the pie.
  EXPECT_FALSE(dialog->findChild<QWidget*>(QString::number(kProgressPie))->isVisible());
  EXPECT_TRUE(button(kProgressCancel)->isVisible());
  EXPECT_FALSE(button(kProgressOk)->isVisible());

  progress->update(12, 7, 0);
  EXPECT_EQ(label(kProgressValue1)->text(), "12");
  EXPECT_EQ(label(kProgressValue2)->text(), "7");
  EXPECT_TRUE(progress->isRunning());
  // The window's own Close is refused while the work runs.
  dialog->QWidget::close();
  EXPECT_TRUE(dialog->isVisible());
  QTest::mouseClick(button(kProgressCancel), Qt::LeftButton);
  // The operation is expected to ask isRunning between its steps; the dialog stays up until that
  // work has ended.
  EXPECT_FALSE(progress->isRunning());
  EXPECT_TRUE(dialog->isVisible());  // Cancel only records the wish

  progress->finish();
  // True again even though Cancel was pressed: from here on it means that the dialog is waiting
  // for OK.
  EXPECT_TRUE(progress->isRunning());
  EXPECT_TRUE(button(kProgressOk)->isVisible());
  EXPECT_TRUE(button(kProgressOk)->isDefault());
  EXPECT_FALSE(button(kProgressCancel)->isVisible());
  EXPECT_FALSE(button(kProgressCancel)->isEnabled());
  // Cancel is hidden, disabled and no longer the default, so the Return key goes to OK.
  EXPECT_FALSE(button(kProgressCancel)->isDefault());
  // While OK is awaited the window's own Close and Escape are refused too.
  dialog->QWidget::close();
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(progress->isRunning());
  EXPECT_FALSE(main.isEnabled());
  // Queued before waitForOk, which blocks; the click runs once the event loop inside that call is
  // turning.
  QTimer::singleShot(0, [&] { button(kProgressOk)->click(); });
  progress->waitForOk();
  EXPECT_FALSE(progress->isRunning());
  EXPECT_TRUE(dialog->isVisible()) << "only the operation takes the dialog down";
  // This is the close of the progress interface, which takes the dialog down and frees the main
  // window. The QWidget::close calls above are the window's own and are refused.
  progress->close();
  EXPECT_TRUE(main.isEnabled());
  EXPECT_FALSE(dialog->isVisible());
}

TEST(ProgressDialogs, PieModeHidesTheCounters) {
  QtPlatform platform;
  auto progress = platform.createProgress({"", 200, "a", "b", "Formatting"});
  auto* dialog = dynamic_cast<QtProgressDialog*>(progress.get());
  ASSERT_NE(dialog, nullptr);
  // An empty title in the request leaves the dialog with the caption Title.
  EXPECT_EQ(dialog->windowTitle(), "Title");
  for (int id : {kProgressLabel1, kProgressValue1, kProgressLabel2, kProgressValue2}) {
    EXPECT_FALSE(dialog->findChild<QLabel*>(QString::number(id))->isVisible()) << id;
  }
  EXPECT_TRUE(dialog->findChild<QWidget*>(QString::number(kProgressPie))->isVisible());
  // In pie mode only the third value counts. With a total of 200, a position of 50 gives 50 / 200
  // = 0.25.
  progress->update(0, 0, 50);
  EXPECT_FLOAT_EQ(dialog->fraction(), 0.25f);
}

TEST(SplashBox, ShowsItsCaptionAndOffersNothingToPress) {
  QtPlatform platform;
  // Returns at once instead of blocking, so the box can be examined without whenModal or a timer.
  platform.showSplash("Marking All...");
  SplashDialog* splash = platform.splash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->windowTitle(), "Marking All...");
  // The button exists in the box but is hidden and disabled, so neither the mouse nor a key can
  // dismiss the splash; only closeSplash does.
  auto* ok = splash->findChild<QPushButton*>("1");
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isVisible());
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_NE(splash->findChild<QWidget*>("200"), nullptr);
  platform.closeSplash();
  // The platform forgets the box on closing, so the pointer taken above must not be used after
  // this.
  EXPECT_EQ(platform.splash(), nullptr);
}

TEST(AboutBox, NameVersionAndOk) {
  AboutDialog about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.findChild<QLabel*>("name")->text(), "Quorvex!");
  EXPECT_EQ(about.findChild<QLabel*>("version")->text(),
            QString("Version %1\n%2").arg(QUORVEX_VERSION, "December 2026"));
  auto* ok = about.findChild<QPushButton*>("1");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "&OK");
  EXPECT_TRUE(ok->isDefault());
  // The click is queued first, because exec blocks until the box is closed; it then returns
  // Accepted as for a real press of OK.
  QTimer::singleShot(0, ok, &QPushButton::click);
  EXPECT_EQ(about.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace quorvex::ui
