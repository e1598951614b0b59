#include "format/WordProcessorProfile.h"

#include "core/CodePage.h"
#include "format/FormatState.h"

namespace quorvex {
namespace {

using namespace std::string_literals;

// The WordPerfect 5.x character of each code page 437 byte from 0x80 on, row by row. 0xE1 is the
// German sharp s, WordPerfect's character 23 of set 1; taking the Greek beta of set 8 for it, as
// the byte's old glyph suggests, would print "Strasse" as "Straβe".
constexpr std::array<WordPerfectCharacter, 128> kWordPerfectCharacters = {{
    {0x26, 1}, {0x47, 1}, {0x29, 1}, {0x1D, 1}, {0x1F, 1}, {0x21, 1}, {0x23, 1}, {0x27, 1},
    {0x2B, 1}, {0x2D, 1}, {0x2F, 1}, {0x35, 1}, {0x33, 1}, {0x37, 1}, {0x1E, 1}, {0x22, 1},
    {0x28, 1}, {0x25, 1}, {0x24, 1}, {0x3D, 1}, {0x3F, 1}, {0x41, 1}, {0x45, 1}, {0x49, 1},
    {0x4B, 1}, {0x3E, 1}, {0x46, 1}, {0x13, 4}, {0x0B, 4}, {0x0C, 4}, {0x0D, 4}, {0x0E, 4},
    {0x1B, 1}, {0x31, 1}, {0x3B, 1}, {0x43, 1}, {0x39, 1}, {0x38, 1}, {0x0F, 4}, {0x10, 4},
    {0x08, 4}, {0x10, 5}, {0x11, 5}, {0x11, 4}, {0x12, 4}, {0x07, 4}, {0x09, 4}, {0x0A, 4},
    {0x00, 3}, {0x01, 3}, {0x02, 3}, {0x09, 3}, {0x10, 3}, {0x28, 3}, {0x2C, 3}, {0x23, 3},
    {0x1F, 3}, {0x1B, 3}, {0x14, 3}, {0x16, 3}, {0x17, 3}, {0x24, 3}, {0x20, 3}, {0x0B, 3},
    {0x0D, 3}, {0x11, 3}, {0x0F, 3}, {0x0E, 3}, {0x08, 3}, {0x12, 3}, {0x26, 3}, {0x2A, 3},
    {0x18, 3}, {0x15, 3}, {0x1C, 3}, {0x1A, 3}, {0x19, 3}, {0x13, 3}, {0x1D, 3}, {0x2D, 3},
    {0x29, 3}, {0x2B, 3}, {0x27, 3}, {0x25, 3}, {0x21, 3}, {0x1E, 3}, {0x22, 3}, {0x2E, 3},
    {0x2F, 3}, {0x0C, 3}, {0x0A, 3}, {0x03, 3}, {0x07, 3}, {0x04, 3}, {0x06, 3}, {0x05, 3},
    {0x01, 8}, {0x17, 1}, {0x06, 8}, {0x21, 8}, {0x24, 8}, {0x25, 8}, {0x19, 8}, {0x29, 8},
    {0x2C, 8}, {0x10, 8}, {0x32, 8}, {0x09, 8}, {0x13, 6}, {0x2D, 8}, {0x0B, 8}, {0x10, 6},
    {0x0E, 6}, {0x01, 6}, {0x03, 6}, {0x02, 6}, {0x00, 7}, {0x01, 7}, {0x08, 6}, {0x0D, 6},
    {0x24, 6}, {0x1F, 6}, {0x20, 6}, {0x0E, 5}, {0x15, 4}, {0x14, 4}, {0x02, 4}, {0x00, 0},
}};

// A WordPerfect 5.x document prefix whose document area starts at offset 76: the signature, the
// offset, the product and file type, then a packet index of five entries (a type 6 packet of 8
// bytes at 66, a type 8 packet of 2 bytes at 74, and empty entries) and the two packets.
const std::string kWordPerfectPrefix =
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
    "\x00\x00"s;

const WordProcessorProfile kWordPerfect = {
    .fileMode = 'b',
    .prefix = kWordPerfectPrefix,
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

// In PC-Write the same control byte switches an attribute on and off.
const WordProcessorProfile kPcWrite = {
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

// Word reads a plain file: no prefix and no codes, only line ends.
const WordProcessorProfile kWord = {.fileMode = 'b', .lineEnd = "\x0A"};

}  // namespace

std::optional<WordProcessorProfile> profileOf(std::uint8_t type) {
  switch (type) {
    case WP_WORDPERFECT: return kWordPerfect;
    case WP_PCWRITE: return kPcWrite;
    case WP_WORD: return kWord;
    default: return std::nullopt;
  }
}

WordPerfectCharacter wordPerfectCharacter(std::uint8_t oemByte) {
  return oemByte < 0x80 ? WordPerfectCharacter{oemByte, 0} : kWordPerfectCharacters[oemByte - 0x80];
}

std::optional<WordPerfectCharacter> wordPerfectLetterOfAnsi(std::uint8_t ansiByte) {
  // Windows-1252 byte, then its character number in WordPerfect's set 1.
  static constexpr std::uint8_t kLetters[][2] = {
      {0x9F, 74}, {0xC0, 32}, {0xC1, 26}, {0xC2, 28}, {0xC3, 76}, {0xC8, 46},
      {0xCA, 42}, {0xCB, 44}, {0xCC, 54}, {0xCD, 48}, {0xCE, 50}, {0xCF, 52},
      {0xD0, 86}, {0xD2, 64}, {0xD3, 58}, {0xD4, 60}, {0xD5, 82}, {0xD8, 80},
      {0xD9, 72}, {0xDA, 66}, {0xDB, 68}, {0xDD, 84}, {0xDE, 88}, {0xE3, 77},
      {0xF0, 87}, {0xF5, 83}, {0xF8, 81}, {0xFD, 85}, {0xFE, 89}};
  for (const auto& letter : kLetters) {
    if (letter[0] == ansiByte) return WordPerfectCharacter{letter[1], 1};
  }
  return std::nullopt;
}

void appendWordPerfectText(std::string& out, std::string_view ansi) {
  constexpr char kExtendedCharacter = '\xC0';
  std::size_t plain = 0;  // the start of the run of characters below 0x80 not yet appended
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const auto byte = static_cast<unsigned char>(ansi[i]);
    if (byte < 0x80) continue;
    out.append(ansi, plain, i - plain);
    plain = i + 1;
    auto letter = wordPerfectLetterOfAnsi(byte);
    WordPerfectCharacter wp = letter ? *letter : wordPerfectCharacter(ansiToOem(byte));
    const char code[4] = {kExtendedCharacter, static_cast<char>(wp.number),
                          static_cast<char>(wp.set), kExtendedCharacter};
    out.append(code, sizeof code);
  }
  out.append(ansi, plain);
}

void applyWordProcessor(FormatState& state) {
  if (auto profile = profileOf(state.options.wordProcessor())) {
    state.currentProfile = std::move(*profile);
    state.hasProfile = true;
  }
}

}  // namespace quorvex
