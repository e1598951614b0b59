// What the benchmarks share: a platform that says nothing, and a full database built once per
// run in the temporary folder.
#pragma once

#include <string>

#include "core/DbNums.h"

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex::bench {

// Says nothing and asks nothing: every question gets `answer`, and a progress dialog never
// stops the work.
class SilentPlatform final : public Platform {
 public:
  class Progress final : public ProgressDialog {
   public:
    void update(int, int, std::int32_t) override {}
    bool isRunning() const override { return true; }
    void finish() override {}
    void waitForOk() override {}
    void close() override {}
  };

  MessageAnswer answer = MessageAnswer::Ok;

  MessageAnswer messageBox(const MessageBoxRequest& request) override {
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
  }
  std::optional<std::string> openFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> saveFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> inputDialog(const InputDialogRequest&) override { return {}; }
  void beep(BeepKind) override {}
  void help(HelpCommand, int) override {}
  std::unique_ptr<ProgressDialog> createProgress(const ProgressRequest&) override {
    return std::make_unique<Progress>();
  }
  void showSplash(std::string_view) override {}
  void closeSplash() override {}
  void setWaitCursor(bool) override {}
  void putOnClipboard(const ClipboardReference&) override {}
  bool clipboardHasReference() override { return false; }
  std::optional<std::vector<std::uint8_t>> clipboardReference() override { return {}; }
  void processMessages() override {}
};

// The machine's file system with commits that do not wait for the disk: for building test
// databases quickly, never for the program.
FileSystem& unsyncedFileSystem();

// The numbers 1 to count, every one marked: a window with all its references marked.
DbNums allMarked(unsigned count);

// A database of `count` references of realistic length (65,535 by default), made on first use
// in the temporary folder and removed when the benchmark ends; its reference file name.
const std::string& fullDatabase(unsigned count = 65535);

}  // namespace quorvex::bench
