// The reader of RIS files, the tagged format of reference managers and publishers' sites: one
// field per line ("AU  - Smith, John A."), a record from its TY line to its ER line, in UTF-8
// (with or without a byte order mark) or, in a file that is not UTF-8, Windows-1252. Lines may
// end in CR LF, LF or CR alone.
//
// What becomes of the tags:
//   TY          the citation type: ABST an abstract; BOOK, EBOOK, EDBOOK, THES, RPRT, UNPB and
//               the other whole works a book; JOUR, CHAP, CONF and everything else a journal
//               article (a chapter or a paper in proceedings has its book in the journal field)
//   TI T1       the title (BT for a book without either)
//   AU A1       the authors, "Smith, John A." written "Smith JA"
//   A2 ED       the editor
//   JF JO T2 JA J2 J1 BT
//               the journal: the first of them the record has, in this order (for a chapter or
//               a paper in proceedings T2 and BT come first; for a book, its series: T2 or T3)
//   PY Y1 DA    the year: the first four-digit number of the first of them
//   VL IS       the volume, with the issue in parentheses: "112(2)"
//   SP EP       the pages, "SP-EP" (SP alone when it holds a range)
//   KW          the keywords, one per line
//   PB          the publisher
// Any other tag is left out and counted in the report (but for ID: citation keys are not kept,
// an export makes its own). A line without a tag inside a record
// continues the line before it. A record with no field the reference keeps, and lines with
// tags before a record's TY, are skipped and reported with their line.
#pragma once

#include <string_view>

#include "exchange/ImportedReference.h"

namespace quorvex {

ImportReport readRis(std::string_view bytes, const ReferenceSink& sink);

}  // namespace quorvex
