// What a reference field may hold. A field is one line of printable Windows-1252 text no longer
// than its capacity allows. Tabs, line breaks and the other control characters are refused: in
// the word-processor file they would become page breaks and function codes, and in the text
// file and the list windows they would break the lines. Every way text reaches a field from
// outside (the command line, the editor, import, paste) asks the same question here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// True for the control characters of Windows-1252: 0x00-0x1F, 0x7F, and the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which only C1 control characters reach.
bool isControlCharacter(unsigned char ansi);

struct FieldTextProblem {
  enum class Kind {
    UnknownField,      // the letter names no stored field
    ControlCharacter,  // `character` at `position` is a control character
    TooLong,           // the text is longer than the `most` characters the field holds
  };
  Kind kind;
  std::size_t position = 0;
  unsigned char character = 0;
  std::size_t most = 0;
};

// Why a Windows-1252 text cannot be stored in the field of the letter (T A J V G Y C E P K);
// nullopt when it can. A control character is reported before the length, at its first place.
std::optional<FieldTextProblem> fieldTextProblem(char letter, std::string_view ansi);

// True when any byte of the text is a control character.
bool hasControlCharacter(std::string_view text);

// The text with every tab made a blank and every other control character left out: for text
// from a file, which is to be stored as far as it can be.
std::string withoutControlCharacters(std::string_view text);

// The problem in words, naming the field: "the title (T) holds a tab; ...". The text is the one
// the problem was found in.
std::string describeFieldTextProblem(char letter, std::string_view ansi,
                                     const FieldTextProblem& problem);

}  // namespace quorvex
