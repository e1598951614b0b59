/*
 * Checks the command that types citations into a running word processor over DDE. cite() selects
 * the word processor, builds a new command and a link on the fake client, runs them and keeps the
 * typed text; the tests then read the commands the client received, the messages and the result.
 * The client and the platform's record outlive a call, so they are reset between cases.
 */
#include <gtest/gtest.h>

#include "Library.h"
#include "output/CiteInWordProcessor.h"
#include "output/TDMLClWnd.h"
#include "support/FakeDdeClient.h"

namespace quorvex {
namespace {

using Commands = std::vector<std::string>;

class CiteTest : public ::testing::Test {
 protected:
  CiteTest() {
    // Three authors, two and one, so that the formatted cases cover "et al.", "and" and a lone
    // surname.
    lib.add({"A=Smith AB, Jones CD, Brown EF", "Y=1990", "T=Cells"});
    lib.add({"A=M\xFCller K, Jones CD", "Y=1991", "T=Genes"});
    lib.add({"A=Green D", "Y=1988", "T=Book"});
  }

  CiteResult cite(std::uint8_t wordProcessor, const std::vector<unsigned>& numbers,
                  bool formatted) {
    lib.useWordProcessor(wordProcessor);
    CiteInWordProcessor command(lib.state, lib.platform, lib.db);
    // The link goes out of scope with this call, so client.initialized() read afterwards shows
    // whether the connection was given up.
    TDMLClWnd link(lib.state, lib.platform, client);
    const CiteResult result = command.cite(link, numbers, formatted);
    typed = command.typed().plainText();
    return result;
  }

  test::Library lib;
  test::FakeDdeClient client;
  std::string typed;
};

TEST_F(CiteTest, TheCodesOrTheCitationsAreTypedAtTheCursorAndNothingElse) {
  struct Case {
    std::uint8_t wordProcessor;
    std::vector<unsigned> numbers;
    bool formatted;
    Commands commands;
  };
  // Each word processor gets the same text in its own command. [Italic] is sent before and after
  // "et al." to switch it on and off. Plain text is joined across citations, so the end of the
  // first and the whole second go out in one Insert.
  const Case cases[] = {
      // Each reference once, in the order given.
      {WP_WORD, {3, 1, 3}, false, {"[Insert \"{Q#3}; {Q#1}\"]"}},
      {WP_WORDPERFECT, {2}, false, {"Type(\"{Q#2}\")"}},
      {WP_AMIPRO, {1, 2}, false, {"[Type(\"{Q#1}; {Q#2}\")]"}},
      // As the manuscript's new version would have them: et al. in italics, Windows-1252.
      {WP_WORD,
       {1, 2},
       true,
       {"[Insert \"Smith, \"]", "[Italic]", "[Insert \"et al.\"]", "[Italic]",
        "[Insert \", 1990; M\xFCller and Jones, 1991\"]"}},
      {WP_WORDPERFECT, {3}, true, {"Type(\"Green, 1988\")"}},
  };
  for (const Case& c : cases) {
    client = test::FakeDdeClient();
    lib.platform.clear();
    ASSERT_EQ(cite(c.wordProcessor, c.numbers, c.formatted), CiteResult::Typed);
    // No new document, no status line, no paragraph: only the citation.
    EXPECT_EQ(client.commands(), c.commands) << int(c.wordProcessor);
    EXPECT_TRUE(lib.platform.messages().empty());
    EXPECT_FALSE(client.initialized());
  }
  EXPECT_EQ(typed, "Green, 1988");
}

TEST_F(CiteTest, WhatCannotBeCitedSendsNothing) {
  struct Case {
    const char* what;
    std::uint8_t wordProcessor;
    std::vector<unsigned> numbers;
    bool formatted;
    bool numbered;
    const char* message;
    CiteResult result;
  };
  // Reference 2 exists but 4 does not, and the whole request is refused instead of being cited in
  // part. Refused stands for a request that cannot be met, NotStarted for a word processor that
  // cannot be driven.
  const Case cases[] = {
      {"nothing selected",
       WP_WORD,
       {},
       false,
       false,
       "Select or mark the references to cite.",
       CiteResult::Refused},
      {"no such reference",
       WP_WORD,
       {2, 4},
       false,
       false,
       "There is no reference 4 in lib.Qrv.",
       CiteResult::Refused},
      {"a numbered style",
       WP_WORD,
       {1},
       true,
       true,
       "The current style numbers its citations, and a number is known only once the "
       "bibliography is made.\nCite the codes instead: the bibliography of the manuscript "
       "replaces them with their numbers.",
       CiteResult::Refused},
      {"PC-Write", WP_PCWRITE, {1}, false, false, kNoDdeText.data(), CiteResult::NotStarted},
  };
  for (const Case& c : cases) {
    client = test::FakeDdeClient();
    lib.platform.clear();
    // Set for each case, so the numbered style of one does not carry over to the next.
    lib.state.currentStyle.setCitationMode(c.numbered ? 1 : 0);
    EXPECT_EQ(cite(c.wordProcessor, c.numbers, c.formatted), c.result) << c.what;
    EXPECT_TRUE(client.calls.empty()) << c.what;
    ASSERT_EQ(lib.platform.messages().size(), 1u) << c.what;
    EXPECT_EQ(lib.platform.messages()[0].text, c.message);
  }
  // Codes are the same in a numbered style: the bibliography numbers them later.
  client = test::FakeDdeClient();
  lib.platform.clear();
  EXPECT_EQ(cite(WP_WORD, {1}, false), CiteResult::Typed);
}

TEST_F(CiteTest, AWordProcessorThatIsNotThereOrFailsIsSaid) {
  client.noServer = true;
  EXPECT_EQ(cite(WP_WORD, {1}, false), CiteResult::NotStarted);
  ASSERT_EQ(lib.platform.messages().size(), 1u);
  EXPECT_EQ(lib.platform.messages()[0].caption, "Quorvex DDE Connection Failed");
  EXPECT_FALSE(client.initialized());

  // The new client also clears noServer, so the connection succeeds this time and the failure
  // comes later, in a transaction.
  client = test::FakeDdeClient();
  client.failCompletion = {1};
  lib.platform.clear();
  EXPECT_EQ(cite(WP_WORD, {1}, false), CiteResult::Incomplete);
  // The first message is about the transaction, the second about the citation as a whole.
  ASSERT_EQ(lib.platform.messages().size(), 2u);
  EXPECT_EQ(lib.platform.messages()[0].text, "Word processor reports a FAILED TRANSACTION!");
  EXPECT_EQ(lib.platform.messages()[1].text,
            "The citation did not reach the word processor whole.");
  EXPECT_EQ(lib.platform.messages()[1].caption, kCiteCaption);
}

}  // namespace
}  // namespace quorvex
