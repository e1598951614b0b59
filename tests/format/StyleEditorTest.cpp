#include <gtest/gtest.h>

#include "format/BundledDefaults.h"
#include "format/Configuration.h"
#include "format/StyleEditor.h"
#include "format/StyleSelection.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

using Form = StyleEditor::Form;

constexpr int kJournal = static_cast<int>(CitationType::Journal);
constexpr int kBook = static_cast<int>(CitationType::Book);

class StyleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeBundledConfiguration(state, platform, fs, kConfig, "/lib/"));
    platform.clear();
  }

  // Slot n as the file holds it, read by a program of its own.
  FormatStyle stored(int n) {
    FormatState other;
    other.configPath = kConfig;
    test::FakePlatform quiet;
    EXPECT_TRUE(Configuration(other, quiet, fs).readConfigSection(n));
    return other.currentStyle;
  }

  // Opens the selection on slot n and presses Edit, as the desktop does.
  StyleSelection selectionEditing(int n) {
    StyleSelection selection(state, platform, fs);
    EXPECT_TRUE(selection.open());
    selection.selected = n - 1;
    EXPECT_EQ(selection.edit(), StyleSelection::EditStep::RunEditor);
    return selection;
  }

  static constexpr const char* kConfig = "/lib/qrvex.cfg";
  test::MemFileSystem fs;
  test::FakePlatform platform;
  FormatState state;
};

TEST_F(StyleDialogsTest, SelectionListsTheThirtySlotsAndSelectsTheCurrentOne) {
  state.options.setCurrentStyleNumber(3);
  state.currentStyle = FormatStyle{};  // opening reads the current style again
  StyleSelection selection(state, platform, fs);
  ASSERT_TRUE(selection.open());
  EXPECT_EQ(selection.selected, 2);
  EXPECT_EQ(selection.names[0], bundledStyles()[0].name);
  EXPECT_EQ(selection.names[9], bundledStyles()[9].name);
  EXPECT_EQ(selection.names[10], "");  // slots never written have empty names
  EXPECT_EQ(state.currentStyle, stored(3));

  selection.selected = 6;
  selection.ok();
  EXPECT_EQ(state.options.currentStyleNumber(), 7);
  EXPECT_EQ(state.currentStyle, stored(7));
  EXPECT_TRUE(platform.messages().empty());

  // An empty slot is a style like any other: it formats with the default template.
  selection.selected = 20;
  selection.ok();
  EXPECT_EQ(state.options.currentStyleNumber(), 21);
  EXPECT_TRUE(state.currentStyle.headsEmpty());
}

TEST_F(StyleDialogsTest, SelectionWithoutAnEntry) {
  state.options.setCurrentStyleNumber(0);  // names no slot
  state.textFileName = "changed.txt";      // not yet saved: must survive the opening
  StyleSelection selection(state, platform, fs);
  ASSERT_TRUE(selection.open());
  EXPECT_EQ(selection.selected, -1);
  EXPECT_EQ(state.textFileName, "changed.txt");

  EXPECT_EQ(selection.edit(), StyleSelection::EditStep::Stay);
  selection.ok();
  auto messages = platform.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, "TStyleSelectDialog::HandleEditButton");
  EXPECT_EQ(messages[0].caption, "styleNum <0");
  EXPECT_EQ(messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(messages[1].text, "Can't determine selection.");
  EXPECT_EQ(messages[1].caption, "Error in Style Select Dialog");
  EXPECT_EQ(messages[1].icon, MessageIcon::Exclamation);
  EXPECT_EQ(state.options.currentStyleNumber(), 0);
}

TEST_F(StyleDialogsTest, SelectionClosesWhenTheStyleCannotBeRead) {
  StyleSelection selection(state, platform, fs);
  ASSERT_TRUE(selection.open());
  fs.remove(kConfig);
  selection.selected = 4;
  EXPECT_EQ(selection.edit(), StyleSelection::EditStep::Close);
  EXPECT_FALSE(selection.open());
  ASSERT_FALSE(platform.messages().empty());
  EXPECT_EQ(platform.messages()[0].caption, "Error Opening Config File");
}

// Edit on slot 5, Save, then Cancel of the selection: slot 5 stays the current style and its
// entry shows the saved name.
TEST_F(StyleDialogsTest, EditMakesTheSlotCurrentEvenWhenTheSelectionIsCancelled) {
  StyleSelection selection = selectionEditing(5);
  EXPECT_EQ(state.options.currentStyleNumber(), 5);
  EXPECT_EQ(state.currentStyle, stored(5));
  platform.inputAnswers = {"House style"};
  StyleEditor editor(state, platform, fs);
  editor.changeStyleName();
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Close);
  selection.editEnded();
  EXPECT_EQ(selection.names[4], "House style");
  EXPECT_EQ(selection.selected, 4);
  EXPECT_EQ(state.options.currentStyleNumber(), 5);
  EXPECT_EQ(stored(5).styleName(), "House style");
  EXPECT_EQ(stored(5).styleNumber(), 5);
}

