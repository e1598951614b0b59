// The application object of the desktop program: it names the program, holds the accelerator
// table, makes the main frame and starts it on the configuration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "state/QuorvexState.h"
#include "ui/CommandHooks.h"
#include "ui/MainMenu.h"

namespace quorvex::ui {

class QtPlatform;
class TMyMDIFrame;

class TMyApp {
 public:
  // The program over the one state object; commandLine names the configuration file (empty for
  // none). A QApplication must exist.
  TMyApp(QuorvexState& state, Platform& platform, FileSystem& fileSystem, std::string commandLine,
         CommandHooks hooks);
  ~TMyApp();

  // A database to open in place of the configuration's start-up database, and a file to open the
  // Import dialog on once started (empty for none); names that hold in any current directory.
  void setStartupFiles(std::string database, std::string importFile);
  // Makes the frame, shows it and loads the configuration with its start-up database (or the
  // database named), then opens the Import dialog on the file named.
  void initMainWindow();
  // Runs the message loop until the frame is closed; the exit code.
  int run();

  TMyMDIFrame* frame() const { return frame_.get(); }
  const std::vector<AcceleratorEntry>& accelerators() const { return accelerators_; }

 private:
  QuorvexState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  std::string commandLine_;
  std::string database_;
  std::string importFile_;
  CommandHooks hooks_;
  const std::vector<AcceleratorEntry>& accelerators_;
  std::unique_ptr<TMyMDIFrame> frame_;
};

}  // namespace quorvex::ui
