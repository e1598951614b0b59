// The numbers of the desktop program: menu commands, the controls of the child windows, the
// messages a child window answers and the window class names by which code tells the kinds of
// child window apart. The numbers are those the menus, accelerators and dialogs are built from.
#pragma once

namespace quorvex::ui {

// Menu commands. 130-133 are the orderings of core/ReferenceList.h (CM_VIEWNUMBER ...).
enum Command : int {
  CM_FILENEW = 101,
  CM_FILEOPEN = 102,
  CM_FILECLOSE = 16,
  CM_IMPORT = 175,
  CM_EXPORT = 176,
  CM_EXIT = 198,
  CM_EDITCOPY = 113,
  CM_EDITPASTE = 114,
  CM_ADDREF = 115,
  CM_EDITREF = 116,
  CM_MARK = 120,
  CM_MARKALL = 121,
  CM_UNMARKALL = 122,
  CM_INVERTMARKS = 123,
  CM_VIEWBYNUMBER = 130,
  CM_VIEWBYAUTHOR = 131,
  CM_VIEWBYJOURNAL = 132,
  CM_VIEWBYYEAR = 133,
  CM_SEARCH = 140,
  CM_COMBINE = 141,
  CM_BIBLIOGRAPHY = 145,
  CM_CITE = 146,           // Cite in Word Processor
  CM_CITEFORMATTED = 147,  // whether Cite types the citations instead of their codes
  CM_SELECTSTYLE = 150,
  CM_BEEP = 164,
  CM_FILENAMES = 165,
  CM_TEXTUTF8 = 166,  // ours: the text file of a bibliography in UTF-8
  CM_WORDPERFECT = 201,
  CM_PCWRITE = 202,
  CM_WORD = 203,
  CM_AMIPRO = 204,
  CM_LOADOPTIONS = 251,
  CM_SAVEOPTIONS = 252,
  CM_CASCADECHILDREN = 24337,
  CM_TILECHILDREN = 24336,
  CM_ARRANGEICONS = 24335,
  CM_CLOSECHILDREN = 24338,
  CM_HELPCONTENTS = 900,
  CM_HELPHOWDOI = 901,
  CM_HELPWHATSNEW = 910,
  CM_HELPSUPPORT = 997,
  CM_ABOUT = 999,
};

// Controls of the child windows; their object names are these numbers.
enum ControlId : int {
  ID_LIST = 100,
  ID_FONT = 443,
  ID_SEARCH = 444,
  ID_COMBINE = 445,
  ID_ADD = 446,
  ID_MARK = 447,
  ID_MARKALL = 448,
  ID_INVMARKS = 449,
  ID_UNMARKALL = 450,
  ID_COUNT = 451,  // the count label (a static text; its number is ours)
  ID_CITE = 452,   // Cite (ours, as the command)
  ID_SPLASHPICTURE = 200,
};

// The controls of the reference editor (dialog DLG_EDIT_REF); their object names are these
// numbers.
namespace editref {
enum Control : int {
  NUMBER = 172,  // the static text with the reference number
  CITATION_TYPE = 400,
  TITLE = 102,
  AUTHORS = 112,
  JOURNAL = 122,
  VOLUME = 132,
  PAGES = 142,
  YEAR = 152,
  EDITOR = 182,
  PUBLISHER = 192,
  KEYWORDS = 202,
  PREV = 221,
  NEXT = 222,
  FIRST = 230,
  LAST = 231,
  GOTO = 232,
  SAVE = 212,
  CLOSE = 995,
  HELP = 998,
  DONT_IMPORT = 105,
  CANCEL_IMPORT = 106,
};
}  // namespace editref

// The list's double-click notification code.
inline constexpr int LBN_DBLCLK = 2;

// Messages a child window answers.
inline constexpr int UM_ADDMODE = 0x400;
inline constexpr int UM_VIEWREFERENCESBY = 0x40A;
inline constexpr int UM_CLEARLIST = 0x40C;

// Help context numbers.
enum HelpContext : int {
  HELP_HOWDOI = 100,
  HELP_WHATSNEW = 220,
  HELP_SUPPORT = 240,
  HELP_EDITREF = 2200,
  HELP_ADDREF = 2201,
  HELP_IMPORTEDREF = 2202,
  HELP_IMPORT = 2213,
  HELP_EXPORT = 2216,
  HELP_SEARCH = 2230,
  HELP_COMBINE = 2232,
  HELP_BIBLIOGRAPHY = 2240,
  HELP_SELECTSTYLE = 2242,
  HELP_EDITSTYLE = 2244,
  HELP_FILENAMES = 2250,
};

inline constexpr const char* kFileWindowClass = "QRVEXMDIFileWindow";
inline constexpr const char* kSearchWindowClass = "QRVEXMDISearchWindow";
inline constexpr const char* kChildWindowClass = "QRVEXMDIChildWindow";
inline constexpr const char* kFrameWindowClass = "Quorvex";

inline constexpr const char* kHelpFileName = "QuorvexW.Hlp";

}  // namespace quorvex::ui