TEST_F(StyleDialogsTest, EditorShowsTheStyleWithTheJournalTemplate) {
  selectionEditing(6);
  const FormatStyle style = state.currentStyle;
  StyleEditor editor(state, platform, fs);
  EXPECT_EQ(editor.caption(), "Edit Format Style: " + std::string(style.styleName()));
  EXPECT_EQ(editor.form.citationType, kJournal);
  EXPECT_EQ(editor.form.connector, templateOf(style, CitationType::Journal).connector);
  EXPECT_EQ(editor.form.templateText, templateOf(style, CitationType::Journal).text);
  EXPECT_EQ(editor.form.comments, styleComments(style));
  EXPECT_EQ(editor.form.sortOrder, style.sortOrder());
  EXPECT_EQ(editor.form.hangingIndent, style.hangingIndent() != 0);
  EXPECT_EQ(editor.form.addPeriods, style.addPeriods() != 0);
  EXPECT_EQ(editor.form.citationMode, style.citationMode());
}

// Journal -> Book -> Journal shows the journal template as typed, before any Save; the other
// fields keep what was typed; the template switched away from is in currentStyle already.
TEST_F(StyleDialogsTest, SwitchingTypesKeepsWhatWasTyped) {
  selectionEditing(1);
  StyleEditor editor(state, platform, fs);
  editor.form.templateText = "\\~\\T\\~ in \\J, by \\1\\/";
  editor.form.connector = "und";
  editor.form.comments = "typed comments";
  editor.chooseCitationType(kBook);
  EXPECT_EQ(editor.form.citationType, kBook);
  EXPECT_EQ(editor.form.templateText, templateOf(stored(1), CitationType::Book).text);
  EXPECT_EQ(editor.form.comments, "typed comments");
  EXPECT_EQ(templateOf(state.currentStyle, CitationType::Journal).text,
            "\\~\\T\\~ in \\J, by \\1\\/");
  editor.form.templateText = "\\A: \\T\\/";
  editor.chooseCitationType(kJournal);
  EXPECT_EQ(editor.form.templateText, "\\~\\T\\~ in \\J, by \\1\\/");
  EXPECT_EQ(editor.form.connector, "und");
  editor.chooseCitationType(kBook);
  EXPECT_EQ(editor.form.templateText, "\\A: \\T\\/");
  EXPECT_EQ(templateOf(stored(1), CitationType::Journal).text,
            templateOf(bundledStyleRecord(bundledStyles()[0], 1), CitationType::Journal).text)
      << "nothing is written before Save";
}

TEST_F(StyleDialogsTest, SaveWritesTheFormIntoTheSlot) {
  selectionEditing(5);  // APA: sorted by author, hanging indent
  ASSERT_EQ(state.currentStyle.sortOrder(), 1);
  StyleEditor editor(state, platform, fs);
  editor.form.sortOrder = 0;  // Unsorted
  editor.form.hangingIndent = !editor.form.hangingIndent;
  editor.form.addPeriods = true;
  editor.form.citationMode = 1;
  editor.form.comments = std::string(60, 'c') + " and a tail that goes on";
  editor.form.templateText = "\\L (\\Y) \\T.\\/";
  editor.chooseCitationType(kBook);
  editor.form.connector = "&";
  editor.form.templateText = "\\L: \\~\\T\\~.\\/";
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Close);
  EXPECT_TRUE(platform.messages().empty());

  const FormatStyle style = stored(5);
  EXPECT_EQ(style.sortOrder(), 0);
  EXPECT_EQ(style.hangingIndent(), 0);
  EXPECT_EQ(style.addPeriods(), 1);
  EXPECT_EQ(style.citationMode(), 1);
  EXPECT_EQ(style.commentsHead(), std::string(60, 'c') + " and");
  EXPECT_EQ(style.commentsTail(), "a tail that goes on");
  EXPECT_EQ(templateOf(style, CitationType::Journal).text, "\\L (\\Y) \\T.\\/");
  EXPECT_EQ(templateOf(style, CitationType::Book).connector, "&");
  EXPECT_EQ(templateOf(style, CitationType::Book).text, "\\L: \\~\\T\\~.\\/");
  EXPECT_EQ(state.currentStyle, style);

  // Indent on is stored as 10; sort and mode values the buttons do not have become 0.
  StyleEditor again(state, platform, fs);
  again.form.hangingIndent = true;
  again.form.sortOrder = 7;
  again.form.citationMode = 2;
  EXPECT_EQ(again.save(), StyleEditor::Outcome::Close);
  EXPECT_EQ(stored(5).hangingIndent(), 10);
  EXPECT_EQ(stored(5).sortOrder(), 0);
  EXPECT_EQ(stored(5).citationMode(), 0);
}

