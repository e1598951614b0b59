// The MEDLINE layout the export writes: one record per reference, a blank line and a sequence
// number before it, then tagged lines in this order — AU (one per author), TI, MH (one per
// keyword), SO ("journal year; volume:pages"), DP, TA (the journal in capitals), PG, IP (only
// when the volume holds an issue in parentheses) and VI. The title, source and TA lines wrap at
// 80 characters onto continuation lines that begin with six blanks. The import reads this layout
// back as layout 1.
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
