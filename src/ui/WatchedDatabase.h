// A file window's database as every window on it uses it: the open pair itself, which it owns,
// and word after each write that stored something, so that every window showing those files can
// show what is stored now. The file window and its search windows share one; another file window
// on the same files has its own, which changedOnDisk() brings up to date.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ReferenceDatabase.h"

namespace quorvex::ui {

class WatchedDatabase final : public Database {
 public:
  // Told after a write was stored: how, and the number of the reference written.
  using Written = std::function<void(WatchedDatabase&, WriteMode, unsigned number)>;

  explicit WatchedDatabase(std::unique_ptr<ReferenceDatabase> database);

  void setWritten(Written written) { written_ = std::move(written); }
  ReferenceDatabase& referenceDatabase() { return *database_; }

  // True when another writer (another database object on the same files, in this program or
  // another) changed them since the last look; the database has then read them anew, so its
  // count and every read give what the files hold now.
  bool changedOnDisk();

  bool isReadOnly() const override { return database_->isReadOnly(); }
  int setFileNames(std::string_view name) override { return database_->setFileNames(name); }
  std::string fileName() const override { return database_->fileName(); }
  unsigned count() const override { return database_->count(); }
  int create() override { return database_->create(); }
  int open() override { return database_->open(); }
  void close() override { database_->close(); }
  Status readFields(unsigned n, ReferenceRecord& record, std::string_view selection) override {
    return database_->readFields(n, record, selection);
  }
  Status append(const ReferenceRecord& record) override;
  Status replace(unsigned n, const ReferenceRecord& record) override;

 private:
  std::unique_ptr<ReferenceDatabase> database_;
  Written written_;
};

// Whether two databases are the same pair of files: the same name, or names of one file.
bool sameFiles(const Database& a, const Database& b);

}  // namespace quorvex::ui