// A template of 146 characters with a 3-letter connector holds only what the head and the
// 76-character tail take. Save says what it would keep; Yes saves that, and the editor then
// shows the shortened text. No keeps the dialog and what was typed.
TEST_F(StyleDialogsTest, ATemplateTooLongIsSavedShortenedOnlyWhenTheUserAgrees) {
  selectionEditing(2);
  std::string typed;
  while (typed.size() < 146) typed += "\\T word ";
  typed.resize(146);
  StyleEditor editor(state, platform, fs);
  editor.form.connector = "and";
  editor.form.templateText = typed;
  const FormatStyle before = stored(2);

  platform.messageAnswers = {MessageAnswer::No};
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Stay);
  ASSERT_EQ(platform.messages().size(), 1u);
  const MessageBoxRequest question = platform.messages()[0];
  EXPECT_EQ(question.caption, editor.caption());
  EXPECT_EQ(question.buttons, MessageButtons::YesNo);
  EXPECT_EQ(question.defaultButton, 1) << "No unless the user says so";
  FormatStyle shortened = state.currentStyle;
  storeTemplate(shortened, CitationType::Journal, "and", typed);
  const std::string kept = templateOf(shortened, CitationType::Journal).text;
  EXPECT_LT(kept.size(), 140u);
  EXPECT_EQ(question.text,
            "Some of what you typed does not fit in the style. It would be saved as:\n\nJournal "
            "template: " +
                kept + "\n\nSave the style like that?");
  EXPECT_EQ(editor.form.templateText, typed);
  EXPECT_EQ(stored(2), before);

  platform.messageAnswers = {MessageAnswer::Yes};
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Close);
  EXPECT_EQ(templateOf(stored(2), CitationType::Journal).text, kept);
  EXPECT_EQ(StyleEditor(state, platform, fs).form.templateText, kept);
}

TEST_F(StyleDialogsTest, AConnectorWithASpaceIsShownAsItWouldBeKept) {
  selectionEditing(2);
  StyleEditor editor(state, platform, fs);
  editor.form.connector = "et al";
  editor.form.templateText = "\\L \\Y\\/";
  platform.messageAnswers = {MessageAnswer::Yes};
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Close);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_NE(platform.messages()[0].text.find("Journal connector: et\nJournal template: al \\L "
                                             "\\Y\\/\n"),
            std::string::npos)
      << platform.messages()[0].text;
  EXPECT_EQ(templateOf(stored(2), CitationType::Journal).connector, "et");
}

// A new name goes into the current style and the list at once, and into the file only with
// Save: cancelling the editor leaves it in memory but not on disk.
TEST_F(StyleDialogsTest, RenameThenCancelKeepsTheNameInMemoryOnly) {
  StyleSelection selection = selectionEditing(1);
  platform.inputAnswers = {"Renamed"};
  {
    StyleEditor editor(state, platform, fs);
    editor.changeStyleName();
    ASSERT_EQ(platform.callsOf("input").size(), 1u);
    const InputDialogRequest asked = platform.callsOf("input")[0].input;
    EXPECT_EQ(asked.title, "Change Style Name");
    EXPECT_EQ(asked.prompt, "Enter new name:");
    EXPECT_EQ(asked.initialText, bundledStyles()[0].name);
    EXPECT_EQ(asked.maxChars, 40);
    EXPECT_EQ(editor.caption(), "Edit Format Style: Renamed");
  }  // cancelled
  selection.editEnded();
  EXPECT_EQ(state.currentStyle.styleName(), "Renamed");
  EXPECT_EQ(state.styleNames[0], "Renamed");
  EXPECT_EQ(selection.names[0], "Renamed");
  EXPECT_EQ(stored(1).styleName(), bundledStyles()[0].name);

  // Cancelling the input dialog changes nothing; a name outside Windows-1252 is refused.
  StyleEditor editor(state, platform, fs);
  platform.inputAnswers = {std::nullopt, "\xE2\x98\x83 snow"};
  editor.changeStyleName();
  editor.changeStyleName();
  EXPECT_EQ(state.currentStyle.styleName(), "Renamed");
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].text,
            "The name holds a character that Windows-1252 cannot hold.");
}

