#include "ui/ReferenceListBox.h"

#include <QPainter>
#include <QStyle>

#include "ui/Commands.h"

namespace quorvex::ui {

void ReferenceLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  painter->save();
  const QFontMetrics metrics(option.font);
  // One text height, at the bottom of the row's rectangle.
  QRect row = option.rect;
  row.setTop(std::max(row.top(), row.bottom() + 1 - metrics.height()));
  const bool selected = option.state & QStyle::State_Selected;
  QColor background = selected               ? option.palette.color(QPalette::Highlight)
                      : index.row() % 2 == 0 ? kEvenRowColour
                                             : QColor(Qt::white);
  QColor text = selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);
  painter->fillRect(option.rect, background);
  painter->setFont(option.font);
  painter->setPen(text);
  painter->drawText(row.left() + 2, row.top() + metrics.ascent(),
                    index.data(Qt::DisplayRole).toString());
  if (option.state & QStyle::State_HasFocus) {
    QPen pen(selected ? text : QColor(Qt::black), 1, Qt::DotLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

QSize ReferenceLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex&) const {
  const QFontMetrics metrics(option.font);
  return {95 * metrics.averageCharWidth(), metrics.height()};
}

ReferenceListBox::ReferenceListBox(QWidget* parent) : QListView(parent) {
  setObjectName(QString::number(ID_LIST));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setLayoutMode(QListView::SinglePass);
  setItemDelegate(new ReferenceLineDelegate(this));
}

void ReferenceListBox::setListFont(const QFont& font) {
  setFont(font);
  // The rows' common size was measured in the old font.
  setUniformItemSizes(false);
  setUniformItemSizes(true);
  doItemsLayout();
}

// A list view lays its rows out after each insertion, when the event loop comes round to it,
// and paints only rows that are laid out. While an import appends a line for every citation,
// each round paints before it lays out, and the window stayed blank until the import ended: so
// a pending layout is done before painting.
void ReferenceListBox::paintEvent(QPaintEvent* event) {
  executeDelayedItemsLayout();
  QListView::paintEvent(event);
}

}  // namespace quorvex::ui
