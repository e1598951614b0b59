// The ten texts of one reference, seen where they lie: in a stored record of the reference file
// (code page 437, not yet converted) or in a record in memory (Windows-1252). A caller that
// looks at only a few characters of a few fields -- a list line, a search, a sort key -- takes
// them from here and converts only what it keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/CodePage.h"
#include "core/ReferenceRecord.h"

namespace quorvex {

// The index of a stored field's letter in fieldLetters; -1 for any other letter.
constexpr int fieldIndex(char letter) {
  for (int i = 0; i < static_cast<int>(fieldLetters.size()); ++i) {
    if (fieldLetters[static_cast<std::size_t>(i)] == letter) return i;
  }
  return -1;
}

struct RecordTexts {
  std::array<std::string_view, 10> field;  // by index in fieldLetters
  bool oem = false;                        // as stored (code page 437); otherwise Windows-1252

  // The texts of a record in memory.
  static RecordTexts of(const ReferenceRecord& ref) {
    RecordTexts texts;
    for (std::size_t i = 0; i < texts.field.size(); ++i) texts.field[i] = ref.text(fieldLetters[i]);
    return texts;
  }

  std::string_view operator[](char letter) const { return field[fieldIndex(letter)]; }

  // Copies at most `most` characters of field i to out in Windows-1252; how many it copied.
  std::size_t ansi(int i, char* out, std::size_t most) const {
    std::string_view text = field[static_cast<std::size_t>(i)].substr(0, most);
    if (oem) {
      copyOemAsAnsi(out, text.data(), text.size());
    } else if (!text.empty()) {
      std::char_traits<char>::copy(out, text.data(), text.size());
    }
    return text.size();
  }
};

}  // namespace quorvex
