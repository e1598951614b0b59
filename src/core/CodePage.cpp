/*
 * Converts text between Windows-1252 (ANSI), code page 437 (OEM) and UTF-8, and changes the case
 * of ANSI letters. Two hand-written tables and a list of readable substitutes are the source; the
 * inverse, UTF-8 and readable tables are computed from them at compile time, so a change to a
 * source table carries through. The string converters share one pattern: asciiPrefix finds a
 * stretch of ASCII that can be copied as it is, then the bytes from 0x80 up go through a table or
 * the UTF-8 decoder. ANSI to OEM and back loses nothing, whereas the readable form is one-way.
 * Nothing here changes after start-up.
 */
#include "core/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {
namespace {

// ANSI byte 0x80 + i becomes OEM byte kAnsiToOem[i]. The 54 characters the two code pages share
// map to each other; the remaining ANSI bytes, in ascending order, take the remaining OEM bytes
// in ascending order.
constexpr std::array<unsigned char, 128> kAnsiToOem = {
    0x9E, 0xA9, 0xB0, 0x9F, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC,
    0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC,
    0xFF, 0xAD, 0x9B, 0x9C, 0xCD, 0x9D, 0xCE, 0xCF, 0xD0, 0xD1, 0xA6, 0xAE, 0xAA, 0xD2, 0xD3, 0xD4,
    0xF8, 0xF1, 0xFD, 0xD5, 0xD6, 0xE6, 0xD7, 0xFA, 0xD8, 0xD9, 0xA7, 0xAF, 0xAC, 0xAB, 0xDA, 0xA8,
    0xDB, 0xDC, 0xDD, 0xDE, 0x8E, 0x8F, 0x92, 0x80, 0xDF, 0x90, 0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7,
    0xE8, 0xA5, 0xE9, 0xEA, 0xEB, 0xEC, 0x99, 0xED, 0xEE, 0xEF, 0xF0, 0xF2, 0x9A, 0xF3, 0xF4, 0xE1,
    0x85, 0xA0, 0x83, 0xF5, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0xF7, 0xA4, 0x95, 0xA2, 0x93, 0xF9, 0x94, 0xF6, 0xFB, 0x97, 0xA3, 0x96, 0x81, 0xFC, 0xFE, 0x98,
};

// Works only for a table that holds each value from 0x80 to 0xFF once: a repeated value would
// leave another slot at 0, and one below 0x80 would index outside the array. Example: ANSI 0xE9
// maps to OEM 0x82, so slot 0x02 of the inverse receives 0xE9.
constexpr std::array<unsigned char, 128> invert(const std::array<unsigned char, 128>& table) {
  std::array<unsigned char, 128> inverse{};
  for (int i = 0; i < 128; ++i) inverse[table[i] - 0x80] = static_cast<unsigned char>(0x80 + i);
  return inverse;
}

constexpr std::array<unsigned char, 128> kOemToAnsi = invert(kAnsiToOem);

// The readable code page 437 form of the Windows-1252 bytes that 437 lacks; every other byte from
// 0x80 up is its round trip's byte, which for them is the same character.
struct ReadableForm {
  // The byte itself, from 0x80 up; makeReadableOem subtracts 0x80 to find its slot.
  unsigned char ansi;
  // At most four characters before the terminating zero, the room that OemText::bytes has.
  const char* oem;
};
// Several bytes may share a substitute, such as 0x93 and 0x94, which both become a plain quotation
// mark, so this form cannot be converted back.
constexpr ReadableForm kReadableForms[] = {
    {0x80, "EUR"},  {0x81, "?"},    {0x82, ","},  {0x84, "\""},  {0x85, "..."}, {0x86, "+"},
    {0x87, "++"},   {0x88, "^"},    {0x89, "o/oo"}, {0x8A, "S"},  {0x8B, "<"},   {0x8C, "OE"},
    {0x8D, "?"},    {0x8E, "Z"},    {0x8F, "?"},  {0x90, "?"},    {0x91, "'"},   {0x92, "'"},
    {0x93, "\""},   {0x94, "\""},   {0x95, "\xF9"}, {0x96, "-"},  {0x97, "-"},   {0x98, "~"},
    {0x99, "(TM)"}, {0x9A, "s"},    {0x9B, ">"},  {0x9C, "oe"},   {0x9D, "?"},   {0x9E, "z"},
    {0x9F, "Y"},    {0xA4, "?"},    {0xA6, "|"},  {0xA7, "S"},    {0xA8, "\""},  {0xA9, "(C)"},
    {0xAD, ""},     {0xAE, "(R)"},  {0xAF, "-"},  {0xB3, "3"},    {0xB4, "'"},   {0xB6, "P"},
    {0xB8, ","},    {0xB9, "1"},    {0xBE, "3/4"}, {0xC0, "A"},   {0xC1, "A"},   {0xC2, "A"},
    {0xC3, "A"},    {0xC8, "E"},    {0xCA, "E"},  {0xCB, "E"},    {0xCC, "I"},   {0xCD, "I"},
    {0xCE, "I"},    {0xCF, "I"},    {0xD0, "D"},  {0xD2, "O"},    {0xD3, "O"},   {0xD4, "O"},
    {0xD5, "O"},    {0xD7, "x"},    {0xD8, "O"},  {0xD9, "U"},    {0xDA, "U"},   {0xDB, "U"},
    {0xDD, "Y"},    {0xDE, "TH"},   {0xE3, "a"},  {0xF0, "d"},    {0xF5, "o"},   {0xF8, "o"},
    {0xFD, "y"},    {0xFE, "th"},
};

// The readable form of every byte from 0x80 up: its length, then its bytes.
struct OemText {
  unsigned char length;
  // Not zero-terminated: a four-character form such as "(TM)" fills it, so readers must go by
  // length.
  char bytes[4];
};

// Unicode of the Windows-1252 bytes 0x80-0x9F; from 0xA0 on the byte is its own code point.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes cp as UTF-8 at out; the number of bytes, 1 to 4.
constexpr std::size_t encodeUtf8(char32_t cp, char* out) {
  // The caller provides room for four bytes and a valid code point; neither is checked here.
  // Example: 0x20AC takes the three-byte branch and becomes E2 82 AC.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code
// point of the same value, so every byte has a Unicode form and unicodeToAnsi can bring it back.
constexpr char32_t unicodeOfAnsi(unsigned char c) {
  return c >= 0x80 && c < 0xA0 ? kAnsiHigh[c - 0x80] : c;
}

// The UTF-8 form of every Windows-1252 byte from 0x80 up: its length, then its bytes (two or
// three).
struct Utf8Form {
  unsigned char length;
  // Three are enough because the largest code point in kAnsiHigh is 0x2122, well below the
  // four-byte range.
  char bytes[3];
};
constexpr std::array<Utf8Form, 128> makeUtf8Forms() {
  std::array<Utf8Form, 128> forms{};
  for (int i = 0; i < 128; ++i) {
    // Four bytes, since encodeUtf8 may write that many; the zeros leave a defined third byte in
    // the two-byte forms, which appendAnsiAsUtf8 copies along and then overwrites or leaves out.
    char bytes[4] = {};
    Utf8Form& f = forms[i];
    f.length = static_cast<unsigned char>(
        encodeUtf8(unicodeOfAnsi(static_cast<unsigned char>(0x80 + i)), bytes));
    for (int k = 0; k < 3; ++k) f.bytes[k] = bytes[k];
  }
  return forms;
}
constexpr std::array<Utf8Form, 128> kUtf8Forms = makeUtf8Forms();

// Converts through a table of the 128 bytes from 0x80 up; ASCII stretches are copied whole,
// the ones after a letter from 0x80 up as well as the first.
void convertCopy(char* to, const char* from, std::size_t length,
                 const std::array<unsigned char, 128>& table) {
  std::size_t i = 0;
  while (i < length) {
    // Either this stretch or the inner loop below advances i: a stretch of length 0 means that the
    // next byte is from 0x80 up.
    const std::size_t ascii = asciiPrefix(from + i, length - i);
    // When source and target are the same buffer, the ASCII bytes are already in place.
    if (to != from) std::memmove(to + i, from + i, ascii);
    i += ascii;
    for (; i < length && static_cast<unsigned char>(from[i]) >= 0x80; ++i) {
      to[i] = static_cast<char>(table[static_cast<unsigned char>(from[i]) - 0x80]);
    }
  }
}

// Gives every byte its single OEM byte first and then overwrites the listed ones, so the order of
// the two loops matters. Byte 0x80 starts as 0x9E and ends as "EUR" with length 3.
constexpr std::array<OemText, 128> makeReadableOem() {
  std::array<OemText, 128> forms{};
  for (int i = 0; i < 128; ++i) {
    forms[i].length = 1;
    forms[i].bytes[0] = static_cast<char>(kAnsiToOem[i]);
  }
  for (const ReadableForm& form : kReadableForms) {
    OemText& text = forms[form.ansi - 0x80];
    text.length = 0;
    for (const char* c = form.oem; *c; ++c) text.bytes[text.length++] = *c;
  }
  return forms;
}
constexpr std::array<OemText, 128> kReadableOem = makeReadableOem();

}  // namespace

// One byte may become up to four, so out can grow and move its storage; ansi must therefore not be
// a view into out.
void appendAnsiAsReadableOem(std::string& out, std::string_view ansi) {
  std::size_t i = 0;
  while (i < ansi.size()) {
    const std::size_t ascii = asciiPrefix(ansi.data() + i, ansi.size() - i);
    out.append(ansi.data() + i, ascii);
    i += ascii;
    for (; i < ansi.size() && static_cast<unsigned char>(ansi[i]) >= 0x80; ++i) {
      const OemText& text = kReadableOem[static_cast<unsigned char>(ansi[i]) - 0x80];
      out.append(text.bytes, text.length);
    }
  }
}

std::string ansiToReadableOem(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  appendAnsiAsReadableOem(out, ansi);
  return out;
}

char32_t ansiToUnicode(unsigned char c) { return unicodeOfAnsi(c); }

void appendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, encodeUtf8(cp, bytes));
}

