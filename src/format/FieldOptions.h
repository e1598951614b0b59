// The options a template code may carry in braces right after it: "\L{s7/6}" writes the authors
// with spaced initials and cuts a list of seven or more to six and "et al.", "\Pa{ed}" writes the
// pages in full with an en dash, "\T{t}" the title in title case, "\V{v}" and "\V{i}" the volume
// and the issue of a volume field such as 269(14), and "\s{}" an s after a list of two names or
// more ("Ed\s{}." for Ed. or Eds.). A code without braces is formatted as it always was; these are
// the forms a style imported from the Citation Style Language needs.
//
// Texts are Windows-1252, as the reference's fields are.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// The most characters between the braces of a code's options; a brace with no closing one within
// them is ordinary text.
inline constexpr std::size_t kCodeOptionsMost = 24;

// The options that follow position `at` of a template ("{...}" there), without the braces, and
// how many template characters they take; nothing (0) when no options stand there.
struct CodeOptions {
  std::string_view text;
  std::size_t length = 0;
};
CodeOptions codeOptionsAt(std::string_view templateText, std::size_t at);

// How a list of names is written. Every name of the field is "Family Initials" (the initials its
// last word); a name whose last word is not initials (an organisation, a one-word name, "et al")
// is written whole in every form.
struct NameListOptions {
  char form = 'A';  // 'A' Family Initials, 'L' Family, Initials, 'F' Initials Family, '1' the
                    // first as 'L' and the others as 'F'
  int initials = -1;  // -1 as the style's periods say, 0 JA, 1 J.A., 2 J. A.
  bool hyphenatedInitials = true;   // J-P keeps its hyphen (J.-P.); false: JP
  bool particlesAfterInitials = false;  // inverted names: "Berg, J. A. van der"
  char beforeLast = 0;  // the comma before the connector: 0 the code's rule, 'a' always,
                        // 'n' never, 'c' with three names or more
  int etAlMin = 0;      // a list of this many names or more is cut ...
  int etAlUseFirst = 1;  // ... to this many and "et al."
  bool commaBeforeEtAl = false;  // always; otherwise only after two names or more
};

// Reads the options of a name code (\A \L \F \1, and \E with a form letter among them):
//   A L F 1   the form (an author code's own letter is its default)
//   0 . s     initials bare, with periods, with periods and spaces
//   h         initials lose their hyphens
//   v         particles after the initials in inverted names
//   a n c     comma before the connector always, never, from three names
//   N/M       from N names, the first M and "et al."
//   ,         a comma before "et al." whatever comes before it
// Unknown characters are ignored.
NameListOptions readNameListOptions(char code, std::string_view options);

// Appends the names of an authors or editors field written as options say, the last one joined
// with the connector ("and", "&"; with none, by a comma like the others). Gives how many names
// the field holds.
std::size_t appendNameList(std::string& out, std::string_view field, const NameListOptions& options,
                           std::string_view connector, std::uint8_t addPeriods);

// Appends a pages field with the options of "\Pa{...}":
//   e m 2 c   a range of numbers written in full (321-328), with only the digits that change
//             (321-8), with at least two of them (321-28), or as Chicago does
//   d         the hyphen of a range becomes an en dash
//   p         "p. " before one page, "pp. " before a range
void appendPages(std::string& out, std::string_view pages, std::string_view options);

// Straight quotes from `from` on made typographic, as CSL processors print them: an apostrophe
// becomes a right single quote, double quotes open and close with the double quotes, or with
// single ones when the text stands inside quotes of its own ("single"). The options q and Q of a
// code ask for it.
void makeQuotesTypographic(std::string& text, std::size_t from, bool single);

// The volume of a volume field ("269" of "269(14)") and its issue ("14"; nothing without one).
std::string_view volumePart(std::string_view volume);
std::string_view issuePart(std::string_view volume);

// Appends a text in the case an option asks for: 't' title case (English: every word capitalised
// but the short articles, conjunctions and prepositions; words holding capitals are left as they
// are), 's' sentence case, 'u' upper case, 'l' lower case, 'f' the first letter capitalised. Any
// other option leaves the text as it is.
void appendCased(std::string& out, std::string_view text, std::string_view options);

}  // namespace quorvex
