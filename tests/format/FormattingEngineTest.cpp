#include <gtest/gtest.h>

#include <set>

#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "support/FakePlatform.h"

namespace quorvex {
namespace {

using Events = std::vector<std::string>;

class FormattingEngineTest : public ::testing::Test {
 protected:
  FormattingEngineTest() {
    state.options.setQuoteCharacter(34);
    engine.setDestinations({&log});
  }

  void useTemplate(std::string_view text, std::string_view connector = "and",
                   CitationType type = CitationType::Journal) {
    storeTemplate(state.currentStyle, type, connector, text);
    ASSERT_EQ(templateOf(state.currentStyle, type).text, text) << "template too long for a head";
  }
  void set(char letter, std::string_view text) { ASSERT_TRUE(ref.setText(letter, text)); }

  // The citation of ref with its codes.
  std::string built() { return engine.buildCitation(ref); }
  // The events of formatting ref once.
  Events format() {
    log.events.clear();
    engine.formatReference(ref);
    return log.events;
  }

  FormatState state;
  test::FakePlatform platform;
  FormattingEngine engine{state, platform};
  EventLog log;
  ReferenceRecord ref;  // the reference formatted
};

TEST_F(FormattingEngineTest, AuthorsYearTitleMakeOneLine) {
  useTemplate("\\L (\\Y) \\T.\\/");
  set('A', "Smith JA, Jones B");
  set('Y', "1990");
  set('T', "Cells");
  EXPECT_EQ(format(),
            (Events{"beginLine", "writeRun Smith, JA, and Jones, B (1990) Cells.", "endLine"}));
  state.currentStyle.setAddPeriods(1);
  format();
  EXPECT_EQ(log.text(), "Smith, J.A., and Jones, B. (1990) Cells.\n");
}

struct SectionCase {
  const char* templateText;
  const char* field;  // letter, '=' and value of each field set, separated by '|'
  const char* citation;
};

TEST_F(FormattingEngineTest, OptionalSections) {
  const SectionCase cases[] = {
      {"X\\<, \\Pu\\>.", "", "X."},
      {"X\\<, \\Pu\\>.", "P=Wiley", "X, Wiley."},
      {"X\\< (\\E, ed.)\\>.", "", "X."},
      {"X\\< (\\E, ed.)\\>.", "E=Brown C", "X (Brown C, ed.)."},
      {"X\\<, \\E, \\Pu\\>.", "P=Wiley", "X, Wiley."},
      {"X\\<, \\E, \\Pu\\>.", "E=Brown C|P=Wiley", "X, Brown C, , Wiley."},
      {"\\<by \\A\\>", "A=Smith JA", "Smith JA"},
      {"\\<by \\A\\>", "", ""},
      {"\\<by \\A, \\Y\\>", "Y=1990", "by 1990"},
      {"\\L; \\F", "A=Smith JA, Jones B", "Smith, JA, and Jones, B; JA Smith and B Jones"},
      {"\\<, \\E\\#\\>", "", "1"},
      {"\\<[\\B\\E\\B]\\>", "", "\\B\\B"},
      {"\\Pages", "G=1-9", "1-9ges"},
      {"\\Pq", "", "Pq"},
      {"\\<, \\Pq\\>", "", "Pq"},
      {"a\\\\b\\", "", "a\\b"},
      {"\\C:\\T", "C=J|T=x", "Journal:x"},
      {"\\N-\\V-\\K", "V=3|K=k", "-3-k"},
  };
  for (const SectionCase& c : cases) {
    ref.clearReference();
    std::string_view fields = c.field;
    while (!fields.empty()) {
      std::size_t bar = fields.find('|');
      std::string_view one = fields.substr(0, bar);
      set(one[0], one.substr(2));
      fields = bar == std::string_view::npos ? std::string_view{} : fields.substr(bar + 1);
    }
    useTemplate(c.templateText);
    EXPECT_EQ(built(), c.citation) << c.templateText << " with " << c.field;
  }
}

TEST_F(FormattingEngineTest, LeadInTakesAtMostFortyCharacters) {
  std::string lead(45, 'x');
  useTemplate("\\<" + lead + "\\T\\>");
  EXPECT_EQ(built(), "xxxxx");  // an empty title suppresses the lead-in; its tail is text
  set('T', "T");
  EXPECT_EQ(built(), "xxxxx" + std::string(40, 'x') + "T");
}

TEST_F(FormattingEngineTest, CitationTypeChoosesTheTemplate) {
  useTemplate("J:\\C", "and", CitationType::Journal);
  useTemplate("B:\\C", "and", CitationType::Book);
  useTemplate("A:\\C", "and", CitationType::Abstract);
  const std::pair<const char*, const char*> cases[] = {{"J", "J:Journal"},  {"B", "B:Book"},
                                                       {"A", "A:Abstract"}, {"X", "J:"},
                                                       {"b", "J:"},         {"", "J:"}};
  for (auto [type, citation] : cases) {
    set('C', type);
    EXPECT_EQ(built(), citation) << "type '" << type << "'";
  }
}

TEST_F(FormattingEngineTest, StyleWithoutHeadsUsesTheDefaultTemplate) {
  set('A', "Smith JA, Jones B");
  set('Y', "1990");
  set('T', "Cells");
  set('J', "Nature");
  set('V', "12");
  set('G', "1-9");
  set('C', "J");
  set('N', "7");
  EXPECT_EQ(built(),
            "[#7]  Smith, JA, & Jones, B (1990:Journal) \\_Cells\\_. Nature \\B12\\B:1-9.  "
            "[]\\/\\/");
  // A style with only a journal template formats a book as nothing at all.
  useTemplate("\\T");
  set('C', "B");
  EXPECT_EQ(format(), Events{});
}

TEST_F(FormattingEngineTest, QuotesInFieldsAreReplaced) {
  useTemplate("\\T \"\\A\"");
  set('T', "The \"best\" cells");
  set('A', "O\"Brien J");
  EXPECT_EQ(built(), "The \"best\" cells \"O\"Brien J\"");
  state.options.setQuoteCharacter(39);
  EXPECT_EQ(built(), "The 'best' cells \"O'Brien J\"");
  state.options.setQuoteCharacter(0x100 + 39);  // only the low byte counts
  EXPECT_EQ(built(), "The 'best' cells \"O'Brien J\"");
  // A control character (a page break, a function code in the word-processor file) is no
  // replacement, as a configuration file may hold any value.
  for (std::uint16_t control : {0, 9, 12, 0x7F, 0x100 + 10}) {
    state.options.setQuoteCharacter(control);
    EXPECT_EQ(built(), "The \"best\" cells \"O\"Brien J\"") << control;
  }
  EXPECT_EQ(ref.text('T'), "The \"best\" cells");  // the reference is unchanged
}

TEST_F(FormattingEngineTest, CodesInFieldTextsActAtOutput) {
  useTemplate("\\T");
  set('T', "a\\Bb\\qc");
  EXPECT_EQ(format(), (Events{"beginLine", "writeRun a", "toggleAttribute bold", "writeRun b",
                              "writeRun c", "toggleAttribute bold", "endLine"}));
}

TEST_F(FormattingEngineTest, EveryAttributeCodeTogglesItsKind) {
  useTemplate("\\_u\\_\\Bb\\B\\~i\\~\\Ss\\S\\^p\\^");
  Events events = format();
  Events expected = {"beginLine"};
  for (auto [name, letter] : {std::pair{"underline", "u"},
                              {"bold", "b"},
                              {"italic", "i"},
                              {"subscript", "s"},
                              {"superscript", "p"}}) {
    expected.push_back(std::string("toggleAttribute ") + name);
    expected.push_back(std::string("writeRun ") + letter);
    expected.push_back(std::string("toggleAttribute ") + name);
  }
  expected.push_back("endLine");
  EXPECT_EQ(events, expected);
}

TEST_F(FormattingEngineTest, DoubleLineBreakEndsWithAnEmptyLine) {
  useTemplate("\\T\\/\\/");
  set('T', "One");
  EXPECT_EQ(format(), (Events{"beginLine", "writeRun One", "endLine", "beginLine", "endLine"}));
}

// The lines of a text-only run with the given width and hanging indent.
std::vector<std::string> linesOf(const EventLog& log) {
  std::vector<std::string> lines;
  std::string text = log.text();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST_F(FormattingEngineTest, WrappedWidthsWithAndWithoutHangingIndent) {
  useTemplate("\\T \\K");
  set('T',
      "Regulation of cell growth by a factor found in cultured fibroblasts under hypoxic "
      "conditions and its role in the repair of wounds of the skin");
  set('K', "growth; hypoxia; fibroblast; wound-healing; skin; repair; tissue culture");
  const std::string whole = built();
  state.currentLayout.setLineWidth(65);
  for (int indent : {0, 10}) {
    state.currentStyle.setHangingIndent(static_cast<std::int8_t>(indent));
    format();
    std::vector<std::string> lines = linesOf(log);
    ASSERT_GE(lines.size(), 3u);
    std::string rejoined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), i == 0 ? 65u : 65u - indent) << "line " << i;
      // Each line is as full as a break allows: the next word would not have fitted.
      if (i + 1 < lines.size()) {
        std::size_t width = i == 0 ? 65 : 65 - indent;
        std::string next = lines[i + 1].substr(0, lines[i + 1].find_first_of(" -;"));
        EXPECT_GT(lines[i].size() + 1 + next.size(), width) << "line " << i;
      }
      rejoined += lines[i];
      if (i + 1 < lines.size()) rejoined += whole[rejoined.size()];  // the break character
    }
    EXPECT_EQ(rejoined, whole);
  }
}