// Decodes the first character only. A length of 0 reports failure, for empty input as well as for
// a broken or cut-off sequence, and callers must test it before they advance. Example: E2 82 AC
// starts with cp 2, goes to 0x82 and then to 0x20AC, with length 3.
DecodedCharacter decodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto c = static_cast<unsigned char>(bytes[0]);
  if (c < 0x80) return {c, 1};
  std::size_t length;
  char32_t cp;
  char32_t least;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; above 0xF4 a
  // sequence would exceed 0x10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
    least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    least = 0x10000;
  } else {
    return {};
  }
  // Must come before the loop, which reads up to bytes[length - 1].
  if (bytes.size() < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    auto cc = static_cast<unsigned char>(bytes[k]);
    if ((cc & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 80 for 0, as well as surrogates and values beyond
  // Unicode.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

// Empty text counts as valid, and one bad or cut-off sequence makes the whole text invalid.
bool isUtf8(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    p += asciiPrefix(p, static_cast<std::size_t>(end - p));
    if (p == end) break;
    DecodedCharacter decoded = decodeUtf8(std::string_view(p, static_cast<std::size_t>(end - p)));
    if (decoded.length == 0) return false;
    p += decoded.length;
  }
  return true;
}

// Code points 0x80 to 0x9F are not taken over directly, because Windows-1252 has other characters
// there: 0x81 is found in the table, but 0x80 is not and gives nullopt. The euro sign, 0x20AC,
// gives 0x80.
std::optional<unsigned char> unicodeToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kAnsiHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Counts the leading bytes below 0x80 in steps of 32, then 8, then 1. A coarser loop that meets a
// high byte leaves its block to the finer ones, so the count is exact: 40 ASCII bytes before an
// "é" give 40.
std::size_t asciiPrefix(const char* text, std::size_t length) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
  // Whole words at a time until one of them holds a byte with its high bit set.
  for (; i + 32 <= length; i += 32) {
    std::uint64_t w[4];
    // memcpy allows text to start at any address, and the byte order does not matter because the
    // mask tests every byte alike.
    std::memcpy(w, text + i, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3]) & kHigh) break;
  }
  for (; i + 8 <= length; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text + i, sizeof w);
    if (w & kHigh) break;
  }
  while (i < length && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// Adds the ASCII half, where each byte maps to itself, so that a lookup needs no test for 0x80.
constexpr std::array<unsigned char, 256> wholeTable(const std::array<unsigned char, 128>& high) {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c < 0x80 ? c : high[c - 0x80]);
  }
  return table;
}

