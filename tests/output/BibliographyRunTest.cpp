/*
 * Drives whole bibliography runs against a test library and checks what they leave behind: the
 * files, the platform's recorded calls, the DDE steps and the result. The fixture's template
 * prints bare reference numbers, so the order of the entries can be read back as a short string. A
 * test adds references, chooses them by marks, a number file or a manuscript step, and then runs,
 * through lib.run() or on a BibliographyRun of its own when it needs a link or the run's counters.
 * State and files stay in lib between the runs of one test, so a second run meets the first one's
 * text file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Library.h"
#include "format/EventLog.h"
#include "support/FakeDde.h"

namespace quorvex {
namespace {

class BibliographyRunTest : public ::testing::Test {
 protected:
  BibliographyRunTest() {
    lib.state.toTextFile = true;
    lib.useTemplate("\\N\\/");  // each reference as its number, one line
  }
  // The reference numbers in the text file, in order.
  std::string order() {
    // Turns "3\r\n7\r\n" into "3 7": line feeds become blanks, and the blank left by the last line
    // is cut off.
    std::string text = lib.file("bib.txt");
    std::string out;
    for (char c : text) {
      if (c == '\r') continue;
      out += c == '\n' ? ' ' : c;
    }
    // pop_back on an empty string is undefined, and an empty text file leaves out empty.
    if (!out.empty()) out.pop_back();
    return out;
  }
  void numbers(const std::string& content) { lib.setFile("numbers.txt", content); }

  test::Library lib;
};

TEST_F(BibliographyRunTest, SortOrders) {
  // Only the keys of the marked references 3, 7 and 9 matter: Zeta, Alpha and Mu in A, 1997, 1993
  // and 1991 in Y, and D, H and J in J.
  const char* authors[] = {"", "", "Zeta A", "", "", "", "Alpha B", "", "Mu C"};
  for (int n = 1; n <= 9; ++n) {
    lib.add({std::string("A=") + authors[n - 1], "Y=" + std::to_string(2000 - n),
             "J=" + std::string(1, static_cast<char>('A' + n))});
  }
  // Marked out of order, so that 3 7 9 under order 0 shows a sort by number and not the order of
  // marking.
  lib.mark({9, 3, 7});
  // Order 1 puts Alpha (7) before Mu (9) and Zeta (3), order 2 runs from 1991 to 1997, and order 3
  // follows D, H, J, which gives the same list as order 0.
  const std::pair<int, const char*> cases[] = {
      {0, "3 7 9"}, {1, "7 9 3"}, {2, "9 7 3"}, {3, "3 7 9"}};
  for (auto [sortOrder, expected] : cases) {
    lib.state.currentStyle.setSortOrder(static_cast<std::uint8_t>(sortOrder));
    // From the second pass on, bib.txt exists and the run asks before replacing it, so each run
    // needs an answer.
    lib.platform.messageAnswers = {MessageAnswer::Yes};
    ASSERT_EQ(lib.run(), BibliographyResult::Finished);
    EXPECT_EQ(order(), expected) << "sort order " << sortOrder;
  }
}

TEST_F(BibliographyRunTest, EqualKeysComeOutReversedAndLowerCaseAfterUpper) {
  // Goldsmith-Whitehouse alone fills the 20 characters, so the letters that tell references 1, 3
  // and 5 apart lie beyond the key and the three compare equal.
  const std::string same = "Goldsmith-Whitehouse J";  // the first 20 characters are the key
  lib.add({"A=" + same + "A"});
  lib.add({"A=de Souza B"});
  lib.add({"A=" + same + "B"});
  lib.add({"A=Zimmer C"});
  lib.add({"A=" + same + "C"});
  lib.mark({1, 2, 3, 4, 5});
  lib.state.currentStyle.setSortOrder(1);
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  // The equal keys come out last added first, 5 3 1. Zimmer precedes de Souza because 'Z' (0x5A)
  // is less than 'd' (0x64) when characters are compared by code.
  EXPECT_EQ(order(), "5 3 1 4 2");
}

TEST_F(BibliographyRunTest, CitationNumbersRunFromOne) {
  for (int n = 0; n < 3; ++n) lib.add({"T=t"});
  // Leaving out reference 2 makes the two numbers differ: reference 3 becomes citation 2.
  lib.mark({1, 3});
  lib.useTemplate("\\#:\\N\\/");
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  EXPECT_EQ(order(), "1:1 2:3");
  EXPECT_EQ(lib.formatted, 2u);
  // The counter is left at the next free number, after citations 1 and 2.
  EXPECT_EQ(lib.state.citationNumber, 3);
}

TEST_F(BibliographyRunTest, NothingMarkedEndsTheRunBeforeItStarts) {
  lib.add({"T=t"});
  lib.setFile("bib.txt", "kept");
  // DDE is on and has a link, so the empty dde.steps below shows that the marks are checked before
  // any connection is tried.
  lib.state.toDde = true;
  test::FakeDde dde;
  BibliographyRun run(lib.state, lib.platform, lib.files, lib.db, lib.marks);
  run.setDdeLink(&dde);
  EXPECT_EQ(run.runBibliography(), BibliographyResult::NothingMarked);
  auto messages = lib.platform.messages();
  ASSERT_EQ(messages.size(), 1u);  // not asked whether the text file may go
  EXPECT_EQ(messages[0].text, "You forgot to Mark the desired references.");
  EXPECT_EQ(messages[0].caption, "Ooops!");
  EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(lib.platform.callsOf("progress").empty());
  EXPECT_TRUE(dde.steps.empty()) << "nothing sent to the word processor";
  EXPECT_EQ(lib.file("bib.txt"), "kept");
}

TEST_F(BibliographyRunTest, NumberFileSource) {
  for (int n = 0; n < 6; ++n) lib.add({"T=t"});
  // 'N' takes the references from the number file; the other sources used here are 'R' for marks
  // and 'W' for a manuscript.
  lib.state.bibliographySource = 'N';
  struct Case {
    std::string content;
    std::string order;
  };
  // With six references the limit is seven lines. In the third case six zeros use up six of them,
  // 3 is the seventh, and 2 on the eighth is not read. In the fourth, the six blank lines count in
  // the same way.
  const Case cases[] = {
      {"5\n2\n5\n", "5 2"},                // each reference once
      {"0\n4\n99\nnone\n-3\n1\n", "4 1"},  // lines naming no reference are skipped
      {"0\n0\n0\n0\n0\n0\n3\n2\n", "3"},   // at most count + 1 lines are read
      {"3\n\n\n\n\n\n\n2\n", "3"},
  };
  for (const Case& c : cases) {
    numbers(c.content);
    lib.platform.messageAnswers = {MessageAnswer::Yes};
    ASSERT_EQ(lib.run(), BibliographyResult::Finished) << c.content;
    EXPECT_EQ(order(), c.order) << c.content;
  }
  // The number file is only read.
  EXPECT_EQ(lib.file("numbers.txt"), cases[3].content);
}

TEST_F(BibliographyRunTest, NumberFilePositionsAreTheSortKeysOfOrderZero) {
  for (int n = 0; n < 4; ++n) lib.add({"A=Same"});
  lib.state.bibliographySource = 'N';
  numbers("4\n1\n3\n");
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  EXPECT_EQ(order(), "4 1 3");
  lib.state.currentStyle.setSortOrder(1);  // all keys equal: reversed
  lib.platform.messageAnswers = {MessageAnswer::Yes};
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  EXPECT_EQ(order(), "3 1 4");
}

TEST_F(BibliographyRunTest, UnreadableReferencesAreCountedOnceAndToldAtTheEnd) {
  for (int n = 0; n < 3; ++n) lib.add({"T=t"});
  // Reference 2's stored record loses its marker: reading it fails.
  auto key = lib.dbFiles.bytes("lib.Qrk");
  // Bytes 104 to 107 of the key file hold, low byte first, the offset in lib.Qrv where reference
  // 2's record starts.
  std::uint32_t second = key[104] | (key[105] << 8) | (key[106] << 16) | (key[107] << 24);
  auto ref = lib.dbFiles.bytes("lib.Qrv");
  ref[second] = 0;
  lib.dbFiles.setBytes("lib.Qrv", ref);
  lib.state.bibliographySource = 'N';
  // Reference 2 is named twice but collected once, so the run formats three references and counts
  // one as unreadable.
  numbers("2\n3\n2\n1\n");
  lib.platform.messageAnswers = {MessageAnswer::Yes};
  BibliographyRun run(lib.state, lib.platform, lib.files, lib.db, lib.marks);
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  EXPECT_EQ(run.formattedCount(), 3u) << "an unreadable reference is still formatted";
  EXPECT_EQ(run.unreadableCount(), 1u);
  auto messages = lib.platform.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().text,
            "1 reference could not be read.\nIts entry in the bibliography is empty or "
            "incomplete.");
  EXPECT_EQ(messages.back().caption, "lib.Qrv");
  // The user hears of it before the run offers its OK.
  auto calls = lib.platform.calls;
  // If the message were missing, told would be calls.end(), which is not less than finished, so
  // the comparison below would fail as well.
  auto told = std::find_if(calls.begin(), calls.end(), [](const test::PlatformCall& call) {
    return call.kind == "message" && call.message.text.starts_with("1 reference");
  });
  auto finished = std::find_if(calls.begin(), calls.end(), [](const test::PlatformCall& call) {
    return call.kind == "progress.finish";
  });
  EXPECT_LT(told, finished);
}

TEST_F(BibliographyRunTest, MissingNumberFile) {
  lib.add({"T=t"});
  lib.state.bibliographySource = 'N';
  EXPECT_EQ(lib.run(), BibliographyResult::NoNumberFile);
  ASSERT_EQ(lib.platform.messages().size(), 1u);
  EXPECT_EQ(lib.platform.messages()[0].text, "Number file not found");
  EXPECT_EQ(lib.platform.messages()[0].caption, "numbers.txt");
}

TEST_F(BibliographyRunTest, ProgressAndTheOrderOfSteps) {
  for (int n = 0; n < 3; ++n) lib.add({"T=t"});
  lib.mark({1, 2, 3});
  // The run switches this option off; the end of the test expects 0.
  lib.state.options.setTextPageFormatting(1);
  ASSERT_EQ(lib.run(), BibliographyResult::Finished);
  std::vector<std::string> kinds;
  for (const auto& call : lib.platform.calls) kinds.push_back(call.kind);
  // No message appears among the calls: bib.txt does not exist yet, so there is nothing to ask.
  EXPECT_EQ(kinds, (std::vector<std::string>{"progress", "progress.update", "progress.update",
                                             "progress.update", "progress.finish", "progress.wait",
                                             "progress.close"}));
  ProgressRequest request = lib.platform.calls[0].progress;
  EXPECT_EQ(request.caption, "Bibliography Progress");
  EXPECT_EQ(request.total, 0);
  EXPECT_EQ(request.label1, "Current Reference:");
  EXPECT_EQ(request.label2, "Quantity Formatted:");
  EXPECT_EQ(request.prompt, "Formatting References");
  auto updates = lib.platform.callsOf("progress.update");
  EXPECT_EQ(updates[1].number, 2);   // the reference
  EXPECT_EQ(updates[1].number2, 2);  // its place in the bibliography
  EXPECT_EQ(updates[1].number3, 1);
  EXPECT_EQ(lib.state.options.textPageFormatting(), 0);
}

TEST_F(BibliographyRunTest, CancelStopsAfterTheReferenceInHand) {
  for (int n = 0; n < 5; ++n) lib.add({"T=t"});
  lib.mark({1, 2, 3, 4, 5});
  // The cancel arrives with the second update. Reference 2 is in hand by then and is still
  // written; 3 to 5 are not.
  lib.platform.cancelProgressAfter = 2;
  EXPECT_EQ(lib.run(), BibliographyResult::Cancelled);
  EXPECT_EQ(order(), "1 2");
  EXPECT_EQ(lib.platform.callsOf("progress.update").size(), 2u);
  EXPECT_EQ(lib.platform.callsOf("progress.finish").size(), 1u);  // OK is still offered
  EXPECT_EQ(lib.platform.callsOf("progress.wait").size(), 1u);
}

TEST_F(BibliographyRunTest, NoProgressDialogNoRun) {
  lib.add({"T=t"});
  lib.mark({1});
  lib.platform.failProgress = true;
  EXPECT_EQ(lib.run(), BibliographyResult::NotStarted);
  EXPECT_FALSE(lib.files.exists("bib.txt"));
}

TEST_F(BibliographyRunTest, WriteErrorStopsTheRunAndIsReported) {
  // At about 100 bytes a reference the whole text is some 200 KB, so blocks fall due long before
  // the end. Fewer than 1000 formatted means the run stopped within roughly the first 100 KB.
  for (int n = 0; n < 2000; ++n) lib.add({"T=" + std::string(100, 'x')});
  for (auto& entry : lib.marks) const_cast<dbNumsClass&>(entry).mark = 1;
  lib.useTemplate("\\T\\/");
  lib.files.failAt = 2;  // the text file opens; its first block is not written
  EXPECT_EQ(lib.run(), BibliographyResult::WriteFailed);
  EXPECT_LT(lib.formatted, 1000u);  // stopped at the first failed block, not at the end
  auto messages = lib.platform.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("bib.txt"), std::string::npos);
  EXPECT_EQ(messages[0].icon, MessageIcon::Stop);
  EXPECT_TRUE(lib.platform.callsOf("progress.finish").empty());  // never shown as finished
  EXPECT_EQ(lib.platform.callsOf("progress.close").size(), 1u);
}

TEST_F(BibliographyRunTest, WriteErrorAtTheEndIsReportedToo) {
  lib.add({"T=t"});
  lib.mark({1});
  lib.state.toWordProcessorFile = true;
  lib.useWordProcessor(WP_WORD);
  // Because bib.wp exists, the run first asks about replacing it; that is message 0, and the write
  // error is message 1.
  lib.setFile("bib.wp", "old");
  lib.platform.messageAnswers = {MessageAnswer::Yes};
  // Operations: open the text file (1), open the word-processor file (2), then the text file's
  // only write (3), its commit (4) and its rename (5) succeed and the word-processor file's
  // write (6) fails.
  lib.files.failAt = 6;
  // Only operation 6 fails, so the run can still remove the part file afterwards.
  lib.files.failOnce = true;
  EXPECT_EQ(lib.run(), BibliographyResult::WriteFailed);
  ASSERT_EQ(lib.platform.messages().size(), 2u);
  EXPECT_NE(lib.platform.messages()[1].text.find("bib.wp"), std::string::npos);
  EXPECT_EQ(lib.file("bib.txt"), "1\r\n");
  // New content goes to bib.wp.quorvex-part and takes the final name by a rename, so a failed
  // write leaves the old file whole. The text file had already been renamed and keeps its new
  // content.
  EXPECT_EQ(lib.file("bib.wp"), "old");
  EXPECT_FALSE(lib.files.exists("bib.wp.quorvex-part"));
}


TEST_F(BibliographyRunTest, DdeLinkIsADestinationWithItsOwnSteps) {
  lib.add({"T=" + std::string(100, 'x') + " " + std::string(100, 'y')});
  lib.mark({1});
  lib.useTemplate("\\T\\/");
  // At this width the 201 characters would break at the blank between the x's and the y's if
  // wrapping were on.
  lib.state.currentLayout.setLineWidth(65);
  lib.state.toDde = true;
  test::FakeDde dde;
  BibliographyRun run(lib.state, lib.platform, lib.files, lib.db, lib.marks);
  run.setDdeLink(&dde);
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  EXPECT_EQ(dde.steps, (std::vector<std::string>{"connect", "begin", "end", "ended", "close"}));
  // With DDE on, lines are not wrapped at the layout's width, in the text file either.
  EXPECT_EQ(dde.log.text(), std::string(100, 'x') + " " + std::string(100, 'y') + "\n");
  // Both destinations get the same line but end it differently, so substr takes the 201 characters
  // without the log's \n.
  EXPECT_EQ(lib.file("bib.txt"), dde.log.text().substr(0, 201) + "\r\n");
  EXPECT_EQ(dde.log.events[0], "beginPage 1");

  // The same run object is used again. bib.txt exists by now, yet the failure is the only message,
  // so the connection is tried before the run asks about replacing files. The link is closed even
  // though it never connected.
  dde.connects = false;
  dde.steps.clear();
  lib.platform.clear();
  EXPECT_EQ(run.runBibliography(), BibliographyResult::NotStarted);
  EXPECT_EQ(dde.steps, (std::vector<std::string>{"connect", "close"}));
  ASSERT_EQ(lib.platform.messages().size(), 1u);
  EXPECT_EQ(lib.platform.messages()[0].text, "DDE Initialization Failed");
  EXPECT_EQ(lib.platform.messages()[0].caption, "Error");
  EXPECT_TRUE(lib.platform.callsOf("progress").empty());
}

// Two roles of one run that lead to one file: the run does not start, says which, and leaves
// every file as it was.
TEST_F(BibliographyRunTest, FilesThatAreOneFileAreRefusedBeforeAnythingIsOpened) {
  for (int n = 0; n < 3; ++n) lib.add({"T=t"});
  lib.mark({1, 2});
  // message names both roles with their paths as entered; caption is the path of the second one
  // named.
  struct Case {
    char source;
    bool text, wordProcessor;
    std::string textName, wordProcessorName, numberName;
    std::string message, caption;
  };
  // The comparison resolves . and .. in a path, so ./bib.txt and out/../bib.txt both clash with
  // bib.txt.
  const Case cases[] = {
      {'R', true, true, "bib.txt", "./bib.txt", "numbers.txt",
       "The text file bib.txt and the word processor file ./bib.txt are the same file.\nGive "
       "them different names.",
       "./bib.txt"},
      {'R', true, true, "out/../bib.txt", "bib.txt", "numbers.txt",
       "The text file out/../bib.txt and the word processor file bib.txt are the same "
       "file.\nGive them different names.",
       "bib.txt"},
      {'N', true, false, "numbers.txt", "bib.wp", "numbers.txt",
       "The number file numbers.txt and the text file numbers.txt are the same file.\nGive them "
       "different names.",
       "numbers.txt"},
      {'N', false, true, "bib.txt", "numbers.txt", "./numbers.txt",
       "The number file ./numbers.txt and the word processor file numbers.txt are the same "
       "file.\nGive them different names.",
       "numbers.txt"},
      // The run's database and configuration are its inputs as well.
      {'R', true, false, "./lib.Qrv", "bib.wp", "numbers.txt",
       "The database lib.Qrv and the text file ./lib.Qrv are the same file.\nGive them different "
       "names.",
       "./lib.Qrv"},
      {'N', false, true, "bib.txt", "lib.Qrk", "numbers.txt",
       "The database's key file lib.Qrk and the word processor file lib.Qrk are the same "
       "file.\nGive them different names.",
       "lib.Qrk"},
      {'R', true, false, "qrvex.cfg", "bib.wp", "numbers.txt",
       "The configuration file qrvex.cfg and the text file qrvex.cfg are the same file.\nGive "
       "them different names.",
       "qrvex.cfg"},
  };
  lib.state.configPath = "qrvex.cfg";
  for (const Case& c : cases) {
    lib.platform.clear();
    lib.state.bibliographySource = c.source;
    lib.state.toTextFile = c.text;
    lib.state.toWordProcessorFile = c.wordProcessor;
    lib.state.textFileName = c.textName;
    lib.state.wordProcessorFileName = c.wordProcessorName;
    lib.state.numberFileName = c.numberName;
    // The kind must be one that writes a word-processor file, or the cases with that destination
    // would have no clash.
    lib.useWordProcessor(WP_WORDPERFECT);
    lib.setFile("bib.txt", "kept");
    lib.setFile("numbers.txt", "2\n1\n");
    EXPECT_EQ(lib.run(), BibliographyResult::NotStarted) << c.message;
    ASSERT_EQ(lib.platform.calls.size(), 1u) << c.message;  // nothing asked, nothing shown
    EXPECT_EQ(lib.platform.messages()[0].text, c.message);
    EXPECT_EQ(lib.platform.messages()[0].caption, c.caption);
    EXPECT_EQ(lib.platform.messages()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(lib.file("bib.txt"), "kept");
    EXPECT_EQ(lib.file("numbers.txt"), "2\n1\n");
  }

  // Names that only look alike are different files; the marks' run needs no number file.
  lib.platform.clear();
  lib.state.bibliographySource = 'R';
  lib.state.toTextFile = lib.state.toWordProcessorFile = true;
  lib.state.textFileName = "bib.txt";
  // One capital makes it a different file: names are compared with regard to case.
  lib.state.wordProcessorFileName = "Bib.txt";
  lib.state.numberFileName = "bib.txt";
  lib.platform.messageAnswers = {MessageAnswer::Yes};
  EXPECT_EQ(lib.run(), BibliographyResult::Finished);
  EXPECT_EQ(lib.file("bib.txt"), "1\r\n2\r\n");
  // Ami Pro writes no word-processor file, so its name clashes with nothing.
  lib.useWordProcessor(WP_AMIPRO);
  lib.state.wordProcessorFileName = "bib.txt";
  lib.platform.messageAnswers = {MessageAnswer::Yes};
  EXPECT_EQ(lib.run(), BibliographyResult::Finished);
  EXPECT_TRUE(lib.refused);
}

TEST_F(BibliographyRunTest, ManuscriptSourceIsAStepOfItsOwn) {
  for (int n = 0; n < 3; ++n) lib.add({"T=t"});
  lib.state.bibliographySource = 'W';
  BibliographyRun run(lib.state, lib.platform, lib.files, lib.db, lib.marks);
  EXPECT_EQ(run.runBibliography(), BibliographyResult::NotStarted);  // no manuscript step
  EXPECT_TRUE(lib.platform.calls.empty());
  run.setManuscriptSource([](BibliographyRun& r) {
    // The second argument is the place in the bibliography. Reference 3 comes again at place 2,
    // but its first place counts, so the list is 3 1.
    r.collectReference(3, 0);
    r.collectReference(1, 1);
    r.collectReference(3, 2);
    r.formatList();
  });
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  EXPECT_EQ(order(), "3 1");
}

}  // namespace
}  // namespace quorvex