TEST_F(FormattingEngineTest, WordProcessorLinesAreWholeParagraphs) {
  EventLog wide(true);
  engine.setDestinations({&log, &wide});
  useTemplate("\\T\\/\\K");
  set('T', std::string(150, 'a') + " " + std::string(50, 'b'));
  set('K', "k");
  state.currentLayout.setLineWidth(65);
  EXPECT_EQ(engine.lineWidth(), kWidestLine);
  format();
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{std::string(ref.text('T')), "k"}));
  EXPECT_EQ(wide.events, log.events);  // every destination gets the same events
}

TEST_F(FormattingEngineTest, BreaksAtHyphenAndSemicolonAndCutsWhereThereIsNone) {
  state.currentLayout.setLineWidth(10);
  useTemplate("\\T");
  struct Case {
    const char* title;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A hyphen or semicolon stays at the end of its line; a space goes.
      {"abcdef-ghijkl", {"abcdef-", "ghijkl"}},
      {"abcd;efghijkl", {"abcd;", "efghijkl"}},
      // One just past the width would overflow the line: an earlier space is taken, or, with
      // none, the hyphen starts the next line.
      {"abc defghi-jk", {"abc", "defghi-jk"}},
      {"abcdefghij-klm", {"abcdefghij", "-klm"}},
      {"abcdefghijklmnop", {"abcdefghij", "klmnop"}},
      // A break character among the first two is never used.
      {"a bcdefghijklm", {"a bcdefghi", "jklm"}},
      // Exactly full: the space after the tenth character is the break.
      {"abcdefghij klm", {"abcdefghij", "klm"}},
      // The last word fits exactly: no break.
      {"abcdefghij", {"abcdefghij"}},
  };
  for (const Case& c : cases) {
    set('T', c.title);
    format();
    EXPECT_EQ(linesOf(log), c.lines) << c.title;
  }
}

