#include <gtest/gtest.h>

#include <sstream>

#include "cli/TerminalPlatform.h"

namespace quorvex {
namespace {

using Answers = TerminalPlatform::Answers;

// What a question prints on the terminal, and the answer it gets: every question says the
// answer taken, except one whether a file may be replaced that --force (Answers::Yes) answered.
TEST(TerminalPlatform, AQuestionSaysTheAnswerItGot) {
  const MessageBoxRequest replace{"This file already exists.\nDo you wish to delete it?",
                                  "b.txt",
                                  MessageIcon::Stop,
                                  MessageButtons::YesNo,
                                  0,
                                  true};
  const MessageBoxRequest replaceExport{
      "This export file already exists.", "o.med", MessageIcon::Stop,
      MessageButtons::OkCancel,           1,       true};
  const MessageBoxRequest lostLink{"Your word processor has terminated\n\nDo you wish to continue?",
                                   "DDE Error Reported to Quorvex:", MessageIcon::Stop,
                                   MessageButtons::YesNo, 1};
  const MessageBoxRequest note{"Text file not ready.", "b.txt", MessageIcon::Exclamation};
  struct Case {
    Answers answers;
    MessageBoxRequest request;
    std::string input;
    std::string printed;
    MessageAnswer answer;
  };
  const Case cases[] = {
      {Answers::Safe, replace, "",
       "b.txt: This file already exists.\nDo you wish to delete it? [No]\n", MessageAnswer::No},
      {Answers::Yes, replace, "", "", MessageAnswer::Yes},
      {Answers::Yes, replaceExport, "", "", MessageAnswer::Ok},
      {Answers::Safe, replaceExport, "", "o.med: This export file already exists. [Cancel]\n",
       MessageAnswer::Cancel},
      // Not a file to replace: the answer --force gave is said, as is the safe one.
      {Answers::Yes, lostLink, "",
       "DDE Error Reported to Quorvex:: Your word processor has terminated\n\nDo you wish to "
       "continue? [Yes]\n",
       MessageAnswer::Yes},
      {Answers::Safe, lostLink, "",
       "DDE Error Reported to Quorvex:: Your word processor has terminated\n\nDo you wish to "
       "continue? [No]\n",
       MessageAnswer::No},
      // On a terminal: the user's reply decides; without one the answer taken is said.
      {Answers::Ask, replace, "yes\n",
       "b.txt: This file already exists.\nDo you wish to delete it? [y/N] ", MessageAnswer::Yes},
      {Answers::Ask, replace, "n\n",
       "b.txt: This file already exists.\nDo you wish to delete it? [y/N] ", MessageAnswer::No},
      {Answers::Ask, replace, "",
       "b.txt: This file already exists.\nDo you wish to delete it? [y/N] No\n", MessageAnswer::No},
      {Answers::Ask, replace, "perhaps\n",
       "b.txt: This file already exists.\nDo you wish to delete it? [y/N] No\n", MessageAnswer::No},
      {Answers::Ask, replaceExport, "ok\n", "o.med: This export file already exists. [ok/cancel] ",
       MessageAnswer::Ok},
      {Answers::Ask, replaceExport, "\n",
       "o.med: This export file already exists. [ok/cancel] Cancel\n", MessageAnswer::Cancel},
      {Answers::Yes, note, "", "b.txt: Text file not ready.\n", MessageAnswer::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.text + " / " + c.input);
    std::ostringstream err;
    std::istringstream in(c.input);
    TerminalPlatform platform(err, in, c.answers, false);
    EXPECT_EQ(platform.messageBox(c.request), c.answer);
    EXPECT_EQ(err.str(), c.printed);
  }
}

}  // namespace
}  // namespace quorvex
