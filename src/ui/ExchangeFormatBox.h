// The format choice of the import and export dialogs: a drop-down list of MEDLINE, RIS, BibTeX
// and CSL JSON under the label "Forma&t:". MEDLINE is the first and the program's default.
#pragma once

#include <QComboBox>
#include <QHBoxLayout>

#include "exchange/ExchangeFormat.h"

namespace quorvex::ui {

class ExchangeFormatBox final : public QComboBox {
 public:
  // The control id of the list in both dialogs, which is also its object name.
  static constexpr int kId = 1006;

  ExchangeFormatBox(QWidget* parent, ExchangeFormat chosen);

  ExchangeFormat format() const;
  void setFormat(ExchangeFormat format);

  // The label and the list in a row, for the dialog's layout.
  QHBoxLayout* row(QWidget* parent);
};

}  // namespace quorvex::ui
