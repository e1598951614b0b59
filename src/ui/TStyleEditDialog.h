// The Edit Format Style dialog (DLG_STYLE_EDIT) over the current style: the comments, the style's
// sort order, periods, hanging indent and citation mode, and the template and connector of one
// citation type at a time. What it does is format/StyleEditor's: before each command the dialog
// copies its controls into the editor's form, and afterwards it shows the form again and closes
// when the editor says so. The controls' object names are their ids.
#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>

#include "format/StyleEditor.h"
#include "ui/ShownBytes.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace quorvex::ui {

class ReferenceFieldEdit;

class TStyleEditDialog final : public QDialog {
 public:
  enum Control : int {
    COMMENTS = 127,
    CHANGE_NAME = 120,
    UNSORTED = 130,
    BY_AUTHOR = 108,
    BY_JOURNAL = 109,
    BY_YEAR = 110,
    ADD_PERIODS = 114,
    HANGING_INDENT = 132,
    SEQUENTIAL = 118,
    AUTHOR_YEAR = 119,
    CITATION_TYPE = 122,
    TEMPLATE = 124,
    CONNECTOR = 126,
    SAVE = 1,
    CANCEL = 2,
    HELP = 998,
    PREVIEW = 117,
  };

  // The sort order a radio button stands for (the Journal button is 3, the Year button 2); -1
  // for another id. And the button of a sort order; 0 for a value no button has.
  static int sortOrderOfRadio(int id);
  static int radioOfSortOrder(int sortOrder);

  TStyleEditDialog(QWidget* parent, FormatState& state, Platform& platform,
                   FileSystem& fileSystem);

  StyleEditor& editor() { return editor_; }
  // A control by id; null for an id the dialog lacks.
  QWidget* control(int id) const;

  // Save: writes the style and closes, unless the editor keeps the dialog open.
  void accept() override;

 private:
  struct Text {
    ReferenceFieldEdit* edit;
    ShownBytes shown;
  };
  void showForm();
  bool takeControls();
  void show(Text& text, const std::string& bytes);
  std::optional<std::string> taken(const Text& text) const;
  void chooseType(int index);
  void inputRefused(QWidget* field, const QString& characters);

  FormatState& state_;
  Platform& platform_;
  StyleEditor editor_;
  std::map<int, QWidget*> controls_;
  Text comments_{}, template_{}, connector_{};
  QButtonGroup* sort_;
  QButtonGroup* mode_;
  QCheckBox* periods_;
  QCheckBox* indent_;
  QComboBox* type_;
};

}  // namespace quorvex::ui
