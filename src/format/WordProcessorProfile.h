// The word processors Quorvex writes for, and the profile of byte codes a bibliography's
// word-processor file receives for each. One profile is current at a time; choosing a word
// processor makes its profile current (Ami Pro has none, so the one before stays).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

struct FormatState;

enum WordProcessorType : std::uint8_t {
  WP_WORDPERFECT = 0,
  WP_PCWRITE = 1,
  WP_WORD = 2,
  WP_AMIPRO = 3,
};

// Every code is a byte string written as it stands (std::string holds its length).
struct WordProcessorProfile {
  char fileMode = 'b';  // 'b' bytes unchanged; 't' every 0A stored as 0D 0A
  std::string prefix{};
  std::string boldOn{}, boldOff{};
  std::string italicOn{}, italicOff{};
  std::string underlineOn{}, underlineOff{};
  std::string superscriptOn{}, superscriptOff{};
  std::string subscriptOn{}, subscriptOff{};
  std::string headingOn{}, headingOff{};
  std::string centre{}, endCentre{};
  std::string indent{}, endIndent{};
  std::string lineEnd{};

  bool operator==(const WordProcessorProfile&) const = default;
};

// The profile of WordPerfect, PC-Write or Word; nullopt for Ami Pro and unknown values.
std::optional<WordProcessorProfile> profileOf(std::uint8_t type);

// A WordPerfect 5.x extended character: C0, number, set, C0 in the file.
struct WordPerfectCharacter {
  std::uint8_t number;
  std::uint8_t set;
};

// The WordPerfect character of a Windows-1252 byte of 0x80 or above; nullopt for ASCII and for
// the few bytes WordPerfect's character sets lack (see appendWordPerfectText).
std::optional<WordPerfectCharacter> wordPerfectCharacterOfAnsi(std::uint8_t ansiByte);

// Appends a Windows-1252 text as a WordPerfect 5.x document holds it: ASCII as it stands, every
// other character as WordPerfect's own character. The no-break space and the soft hyphen become
// WordPerfect's hard space and soft hyphen; the broken bar, which WordPerfect lacks, becomes "|";
// the five bytes Windows-1252 leaves undefined become "?".
void appendWordPerfectText(std::string& out, std::string_view ansi);

// Makes the profile of state.options.wordProcessor() current; for Ami Pro (or an unknown value)
// the current profile stays as it was.
void applyWordProcessor(FormatState& state);

}  // namespace quorvex
