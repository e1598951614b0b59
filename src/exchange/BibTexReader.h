// The reader of BibTeX and BibLaTeX files: entries such as @article{key, author = {...}, ...},
// with values in braces or quotes, numbers, @string abbreviations and the predefined month names,
// values joined with #, @comment and @preamble passed over, and cross-references (crossref)
// filled in from the entry they name. The file is UTF-8 or, when it is not, Windows-1252; its
// LaTeX is read into plain text (BibTexLatex.h).
//
// What becomes of the entries:
//   @article, and any entry with a journal     a journal article; "note = {Abstract}" makes it
//                                              an abstract
//   @inproceedings @incollection @inbook (with a booktitle) @conference @inreference
//                                              a journal article whose journal is the book
//   @book @proceedings @collection @thesis @phdthesis @mastersthesis @techreport @report
//   @manual @booklet @misc @online @unpublished and the rest
//                                              a book
// and of the fields: title; author ("and"-separated, "Last, First", "von Last, Jr, First" and
// "First von Last" written "Surname Initials"; "and others" as "et al"); journal or
// journaltitle (for a part of a book, booktitle; for a book, series); volume, with number or
// issue in parentheses; pages; year, else date; editor; publisher, else institution, school or
// organization; keywords (separated by semicolons, or else by commas). Any other field is left
// out and counted in the report.
//
// An entry that cannot be read (a missing brace, comma or equals sign, a value that does not
// end) is skipped and reported with its line; reading goes on at the next line that begins
// with @.
#pragma once

#include <string_view>

#include "exchange/ImportedReference.h"

namespace quorvex {

ImportReport readBibTex(std::string_view bytes, const ReferenceSink& sink);

}  // namespace quorvex
