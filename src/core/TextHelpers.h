// Small edits of field texts, and line-by-line reading of text files.
//
// The edits work on std::string, so unlike their fixed-buffer ancestors they can never write past
// a target; positions outside the text are clamped rather than trusted.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "platform/FileSystem.h"

namespace quorvex {

// Puts text into target at pos (0 <= pos <= target length; a larger pos appends).
void insertString(std::string& target, std::string_view text, std::size_t pos);

// Removes n characters of target starting at pos; what lies beyond the end is not there to
// remove.
void deleteChars(std::string& target, std::size_t pos, std::size_t n);

// Puts count characters of source, starting at sourceStart, into target at targetPos.
void insertSubstring(std::string& target, std::string_view source, std::size_t targetPos,
                     std::size_t sourceStart, std::size_t count);

// The number at the start of a text: blanks skipped, an optional sign, then decimal digits up
// to the first other character; 0 without digits. Only the low 16 bits are kept, as a 16-bit
// number keeps them: callers read the result as signed or unsigned.
std::uint16_t leadingNumber16(std::string_view text);

// The position of the first c in text from `from` on, or text's length when there is none. Many
// characters at a time, inline: the formatting looks for backslashes in stretches too short for
// a call to pay.
inline std::size_t findChar(std::string_view text, std::size_t from, char c) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen at a time where the processor compares them at once; in a text of sixteen or more,
  // the last few are looked at in the sixteen that end the text.
  if (n >= 16) {
    const __m128i wanted = _mm_set1_epi8(c);
    auto hitsAt = [&](std::size_t at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    };
    for (; i + 16 <= n; i += 16) {
      if (const unsigned hits = hitsAt(i)) {
        return i + static_cast<std::size_t>(std::countr_zero(hits));
      }
    }
    if (i >= n) return n;
    const unsigned hits = hitsAt(n - 16) >> (i - (n - 16));
    return hits ? i + static_cast<std::size_t>(std::countr_zero(hits)) : n;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    w ^= pattern;
    // The lowest high bit set marks the first byte that was c.
    const std::uint64_t found = (w - kOnes) & ~w & kHighs;
    if (found) return i + static_cast<std::size_t>(std::countr_zero(found) >> 3);
  }
  for (; i < n; ++i) {
    if (p[i] == c) return i;
  }
  return n;
}

// Reads a text file the way a text-mode stream does: a carriage return before a line feed is
// dropped, so files with either line ending read alike.
class TextFileReader {
 public:
  explicit TextFileReader(std::unique_ptr<File> file) : file_(std::move(file)) {}
  bool isOpen() const { return file_ != nullptr; }
  // The next character; -1 at the end of the file or on an error.
  int get();

 private:
  bool fill();
  std::unique_ptr<File> file_;
  std::vector<char> buffer_;
  std::size_t next_ = 0;
  bool ended_ = false;
};

// Reads one line of at most n - 1 characters into line (the read stops after a line feed, which
// is then removed). False at the end of the file, when no character is left to read.
bool readLine(std::string& line, std::size_t n, TextFileReader& file);

}  // namespace quorvex
