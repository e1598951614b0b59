/*
 * Writes the bash and zsh completion scripts from a list of CommandInfo. wordsOf first sorts the
 * names into first words and groups of longer commands, and both writers use that to offer a
 * command's first word and then, in a group, the rest of its name. The bash script is fixed shell
 * code around generated case branches, which set the variables its fixed end reads; what to offer
 * travels as the kind strings bashKind makes. The zsh script gives each command one _arguments
 * call instead and leaves the parsing to it.
 */
#include "ShellCompletion.h"

#include <cctype>
#include <map>
#include <ostream>
#include <set>

namespace quorvex::manuals {
namespace {

// A text in shell single quotes.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the text closes, gives an escaped quote
      // and opens again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::string firstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

// The first words of the commands, in their order, and the second words of each group.
struct Words {
  std::vector<std::string> first;
  // The pointers lead into the caller's vector, which must stay unchanged while Words is in use.
  // The map orders the groups by name, while first keeps the commands' order.
  std::map<std::string, std::vector<const CommandInfo*>> groups;
};

Words wordsOf(const std::vector<CommandInfo>& commands) {
  Words words;
  std::set<std::string> seen;
  for (const CommandInfo& command : commands) {
    const std::string first = firstWord(command.name);
    if (seen.insert(first).second) words.first.push_back(first);
    if (command.name.size() > first.size()) words.groups[first].push_back(&command);
  }
  return words;
}

// ---- bash: a kind is "f:PATTERN" (files matching it, and folders), "d" (folders), "w:WORDS" or
// empty for nothing.

std::string bashKind(const Completion& completion) {
  switch (completion.kind) {
    case Completion::Kind::Nothing: return "";
    case Completion::Kind::Directories: return "d";
    case Completion::Kind::Words: return "w:" + joined(completion.words);
    case Completion::Kind::Files: {
      if (completion.extension.empty()) return "f:";
      std::string pattern = "*.";
      for (char c : completion.extension) {
        // Each letter matches in both cases, as shell patterns mind the case by default: "qrv"
        // gives "*.[Qq][Rr][Vv]", which also finds "NAME.Qrv".
        if (std::isalpha(static_cast<unsigned char>(c))) {
          pattern += std::string("[") + static_cast<char>(std::toupper(c)) + c + "]";
        } else {
          pattern += c;
        }
      }
      return "f:" + pattern;
    }
  }
  return "";
}

// Stops inside _qrvex, in the else branch for the first word, so writeBashCompletion must go on
// with that branch and close it. _qrvex_offer splits file names at line breaks, so that names with
// spaces stay whole, and turns to spaces for word lists. "--style=3" arrives as "--style", "=" and
// "3" and becomes one word again, with cword moved to match.
constexpr const char* kBashHead = R"(# bash completion for qrvex                                 -*- shell-script -*-
# Made by quorvex-manuals from qrvex's own commands and their help texts; edit those, not this.

# Adds the names that begin with $1 and match the pattern $2 (every name when it is empty), and
# the folders.
_qrvex_files() {
  local name IFS=$'\n'
  compopt -o filenames 2>/dev/null
  for name in $(compgen -f -- "$1"); do
    if [[ -d $name || -z $2 || $name == $2 ]]; then COMPREPLY+=("$name"); fi
  done
}

# Adds what kind $1 offers for the word $2 (see the kinds in _qrvex).
_qrvex_offer() {
  local IFS=$'\n'
  case $1 in
    f:*) _qrvex_files "$2" "${1#f:}" ;;
    d)
      compopt -o filenames 2>/dev/null
      COMPREPLY+=($(compgen -d -- "$2"))
      ;;
    w:*)
      IFS=' '
      COMPREPLY+=($(compgen -W "${1#w:}" -- "$2"))
      ;;
  esac
}

