// The format choice of File > Import and File > Export: RIS, BibTeX and CSL JSON beside MEDLINE,
// which stays the first choice and the one the program starts with.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "DialogInput.h"
#include "UiFixture.h"
#include "WhenModal.h"
#include "ui/DialogButtons.h"
#include "ui/ExchangeCommands.h"
#include "ui/ExchangeFormatBox.h"
#include "ui/TExportDialog.h"
#include "ui/TImportDialog.h"

namespace quorvex::ui::test {
namespace {

class ExchangeFormats : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    installCommandHooks(hooks);
    makeFrame();
    frame->resize(900, 600);
    path = makeDatabase("lib.Qrv", 2);
    file = openFile(path);
    ASSERT_NE(file, nullptr);
    platform.clear();
  }
  static QComboBox* formatBox(QWidget* dialog) {
    return controlOf<QComboBox>(dialog, ExchangeFormatBox::kId);
  }
  static void choose(QWidget* dialog, const char* title) {
    QComboBox* box = formatBox(dialog);
    box->setCurrentIndex(box->findText(title));
  }

  std::string path;
  TFileWindow* file = nullptr;
};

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
  whenModal([](QWidget* dialog) {
    choose(dialog, "RIS");
    press(dialog, ID_OK);
  });
  ASSERT_TRUE(frame->command(CM_IMPORT));
  ASSERT_EQ(file->list().lineCount(), 3u);
  EXPECT_EQ(file->list().line(2).substr(0, 30), " 00003|Smith J           |2001");
  EXPECT_EQ(platform.messages().back().text,
            "1 references were read from the Import File.\n"
            "1 references were added to your database.");

  QString offered;
  whenModal([&](QWidget* dialog) {
    offered = formatBox(dialog)->currentText();
    press(dialog, ID_CANCEL);
  });
  frame->command(CM_IMPORT);
  EXPECT_EQ(offered, "RIS");
}

TEST_F(ExchangeFormats, ExportFromTheMenuAsBibTex) {
  file->list().select(0);
  file->list().markSelected();
  state.exportFileName = dir.file("out.med");
  whenModal([](QWidget* dialog) {
    choose(dialog, "BibTeX");
    press(dialog, ID_OK);
  });
  ASSERT_TRUE(frame->command(CM_EXPORT));
  const std::string written = quorvex::test::readFile(dir.file("out.bib"));
  EXPECT_EQ(written.rfind("@article{author1", 0), 0u) << written;
  EXPECT_NE(written.find("title = {{Title 1}}"), std::string::npos) << written;
  EXPECT_EQ(platform.messages().back().text, "1 references were exported.");
}

}  // namespace
}  // namespace quorvex::ui::test
