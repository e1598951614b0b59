// The Filenames dialog (DLG_FILENAMES): the eight file names of the configuration, in four
// groups. OK takes them as typed (format/FileNames); Cancel changes nothing. The edit controls'
// object names are their ids.
#pragma once

#include <QDialog>
#include <array>

#include "format/FileNames.h"
#include "ui/ShownBytes.h"

class QLineEdit;

namespace quorvex::ui {

class TFileNamesDialog final : public QDialog {
 public:
  TFileNamesDialog(QWidget* parent, FormatState& state, Platform& platform);

  // The edit control of a setting's id (102 the directory ...); null for another id.
  QLineEdit* field(int id) const;

  // OK: every setting takes its name; a name too long for its setting keeps the dialog open.
  void accept() override;

 private:
  FileNamesForm form_;
  std::array<QLineEdit*, kFileNameEntries.size()> edits_{};
  std::array<ShownBytes, kFileNameEntries.size()> shown_;
};

}  // namespace quorvex::ui
