// The format choice of File > Import and File > Export: RIS, BibTeX and CSL JSON beside MEDLINE,
// which stays the first choice and the one the program starts with.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>

#include "DialogInput.h"
#include "UiFixture.h"
#include "WhenModal.h"
#include "ui/DialogButtons.h"
#include "ui/ExchangeCommands.h"
#include "ui/ExchangeFormatBox.h"
#include "ui/TExportDialog.h"
#include "ui/TImportDialog.h"
#include "core/CodePage.h"

namespace quorvex::ui::test {
namespace {

// Every test starts with a database of 2 references open in a window, so the first imported
// reference gets number 3.
class ExchangeFormats : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The hooks are filled before the frame is made, so that the menu commands run the real
    // dialogs and exchange code.
    installCommandHooks(hooks);
    makeFrame();
    frame->resize(900, 600);
    path = makeDatabase("lib.Qrv", 2);
    file = openFile(path);
    ASSERT_NE(file, nullptr);
    // Forgets what opening the file recorded, so that the tests can count calls from zero.
    platform.clear();
  }
  static QComboBox* formatBox(QWidget* dialog) {
    return controlOf<QComboBox>(dialog, ExchangeFormatBox::kId);
  }
  // Chooses by the title shown. A title that is not in the box gives index -1, which leaves the
  // box with no format at all, so a misspelt title shows up in the checks that follow.
  static void choose(QWidget* dialog, const char* title) {
    QComboBox* box = formatBox(dialog);
    box->setCurrentIndex(box->findText(title));
  }

  std::string path;
  TFileWindow* file = nullptr;
};

// The format can change in two ways, by the box and by the extension of a browsed file, and the
// window title has to follow both.
TEST_F(ExchangeFormats, TheImportDialogOffersTheFormatsAndFollowsTheOneChosen) {
  state.importFileName = "old.med";
  TImportDialog dialog(frame.get(), state, platform);
  dialog.show();
  QComboBox* box = formatBox(&dialog);
  ASSERT_EQ(box->count(), 4);
  EXPECT_EQ(box->itemText(0), "MEDLINE");
  EXPECT_EQ(box->itemText(1), "RIS");
  EXPECT_EQ(box->itemText(2), "BibTeX");
  EXPECT_EQ(box->itemText(3), "CSL JSON");
  EXPECT_EQ(box->currentText(), "MEDLINE");
  auto* remove = controlOf<QCheckBox>(&dialog, TImportDialog::kRemoveSubheadings);
  EXPECT_TRUE(remove->isEnabled());

  choose(&dialog, "RIS");
  EXPECT_EQ(dialog.windowTitle(), "Quorvex Import RIS");
  EXPECT_FALSE(remove->isEnabled());  // subheadings are MEDLINE's
  // A .bib file is picked while RIS is chosen, so the box can only end on BibTeX if the dialog
  // goes by the picked name.
  platform.fileAnswers = {std::string("/data/library.bib")};
  press(&dialog, TImportDialog::kBrowse);
  ASSERT_EQ(platform.callsOf("open").size(), 1u);
  EXPECT_EQ(platform.callsOf("open")[0].fileDialog.filter,
            "RIS Files(*.ris)|*.ris|All Files(*.*)|*.*|");
  // The file picked says its format.
  EXPECT_EQ(box->currentText(), "BibTeX");
  EXPECT_EQ(dialog.windowTitle(), "Quorvex Import BibTeX");
  press(&dialog, ID_OK);
  EXPECT_EQ(dialog.format(), ExchangeFormat::BibTex);
  EXPECT_EQ(state.importFileName, "/data/library.bib");
}

// The extension is replaced only while it belongs to the format being left: out.med becomes
// out.json and then out.bib, but .txt belongs to none of them and stays.
TEST_F(ExchangeFormats, TheExportDialogRenamesAFileOfTheOldFormat) {
  state.exportFileName = "/data/out.med";
  TExportDialog dialog(frame.get(), state, platform);
  dialog.show();
  auto* name = controlOf<QLineEdit>(&dialog, TExportDialog::kFileName);
  choose(&dialog, "CSL JSON");
  EXPECT_EQ(dialog.windowTitle(), "Quorvex CSL JSON Export");
  EXPECT_EQ(name->text(), "/data/out.json");
  choose(&dialog, "BibTeX");
  EXPECT_EQ(name->text(), "/data/out.bib");
  // A name of the user's own stays as typed.
  name->setText("/data/mine.txt");
  choose(&dialog, "RIS");
  EXPECT_EQ(name->text(), "/data/mine.txt");
  press(&dialog, ID_OK);
  EXPECT_EQ(dialog.format(), ExchangeFormat::Ris);
  EXPECT_EQ(state.exportFileName, "/data/mine.txt");
}

