// The row of push buttons that closes the program's dialogs: "&OK" (id 1, the default),
// "Cancel" (id 2) and "&Help" (id 998), right-aligned, their ids as object names.
#pragma once

#include <QDialog>

#include "platform/Platform.h"

class QBoxLayout;

namespace quorvex::ui {

inline constexpr int ID_OK = 1;
inline constexpr int ID_CANCEL = 2;
inline constexpr int ID_HELP = 998;

// Makes the three buttons in dialog: OK calls its accept(), Cancel its reject(), Help (and F1)
// opens the help file at helpContext. Gives the row, to be put into the dialog's layout. okText
// is the first button's text, for a dialog whose OK says what it does ("&Save").
QBoxLayout* okCancelHelpRow(QDialog& dialog, Platform& platform, int helpContext,
                            const char* okText = "&OK");

}  // namespace quorvex::ui
