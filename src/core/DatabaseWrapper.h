// A database that hands every operation on to another one, its target: the base of a wrapper
// that changes only some of them. Derive, override those, and everything else still reaches the
// target unchanged -- the batches, reading runs, passes and stored-text reads included -- so that
// nothing the target guarantees is lost on the way.
#pragma once

#include "core/Database.h"

namespace quorvex {

class DatabaseWrapper : public Database {
 public:
  // A wrapper over target, which must outlive it.
  explicit DatabaseWrapper(Database& target) : target_(target) {}

  Database& target() const { return target_; }

  bool isReadOnly() const override { return target_.isReadOnly(); }
  int setFileNames(std::string_view name) override { return target_.setFileNames(name); }
  std::string fileName() const override { return target_.fileName(); }
  unsigned count() const override { return target_.count(); }
  int create() override { return target_.create(); }
  int open() override { return target_.open(); }
  void close() override { target_.close(); }
  Status readFields(unsigned n, ReferenceRecord& record, std::string_view selection) override {
    return target_.readFields(n, record, selection);
  }
  Status append(const ReferenceRecord& record) override { return target_.append(record); }
  Status replace(unsigned n, const ReferenceRecord& record) override {
    return target_.replace(n, record);
  }
  void beginReading() override { target_.beginReading(); }
  void endReading() override { target_.endReading(); }
  void beginBatch() override { target_.beginBatch(); }
  Status commitBatchIfDue() override { return target_.commitBatchIfDue(); }
  Status endBatch() override { return target_.endBatch(); }
  bool storedTexts(unsigned n, RecordTexts& texts) override {
    return target_.storedTexts(n, texts);
  }
  void prefetch(unsigned n) override { target_.prefetch(n); }
  void beginPass() override { target_.beginPass(); }
  void endPass() override { target_.endPass(); }

 private:
  Database& target_;
};

}  // namespace quorvex