const std::array<unsigned char, 256> kAnsiToOemBytes = wholeTable(kAnsiToOem);
const std::array<unsigned char, 256> kOemToAnsiBytes = wholeTable(kOemToAnsi);

unsigned char ansiToOem(unsigned char c) { return c < 0x80 ? c : kAnsiToOem[c - 0x80]; }
unsigned char oemToAnsi(unsigned char c) { return c < 0x80 ? c : kOemToAnsi[c - 0x80]; }

void ansiToOemInPlace(std::string& text) { ansiToOemInPlace(text.data(), text.size()); }

// Each byte becomes exactly one byte, so the length stays and the buffer can be its own target.
void ansiToOemInPlace(char* text, std::size_t length) {
  convertCopy(text, text, length, kAnsiToOem);
}

void oemToAnsiInPlace(char* text, std::size_t length) {
  convertCopy(text, text, length, kOemToAnsi);
}

void oemToAnsiCopy(char* to, const char* from, std::size_t length) {
  convertCopy(to, from, length, kOemToAnsi);
}

void ansiToOemCopy(char* to, const char* from, std::size_t length) {
  convertCopy(to, from, length, kAnsiToOem);
}

std::string ansiToOem(std::string_view text) {
  std::string out(text);
  ansiToOemInPlace(out);
  return out;
}

