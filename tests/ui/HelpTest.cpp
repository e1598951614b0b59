/*
 * Checks the help text format and the window that shows it. The parsing tests feed text to
 * parseHelpFile and look at the topics, the faults and the HTML that topicHtml makes of them, both
 * for small samples and for the real file named by QUORVEX_HELP_FILE. The viewer tests drive
 * HelpViewer directly, or through QtPlatform::help, and read back the context number, the caption
 * and the plain text. Context 0 stands for the contents page throughout.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWindow>

#include "WhenModal.h"
#include "ui/Commands.h"
#include "ui/HelpFile.h"
#include "ui/HelpViewer.h"
#include "ui/QtPlatform.h"

namespace quorvex::ui {
namespace {

std::string readHelpFile() {
  QFile file(QUORVEX_HELP_FILE);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A file that does
  // not open is recorded as a failure and the tests go on with empty text.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

TEST(HelpFile, TheShippedFileHasTheContentsAndEveryTopic) {
  HelpFile help = parseHelpFile(readHelpFile());
  // The streamed front() is evaluated only when the expectation fails, that is, when there is at
  // least one error to show.
  EXPECT_TRUE(help.errors.empty()) << help.errors.front();
  ASSERT_TRUE(help.contents.has_value());
  const int contexts[] = {HELP_HOWDOI,    HELP_WHATSNEW,    HELP_SUPPORT,      HELP_EDITREF,
                          HELP_ADDREF,    HELP_IMPORTEDREF, HELP_IMPORT,       HELP_EXPORT,
                          HELP_SEARCH,    HELP_COMBINE,     HELP_BIBLIOGRAPHY, HELP_SELECTSTYLE,
                          HELP_EDITSTYLE, HELP_FILENAMES};
  for (int context : contexts) {
    const HelpTopic* topic = help.topic(context);
    ASSERT_NE(topic, nullptr) << context;
    EXPECT_FALSE(topic->title.empty()) << context;
    // Words are estimated by counting spaces, so a block of one word adds nothing. A topic needs
    // at least 41 spaces over all its blocks to pass.
    std::size_t words = 0;
    for (const HelpBlock& block : topic->blocks) {
      words += static_cast<std::size_t>(std::count(block.text.begin(), block.text.end(), ' '));
    }
    EXPECT_GT(words, 40u) << "topic " << context << " says too little";
  }
  // Every link leads somewhere.
  auto check = [&](const HelpTopic& topic) {
    std::string html = topicHtml(help, topic);
    // Each link target lies between "topic:", six characters long, and the closing quote of the
    // href. For topic:7" the length is the quote's position less at less 6, which is 1, and the
    // target is "7". A target that is neither "contents" nor a number makes stoi throw, which
    // fails the test as well.
    for (std::size_t at = html.find("topic:"); at != std::string::npos;
         at = html.find("topic:", at + 1)) {
      std::string target = html.substr(at + 6, html.find('"', at) - at - 6);
      if (target != "contents") {
        EXPECT_NE(help.topic(std::stoi(target)), nullptr) << target;
      }
    }
  };
  check(*help.contents);
  for (const auto& [number, topic] : help.topics) check(topic);
}

TEST(HelpFile, TheFormat) {
  // The sample makes four blocks: a paragraph, a heading and two list items. Lines that follow
  // each other are joined by one space, and so is the indented line after a list item. The # line
  // leaves no trace.
  HelpFile help = parseHelpFile(
      "# a comment\n"
      "@contents The Contents\n"
      "First line\n"
      "continues here.\n"
      "\n"
      "== A heading\n"
      "- one [[7|seven]]\n"
      "  and more\n"
      "- two **bold** <x>\n"
      "@topic 7 Seven\n"
      "Back to [[contents|the start]] or [[7]].\n");
  ASSERT_TRUE(help.errors.empty());
  ASSERT_TRUE(help.contents);
  EXPECT_EQ(help.contents->title, "The Contents");
  ASSERT_EQ(help.contents->blocks.size(), 4u);
  EXPECT_EQ(help.contents->blocks[0].text, "First line continues here.");
  EXPECT_EQ(help.contents->blocks[1].kind, HelpBlock::Heading);
  // A block keeps its link and bold marks as typed; only topicHtml turns them into tags and
  // escapes < and >.
  EXPECT_EQ(help.contents->blocks[2].text, "one [[7|seven]] and more");
  EXPECT_EQ(topicHtml(help, *help.contents),
            "<h2>The Contents</h2>\n<p>First line continues here.</p>\n<h3>A heading</h3>\n"
            "<ul>\n<li>one <a href=\"topic:7\">seven</a> and more</li>\n"
            "<li>two <b>bold</b> &lt;x&gt;</li>\n</ul>\n");
  // A link without a label, [[7]], takes the title of its topic, here "Seven".
  EXPECT_EQ(topicHtml(help, *help.topic(7)),
            "<h2>Seven</h2>\n<p>Back to <a href=\"topic:contents\">the start</a> or "
            "<a href=\"topic:7\">Seven</a>.</p>\n");
}

TEST(HelpFile, FaultsAreListedWithTheirLines) {
  HelpFile help = parseHelpFile("stray text\n@topic x Bad\n@topic 5 Five\n@topic 5 Again\n");
  ASSERT_EQ(help.errors.size(), 3u);
  EXPECT_EQ(help.errors[0], "line 1: text outside a topic");
  EXPECT_EQ(help.errors[1], "line 2: a topic without a valid number");
  EXPECT_EQ(help.errors[2], "line 4: topic 5 appears twice");
}

TEST(HelpViewer, ShowsTopicsByNumberAndFollowsLinks) {
  HelpViewer viewer(QUORVEX_HELP_FILE);
  ASSERT_TRUE(viewer.fileFound());
  viewer.showTopic(HELP_SEARCH);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.currentContext(), HELP_SEARCH);
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("Searching a Database"));
  // Emitting the browser's signal takes the place of a click on a link, so no position in the text
  // has to be found.
  emit viewer.browser()->anchorClicked(QUrl("topic:2232"));
  EXPECT_EQ(viewer.currentContext(), HELP_COMBINE);
  viewer.showContents();
  EXPECT_EQ(viewer.currentContext(), 0);
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("Quorvex Help"));
  viewer.showTopic(4242);
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("no help topic number 4242"));
}

TEST(HelpFile, NoTopicReadsWithAStrayRunOfDots) {
  // "Help > About Quorvex...**." reads as four dots; a menu text ends a sentence badly.
  HelpFile help = parseHelpFile(readHelpFile());
  auto check = [](const HelpTopic& topic) {
    QTextDocument document;
    // Going through QTextDocument removes the tags, so dots that were on either side of a bold
    // mark come together as the reader sees them. The raw HTML would hide such a run.
    document.setHtml(QString::fromStdString(topicHtml(HelpFile{}, topic)));
    EXPECT_FALSE(document.toPlainText().contains("....")) << topic.title;
  };
  check(*help.contents);
  for (const auto& [number, topic] : help.topics) check(topic);
}

TEST(HelpViewer, TheCaptionNamesTheTopic) {
  HelpViewer viewer(QUORVEX_HELP_FILE);
  viewer.showTopic(HELP_SUPPORT);
  EXPECT_EQ(viewer.windowTitle(), "Customer Support - Quorvex Help");
  viewer.showContents();
  EXPECT_EQ(viewer.windowTitle(), "Contents - Quorvex Help");
  viewer.showTopic(4242);
  EXPECT_EQ(viewer.windowTitle(), "Topic not found - Quorvex Help");
}

// The wanted and the returned rectangles leave out the window frame, 8 wide and 32 high here, but
// the fit counts it. In the first case the requester ends at 20 + 600 = 620, and 620 + 560 + 8 =
// 1188 fits in 1280. In the second the left side gives 700 - 568 = 132. In the third the place is
// 1280 - 568 = 712, and in the fourth the top is 800 - 480 - 32 = 288.
TEST(HelpViewer, ItGoesBesideTheWindowThatAskedAndInsideTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const QSize frame(8, 32);
  struct Case {
    QRect requester;
    QSize wanted;
    QRect expected;
  };
  const Case cases[] = {
      // Room on the right.
      {{20, 60, 600, 480}, {560, 480}, {620, 60, 560, 480}},
      // None on the right, room on the left.
      {{700, 100, 500, 400}, {560, 480}, {132, 100, 560, 480}},
      // Neither: at the right edge of the screen, over the window.
      {{100, 100, 1000, 600}, {560, 480}, {712, 100, 560, 480}},
      // A window low on the screen: raised so that the whole viewer shows.
      {{20, 700, 600, 90}, {560, 480}, {620, 288, 560, 480}},
      // Larger than the screen: cut to fit, at the top.
      {{0, 0, 1280, 800}, {2000, 1200}, {0, 0, 1272, 768}},
  };
  for (const Case& c : cases) {
    QRect place = helpViewerPlacement(screen, c.requester, c.wanted, frame);
    EXPECT_EQ(place, c.expected) << c.requester.x() << "," << c.requester.y();
    EXPECT_TRUE(screen.contains(place.adjusted(0, 0, frame.width(), frame.height())));
  }
}

TEST(HelpViewer, WhileADialogIsUpHelpAnswersTheMouseAndStaysAboveIt) {
  QtPlatform platform;
  QWidget frame;
  frame.resize(600, 400);
  frame.show();
  platform.setMainWindow(&frame);
  bool checked = false;
  QDialog dialog(&frame);
  // The callback has to be set up before exec(), which blocks until the dialog ends. A failed
  // ASSERT leaves only the lambda, so the checked flag tells the outer test whether the callback
  // ran to its end.
  test::whenModal([&](QWidget* modal) {
    ASSERT_EQ(modal, &dialog);
    platform.help(HelpCommand::Context, HELP_EDITREF);
    HelpViewer* viewer = platform.helpViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    // The window system keeps a window above its transient parent, so the viewer must hang on the
    // dialog and not on the main frame.
    EXPECT_EQ(viewer->windowHandle()->transientParent(), dialog.windowHandle());
    // The dialog's modality leaves the viewer alone: Contents, then a link, by the mouse.
    QTest::mouseClick(viewer->findChild<QPushButton*>("contents"), Qt::LeftButton);
    EXPECT_EQ(viewer->currentContext(), 0);
    QTest::mouseClick(viewer->findChild<QPushButton*>("back"), Qt::LeftButton);
    EXPECT_EQ(viewer->currentContext(), HELP_EDITREF);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    checked = true;
  });
  dialog.exec();
  EXPECT_TRUE(checked);
  // With the dialog gone, help from the frame belongs to no dialog.
  platform.help(HelpCommand::Contents, 0);
  EXPECT_EQ(platform.helpViewer()->windowHandle()->transientParent(), nullptr);
}

TEST(HelpViewer, AMissingFileIsReportedInTheWindow) {
  // A missing file does not stop the viewer from being built; it shows up only as text in the
  // browser once something is displayed.
  HelpViewer viewer("/nonexistent/QuorvexW.Hlp");
  viewer.showContents();
  EXPECT_TRUE(viewer.browser()->toPlainText().contains("could not be found"));
}

TEST(HelpViewer, ThePlatformOpensItAndQuitClosesIt) {
  QtPlatform platform;
  platform.help(HelpCommand::Context, HELP_WHATSNEW);
  ASSERT_NE(platform.helpViewer(), nullptr);
  EXPECT_EQ(platform.helpViewer()->currentContext(), HELP_WHATSNEW);
  // Quit leaves the platform without a viewer, so a pointer taken from helpViewer() earlier must
  // not be used after it.
  platform.help(HelpCommand::Quit, 0);
  EXPECT_EQ(platform.helpViewer(), nullptr);
}

}  // namespace
}  // namespace quorvex::ui
