// The reference editor, the dialog DLG_EDIT_REF over a file or search window, in its three
// variants: TEditRefDialog views and edits the window's references one by one, TAddRefDialog
// adds new ones, and TEditImportedRefDialog shows one citation of an import before it is stored.
// What the editor does is core/ReferenceEditor's: before each command the dialog copies its
// controls into the editor's form, and afterwards it shows the form again and closes when the
// editor says so. Escape and the window's close button are the Close button.
//
// The controls' object names are their ids (ui/Commands.h, namespace editref: "102" is the
// title); a field's label is the QLabel whose buddy the field is.
#pragma once

#include <QDialog>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ReferenceEditor.h"
#include "state/QuorvexState.h"

class QComboBox;
class QLabel;

namespace quorvex::ui {

class FaceButton;
class ReferenceFieldEdit;
class TMyMDIChild;

class TEditRefDialog : public QDialog {
 public:
  using Outcome = ReferenceEditor::Outcome;

  // The view-and-edit editor on currentRef (just read) at line window.list().selIndex, reading
  // and writing through database.
  TEditRefDialog(TMyMDIChild& window, Database& database);
  ~TEditRefDialog() override;

  // Runs the dialog modally; how it ended (Close for the view-and-edit and add variants).
  Outcome run();
  // How the dialog ended, or would end if it were ended by other means than its buttons.
  Outcome outcome() const { return outcome_; }

  ReferenceEditor& editor() { return editor_; }
  // A control by id; null for an unknown id.
  QWidget* control(int id) const;
  // The last explanation of refused input, shown as a tip at the field (with a beep when the
  // Beep option is on); empty if none.
  const QString& lastRefusal() const { return lastRefusal_; }

 protected:
  TEditRefDialog(TMyMDIChild& window, Database& database, ReferenceEditor::Variant variant);
  // Escape and the window's close button: the Close command, which may ask and stay.
  void reject() override;

 private:
  struct Field {
    char letter;
    int id;
    ReferenceFieldEdit* edit;
    // What the control was last given, as bytes and as it showed them: a field the user has
    // not touched gives back exactly its bytes, whatever the control made of them.
    std::string shownBytes;
    QString shownText;
  };

  void buildControls();
  FaceButton* addButton(int id, const char* text, QSize size);
  void applyVariant();
  // Save and the fields only where something can be saved (not in a full database).
  void offerSave();
  // Copies the controls into the form; false (with a message naming the field) when a field
  // holds text Windows-1252 cannot hold.
  bool takeControls();
  // Shows the form; fields whose text is already shown are left alone (cursor and undo too).
  void showForm();
  std::optional<std::string> controlBytes(const Field& field) const;
  void runCommand(Outcome (ReferenceEditor::*command)());
  void help();
  void inputRefused(QWidget* field, const QString& characters);

  QuorvexState& state_;
  Platform& platform_;
  ReferenceEditor editor_;
  Outcome outcome_;
  bool ending_ = false;
  QLabel* number_ = nullptr;
  QComboBox* citationType_ = nullptr;
  std::vector<Field> fields_;
  std::map<int, QWidget*> controls_;
  QString lastRefusal_;
};

// Every Save appends a new reference and empties the form for the next one.
class TAddRefDialog final : public TEditRefDialog {
 public:
  // On the empty currentRef numbered count + 1.
  TAddRefDialog(TMyMDIChild& window, Database& database);
};

// One parsed citation of an import: Save stores it and ends normally (Outcome::Close),
// "Don't Import This One" skips it (Outcome::Skip), "Cancel All Importing" ends the import
// (Outcome::CancelAll). Close asks about changes: Yes saves (Close), No skips (Skip); an
// unchanged citation closed is skipped, so that only stored citations count as imported.
class TEditImportedRefDialog final : public TEditRefDialog {
 public:
  // On currentRef as parsed, numbered count + 1.
  TEditImportedRefDialog(TMyMDIChild& window, Database& database);
};

// The editReference command hook: the add variant (add) or the view-and-edit variant over the
// window and its database, run modally.
void runReferenceEditor(TMyMDIChild& window, bool add);

}  // namespace quorvex::ui
