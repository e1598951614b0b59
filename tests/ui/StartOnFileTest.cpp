// The desktop program started on a file, as a double-click in a file manager starts it: on a
// database (quorvex NAME.Qrv), or on a file to import (quorvex --import FILE).
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "DialogInput.h"
#include "UiFixture.h"
#include "WhenModal.h"
#include "support/TempDir.h"
#include "ui/DesktopCommandLine.h"
#include "ui/DialogButtons.h"
#include "ui/ExchangeFormatBox.h"
#include "ui/TImportDialog.h"

namespace quorvex::ui::test {
namespace {

// A bare word ending in .qrv, in capitals or not, names the database. Other bare words are joined
// with spaces into one configuration name, and after "--" a word is taken as a name even if it
// starts with dashes.
TEST(DesktopCommandLine, ReadsTheConfigurationTheDatabaseAndTheFileToImport) {
  struct Case {
    std::vector<std::string> arguments;
    // The order matters, as the rows below fill these by position.
    std::string config, database, importFile, error;
  };
  const Case cases[] = {
      {{}, "", "", "", ""},
      {{"my.cfg"}, "my.cfg", "", "", ""},
      // As before: the words of a name with spaces are one configuration name.
      {{"My", "Options.cfg"}, "My Options.cfg", "", "", ""},
      {{"/home/a/Papers.QRV"}, "", "/home/a/Papers.QRV", "", ""},
      {{"--config", "c.cfg", "lib.Qrv"}, "c.cfg", "lib.Qrv", "", ""},
      {{"--config=c.cfg", "--import", "in.ris"}, "c.cfg", "", "in.ris", ""},
      {{"--import=x.nbib", "lib.qrv"}, "", "lib.qrv", "x.nbib", ""},
      {{"--", "--odd.cfg"}, "--odd.cfg", "", "", ""},
      {{"--import"}, "", "", "", "--import needs a file"},
      {{"--import="}, "", "", "", "--import needs a file"},
      {{"--bogus"}, "", "", "", "unknown option --bogus"},
      {{"a.Qrv", "b.qrv"}, "", "", "", "only one database can be named"},
      {{"--config", "c.cfg", "d.cfg"}, "", "", "", "the configuration is named twice"},
      {{"--import", "a.ris", "--import", "b.ris"}, "", "", "", "--import is given twice"},
  };
  for (const Case& c : cases) {
    // Adds the arguments to each failure message, which would otherwise not tell which row failed.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    DesktopCommandLine line = readDesktopCommandLine(c.arguments);
    EXPECT_EQ(line.error, c.error);
    // Rows that expect an error check just its text, so their other columns say nothing about what
    // the fields hold.
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.config, c.config);
    EXPECT_EQ(line.database, c.database);
    EXPECT_EQ(line.importFile, c.importFile);
  }
  EXPECT_TRUE(readDesktopCommandLine({"x.cfg", "--help"}).help);
  EXPECT_TRUE(readDesktopCommandLine({"--version"}).version);
}

// The tests change the current directory, because the configuration is looked for there as well as
// beside the database.
class StartOnFile : public UiFixture {
 protected:
  // A library folder of its own: lib/other.Qrv with three references, and lib/qrvex.cfg whose
  // start-up database is another one.
  void makeLibrary() {
    // The folder has to exist before the two files can be written into it.
    std::filesystem::create_directory(dir.file("lib"));
    database = makeDatabase("lib/other.Qrv", 3);
    libraryConfig = makeConfiguration("lib/qrvex.cfg", "nowhere.Qrv");
  }
  // This and the next field are empty until a test calls makeLibrary.
  std::string database;
  std::string libraryConfig;
};

// Two configurations compete, and each names a different start-up database. The three lines in the
// window show that neither of those was opened, but the database given at the start.
TEST_F(StartOnFile, TheDatabaseOpensInPlaceOfTheStartupOneOnTheConfigurationBesideIt) {
  makeLibrary();
  makeDemoLibrary();
  makeConfiguration("qrvex.cfg");  // the current directory's, which opens demo.Qrv
  std::filesystem::current_path(dir.path());
  makeFrame();
  // Has to come before the options are loaded, since loading them is what opens the database.
  frame->setStartupDatabase(database);
  frame->loadOptionsFile(true);
  EXPECT_EQ(state.configPath, libraryConfig);
  ASSERT_EQ(frame->children().size(), 1u);
  TMyMDIChild* window = frame->activeChild();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->list().lineCount(), 3u);
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(frame->currentDatabaseName, database);
  EXPECT_TRUE(platform.callsOf("open").empty());
  EXPECT_TRUE(platform.messages().empty());

  // Load options later opens the configuration's own start-up database again.
  platform.fileAnswers = {libraryConfig};
  // With false, the file comes from the Open dialog, which the platform answers with the path
  // above. The database given at the start replaced the configured one for the first load and no
  // longer does so here.
  frame->loadOptionsFile(false);
  EXPECT_EQ(frame->currentDatabaseName, "nowhere.Qrv");
}

