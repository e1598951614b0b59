// The import options dialog (DLG_IMPORT, "Quorvex Import MEDLINE"): the format of the file
// (MEDLINE unless the user picks RIS, BibTeX or CSL JSON; the caption names it), the file to
// read, with Browse to pick it (picking a .ris, .bib, .json or .med file picks its format), and
// the two options Edit before importing and Remove subheadings (MEDLINE only). OK stores them in
// the settings (importFileName, editBeforeImport, removeSubheadings); they reach the
// configuration file only through Save options. The format is the run's, for format(). Cancel
// changes nothing.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "exchange/ExchangeFormat.h"
#include "format/FormatState.h"
#include "platform/Platform.h"

class QCheckBox;
class QLineEdit;

namespace quorvex::ui {

// The filter of the file dialogs of both MEDLINE dialogs.
inline constexpr const char* kMedlineFilter = "Medline Files(*.Med)|*.med|All Files(*.*)|*.*|";
// The most characters of a file name in the two dialogs.
inline constexpr int kMedlineNameMost = 79;

// Browse of the two dialogs: the open dialog titled `title` on files of the format (MEDLINE:
// "Medline Files(*.Med)|*.med|All Files(*.*)|*.*|"), starting from `held` (the name the dialog
// opened with, or last chose; typing does not change it), which becomes the name chosen.
// Nullopt when the user cancels.
std::optional<std::string> browseMedlineFile(Platform& platform, const std::string& title,
                                             std::string& held,
                                             ExchangeFormat format = ExchangeFormat::Medline);

// The caption of the import dialog for a format: "Quorvex Import MEDLINE", "Quorvex Import RIS".
QString importCaption(ExchangeFormat format);
// The caption of the export dialog: "Quorvex MEDLINE Export", "Quorvex BibTeX Export".
QString exportCaption(ExchangeFormat format);

class ExchangeFormatBox;

class TImportDialog final : public QDialog {
 public:
  // The control ids, which are also the controls' object names (OK, Cancel and Help:
  // DialogButtons.h).
  static constexpr int kFileName = 1000;
  static constexpr int kBrowse = 1001;
  static constexpr int kEditBefore = 1003;
  static constexpr int kRemoveSubheadings = 1005;


  TImportDialog(QWidget* parent, FormatState& state, Platform& platform,
                ExchangeFormat format = ExchangeFormat::Medline);

  // A control by id; null for an id the dialog lacks.
  QWidget* control(int id) const;
  void accept() override;
  // The format chosen.
  ExchangeFormat format() const;

 private:
  void browse();
  void formatChosen();

  FormatState& state_;
  Platform& platform_;
  QLineEdit* fileName_;
  QCheckBox* editBefore_;
  QCheckBox* removeSubheadings_;
  ExchangeFormatBox* format_;
  std::string browsedName_;  // the name Browse offers: the one the dialog opened with, or chose
};

}  // namespace quorvex::ui
