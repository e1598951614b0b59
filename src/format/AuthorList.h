// The author lists of a citation: the authors field (names separated by commas, each written
// last name first with the initials as its last word, "Smith JA, Jones B") rewritten for one of
// the author codes of a template.
//
// A name whose last word is not initials is one surname: an organisation ("World Health
// Organization"), a one-word name ("Aristotle"), "et al". It is written as it stands by every
// code, gets no periods, and stops no rewriting of the names after it.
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
// the names as they stand. A name without a space is left as it stands and, with 'F' and '1',
// so are the names after it.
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

// True for a Windows-1252 word that is written initials: capitals, with hyphens or periods
// between them ("JA", "J-P", "J.A."), at most six letters.
bool isInitialsWord(std::string_view ansi);

// True when a name of the authors field is one surname to be written as it stands: its last word
// (trailing spaces aside; the whole name when it has no space) is not initials.
bool isWholeName(std::string_view name);

}  // namespace quorvex
