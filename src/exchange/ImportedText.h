// Text from another program's file on its way into a reference field: Unicode in, Windows-1252
// out, with every character the code page cannot hold replaced by the nearest text it can, and
// counted, so that an import can say exactly what it changed.
//
// What becomes of a character Windows-1252 lacks:
//   - a Latin letter with a mark the code page does not have keeps the marks it can and loses
//     the rest (ő č ș ễ become o c s ê; Ł ł Đ đ ı become L l D d i);
//   - a letter followed by a combining mark is joined with it (u and U+0308 make ü); a mark
//     that cannot be joined is left out;
//   - a Greek letter standing alone is spelled out (α alpha, Δ Delta), except μ, which is the
//     micro sign µ; each letter of a Greek word (two or more together) becomes "?";
//   - dashes, hyphens and minus signs become "-", the Unicode spaces a blank, ≤ and ≥ "<=" and
//     ">=", arrows "->", "<-" and "<->", the ligatures ﬁ and ﬂ "fi" and "fl";
//   - control characters and the invisible format characters (zero-width spaces, direction
//     marks, the byte order mark) are left out;
//   - any other character becomes "?".
// Runs of white space (blanks, tabs, line breaks) become one blank: a field is one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/CodePage.h"

namespace quorvex {

// What a conversion changed: how many characters, and the first few as "ł→l, α→alpha".
struct CharacterChanges {
  std::size_t count = 0;
  std::string examples;  // UTF-8

  void note(char32_t from, std::string_view toAnsi);
};

// The lenient conversion: appends a UTF-8 text to a Windows-1252 field text, every character
// the code page lacks written as the nearest text it holds (above), never failing. White space
// at the start of the field, and after a blank already there, is left out; a blank may remain at
// the end, for the caller to trim. Bytes that are not well-formed UTF-8 count as "?". With
// `spellOutGreek` false (for names), no Greek letter is spelled out: each is "?".
void appendUtf8AsNearestAnsi(std::string_view utf8, std::string& ansi, CharacterChanges& changes,
                             bool spellOutGreek = true);

// Appends one character. With `oneLine` false, white space and control characters go over as
// they are (for a reader that looks at them itself), and only the characters Windows-1252
// lacks are mapped.
void appendCharacterAsAnsi(char32_t cp, std::string& ansi, CharacterChanges& changes,
                           bool oneLine = true);

// The letter a base letter and a combining mark make (e and U+0301 make é); 0 when there is
// none. The dotless i takes marks as i does.
char32_t composeLetter(char32_t base, char32_t mark);

// A file's bytes as UTF-8: a UTF-8 byte order mark is dropped; a file that is not well-formed
// UTF-8 throughout is taken as Windows-1252, which is what older programs wrote. `converted`
// tells which. Lines end in LF or CR LF: a CR alone (old Macintosh files) is made a LF, so the
// text keeps its length. `scratch` holds the text when it had to be changed.
std::string_view fileTextAsUtf8(std::string_view bytes, std::string& scratch, bool& converted);

// Trims blanks from both ends of a field text.
void trimBlanks(std::string& ansi);

}  // namespace quorvex
