// Naming the damage of a pair, and rebuilding its key file from its reference file.
#include "core/DatabaseCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "support/PairFixture.h"

namespace quorvex {
namespace {

using test::Bytes;
using test::get32;
using test::put16;
using test::put32;

class DatabaseCheckTest : public test::PairTest {
 protected:
  void SetUp() override {
    makePair({"one", "two", "three"});
    goodRef = fs.bytes(kRefs);
    goodKey = fs.bytes(kKeys);
  }
  std::uint32_t entry(unsigned n) const { return get32(goodKey, 100 + 4 * (n - 1)); }
  CheckReport check() { return checkDatabase(fs, platform, kRefs, kKeys); }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }

  Bytes goodRef, goodKey;
};

TEST_F(DatabaseCheckTest, EachKindOfDamageIsNamed) {
  struct Case {
    const char* what;
    std::function<void(Bytes& ref, Bytes& key)> damage;
    std::vector<std::string> faults;  // a part of each fault, in order
  };
  const Case cases[] = {
      {"a sound pair", [](Bytes&, Bytes&) {}, {}},
      {"a key file cut short", [](Bytes&, Bytes& key) { key.resize(108); },
       {"holds entries for 2 of the 3 references; references 3 to 3 have none"}},
      {"a key entry at another reference's copy",
       [&](Bytes&, Bytes& key) { put32(key, 104, entry(1)); },
       {"reference 2: its key entry points at the copy of reference 1 (at byte 100); qrvex "
        "repair restores its copy at byte " +
        std::to_string(entry(2))}},
      {"a key entry inside a record", [&](Bytes&, Bytes& key) { put32(key, 104, entry(2) + 3); },
       {"reference 2: its key entry points at byte " + std::to_string(entry(2) + 3) +
        ", where no stored record begins"}},
      {"a key entry past the end", [&](Bytes&, Bytes& key) { put32(key, 108, 900000); },
       {"reference 3: its key entry points outside the reference file (at byte 900000)"}},
      {"a key entry at a retired copy",
       [&](Bytes& ref, Bytes&) { std::fill(ref.begin() + entry(2) + 1, ref.begin() + entry(2) + 15, 0); },
       {"reference 2: its key entry points at a retired copy"}},
      {"a field longer than it may be",
       [&](Bytes& ref, Bytes&) {
         // The citation type takes the NULs of the editor and publisher: 3 bytes in a field of 2.
         ref[entry(1) + 4 + 6] = 3;
         ref[entry(1) + 4 + 7] = 0;
         ref[entry(1) + 4 + 8] = 0;
       },
       {"reference 1: its stored copy at byte 100 has a field longer than the field can be"}},
      {"a length that runs past the end of the file",
       [&](Bytes& ref, Bytes&) { ref[entry(1) + 4] = 250; },
       {"reference 1: its key entry points at byte 100, where no stored record begins",
        "bytes 100 to " + std::to_string(entry(2) - 1) +
            " of the reference file hold no stored record"}},
      {"bytes that hold no record",
       [&](Bytes& ref, Bytes&) { ref[entry(2)] = 'x'; },
       {"reference 2: its key entry points at byte " + std::to_string(entry(2)) +
            ", where no stored record begins",
        "bytes " + std::to_string(entry(2)) + " to " + std::to_string(entry(3) - 1) +
            " of the reference file hold no stored record"}},
      {"headers apart with nothing to explain it", [](Bytes&, Bytes& key) { put16(key, 33, 5); },
       {"the headers disagree"}},
      {"another pair's key file", [](Bytes&, Bytes& key) { key[23] ^= 1; },
       {"belongs to another reference file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes ref = goodRef, key = goodKey;
    c.damage(ref, key);
    setFiles(ref, key);
    CheckReport report = check();
    EXPECT_TRUE(report.readable);
    EXPECT_EQ(report.count, 3u);
    ASSERT_EQ(report.faults.size(), c.faults.size()) << joined(report.faults);
    for (std::size_t i = 0; i < c.faults.size(); ++i) {
      EXPECT_NE(report.faults[i].find(c.faults[i]), std::string::npos) << report.faults[i];
    }
    EXPECT_EQ(fs.bytes(kRefs), ref) << "a check writes nothing";
    EXPECT_EQ(fs.bytes(kKeys), key);
  }
  fs.remove(kKeys);
  EXPECT_EQ(joined(check().faults), "the key file REFS.Qrk cannot be opened\n");
  fs.setBytes(kRefs, Bytes(50, 'x'));
  CheckReport notOurs = check();
  EXPECT_FALSE(notOurs.readable);
  EXPECT_EQ(joined(notOurs.faults), "REFS.Qrv has no Quorvex reference file header\n");
}

TEST_F(DatabaseCheckTest, WhatAnInterruptedWriteLeftIsANoteNotAFault) {
  {
    auto db = openPair();
    add(*db, "four");
  }
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  put16(key, 31, 3);  // cut off between the two headers
  fs.setBytes(kKeys, key);
  CheckReport report = check();
  EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
  EXPECT_EQ(joined(report.notes),
            "the headers differ by one write that was cut off (the reference file counts 4 "
            "references and 0 replacements, the key file 3 and 0); opening finishes it\n");

  // An append cut off before either count: a whole record nobody counts, then half of one.
  fs.setBytes(kRefs, goodRef);
  fs.setBytes(kKeys, goodKey);
  Bytes extended = goodRef;
  extended.insert(extended.end(), ref.begin() + static_cast<long>(goodRef.size()), ref.end());
  put16(extended, 31, 3);
  extended.insert(extended.end(), {7, 5, 0, 1, 3});
  fs.setBytes(kRefs, extended);
  report = check();
  EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
  EXPECT_EQ(joined(report.notes),
            "the reference file ends in 5 bytes that a write cut off left behind; nothing uses "
            "them\nthe reference file holds copies of 1 references numbered beyond its count, "
            "left by appends that did not finish; nothing reaches them\n");

  // Such a head with a record written after it, as earlier versions wrote: nothing uses it
  // either. Bytes that begin no record there are damage all the same.
  const Bytes four(ref.begin() + static_cast<long>(goodRef.size()), ref.end());
  for (bool head : {true, false}) {
    SCOPED_TRACE(head ? "the head of a record" : "other bytes");
    const Bytes between = head ? Bytes{7, 4, 0, 1, 3} : Bytes{'x', 'y', 'z', 0, 3};
    Bytes gapped = goodRef;
    gapped.insert(gapped.end(), between.begin(), between.end());
    gapped.insert(gapped.end(), four.begin(), four.end());
    Bytes keyed = goodKey;
    keyed.resize(keyed.size() + 4);
    put32(keyed, 112, static_cast<std::uint32_t>(goodRef.size() + between.size()));
    put16(gapped, 31, 4);
    put16(keyed, 31, 4);
    setFiles(gapped, keyed);
    report = check();
    const std::string span = "bytes " + std::to_string(goodRef.size()) + " to " +
                             std::to_string(goodRef.size() + 4) + " of the reference file hold";
    if (head) {
      EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
      EXPECT_EQ(joined(report.notes),
                span + " the start of a record whose write was cut off; nothing uses them\n");
    } else {
      EXPECT_EQ(joined(report.faults), span + " no stored record\n");
    }
  }
}

TEST_F(DatabaseCheckTest, RepairRebuildsTheKeyFileAndKeepsTheOldOne) {
  Bytes damaged = goodKey;
  damaged.resize(104);  // only reference 1's entry is left
  fs.setBytes(kKeys, damaged);
  openPair(OPEN_READ_ONLY);

  RepairReport report = repairDatabase(fs, platform, kRefs, kKeys);
  ASSERT_TRUE(report.done) << report.failure;
  EXPECT_TRUE(report.rebuilt);
  EXPECT_EQ(report.count, 3u);
  EXPECT_EQ(report.restored, 2u);
  EXPECT_TRUE(report.missing.empty());
  EXPECT_EQ(report.backupName, std::string(kKeys) + ".bak");
  EXPECT_EQ(fs.bytes(report.backupName), damaged);
  EXPECT_EQ(fs.bytes(kRefs), goodRef) << "the reference file is never changed";
  EXPECT_EQ(fs.bytes(kKeys), goodKey);
  EXPECT_FALSE(fs.exists(std::string(kKeys) + ".new"));
  EXPECT_TRUE(check().faults.empty());

  // Nothing to do the second time; a later repair keeps its backup beside the first.
  RepairReport again = repairDatabase(fs, platform, kRefs, kKeys);
  EXPECT_TRUE(again.done);
  EXPECT_FALSE(again.rebuilt);
  fs.setBytes(kKeys, damaged);
  EXPECT_EQ(repairDatabase(fs, platform, kRefs, kKeys).backupName, std::string(kKeys) + ".bak2");
  EXPECT_EQ(fs.bytes(std::string(kKeys) + ".bak"), damaged);
}

TEST_F(DatabaseCheckTest, RepairTakesTheNewestCopyOfEachNumber) {
  {
    auto db = openPair();
    replaceTitle(*db, 2, "two, revised");
  }
  // A replacement cut off before its key entry moved: both copies still carry number 2.
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  std::copy(goodRef.begin() + entry(2) + 1, goodRef.begin() + entry(2) + 15,
            ref.begin() + entry(2) + 1);
  put32(key, 104, entry(2));
  fs.setBytes(kRefs, ref);
  fs.setBytes(kKeys, key);
  EXPECT_EQ(titleOf(*openPair(), 2), "two");

  RepairReport report = repairDatabase(fs, platform, kRefs, kKeys);
  ASSERT_TRUE(report.done);
  EXPECT_EQ(report.restored, 1u);
  EXPECT_EQ(titleOf(*openPair(), 2), "two, revised");
}

TEST_F(DatabaseCheckTest, ARepairThatFindsNoCopyNamesTheReference) {
  Bytes ref = goodRef;
  ref[entry(2)] = 0;  // reference 2's record is no record any more
  fs.setBytes(kRefs, ref);
  RepairReport report = repairDatabase(fs, platform, kRefs, kKeys);
  ASSERT_TRUE(report.done);
  EXPECT_EQ(report.missing, std::vector<unsigned>{2});
  auto db = openPair(OPEN_READ_ONLY);
  EXPECT_TRUE(db->isDamaged()) << "a reference with no copy leaves the pair damaged";
  EXPECT_EQ(titleOf(*db, 3), "three");

  fs.setBytes(kRefs, Bytes(120, 0));
  RepairReport refused = repairDatabase(fs, platform, kRefs, kKeys);
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.failure, "REFS.Qrv is not a Quorvex reference file");
}

TEST_F(DatabaseCheckTest, AnOpenDatabaseFollowsARepair) {
  Bytes key = goodKey;
  put32(key, 104, entry(3));
  fs.setBytes(kKeys, key);
  auto window = openPair();
  EXPECT_EQ(titleOf(*window, 2), "<wrong number>");
  ASSERT_TRUE(repairDatabase(fs, platform, kRefs, kKeys).rebuilt);
  EXPECT_EQ(titleOf(*window, 2), "two") << "the window reads the new key file";
  EXPECT_TRUE(window->changedOnDisk());
  ASSERT_TRUE(add(*window, "four").ok());
  EXPECT_EQ(titleOf(*openPair(), 4), "four");
}

// A write into a damaged pair could make a readable reference unreadable, or cut into itself:
// the replacement of a reference whose key entry leads elsewhere would retire whatever lies there.
// Whether the pair opens read-only or the replacement refuses, nothing is written.
TEST_F(DatabaseCheckTest, AReplacementNeverRetiresAnythingButItsOwnCopy) {
  struct Case {
    const char* what;
    unsigned n;  // the reference whose key entry is damaged and which is then replaced
    std::function<void(Bytes& ref, Bytes& key)> damage;
  };
  const Case cases[] = {
      {"another reference's copy", 2, [&](Bytes&, Bytes& key) { put32(key, 104, entry(1)); }},
      // Byte 30 is 7 (the high byte of 2000), the count of 3 follows, and a replacement count of
      // 1 after it: the header looks like a copy of reference 3 there.
      {"the header", 3,
       [&](Bytes& ref, Bytes& key) {
         put16(ref, 33, 1);
         put16(key, 33, 1);
         put32(key, 108, 30);
       }},
      // Where the new copy's keywords would go.
      {"past the end", 2,
       [&](Bytes& ref, Bytes& key) {
         put32(key, 104, static_cast<std::uint32_t>(ref.size() + 40));
       }},
      // The start of a copy of 2 in the file's last bytes: retiring it would zero the new copy.
      {"a copy cut off by the end", 2,
       [&](Bytes& ref, Bytes& key) {
         put32(key, 104, static_cast<std::uint32_t>(ref.size()));
         ref.insert(ref.end(), {7, 2, 0, 1, 4});
       }},
  };
  const char* titles[] = {"one", "two", "three"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes ref = goodRef, key = goodKey;
    c.damage(ref, key);
    fs.setBytes(kRefs, ref);
    fs.setBytes(kKeys, key);
    auto db = fresh();
    ASSERT_GE(db->makeForExisting(kRefs), 0);
    ReferenceRecord revised;
    revised.setText('T', "revised");
    revised.setText('K', std::string(371, 'k'));
    EXPECT_FALSE(db->replace(c.n, revised).ok());
    EXPECT_EQ(fs.bytes(kRefs), ref);
    EXPECT_EQ(fs.bytes(kKeys), key);
    for (unsigned n = 1; n <= 3; ++n) {
      if (n != c.n) {
        EXPECT_EQ(titleOf(*db, n), titles[n - 1]) << n;
      }
    }
  }
}

// Random damage anywhere in either file: checking and repairing never crash or read past a
// buffer, a check writes nothing, and a repaired pair opens and reads.
TEST_F(DatabaseCheckTest, RandomDamageIsCheckedAndRepairedSafely) {
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes ref = goodRef, key = goodKey;
    for (int hits = 1 + static_cast<int>(next(5)); hits > 0; --hits) {
      Bytes& target = next(3) == 0 ? key : ref;
      target[next(static_cast<std::uint32_t>(target.size()))] =
          static_cast<std::uint8_t>(next(4) == 0 ? 7 : next(256));
    }
    if (next(4) == 0) ref.resize(100 + next(static_cast<std::uint32_t>(ref.size() - 100)));
    if (next(6) == 0) key.resize(next(static_cast<std::uint32_t>(key.size())));
    setFiles(ref, key);
    check();
    ASSERT_EQ(fs.bytes(kRefs), ref);
    ASSERT_EQ(fs.bytes(kKeys), key);
    RepairReport repaired = repairDatabase(fs, platform, kRefs, kKeys);
    ASSERT_EQ(fs.bytes(kRefs), ref) << "a repair never changes the reference file";
    if (!repaired.done) continue;
    auto db = fresh();
    ASSERT_GE(db->makeForExisting(kRefs), 0) << "a repaired pair opens";
    const std::set<unsigned> missing(repaired.missing.begin(), repaired.missing.end());
    for (unsigned n = 1; n <= std::min(db->count(), 40u); ++n) {
      ReferenceRecord ref;
      if (missing.count(n) == 0) {
        EXPECT_TRUE(db->read(n, ref).ok()) << n;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex
