// File > Import, File > Export, Edit > Copy and Edit > Paste in the desktop program: the two
// dialogs, the commands on the active window, and the imported-reference editor in an import.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>

#include "DialogInput.h"
#include "UiFixture.h"
#include "WhenModal.h"
#include "core/ReferenceList.h"
#include "exchange/MedlineImport.h"
#include "support/CountingFileSystem.h"
#include "support/MemFileSystem.h"
#include "ui/DialogButtons.h"
#include "ui/ExchangeCommands.h"
#include "ui/TEditRefDialog.h"
#include "ui/TExportDialog.h"
#include "ui/TImportDialog.h"

namespace quorvex::ui::test {
namespace {

// Three citations divided by blank lines. The titles end in a period, which is dropped on import,
// and the third has no author.
const char* kMedline =
    "PMID- 1\nTI  - Imported first.\nAU  - Smith JA\nAU  - Jones B\n"
    "SO  - J Biol Chem. 2004 Apr 8;279(14):1-9.\n\n"
    "PMID- 2\nTI  - Imported second.\nAU  - Brown C\nSO  - Nature. 1999;400:10-2.\n\n"
    "PMID- 3\nTI  - Imported third.\nSO  - Lancet. 2020;395:3.\n";

// Every test starts with 3 references in an open window, so imported ones are numbered from 4.
class Exchange : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    installCommandHooks(hooks);
    makeFrame();
    frame->resize(900, 600);
    path = makeDatabase("lib.Qrv", 3);
    file = openFile(path);
    ASSERT_NE(file, nullptr);
    platform.clear();
  }
  // Reads the title through a database object of its own, so the answer comes from the files and
  // not from the window.
  std::string storedTitle(unsigned n) {
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_GE(db.makeForExisting(path), 0);
    return quorvex::test::storedTitle(db, n);
  }

  std::string path;
  TFileWindow* file = nullptr;
};

