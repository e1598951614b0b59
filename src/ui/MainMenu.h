// The menu bar and the accelerator table of the main frame, as data: what the frame builds its
// menus and key bindings from, and what the tests hold against the expected layout.
//
// Menu texts carry "&" before the mnemonic and "\t" before the key text that the menu shows
// right-aligned. The key text is only a label: which keys do what is the accelerator table's
// business, and the two differ on purpose in places (the menu shows Ctrl+R for Add Ref, while R
// alone opens it too; Ctrl+C starts a bibliography, copying is Ctrl+Insert).
#pragma once

#include <QKeyCombination>
#include <vector>

namespace quorvex::ui {

struct MenuEntry {
  enum Kind { Item, Separator, Popup };
  Kind kind = Item;
  const char* text = "";
  int command = 0;               // Item only
  std::vector<MenuEntry> items;  // Popup only
  bool checked = false;          // carries a check mark when the menu is made
  bool checkable = false;
  bool grayed = false;  // greyed when the menu is made
};

// The top-level menus in order: File, Edit, View, Reference, Options, Window, Help. The Window
// menu lists only its four commands; the frame appends the list of child windows.
const std::vector<MenuEntry>& mainMenuLayout();

// Where the Window menu stands among the top-level menus.
inline constexpr int kWindowMenuPosition = 5;

struct AcceleratorEntry {
  QKeyCombination key;
  int command;
};

// The accelerator table. Ctrl+F4, Alt+F4 and the keys that move between child windows are the
// MDI system keys, not entries of this table.
const std::vector<AcceleratorEntry>& acceleratorTable();

// The MDI system keys the frame answers itself: closing the active child window under its rules
// (Ctrl+F4, as File > Close shows, and Ctrl+W), and moving to the next or previous child window
// (Ctrl+F6 and Ctrl+Shift+F6; Ctrl+Tab and Ctrl+Shift+Tab are the MDI area's own). Alt+F4 is the
// window manager's.
struct MdiSystemKey {
  enum Action { CloseChild, NextChild, PreviousChild };
  QKeyCombination key;
  Action action;
};
const std::vector<MdiSystemKey>& mdiSystemKeys();

}  // namespace quorvex::ui
