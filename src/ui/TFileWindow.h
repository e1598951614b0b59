// The window of an open database: every reference of it, with Search and Add buttons. It owns
// the database; the search windows started from it borrow it and are closed before it. Every
// write through the database is told to the frame, which brings each window on those files up to
// date.
#pragma once

#include <memory>
#include <string>

#include "core/ReferenceDatabase.h"
#include "ui/TMyMDIChild.h"
#include "ui/WatchedDatabase.h"

namespace quorvex::ui {

class TFileWindow final : public TMyMDIChild {
 public:
  enum class Mode { Existing, New };
  // Opens (or creates) the database named `name`; when it opened read-only, says so. The
  // window is not yet filled or shown; when opening failed, database().fileName() is empty and
  // the window is to be discarded.
  TFileWindow(TMyMDIFrame& frame, QuorvexState& state, Platform& platform, FileSystem& fileSystem,
              const std::string& name, Mode mode);
  ~TFileWindow() override;

  const char* windowClassName() const override;
  // What opening (or creating) the database gave: an OpenResult, or the result of create().
  int openResult() const { return openResult_; }
  // Fills the list with every reference under the splash box, in the system's fixed font.
  void setupWindow() override;
  ReferenceDatabase& referenceDatabase() { return database_->referenceDatabase(); }
  WatchedDatabase& watchedDatabase() { return *database_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TFileWindow(TMyMDIFrame& frame, QuorvexState& state, Platform& platform,
              std::unique_ptr<WatchedDatabase> database, const std::string& name, Mode mode);
  std::unique_ptr<WatchedDatabase> database_;
  int openResult_ = 0;
};

}  // namespace quorvex::ui
