// What the manual pages and the shell completion are made of: qrvex's overview and its commands
// as `qrvex --help` and `qrvex COMMAND --help` print them, read into their parts. Nothing here
// knows a command by name: a command added to qrvex's table, with its synopsis and help, reaches
// the manual page and the completion by itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"

namespace quorvex::manuals {

// The overview of `qrvex --help`, up to its list of commands.
struct Overview {
  std::string name;                     // "qrvex"
  std::string description;              // "the Quorvex reference manager on the command line"
  std::vector<std::string> usage;       // the Usage lines, without "Usage: " and the indent
  std::vector<std::string> paragraphs;  // the paragraphs after the usage, as printed
  struct ExitStatus {
    std::string value;    // "1"
    std::string meaning;  // "the operation failed (the reason on standard error)"
  };
  // The statuses of the paragraph that begins "Exit status:".
  std::vector<ExitStatus> exitStatuses;
};

// Reads the text printOverview() prints. An overview it cannot read (no "NAME - what" line, no
// Usage, no exit statuses) gives an empty name: the caller refuses to write a manual from it.
Overview readOverview(std::string_view text);

// How a shell completes a word: the files of an extension (any file when empty), folders, or a
// fixed list of words (a range of numbers becomes its numbers).
struct Completion {
  enum class Kind { Nothing, Files, Directories, Words };
  Kind kind = Kind::Nothing;
  std::string extension;  // Files: in small letters, without the period
  std::vector<std::string> words;
};

struct OptionInfo {
  std::string name;         // "--style"
  bool takesValue = false;  // from qrvex's table
  bool repeatable = false;
  std::string placeholder;  // "N", as the synopsis or the help names the value; may be empty
  Completion value;
};

struct ArgumentInfo {
  std::string placeholder;  // "DB", "and|or|butnot", "F=VALUE"
  bool repeats = false;     // followed by "..."
  bool optional = false;    // in brackets
  Completion value;
};

struct CommandInfo {
  std::string name;  // "style show"
  std::string summary;
  std::vector<OptionInfo> options;
  std::vector<ArgumentInfo> arguments;
};

// A command as its synopsis and help describe it. The placeholders name what a shell offers:
// DB a reference file (.qrv), CFG a configuration (.cfg), DIR a folder, FILE any file and
// FILE.EXT a file of that extension, a|b|c one of the words, and a placeholder that its help
// follows with a range, as in "style N (1-30)", one of those numbers.
CommandInfo readCommand(const CommandSpec& command);

// A text with every run of white space made one space, and none at either end.
std::string squeezeSpaces(std::string_view text);

}  // namespace quorvex::manuals
