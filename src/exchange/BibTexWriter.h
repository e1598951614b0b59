// Writing references as BibTeX entries, in UTF-8:
//
//   @article{smith1994,
//     author = {Smith, J. A. and van der Berg, B.},
//     title = {{Growth of cells}},
//     journal = {J Biol Chem},
//     year = {1994},
//     volume = {269},
//     number = {14},
//     pages = {10345--52},
//     editor = {...},
//     publisher = {...},
//     keywords = {cells, growth}
//   }
//
// @article for a journal article and for an abstract (with note = {Abstract}), @book for a book
// (its journal field as the series). The title (and a series) is braced twice so that styles
// keep its capitals as the reference has them; a name the reference cannot split is braced whole;
// "et al" is "and others". Every field is LaTeX (BibTexLatex.h): the characters LaTeX reserves
// are escaped, the formatting codes are text styles. Keywords are separated by commas, or by
// semicolons when one of them holds a comma. Empty fields are left out.
#pragma once

#include <string>
#include <string_view>

#include "exchange/ExportedFields.h"

namespace quorvex {

void writeBibTexEntry(const ReferenceRecord& reference, std::string_view key,
                      const ExportOptions& options, std::string& out);

}  // namespace quorvex
