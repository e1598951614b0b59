// Importing a style of the Citation Style Language (CSL 1.0, the XML styles that Zotero, Mendeley
// and pandoc use) into a format style: the bibliography layout of the style is walked once for
// each citation type (a journal article, a meeting abstract, a book) and written as that type's
// template, with the connector, the sort order, the citation mode, the hanging indent and the
// periods after initials taken from the style's options.
//
// A template can say less than CSL can. Whatever the translation could not carry is noted with
// the line of the style it stands on: variables references do not hold (DOI, URL, the place of
// publication, ...), conditions decided once for every reference, names given in ways a name code
// cannot write, text longer than a slot holds.
//
// A dependent style (one that only names its parent and perhaps a locale) is read through its
// parent, which must lie beside it, or in the folder above it, under the parent's id's last part
// with ".csl" (a style ".../styles/apa" as apa.csl).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/FormatStyle.h"
#include "platform/FileSystem.h"

namespace quorvex {

// One thing the translation could not carry, at a line of the style (0 when it belongs to none).
struct CslImportNote {
  int line = 0;
  std::string text;
};

struct CslImportResult {
  // Empty on success; otherwise why nothing was imported ("not a CSL style: ...", "cannot read
  // ...", "the parent style ... is not at hand").
  std::string error;
  FormatStyle style;  // name, templates and options; its styleNumber is left 0
  std::vector<CslImportNote> notes;  // in the order of their lines
  std::string parentPath;  // the file of the parent of a dependent style, when one was read
};

// Translates the text of a CSL style. `fileName` names it in the notes and in the comments
// given to the style; a dependent style's parent is looked for from the folder of fileName
// through fileSystem.
CslImportResult importCslStyle(std::string_view xml, std::string_view fileName,
                               FileSystem& fileSystem);

// Reads the file named and translates it; a file that cannot be read, or is larger than a style
// can be (4 MB), gives an error.
CslImportResult importCslStyleFile(std::string_view path, FileSystem& fileSystem);

// The notes as lines of text: "line 412: DOI: references hold no DOI", one a note.
std::string cslImportReport(const CslImportResult& result);

}  // namespace quorvex
