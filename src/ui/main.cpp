// quorvex: the desktop program. Its command line names the configuration file to start on, a
// database to open, or a file to import (DesktopCommandLine.h).
#include <QApplication>
#include <QStringList>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "state/QuorvexState.h"
#include "ui/CommandHooks.h"
#include "ui/DesktopCommandLine.h"
#include "ui/QtPlatform.h"
#include "ui/TMyApp.h"

namespace {

// A name that still holds once start-up has made the configuration's directory current.
std::string absoluteName(const std::string& name) {
  if (name.empty()) return name;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(name, error);
  return error ? name : absolute.string();
}

}  // namespace

int main(int argc, char** argv) {
  // The help and the version need no display.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::cout << quorvex::ui::kDesktopHelp;
      return 0;
    }
    if (argument == "--version") {
      std::cout << "quorvex " << QUORVEX_VERSION << '\n';
      return 0;
    }
  }

  QApplication application(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out.
  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    arguments.push_back(argument.toStdString());
  }
  const quorvex::ui::DesktopCommandLine line = quorvex::ui::readDesktopCommandLine(arguments);
  if (!line.error.empty()) {
    std::cerr << "quorvex: " << line.error << "\nTry 'quorvex --help'.\n";
    return 2;
  }

  quorvex::QuorvexState state;
  quorvex::ui::QtPlatform platform;
  quorvex::ui::CommandHooks hooks;
  quorvex::ui::installCommandHooks(hooks);
  quorvex::ui::TMyApp app(state, platform, quorvex::systemFileSystem(), line.config, hooks);
  app.setStartupFiles(absoluteName(line.database), absoluteName(line.importFile));
  app.initMainWindow();
  int status = app.run();
  platform.help(quorvex::HelpCommand::Quit, 0);
  return status;
}
