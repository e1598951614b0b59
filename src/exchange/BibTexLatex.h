// The LaTeX of BibTeX field values, read into plain text and written from it.
//
// Reading understands what bibliographies hold: braces (left out), accents in every form
// ({\"u}, \"u, \"{u}, \'{\i}, \v{c}, \c c), the letters \ss \o \aa \ae \oe \l \i and their
// capitals, the escaped characters \& \% \$ \# \_ \{ \}, ~ as a blank, -- and --- as dashes,
// `` and '' as quotes, named symbols (\textendash, \S, \pounds, \ldots, \textdegree, ...), Greek
// letters (\alpha, $\Delta$), math with its superscripts and subscripts, and the text styles
// \textit \emph \textbf \underline \textsuperscript \textsubscript and {\it ...} {\bf ...}
// {\em ...}, which become the reference's formatting codes (\~ italic, \B bold, \_ underline, \^
// superscript, \S subscript) when codes are asked for. An unknown command is left out and its
// argument read as text.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// Appends the plain text of a LaTeX value (UTF-8 in and out), with the reference's formatting
// codes for text styles when `codes` is set.
void appendLatexAsText(std::string_view latex, std::string& out, bool codes);

// Appends a Windows-1252 field text as a BibTeX value's LaTeX (UTF-8): the characters LaTeX
// gives a meaning to escaped (\& \% \$ \# \_ \{ \} \textasciitilde{} \textasciicircum{}
// \textbackslash{}), and the formatting codes as \textit{...} \textbf{...} \underline{...}
// \textsuperscript{...} \textsubscript{...}, or left out when `removeCodes` is set. Braces stay
// balanced whatever the text.
void appendTextAsLatex(std::string_view ansi, std::string& out, bool removeCodes);

}  // namespace quorvex
