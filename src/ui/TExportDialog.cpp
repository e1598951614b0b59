/*
 * Gathers the source, format, file name and options of an export and hands them over in accept,
 * the one place that writes to the state. The format box and the file name follow each other:
 * formatChosen changes the name's extension, and browse sets the format from the name picked.
 * Between them shownFormat_ holds the format before the change, which tells whether the name still
 * carries the old extension.
 */
#include "ui/TExportDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/Artwork.h"
#include "ui/Commands.h"
#include "ui/DialogButtons.h"
#include "ui/ExchangeFormatBox.h"
#include "ui/TImportDialog.h"

namespace quorvex::ui {

TExportDialog::TExportDialog(QWidget* parent, FormatState& state, Platform& platform,
                             ExchangeFormat format)
    : QDialog(parent),
      state_(state),
      platform_(platform),
      shownFormat_(format),
      browsedName_(state.exportFileName) {
  setObjectName("DLG_EXPORT");
  setWindowTitle(exportCaption(format));
  format_ = new ExchangeFormatBox(this, format);

  auto* sourceLabel = new QLabel("Source of references:", this);
  currentWindow_ = new QRadioButton("C&urrent window (marked refs)", this);
  currentWindow_->setObjectName(QString::number(kCurrentWindow));
  numberFile_ = new QRadioButton("&Number file", this);
  numberFile_->setObjectName(QString::number(kNumberFile));
  auto* sources = new QButtonGroup(this);
  sources->addButton(currentWindow_, kCurrentWindow);
  sources->addButton(numberFile_, kNumberFile);
  currentWindow_->setChecked(true);
  sourceLabel->setBuddy(currentWindow_);

  auto* arrow = new QLabel(this);
  arrow->setObjectName(QString::number(kArrow));
  arrow->setPixmap(iconPixmap(IconId::ICON_ARROW, 32));

  auto* fileLabel = new QLabel("Export &filename", this);
  fileName_ = new QLineEdit(this);
  fileName_->setObjectName(QString::number(kFileName));
  // Set before the text, so the limit also applies to the stored name put in below.
  fileName_->setMaxLength(kMedlineNameMost);
  fileName_->setMinimumWidth(280);
  fileName_->setText(QString::fromStdString(state.exportFileName));
  fileLabel->setBuddy(fileName_);
  auto* browse = new QPushButton("&Browse...", this);
  browse->setObjectName(QString::number(kBrowse));
  // Push buttons in a dialog are auto-default, so Enter could otherwise press Browse.
  browse->setAutoDefault(false);
  // The this-> is needed: the local variable browse hides the method of the same name.
  connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileName_);
  fileRow->addWidget(browse);

  auto* optionsLabel = new QLabel("Options", this);
  allCaps_ = new QCheckBox("Con&vert keywords to ALL CAPS", this);
  allCaps_->setObjectName(QString::number(kAllCaps));
  allCaps_->setChecked(state.options.exportKeywordsAllCaps() != 0);
  removeCodes_ = new QCheckBox("&Remove formatting codes", this);
  removeCodes_->setObjectName(QString::number(kRemoveCodes));
  removeCodes_->setChecked(state.options.exportRemoveCodes() != 0);

  QBoxLayout* buttons = okCancelHelpRow(*this, platform_, HELP_EXPORT);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sourceLabel);
  for (QWidget* radio :
       {static_cast<QWidget*>(currentWindow_), static_cast<QWidget*>(numberFile_)}) {
    auto* row = new QHBoxLayout;
    row->addSpacing(16);
    row->addWidget(radio);
    layout->addLayout(row);
  }
  layout->addWidget(arrow, 0, Qt::AlignHCenter);
  layout->addLayout(format_->row(this));
  layout->addWidget(fileLabel);
  layout->addLayout(fileRow);
  layout->addSpacing(6);
  layout->addWidget(optionsLabel);
  for (QWidget* box : {static_cast<QWidget*>(allCaps_), static_cast<QWidget*>(removeCodes_)}) {
    auto* row = new QHBoxLayout;
    row->addSpacing(16);
    row->addWidget(box);
    layout->addLayout(row);
  }
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Connected only after the controls are set up, since formatChosen reads the file name field.
  connect(format_, &QComboBox::currentIndexChanged, this, [this] { formatChosen(); });
  // Must follow the complete layout, from which the size hint is computed.
  setFixedSize(sizeHint());
  fileName_->setFocus();
  // The whole name is selected, so typing replaces it.
  fileName_->selectAll();
}

ExchangeFormat TExportDialog::format() const { return format_->format(); }

// With shownFormat_ at MEDLINE and "refs.med", the last dot is at 4, the stem is the first 5
// characters, "refs.", and "bib" is appended. The dot stays in the stem, so the extension is added
// without one.
void TExportDialog::formatChosen() {
  setWindowTitle(exportCaption(format()));
  // "refs.med" becomes "refs.bib" when BibTeX is chosen; any other name stays as typed.
  const std::string name = fileName_->text().toStdString();
  if (exchangeFormatOfFileName(name) == shownFormat_) {
    const std::string stem = name.substr(0, name.rfind('.') + 1);
    fileName_->setText(QString::fromStdString(stem + std::string(exchangeFormatExtension(format()))));
  }
  // Updated even when the name was left alone, so that the next change compares with the format
  // now chosen.
  shownFormat_ = format();
}

// Searches direct children only, so a control must have the dialog itself as its parent to be
// found.
QWidget* TExportDialog::control(int id) const {
  return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// When no name comes back, neither name nor format changes. Otherwise the name goes in before the
// format: if "refs.bib" is picked while MEDLINE is shown, formatChosen finds a BibTeX name that
// does not match the old format and leaves it as picked. A name whose extension tells no format
// keeps the current one.
void TExportDialog::browse() {
  if (auto name = browseMedlineFile(platform_, "Select Export Filename", browsedName_, format())) {
    fileName_->setText(QString::fromStdString(*name));
    if (auto named = exchangeFormatOfFileName(*name)) format_->setFormat(*named);
  }
}

// The source is not stored in the state; the caller reads it from source() after the dialog, which
// is why it is set before the dialog closes.
void TExportDialog::accept() {
  state_.exportFileName = fileName_->text().toStdString();
  state_.options.setExportKeywordsAllCaps(allCaps_->isChecked() ? 1 : 0);
  state_.options.setExportRemoveCodes(removeCodes_->isChecked() ? 1 : 0);
  source_ = currentWindow_->isChecked() ? ExportSource::MarkedReferences : ExportSource::NumberFile;
  QDialog::accept();
}

}  // namespace quorvex::ui
