// The list of a child window: one line per reference in a fixed-pitch font, rows light grey and
// white by turns, the selected row in the highlight colours, the row with the focus framed. It
// scrolls both ways; its width is 95 characters of its font.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace quorvex::ui {

// The light grey of the even rows.
inline const QColor kEvenRowColour(200, 200, 200);

class ReferenceLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ReferenceListBox final : public QListView {
 public:
  explicit ReferenceListBox(QWidget* parent);
  // Takes a new font and lays the rows out again for it.
  void setListFont(const QFont& font);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvex::ui
