// What every fuzz harness shares: cutting one input into the parts a harness needs, reading
// option bytes from it, and failing loudly when a property does not hold.
//
// An input is its parts joined by kSeparator: "options#QF#first file#QF#second file". The last
// part a harness asks for takes the rest of the input, separators and all, so a file that happens
// to hold the separator still arrives whole there. Parts that are missing are empty, and missing
// option bytes are 0, so every input means something.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::fuzz {

inline constexpr std::string_view kSeparator = "#QF#";

// The first `count` parts of an input; the last one holds everything after the count - 1st
// separator.
inline std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size,
                                                std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

// Option bytes, read by index; 0 past the end.
class Options {
 public:
  explicit Options(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t byte(std::size_t i) const {
    return i < bytes_.size() ? static_cast<std::uint8_t>(bytes_[i]) : 0;
  }
  bool bit(std::size_t i) const { return (byte(i / 8) >> (i % 8)) & 1; }
  std::uint16_t word(std::size_t i) const {
    return static_cast<std::uint16_t>(byte(i) | (byte(i + 1) << 8));
  }

 private:
  std::string_view bytes_;
};

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// A strict UTF-8 check of our own: shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A property that must hold for every input: when it does not, say which and abort, which the
// fuzzer and the corpus replay both count as a failure.
[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::abort();
}

}  // namespace quorvex::fuzz

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) ::quorvex::fuzz::propertyFailed(#condition, __FILE__, __LINE__); \
  } while (false)
