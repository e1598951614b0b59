// The program's pictures, drawn here rather than loaded: the icons of the program, of file
// windows and of search windows, the three operations of the Combine Searches dialog, the arrow
// of the export dialog, and the faces of the 3-D buttons of the child windows, the splash box and
// the reference editor. A button face is numbered after its button: 1000 + id is the face at rest,
// 3000 + id the face pressed, 5000 + id the face with the keyboard focus.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quorvex::ui {

enum class IconId { IDI_QRVEX, IDI_FILE, IDI_SEARCH, ICON_AND, ICON_OR, ICON_NOT, ICON_ARROW };

inline constexpr int kFaceNormal = 1000;
inline constexpr int kFacePressed = 3000;
inline constexpr int kFaceFocused = 5000;

// The icon at one size (square, in device-independent pixels).
QPixmap iconPixmap(IconId icon, int size);
// The icon at the usual sizes, for windows and the desktop.
QIcon icon(IconId icon);

// The face of resource number `resource` (for example 1000 + ID_MARK) at the button's size:
// the bevel, the picture of the button id and, under it, the button's text ("&x" underlines x;
// arrow marks such as "<" or ">|" are left to the picture). Resource 1200 is the splash box's
// picture. An id without a picture gives a plain face with the text in its middle.
QPixmap buttonFace(int resource, QSize size, const QString& text, qreal devicePixelRatio = 1.0);

// The type a face writes its text in: the desktop's default font, so that the faces read as the
// menus and dialogs do.
QFont faceFont();
// The size a face of button `id` needs to write `text` on one line, at least `least`.
QSize faceSizeFor(int id, const QString& text, QSize least);

}  // namespace quorvex::ui
