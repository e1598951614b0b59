// A reference on the clipboard, and the Copy and Paste commands of a window.
//
// Copy puts three forms at once: the private "Quorvex Reference" form, the 2179-byte record
// image that another window or another running copy of the program pastes as a whole
// reference; the display text "[Q#n]"; and a plain-text listing of the fields. Paste takes the
// private form and either replaces the window's selected reference or appends it.
//
// Whatever is under the private form may have been put there by any program, so a pasted block
// is checked as a stored record is: the right size, every field and reserved area ended within
// its size, and no control characters. A damaged block is refused with a message, and nothing
// is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/ReferenceList.h"
#include "platform/Platform.h"

namespace quorvex {

// The display text of reference n: "[Q#n]".
std::string clipboardDisplayText(unsigned number);

// The plain-text listing (in Windows-1252): a blank line, the number, the title, authors,
// journal, volume, pages, year, editor, publisher, keywords and citation type on lines of their
// own, and a blank line.
std::string clipboardPlainText(const ReferenceRecord& ref, unsigned number);

// The three forms of a reference numbered `number` (the texts in UTF-8, as the platform takes
// them).
ClipboardReference clipboardForms(const ReferenceRecord& ref, unsigned number);

// Why a pasted block is not a reference, in words; nullopt when it is one.
std::optional<std::string> recordBlockProblem(std::span<const std::uint8_t> block);

// Edit > Copy on a window whose current reference is `current`, numbered `number`: the selected
// reference is read, becomes the current one and goes to the clipboard; with no line selected,
// the current reference goes as it is. A reference that cannot be read is not copied.
void copyReference(Platform& platform, ReferenceList& window, ReferenceRecord& current,
                   std::uint16_t& number);

enum class PasteResult {
  Replaced,     // the selected reference was written anew from the clipboard
  Appended,     // the clipboard's reference was added at the end
  NotPasted,    // the user cancelled, or there was no reference on the clipboard
  Refused,      // a search window, a read-only database, a damaged block; the user was told
  WriteFailed,  // the database could not write it; the database has told the user
};

// Edit > Paste on a window (inSearchWindow: the window is a search window, which takes no
// paste) whose current reference is `current`, numbered `number`: the reference written becomes
// the current one.
PasteResult pasteReference(Platform& platform, ReferenceList& window, bool inSearchWindow,
                           ReferenceRecord& current, std::uint16_t& number);

}  // namespace quorvex
