// The two 8-bit character sets of the program and the conversions between them and UTF-8.
//
// References are held in memory in Windows-1252 ("ANSI"); the database files, the output files
// and MEDLINE files hold the same text in code page 437 ("OEM"). The OEM<->ANSI conversion is one
// byte for one byte and a bijection over 0x80-0xFF: characters present in both sets map to each
// other, the others are paired so that a round trip never loses a byte. Bytes below 0x80 are the
// same in both.
//
// UTF-8 is what the terminal, the desktop widgets and other programs' files speak. Here are the
// one table of Windows-1252, the one UTF-8 encoder and decoder, and the strict conversion from
// UTF-8, which refuses text that Windows-1252 cannot hold (the edges: a typed text, a command-line
// argument); the lenient one, which an import uses and which writes the nearest text the code
// page holds, is exchange/ImportedText's appendUtf8AsNearestAnsi, built on these.
//
// Files that people read in code page 437 (a bibliography's text file, a Word or PC-Write file)
// take the readable form instead of the round trip's: a character 437 lacks becomes the nearest
// text it has (see appendAnsiAsReadableOem).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

unsigned char ansiToOem(unsigned char c);
unsigned char oemToAnsi(unsigned char c);
// The same as tables of all 256 bytes, for loops that convert a few characters at a time.
extern const std::array<unsigned char, 256> kAnsiToOemBytes;
extern const std::array<unsigned char, 256> kOemToAnsiBytes;

// The position of the first byte from 0x80 up, or length when the text is ASCII (which both
// character sets and UTF-8 write alike, so most texts need no conversion at all).
std::size_t asciiPrefix(const char* text, std::size_t length);
inline bool allAscii(std::string_view text) {
  return asciiPrefix(text.data(), text.size()) == text.size();
}

// Converts a whole text in place or as a copy.
void ansiToOemInPlace(std::string& text);
void ansiToOemInPlace(char* text, std::size_t length);
void oemToAnsiInPlace(char* text, std::size_t length);
std::string ansiToOem(std::string_view text);
std::string oemToAnsi(std::string_view text);
// The same for a few bytes at a time (a field, a column), inline: sixteen or eight at a time,
// as they are while they are ASCII, otherwise through the table. to and from must not overlap.
inline void copyOemAsAnsi(char* to, const char* from, std::size_t length) {
  auto convert = [&](std::size_t k, std::size_t n) {
    for (std::size_t end = k + n; k < end; ++k) {
      to[k] = static_cast<char>(kOemToAnsiBytes[static_cast<unsigned char>(from[k])]);
    }
  };
  std::size_t k = 0;
#if defined(__SSE2__)
  if (length >= 16) {
    for (; k + 16 <= length; k += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
      if (_mm_movemask_epi8(chunk) != 0) {
        convert(k, 16);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), chunk);
      }
    }
    if (k == length) return;
    // The last few: the sixteen that end the text again, when they are ASCII.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16));
    if (_mm_movemask_epi8(last) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16), last);
    } else {
      convert(k, length - k);
    }
    return;
  }
#endif
  for (; k + 8 <= length; k += 8) {
    std::uint64_t w;
    std::memcpy(&w, from + k, sizeof w);
    if (w & 0x8080808080808080ull) {
      convert(k, 8);
    } else {
      std::memcpy(to + k, &w, sizeof w);
    }
  }
  convert(k, length - k);
}

// Copies length bytes from from to to (which may be the same place), converting them.
void oemToAnsiCopy(char* to, const char* from, std::size_t length);
void ansiToOemCopy(char* to, const char* from, std::size_t length);

// Windows-1252 as code page 437 text for reading, added to the end of out. A character 437 has
// is its 437 byte, as ansiToOem gives it; one it lacks becomes the nearest readable text 437
// has, as a best-fit conversion gives it: a letter without the accent 437 lacks (Ø O, ø o,
// Ã A, Š S, Ž Z, ý y), Œ OE, œ oe, Þ TH, þ th, € EUR, ‚ „ ‘ ’ “ ” the plain quotes and comma,
// ‹ › < >, – — -, … ..., † +, ‡ ++, ‰ o/oo, • the bullet operator, ™ (TM), © (C), ® (R),
// ¹ ³ 1 3, ¾ 3/4, × x, the spacing accents ˆ ˜ ¨ ´ ¸ ¯ as ^ ~ " ' , -, ¦ |, § S, ¶ P; the soft
// hyphen, which shows only where a line breaks, is left out, and the five bytes Windows-1252
// leaves undefined, and ¤, become '?'. Unlike ansiToOem this loses characters: it is for text
// that is read, never for text that is read back.
void appendAnsiAsReadableOem(std::string& out, std::string_view ansi);
std::string ansiToReadableOem(std::string_view ansi);

// The Unicode character of a Windows-1252 byte. Every byte has one: the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value.
char32_t ansiToUnicode(unsigned char c);
// The Windows-1252 byte of one Unicode character, the other way round (the C1 controls of the
// five undefined bytes give those bytes back); nullopt when the code page lacks it.
std::optional<unsigned char> unicodeToAnsi(char32_t cp);

// Appends a character (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// The code point of the well-formed UTF-8 sequence at the start of text and its length; length
// 0 when there is none there (an overlong form, a surrogate, a sequence cut short, a stray byte).
struct DecodedCharacter {
  char32_t cp = 0;
  std::size_t length = 0;
};
DecodedCharacter decodeUtf8(std::string_view text);
// True when the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// Windows-1252 to UTF-8, each byte its character (ansiToUnicode), so this never fails.
std::string ansiToUtf8(std::string_view ansi);
// The same, added to the end of out.
void appendAnsiAsUtf8(std::string& out, std::string_view ansi);

// The strict conversion: UTF-8 to Windows-1252 with every character kept as it is; nullopt when
// the text is not well-formed UTF-8 or holds a character Windows-1252 cannot hold.
std::optional<std::string> utf8ToAnsiExactly(std::string_view utf8);

// The Windows ANSI case mapping: ASCII letters and the accented letters of Windows-1252.
unsigned char ansiToLower(unsigned char c);
unsigned char ansiToUpper(unsigned char c);

}  // namespace quorvex
