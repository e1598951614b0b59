// Writing references as RIS records, in UTF-8 with CR LF line ends:
//   TY  - JOUR (ABST for an abstract, BOOK for a book)
//   ID  - the citation key
//   AU  - one line per author, "Smith, J. A." (a name the reference cannot split as it stands;
//         "et al" as "et al.")
//   TI  - the title
//   JO  - the journal (T3 for a book: its series)
//   PY  - the year
//   VL  - the volume, IS the issue in its parentheses
//   SP  - the first page, EP the last
//   ED  - one line per editor
//   PB  - the publisher
//   KW  - one line per keyword
//   ER  -
// with an empty line after each record. Empty fields are left out. RIS has no markup: the
// formatting codes are left out.
#pragma once

#include <string>
#include <string_view>

#include "exchange/ExportedFields.h"

namespace quorvex {

void writeRisReference(const ReferenceRecord& reference, std::string_view key,
                       const ExportOptions& options, std::string& out);

}  // namespace quorvex