TEST_F(FormattingEngineTest, CodesTakeNoRoomOnALineButTwoBackslashesTakeTwo) {
  state.currentLayout.setLineWidth(10);
  useTemplate("\\T");
  set('T', "\\_abcd\\_ \\Befgh\\B ijk");
  format();
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{"abcd efgh", "ijk"}));
  set('T', "ab\\\\cdefg hij");
  format();
  EXPECT_EQ(linesOf(log), (std::vector<std::string>{"abcdefg", "hij"}));
  // A cut without a break character never separates a backslash from its letter.
  set('T', "abcdefghi\\Bjklm\\B");
  format();
  EXPECT_EQ(log.events[0], "beginLine");
  EXPECT_EQ(log.events[1], "writeRun abcdefghi");
  EXPECT_EQ(log.events[2], "toggleAttribute bold");
  EXPECT_EQ(log.events[3], "toggleAttribute bold");  // closed at the line's end
  EXPECT_EQ(log.text(), "abcdefghi\njklm\n");
}

TEST_F(FormattingEngineTest, BoldStretchCutAtTheWidthIsClosedAndReopened) {
  state.currentLayout.setLineWidth(20);
  useTemplate("Title \\B\\T\\B end");
  set('T', "very bold words that go on");
  EXPECT_EQ(format(), (Events{"beginLine", "writeRun Title ", "toggleAttribute bold",
                              "writeRun very bold ", "toggleAttribute bold", "endLine", "beginLine",
                              "toggleAttribute bold", "writeRun words that go on",
                              "toggleAttribute bold", "writeRun  end", "endLine"}));
}

