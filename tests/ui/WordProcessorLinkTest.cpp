// The desktop program's link over the session bus, in a whole bibliography run.
#include "ui/WordProcessorLink.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "output/Library.h"
#include "support/DdeTestPeer.h"
#include "support/SessionBus.h"

namespace quorvex {
namespace {

TEST(WordProcessorLink, ABibliographyReachesTheWordProcessorOverTheSessionBus) {
  test::SessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << bus.error();
  const char* session = getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards session serves
  // only to tell a variable that was set from one that was not.
  const std::string before = session ? session : "";
  // The link takes its bus from this variable, so it has to be set before the link is made.
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  test::DdeTestPeer word(bus.address(), "WinWord", "System");
  ASSERT_TRUE(word.ready());

  test::Library lib;
  lib.add({"T=One"});
  lib.add({"T=Two \"quoted\""});
  lib.mark({1, 2});
  // Each reference yields four commands from this: bold, the title, bold again and a paragraph.
  lib.useTemplate("\\B\\T\\B\\/");
  lib.useWordProcessor(WP_WORD);
  lib.state.toDde = true;
  std::unique_ptr<DdeDestination> link = ui::makeWordProcessorLink(lib.state, lib.platform);
  BibliographyRun run(lib.state, lib.platform, lib.files, lib.db, lib.marks);
  run.setDdeLink(link.get());
  ASSERT_EQ(run.runBibliography(), BibliographyResult::Finished);
  EXPECT_TRUE(lib.platform.messages().empty());
  // The disconnect ends the conversation, so only after it is the list of commands complete.
  ASSERT_TRUE(word.waitForDisconnect(5000));
  std::vector<std::string> commands;
  for (const std::string& command : word.commands()) {
    commands.push_back(command.substr(0, command.size() - 1));  // without its zero
  }
  // A quote inside a title is sent as Chr$(34) joined to the text around it; a title ending in one
  // therefore closes with an empty string.
  EXPECT_EQ(commands,
            (std::vector<std::string>{
                "[Print \"Please wait. Getting bibliography from Quorvex.\"]",
                "[FileNew .NewTemplate=0]", "[HangingIndent]", "[Bold]", "[Insert \"One\"]",
                "[Bold]", "[InsertPara]", "[Bold]",
                "[Insert \"Two \" + Chr$(34) + \"quoted\" + Chr$(34) + \"\"]", "[Bold]",
                "[InsertPara]",
                "[Print \"Quorvex Bibliography complete!\"][EditGoTo "
                ".Destination=\"\\StartOfDoc\"]"}));

  // Without the word processor: its name in the message, then the run's own.
  word.vanish();
  lib.platform.clear();
  // Assigning destroys the first link while run still points to it, so setDdeLink must follow
  // before the next run.
  link = ui::makeWordProcessorLink(lib.state, lib.platform);
  run.setDdeLink(link.get());
  EXPECT_EQ(run.runBibliography(), BibliographyResult::NotStarted);
  ASSERT_EQ(lib.platform.messages().size(), 2u);
  EXPECT_EQ(lib.platform.messages()[0].caption, "Quorvex DDE Connection Failed");
  EXPECT_EQ(lib.platform.messages()[1].text, "DDE Initialization Failed");
  // An unset variable is removed again, not left empty.
  if (session) {
    setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace quorvex
