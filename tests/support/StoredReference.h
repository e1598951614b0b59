// Writing a reference in a test, and reading it back as the store gives it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/Database.h"

namespace quorvex::test {

// Appends a reference titled title (with authors and keywords as given); the write's status.
inline Status addTitled(Database& db, const std::string& title, const std::string& authors = "",
                        const std::string& keywords = "") {
  ReferenceRecord ref;
  ref.setText('T', title);
  ref.setText('A', authors);
  ref.setText('K', keywords);
  return db.append(ref);
}

// Reference n of db, read whole; a failure of the test (and what the read left) when the read
// fails.
inline ReferenceRecord storedReference(Database& db, unsigned n) {
  ReferenceRecord ref;
  const Status status = db.read(n, ref);
  EXPECT_TRUE(status.ok()) << "reading reference " << n << ": " << status.message();
  return ref;
}

// The title of reference n, or how its read failed: "<degenerate>", "<wrong number>" or "<busy>".
inline std::string storedTitle(Database& db, unsigned n) {
  ReferenceRecord ref;
  switch (db.read(n, ref).code()) {
    case Status::Code::Ok: return std::string(ref.text('T'));
    case Status::Code::Degenerate: return "<degenerate>";
    case Status::Code::WrongNumber: return "<wrong number>";
    case Status::Code::Busy: return "<busy>";
    default: return "<read failed>";
  }
}

}  // namespace quorvex::test
