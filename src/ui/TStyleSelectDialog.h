// The Select Format Style dialog (DLG_STYLE_SELECT): the thirty style slots by name. OK makes
// the selected one the current style; Edit opens the Edit Format Style dialog on it. What it
// does is format/StyleSelection's. The controls' object names are their ids.
#pragma once

#include <QDialog>

#include "format/StyleSelection.h"

class QComboBox;

namespace quorvex::ui {

class TStyleSelectDialog final : public QDialog {
 public:
  enum Control : int {
    LABEL = 101,
    STYLES = 111,
    EDIT = 321,
    OK = 1,
    CANCEL = 2,
    HELP = 998,
    PREVIEW = 320,
    IMPORT_CSL = 322,
  };

  TStyleSelectDialog(QWidget* parent, FormatState& state, Platform& platform,
                     FileSystem& fileSystem);

  // Runs the dialog modally; Rejected at once, without showing it, when the current style cannot
  // be read (the user has been told).
  int run();

  StyleSelection& selection() { return selection_; }
  QWidget* control(int id) const;

  // OK: the selected style becomes current; the dialog closes.
  void accept() override;

 private:
  void handleEditButton();
  void handleImportButton();

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  StyleSelection selection_;
  bool opened_;
  QComboBox* styles_;
};

}  // namespace quorvex::ui
