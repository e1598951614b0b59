// The commands of the frame that other parts of the program carry out: MEDLINE import and
// export, the clipboard, searching, bibliographies, the style and file-name dialogs and the
// reference editor. The frame builds the menus and keys for all of them and calls the hook when
// the command is given; a command whose hook is empty is greyed in its menu and does nothing.
// Where a command needs an active child window, the frame has checked that there is one.
//
// installCommandHooks() is where each subsystem puts its commands.
#pragma once

#include <functional>

#include "output/CreateBibliography.h"

namespace quorvex::ui {

class TMyMDIFrame;
class TMyMDIChild;

struct CommandHooks {
  // File > Import: the import dialog; true when it ended with OK. Then, unless the window's
  // database is read-only, importFile reads the chosen file into the window's database.
  std::function<bool(TMyMDIFrame&, TMyMDIChild&)> importDialog;
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> importFile;
  // File > Export: the export dialog; true when it ended with OK, and then exportFile writes.
  std::function<bool(TMyMDIFrame&, TMyMDIChild&)> exportDialog;
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> exportFile;
  // Edit > Copy and Paste on the active window.
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> copyReference;
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> pasteReference;
  // Reference > Search and Combine searches, from the active window.
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> searchReferences;
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> combineSearches;
  // Reference > Create bibliography, of the active window.
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> createBibliography;
  // Reference > Cite in Word Processor (and the windows' Cite button): the marked references
  // of the active window, or its selected one, at the word processor's cursor.
  std::function<void(TMyMDIFrame&, TMyMDIChild&)> citeInWordProcessor;
  // What a bibliography run gets from elsewhere: the manuscript source and the link to a
  // running word processor. A missing one is offered in the dialog and explained at OK.
  BibliographyLinks bibliographyLinks;
  // Reference > Select format style, and Options > File names.
  std::function<void(TMyMDIFrame&)> selectFormatStyle;
  std::function<void(TMyMDIFrame&)> fileNames;
  // The reference editor, run modally over the window: on currentRef as just read (add false),
  // or as a new reference numbered count + 1 (add true). It returns when the editor closes.
  std::function<void(TMyMDIChild&, bool add)> editReference;
};

// Fills in the hooks of the subsystems the program has.
void installCommandHooks(CommandHooks& hooks);

}  // namespace quorvex::ui