_qrvex() {
  COMPREPLY=()
  local i word
  # A NAME=VALUE word reaches us as three (bash breaks words at '='): join them again, and offer
  # nothing inside one.
  local -a words=()
  local cword=0 glue=0
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if ((i > 1)) && [[ $word == "=" ]]; then
      words[${#words[@]} - 1]+="="
      glue=1
    elif ((glue)); then
      words[${#words[@]} - 1]+="$word"
      glue=0
    else
      words+=("$word")
    fi
    if ((i == COMP_CWORD)); then cword=$((${#words[@]} - 1)); fi
  done
  local cur=${words[cword]}
  if [[ $cur == *=* ]]; then return; fi

  if ((cword == 1)); then
    if [[ $cur == -* ]]; then
      _qrvex_offer "w:--help --version" "$cur"
    else
)";

// Needs words, cword, cur, first, options, valued, values, arguments and last_repeats from the
// code before it. n counts the arguments before the cursor, without options and their values. With
// two arguments, the last repeating, and three already typed, n is 3, past the end, and falls back
// to 1, the last kind. The spaces around $valued make the test match whole option names.
constexpr const char* kBashTail = R"(
  # The arguments in order, and the options, before the word being completed.
  local n=0 ended=0 value=0
  for ((i = first; i < cword; i++)); do
    word=${words[i]}
    if ((value)); then
      value=0
    elif ((!ended)) && [[ $word == -- ]]; then
      ended=1
    elif ((!ended)) && [[ $word == --* ]]; then
      if [[ $word != *=* && " $valued " == *" $word "* ]]; then value=1; fi
    else
      n=$((n + 1))
    fi
  done
  if ((value)); then
    _qrvex_offer "${values[${words[cword - 1]}]}" "$cur"
    return
  fi
  if ((!ended)) && [[ $cur == -* ]]; then
    _qrvex_offer "w:$options --help" "$cur"
    return
  fi
  if ((n >= ${#arguments[@]})); then
    if ((!last_repeats || ${#arguments[@]} == 0)); then return; fi
    n=$((${#arguments[@]} - 1))
  fi
  _qrvex_offer "${arguments[n]}" "$cur"
}

complete -F _qrvex qrvex
)";

// ---- zsh

std::string zshAction(const Completion& completion) {
  switch (completion.kind) {
    case Completion::Kind::Nothing: return " ";
    case Completion::Kind::Directories: return "_files -/";
    case Completion::Kind::Words: return "(" + joined(completion.words) + ")";
    case Completion::Kind::Files:
      if (completion.extension.empty()) return "_files";
      return "_files -g \"*.(#i)" + completion.extension + "(-.)\"";
  }
  return " ";
}

// A message of _arguments: no colons.
std::string zshMessage(std::string text) {
  for (char& c : text) {
    // A colon would end the message early and shift the fields of the _arguments spec. An empty
    // message becomes "value".
    if (c == ':') c = ' ';
  }
  return text.empty() ? "value" : text;
}

// NAME:DESCRIPTION for _describe: the summary's first line.
std::string zshDescription(const std::string& name, const std::string& summary) {
  return name + ":" + summary.substr(0, summary.find('\n'));
}

}  // namespace

void writeBashCompletion(std::ostream& out, const std::vector<CommandInfo>& commands) {
  const Words words = wordsOf(commands);
  out << kBashHead;
  // The script handles help by itself, so it is added to the names given. The shell variable first
  // is the index of the word after the command: 2 for "qrvex bib", and 3 after "qrvex help", where
  // the command is the next word.
  out << "      _qrvex_offer " << quoted("w:" + joined(words.first) + " help") << " \"$cur\"\n"
      << "    fi\n    return\n  fi\n\n"
      << "  # The command: one word, or a group's name and one of its commands.\n"
      << "  local command=${words[1]} first=2\n"
      << "  if [[ $command == help ]]; then\n"
      << "    if ((cword == 2)); then\n"
      << "      _qrvex_offer " << quoted("w:" + joined(words.first)) << " \"$cur\"\n"
      << "      return\n    fi\n"
      << "    command=${words[2]}\n    first=3\n  fi\n"
      << "  case $command in\n";
  // For "qrvex style show N" command becomes "style show" and first goes from 2 to 3, so that N
  // counts as the first argument. While the cursor is still on the second word, the branch offers
  // the group's commands and returns.
  for (const auto& [group, members] : words.groups) {
    std::vector<std::string> second;
    for (const CommandInfo* member : members) second.push_back(member->name.substr(group.size() + 1));
    out << "    " << quoted(group) << ")\n"
        << "      if ((cword == first)); then\n"
        << "        _qrvex_offer " << quoted("w:" + joined(second)) << " \"$cur\"\n"
        << "        return\n      fi\n"
        << "      command+=\" ${words[first]}\"\n"
        << "      first=$((first + 1))\n      ;;\n";
  }
  // The defaults must come before the case, since a branch sets values and last_repeats only when
  // it needs them and kBashTail reads them regardless.
  out << "  esac\n"
      << "  # qrvex help COMMAND takes nothing more.\n"
      << "  if [[ ${words[1]} == help ]]; then return; fi\n\n"
      << "  # Each command's options, the kinds of the values of those that take one, and the kinds\n"
      << "  # of its arguments in order: f:PATTERN files (and folders), d folders, w:WORDS words,\n"
      << "  # empty nothing.\n"
      << "  local options='' valued='' last_repeats=0\n"
      << "  local -a arguments=()\n  local -A values=()\n"
      << "  case $command in\n";
  for (const CommandInfo& command : commands) {
    std::vector<std::string> options;
    std::vector<std::string> valued;
    std::string values;
    for (const OptionInfo& option : command.options) {
      options.push_back(option.name);
      if (!option.takesValue) continue;
      valued.push_back(option.name);
      values += " [" + option.name + "]=" + quoted(bashKind(option.value));
    }
    std::string arguments;
    for (const ArgumentInfo& argument : command.arguments) {
      // An argument with nothing to offer still gives '', so that the kinds keep the arguments'
      // positions.
      arguments += (arguments.empty() ? "" : " ") + quoted(bashKind(argument.value));
    }
    out << "    " << quoted(command.name) << ")\n"
        << "      options=" << quoted(joined(options)) << "\n"
        << "      valued=" << quoted(joined(valued)) << "\n";
    if (!values.empty()) out << "      values=(" << values.substr(1) << ")\n";
    out << "      arguments=(" << arguments << ")\n";
    if (!command.arguments.empty() && command.arguments.back().repeats) {
      out << "      last_repeats=1\n";
    }
    out << "      ;;\n";
  }
  out << "    *) return ;;\n  esac\n";
  out << kBashTail;
}

void writeZshCompletion(std::ostream& out, const std::vector<CommandInfo>& commands) {
  const Words words = wordsOf(commands);
  out << "#compdef qrvex\n"
         "# zsh completion for qrvex. Made by quorvex-manuals from qrvex's own commands and their\n"
         "# help texts; edit those, not this.\n\n"
         "_qrvex() {\n"
         "  local -a commands subcommands\n"
         "  commands=(\n";
  std::set<std::string> described;
  for (const CommandInfo& command : commands) {
    const std::string first = firstWord(command.name);
    // A group is listed once, at the place of its first command, and its description is the names
    // of its commands, parted by commas.
    if (!described.insert(first).second) continue;
    const bool group = words.groups.count(first) != 0;
    std::string summary = group ? "" : command.summary;
    if (group) {
      for (const CommandInfo* member : words.groups.at(first)) {
        summary += (summary.empty() ? "" : ", ") + member->name;
      }
    }
    out << "    " << quoted(zshDescription(first, summary)) << "\n";
  }
  // After the shift the command is $words[1], where _arguments expects the program's name; CURRENT
  // must fall by one with it to stay on the same word.
  out << "  )\n"
         "  if (( CURRENT == 2 )); then\n"
         "    _describe -t commands 'qrvex command' commands\n"
         "    return\n"
         "  fi\n"
         "  local command=$words[2]\n"
         "  shift words\n"
         "  (( CURRENT-- ))\n"
         "  case $command in\n";
  // For "qrvex style show N" a second shift drops one more word and leaves "show N", with command
  // set to "style show".
  for (const auto& [group, members] : words.groups) {
    out << "    (" << group << ")\n"
        << "      subcommands=(\n";
    for (const CommandInfo* member : members) {
      out << "        "
          << quoted(zshDescription(member->name.substr(group.size() + 1), member->summary))
          << "\n";
    }
    out << "      )\n"
        << "      if (( CURRENT == 2 )); then\n"
        << "        _describe -t commands " << quoted("qrvex " + group + " command")
        << " subcommands\n"
        << "        return\n      fi\n"
        << "      command=\"$command $words[2]\"\n"
        << "      shift words\n"
        << "      (( CURRENT-- ))\n"
        << "      ;;\n";
  }
  out << "  esac\n"
         "  case $command in\n";
  for (const CommandInfo& command : commands) {
    // The name is quoted because of the space in one like "style show". -S stops offering options
    // after a bare "--".
    out << "    (" << quoted(command.name) << ")\n      _arguments -S '--help'";
    for (const OptionInfo& option : command.options) {
      std::string spec = (option.repeatable ? "*" : "") + option.name;
      if (option.takesValue) {
        // The equals sign lets the value follow in the same word or in the next one. A repeatable
        // --style with the values 1 to 3 gives "*--style=:N:(1 2 3)".
        spec += "=:" + zshMessage(option.placeholder) + ":" + zshAction(option.value);
      }
      out << " \\\n        " << quoted(spec);
    }
    for (const ArgumentInfo& argument : command.arguments) {
      // A repeated argument is optional anyway.
      std::string spec = argument.repeats ? "*:" : argument.optional ? "::" : ":";
      spec += zshMessage(argument.placeholder) + ":" + zshAction(argument.value);
      out << " \\\n        " << quoted(spec);
    }
    out << "\n      ;;\n";
  }
  // The script ends by calling the function it defines, since zsh runs the whole file at the first
  // completion.
  out << "  esac\n"
         "}\n\n"
         "_qrvex \"$@\"\n";
}

}  // namespace quorvex::manuals
