// What the formatting engine sends, event by event, for thousands of random templates over the
// references of the sample library and over random field texts, at every line width and hanging
// indent, to wrapped lines and to paragraphs: compared with the events recorded when they were
// known to be right. A change in how a citation is built or cut into lines shows here as the
// group whose digest moved.
//
// QUORVEX_RECORD_OUTPUTS=1 prints the table anew instead of comparing (for a change of output
// that is meant).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"
#include "support/SampleLibrary.h"

namespace quorvex {
namespace {

std::uint64_t digest(std::string_view bytes, std::uint64_t h) {
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

class RandomStyles {
 public:
  explicit RandomStyles(unsigned seed) : random_(seed) {}

  // Literal text and every kind of code: fields, author lists, sections, attributes, line
  // breaks, pairs of backslashes, the running number, and codes that mean nothing.
  std::string templateText() {
    static constexpr const char* kPieces[] = {
        "\\A", "\\F", "\\L",  "\\1",  "\\T",  "\\J", "\\V",   "\\Y",   "\\E",    "\\K",
        "\\N", "\\C", "\\Pa", "\\Pu", "\\Px", "\\#", "\\<, ", "\\< (", "\\<In ", "\\>",
        "\\>", "\\B", "\\~",  "\\_",  "\\S",  "\\^", "\\/",   "\\\\",  "\\q",    " ",
        " ",   ". ",  ", ",   "-",    ";",    "(",   ")",     ":",     "\"",     "\\"};
    std::string t;
    const int pieces = pick(1, 24);
    for (int i = 0; i < pieces; ++i) {
      if (pick(0, 4) == 0) {
        t += word();
      } else {
        t += kPieces[below(std::size(kPieces))];
      }
    }
    return t;
  }

  std::string fieldText(std::size_t most) {
    static constexpr const char* kPieces[] = {" ",   " ",   " ",   "-",   ";",    ", ",
                                              "\\B", "\\~", "\\/", "\\q", "\\\\", "\""};
    std::string t;
    const std::size_t length = below(most);
    while (t.size() < length) t += pick(0, 1) == 0 ? word() : kPieces[below(std::size(kPieces))];
    t.resize(std::min(t.size(), most - 1));
    if (!t.empty() && pick(0, 6) == 0) t.back() = '\\';
    return t;
  }

  std::string connector() {
    static constexpr const char* kConnectors[] = {"and", "&", "", "und", "et \\B"};
    return kConnectors[below(std::size(kConnectors))];
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  std::string word() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCJ\xE9\xFC\xC9\xDF";
    std::string w;
    const int length = pick(1, 14);
    for (int i = 0; i < length; ++i) w += kLetters[below(sizeof kLetters - 1)];
    return w;
  }

  std::mt19937 random_;
};

// The recorded digests: one for each group of line widths, then paragraphs.
const std::vector<std::uint64_t> kRecorded = {
    0x830124A2D9B73EF6ull, 0x5A09763C478289E6ull, 0x29E17CE11FAD9D2Cull, 0x841229362DF70F1Bull,
    0x8B0F8D3CF57985FEull, 0xF667C7583A2C1711ull, 0x358B22BDFBE6BA38ull, 0xBDBC573CF7C7A8FDull,
    0xC0EEA258C59761DAull, 0x9944B14055A9AB81ull,
};

TEST(EngineOutputs, RandomTemplatesAndTextsGiveTheRecordedEvents) {
  RandomStyles random(20251222);
  FormatState state;
  test::FakePlatform platform;
  FormattingEngine engine(state, platform);
  ReferenceRecord formatted;
  EventLog wrapped(false), paragraphs(true);
  const bool record = std::getenv("QUORVEX_RECORD_OUTPUTS") != nullptr;

  // Widths 1 to 90 in groups of ten, then the paragraphs of a word processor.
  std::vector<std::uint64_t> found;
  unsigned reference = 1;
  for (int group = 0; group <= 9; ++group) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    const bool toParagraphs = group == 9;
    EventLog& log = toParagraphs ? paragraphs : wrapped;
    engine.setDestinations({&log});
    for (int width = group * 10 + 1; width <= group * 10 + 10; ++width) {
      for (int round = 0; round < 40; ++round) {
        storeTemplate(state.currentStyle, CitationType::Journal, random.connector(),
                      random.templateText());
        storeTemplate(state.currentStyle, CitationType::Book, random.connector(),
                      random.templateText());
        storeTemplate(state.currentStyle, CitationType::Abstract, random.connector(),
                      random.templateText());
        state.currentStyle.setAddPeriods(static_cast<std::uint8_t>(random.pick(0, 1)));
        state.currentStyle.setHangingIndent(static_cast<std::int8_t>(random.pick(0, 12)));
        static constexpr std::uint16_t kQuotes[] = {34, 34, 39, 0x60, 0x100};
        state.options.setQuoteCharacter(kQuotes[random.below(std::size(kQuotes))]);
        state.currentLayout.setLineWidth(static_cast<std::int16_t>(toParagraphs ? 65 : width));
        state.currentLayout.setLinesPerPage(static_cast<std::int16_t>(random.pick(0, 1) * 7));
        state.currentLayout.setPageHeader(random.pick(0, 1) ? "Header" : "");

        // Half the time a reference of the sample library, half the time random texts.
        ReferenceRecord& ref = formatted;
        if (round % 2 == 0) {
          sampleReference(reference++, ref);
        } else {
          ref.clearReference();
          ref.setText('T', random.fieldText(223));
          ref.setText('A', random.fieldText(145));
          ref.setText('J', random.fieldText(146));
          ref.setText('E', random.fieldText(70));
          ref.setText('P', random.fieldText(144));
          ref.setText('G', random.fieldText(14));
          ref.setText('K', random.fieldText(372));
          ref.setText('Y', random.fieldText(5));
        }
        ref.setText('C', std::string(1, "ABJb"[random.below(4)]));
        ref.setText('N', std::to_string(reference));

        log.events.clear();
        state.citationNumber = round + 1;
        state.pageNumber = 1;
        engine.beginPage(1);
        engine.formatReference(ref);
        for (const std::string& event : log.events) h = digest(event + "\n", h);
        h = digest(std::to_string(state.pageNumber), h);
      }
    }
    found.push_back(h);
  }

  if (record) {
    for (std::uint64_t h : found) {
      std::printf("    0x%016llXull,\n", static_cast<unsigned long long>(h));
    }
    return;
  }
  ASSERT_EQ(found.size(), kRecorded.size()) << "record the table anew";
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i], kRecorded[i])
        << (i < 9 ? "widths " + std::to_string(i * 10 + 1) + " to " + std::to_string(i * 10 + 10)
                  : std::string("paragraphs"));
  }
}

}  // namespace
}  // namespace quorvex