TEST_F(ExchangeFormats, ARisFileFromTheMenuAndTheChoiceKeptForTheNextImport) {
  quorvex::test::writeFile(dir.file("in.ris"),
                           "TY  - BOOK\r\nTI  - Imported book\r\nAU  - Smith, John\r\n"
                           "PY  - 2001\r\nER  - \r\n");
  state.importFileName = dir.file("in.ris");
  // Set up before the command, because the command does not return until its modal dialog is
  // closed.
  whenModal([](QWidget* dialog) {
    choose(dialog, "RIS");
    press(dialog, ID_OK);
  });
  ASSERT_TRUE(frame->command(CM_IMPORT));
  ASSERT_EQ(file->list().lineCount(), 3u);
  // The first 30 characters are a space, the five-digit number, a bar, 18 characters of authors, a
  // bar and the year. "Smith, John" is listed as "Smith J".
  EXPECT_EQ(file->list().line(2).substr(0, 30), " 00003|Smith J           |2001");
  EXPECT_EQ(platform.messages().back().text,
            "1 references were read from the Import File.\n"
            "1 references were added to your database.");

  // The second dialog is cancelled after its format is read; nothing in it chooses RIS, so the
  // choice must have been kept from the first import.
  QString offered;
  whenModal([&](QWidget* dialog) {
    offered = formatBox(dialog)->currentText();
    press(dialog, ID_CANCEL);
  });
  frame->command(CM_IMPORT);
  EXPECT_EQ(offered, "RIS");
}

// A RIS file another program made: bibutils' xml2ris from a MEDLINE file, with its byte order
// mark, its "Surname, I. I." names, its pages split in two and its DA, UR and ID lines, picked in
// the dialog by browsing.
TEST_F(ExchangeFormats, ARisFileBibutilsMadeFromMedlineImportsWithItsFields) {
  const std::string ris = dir.file("pubmed.ris");
  std::filesystem::copy_file(std::string(QUORVEX_TEST_DATA_DIR) + "/exchange/medline-bibutils.ris",
                             ris);
  state.importFileName = "old.med";
  whenModal([&](QWidget* dialog) {
    platform.fileAnswers = {ris};
    press(dialog, TImportDialog::kBrowse);
    // No format was chosen by hand: picking the .ris file has switched the box.
    EXPECT_EQ(formatBox(dialog)->currentText(), "RIS");
    press(dialog, ID_OK);
  });
  ASSERT_TRUE(frame->command(CM_IMPORT));
  // Tags without a field are named in the report with the number of records they were found in, so
  // the user learns what was left out.
  EXPECT_EQ(platform.messages().back().text,
            "2 references were read from the Import File.\n"
            "2 references were added to your database.\n\n"
            "not kept (no field for them): DA (date) in 2 records, UR (URL) in 2 records");
  ASSERT_EQ(file->list().lineCount(), 4u);
  // The list holds ANSI bytes, where E9 is the accented e. "Lindén E, Okafor CN" has 19 characters
  // and the column 18, so the last initial is cut here but not in the stored field below.
  EXPECT_EQ(file->list().line(2).substr(0, 30), " 00003|Lind\xE9n E, Okafor C|1992");

  // A second database object reads the files themselves, so the checks below see what was stored
  // and not what the window shows.
  FakePlatform quiet;
  ReferenceDatabase db(quiet);
  ASSERT_GE(db.makeForExisting(path), 0);
  // Collects the fields that are not empty, as UTF-8. Comparing whole maps then also fails on a
  // field that should not have been filled.
  auto stored = [&](unsigned n) {
    const ReferenceRecord ref = quorvex::test::storedReference(db, n);
    std::map<char, std::string> out;
    for (char letter : fieldLetters) {
      if (!ref.text(letter).empty()) out[letter] = ansiToUtf8(ref.text(letter));
    }
    return out;
  };
  // The two page numbers are joined to "1187-1195", the issue follows the volume in brackets, and
  // the keywords become one field divided by semicolons.
  EXPECT_EQ(stored(3), (std::map<char, std::string>{
                           {'C', "J"},
                           {'T', "Endothelin receptors in the failing heart."},
                           {'A', "Lindén E, Okafor CN"},
                           {'J', "Circulation"},
                           {'V', "86(4)"},
                           {'G', "1187-1195"},
                           {'Y', "1992"},
                           {'K', "Heart Failure/metabolism; Receptors, Endothelin"}}));
  // This record has no issue and no keywords, so the volume stands alone and K is missing from the
  // map.
  EXPECT_EQ(stored(4), (std::map<char, std::string>{{'C', "J"},
                                                    {'T', "Growth of fibroblasts in culture."},
                                                    {'A', "Nuñez RM"},
                                                    {'J', "Exp Cell Res"},
                                                    {'V', "197"},
                                                    {'G', "1-9"},
                                                    {'Y', "2006"}}));
}

TEST_F(ExchangeFormats, ExportFromTheMenuAsBibTex) {
  file->list().select(0);
  file->list().markSelected();
  // The name still ends in .med; choosing BibTeX in the dialog changes it, which is why out.bib is
  // read below.
  state.exportFileName = dir.file("out.med");
  whenModal([](QWidget* dialog) {
    choose(dialog, "BibTeX");
    press(dialog, ID_OK);
  });
  ASSERT_TRUE(frame->command(CM_EXPORT));
  const std::string written = quorvex::test::readFile(dir.file("out.bib"));
  // rfind with position 0 tests only the start of the text, so nothing may come before the entry.
  EXPECT_EQ(written.rfind("@article{author1", 0), 0u) << written;
  // The inner braces keep BibTeX styles from changing the capitals of the title.
  EXPECT_NE(written.find("title = {{Title 1}}"), std::string::npos) << written;
  EXPECT_EQ(platform.messages().back().text, "1 references were exported.");
}

}  // namespace
}  // namespace quorvex::ui::test
