// The Create Bibliography dialog (DLG_CREATE_BIBLIO, "Generate Bibliography"): where the
// references come from, where the bibliography goes, and the current style, which Select
// Style... changes. It starts in the same state every time. What OK does is
// output/CreateBibliography's. The controls' object names are their ids.
#pragma once

#include <QDialog>

#include "output/CreateBibliography.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

namespace quorvex::ui {

class TCreateBibDialog final : public QDialog {
 public:
  enum Control : int {
    CURRENT_WINDOW = 117,
    NUMBER_FILE = 119,
    MANUSCRIPT = 118,
    WORD_PROCESSOR_FILE = 116,
    TEXT_FILE = 115,
    DDE = 114,
    APPEND_BIBLIOGRAPHY = 120,
    AT_CURSOR = 121,
    WORD_PROCESSOR_FORMAT = 122,
    STYLE_NAME = 151,
    SELECT_STYLE = 152,
    OK = 1,
    CANCEL = 2,
    HELP = 998,
  };

  // The dialog over parent for command, whose form it shows; Select Style... reads and changes
  // the styles of state.
  TCreateBibDialog(QWidget* parent, CreateBibliography& command, OutputState& state,
                   Platform& platform, FileSystem& fileSystem);

  QWidget* control(int id) const;
  // After the dialog: whether a run is to follow.
  bool runFollows() const { return outcome_ == CreateBibliography::Outcome::Run; }

  // OK: takes the choice; stays open when it cannot be had.
  void accept() override;

 private:
  void selectStyle();
  void showStyleName();

  CreateBibliography& command_;
  OutputState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  CreateBibliography::Outcome outcome_ = CreateBibliography::Outcome::Close;
  QButtonGroup* source_;
  QCheckBox* wordProcessorFile_;
  QComboBox* wordProcessorFormat_;
  QCheckBox* textFile_;
  QCheckBox* dde_;
  QCheckBox* appendBibliography_;
  QCheckBox* atCursor_;
  QLabel* styleName_;
};

}  // namespace quorvex::ui
