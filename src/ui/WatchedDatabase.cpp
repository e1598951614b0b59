#include "ui/WatchedDatabase.h"

#include <filesystem>
#include <system_error>

namespace quorvex::ui {

WatchedDatabase::WatchedDatabase(std::unique_ptr<ReferenceDatabase> database)
    : database_(std::move(database)) {}

Status WatchedDatabase::append(const ReferenceRecord& record) {
  const Status result = database_->append(record);
  if (result.ok() && written_) written_(*this, WRITE_APPEND, result.number());
  return result;
}

Status WatchedDatabase::replace(unsigned n, const ReferenceRecord& record) {
  const Status result = database_->replace(n, record);
  if (result.ok() && written_) written_(*this, WRITE_REPLACE, result.number());
  return result;
}

bool WatchedDatabase::changedOnDisk() { return database_->changedOnDisk(); }

bool sameFiles(const Database& a, const Database& b) {
  if (&a == &b) return true;
  const std::string first = a.fileName();
  const std::string second = b.fileName();
  if (first.empty() || second.empty()) return false;
  if (first == second) return true;
  std::error_code error;
  return std::filesystem::equivalent(first, second, error) && !error;
}

}  // namespace quorvex::ui