TEST_F(Exchange, TheImportDialogShowsAndStoresTheOptions) {
  state.importFileName = "old.med";
  // Both options start opposite to what the test expects at the end, so each check box has to be
  // read on opening and written back on OK.
  state.options.setEditBeforeImport(1);
  state.options.setRemoveSubheadings(0);
  {
    TImportDialog dialog(frame.get(), state, platform);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Quorvex Import MEDLINE");
    auto* name = controlOf<QLineEdit>(&dialog, TImportDialog::kFileName);
    EXPECT_EQ(name->text(), "old.med");
    EXPECT_EQ(name->maxLength(), 79);
    EXPECT_EQ(controlOf<QPushButton>(&dialog, TImportDialog::kBrowse)->text(), "&Browse...");
    auto* edit = controlOf<QCheckBox>(&dialog, TImportDialog::kEditBefore);
    auto* remove = controlOf<QCheckBox>(&dialog, TImportDialog::kRemoveSubheadings);
    EXPECT_EQ(edit->text(), "&Edit before");
    EXPECT_EQ(remove->text(), "&Remove");
    EXPECT_TRUE(edit->isChecked());
    EXPECT_FALSE(remove->isChecked());
    EXPECT_EQ(controlOf<QPushButton>(&dialog, ID_OK)->text(), "&Ok");

    // Browse offers the name the dialog opened with, not what is typed.
    name->setText("typed.med");
    platform.fileAnswers = {std::string("/data/picked.med")};
    press(&dialog, TImportDialog::kBrowse);
    auto open = platform.callsOf("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].fileDialog.title, "Select File to Import");
    EXPECT_EQ(open[0].fileDialog.filter, "Medline Files(*.Med)|*.med|All Files(*.*)|*.*|");
    // The index is 2 when the dialog was opened with a file name and 1 when it was opened with an
    // empty one, as the second dialog below shows.
    EXPECT_EQ(open[0].fileDialog.filterIndex, 2);
    EXPECT_EQ(open[0].fileDialog.initialName, "old.med");
    EXPECT_EQ(open[0].fileDialog.flags, kFileMustExist | kPathMustExist | kHideReadOnly);
    EXPECT_EQ(name->text(), "/data/picked.med");

    clickIndicator(edit);
    clickIndicator(remove);
    // Help leaves the dialog open: the OK after it still has to be accepted.
    press(&dialog, ID_HELP);
    EXPECT_EQ(platform.callsOf("help").back().number, 2213);
    press(&dialog, ID_OK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(state.importFileName, "/data/picked.med");
  EXPECT_EQ(state.options.editBeforeImport(), 0);
  EXPECT_EQ(state.options.removeSubheadings(), 1);

  // An empty name this time, for the other filter index and to show that cancelling keeps the
  // state as it was.
  state.importFileName.clear();
  TImportDialog cancelled(frame.get(), state, platform);
  cancelled.show();
  controlOf<QLineEdit>(&cancelled, TImportDialog::kFileName)->setText("x.med");
  platform.clear();
  press(&cancelled, TImportDialog::kBrowse);  // cancelled: nothing changes
  EXPECT_EQ(platform.callsOf("open")[0].fileDialog.filterIndex, 1);
  press(&cancelled, ID_CANCEL);
  // The typed x.med is dropped, because the dialog stores its name only on OK.
  EXPECT_EQ(state.importFileName, "");
}

// The first round chooses the number file and the second touches neither source button. The second
// must still open on the window, so the source is not remembered between dialogs.
TEST_F(Exchange, TheExportDialogAlwaysOpensOnTheWindowAsSource) {
  for (bool numberFile : {true, false}) {
    state.exportFileName = "out.med";
    TExportDialog dialog(frame.get(), state, platform);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Quorvex MEDLINE Export");
    auto* window = controlOf<QRadioButton>(&dialog, TExportDialog::kCurrentWindow);
    auto* numbers = controlOf<QRadioButton>(&dialog, TExportDialog::kNumberFile);
    EXPECT_EQ(window->text(), "C&urrent window (marked refs)");
    EXPECT_EQ(numbers->text(), "&Number file");
    EXPECT_TRUE(window->isChecked());
    EXPECT_EQ(controlOf<QLineEdit>(&dialog, TExportDialog::kFileName)->text(), "out.med");
    EXPECT_EQ(controlOf<QCheckBox>(&dialog, TExportDialog::kAllCaps)->text(),
              "Con&vert keywords to ALL CAPS");
    EXPECT_EQ(controlOf<QCheckBox>(&dialog, TExportDialog::kRemoveCodes)->text(),
              "&Remove formatting codes");
    EXPECT_FALSE(controlOf<QLabel>(&dialog, TExportDialog::kArrow)->pixmap().isNull());
    if (numberFile) {
      clickIndicator(numbers);
      clickIndicator(controlOf<QCheckBox>(&dialog, TExportDialog::kAllCaps));
    }
    platform.clear();
    platform.fileAnswers = {std::string("/data/existing.med")};
    press(&dialog, TExportDialog::kBrowse);
    EXPECT_EQ(platform.callsOf("open")[0].fileDialog.title, "Select Export Filename");
    press(&dialog, ID_HELP);
    EXPECT_EQ(platform.callsOf("help").back().number, 2216);
    press(&dialog, ID_OK);
    EXPECT_EQ(dialog.source(),
              numberFile ? ExportSource::NumberFile : ExportSource::MarkedReferences);
    EXPECT_EQ(state.exportFileName, "/data/existing.med");
    // The box is clicked in the first round only. The second round still finds 1, so unlike the
    // source this option is kept and shown again.
    EXPECT_EQ(state.options.exportKeywordsAllCaps(), 1);
  }
}

// The list, its model and the count label are checked separately, since each has to follow the
// import: 3 references and 3 citations make 6.
TEST_F(Exchange, ImportFromTheMenuListsEveryCitation) {
  quorvex::test::writeFile(dir.file("in.med"), kMedline);
  state.importFileName = dir.file("in.med");
  state.options.setMedlineVariant(1);
  ASSERT_TRUE(frame->commandEnabled(CM_IMPORT));
  // Has to be waiting before the command runs, because the command blocks in the dialog until OK
  // is pressed.
  whenModal([](QWidget* dialog) { press(dialog, ID_OK); });
  ASSERT_TRUE(frame->command(CM_IMPORT));
  EXPECT_EQ(file->list().lineCount(), 6u);
  EXPECT_EQ(file->model()->rowCount(), 6);
  EXPECT_EQ(file->countLabel()->text(), "6 References");
  EXPECT_EQ(file->list().line(3).substr(0, 44), " 00004|Smith JA, Jones B |2004|J Biol Chem  ");
  // Number 6 is the third citation, stored without the final period of its title.
  EXPECT_EQ(storedTitle(6), "Imported third");
  EXPECT_EQ(platform.callsOf("progress").size(), 1u);
  EXPECT_EQ(platform.messages().back().caption, "Import File Results");
}

// File > Import stores in batches as qrvex import does: the pair is committed as often (once at
// the end, for a file read in well under a second), not once a citation; and the other windows on
// the files list the references once the batch has ended.
TEST(ImportCommits, TheMenusImportCommitsTheDatabaseAsOftenAsQrvexImport) {
  constexpr unsigned kCitations = 300;
  std::string medline;
  for (unsigned n = 1; n <= kCitations; ++n) {
    medline += "PMID- " + std::to_string(n) + "\nTI  - Title " + std::to_string(n) +
               ".\nAU  - Smith J\nSO  - J Biol Chem. 1994;269:1-9.\n\n";
  }
  // A disk in memory with a counter in front of it. disk must stay declared before files, which is
  // initialised from it. Commits of the database and of its key file are added up, so one commit
  // of the pair counts as 2.
  struct Counted {
    quorvex::test::MemFileSystem disk;
    quorvex::test::CountingFileSystem files{disk};
    long commits() const {
      return files.counts("lib.Qrv").commits + files.counts("lib.Qrk").commits;
    }
  };
  using Clock = std::chrono::steady_clock;

  // qrvex import.
  Counted qrvex;
  qrvex.disk.setBytes("in.med", {medline.begin(), medline.end()});
  Clock::duration qrvexTook;
  {
    FakePlatform quiet;
    FormatState options;
    options.importFileName = "in.med";
    options.options.setMedlineVariant(1);
    ReferenceDatabase db(quiet, qrvex.files);
    ASSERT_EQ(db.makeForNew("lib.Qrv"), 0);
    ReferenceList window(options, quiet, db);
    window.dbNums = std::make_unique<DbNums>();
    // Making the new database also writes, so the counts start again here and cover the import
    // alone.
    qrvex.files.clear();
    const auto start = Clock::now();
    MedlineImport import(options, quiet, qrvex.files, db, window);
    ASSERT_EQ(import.run(), ImportResult::Finished);
    qrvexTook = Clock::now() - start;
    ASSERT_EQ(db.count(), kCitations);
  }

  // The menu's, with a second window on the same files.
  Counted desktop;
  desktop.disk.setBytes("in.med", {medline.begin(), medline.end()});
  FakePlatform platform;
  QuorvexState state;
  CommandHooks hooks;
  installCommandHooks(hooks);
  // Replaces the dialog installed just above by one that accepts at once, so no time spent in a
  // dialog enters the measurement. Installing the hooks after this line would put the real dialog
  // back.
  hooks.importDialog = [](TMyMDIFrame&, TMyMDIChild&) { return true; };
  TMyMDIFrame frame(state, platform, desktop.files, hooks);
  frame.show();
  // The first window creates the files and the second opens the same pair, so this order matters.
  TFileWindow* file = frame.openFileWindow("lib.Qrv", TFileWindow::Mode::New);
  TFileWindow* other = frame.openFileWindow("lib.Qrv", TFileWindow::Mode::Existing);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(other, nullptr);
  // The import works on the active window, and the other one was opened last.
  frame.mdiArea()->setActiveSubWindow(file);
  state.importFileName = "in.med";
  state.options.setMedlineVariant(1);
  // With editing on, each of the 300 citations would wait for an answer in its own modal editor.
  state.options.setEditBeforeImport(0);
  desktop.files.clear();
  const auto start = Clock::now();
  ASSERT_TRUE(frame.command(CM_IMPORT));
  const Clock::duration desktopTook = Clock::now() - start;
  EXPECT_EQ(file->list().lineCount(), kCitations);
  // The second window did not run the import, yet it has to list all the references once the
  // command returns.
  EXPECT_EQ(other->list().lineCount(), kCitations);
  EXPECT_EQ(other->countLabel()->text(), "300 References");

  // Without this, two counts of zero would pass the comparisons below.
  EXPECT_GT(qrvex.commits(), 0);
  // Both commit at least once a second: a run slower than that commits more often.
  if (qrvexTook < std::chrono::milliseconds(900) && desktopTook < std::chrono::milliseconds(900)) {
    // Equal counts can be expected only when both runs end before a timed commit falls due, hence
    // the limit of 900 ms for each.
    EXPECT_EQ(desktop.commits(), qrvex.commits());
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(desktopTook).count();
  // Allows for a slow machine. With 2 commits by qrvex and 3.4 seconds here, seconds is 3 and the
  // limit is 2 * 5 = 10, still far below one commit for each of the 300 citations.
  EXPECT_LE(desktop.commits(), qrvex.commits() * (seconds + 2)) << "not a commit per citation";
}

// Walks through the import dialog and three editors, one modal after the other, and gives each
// editor a different answer.
TEST_F(Exchange, EachCitationInTheEditorBeforeItIsStored) {
  quorvex::test::writeFile(dir.file("in.med"), kMedline);
  state.importFileName = dir.file("in.med");
  state.options.setMedlineVariant(1);
  state.options.setEditBeforeImport(1);
  std::vector<QString> captions, titles;
  // Save the first, skip the second, cancel the import at the third.
  std::function<void(int)> next = [&](int step) {
    // The handler runs after next() has returned, so step is copied into it. What it takes by
    // reference lives in the test body, which is still waiting in the command.
    whenModal([&, step](QWidget* modal) {
      if (step == 0) {
        press(modal, ID_OK);  // the import dialog
        // Step 0 only closes the import dialog; the editor for the first citation opens after
        // that, so its handler can still be set up here.
        next(1);
        return;
      }
      captions.push_back(modal->windowTitle());
      // Read through the Qt property, so the test need not know the class of the title control.
      titles.push_back(controlOf<QWidget>(modal, editref::TITLE)->property("plainText").toString());
      const int button = step == 1   ? editref::SAVE
                         : step == 2 ? editref::DONT_IMPORT
                                     : editref::CANCEL_IMPORT;
      // The next handler is set up before the button is pressed, as the press lets the import go
      // on to the next editor. After step 3 the import is cancelled and no editor follows.
      if (step < 3) next(step + 1);
      press(modal, button);
    });
  };
  next(0);
  ASSERT_TRUE(frame->command(CM_IMPORT));
  EXPECT_EQ(captions, (std::vector<QString>(3, "Edit Imported Reference")));
  EXPECT_EQ(titles, (std::vector<QString>{"Imported first", "Imported second", "Imported third"}));
  // Only the first citation was saved, so the 3 references become 4.
  EXPECT_EQ(file->list().lineCount(), 4u);
  EXPECT_EQ(storedTitle(4), "Imported first");
  // An import with the editor shows no progress window, unlike the plain import above.
  EXPECT_TRUE(platform.callsOf("progress").empty());
  // The citation at which the import was cancelled counts as read, so the report says 3 read and 1
  // added.
  EXPECT_EQ(platform.messages().back().text,
            "3 references were read from the Import File.\n1 references were added to your "
            "database.");
}

TEST_F(Exchange, ExportFromTheMenuWritesTheMarkedReferences) {
  // Lines count from 0, so this marks reference 2, the one with "Title 2".
  file->list().select(1);
  file->list().markSelected();
  state.exportFileName = dir.file("out.med");
  whenModal([](QWidget* dialog) { press(dialog, ID_OK); });
  ASSERT_TRUE(frame->command(CM_EXPORT));
  std::string written = quorvex::test::readFile(dir.file("out.med"));
  // The entry is headed 1 although the reference is number 2 in its database, and it must stand at
  // the very start of the file.
  EXPECT_EQ(written.rfind("\r\n1\r\nAU  - Author2 A\r\nTI  - Title 2.\r\n", 0), 0u) << written;
  EXPECT_EQ(platform.messages().back().text, "1 references were exported.");
}

// An export file that leads to the window's database -- by its name, a hard or a symbolic link
// -- is refused with both names, and the database stays as it was.
TEST_F(Exchange, AnExportOverTheDatabaseIsRefused) {
  // Both links have other names than the database, so comparing names would not find them; the
  // check has to see which file a name leads to.
  std::filesystem::create_hard_link(path, dir.file("hard.med"));
  std::filesystem::create_symlink(path, dir.file("sym.med"));
  // The bytes before the exports, compared at the end to show that none of the three refusals
  // wrote to the database.
  const std::string before = quorvex::test::readFile(path);
  file->list().select(1);
  file->list().markSelected();
  for (const std::string& name : {path, dir.file("hard.med"), dir.file("sym.med")}) {
    SCOPED_TRACE(name);
    platform.clear();
    state.exportFileName = name;
    whenModal([](QWidget* dialog) { press(dialog, ID_OK); });
    ASSERT_TRUE(frame->command(CM_EXPORT));
    auto messages = platform.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The database " + path + " and the export file " + name +
                                    " are the same file.\nGive them different names.");
    // The refusal comes before the export starts, so no progress window may appear.
    EXPECT_TRUE(platform.callsOf("progress").empty());
  }
  EXPECT_EQ(quorvex::test::readFile(path), before);
  // The link itself must survive as well: an export that replaced it by a plain file would leave
  // the database whole and still be wrong.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("sym.med")));
}

TEST_F(Exchange, CopyInOneWindowPasteInAnother) {
  const std::string other = makeDatabase("other.Qrv", 1);
  TFileWindow* second = openFile(other);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(frame->commandEnabled(CM_EDITPASTE));  // nothing copied yet

  // The other window was opened last, so the source has to be made active before copying.
  frame->mdiArea()->setActiveSubWindow(file);
  file->list().select(2);
  ASSERT_TRUE(frame->command(CM_EDITCOPY));
  ASSERT_TRUE(platform.clipboardPut);
  EXPECT_EQ(platform.clipboardPut->displayText, "[Q#3]");
  EXPECT_TRUE(frame->commandEnabled(CM_EDITPASTE));

  frame->mdiArea()->setActiveSubWindow(second);
  platform.messageAnswers = {MessageAnswer::No};
  ASSERT_TRUE(frame->command(CM_EDITPASTE));
  EXPECT_EQ(second->list().lineCount(), 2u);
  EXPECT_EQ(second->countLabel()->text(), "2 References");
  // The pasted reference gets the next number of the database it goes into, 2, and not the 3 it
  // had where it was copied.
  EXPECT_EQ(second->list().line(1).substr(0, 30), " 00002|Author3 A         |1993");
}

}  // namespace
}  // namespace quorvex::ui::test
