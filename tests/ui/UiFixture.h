// What the desktop program's tests share: a frame over the scripted platform, a temporary
// folder with databases and configuration files made to measure, and the current directory put
// back after each test (start-up changes it).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ReferenceDatabase.h"
#include "format/BundledDefaults.h"
#include "format/Configuration.h"
#include "format/DemoLibrary.h"
#include "support/FakePlatform.h"
#include "support/StoredReference.h"
#include "support/TempDir.h"
#include "ui/Commands.h"
#include "ui/ReferenceListBox.h"
#include "ui/ReferenceListModel.h"
#include "ui/TFileWindow.h"
#include "ui/TMyMDIFrame.h"
#include "ui/TSearchWindow.h"

namespace quorvex::ui::test {

using quorvex::test::FakePlatform;
using quorvex::test::TempDir;

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { savedDirectory_ = std::filesystem::current_path(); }
  void TearDown() override {
    frame.reset();
    std::filesystem::current_path(savedDirectory_);
  }

  TMyMDIFrame& makeFrame() {
    frame = std::make_unique<TMyMDIFrame>(state, platform, systemFileSystem(), hooks);
    frame->show();
    return *frame;
  }

  // A database of `count` references named "Author n" and "Title n", year 1990 + n.
  std::string makeDatabase(const std::string& name, unsigned count) {
    std::string path = dir.file(name);
    FakePlatform quiet;
    ReferenceDatabase db(quiet);
    EXPECT_EQ(db.makeForNew(path), 0);
    for (unsigned n = 1; n <= count; ++n) {
      ReferenceRecord ref;
      ref.setText('A', "Author" + std::to_string(n) + " A");
      ref.setText('T', "Title " + std::to_string(n));
      ref.setText('J', "J Test");
      ref.setText('Y', std::to_string(1990 + n % 30));
      ref.setText('C', "J");
      EXPECT_TRUE(db.append(ref).ok());
    }
    return path;
  }

  // The bundled configuration in the folder, starting there on the database named.
  std::string makeConfiguration(const std::string& fileName = "qrvex.cfg",
                                const std::string& database = "demo.Qrv",
                                const std::string& startupDirectory = "") {
    std::string path = dir.file(fileName);
    FormatState scratch;
    FakePlatform quiet;
    EXPECT_TRUE(writeBundledConfiguration(
        scratch, quiet, systemFileSystem(), path,
        startupDirectory.empty() ? dir.path().string() : startupDirectory));
    if (database != kDemoDatabaseName) {
      scratch.startupDatabaseName = database;
      EXPECT_TRUE(Configuration(scratch, quiet).writeConfigSection(0));
    }
    return path;
  }

  // The demo library as the bundled configuration names it; its number of references.
  int makeDemoLibrary() {
    FakePlatform quiet;
    return writeDemoLibrary(quiet, systemFileSystem(), dir.file(std::string(kDemoDatabaseName)));
  }

  TFileWindow* openFile(const std::string& path) {
    return frame->openFileWindow(path, TFileWindow::Mode::Existing);
  }

  // A search window over a file window's database that finds the references `keep` accepts.
  TSearchWindow* openSearch(TFileWindow* file, std::function<bool(unsigned)> keep) {
    TSearchWindow* search = frame->newSearchWindow(file->database(), false);
    search->list().matchesSearch = std::move(keep);
    frame->showChild(search);
    return search;
  }

  FakePlatform platform;
  QuorvexState state;
  TempDir dir;
  CommandHooks hooks;
  std::unique_ptr<TMyMDIFrame> frame;

 private:
  std::filesystem::path savedDirectory_;
};

}  // namespace quorvex::ui::test