std::string oemToAnsi(std::string_view text) {
  std::string out(text);
  oemToAnsiInPlace(out.data(), out.size());
  return out;
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  appendAnsiAsUtf8(out, ansi);
  return out;
}

void appendAnsiAsUtf8(std::string& out, std::string_view ansi) {
  // A piece at a time through a buffer, which goes onto out in one append: eight ASCII bytes at
  // once while there are, each other letter its two or three bytes from the table.
  constexpr std::size_t kPiece = 256;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // The worst case is three bytes for each of the 256 in a piece; a piece can end anywhere, since
  // one ANSI byte is a whole character.
  char buffer[kPiece * 3 + 8];
  const char* p = ansi.data();
  std::size_t left = ansi.size();
  while (left > 0) {
    const std::size_t n = std::min(left, kPiece);
    char* q = buffer;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen ASCII bytes at once while there are; a piece of sixteen or more that ends in
    // sixteen ASCII bytes has its last few written from those.
    for (; i + 16 <= n; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(chunk) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(q), chunk);
      q += 16;
    }
    // i + 16 > n shows that the loop above ran out of room rather than met a high byte, so
    // everything before i was ASCII and was copied one to one. With n = 40, i is 32: bytes 24 to
    // 39 are loaded and stored 8 before q, rewriting 8 bytes with the same values, and q then
    // moves on by 8.
    if (i + 16 > n && i < n && n >= 16) {
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
      if (_mm_movemask_epi8(last) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q - (i - (n - 16))), last);
        q += n - i;
        i = n;
      }
    }
#endif
    while (i < n) {
      if (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        if (!(w & kHigh)) {
          std::memcpy(q, &w, sizeof w);
          q += 8;
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(p[i++]);
      if (c < 0x80) {
        *q++ = static_cast<char>(c);
      } else {
        const Utf8Form& form = kUtf8Forms[c - 0x80];
        // Copies a fixed three bytes, but q moves only by the real length, so the next character
        // overwrites the surplus. Byte 0xE9 gives C3 A9.
        std::memcpy(q, form.bytes, 3);
        q += form.length;
      }
    }
    out.append(buffer, static_cast<std::size_t>(q - buffer));
    p += n;
    left -= n;
  }
}

// All or nothing: malformed UTF-8 and a character without a Windows-1252 byte both give nullopt,
// never a substitute. The result is never longer than the input, which is why the reserve
// suffices.
std::optional<std::string> utf8ToAnsiExactly(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t ascii = asciiPrefix(utf8.data(), utf8.size());
    out.append(utf8.substr(0, ascii));
    utf8.remove_prefix(ascii);
    if (utf8.empty()) break;
    const DecodedCharacter decoded = decodeUtf8(utf8);
    if (decoded.length == 0) return std::nullopt;
    auto ansi = unicodeToAnsi(decoded.cp);
    if (!ansi) return std::nullopt;
    out.push_back(static_cast<char>(*ansi));
    utf8.remove_prefix(decoded.length);
  }
  return out;
}

unsigned char ansiToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 is the multiplication sign and has no lower case. 0xDF, the sharp s, lies just outside
  // the range; adding 32 would turn it into 0xFF, a different letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return c;
  }
}

unsigned char ansiToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Mirrors ansiToLower: 0xF7 is the division sign, and 0xFF is handled below because its capital
  // is at 0x9F, not 32 lower.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

}  // namespace quorvex