// A Save that cannot be written is reported; the dialog stays with what was typed, and the
// current style is as it was before Save, not half changed.
TEST_F(StyleDialogsTest, ASaveThatFailsLeavesTheFormAndTheCurrentStyle) {
  selectionEditing(3);
  StyleEditor editor(state, platform, fs);
  editor.form.templateText = "\\T\\/";
  editor.form.sortOrder = 3;
  const FormatStyle before = state.currentStyle;
  const FormatStyle onDisk = stored(3);
  // The writes of the style count and the slot, and the commit.
  fs.failOnce = true;
  for (long failAt : {5, 7, 8}) {
    SCOPED_TRACE(failAt);
    platform.clear();
    fs.operations = 0;
    fs.failAt = failAt;
    EXPECT_EQ(editor.save(), StyleEditor::Outcome::Stay);
    EXPECT_GE(fs.operations, failAt);
    fs.heal();
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_EQ(platform.messages()[0].text, kConfig);
    EXPECT_EQ(platform.messages()[0].caption, "Error Writing Config File");
    EXPECT_EQ(state.currentStyle, before);
    EXPECT_EQ(editor.form.templateText, "\\T\\/");
    EXPECT_EQ(editor.form.sortOrder, 3);
    // A failed commit may leave the bytes written; an earlier failure leaves the slot alone.
    if (failAt < 8) {
      EXPECT_EQ(stored(3), onDisk);
    }
  }
  fs.failOnce = false;
  fs.setReadOnly(kConfig, true);
  platform.clear();
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Stay);
  EXPECT_EQ(platform.messages().at(0).caption, "Error Writing Config File");
  EXPECT_EQ(state.currentStyle, before);

  fs.setReadOnly(kConfig, false);
  EXPECT_EQ(editor.save(), StyleEditor::Outcome::Close);
  EXPECT_EQ(templateOf(stored(3), CitationType::Journal).text, "\\T\\/");
}

TEST_F(StyleDialogsTest, ImportCslStyleWritesTheSelectedSlotAfterAsking) {
  const std::string csl = test::readFile(std::string(QUORVEX_TEST_DATA_DIR) + "/csl/nature.csl");
  ASSERT_FALSE(csl.empty());
  fs.setBytes("/lib/nature.csl", {csl.begin(), csl.end()});
  fs.setBytes("/lib/notes.csl", {'n', 'o'});
  StyleSelection selection(state, platform, fs);
  ASSERT_TRUE(selection.open());

  // An empty slot takes the style without a question; it becomes current and shows its name.
  selection.selected = 10;
  platform.fileAnswers.push_back("/lib/nature.csl");
  ASSERT_TRUE(selection.importCsl());
  EXPECT_EQ(platform.callsOf("open").at(0).fileDialog.filter,
            "CSL Styles(*.csl)|*.csl|All Files(*.*)|*.*|");
  EXPECT_EQ(stored(11).styleName(), "Nature");
  EXPECT_EQ(selection.names[10], "Nature");
  EXPECT_EQ(state.options.currentStyleNumber(), 11);
  EXPECT_EQ(templateOf(stored(11), CitationType::Journal).connector, "&");
  EXPECT_EQ(platform.messages().back().text.rfind("Imported Nature into style 11.", 0), 0u);

  // A slot that holds a style is replaced only after a Yes.
  const FormatStyle first = stored(1);
  selection.selected = 0;
  platform.clear();
  platform.fileAnswers.push_back("/lib/nature.csl");
  platform.messageAnswers.push_back(MessageAnswer::No);
  EXPECT_FALSE(selection.importCsl());
  EXPECT_EQ(platform.messages().at(0).text,
            std::string("Replace style 1, ") + std::string(bundledStyles()[0].name) +
                ", with Nature?");
  EXPECT_EQ(stored(1), first);

  // A file that is no CSL style, or a cancelled dialog, writes nothing.
  platform.clear();
  platform.fileAnswers.push_back("/lib/notes.csl");
  EXPECT_FALSE(selection.importCsl());
  EXPECT_EQ(platform.messages().at(0).caption, "/lib/notes.csl");
  EXPECT_NE(platform.messages().at(0).text.find("not a CSL style"), std::string::npos);
  platform.fileAnswers.push_back(std::nullopt);
  EXPECT_FALSE(selection.importCsl());
  EXPECT_EQ(stored(1), first);
}

}  // namespace
}  // namespace quorvex
