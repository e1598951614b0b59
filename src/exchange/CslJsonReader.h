// The reader of CSL JSON, the bibliographic data of citeproc, pandoc and Zotero: a JSON array of
// items (or one item alone), each an object with a type, a title, names as objects ("family",
// "given", "suffix", the particles, or a "literal" name), dates as "date-parts", "raw" or
// "literal", and the other variables as strings or numbers. The text is UTF-8 (or, when it is
// not, Windows-1252); its markup <i> <b> <sup> <sub> becomes the reference's formatting codes.
//
// What becomes of the items:
//   type   article-journal, article, paper-conference, chapter, entry and the other parts of a
//          larger work: a journal article (the container in the journal field); book, thesis,
//          report and the other whole works: a book; "note": "Abstract" (or that genre) makes
//          it an abstract
//   title, author, editor, container-title (else container-title-short, journalAbbreviation;
//   for a book collection-title), volume, issue, page (else page-first), issued (its year),
//   publisher, keyword (separated by semicolons, or else by commas).
// Any other variable is left out and counted in the report (the id too: an export makes its
// own keys). An item that is not an object, or whose variables are not of their kinds (an
// author that is not a list of names), is skipped and reported with its line. Text that is not
// JSON ends the reading there, except that in a file written one item after another at the same
// indentation the reading goes on at the next item.
#pragma once

#include <string_view>

#include "exchange/ImportedReference.h"

namespace quorvex {

ImportReport readCslJson(std::string_view bytes, const ReferenceSink& sink);

}  // namespace quorvex
