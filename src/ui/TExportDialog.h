// The export options dialog (DLG_EXPORT, "Quorvex MEDLINE Export"): where the references come
// from (the marked references of the active window, or a number file), the format of the file
// (MEDLINE unless the user picks RIS, BibTeX or CSL JSON; the caption names it, and a file name
// ending in the old format's extension takes the new one's), the file to write, with Browse to
// pick an existing one, and the two options Convert keywords to ALL CAPS and Remove formatting
// codes. It always opens with the window as source. OK stores the file name and the
// options in the settings (exportFileName, exportKeywordsAllCaps, exportRemoveCodes); Cancel
// changes nothing.
#pragma once

#include <QDialog>
#include <string>

#include "exchange/MedlineExport.h"
#include "format/FormatState.h"
#include "platform/Platform.h"

class QCheckBox;
namespace quorvex::ui {
class ExchangeFormatBox;
}
class QLineEdit;
class QRadioButton;

namespace quorvex::ui {

class TExportDialog final : public QDialog {
 public:
  // The control ids, which are also the controls' object names (OK, Cancel and Help:
  // DialogButtons.h).
  static constexpr int kCurrentWindow = 117;
  static constexpr int kNumberFile = 119;
  static constexpr int kFileName = 1000;
  static constexpr int kBrowse = 1001;
  static constexpr int kAllCaps = 120;
  static constexpr int kRemoveCodes = 122;
  static constexpr int kArrow = 121;  // the arrow picture (a static control; its number is ours)

  TExportDialog(QWidget* parent, FormatState& state, Platform& platform,
                ExchangeFormat format = ExchangeFormat::Medline);

  // A control by id; null for an id the dialog lacks.
  QWidget* control(int id) const;
  void accept() override;
  // The source chosen, once OK was pressed.
  ExportSource source() const { return source_; }
  // The format chosen.
  ExchangeFormat format() const;

 private:
  void browse();
  void formatChosen();

  FormatState& state_;
  Platform& platform_;
  QRadioButton* currentWindow_;
  QRadioButton* numberFile_;
  QLineEdit* fileName_;
  QCheckBox* allCaps_;
  QCheckBox* removeCodes_;
  ExchangeFormatBox* format_;
  ExchangeFormat shownFormat_;  // the format whose extension the file name may end in
  std::string browsedName_;
  ExportSource source_ = ExportSource::MarkedReferences;
};

}  // namespace quorvex::ui
