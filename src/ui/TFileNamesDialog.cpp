/*
 * Builds one line edit for each entry of kFileNameEntries, boxed by group, and passes the texts to
 * a form that decides whether they are acceptable. One index ties everything together: entry i,
 * form_.values[i], shown_[i] and edits_[i] belong to the same name. The constructor fills the
 * fields from the form; accept copies them back and closes only if the form refuses none.
 */
#include "ui/TFileNamesDialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "ui/Artwork.h"
#include "ui/Commands.h"
#include "ui/DialogButtons.h"

namespace quorvex::ui {

TFileNamesDialog::TFileNamesDialog(QWidget* parent, FormatState& state, Platform& platform)
    : QDialog(parent), form_(state, platform) {
  setObjectName("DLG_FILENAMES");
  setWindowTitle("Filenames");
  // Wide enough to show a whole name of the most characters.
  const int wide = fontMetrics().averageCharWidth() * 60;

  // The labels and notes take one width in every group, so that the fields line up.
  int labelWidth = 0, noteWidth = 0;
  QFont small = font();
  // The notes are set at 85 percent of the dialog's font, so 10 points become 8.5; their width
  // must be measured in this font too.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  for (const FileNameEntry& entry : kFileNameEntries) {
    labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(QString::fromUtf8(
                                          entry.label.data(), entry.label.size())));
    noteWidth = std::max(noteWidth, QFontMetrics(small).horizontalAdvance(
                                        QString::fromUtf8(entry.note.data(), entry.note.size())));
  }

  auto* groups = new QVBoxLayout;
  QGroupBox* group = nullptr;
  QGridLayout* grid = nullptr;
  int row = 0;
  for (std::size_t i = 0; i < kFileNameEntries.size(); ++i) {
    const FileNameEntry& entry = kFileNameEntries[i];
    // A new box starts whenever the group's name differs from the entry before, so entries of one
    // group must be adjacent in the table; a group taken up again later would get a second box.
    if (!group || group->title() != QString::fromUtf8(entry.group.data(), entry.group.size())) {
      group = new QGroupBox(QString::fromUtf8(entry.group.data(), entry.group.size()), this);
      grid = new QGridLayout(group);
      grid->setColumnStretch(2, 1);
      grid->setColumnMinimumWidth(0, labelWidth);
      grid->setColumnMinimumWidth(1, noteWidth);
      groups->addWidget(group);
      // Each box has its own grid, so the rows count from 0 again.
      row = 0;
    }
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QString::number(entry.id));
    // Comes before setText, so the limit holds for the name from the form as well.
    edit->setMaxLength(entry.most);
    edit->setMinimumWidth(wide);
    // The names are the file system's bytes, shown as UTF-8.
    shown_[i].bytes = form_.values[i];
    edit->setText(QString::fromStdString(form_.values[i]));
    // Read back from the field, because a line edit can show a text other than the one it was
    // given, for example one cut to the limit. accept compares against this pair.
    shown_[i].text = edit->text();
    edits_[i] = edit;
    auto* label = new QLabel(QString::fromUtf8(entry.label.data(), entry.label.size()), group);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    // An entry without a note leaves column 1 empty; the column's minimum width still keeps the
    // fields in line.
    if (!entry.note.empty()) {
      auto* note = new QLabel(QString::fromUtf8(entry.note.data(), entry.note.size()), group);
      note->setFont(small);
      grid->addWidget(note, row, 1);
    }
    grid->addWidget(edit, row, 2);
    ++row;
  }

  // The program's icon in a small shaded frame, beside the buttons.
  auto* iconFrame = new QFrame(this);
  iconFrame->setObjectName("IDI_QRVEX");
  iconFrame->setFrameShape(QFrame::Panel);
  iconFrame->setFrameShadow(QFrame::Sunken);
  auto* iconLayout = new QVBoxLayout(iconFrame);
  iconLayout->setContentsMargins(4, 4, 4, 4);
  auto* picture = new QLabel(iconFrame);
  picture->setPixmap(iconPixmap(IconId::IDI_QRVEX, 32));
  iconLayout->addWidget(picture);

  QBoxLayout* buttons = okCancelHelpRow(*this, platform, HELP_FILENAMES);
  // Position 0 puts the icon at the start of the row, before the buttons.
  buttons->insertWidget(0, iconFrame);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addSpacing(4);
  layout->addLayout(buttons);
  // The dialog keeps the size of its layout and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Relies on the table having at least one entry.
  edits_[0]->setFocus();
  edits_[0]->selectAll();
}

// A linear search by id; an id not in the table gives null, so the caller must test the result.
QLineEdit* TFileNamesDialog::field(int id) const {
  for (std::size_t i = 0; i < kFileNameEntries.size(); ++i) {
    if (kFileNameEntries[i].id == id) return edits_[i];
  }
  return nullptr;
}

void TFileNamesDialog::accept() {
  for (std::size_t i = 0; i < kFileNameEntries.size(); ++i) {
    // The result is dereferenced untested, so the conversion must not come back empty; toStdString
    // turns any text into UTF-8, and the function given here always returns a value.
    form_.values[i] = *shown_[i].bytesFor(edits_[i]->text(), [](const QString& now) {
      return std::optional<std::string>(now.toStdString());
    });
  }
  // A result of 0 or more is the index of the name refused, a negative one means that all were
  // taken. With 2, the third field gets the focus with its text selected and the dialog stays
  // open; form_.values keeps the texts just copied, and the next OK copies them anew.
  const int refused = form_.accept();
  if (refused >= 0) {
    edits_[static_cast<std::size_t>(refused)]->setFocus();
    edits_[static_cast<std::size_t>(refused)]->selectAll();
    return;
  }
  QDialog::accept();
}

}  // namespace quorvex::ui
