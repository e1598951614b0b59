// Reference > Create bibliography, Reference > Select format style and Options > File names:
// the commands of bibliographies and their settings. The frame calls them through its hooks.
#pragma once

namespace quorvex::ui {

class TMyMDIFrame;
class TMyMDIChild;

// The Create Bibliography dialog; on OK with a destination, the run over the active window's
// database and marks, with the manuscript source and the DDE link of the frame's hooks.
void createBibliography(TMyMDIFrame& frame, TMyMDIChild& active);

// The Select Format Style dialog.
void selectFormatStyle(TMyMDIFrame& frame);

// The Filenames dialog.
void editFileNames(TMyMDIFrame& frame);

}  // namespace quorvex::ui