TEST_F(FormattingEngineTest, OpenAttributesCloseInOrderAndReopenReversed) {
  useTemplate("\\~\\B\\_x\\/y\\_\\B\\~");
  EXPECT_EQ(format(),
            (Events{"beginLine", "toggleAttribute italic", "toggleAttribute bold",
                    "toggleAttribute underline", "writeRun x ", "toggleAttribute underline",
                    "toggleAttribute bold", "toggleAttribute italic", "endLine", "beginLine",
                    "toggleAttribute italic", "toggleAttribute bold", "toggleAttribute underline",
                    "writeRun y", "toggleAttribute underline", "toggleAttribute bold",
                    "toggleAttribute italic", "endLine"}));
}

TEST_F(FormattingEngineTest, PageAccountingWithTenLinesPerPage) {
  EventLog wide(true);  // one line per citation
  engine.setDestinations({&wide});
  useTemplate("\\T\\/");
  set('T', "x");
  state.currentLayout.setLinesPerPage(10);
  for (bool header : {false, true}) {
    state.currentLayout.setPageHeader(header ? "Header" : "");
    state.pageNumber = 1;
    wide.events.clear();
    engine.beginPage(1);
    for (int i = 0; i < 40; ++i) engine.formatReference(ref);
    // The lines before each page break.
    std::vector<int> pages;
    int lines = 0;
    for (const std::string& e : wide.events) {
      if (e == "endLine") ++lines;
      if (e.rfind("beginPage ", 0) == 0) {
        EXPECT_EQ(e, "beginPage " + std::to_string(pages.size() + 1));
        pages.push_back(lines);
        lines = 0;
      }
    }
    if (!header) {
      EXPECT_EQ(pages, (std::vector<int>{0, 8, 11, 11}));  // then 10 on page 4
    } else {
      EXPECT_EQ(pages, (std::vector<int>{0, 5, 8, 8, 8, 8}));
    }
    EXPECT_EQ(state.pageNumber, static_cast<int>(pages.size()));
  }
}

TEST_F(FormattingEngineTest, NoPagesWithoutLinesPerPage) {
  useTemplate("\\T\\/");
  set('T', "x");
  engine.beginPage(1);
  for (int i = 0; i < 100; ++i) engine.formatReference(ref);
  EXPECT_EQ(state.pageNumber, 1);
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "beginPage 1"), 1);
}

