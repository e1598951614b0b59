// What the Filenames dialog does, apart from its widgets: the eight file names of the
// configuration with their controls, labels, groups and limits, and OK, which takes them as typed.
// The names are held as the file system's own bytes (UTF-8), as everywhere else.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "format/FormatState.h"
#include "platform/Platform.h"

namespace quorvex {

struct FileNameEntry {
  int id;                  // the control
  std::string_view label;  // with "&" before the mnemonic
  std::string_view note;   // the small text beside the label; empty for none
  std::string_view group;  // the heading of the group the field stands in
  std::string FormatState::*member;
  int most;  // the most characters (bytes) the setting holds
};

// The fields in the order the dialog shows them, group by group.
inline constexpr std::array<FileNameEntry, 8> kFileNameEntries = {{
    {102, "&Directory:", "", "Startup Defaults", &FormatState::startupDirectory, 68},
    {104, "&Ref Database:", "", "Startup Defaults", &FormatState::startupDatabaseName, 79},
    {111, "&Text File:", "", "Editable Files", &FormatState::textFileName, 79},
    {131, "&Number File:", "", "Editable Files", &FormatState::numberFileName, 79},
    {121, "&Manuscript:", "(input file)", "Word Processor Files", &FormatState::manuscriptFileName,
     79},
    {106, "&Bibliography:", "(output file)", "Word Processor Files",
     &FormatState::wordProcessorFileName, 79},
    {113, "&Import File:", "", "Data Exchange Files", &FormatState::importFileName, 79},
    {115, "&Export File:", "", "Data Exchange Files", &FormatState::exportFileName, 79},
}};

class FileNamesForm {
 public:
  // The form filled with the current settings.
  FileNamesForm(FormatState& state, Platform& platform);

  // The names as typed, in the order of kFileNameEntries.
  std::array<std::string, kFileNameEntries.size()> values;

  // OK: every setting takes its name exactly as typed (nothing is checked against the disk) and
  // -1 is returned. A name longer than its setting holds, in bytes (a letter outside ASCII takes
  // two or more), changes nothing: the user is told which, and its index is returned.
  int accept();

 private:
  FormatState& state_;
  Platform& platform_;
};

}  // namespace quorvex
