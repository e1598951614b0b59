#include "ui/Artwork.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "ui/Commands.h"

namespace quorvex::ui {
namespace {

// One palette for every picture, so that icons and faces read as a set.
const QColor kInk(0x26, 0x2a, 0x33);
const QColor kNavy(0x1f, 0x3a, 0x68);
const QColor kSky(0x5b, 0x8f, 0xd6);
const QColor kGold(0xe0, 0xa8, 0x2e);
const QColor kCard(0xfb, 0xf6, 0xe3);
const QColor kCardEdge(0xb9, 0xa9, 0x7a);
const QColor kMarkRed(0xc6, 0x28, 0x28);
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kGlass(0xd8, 0xea, 0xfb);
const QColor kFace(0xc0, 0xc0, 0xc0);

QPen ink(qreal width) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The pictures are drawn on a 32 x 32 grid; the painter is scaled to the target.

void drawCard(QPainter& p, QRectF r, bool lines = true) {
  p.setPen(QPen(kCardEdge, 1));
  p.setBrush(kCard);
  p.drawRoundedRect(r, 1.5, 1.5);
  if (!lines) return;
  p.setPen(QPen(kSky, 1));
  for (qreal y = r.top() + 4; y < r.bottom() - 1.5; y += 3) {
    p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
  }
}

void drawDrawer(QPainter& p) {
  // Cards standing in an open index box.
  drawCard(p, QRectF(7, 3, 18, 14), false);
  drawCard(p, QRectF(5, 6, 20, 13), false);
  p.setPen(QPen(kGold, 2));
  p.drawLine(QPointF(9, 9.5), QPointF(15, 9.5));
  QPainterPath box;
  box.moveTo(2, 14);
  box.lineTo(30, 14);
  box.lineTo(28, 29);
  box.lineTo(4, 29);
  box.closeSubpath();
  p.setPen(ink(1.2));
  p.setBrush(kNavy);
  p.drawPath(box);
  p.setPen(QPen(kGold, 1.2));
  p.setBrush(kGold);
  p.drawRoundedRect(QRectF(12, 19, 8, 4), 1, 1);
}

void drawMagnifier(QPainter& p, QPointF centre, qreal radius) {
  QPointF handle = centre + QPointF(radius * 0.75, radius * 0.75);
  p.setPen(QPen(kInk, radius * 0.55, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(handle, handle + QPointF(radius * 0.9, radius * 0.9));
  p.setPen(ink(radius * 0.25));
  p.setBrush(kGlass);
  p.drawEllipse(centre, radius, radius);
  p.setPen(QPen(Qt::white, radius * 0.18, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(
      QRectF(centre.x() - radius * 0.6, centre.y() - radius * 0.6, radius * 1.2, radius * 1.2),
      100 * 16, 70 * 16);
}

void drawAsterisk(QPainter& p, QPointF c, qreal r, const QColor& color) {
  p.setPen(QPen(color, r * 0.45, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    QTransform t;
    t.rotate(60.0 * i);
    QPointF d = t.map(QPointF(0, r));
    p.drawLine(c - d, c + d);
  }
}

void drawListRows(QPainter& p, int rows, int markedMask, bool hollow) {
  for (int i = 0; i < rows; ++i) {
    qreal y = 5 + i * 8.5;
    drawCard(p, QRectF(4, y, 24, 7), false);
    p.setPen(QPen(kSky, 1.2));
    p.drawLine(QPointF(13, y + 3.5), QPointF(25, y + 3.5));
    if (markedMask & (1 << i)) {
      drawAsterisk(p, QPointF(8.5, y + 3.5), 2.6, kMarkRed);
    } else if (hollow) {
      p.setPen(QPen(kCardEdge, 1));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8.5, y + 3.5), 2, 2);
    }
  }
}

// Two overlapping circles, the two searches, with one part of them filled in gold: their
// overlap (and), all of both (or), or the first without the second (but not). The Combine
// button shows the overlap on a pale union.
enum class VennPart { Both, Either, FirstOnly };

void drawVenn(QPainter& p, VennPart part) {
  QPainterPath left, right;
  left.addEllipse(QPointF(12, 16), 9, 9);
  right.addEllipse(QPointF(20, 16), 9, 9);
  p.setPen(Qt::NoPen);
  p.setBrush(kGlass);
  p.drawPath(left.united(right));
  p.setBrush(kGold);
  switch (part) {
    case VennPart::Both: p.drawPath(left.intersected(right)); break;
    case VennPart::Either: p.drawPath(left.united(right)); break;
    case VennPart::FirstOnly: p.drawPath(left.subtracted(right)); break;
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(ink(1.5));
  p.drawPath(left);
  p.drawPath(right);
}

void drawIcon(QPainter& p, IconId id) {
  switch (id) {
    case IconId::IDI_QRVEX: {
      // A navy book with a gold Q on its cover and cream pages.
      p.setPen(ink(1.2));
      p.setBrush(kCard);
      p.drawRoundedRect(QRectF(7, 4, 21, 25), 2, 2);
      p.setBrush(kNavy);
      p.drawRoundedRect(QRectF(4, 2, 21, 25), 2, 2);
      p.setPen(QPen(kGold, 1));
      p.drawLine(QPointF(7, 5), QPointF(7, 24));
      p.setPen(QPen(kGold, 3, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(15.5, 13.5), 5.5, 5.5);
      p.drawLine(QPointF(18, 16.5), QPointF(22, 21));
      break;
    }
    case IconId::IDI_FILE: drawDrawer(p); break;
    case IconId::IDI_SEARCH:
      drawDrawer(p);
      drawMagnifier(p, QPointF(19, 13), 6.5);
      break;
    case IconId::ICON_AND: drawVenn(p, VennPart::Both); break;
    case IconId::ICON_OR: drawVenn(p, VennPart::Either); break;
    case IconId::ICON_NOT: drawVenn(p, VennPart::FirstOnly); break;
    case IconId::ICON_ARROW: {
      // From the references down to the file they go to.
      const QPointF arrow[] = {{12, 4}, {20, 4}, {20, 17}, {26, 17}, {16, 28}, {6, 17}, {12, 17}};
      p.setPen(ink(1.2));
      p.setBrush(kNavy);
      p.drawPolygon(arrow, 7);
      break;
    }
  }
}

void drawArrowHead(QPainter& p, qreal tipX, bool pointsLeft, qreal length = 9) {
  const qreal back = pointsLeft ? tipX + length : tipX - length;
  const QPointF head[] = {{tipX, 16}, {back, 9}, {back, 23}};
  p.setPen(ink(1.2));
  p.setBrush(kNavy);
  p.drawPolygon(head, 3);
}

void drawStop(QPainter& p, qreal x) {
  p.setPen(ink(1.2));
  p.setBrush(kNavy);
  p.drawRect(QRectF(x, 9, 2.5, 14));
}

void drawDiskette(QPainter& p) {
  // A square with one corner cut off, a metal shutter at the top and a label at the bottom.
  const QPointF body[] = {{5, 5}, {23, 5}, {27, 9}, {27, 27}, {5, 27}};
  p.setPen(ink(1.2));
  p.setBrush(kNavy);
  p.drawPolygon(body, static_cast<int>(std::size(body)));
  p.setPen(Qt::NoPen);
  p.setBrush(kFace);
  p.drawRect(QRectF(10, 5.6, 11, 8));
  p.setBrush(kNavy);
  p.drawRect(QRectF(16.5, 7, 2.5, 5));
  drawCard(p, QRectF(8.5, 17, 15, 10));
}

// Bold serif letters of a pixel size, centred in a place.
void drawLetters(QPainter& p, int pixels, const QColor& colour, const QRectF& place,
                 const char* letters) {
  QFont font("Serif");
  font.setStyleHint(QFont::Serif);
  font.setBold(true);
  font.setPixelSize(pixels);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(place, Qt::AlignCenter, letters);
}

// The picture of a button, drawn on the 32 x 32 grid; null for a button that has none.
using Picture = void (*)(QPainter&);

Picture buttonPicture(int id) {
  switch (id) {
    case ID_FONT:
      return [](QPainter& p) {
        drawLetters(p, 26, kNavy, QRectF(0, 0, 22, 32), "A");
        drawLetters(p, 16, kMarkRed, QRectF(16, 10, 16, 22), "a");
      };
    case ID_SEARCH:
      return [](QPainter& p) {
        drawCard(p, QRectF(3, 3, 20, 24));
        drawMagnifier(p, QPointF(17, 15), 7);
      };
    case ID_ADD:
      return [](QPainter& p) {
        drawCard(p, QRectF(3, 3, 20, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(22, 21), 8, 8);
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 16.5), QPointF(22, 25.5));
        p.drawLine(QPointF(17.5, 21), QPointF(26.5, 21));
      };
    case ID_COMBINE: return [](QPainter& p) { drawVenn(p, VennPart::Both); };
    // A page with a citation code's braces in its line of text.
    case ID_CITE:
      return [](QPainter& p) {
        drawCard(p, QRectF(3, 3, 20, 24));
        drawLetters(p, 18, kMarkRed, QRectF(12, 8, 20, 22), "{ }");
      };
    case ID_MARK: return [](QPainter& p) { drawListRows(p, 3, 0b010, true); };
    case ID_MARKALL: return [](QPainter& p) { drawListRows(p, 3, 0b111, false); };
    case ID_UNMARKALL: return [](QPainter& p) { drawListRows(p, 3, 0b000, true); };
    case ID_INVMARKS: return [](QPainter& p) { drawListRows(p, 3, 0b101, true); };
    case ID_SPLASHPICTURE: return drawDrawer;
    // The reference editor: arrows through the list, a numbered card, a diskette.
    case editref::PREV: return [](QPainter& p) { drawArrowHead(p, 11.5, true); };
    case editref::NEXT: return [](QPainter& p) { drawArrowHead(p, 20.5, false); };
    case editref::FIRST:
      return [](QPainter& p) {
        drawStop(p, 6);
        drawArrowHead(p, 9.5, true, 8);
        drawArrowHead(p, 17, true, 8);
      };
    case editref::LAST:
      return [](QPainter& p) {
        drawArrowHead(p, 15, false, 8);
        drawArrowHead(p, 22.5, false, 8);
        drawStop(p, 23.5);
      };
    case editref::GOTO:
      return [](QPainter& p) {
        drawCard(p, QRectF(7, 3, 18, 26), false);
        QFont font("Sans");
        font.setBold(true);
        font.setPixelSize(19);
        p.setFont(font);
        p.setPen(kNavy);
        p.drawText(QRectF(7, 3, 18, 26), Qt::AlignCenter, "#");
      };
    case editref::SAVE: return drawDiskette;
    default: return nullptr;
  }
}

// What a face writes: the button's text with its mnemonic marks left to the painter and, on a
// face with a picture, without the arrow marks ("<", ">", "|") the picture already shows.
QString faceCaption(const QString& text, bool hasPicture) {
  if (!hasPicture) return text;
  QString caption = text;
  caption.remove(QRegularExpression("[<>|]"));
  return caption.simplified();
}

// The text as it reads on the face: "&x" shows x underlined, "&&" one ampersand.
QString readableText(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

void drawBevel(QPainter& p, QRect r, bool pressed) {
  // A black outline, then two pixels of light and shadow: raised at rest, sunken when pressed.
  p.setPen(Qt::black);
  p.setBrush(kFace);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  QRect inner = r.adjusted(1, 1, -2, -2);
  QColor light = pressed ? QColor(128, 128, 128) : Qt::white;
  QColor dark = pressed ? kFace : QColor(128, 128, 128);
  for (int i = 0; i < 2; ++i) {
    QRect b = inner.adjusted(i, i, -i, -i);
    p.setPen(light);
    p.drawLine(b.topLeft(), b.topRight());
    p.drawLine(b.topLeft(), b.bottomLeft());
    p.setPen(dark);
    p.drawLine(b.bottomLeft(), b.bottomRight());
    p.drawLine(b.topRight(), b.bottomRight());
    if (pressed) break;  // a pressed face has a one-pixel shadow only
  }
}

}  // namespace

QPixmap iconPixmap(IconId id, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  drawIcon(p, id);
  return pixmap;
}

QIcon icon(IconId id) {
  QIcon result;
  for (int size : {16, 24, 32, 48, 64, 128}) result.addPixmap(iconPixmap(id, size));
  return result;
}

QPixmap buttonFace(int resource, QSize size, const QString& text, qreal devicePixelRatio) {
  const int state = resource >= kFaceFocused   ? kFaceFocused
                    : resource >= kFacePressed ? kFacePressed
                                               : kFaceNormal;
  const int id = resource - state;
  const bool pressed = state == kFacePressed;
  const Picture picture = buttonPicture(id);
  const QString caption = faceCaption(text, picture != nullptr);
  QPixmap pixmap(size * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QRect r(QPoint(0, 0), size);
  drawBevel(p, r, pressed);
  QRect content = r.adjusted(3, 3, -3, -2);
  if (pressed) content.translate(1, 1);

  // The picture takes what the text leaves. A text too wide for the face is broken into lines
  // at its spaces.
  const QFont font = faceFont();
  p.setFont(font);
  QFontMetrics metrics(font);
  QStringList lines;
  if (!caption.isEmpty()) {
    lines = metrics.horizontalAdvance(readableText(caption)) > content.width()
                ? caption.split(' ', Qt::SkipEmptyParts)
                : QStringList{caption};
  }
  const int lineHeight = metrics.height();
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;
  QRect pictureArea(content.left(), content.top(), content.width(), content.height() - textHeight);
  int side = std::min(pictureArea.width(), pictureArea.height());
  if (picture && side > 4) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(pictureArea.center().x() - side / 2.0 + 0.5, pictureArea.top());
    p.scale(side / 32.0, side / 32.0);
    picture(p);
    p.restore();
  }
  // Under the picture; alone, in the middle of the face.
  const int textTop = picture ? content.bottom() + 1 - textHeight
                              : content.top() + (content.height() - textHeight) / 2;
  p.setPen(Qt::black);
  QRect textBounds;
  const int flags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextShowMnemonic;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QRect line(r.left() + 1, textTop + static_cast<int>(i) * lineHeight, r.width() - 2, lineHeight);
    if (pressed) line.translate(1, 0);
    p.drawText(line, flags, lines[i]);
    textBounds |= p.boundingRect(line, flags, lines[i]);
  }
  if (state == kFaceFocused && !lines.isEmpty()) {
    QRect focus = textBounds.adjusted(-1, 0, 1, 0).intersected(r.adjusted(2, 2, -3, -3));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(focus);
  }
  return pixmap;
}

QFont faceFont() { return QApplication::font(); }

QSize faceSizeFor(int id, const QString& text, QSize least) {
  const QFontMetrics metrics(faceFont());
  const QString caption = readableText(faceCaption(text, buttonPicture(id) != nullptr));
  // The bevel and a little air on either side.
  return least.expandedTo(QSize(metrics.horizontalAdvance(caption) + 12, 0));
}

}  // namespace quorvex::ui
