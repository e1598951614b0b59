// What a user does to a dialog in the desktop program's tests: find a control by its id, press
// a button, hit a radio button or check box, type into a text control.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quorvex::ui::test {

// The control whose object name is id (the dialogs name their controls by id).
template <typename T>
T* controlOf(QWidget* dialog, int id) {
  auto* widget = dialog->findChild<T*>(QString::number(id));
  EXPECT_NE(widget, nullptr) << id;
  return widget;
}

inline void press(QWidget* dialog, int id) {
  QTest::mouseClick(controlOf<QWidget>(dialog, id), Qt::LeftButton);
}

// A radio button or check box is hit on its indicator, wherever the layout stretched it.
inline void clickIndicator(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Replaces what a line or text control holds by typing, as a user does.
inline void typeInto(QWidget* edit, const QString& text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  for (QChar ch : text) {
    // Qt Test maps only ASCII to keys; other letters arrive as text, as from a keyboard layout.
    if (ch.unicode() < 0x80) {
      QTest::keyClick(edit, ch.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

}  // namespace quorvex::ui::test
