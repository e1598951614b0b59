#include "core/FieldText.h"

#include <algorithm>

namespace quorvex {

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); });
}

std::string withoutControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      out.push_back(' ');
    } else if (!isControlCharacter(static_cast<unsigned char>(c))) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace quorvex
