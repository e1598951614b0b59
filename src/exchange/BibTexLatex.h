// The LaTeX of BibTeX field values, read into plain text and written from it.
//
// Reading understands what bibliographies hold: braces (left out), accents in every form
// ({\"u}, \"u, \"{u}, \'{\i}, \v{c}, \c c), the letters \ss \o \aa \ae \oe \l \i and their
// capitals, the escaped characters \& \% \$ \# \_ \{ \}, ~ as a blank, -- and --- as dashes,
// `` and '' as quotes, named symbols (\textendash, \S, \pounds, \ldots, \textdegree, ...), Greek
// letters (\alpha, $\Delta$), math with its superscripts and subscripts, and the text styles
// \textit \emph \textbf \underline \textsuperscript \textsubscript and {\it ...} {\bf ...}
// {\em ...}, which become the reference's formatting codes (\~ italic, \B bold, \_ underline, \^
// superscript, \S subscript) when codes are asked for. The TeX logos (\TeX, \LaTeX, \BibTeX,
// \METAFONT, ...) become their names; commands that only dress their argument (\url, \mbox,
// \textsc, ...) give the argument; macros a file defines in its @preamble are expanded. Any
// other command is kept as its name, never dropped, and counted. Where a command stood
// between two words, a blank stays between them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace quorvex {

// The longest text an expansion (of @string abbreviations, # joins or macros) makes of one
// value: far more than the longest field it can feed takes even when written in LaTeX, and small
// enough that no file can make a value grow without end.
inline constexpr std::size_t kLongestExpandedValue = 4096;

// Macros are expanded into macros this many levels deep at most.
inline constexpr int kDeepestMacro = 16;

// How much a whole file's expansions may still write, so that their work stays in proportion to
// the file: a few times its size, and a megabyte for the smallest files.
struct ExpansionBudget {
  std::size_t left = 0;
  explicit ExpansionBudget(std::size_t fileSize) : left(16 * fileSize + (1u << 20)) {}
  // Takes up to `wanted` characters; what it gives may be less.
  std::size_t take(std::size_t wanted) {
    const std::size_t given = wanted < left ? wanted : left;
    left -= given;
    return given;
  }
};

// The macros a file defines without arguments (\def\emdash{---}, \newcommand{\TUB}{TUGboat}):
// name without its backslash, and body.
using LatexMacros = std::map<std::string, std::string, std::less<>>;

// Adds the macros that a @preamble's LaTeX defines without arguments; those with arguments are
// left alone (their uses are kept as names).
void collectLatexMacros(std::string_view preamble, LatexMacros& macros);

// What reading one value met beyond plain LaTeX, for the import's report.
struct LatexReading {
  const LatexMacros* macros = nullptr;  // the file's, if any
  ExpansionBudget* budget = nullptr;    // the file's; without one, macros are not expanded
  std::size_t unknown = 0;              // commands kept as their names
  std::string unknownNames;             // the first few, "\foo, \bar"
  bool shortened = false;               // an expansion stopped at its limit
};

// Appends the plain text of a LaTeX value (UTF-8 in and out), with the reference's formatting
// codes for text styles when `codes` is set. `reading`, when given, supplies the file's macros
// and gathers what the report is to say.
void appendLatexAsText(std::string_view latex, std::string& out, bool codes,
                       LatexReading* reading = nullptr);

// Appends a Windows-1252 field text as a BibTeX value's LaTeX (UTF-8): the characters LaTeX
// gives a meaning to escaped (\& \% \$ \# \_ \{ \} \textasciitilde{} \textasciicircum{}
// \textbackslash{}), and the formatting codes as \textit{...} \textbf{...} \underline{...}
// \textsuperscript{...} \textsubscript{...}, or left out when `removeCodes` is set. Braces stay
// balanced whatever the text.
void appendTextAsLatex(std::string_view ansi, std::string& out, bool removeCodes);

}  // namespace quorvex
