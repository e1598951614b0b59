// The window of one search (or of two searches combined) in a database: the references that
// matched, with a Combine button. It borrows its file window's database.
#pragma once

#include "ui/TMyMDIChild.h"

namespace quorvex::ui {

class TSearchWindow final : public TMyMDIChild {
 public:
  // A window numbered `number` (the frame's search counter) over the borrowed database, with
  // the caption "Search #n: <the first 23 characters of the search text>", or "Search #n" for
  // a combined window.
  TSearchWindow(TMyMDIFrame& frame, QuorvexState& state, Platform& platform, Database& database,
                int number, bool combined);

  const char* windowClassName() const override;
  // The list in the ANSI fixed font; a search window finds its references (list().matchesTexts),
  // a combined one shows dbNums as it is given (empty until the combination fills it).
  void setupWindow() override;

  bool isCombined;
  int number() const { return number_; }

 private:
  int number_;
};

}  // namespace quorvex::ui
