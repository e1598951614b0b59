#include "format/WordProcessorProfile.h"

#include "format/FormatState.h"

namespace quorvex {
namespace {

using namespace std::string_literals;

// The WordPerfect 5.x character (number, set) of each Windows-1252 byte from 0x80 on, row by row.
// Letters come from the multinational set 1, punctuation, currency and typographic signs from
// set 4, mathematical signs from set 6; the spacing accents that WordPerfect keeps only as its
// diacritics (circumflex, tilde, macron, acute, cedilla) are those of set 1. kNone marks the bytes
// WordPerfect writes otherwise (see wordPerfectText).
constexpr WordPerfectCharacter kNone = {0, 0xFF};
constexpr std::array<WordPerfectCharacter, 128> kWordPerfectOfAnsi = {{
    {72, 4}, kNone, {62, 4}, {14, 4}, {63, 4}, {56, 4}, {39, 4}, {40, 4},      // 80 € . ‚ ƒ „ … † ‡
    {3, 1}, {75, 4}, {176, 1}, {35, 4}, {166, 1}, kNone, {206, 1}, kNone,      // 88 ˆ ‰ Š ‹ Œ . Ž .
    kNone, {29, 4}, {28, 4}, {32, 4}, {31, 4}, {3, 4}, {33, 4}, {34, 4},       // 90 . ‘ ’ “ ” • – —
    {2, 1}, {41, 4}, {177, 1}, {36, 4}, {167, 1}, kNone, {207, 1}, {74, 1},    // 98 ˜ ™ š › œ . ž Ÿ
    kNone, {7, 4}, {19, 4}, {11, 4}, {24, 4}, {12, 4}, kNone, {6, 4},          // A0 nbsp ¡ ¢ £ ¤ ¥ ¦ §
    {72, 8}, {23, 4}, {15, 4}, {9, 4}, {20, 6}, kNone, {22, 4}, {8, 1},        // A8 ¨ © ª « ¬ shy ® ¯
    {36, 6}, {1, 6}, {20, 4}, {26, 4}, {6, 1}, {37, 6}, {5, 4}, {32, 6},       // B0 ° ± ² ³ ´ µ ¶ ·
    {17, 1}, {78, 4}, {16, 4}, {10, 4}, {18, 4}, {17, 4}, {25, 4}, {8, 4},     // B8 ¸ ¹ º » ¼ ½ ¾ ¿
    {32, 1}, {26, 1}, {28, 1}, {76, 1}, {30, 1}, {34, 1}, {36, 1}, {38, 1},    // C0 À Á Â Ã Ä Å Æ Ç
    {46, 1}, {40, 1}, {42, 1}, {44, 1}, {54, 1}, {48, 1}, {50, 1}, {52, 1},    // C8 È É Ê Ë Ì Í Î Ï
    {86, 1}, {56, 1}, {64, 1}, {58, 1}, {60, 1}, {82, 1}, {62, 1}, {39, 6},    // D0 Ð Ñ Ò Ó Ô Õ Ö ×
    {80, 1}, {72, 1}, {66, 1}, {68, 1}, {70, 1}, {84, 1}, {88, 1}, {23, 1},    // D8 Ø Ù Ú Û Ü Ý Þ ß
    {33, 1}, {27, 1}, {29, 1}, {77, 1}, {31, 1}, {35, 1}, {37, 1}, {39, 1},    // E0 à á â ã ä å æ ç
    {47, 1}, {41, 1}, {43, 1}, {45, 1}, {55, 1}, {49, 1}, {51, 1}, {53, 1},    // E8 è é ê ë ì í î ï
    {87, 1}, {57, 1}, {65, 1}, {59, 1}, {61, 1}, {83, 1}, {63, 1}, {8, 6},     // F0 ð ñ ò ó ô õ ö ÷
    {81, 1}, {73, 1}, {67, 1}, {69, 1}, {71, 1}, {85, 1}, {89, 1}, {75, 1},    // F8 ø ù ú û ü ý þ ÿ
}};

// WordPerfect's own codes for a character from 0x80 on: an extended character is C0, number,
// set, C0; the hard space and the soft hyphen are single-byte functions.
constexpr char kExtendedCharacter = '\xC0';
constexpr char kHardSpace = '\xA0';
constexpr char kSoftHyphen = '\xAC';

// A WordPerfect 5.x document prefix whose document area starts at offset 76: the signature, the
// offset, the product and file type, then a packet index of five entries (a type 6 packet of 8
// bytes at 66, a type 8 packet of 2 bytes at 74, and empty entries) and the two packets.
constexpr char kWordPerfectPrefix[] =
    "\xFF\x57\x50\x43"
    "\x4C\x00\x00\x00"
    "\x01"
    "\x0A"
    "\x00\x00"
    "\x00\x00"
    "\x00\x00"
    "\xFB\xFF\x05\x00\x32\x00\x00\x00\x00\x00"
    "\x06\x00\x08\x00\x00\x00\x42\x00\x00\x00"
    "\x08\x00\x02\x00\x00\x00\x4A\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x08\x00\x7C\x00\x78\x00\x00\x00"
    "\x00\x00";

// The profiles are made on first use rather than as globals, so that code running before main()
// in another file (a static table of tests, say) never meets an empty profile.
const WordProcessorProfile& wordPerfect() {
  static const WordProcessorProfile profile = {
      .fileMode = 'b',
      .prefix = std::string(kWordPerfectPrefix, sizeof kWordPerfectPrefix - 1),
      .boldOn = "\xC3\x0C\xC3",
      .boldOff = "\xC4\x0C\xC4",
      .italicOn = "\xC3\x08\xC3",
      .italicOff = "\xC4\x08\xC4",
      .underlineOn = "\xC3\x0E\xC3",
      .underlineOff = "\xC4\x0E\xC4",
      .superscriptOn = "\xC3\x05\xC3",
      .superscriptOff = "\xC4\x05\xC4",
      .subscriptOn = "\xC3\x06\xC3",
      .subscriptOff = "\xC4\x06\xC4",
      .headingOn = "\xC3\x02\xC3",
      .headingOff = "\xC4\x02\xC4",
      .centre = "\xC1\xE0\x0C\x12\xEC\x13\x26\x00\xC1"s,
      .endCentre = "\x83",
      .indent = "\xC2\x00\x58\x02\x08\x07\x08\x07\x0F\x00\xC2\xC1\x80\xB0\x04\xB0\x04\x0A\x00\xC1"s,
      .endIndent = "\xC6\x28\x23\x08\x07\xC6",
      .lineEnd = "\x0A",
  };
  return profile;
}

// In PC-Write the same control byte switches an attribute on and off.
const WordProcessorProfile& pcWrite() {
  static const WordProcessorProfile profile = {
      .fileMode = 't',
      .prefix = "\x0D\x0A\x0C\x0F\x0D\x0A",
      .boldOn = "\x02",
      .boldOff = "\x02",
      .italicOn = "\x15",
      .italicOff = "\x15",
      .underlineOn = "\x17",
      .underlineOff = "\x17",
      .superscriptOn = "\x18",
      .superscriptOff = "\x18",
      .subscriptOn = "\x19",
      .subscriptOff = "\x19",
      .headingOn = "\x10",
      .headingOff = "\x10",
      .lineEnd = "\x14\x0A",
  };
  return profile;
}

// Word reads a plain file: no prefix and no codes, only line ends.
const WordProcessorProfile& word() {
  static const WordProcessorProfile profile = {.fileMode = 'b', .lineEnd = "\x0A"};
  return profile;
}

}  // namespace

std::optional<WordProcessorProfile> profileOf(std::uint8_t type) {
  switch (type) {
    case WP_WORDPERFECT: return wordPerfect();
    case WP_PCWRITE: return pcWrite();
    case WP_WORD: return word();
    default: return std::nullopt;
  }
}

std::optional<WordPerfectCharacter> wordPerfectCharacterOfAnsi(std::uint8_t ansiByte) {
  if (ansiByte < 0x80) return std::nullopt;
  WordPerfectCharacter wp = kWordPerfectOfAnsi[ansiByte - 0x80];
  if (wp.set == kNone.set) return std::nullopt;
  return wp;
}

void appendWordPerfectText(std::string& out, std::string_view ansi) {
  for (char c : ansi) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (auto wp = wordPerfectCharacterOfAnsi(byte)) {
      out += kExtendedCharacter;
      out += static_cast<char>(wp->number);
      out += static_cast<char>(wp->set);
      out += kExtendedCharacter;
    } else if (byte == 0xA0) {
      out += kHardSpace;
    } else if (byte == 0xAD) {
      out += kSoftHyphen;
    } else if (byte == 0xA6) {
      out += '|';  // the broken bar: no WordPerfect set has it
    } else {
      out += '?';  // a byte Windows-1252 leaves undefined
    }
  }
}

void applyWordProcessor(FormatState& state) {
  if (auto profile = profileOf(state.options.wordProcessor())) {
    state.currentProfile = std::move(*profile);
    state.hasProfile = true;
  }
}

}  // namespace quorvex
