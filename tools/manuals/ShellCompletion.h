// Shell completion for qrvex, made from its table of commands and their help (HelpText.h): the
// commands and subcommands, each command's options, and for the arguments and option values
// what their placeholders name (database and configuration files, folders, a file's extension,
// a choice of words, a range of numbers such as the thirty style slots).
#pragma once

#include <iosfwd>
#include <vector>

#include "HelpText.h"

namespace quorvex::manuals {

// The bash completion script (for /usr/share/bash-completion/completions/qrvex).
void writeBashCompletion(std::ostream& out, const std::vector<CommandInfo>& commands);

// The zsh completion function (for a folder of $fpath, as _qrvex).
void writeZshCompletion(std::ostream& out, const std::vector<CommandInfo>& commands);

}  // namespace quorvex::manuals
