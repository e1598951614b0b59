// What the Edit Format Style dialog does, apart from its widgets: the form it shows over the
// current style, the switch between the three citation types' templates, renaming the style,
// and Save, which writes the style into its slot of the configuration file. The dialog copies
// its controls into `form` before every command and shows `form` again after it.
//
// The editor works on currentStyle (slot currentStyleNumber) as the selection dialog has just
// read it. What it takes into currentStyle before Save stays there when the dialog is cancelled,
// until the style is read again: the template of a type switched away from, and a new name
// (which styleNames gets too). Save itself changes currentStyle only once the slot is written.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "format/Configuration.h"
#include "format/FormatState.h"
#include "format/FormatStyle.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

// Writes style into slot n (1-30) of the configuration file. Once it is written, currentStyle
// is that style (numbered n) and styleNames holds its name; when the write fails (the
// configuration has told the user), nothing in memory has changed. The style editor's Save and
// qrvex style set both save through here.
bool saveStyleSlot(FormatState& state, Configuration& configuration, int n,
                   const FormatStyle& style);

// The citation type list of the style editor, in index order: the entries' texts.
inline constexpr std::array<std::string_view, 3> kStyleTypeEntries = {"Abstract", "Book    ",
                                                                      "Journal "};

class StyleEditor {
 public:
  // The most characters the controls take.
  static constexpr int kMostComments = 142;
  static constexpr int kMostTemplate = 146;
  static constexpr int kMostConnector = 10;
  static constexpr int kMostName = 40;

  enum class Outcome { Stay, Close };

  // Everything the dialog shows, in Windows-1252.
  struct Form {
    std::string comments;
    int sortOrder = 0;     // as stored: 0 unsorted, 1 author, 2 year, 3 journal; another value
                           // selects no button, and Save stores 0 for it
    bool addPeriods = false;
    bool hangingIndent = false;
    int citationMode = 0;  // 1 sequential numbers, 0 author and year; another value as above
    int citationType = static_cast<int>(CitationType::Journal);  // the type shown
    std::string templateText;  // of the type shown
    std::string connector;     // of the type shown
  };

  // An editor over currentStyle; the form shows the journal template.
  StyleEditor(FormatState& state, Platform& platform, FileSystem& fileSystem = systemFileSystem());

  Form form;

  // "Edit Format Style: " and the style's name, in UTF-8.
  std::string caption() const;

  // Shows another citation type: the template and connector in the form are taken into
  // currentStyle under the type shown, and the form gets those of the new one. The other
  // fields keep what was typed. A template that is too long for its slot is kept in the
  // editor as typed and shown whole when its type comes back; Save says what it can store.
  void chooseCitationType(int index);

  // Change Style Name: asks for the new name (at most 40 characters). On OK the name goes into
  // currentStyle and styleNames at once (the file gets it with Save). A name Windows-1252 cannot
  // hold is refused with a message.
  void changeStyleName();

  // Save: the form becomes the style and is written into slot currentStyleNumber. When part of
  // what was typed does not fit the record (a template too long for its two parts, a connector
  // with a space in it, comments over their room) the user is first shown what would be kept and
  // asked whether to save it so; No stays. Stay also when the write fails (the configuration has
  // said why): the form keeps what was typed and currentStyle is as it was before Save.
  Outcome save();

 private:
  void showType(int index);
  // The style the form makes of currentStyle, and what of the form it cannot hold.
  FormatStyle formStyle(std::string& lost) const;

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  // The texts typed for each type that has been shown; the others are as currentStyle has them.
  std::array<std::optional<StyleTemplate>, 3> typed_;
};

}  // namespace quorvex
