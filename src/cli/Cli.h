// qrvex: the command-line tool on the program's core. runQrvex() carries out one command line;
// main() hands it the real terminal, the tests a string stream.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "state/QuorvexState.h"

namespace quorvex {

class TerminalPlatform;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed; its message is on stderr
inline constexpr int kExitUsage = 2;   // the command line is wrong

struct CliContext {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool stdinIsTerminal = false;
  bool stderrIsTerminal = false;
  FileSystem& fileSystem = systemFileSystem();
};

struct OptionSpec {
  std::string name;  // "--json"
  bool takesValue = false;
  bool repeatable = false;  // values collect, separated by a NUL in Invocation::options
};

struct Invocation;

struct CommandSpec {
  std::string name;      // "create", "config show"
  std::string synopsis;  // "DB N [--json]"
  std::string summary;   // one line for qrvex --help
  std::string help;      // the rest of qrvex COMMAND --help
  std::vector<OptionSpec> options;
  int minPositional = 0;
  int maxPositional = -1;  // -1: no limit
  std::function<int(Invocation&)> run;
};

struct Invocation {
  const CommandSpec& command;
  CliContext& io;
  QuorvexState& state;
  TerminalPlatform& platform;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  bool has(const std::string& option) const { return options.count(option) != 0; }
  std::string value(const std::string& option, const std::string& fallback = "") const;
  // Prints "qrvex COMMAND: message" to stderr and gives kExitFailed.
  int fail(std::string_view message) const;
  // Prints the message and the command's usage to stderr and gives kExitUsage.
  int usage(std::string_view message) const;
  // Where the command's closing counts go: standard output, unless one of the files it writes
  // is standard output itself (/dev/stdout, or the file or pipe it leads to), whose bytes must
  // then be the file's alone; standard error then.
  std::ostream& summary(const std::vector<std::string>& outputs) const;
};

// Every command of the tool, in the order qrvex --help lists them.
const std::vector<CommandSpec>& qrvexCommands();

// Each group of commands adds itself here.
void addDatabaseCommands(std::vector<CommandSpec>& commands);
void addMaintenanceCommands(std::vector<CommandSpec>& commands);
void addListCommands(std::vector<CommandSpec>& commands);
void addConfigCommands(std::vector<CommandSpec>& commands);
void addSearchCommands(std::vector<CommandSpec>& commands);
void addBibliographyCommands(std::vector<CommandSpec>& commands);
void addExchangeCommands(std::vector<CommandSpec>& commands);

int runQrvex(const std::vector<std::string>& args, CliContext& io);

// The texts of qrvex --help and qrvex COMMAND --help, which the manual page and the shell
// completion are made from as well.
void printOverview(std::ostream& out);
void printCommandHelp(const CommandSpec& command, std::ostream& out);
// "qrvex NAME SYNOPSIS": the first line of a command's usage.
std::string usageLine(const CommandSpec& command);

}  // namespace quorvex
