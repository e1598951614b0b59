// The citation keys of an export to BibTeX, CSL JSON or RIS: the names by which a LaTeX or
// Markdown document cites a reference ("smith1994").
//
// A key is the first author's surname in small ASCII letters (accents dropped, particles, blanks
// and hyphens run together: "van der Berg" gives "vanderberg", "Müller" "muller"), then the year
// ("nd" when there is none): "vanderberg1994". References without authors take the first word
// of the title that is not an article. References that share a key are told apart by a letter
// after it, given in the order of their reference numbers: the first keeps the plain key, the
// next ones get b, c, ... z, then ba, bb, ... So a reference keeps its key when references are
// added to the database later, and the keys of one set of references never depend on the order
// in which they are written. Keys hold only a-z and 0-9, which every format takes as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ReferenceRecord.h"

namespace quorvex {

// The key of a reference before it is told apart from others: from the authors, year and title
// as the reference holds them (Windows-1252).
std::string citationKeyStem(std::string_view authors, std::string_view year,
                            std::string_view title);

class CitationKeys {
 public:
  // Names a reference that is to be written; a number named twice counts once.
  void add(std::uint16_t number, const ReferenceRecord& reference);
  void add(std::uint16_t number, std::string stem);
  // Gives every reference named its key. Call once, after the last add.
  void assign();
  // The key of a reference named; empty for one that was not.
  const std::string& key(std::uint16_t number) const;

 private:
  std::vector<std::pair<std::uint16_t, std::string>> stems_;
  std::unordered_set<std::uint16_t> named_;
  std::unordered_map<std::uint16_t, std::string> keys_;
};

}  // namespace quorvex
