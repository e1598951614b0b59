/*
 * Pins down the exact control bytes that each word processor profile supplies and the bytes
 * Windows-1252 characters become in WordPerfect text. The first tests look profiles up with
 * profileOf and compare them as hex strings, so a mismatch shows the bytes. The last one shares a
 * single FormatState across several applyWordProcessor calls, and its order matters because each
 * step depends on the profile left by the one before.
 */
#include <gtest/gtest.h>

#include "format/FormatState.h"
#include "format/WordProcessorProfile.h"
#include "support/Hex.h"

namespace quorvex {
namespace {

using test::hex;

TEST(WordProcessorProfile, WordPerfectPrefixIsAValidDocumentPrefix) {
  auto wp = profileOf(WP_WORDPERFECT);
  ASSERT_TRUE(wp);
  // A fatal check, since the substr calls below throw when their start lies past the end. The size
  // also matches the prefix's own bytes: 4C at offset 4 is 76, where the document text begins.
  ASSERT_EQ(wp->prefix.size(), 76u);
  EXPECT_EQ(hex(wp->prefix.substr(0, 16)), "FF 57 50 43 4C 00 00 00 01 0A 00 00 00 00 00 00");
  EXPECT_EQ(hex(wp->prefix.substr(16, 10)), "FB FF 05 00 32 00 00 00 00 00");
  // Length 8 at offset 0x42, which is 66, ends at 74. The next entry holds length 2 at 0x4A, which
  // is 74, and so ends at 76, exactly the prefix size.
  EXPECT_EQ(hex(wp->prefix.substr(26, 10)), "06 00 08 00 00 00 42 00 00 00");
  EXPECT_EQ(hex(wp->prefix.substr(36, 10)), "08 00 02 00 00 00 4A 00 00 00");
  // The count constructor is needed here, as a literal of null bytes would compare as an empty
  // string.
  EXPECT_EQ(wp->prefix.substr(46, 20), std::string(20, '\0'));
  EXPECT_EQ(hex(wp->prefix.substr(66)), "08 00 7C 00 78 00 00 00 00 00");
}

TEST(WordProcessorProfile, TheThreeProfilesByteForByte) {
  auto wp = *profileOf(WP_WORDPERFECT);
  EXPECT_EQ(wp.fileMode, 'b');
  EXPECT_EQ(hex(wp.boldOn + wp.boldOff), "C3 0C C3 C4 0C C4");
  EXPECT_EQ(hex(wp.underlineOn + wp.underlineOff), "C3 0E C3 C4 0E C4");
  EXPECT_EQ(hex(wp.italicOn + wp.italicOff), "C3 08 C3 C4 08 C4");
  EXPECT_EQ(hex(wp.superscriptOn + wp.superscriptOff), "C3 05 C3 C4 05 C4");
  EXPECT_EQ(hex(wp.subscriptOn + wp.subscriptOff), "C3 06 C3 C4 06 C4");
  EXPECT_EQ(hex(wp.headingOn + wp.headingOff), "C3 02 C3 C4 02 C4");
  EXPECT_EQ(hex(wp.centre), "C1 E0 0C 12 EC 13 26 00 C1");
  EXPECT_EQ(hex(wp.endCentre), "83");
  EXPECT_EQ(hex(wp.indent), "C2 00 58 02 08 07 08 07 0F 00 C2 C1 80 B0 04 B0 04 0A 00 C1");
  EXPECT_EQ(hex(wp.endIndent), "C6 28 23 08 07 C6");
  EXPECT_EQ(hex(wp.lineEnd), "0A");

  auto pc = *profileOf(WP_PCWRITE);
  EXPECT_EQ(pc.fileMode, 't');
  EXPECT_EQ(hex(pc.prefix), "0D 0A 0C 0F 0D 0A");
  EXPECT_EQ(hex(pc.boldOn + pc.boldOff), "02 02");
  EXPECT_EQ(hex(pc.underlineOn + pc.italicOn + pc.superscriptOn + pc.subscriptOn), "17 15 18 19");
  EXPECT_EQ(hex(pc.headingOn + pc.headingOff), "10 10");
  // A concatenation is empty only if every part is, so one comparison covers all four codes.
  EXPECT_EQ(pc.centre + pc.endCentre + pc.indent + pc.endIndent, "");
  EXPECT_EQ(hex(pc.lineEnd), "14 0A");

  auto word = *profileOf(WP_WORD);
  EXPECT_EQ(word.fileMode, 'b');
  EXPECT_EQ(word.prefix + word.boldOn + word.italicOn + word.headingOn + word.centre, "");
  EXPECT_EQ(hex(word.lineEnd), "0A");
  // Ami Pro yields no profile, which is why AmiProKeepsTheProfileBefore expects the current one to
  // stay.
  EXPECT_FALSE(profileOf(WP_AMIPRO));
}

TEST(WordProcessorProfile, WordPerfectBytesOfCharacters) {
  struct Case {
    const char* ansi;
    const char* bytes;
  };
  // In the four-byte forms the character number comes before the set number, between two C0 bytes:
  // C0 47 01 C0 is character 0x47 of set 1.
  const Case cases[] = {
      {"a", "61"},
      {"\xFC", "C0 47 01 C0"},  // ü, multinational set 1
      {"\xDF", "C0 17 01 C0"},  // ß is the German letter, not the Greek beta of set 8
      {"\x8A", "C0 B0 01 C0"},  // Š, which code page 437 lacks
      {"\x80", "C0 48 04 C0"},  // €, typographic set 4
      {"\x97", "C0 22 04 C0"},  // em dash
      {"\xB5", "C0 25 06 C0"},  // the micro sign of set 6, not the Greek mu
      {"\xAC", "C0 14 06 C0"},  // ¬
      {"\xA0", "A0"},           // no-break space: WordPerfect's hard space
      {"\xAD", "AC"},           // soft hyphen
      {"\xA6", "7C"},           // the broken bar WordPerfect lacks
      {"\x81", "3F"},           // a byte Windows-1252 leaves undefined
  };
  for (const Case& c : cases) {
    // Fresh for each case, because appendWordPerfectText adds to what the string already holds.
    std::string out;
    appendWordPerfectText(out, c.ansi);
    EXPECT_EQ(hex(out), c.bytes) << hex(c.ansi);
  }
}

TEST(WordProcessorProfile, AmiProKeepsTheProfileBefore) {
  FormatState state;
  state.options.setWordProcessor(WP_AMIPRO);
  applyWordProcessor(state);
  EXPECT_FALSE(state.hasProfile) << "none is current when Ami Pro comes first";
  state.options.setWordProcessor(WP_WORDPERFECT);
  applyWordProcessor(state);
  state.options.setWordProcessor(WP_AMIPRO);
  applyWordProcessor(state);
  ASSERT_TRUE(state.hasProfile);
  // These are WordPerfect's bold bytes, so the profile survived the switch to Ami Pro.
  EXPECT_EQ(hex(state.currentProfile.boldOn), "C3 0C C3");
  state.options.setWordProcessor(WP_WORD);
  applyWordProcessor(state);
  EXPECT_EQ(state.currentProfile, *profileOf(WP_WORD));
}

}  // namespace
}  // namespace quorvex
