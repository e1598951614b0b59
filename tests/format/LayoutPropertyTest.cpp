// Cutting random citations into lines, at every width and hanging indent a page layout and a style
// can ask for: the cutting always ends, loses nothing but the spaces it breaks at, and every
// character comes out with the attributes it had in the citation.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"

namespace quorvex {
namespace {

using Attributes = std::array<bool, kAttributeKinds>;

// A character as printed, with the attributes it was printed under.
struct Printed {
  char c;
  Attributes attributes;
  bool operator==(const Printed&) const = default;
};

struct TooManyLines {};

// The text file's view of a run: each line's characters with their attributes. It gives up with
// TooManyLines past a bound, so that a cutting that never ends fails instead of hanging.
class LineRecorder final : public OutputDestination {
 public:
  explicit LineRecorder(std::size_t mostLines) : mostLines_(mostLines) {}

  std::vector<std::vector<Printed>> lines;
  bool balanced = true;  // every line switched off what it switched on

  bool wantsParagraphs() const override { return false; }
  void beginPage(int) override {}
  void beginLine() override {
    if (lines.size() == mostLines_) throw TooManyLines{};
    lines.emplace_back();
    state_ = {};
  }
  void writeRun(std::string_view text) override {
    for (char c : text) lines.back().push_back({c, state_});
  }
  void toggleAttribute(AttributeKind kind) override { state_[kind] = !state_[kind]; }
  void endLine() override {
    if (state_ != Attributes{}) balanced = false;
  }

 private:
  std::size_t mostLines_;
  Attributes state_{};
};

// What a citation prints, read from end to end: each character with the attributes its codes
// have switched on by then. A space may vanish where a line is cut; each line break may print as
// one space at the end of its line (when attributes are open there).
struct Expected {
  struct Item {
    Printed printed;
    bool mayVanish;
  };
  std::vector<Item> items;
  std::size_t counted = 0;     // characters that take room on a line
  std::size_t lineBreaks = 0;  // "\/" codes
  std::size_t pairs = 0;       // "\\\\" codes
};

Expected expectedOf(std::string_view citation) {
  Expected e;
  Attributes state{};
  for (std::size_t i = 0; i < citation.size(); ++i) {
    const char c = citation[i];
    if (c != '\\') {
      e.items.push_back({{c, state}, c == ' '});
      ++e.counted;
      continue;
    }
    if (i + 1 == citation.size()) break;  // a lone backslash at the end prints nothing
    const char code = citation[++i];
    if (code == '/') {
      e.items.push_back({{' ', state}, true});
      ++e.lineBreaks;
    } else if (code == '\\') {
      e.counted += 2;  // takes room, prints nothing
      ++e.pairs;
    } else if (int kind = attributeOfCode(code); kind >= 0) {
      state[kind] = !state[kind];
    }
  }
  return e;
}

// Whether the printed characters are the expected ones in order, but for spaces that may vanish.
bool matches(const std::vector<Printed>& printed, const Expected& e) {
  std::size_t j = 0;
  for (const Printed& p : printed) {
    while (j < e.items.size() && !(e.items[j].printed == p)) {
      if (!e.items[j].mayVanish) return false;
      ++j;
    }
    if (j == e.items.size()) return false;
    ++j;
  }
  for (; j < e.items.size(); ++j) {
    if (!e.items[j].mayVanish) return false;
  }
  return true;
}

class RandomCitations {
 public:
  explicit RandomCitations(unsigned seed) : random_(seed) {}

  // A template of literal text, attribute codes, line breaks, pairs of backslashes and field
  // codes, short enough for a style's journal slot.
  std::string templateText() {
    static constexpr const char* kPieces[] = {
        "\\B", "\\~", "\\_", "\\S", "\\^", "\\/", "\\\\", " ", " ", "-", ";", "\\T", "\\K", "\\J",
        "\\Y", "(", ")", ".", ","};
    std::string t;
    const int pieces = pick(1, 14);
    for (int i = 0; i < pieces; ++i) {
      if (pick(0, 2) == 0) {
        t += word();
      } else {
        t += kPieces[below(std::size(kPieces))];
      }
    }
    return t;
  }

  // A field text: words and breaks, now and then a code, and sometimes a backslash at its end.
  std::string fieldText(std::size_t most) {
    static constexpr const char* kPieces[] = {" ", " ", " ", "-", ";", "\\B", "\\~", "\\/",
                                              "\\q", "\\\\"};
    std::string t;
    const std::size_t length = below(most);
    while (t.size() < length) {
      t += pick(0, 1) == 0 ? word() : kPieces[below(std::size(kPieces))];
    }
    t.resize(std::min(t.size(), most - 1));
    if (!t.empty() && pick(0, 4) == 0) t.back() = '\\';
    return t;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // One of the n first.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  std::string word() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABC\xE9\xFC";
    std::string w;
    const int length = pick(1, 12);
    for (int i = 0; i < length; ++i) w += kLetters[below(sizeof kLetters - 1)];
    return w;
  }

  std::mt19937 random_;
};

TEST(LayoutProperty, EveryWidthAndIndentEndsAndKeepsTheText) {
  RandomCitations random(20240611);
  FormatState state;
  state.options.setQuoteCharacter(34);
  test::FakePlatform platform;
  FormattingEngine engine(state, platform);
  ReferenceRecord ref;

  for (int width = 1; width <= 80; ++width) {
    for (int indent = 0; indent <= 20; ++indent) {
      for (int round = 0; round < 3; ++round) {
        std::string templateText = random.templateText();
        storeTemplate(state.currentStyle, CitationType::Journal, "and", templateText);
        ref.clearReference();
        ASSERT_TRUE(ref.setText('T', random.fieldText(223)));
        ASSERT_TRUE(ref.setText('J', random.fieldText(146)));
        ASSERT_TRUE(ref.setText('K', random.fieldText(372)));
        ASSERT_TRUE(ref.setText('Y', random.fieldText(5)));
        state.currentLayout.setLineWidth(static_cast<std::int16_t>(width));
        state.currentStyle.setHangingIndent(static_cast<std::int8_t>(indent));

        const std::string citation = engine.buildCitation(ref);
        const Expected expected = expectedOf(citation);
        // One line per character that takes room, and one per line break, at the most.
        LineRecorder lines(expected.counted + expected.lineBreaks + 1);
        engine.setDestinations({&lines});
        std::string context = "width " + std::to_string(width) + ", indent " +
                              std::to_string(indent) + ", citation " + citation;
        try {
          engine.layoutLines(citation);
        } catch (const TooManyLines&) {
          FAIL() << "the cutting does not end: " << context;
        }

        std::vector<Printed> all;
        std::size_t empty = 0;
        for (std::size_t i = 0; i < lines.lines.size(); ++i) {
          const std::vector<Printed>& line = lines.lines[i];
          // A line holds what fits and at most the space it broke at.
          const std::size_t room = std::max(1, i == 0 ? width : width - indent);
          ASSERT_LE(line.size(), room + 1) << "line " << i << ", " << context;
          all.insert(all.end(), line.begin(), line.end());
          if (line.empty()) ++empty;
        }
        // Only a line break, a pair of backslashes or a citation of codes alone gives a line
        // without text.
        ASSERT_LE(empty, expected.lineBreaks + expected.pairs + 1) << context;
        ASSERT_TRUE(lines.balanced) << context;
        ASSERT_TRUE(matches(all, expected)) << context;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex
