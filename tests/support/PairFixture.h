// What the tests of a database pair share: little-endian access to file bytes, and a fixture
// with an in-memory file system, a scripted platform and a few one-line operations on a pair.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/DatabaseCheck.h"
#include "core/ReferenceDatabase.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/StoredReference.h"

namespace quorvex::test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | (static_cast<std::uint32_t>(get16(b, at + 2)) << 16);
}
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

class PairTest : public ::testing::Test {
 protected:
  static constexpr const char* kRefs = "REFS.Qrv";
  static constexpr const char* kKeys = "REFS.Qrk";

  std::unique_ptr<ReferenceDatabase> fresh() {
    return std::make_unique<ReferenceDatabase>(platform, fs);
  }
  std::unique_ptr<ReferenceDatabase> openPair(int expected = OPEN_OK,
                                              Access access = Access::ReadWrite) {
    auto db = fresh();
    EXPECT_EQ(db->makeForExisting(kRefs, access), expected);
    return db;
  }
  std::unique_ptr<ReferenceDatabase> newPair() {
    auto db = fresh();
    EXPECT_EQ(db->makeForNew(kRefs), 0);
    return db;
  }
  Status add(Database& db, const std::string& title, const std::string& authors = "") {
    return addTitled(db, title, authors);
  }
  Status replaceTitle(Database& db, unsigned n, const std::string& title) {
    ReferenceRecord ref = storedReference(db, n);
    ref.setText('T', title);
    return db.replace(n, ref);
  }
  std::string titleOf(Database& db, unsigned n) { return storedTitle(db, n); }
  // A pair holding references with these titles, closed again.
  void makePair(const std::vector<std::string>& titles) {
    auto db = newPair();
    for (const std::string& title : titles) ASSERT_TRUE(add(*db, title).ok());
  }
  void setFiles(const Bytes& ref, const Bytes& key) {
    fs.setBytes(kRefs, ref);
    fs.setBytes(kKeys, key);
  }
  // The process dies (db goes without another file operation), the machine may lose what was
  // not committed, and the pair is opened again.
  std::unique_ptr<ReferenceDatabase> reopenAfterCrash(std::unique_ptr<ReferenceDatabase>& db,
                                                      bool powerCut) {
    db.reset();
    fs.heal();
    if (powerCut) fs.dropUncommitted();
    return openPair();
  }
  // The pair as check sees it: no fault, and nothing a cut-off write left behind either.
  void expectChecksClean() {
    CheckReport report = checkDatabase(fs, platform, kRefs, kKeys);
    std::string said;
    for (const std::string& line : report.faults) said += "fault: " + line + "\n";
    for (const std::string& line : report.notes) said += "note: " + line + "\n";
    EXPECT_EQ(said, "");
  }
  // The message texts shown so far.
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const auto& m : platform.messages()) all.push_back(m.text);
    return all;
  }

  MemFileSystem fs;
  FakePlatform platform;
  CoreState state;  // for the lists over a pair
};

}  // namespace quorvex::test
