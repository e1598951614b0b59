// Reference > Create bibliography, Cite in Word Processor, Select format style and Options >
// File names: the commands of bibliographies and their settings. The frame calls them through
// its hooks.
#pragma once

namespace quorvex::ui {

class TMyMDIFrame;
class TMyMDIChild;

// The Create Bibliography dialog; on OK with a destination, the run over the active window's
// database and marks, with the manuscript source and the DDE link of the frame's hooks.
void createBibliography(TMyMDIFrame& frame, TMyMDIChild& active);

// The marked references of the active window, or its selected one, cited at the cursor of the
// word processor through the DDE link of the frame's hooks: their codes, or their citations
// when Cite formatted is checked.
void citeInWordProcessor(TMyMDIFrame& frame, TMyMDIChild& active);

// The Select Format Style dialog.
void selectFormatStyle(TMyMDIFrame& frame);

// The Filenames dialog.
void editFileNames(TMyMDIFrame& frame);

}  // namespace quorvex::ui
