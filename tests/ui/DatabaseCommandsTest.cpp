/*
 * Runs File > New, File > Open and the import command through the frame's command() and checks
 * what the user would see: the file dialogs asked for, the message boxes, the database windows and
 * the files on disk. A fake platform stands in for the user. Answers are queued in fileAnswers
 * before a command runs, and the calls it records are read back afterwards, so a test that runs
 * several commands clears it between them. One fixture works on real files in a temporary folder,
 * the other on a read-only pair held in memory.
 */
#include <QAction>
#include <QLabel>

#include "UiFixture.h"
#include "support/MemFileSystem.h"

namespace quorvex::ui::test {
namespace {

// Labels and patterns alternate between the bars. New and Open are both checked against this one
// string, so their filters have to stay the same.
constexpr const char* kFilter = "Quorvex Database(*.Qrv)|*.qrv|All Files(*.*)|*.*|";

class DatabaseCommands : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    makeFrame();
  }
};

// Each name is typed into a first dialog. A good name makes the database at once, while a refused
// one brings a message and then the same dialog again.
TEST_F(DatabaseCommands, NewAsksWithItsDialogAndKeepsAskingForAName) {
  struct Case {
    std::string typed;
    bool accepted;
  };
  // In these cases a name passes when its last part has a non-empty extension or when it has "qrv"
  // in it.
  const Case cases[] = {
      {"refs", false},      // no extension
      {"refs.", false},     // an empty extension
      {"a.b/refs", false},  // a dot in a folder name is no extension
      {"myqrvrefs", true},  // no extension, but "qrv" in the name
      {"refs.txt", true},   // another extension
      {"refs.Qrv", true},
  };
  // The folder has to exist, so that "a.b/refs" can only be refused for its name and not for a
  // missing path.
  std::filesystem::create_directories(dir.path() / "a.b");
  for (const Case& c : cases) {
    platform.clear();
    std::string name = dir.file(c.typed);
    // The second answer cancels. A refused name uses it to leave the repeated dialog; an accepted
    // name never gets that far, and the next round replaces what is left.
    platform.fileAnswers = {name, std::nullopt};
    // Windows of accepted names stay open from round to round, so the count is compared with this
    // one: at "refs.Qrv" two are already open.
    const std::size_t before = frame->children().size();
    // The result is true for refused and cancelled names too, so it does not tell whether a
    // database was made.
    EXPECT_TRUE(frame->command(CM_FILENEW));
    auto asks = platform.callsOf("save");
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks[0].fileDialog.title, "Create Quorvex Database");
    EXPECT_EQ(asks[0].fileDialog.filter, kFilter);
    EXPECT_EQ(asks[0].fileDialog.filterIndex, 1);
    EXPECT_EQ(asks[0].fileDialog.initialName, "");
    EXPECT_EQ(asks[0].fileDialog.defaultExtension, "Qrv");
    EXPECT_EQ(asks[0].fileDialog.flags,
              kOverwritePrompt | kHideReadOnly | kPathMustExist | kNoReadOnlyReturn);
    auto boxes = platform.messages();
    if (c.accepted) {
      EXPECT_EQ(asks.size(), 1u) << c.typed;
      EXPECT_TRUE(boxes.empty()) << c.typed;
      ASSERT_EQ(frame->children().size(), before + 1) << c.typed;
      TMyMDIChild* window = frame->activeChild();
      EXPECT_EQ(window->database().fileName(), name);
      EXPECT_EQ(window->database().count(), 0u);
      EXPECT_FALSE(window->isMaximized());
      EXPECT_EQ(window->countLabel()->text(), "0 References");
      // An empty list has no selected line, which reads as -1.
      EXPECT_EQ(window->list().selectedLine(), -1);
      EXPECT_TRUE(std::filesystem::exists(name)) << c.typed;
    } else {
      // Two dialogs and one box: the message comes after the first dialog, and cancelling the
      // second adds no other.
      ASSERT_EQ(asks.size(), 2u) << c.typed;
      ASSERT_EQ(boxes.size(), 1u) << c.typed;
      EXPECT_EQ(boxes[0].text, "Quorvex Database files must end in 'Qrv'");
      EXPECT_EQ(boxes[0].caption, "Please try again");
      EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
      EXPECT_EQ(frame->children().size(), before);
      EXPECT_FALSE(std::filesystem::exists(name)) << c.typed;
    }
  }
}

TEST_F(DatabaseCommands, OpenOffersTheNameUsedLast) {
  std::string first = makeDatabase("first.Qrv", 2);
  platform.fileAnswers = {first};
  EXPECT_TRUE(frame->command(CM_FILEOPEN));
  // This second dialog is cancelled; it is opened only to see which name it offers.
  platform.fileAnswers = {std::nullopt};
  frame->command(CM_FILEOPEN);
  auto asks = platform.callsOf("open");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].fileDialog.title, "Open Quorvex Database");
  EXPECT_EQ(asks[0].fileDialog.filter, kFilter);
  EXPECT_EQ(asks[0].fileDialog.filterIndex, 1);
  EXPECT_EQ(asks[0].fileDialog.flags, kFileMustExist | kPathMustExist | kHideReadOnly);
  EXPECT_EQ(asks[1].fileDialog.initialName, first);
  ASSERT_EQ(frame->children().size(), 1u);
  EXPECT_EQ(frame->children()[0]->list().lineCount(), 2u);
  EXPECT_EQ(frame->children()[0]->windowTitle().toStdString(), first);
}

