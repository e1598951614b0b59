// File > Import, File > Export, Edit > Copy and Edit > Paste: the commands that bring references
// into a window's database and take them out, through MEDLINE files and the clipboard. The frame
// calls them with the active child window.
#pragma once

#include "core/ReferenceEditor.h"
#include "ui/CommandHooks.h"

namespace quorvex::ui {

// Puts the four commands into the frame's hooks.
void installExchangeCommands(CommandHooks& hooks);

// The imported-reference editor on currentRef (numbered count + 1), over the window; its
// outcome.
ReferenceEditor::Outcome runImportedReferenceEditor(TMyMDIChild& window);

}  // namespace quorvex::ui
