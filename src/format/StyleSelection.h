// What the Select Format Style dialog does, apart from its widgets: the thirty style slots by
// name, which one is selected, Edit (which makes the selected style current and hands it to the
// style editor) and OK (which makes it the current style). The dialog shows `names` and keeps
// `selected` in step with its list.
#pragma once

#include <array>
#include <string>

#include "format/FormatState.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

class StyleSelection {
 public:
  // What the dialog does after Edit.
  enum class EditStep {
    RunEditor,  // run the edit dialog on currentStyle, then call editEnded()
    Stay,       // nothing was selected; the user has been told
    Close,      // the style could not be read; the selection dialog closes
  };

  StyleSelection(FormatState& state, Platform& platform,
                 FileSystem& fileSystem = systemFileSystem());

  // Opening: reads the current style and fills names and selected. False when it cannot be read
  // (the configuration has said why): the dialog closes at once. A currentStyleNumber outside
  // 1-30 names no style: nothing is read and nothing is selected.
  bool open();

  // The names of the slots, in Windows-1252, slot 1 first.
  std::array<std::string, kStyleSlots> names;
  // The index of the selected entry (slot - 1); -1 for none.
  int selected = -1;

  // Edit: the selected slot becomes current and is read.
  EditStep edit();
  // After the edit dialog, saved or not: the selected entry shows the name the style has now
  // (a rename counts even when the edit was cancelled).
  void editEnded();

  // Import CSL style: asks for a CSL file, translates it (format/CslStyleImport) and, once the
  // user agrees to replace a slot that holds a style, writes it into the selected slot, which
  // becomes the current style; then shows what the style had that could not be carried. False
  // when nothing was written: no selection, the file dialog cancelled, a file that is no CSL
  // style, a No, or a failed write (the user has been told each time).
  bool importCsl();

  // OK: the selected slot becomes the current style (it reaches the file with Save options).
  // Without a selection the user is told. The dialog closes either way.
  void ok();

 private:
  bool readStyle(int n);

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
};

}  // namespace quorvex