// Each case breaks one thing an opening needs, and the box must give that reason under the name of
// the file.
TEST_F(DatabaseCommands, AFileThatDoesNotOpenIsNamedWithTheReason) {
  // The extension is right and only the content is wrong, so the refusal must come from reading
  // the file.
  std::string text = dir.file("notes.Qrv");
  quorvex::test::writeFile(text, "these are not references\n");
  std::string keyless = makeDatabase("keyless.Qrv", 2);
  std::filesystem::remove(dir.file("keyless.Qrk"));
  // The key file of a database with 3 references takes the place of the one made for 2. Without
  // overwrite_existing the copy would throw, because the target is already there.
  std::string mismatched = makeDatabase("mismatched.Qrv", 2);
  makeDatabase("other.Qrv", 3);
  std::filesystem::copy_file(dir.file("other.Qrk"), dir.file("mismatched.Qrk"),
                             std::filesystem::copy_options::overwrite_existing);
  // The file name alone has 94 characters, so the limit of 80 is passed whatever the temporary
  // folder is called. The file is never made, so the expected reason also shows that the length
  // counts before existence.
  std::string longName = dir.file(std::string(90, 'x') + ".Qrv");
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {text, "This file is not a Quorvex database."},
      {keyless, "Its key file " + dir.file("keyless.Qrk") + " is missing or cannot be read."},
      {mismatched, "Its key file " + dir.file("mismatched.Qrk") +
                       " belongs to another database or is damaged."},
      {dir.file("nowhere.Qrv"), "The file does not exist."},
      {longName, "Its name is longer than 80 characters, the most a database name can have."},
  };
  for (const Case& c : cases) {
    platform.clear();
    platform.fileAnswers = {c.name};
    frame->command(CM_FILEOPEN);
    EXPECT_TRUE(frame->children().empty()) << c.name;
    auto boxes = platform.messages();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, "The database cannot be opened.\n" + c.reason);
    EXPECT_EQ(boxes[0].caption, c.name);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
  }
  // A database that cannot be made where it was asked for.
  platform.clear();
  // The name itself is acceptable, so the single box must come from the failed creation and not
  // from the extension rule.
  std::string nowhere = dir.file("no such folder/refs.Qrv");
  platform.fileAnswers = {nowhere};
  frame->command(CM_FILENEW);
  EXPECT_TRUE(frame->children().empty());
  auto boxes = platform.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The database cannot be created.\nIts files cannot be written there: the folder may be "
            "missing, or you may not write to it.");
  EXPECT_EQ(boxes[0].caption, nowhere);
}

// The question about overwriting belongs to the file dialog, through kOverwritePrompt. Once a name
// comes back from it, the command empties the 3 references without a further question of its own.
TEST_F(DatabaseCommands, NewOverAnExistingDatabaseEmptiesIt) {
  std::string existing = makeDatabase("full.Qrv", 3);
  platform.fileAnswers = {existing};
  frame->command(CM_FILENEW);
  ASSERT_EQ(frame->children().size(), 1u);
  EXPECT_EQ(frame->activeChild()->database().count(), 0u);
}

// A read-only pair, made in memory where read-only means what it says even to root.
class ReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    // A separate platform takes the calls made while preparing the pair, so they do not turn up
    // among the messages a test counts.
    FakePlatform quiet;
    ReferenceDatabase db(quiet, files);
    ASSERT_EQ(db.makeForNew("ro.Qrv"), 0);
    ASSERT_TRUE(quorvex::test::addTitled(db, "Kept").ok());
    // The database is filled and closed while the pair can still be written; the read-only marks
    // come last.
    db.close();
    files.setReadOnly("ro.Qrv", true);
    files.setReadOnly("ro.Qrk", true);
    frame = std::make_unique<TMyMDIFrame>(state, platform, files, hooks);
  }
  quorvex::test::MemFileSystem files;
  FakePlatform platform;
  QuorvexState state;
  CommandHooks hooks;
  // Declared last and so destroyed first, before the state, platform and files it was built with.
  std::unique_ptr<TMyMDIFrame> frame;
};

TEST_F(ReadOnly, OpeningWarnsOnceAndShowsTheReferences) {
  platform.fileAnswers = {"ro.Qrv"};
  frame->command(CM_FILEOPEN);
  auto boxes = platform.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "This database is Read-Only.\nYou cannot save changes");
  EXPECT_EQ(boxes[0].caption, "ro.Qrv");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
  ASSERT_EQ(frame->children().size(), 1u);
  EXPECT_EQ(frame->children()[0]->list().lineCount(), 1u);
}

TEST_F(ReadOnly, ImportIsRefusedAfterItsDialog) {
  int dialogs = 0, imports = 0;
  // The counter is raised before the comparison, so the result is true each time, like a user
  // pressing OK.
  frame->hooks().importDialog = [&dialogs](TMyMDIFrame&, TMyMDIChild&) { return ++dialogs > 0; };
  frame->hooks().importFile = [&imports](TMyMDIFrame&, TMyMDIChild&) { ++imports; };
  frame->show();
  platform.fileAnswers = {"ro.Qrv"};
  frame->command(CM_FILEOPEN);
  // Drops the warning given on opening, so that the one box counted below is the refusal of the
  // import.
  platform.clear();
  EXPECT_TRUE(frame->command(CM_IMPORT));
  // The dialog has run and the import itself has not: the read-only check sits between the two
  // hooks.
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(imports, 0);
  auto boxes = platform.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "This database is Read-Only.\nYou cannot import references");
  EXPECT_EQ(boxes[0].caption, "ro.Qrv");
  EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
}

}  // namespace
}  // namespace quorvex::ui::test
