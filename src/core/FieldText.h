// What a field's text may hold besides fitting its capacity: no control characters. Every byte of
// a field is a Windows-1252 character by construction (the five bytes the code page leaves
// undefined are the C1 controls of the same value, which the OEM conversion needs as partners),
// so a control character here is a C0 control (0x00-0x1F) or DEL (0x7F). Line breaks and tabs
// are control characters too: a field is one line of text.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

inline bool isControlCharacter(unsigned char c) { return c < 0x20 || c == 0x7F; }

// True when any byte of the text is a control character.
bool hasControlCharacter(std::string_view text);

// The text with every tab made a blank and every other control character left out.
std::string withoutControlCharacters(std::string_view text);

}  // namespace quorvex
