// quorvex-manuals OUTDIR: writes the manual pages and the shell completion of the two programs
// from their own help texts, as the build installs them:
//   OUTDIR/man1/qrvex.1, OUTDIR/man1/quorvex.1, OUTDIR/bash-completion/qrvex, OUTDIR/zsh/_qrvex
// Exit status 1 when a help text cannot be read or a file cannot be written.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include "HelpText.h"
#include "ManualPage.h"
#include "ShellCompletion.h"
#include "cli/Cli.h"
#include "ui/DesktopCommandLine.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Written beside and renamed, so that a failed run leaves no half page for the install.
  std::filesystem::path part = path;
  part += ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "quorvex-manuals: cannot write " << part.string() << '\n';
    return false;
  }
  if (!write(out)) {
    std::cerr << "quorvex-manuals: cannot make " << path.string()
              << ": the help text does not begin 'NAME - what it is', then 'Usage: ...', or has no"
                 " 'Exit status: 0 ..., 1 ...' sentence\n";
    return false;
  }
  if (!out.flush()) {
    std::cerr << "quorvex-manuals: cannot write " << part.string() << '\n';
    return false;
  }
  out.close();
  std::filesystem::rename(part, path, error);
  if (error) {
    std::cerr << "quorvex-manuals: cannot write " << path.string() << ": " << error.message()
              << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: quorvex-manuals OUTDIR\n";
    return 2;
  }
  using namespace quorvex::manuals;
  const std::filesystem::path folder = argv[1];
  const PageDate date{QUORVEX_RELEASE_MONTH, QUORVEX_VERSION};
  std::vector<CommandInfo> commands;
  for (const quorvex::CommandSpec& command : quorvex::qrvexCommands()) {
    commands.push_back(readCommand(command));
  }
  using Writer = std::function<bool(std::ostream&)>;
  const std::pair<const char*, Writer> files[] = {
      {"man1/qrvex.1", [&](std::ostream& out) { return writeQrvexPage(out, date); }},
      {"man1/quorvex.1",
       [&](std::ostream& out) { return writeQuorvexPage(out, date, quorvex::ui::kDesktopHelp); }},
      {"bash-completion/qrvex",
       [&](std::ostream& out) { return writeBashCompletion(out, commands), true; }},
      {"zsh/_qrvex", [&](std::ostream& out) { return writeZshCompletion(out, commands), true; }},
  };
  bool ok = true;
  for (const auto& [name, write] : files) ok = writeFile(folder / name, write) && ok;
  return ok ? 0 : 1;
}
