// The author lists of a citation: the authors field (names separated by commas, each written
// last name first with the initials as its last word, "Smith JA, Jones B") rewritten for one of
// the author codes of a template.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// The list for code 'A' (the field as stored), 'F' (initials first), 'L' (last name first, with a
// comma after it) or '1' (the first name as 'L', the others as 'F'). The last name is joined
// with connectorString (a space and the style's connector, " and"). With addPeriods 1 every
// letter of the initials gets a period. An empty field gives an empty list; any other code joins
// the names as they stand.
std::string formatAuthors(char code, std::string_view authors, std::string_view connectorString,
                          std::uint8_t addPeriods);

// The same list added to the end of out, with the room it needs on the way kept in scratch for
// the next list (a bibliography makes one for every citation).
struct AuthorScratch {
  std::string periods;
  std::vector<char> marks;
  std::vector<std::string_view> names;
};
void appendAuthors(std::string& out, char code, std::string_view authors,
                   std::string_view connectorString, std::uint8_t addPeriods,
                   AuthorScratch& scratch);

// The names of an authors field: the pieces between its commas with their leading spaces removed.
// Empty pieces (two commas in a row, a leading or trailing comma) are skipped; a piece of spaces
// gives an empty name.
std::vector<std::string> splitNames(std::string_view authors);

}  // namespace quorvex
