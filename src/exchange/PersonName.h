// Names of people between the reference's form and the forms of other programs' files.
//
// The reference writes a person surname first with the initials as the last word: "Smith JA",
// "van der Berg B", "García-López J", "Smith Jr JA" (a suffix before the initials, so that the
// formatting engine, which takes the last word for the initials, keeps it with the surname). A
// name whose last word is not initials ("World Health Organization") is written as it stands.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// A name taken apart.
struct PersonName {
  std::string family;    // with its particles: "van der Berg"
  std::string given;     // "J. A." (for writing) or "John Adam" (as read)
  std::string suffix;    // "Jr", "III"
  bool literal = false;  // not in parts: an organisation, or a form the reference cannot split
  std::string whole;     // for a literal name, the name
};

// The initials of given names, in UTF-8: "John Adam" gives "JA", "Jean-Pierre" "JP", "j. a."
// "JA"; initials joined by a hyphen keep it: "J.-P." and "J-P" give "J-P".
std::string initialsOf(std::string_view given);

// The reference's form of a name in parts (UTF-8): family, then the suffix, then the initials.
std::string recordName(std::string_view family, std::string_view given, std::string_view suffix);

// A name of the reference (Windows-1252) taken apart for writing, the initials given with
// periods: "van der Berg JA" gives family "van der Berg" and given "J. A."; "Smith Jr JA" and
// "Smith JA Jr" give the suffix "Jr". A name of one word is a family name alone; a name whose
// last word is not initials is a literal.
PersonName splitRecordName(std::string_view ansi);

// A name of the reference (Windows-1252) as the reference writes it: the initials without
// periods, a suffix between the surname and the initials ("Smith JA Jr" and "Smith J. A. Jr"
// give "Smith Jr JA"); a literal name as it stands.
std::string canonicalRecordName(std::string_view ansi);

}  // namespace quorvex
