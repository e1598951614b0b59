// Writing references as CSL JSON, in UTF-8: one array, one item a line.
//
//   [
//     {"id": "smith1994", "type": "article-journal", "title": "Growth of cells",
//      "author": [{"family": "Smith", "given": "J. A."}], "container-title": "J Biol Chem",
//      "volume": "269", "issue": "14", "page": "10345-52", "issued": {"date-parts": [[1994]]},
//      ...}
//   ]
//
// The type is article-journal (with "note": "Abstract" for an abstract) or book (its journal
// field as collection-title); the year is a date of one part, or a literal date when it is not
// a number; names the reference cannot split are literal names, and "et al" is the literal name
// "et al.". The formatting codes become
// CSL's markup <i> <b> <sup> <sub> (underlining, which CSL lacks, is left out). Keywords are
// one string, separated by commas, or by semicolons when one of them holds a comma. Empty fields
// are left out.
#pragma once

#include <string>
#include <string_view>

#include "exchange/ExportedFields.h"

namespace quorvex {

// The start of the file; then writeCslJsonItem for each reference (first says whether it is
// the first); then writeCslJsonEnd.
void writeCslJsonStart(std::string& out);
void writeCslJsonItem(const ReferenceRecord& reference, std::string_view key,
                      const ExportOptions& options, bool first, std::string& out);
void writeCslJsonEnd(std::string& out);

}  // namespace quorvex
