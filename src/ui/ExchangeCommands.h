// File > Import, File > Export, Edit > Copy and Edit > Paste: the commands that bring references
// into a window's database and take them out, through MEDLINE files and the clipboard. The frame
// calls them with the active child window.
#pragma once

#include "core/ReferenceEditor.h"
#include "exchange/MedlineImport.h"
#include "ui/CommandHooks.h"

namespace quorvex::ui {

// Puts the four commands into the frame's hooks.
void installExchangeCommands(CommandHooks& hooks);

// The imported-reference editor over the window on a parsed citation, which becomes the current
// reference numbered count + 1: its outcome, and for a saved citation its number and the
// reference as stored.
MedlineImport::Edited runImportedReferenceEditor(TMyMDIChild& window,
                                                 const ReferenceRecord& citation);

}  // namespace quorvex::ui
