// A file window's database as every window on it uses it: the open pair itself, which it owns,
// and word after each write that stored something, so that every window showing those files can
// show what is stored now. The file window and its search windows share one; another file window
// on the same files has its own, which changedOnDisk() brings up to date.
//
// Every other operation reaches the pair unchanged (DatabaseWrapper). The appends of a batch are
// told once, when the batch has ended, so that an import is not slowed by the other windows and
// they show only what the batch committed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/DatabaseWrapper.h"
#include "core/ReferenceDatabase.h"

namespace quorvex::ui {

class WatchedDatabase final : public DatabaseWrapper {
 public:
  // Told after a write was stored: how, and the number of the reference written (for a batch, the
  // last number the pair holds when it ended).
  using Written = std::function<void(WatchedDatabase&, WriteMode, unsigned number)>;

  explicit WatchedDatabase(std::unique_ptr<ReferenceDatabase> database);

  void setWritten(Written written) { written_ = std::move(written); }
  ReferenceDatabase& referenceDatabase() { return *database_; }

  // True when another writer (another database object on the same files, in this program or
  // another) changed them since the last look; the database has then read them anew, so its
  // count and every read give what the files hold now.
  bool changedOnDisk();

  // The writes it watches.
  Status append(const ReferenceRecord& record) override;
  Status replace(unsigned n, const ReferenceRecord& record) override;
  void beginBatch() override;
  Status endBatch() override;

 private:
  void tell(WriteMode mode, unsigned number);

  std::unique_ptr<ReferenceDatabase> database_;
  Written written_;
  bool inBatch_ = false;
  bool appendedInBatch_ = false;
};

// Whether two databases are the same pair of files: the same name, or names of one file.
bool sameFiles(const Database& a, const Database& b);

}  // namespace quorvex::ui