TEST_F(FormattingEngineTest, LongCitationsAreNotCut) {
  EventLog wide(true);
  engine.setDestinations({&wide});
  useTemplate("\\K|\\K|\\K|\\K|\\T");
  std::string keywords;
  while (keywords.size() < 360) keywords += "keyword" + std::to_string(keywords.size()) + " ";
  set('K', keywords);
  set('T', "END");
  const std::string whole = built();
  ASSERT_GT(whole.size(), 1400u);
  engine.formatReference(ref);
  std::vector<std::string> lines = linesOf(wide);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].size(), static_cast<std::size_t>(kWidestLine));
  EXPECT_EQ(lines[0] + " " + lines[1], whole);
}

TEST_F(FormattingEngineTest, IndentWiderThanTheLineStillMakesProgress) {
  state.currentLayout.setLineWidth(5);
  state.currentStyle.setHangingIndent(10);
  useTemplate("\\T");
  set('T', "abcdefgh");
  format();
  EXPECT_EQ(log.text(), "abcde\nf\ng\nh\n");
}

// Lines narrower than the codes a line reopens at its start used to be cut before any text, so
// the same line came round for ever.
TEST_F(FormattingEngineTest, NarrowLinesStillCarryTextPastReopenedCodes) {
  struct Case {
    int width;
    int indent;
    const char* templateText;
    const char* title;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The template's own code at the start counts towards the first cut; the codes the
      // balancing reopens count towards none.
      {2, 0, "\\B\\T\\B", "Bold title", {"B", "ol", "d ", "ti", "tl", "e"}},
      {12, 10, "\\B\\T\\B", "Cell growth factors", {"Cell growth ", "fa", "ct", "or", "s"}},
      {1, 0, "\\~\\B\\_\\T\\_\\B\\~", "abc", {"a", "b", "c"}},
      {3, 0, "\\B\\~\\T\\~\\B", "ab cd", {"ab ", "cd"}},
      // A code between the last character that fits and a line break stays on its line.
      {3, 0, "\\T\\B\\/x\\B", "abc", {"abc ", "x"}},
  };
  for (const Case& c : cases) {
    state.currentLayout.setLineWidth(static_cast<std::int16_t>(c.width));
    state.currentStyle.setHangingIndent(static_cast<std::int8_t>(c.indent));
    useTemplate(c.templateText);
    set('T', c.title);
    format();
    EXPECT_EQ(linesOf(log), c.lines) << c.width << " " << c.indent << " " << c.templateText;
    // Every line closes what it opened.
    std::set<std::string> open;
    for (const std::string& e : log.events) {
      if (e.rfind("toggleAttribute", 0) == 0 && !open.erase(e)) open.insert(e);
      if (e == "endLine") {
        EXPECT_TRUE(open.empty());
      }
    }
  }
}

TEST_F(FormattingEngineTest, BackslashEndingTheCitationStartsNoCode) {
  useTemplate("\\~\\T");
  set('T', "Cells\\");
  // The italic the template leaves open is closed at the end of the line, as always.
  EXPECT_EQ(format(), (Events{"beginLine", "toggleAttribute italic", "writeRun Cells",
                              "toggleAttribute italic", "endLine"}));
  // Two backslashes are a pair, not a lone one: nothing of them is printed and the line closes.
  set('T', "Cells\\\\");
  EXPECT_EQ(format(), (Events{"beginLine", "toggleAttribute italic", "writeRun Cells",
                              "toggleAttribute italic", "endLine"}));
  set('T', "Cells\\\\\\");
  EXPECT_EQ(format(), (Events{"beginLine", "toggleAttribute italic", "writeRun Cells",
                              "toggleAttribute italic", "endLine"}));
}

}  // namespace
}  // namespace quorvex
