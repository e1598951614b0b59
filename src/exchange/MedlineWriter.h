// The MEDLINE layout the export writes: one record per reference, a blank line and a sequence
// number before it, then tagged lines in this order — AU (one per author), TI, MH (one per
// keyword), SO ("journal year; volume:pages", or the journal alone when the year is no year
// from 1000 to 2999), DP (the year), TA (the journal), PG (the pages), IP (only when the volume
// is a number and an issue in parentheses, "269(14)") and VI (the number, or else the volume
// whole). The title, source and TA lines wrap at 80 characters onto continuation lines that
// begin with six blanks.
//
// The import reads it back as layout 4 with every field as it was, but for what no MEDLINE
// reader keeps: blanks and hyphens that begin a field or a keyword, blanks that end one, the
// periods that end a title, author lists written other than "Smith JA, Jones B" and keywords
// other than "Cells; Growth" (they come back in those forms), and keywords past 368
// characters. Layout 1, which reads only the SO line, loses besides: a journal holding a year
// ("Meeting, 2005. Digest") is cut before it, a volume at a ":" and pages at a "." ("G6.27",
// "n.p."), and without a year the volume and pages.
//
// These functions work in Windows-1252 with line feeds; the export file converts both.
#pragma once

#include <string>
#include <string_view>

#include "core/ReferenceRecord.h"
#include "exchange/ExportedFields.h"

namespace quorvex {

// The export's two options (exportKeywordsAllCaps, exportRemoveCodes), as every format takes them.
using MedlineExportOptions = ExportOptions;

// Strips the formatting codes from the start of a field: while the first backslash is followed
// by B, _, ~, S or ^ (bold, underline, italic, subscript, superscript), or ends the
// field, it goes with that character. The first backslash followed by anything else stops it,
// and it and every later backslash stay.
void removeFormattingCodes(std::string& field);

// Appends a line, wrapped: a line longer than 80 characters (74 for a piece that begins with a
// blank) is broken at its last blank within the limit; every piece after the first begins with
// that blank and is written after five more, so continuation lines begin with six blanks. A word
// too long for the limit is not cut: the line breaks at the first blank after it. No piece is
// only blanks, and the first holds more than its first tagLength characters (the tag).
void writeWrappedLine(std::string_view line, std::string& out, std::size_t tagLength = 0);

// Appends the record of a reference, numbered `sequence`.
void writeMedlineReference(const ReferenceRecord& ref, unsigned sequence,
                           const MedlineExportOptions& options, std::string& out);

}  // namespace quorvex