TEST_F(StartOnFile, TheCommandLinesConfigurationComesFirstAndQrvexCfgHereNext) {
  makeLibrary();
  // With no configuration beside the database, the search goes on to the other places.
  std::filesystem::remove(libraryConfig);
  std::string here = makeConfiguration("QRVEX.cfg", "nowhere.Qrv");
  std::string named = makeConfiguration("named.cfg", "nowhere.Qrv");
  std::filesystem::current_path(dir.path());
  // The first round names a configuration on the command line. The second names none and falls
  // back to the one in the current directory, which is found under its relative name.
  for (const std::string& commandLine : {named, std::string()}) {
    makeFrame();
    frame->setCommandLine(commandLine);
    frame->setStartupDatabase(database);
    frame->loadOptionsFile(true);
    EXPECT_EQ(state.configPath, commandLine.empty() ? "QRVEX.cfg" : named);
    ASSERT_NE(frame->activeChild(), nullptr);
    EXPECT_EQ(frame->activeChild()->list().lineCount(), 3u);
  }
}

// No configuration exists in any of the places tried, so the user is asked once. The platform has
// no answer prepared, which counts as Cancel, and the database opens all the same.
TEST_F(StartOnFile, TheDatabaseOpensWithoutAConfigurationWhenNoneIsChosen) {
  makeLibrary();
  std::filesystem::remove(libraryConfig);
  std::filesystem::current_path(dir.path());
  makeFrame();
  frame->setStartupDatabase(database);
  frame->loadOptionsFile(true);  // the configuration dialog is cancelled
  ASSERT_EQ(platform.callsOf("open").size(), 1u);
  EXPECT_EQ(platform.callsOf("open")[0].fileDialog.title, "Open Configuration File");
  EXPECT_TRUE(state.configPath.empty());
  ASSERT_EQ(frame->children().size(), 1u);
  EXPECT_EQ(frame->activeChild()->list().lineCount(), 3u);
}

TEST_F(StartOnFile, AFileToImportOpensTheImportDialogOnItInTheFormatItsNameSays) {
  installCommandHooks(hooks);
  makeLibrary();
  makeFrame();
  // With a database window open, the import dialog comes up directly, without asking for a
  // database first.
  ASSERT_NE(openFile(database), nullptr);
  state.importFileName = "kept.med";
  struct Case {
    std::string name;
    const char* format;
  };
  // The ending decides the format, in capitals or not: .RIS gives RIS and .bib gives BibTeX. An
  // ending that names no format, such as .txt, gives MEDLINE. The files are not created, as each
  // dialog is cancelled before an import.
  for (const Case& c : {Case{"pubmed.nbib", "MEDLINE"}, Case{"Refs.RIS", "RIS"},
                        Case{"thesis.bib", "BibTeX"}, Case{"notes.txt", "MEDLINE"}}) {
    const std::string file = dir.file(c.name);
    QString shown, format;
    // Capturing by reference works because the dialog opens and closes within importAtStartUp,
    // while these locals still exist.
    whenModal([&](QWidget* dialog) {
      shown = controlOf<QLineEdit>(dialog, TImportDialog::kFileName)->text();
      format = controlOf<QComboBox>(dialog, ExchangeFormatBox::kId)->currentText();
      press(dialog, ID_CANCEL);
    });
    frame->importAtStartUp(file);
    EXPECT_EQ(shown.toStdString(), file);
    EXPECT_EQ(format.toStdString(), c.format) << c.name;
    // Cancel leaves the settings as they were.
    EXPECT_EQ(state.importFileName, "kept.med");
  }
  // File > Import afterwards opens on the settings' file again.
  QString shown;
  whenModal([&](QWidget* dialog) {
    shown = controlOf<QLineEdit>(dialog, TImportDialog::kFileName)->text();
    press(dialog, ID_CANCEL);
  });
  frame->command(CM_IMPORT);
  EXPECT_EQ(shown, "kept.med");
}

TEST_F(StartOnFile, WithNoWindowOpenTheOpenDialogAsksForTheDatabaseAndTheFileIsImported) {
  installCommandHooks(hooks);
  makeLibrary();
  const std::string ris = dir.file("in.ris");
  // One complete RIS record, from TY to ER, so the import adds exactly one reference.
  quorvex::test::writeFile(ris, "TY  - BOOK\r\nTI  - Imported book\r\nAU  - Smith, John\r\n"
                                "PY  - 2001\r\nER  - \r\n");
  makeFrame();
  // Two dialogs follow each other: the platform answers the Open dialog with this path, and the
  // whenModal action then confirms the import dialog.
  platform.fileAnswers = {database};
  whenModal([](QWidget* dialog) { press(dialog, ID_OK); });
  frame->importAtStartUp(ris);
  ASSERT_EQ(platform.callsOf("open").size(), 1u);
  EXPECT_EQ(platform.callsOf("open")[0].fileDialog.title, "Open Quorvex Database");
  ASSERT_NE(frame->activeChild(), nullptr);
  // The three references of the library and the imported one.
  EXPECT_EQ(frame->activeChild()->list().lineCount(), 4u);
  // OK stores the file name in the settings, which Cancel does not.
  EXPECT_EQ(state.importFileName, ris);

  // No database chosen: nothing more happens.
  makeFrame();
  // Clears the earlier Open call, so that the count below is for this frame alone. No answer is
  // prepared, so the dialog is cancelled, and no whenModal action is set because no import dialog
  // should follow.
  platform.clear();
  frame->importAtStartUp(ris);
  EXPECT_EQ(platform.callsOf("open").size(), 1u);
  EXPECT_TRUE(frame->children().empty());
}

}  // namespace
}  // namespace quorvex::ui::test
