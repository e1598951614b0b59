/*
 * Runs a store made of a reference file and a key file, in memory or in a temporary directory, and
 * checks both the results of its calls and the bytes they leave. Many tests write through one
 * object and read through a second, so that the answer comes from the files and not from the first
 * object's memory. Others alter the saved bytes or make a chosen file operation fail in between.
 * Expected offsets follow one layout: a 100-byte header in each file, then records in the
 * reference file and four-byte record positions in the key file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/ReferenceDatabase.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/PairFixture.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

using test::Bytes;
using test::get16;
using test::get32;
using test::put16;
using test::put32;

// The file system, the platform and the helpers that open and fill a pair come from the base
// class. What is added here lets the failure and crash tests run the same steps for an append and
// for a replace.
class DatabaseTest : public test::PairTest {
 protected:
  // Reference 2 as read: the write under test is its replacement or a new reference.
  Status writeUnderTest(Database& db, bool isAppend, ReferenceRecord two) {
    // An append makes reference 3 in a pair of two and leaves the record passed in unused.
    if (isAppend) return add(db, "three");
    two.setText('T', "two, revised");
    return db.replace(2, two);
  }
};

TEST_F(DatabaseTest, NewPairHasTwoMatchingHundredByteHeaders) {
  auto db = newPair();
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  ASSERT_EQ(ref.size(), 100u);
  ASSERT_EQ(key.size(), 100u);
  // The length 21 is given because the title ends in a NUL that must be compared too: 20
  // characters and the NUL fill bytes 0 to 20, so the numbers begin at byte 21.
  EXPECT_EQ(std::string(ref.begin(), ref.begin() + 21), std::string("QRVEX Reference File\0", 21));
  EXPECT_EQ(std::string(key.begin(), key.begin() + 21), std::string("QRVEX Key File      \0", 21));
  EXPECT_EQ(get16(ref, 21), 6666);
  EXPECT_LE(get32(ref, 23), 32767u);
  EXPECT_EQ(get16(ref, 27), 250);
  EXPECT_EQ(get16(ref, 29), 2000);
  // Bytes 31 and 33 hold the number of references and the number of retired copies, two bytes
  // each, low byte first.
  EXPECT_EQ(get16(ref, 31), 0);
  EXPECT_EQ(get16(ref, 33), 0);
  // Bytes 21 to 34 are the same in both headers. They tie the two files together, so a write that
  // changes a count has to bring both headers up to date.
  EXPECT_TRUE(std::equal(ref.begin() + 21, ref.begin() + 35, key.begin() + 21));
  EXPECT_TRUE(std::all_of(ref.begin() + 35, ref.end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(db->count(), 0u);
  EXPECT_FALSE(db->isReadOnly());
  EXPECT_EQ(db->fileName(), kRefs);
  EXPECT_EQ(db->keyFileName(), kKeys);
}

TEST_F(DatabaseTest, StoredRecordLayout) {
  auto db = newPair();
  ReferenceRecord written;
  written.setText('T', "Cells");
  written.setText('A', "M\xFCller JA");  // ANSI u umlaut
  written.setText('Y', "1991");
  written.setText('C', "J");
  written.setText('K', "growth");
  const Status status = db->append(written);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.number(), 1u);
  EXPECT_EQ(written.text('A'), "M\xFCller JA") << "memory stays ANSI";

  Bytes ref = fs.bytes(kRefs);
  // The 15 bytes before the texts: the marker 7, the number 1 in two bytes, a 1, then nine lengths
  // that count the closing NUL, such as 6 for "Cells" and 5 for "1991". The keywords come last and
  // have no length here: "growth" would need a 7, but the table ends in two zeros.
  Bytes expected = {7, 1, 0, 1, 6, 10, 1, 1, 1, 5, 2, 1, 1, 0, 0};
  // The umlaut is 0xFC in memory and 0x81, its OEM code, on disk. Both take one byte, so the
  // length 10 for the authors holds either way.
  for (std::string text : {"Cells", "M\x81ller JA", "", "", "", "1991", "J", "", "", "growth"}) {
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
  }
  EXPECT_EQ(Bytes(ref.begin() + 100, ref.end()), expected);
  EXPECT_EQ(get16(fs.bytes(kKeys), 31), 1);
  // Entry n of the key file starts at byte 100 + 4 * (n - 1) and holds the position of that record
  // in the reference file. The first record follows the header directly, at 100.
  EXPECT_EQ(get32(fs.bytes(kKeys), 100), 100u);
}

TEST_F(DatabaseTest, ThreeAppendsMakeAHundredAndTwelveByteKeyFile) {
  auto db = newPair();
  for (const char* title : {"one", "two", "three"}) ASSERT_TRUE(add(*db, title).ok());
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  EXPECT_EQ(get16(ref, 31), 3);
  EXPECT_EQ(get16(key, 31), 3);
  ASSERT_EQ(key.size(), 112u);
  // each record here is 15 header bytes + title + NUL + 9 empty texts with their NULs
  EXPECT_EQ(get32(key, 100), 100u);
  // The first record takes 15 + 4 + 9 = 28 bytes, so the second begins at 128 and the third at
  // 156.
  EXPECT_EQ(get32(key, 104), 100u + 15 + 4 + 9);
  EXPECT_EQ(get32(key, 108), 100u + 2 * (15 + 4 + 9));
  auto reopened = openPair();
  EXPECT_EQ(titleOf(*reopened, 1), "one");
  EXPECT_EQ(titleOf(*reopened, 3), "three");
  // The number comes back as the text of N although no record stores it as text: the 28 bytes of
  // the second record are used up by its head, its title and nine empty texts.
  EXPECT_EQ(test::storedReference(*reopened, 3).text('N'), "3");
}

TEST_F(DatabaseTest, ReplaceAppendsTheNewCopyAndRetiresTheOld) {
  auto db = newPair();
  for (const char* title : {"one", "two", "three"}) add(*db, title);
  // Both values must be taken before the replace: the key entry of reference 2, at 100 + 4 * 1, is
  // about to change, and the end of the file is where the new copy has to land.
  std::uint32_t oldPosition = get32(fs.bytes(kKeys), 104);
  std::uint64_t oldEnd = fs.bytes(kRefs).size();
  ASSERT_TRUE(replaceTitle(*db, 2, "two, revised").ok());

  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  EXPECT_EQ(get16(ref, 33), 1);
  EXPECT_EQ(get16(key, 33), 1);
  EXPECT_EQ(db->supersededCount(), 1u);
  EXPECT_EQ(ref[oldPosition], 7) << "the old copy keeps its marker";
  // Retiring zeroes the 14 bytes after the marker, which hold the number and the length table. A
  // retired copy therefore carries the number 0, and that is no reference's number.
  EXPECT_TRUE(std::all_of(ref.begin() + oldPosition + 1, ref.begin() + oldPosition + 15,
                          [](auto b) { return b == 0; }));
  // Builds the string up to the first NUL, so it also shows that the NUL after the old title is
  // still in place.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ref[oldPosition + 15])), "two")
      << "the old copy keeps its texts";
  EXPECT_EQ(get32(key, 104), oldEnd);
  EXPECT_EQ(titleOf(*db, 2), "two, revised");
  auto reopened = openPair();
  EXPECT_EQ(titleOf(*reopened, 2), "two, revised");
  // A replace adds to the retired copies but not to the references, which keep their numbers.
  EXPECT_EQ(reopened->count(), 3u);
}

TEST_F(DatabaseTest, SelectedFieldsOnlyAreRead) {
  auto db = newPair();
  add(*db, "title", "Smith JA");
  ReferenceRecord ref;
  // A text left from before shows that a field which was not asked for is emptied, not merely left
  // alone. The letter that selects a field may be a small one.
  ref.setText('T', "left over");
  ASSERT_TRUE(db->readFields(1, ref, "a").ok());
  EXPECT_EQ(ref.text('T'), "");
  EXPECT_EQ(ref.text('A'), "Smith JA");
}

TEST_F(DatabaseTest, LongestKeywordsAndAccentsSurviveTheRoundTrip) {
  auto db = newPair();
  // 371 characters are the most that the keywords keep; the test with 400 of them sees them cut to
  // this length. The accent at the front sends the conversion in both directions through a field
  // that is full.
  std::string keywords(371, 'k');
  keywords[0] = '\xE9';  // e acute
  ReferenceRecord written;
  written.setText('K', keywords);
  written.setText('T', "\xC5ngstr\xF6m");
  ASSERT_TRUE(db->append(written).ok());
  auto reopened = openPair();
  const ReferenceRecord back = test::storedReference(*reopened, 1);
  EXPECT_EQ(back.text('K'), keywords);
  EXPECT_EQ(back.text('T'), "\xC5ngstr\xF6m");
}

TEST_F(DatabaseTest, KeyWindowMovesAwayAndBack) {
  auto db = newPair();
  // Enough references that their key entries do not all fit in the part of the key file held in
  // memory at one time.
  for (int i = 1; i <= 1500; ++i) ASSERT_TRUE(add(*db, "ref " + std::to_string(i)).ok());
  auto reopened = openPair();
  EXPECT_EQ(reopened->keyWindowFirst(), 1u);
  EXPECT_EQ(titleOf(*reopened, 1001), "ref 1001");
  // Reference 1001 is outside the window that starts at 1, so reading it moves the window to start
  // there. Going back to 999 brings the first window in again, which shows that it moves both
  // ways.
  EXPECT_EQ(reopened->keyWindowFirst(), 1001u);
  EXPECT_EQ(titleOf(*reopened, 1500), "ref 1500");
  EXPECT_EQ(titleOf(*reopened, 999), "ref 999");
  EXPECT_EQ(reopened->keyWindowFirst(), 1u);
  // A replace outside the window reaches the window when it comes back.
  ASSERT_TRUE(replaceTitle(*reopened, 1200, "moved").ok());
  // Reading 5 needs the window at the front. Reading 1200 after that has to fetch its entry from
  // the key file once more, and would show the old title if the replace had changed only the
  // entries in memory.
  EXPECT_EQ(titleOf(*reopened, 5), "ref 5");
  EXPECT_EQ(titleOf(*reopened, 1200), "moved");
  EXPECT_TRUE(platform.messages().empty());
}

TEST_F(DatabaseTest, OpenResults) {
  newPair();
  Bytes goodRef = fs.bytes(kRefs), goodKey = fs.bytes(kKeys);
  struct Case {
    const char* what;
    std::function<void()> damage;
    int expected;
  };
  const Case cases[] = {
      {"a matching pair", [] {}, OPEN_OK},
      {"no reference file", [&] { fs.remove(kRefs); }, OPEN_NO_REFERENCE_FILE},
      {"wrong reference title",
       [&] {
         Bytes b = goodRef;
         // Turns the R of "Reference" into a small letter: the title has to match exactly,
         // capitals included.
         b[6] = 'r';
         fs.setBytes(kRefs, b);
       },
       OPEN_BAD_REFERENCE_HEADER},
      {"reference header cut short",
       [&] { fs.setBytes(kRefs, Bytes(goodRef.begin(), goodRef.begin() + 50)); },
       OPEN_BAD_REFERENCE_HEADER},
      {"no key file", [&] { fs.remove(kKeys); }, OPEN_NO_KEY_FILE},
      {"another pairing number",
       [&] {
         Bytes b = goodKey;
         // Flipping the lowest bit gives a different number whatever the pair drew when it was
         // made.
         put32(b, 23, get32(b, 23) ^ 1);
         fs.setBytes(kKeys, b);
       },
       OPEN_KEY_MISMATCH},
      {"a count one higher with no reference behind it",
       [&] {
         Bytes b = goodKey;
         // The reference header still counts 0, so the two headers disagree even before any key
         // entry is looked at.
         put16(b, 31, 1);
         fs.setBytes(kKeys, b);
       },
       OPEN_KEY_MISMATCH},
      {"key header cut short",
       [&] { fs.setBytes(kKeys, Bytes(goodKey.begin(), goodKey.begin() + 99)); },
       OPEN_KEY_MISMATCH},
      {"the reference file given as key file", [&] { fs.setBytes(kKeys, goodRef); },
       OPEN_KEY_MISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from two good files, since the one before may have removed or cut either of
    // them.
    fs.setBytes(kRefs, goodRef);
    fs.setBytes(kKeys, goodKey);
    c.damage();
    auto db = fresh();
    EXPECT_EQ(db->makeForExisting(kRefs), c.expected);
    // The codes for a failed open are negative, and an object whose open failed keeps no file
    // name.
    EXPECT_EQ(db->fileName(), c.expected < 0 ? "" : kRefs);
  }
  EXPECT_TRUE(platform.messages().empty()) << "opening never speaks to the user";
}

TEST_F(DatabaseTest, WriteProtectedPairOpensReadOnlyAndIgnoresWrites) {
  {
    auto db = newPair();
    add(*db, "kept");
  }
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  // Protecting one of the two files is enough to make the whole pair read-only, because a write
  // has to change both.
  fs.setReadOnly(kKeys, true);
  auto db = openPair(OPEN_READ_ONLY);
  EXPECT_TRUE(db->isReadOnly());
  EXPECT_EQ(titleOf(*db, 1), "kept");
  ReferenceRecord changed = test::storedReference(*db, 1);
  changed.setText('T', "changed");
  EXPECT_EQ(db->replace(1, changed).code(), Status::Code::ReadOnly);
  EXPECT_EQ(add(*db, "new").code(), Status::Code::ReadOnly);
  // Comparing whole files shows that a refused write touches nothing, not even a count in a
  // header.
  EXPECT_EQ(fs.bytes(kRefs), ref);
  EXPECT_EQ(fs.bytes(kKeys), key);
  EXPECT_TRUE(platform.messages().empty());

  // The flag stays when the open fails later on.
  fs.setReadOnly(kKeys, false);
  // Now the reference file is the protected one, and the missing key file makes the open fail. The
  // object still has to report that it is read-only.
  fs.setReadOnly(kRefs, true);
  fs.remove(kKeys);
  auto broken = fresh();
  EXPECT_EQ(broken->makeForExisting(kRefs), OPEN_NO_KEY_FILE);
  EXPECT_TRUE(broken->isReadOnly());
}

TEST_F(DatabaseTest, NamesLongerThanEightyCharactersAreRefused) {
  auto db = fresh();
  std::string longest(76, 'a');
  // 76 letters and the four of the ending make exactly 80 characters, the longest name taken. One
  // letter more is refused.
  longest += ".Qrv";
  EXPECT_EQ(db->setFileNames(longest), 0);
  // The key file's name is the reference file's with its last letter turned into k.
  EXPECT_EQ(db->keyFileName(), std::string(76, 'a') + ".Qrk");
  EXPECT_NE(db->setFileNames("b" + longest), 0);
  // The refused name does not leave the earlier, accepted one behind: both names are empty
  // afterwards.
  EXPECT_EQ(db->fileName(), "");
  EXPECT_EQ(db->keyFileName(), "");
  EXPECT_NE(db->makeForNew("b" + longest), 0);
  EXPECT_FALSE(fs.exists("b" + longest));
  EXPECT_EQ(db->setFileNames(""), 0);
  EXPECT_EQ(db->fileName(), "");
}

TEST_F(DatabaseTest, ANameEndingInKCannotBeItsOwnKeyFile) {
  auto db = fresh();
  // The last letter of the key file's name becomes k, so this name would give itself, and both
  // files of the pair would be one.
  EXPECT_NE(db->makeForNew("REFS.Qrk"), 0);
  EXPECT_FALSE(fs.exists("REFS.Qrk"));
}

TEST_F(DatabaseTest, DamagedFilesTakeTheDegeneratePath) {
  {
    auto db = newPair();
    ReferenceRecord firstRef;
    firstRef.setText('T', "first");
    firstRef.setText('K', "alpha beta");
    db->append(firstRef);
    add(*db, "second");
  }
  const Bytes goodRef = fs.bytes(kRefs), goodKey = fs.bytes(kKeys);
  // Where the two records begin. The cases count from these: the length table starts a few bytes
  // in, and the texts start at +15.
  const std::uint32_t first = get32(goodKey, 100);
  const std::uint32_t second = get32(goodKey, 104);

  struct Case {
    const char* what;
    std::function<void(Bytes& ref, Bytes& key)> damage;
    unsigned reference;
    Status::Code expected;
    // The captions of the messages that the read itself is expected to show, in order. Empty means
    // that it fails without a word to the user.
    std::vector<std::string> captions;
    bool seenAtOpen = false;  // a fault open() finds: the pair opens read-only after a warning
  };
  const std::vector<std::string> degenerate = {"Degenerate Reference File"};
  // Offsets at work: first + 4 is the length of the title, and first + 15 + 5 is the NUL behind
  // the five letters of "first". Cutting at second + 17 keeps two letters of the title, while
  // cutting at second + 6 ends inside the 15-byte head.
  const Case cases[] = {
      {"title length beyond its capacity", [&](Bytes& ref, Bytes&) { ref[first + 4] = 250; }, 1,
       Status::Code::Degenerate, degenerate},
      {"key entry past the end of the file",
       [&](Bytes&, Bytes& key) { put32(key, 100, 900000); },
       1,
       Status::Code::Degenerate,
       {"fread() Error", "Degenerate Reference File"},
       true},
      {"marker is not 7", [&](Bytes& ref, Bytes&) { ref[second] = 8; }, 2, Status::Code::Degenerate,
       degenerate},
      {"record cut off in its texts", [&](Bytes& ref, Bytes&) { ref.resize(second + 17); }, 2,
       Status::Code::Degenerate, degenerate, true},
      {"record cut off in its table", [&](Bytes& ref, Bytes&) { ref.resize(second + 6); }, 2,
       Status::Code::Degenerate, degenerate, true},
      {"keywords without their NUL at the end of the file",
       [&](Bytes& ref, Bytes&) { ref.pop_back(); }, 2, Status::Code::Degenerate, degenerate},
      {"a field whose last byte is not its NUL",
       [&](Bytes& ref, Bytes&) { ref[first + 15 + 5] = 'x'; }, 1, Status::Code::Degenerate,
       degenerate},
      {"another number in the record",
       [&](Bytes& ref, Bytes&) { put16(ref, second + 1, 9); },
       2,
       Status::Code::WrongNumber,
       {}},
      {"key entry at a retired copy",
       [&](Bytes& ref, Bytes&) {
         // Makes the bytes that a replace leaves in the old copy. The marker is still 7, but the
         // number reads 0 and not 2, so the answer is a wrong number, not a degenerate record.
         std::fill(ref.begin() + second + 1, ref.begin() + second + 15, 0);
       },
       2,
       Status::Code::WrongNumber,
       {}},
      {"key entries missing from the key file", [&](Bytes&, Bytes& key) { key.resize(100); }, 2,
       Status::Code::Degenerate, degenerate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes ref = goodRef, key = goodKey;
    c.damage(ref, key);
    setFiles(ref, key);
    platform.clear();
    auto db = openPair(c.seenAtOpen ? OPEN_READ_ONLY : OPEN_OK);
    EXPECT_EQ(db->isDamaged(), c.seenAtOpen);
    if (c.seenAtOpen) {
      ASSERT_EQ(platform.messages().size(), 1u);
      EXPECT_EQ(platform.messages()[0].caption, kRefs);
      EXPECT_TRUE(platform.messages()[0].text.starts_with("This database is damaged: "))
          << platform.messages()[0].text;
    }
    // Drops the warning shown at the open, so that the captions collected below belong to the read
    // alone.
    platform.clear();
    ReferenceRecord read;
    EXPECT_EQ(db->read(c.reference, read).code(), c.expected);
    std::vector<std::string> captions;
    for (const auto& m : platform.messages()) captions.push_back(m.caption);
    EXPECT_EQ(captions, c.captions);
    if (!c.captions.empty() && c.captions.back() == "Degenerate Reference File") {
      EXPECT_EQ(platform.messages().back().text, "Reference #" + std::to_string(c.reference));
    }
    // Holds after a failed read too: no field may be longer than its capacity less one, the place
    // of the NUL.
    for (const FieldInfo& f : kFields) {
      EXPECT_LT(read.text(f.letter).size(), f.capacity) << f.letter;
    }
    // The other reference is still there.
    unsigned other = c.reference == 1 ? 2 : 1;
    // With the key file cut down to its header, the entry of the other reference is gone as well.
    // In the remaining cases the damage must stay with the one record.
    if (!(std::string(c.what) == "key entries missing from the key file")) {
      EXPECT_EQ(titleOf(*db, other), other == 1 ? "first" : "second");
    }
  }
}

// Random damage anywhere in either file: opening and reading every reference never crashes, and
// no field ever holds more than its capacity.
TEST_F(DatabaseTest, RandomDamageNeverOverrunsAField) {
  {
    auto db = newPair();
    for (int i = 0; i < 12; ++i) {
      ReferenceRecord written;
      for (const FieldInfo& f : kFields) {
        if (f.letter != 'N') written.setText(f.letter, std::string(f.capacity / 2 + i, 'a' + i));
      }
      db->append(written);
    }
  }
  const Bytes goodRef = fs.bytes(kRefs), goodKey = fs.bytes(kKeys);
  // A fixed start makes the damage the same in every run, so the round number in a failure message
  // is enough to repeat it.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 400; ++round) {
    Bytes ref = goodRef, key = goodKey;
    for (int hits = 1 + static_cast<int>(next(6)); hits > 0; --hits) {
      Bytes& target = next(3) == 0 ? key : ref;
      target[next(static_cast<std::uint32_t>(target.size()))] =
          static_cast<std::uint8_t>(next(256));
    }
    // One round in four also cuts the reference file. The new size is below the old one, so at
    // least one byte goes, and possibly the whole file.
    if (next(4) == 0) ref.resize(next(static_cast<std::uint32_t>(ref.size())));
    setFiles(ref, key);
    auto db = fresh();
    // Refusing the pair is a good answer to damage; only a pair that opens has references to read.
    if (db->makeForExisting(kRefs) < 0) continue;
    ReferenceRecord read;
    // A hit on the count can turn 12 into tens of thousands, so the reads stop at 40, which still
    // goes well past the last real record.
    for (unsigned n = 1; n <= std::min(db->count(), 40u); ++n) {
      // The status is not looked at, since either result may be right here. The record is used
      // again for the next read, so whatever a failed one leaves in it is measured as well.
      db->read(n, read);
      for (const FieldInfo& f : kFields) {
        ASSERT_LT(read.text(f.letter).size(), f.capacity) << "round " << round;
      }
    }
  }
}

TEST_F(DatabaseTest, KeywordsBeyondTheirCapacityAreCutAtItsEnd) {
  auto db = newPair();
  add(*db, "x");
  Bytes ref = fs.bytes(kRefs);
  ref.pop_back();  // the keywords' NUL
  // The length table says nothing about the keywords, so 400 characters contradict nothing in the
  // record's head. The reader has to stop by itself at the capacity of the field.
  ref.insert(ref.end(), 400, 'k');
  ref.push_back(0);
  fs.setBytes(kRefs, ref);
  auto reopened = openPair();
  EXPECT_EQ(test::storedReference(*reopened, 1).text('K'), std::string(371, 'k'));
}

TEST_F(DatabaseTest, AFullDatabaseRefusesAnAppendAndWritesNothing) {
  {
    auto db = newPair();
    add(*db, "the only stored copy");
  }
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  put16(ref, 31, 65535);
  put16(key, 31, 65535);
  // The bytes 100, 0, 0, 0 are the position 100, so all 65,535 entries point at the one stored
  // record. That gives a full database, the most a two-byte count can hold, without writing as
  // many records.
  for (unsigned n = 2; n <= 65535; ++n) key.insert(key.end(), {100, 0, 0, 0});
  fs.setBytes(kRefs, ref);
  fs.setBytes(kKeys, key);
  auto db = openPair();
  EXPECT_EQ(db->count(), 65535u) << "the count is unsigned";
  EXPECT_EQ(add(*db, "one too many").code(), Status::Code::Failed);
  ASSERT_EQ(platform.messages().size(), 1u);
  EXPECT_EQ(platform.messages()[0].caption, kRefs);
  EXPECT_NE(platform.messages()[0].text.find("65535"), std::string::npos);
  EXPECT_EQ(fs.bytes(kRefs), ref);
  EXPECT_EQ(fs.bytes(kKeys), key);
}

TEST_F(DatabaseTest, KeyPositionsBeyondSixteenBitsWork) {
  // Reference 16,400 has its key entry at byte 65,696 of the key file.
  auto db = newPair();
  for (int i = 1; i <= 16400; ++i) ASSERT_TRUE(add(*db, std::to_string(i)).ok());
  auto reopened = openPair();
  EXPECT_EQ(titleOf(*reopened, 16400), "16400");
  // The entry of 16,359 takes bytes 65,532 to 65,535, the last ones that a 16-bit position can
  // reach. Together with 16,400 this tests both sides of that boundary.
  EXPECT_EQ(titleOf(*reopened, 16359), "16359");
  EXPECT_EQ(fs.bytes(kKeys).size(), 100u + 4 * 16400);
}

// A write that fails part way (disk full, an I/O error) is reported, and every committed
// reference is intact. One failing operation, or every operation from one on (so that undoing the
// write fails as well): the message never says "not saved" of a reference that is there after all.
TEST_F(DatabaseTest, FailedWritesAreReportedTruthfullyAndHarmNothing) {
  bool sawMaybe = false;
  for (bool isAppend : {true, false}) {
    for (bool once : {true, false}) {
      // Fails the first operation of the write, then the second and so on, with no need to know
      // how many there are. The loop ends once n is beyond the last operation and the write gets
      // through untouched.
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::string(isAppend ? "append" : "replace") +
                     (once ? ", failing operation " : ", failing from operation ") +
                     std::to_string(n));
        fs = test::MemFileSystem();
        makePair({"one", "two"});
        auto db = openPair();
        const ReferenceRecord two = test::storedReference(*db, 2);
        platform.clear();
        fs.failOnce = once;
        // Opening the pair and reading reference 2 have used operations too, so n is counted from
        // here.
        fs.failAt = fs.operations + n;
        const Status result = writeUnderTest(*db, isAppend, two);
        // Has to be noted now, because closing and opening again add to the number of operations.
        bool reached = fs.operations >= fs.failAt;
        // Closes the object while the file system still fails, so that nothing done at closing can
        // repair the write. Only then is it healed, for the check.
        db.reset();
        fs.heal();
        auto reopened = openPair();
        EXPECT_EQ(titleOf(*reopened, 1), "one");
        bool stored;
        if (isAppend) {
          if (result.ok()) {
            EXPECT_EQ(reopened->count(), 3u);
          }
          EXPECT_LE(reopened->count(), 3u);
          stored = reopened->count() == 3;
          if (stored) {
            EXPECT_EQ(titleOf(*reopened, 3), "three");
          }
        } else {
          EXPECT_EQ(reopened->count(), 2u);
          std::string title = titleOf(*reopened, 2);
          EXPECT_TRUE(title == "two" || title == "two, revised") << title;
          stored = title == "two, revised";
        }
        if (result.code() == Status::Code::Failed) {
          ASSERT_FALSE(platform.messages().empty());
          const MessageBoxRequest said = platform.messages().back();
          EXPECT_EQ(result.message(), said.text) << "the status carries what the user was told";
          EXPECT_TRUE(said.caption == kRefs || said.caption == kKeys) << said.caption;
          // Checked in this direction only: a stored reference must not be reported as unsaved,
          // while a message that leaves it open whether it was stored is allowed.
          if (stored) {
            EXPECT_EQ(said.text.find("not saved"), std::string::npos) << said.text;
          }
          const std::string maybe = std::string("may have been stored as reference ") +
                                    (isAppend ? "3" : "2");
          if (said.text.find(maybe) != std::string::npos) sawMaybe = true;
        } else {
          // Any result other than a failure promises that the write is in the files, even when one
          // operation failed on the way.
          EXPECT_TRUE(stored);
        }
        if (!reached) {
          EXPECT_TRUE(result.ok());
          break;
        }
      }
    }
  }
  EXPECT_TRUE(sawMaybe) << "some failed undo says where the reference may be";
}

// The process dies at each file operation of a write in turn; with and without the loss of
// what had not been committed, the pair opens, every committed reference reads back, and the
// writes that follow leave a pair that checks clean.
TEST_F(DatabaseTest, CrashAtEveryOperationLeavesTheReferencesReadable) {
  for (bool isAppend : {true, false}) {
    for (bool powerCut : {false, true}) {
      for (bool torn : {false, true}) {
        for (long n = 1;; ++n) {
          SCOPED_TRACE(std::string(isAppend ? "append" : "replace") +
                       (powerCut ? ", power cut" : "") + (torn ? ", torn write" : "") +
                       ", crash at operation " + std::to_string(n));
          fs = test::MemFileSystem();
          // Makes the file system keep track of what has been committed, which a power cut needs
          // in order to know what to take away.
          fs.trackCommits = true;
          {
            auto db = newPair();
            add(*db, "one");
            add(*db, "two");
            // Leaves a retired copy and a count of 1 for it before the crash, so that the write
            // under test does not start from an untouched pair.
            replaceTitle(*db, 1, "one, revised");
          }
          auto db = openPair();
          const ReferenceRecord two = test::storedReference(*db, 2);
          // A dead process does nothing more, so every operation from the chosen one on fails,
          // including those that would undo the write.
          fs.failOnce = false;
          fs.tornWrites = torn;
          fs.failAt = fs.operations + n;
          const Status result = writeUnderTest(*db, isAppend, two);
          bool crashed = fs.operations >= fs.failAt;
          auto reopened = reopenAfterCrash(db, powerCut);
          ASSERT_NE(reopened->fileName(), "");
          EXPECT_EQ(titleOf(*reopened, 1), "one, revised");
          std::string second = titleOf(*reopened, 2);
          if (isAppend) {
            EXPECT_EQ(second, "two");
            EXPECT_GE(reopened->count(), 2u);
            EXPECT_LE(reopened->count(), 3u);
            // Once the count includes the new reference its record must be complete; a count that
            // got ahead of the record would show up here.
            if (reopened->count() == 3) {
              EXPECT_EQ(titleOf(*reopened, 3), "three");
            }
          } else {
            EXPECT_EQ(reopened->count(), 2u);
            EXPECT_TRUE(second == "two" || second == "two, revised") << second;
          }
          // Nothing is lost by the next writes either, and they leave nothing of the crash
          // behind: a record cut off at the end is written over.
          EXPECT_TRUE(add(*reopened, "after").ok());
          EXPECT_TRUE(replaceTitle(*reopened, 1, "one, again").ok());
          auto again = openPair();
          // The number of "after" depends on whether the interrupted append survived, being 3 or
          // 4, so it is taken from the count.
          EXPECT_EQ(titleOf(*again, again->count()), "after");
          EXPECT_EQ(titleOf(*again, 1), "one, again");
          expectChecksClean();
          if (!crashed) {
            EXPECT_TRUE(result.ok());
            break;
          }
        }
      }
    }
  }
}

// What a crash leaves at the end of the reference file, nothing pointing at it, goes under the
// next record written; a reader that saw the file before sees the new reference after.
TEST_F(DatabaseTest, TheNextRecordGoesOverWhatACutOffWriteLeftAtTheEnd) {
  makePair({"one", "two", "three"});
  const Bytes good = fs.bytes(kRefs);
  const Bytes goodKey = fs.bytes(kKeys);
  // How long the record of "next" is, written where nothing was left.
  std::size_t nextLength = 0;
  {
    auto db = openPair();
    ASSERT_TRUE(add(*db, "next").ok());
    // The growth of the file is the length of the record. The cases use it to build a tail of just
    // that size, and the size check below relies on it.
    nextLength = fs.bytes(kRefs).size() - good.size();
  }
  Bytes uncounted = fs.bytes(kRefs);  // a whole record of 4 that no count reached
  uncounted.erase(uncounted.begin(), uncounted.begin() + static_cast<long>(good.size()));
  Bytes uncountedThenCut = uncounted;
  // The start of a fifth record behind a complete but uncounted fourth one: the writer must go
  // back over both, not only over the broken piece.
  uncountedThenCut.insert(uncountedThenCut.end(), {7, 5, 0, 1});
  struct Case {
    const char* what;
    Bytes tail;
  };
  const Case cases[] = {
      {"the head of a record", {7, 4, 0, 1, 3, 1}},
      {"a whole record nobody counts, then the head of another", uncountedThenCut},
      {"zeros a power cut left", Bytes(40, 0)},
      {"as long as the next record", Bytes(nextLength, 0x41)},
      {"longer than the next record", Bytes(3 * nextLength, 0x41)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes torn = good;
    torn.insert(torn.end(), c.tail.begin(), c.tail.end());
    // The key file is the one from before the tail, so both headers still count 3 and no entry
    // leads to the added bytes.
    setFiles(torn, goodKey);
    // Opened before the writer changes anything, and kept open, to show at the end that it notices
    // the new records.
    auto reader = openPair(OPEN_OK, Access::Read);
    ASSERT_EQ(titleOf(*reader, 3), "three");
    {
      auto writer = openPair();
      ASSERT_TRUE(add(*writer, "next").ok());
      // The entry of reference 4 is at byte 112. It must lead to the end of the third record, not
      // to the end of the file as it was found.
      EXPECT_EQ(get32(fs.bytes(kKeys), 100 + 4 * 3), good.size()) << "where the tail began";
      // The exact size shows that a longer tail is cut off: three record lengths of leftovers
      // shrink to the one record.
      EXPECT_EQ(fs.bytes(kRefs).size(), good.size() + nextLength);
      ASSERT_TRUE(add(*writer, "after").ok());
      ASSERT_TRUE(replaceTitle(*writer, 2, "two, revised").ok());
    }
    expectChecksClean();
    EXPECT_EQ(titleOf(*reader, 4), "next");
    EXPECT_EQ(titleOf(*reader, 5), "after");
    EXPECT_EQ(titleOf(*reader, 2), "two, revised");
  }
  EXPECT_TRUE(platform.messages().empty());
}

TEST_F(DatabaseTest, ACompletedWriteLeavesTheExactLayout) {
  // Retiring and counting come last, but a finished replace looks just as the layout says.
  auto db = newPair();
  add(*db, "a");
  add(*db, "b");
  replaceTitle(*db, 1, "c");
  Bytes ref = fs.bytes(kRefs), key = fs.bytes(kKeys);
  // Three records of 15 + 2 + 9 = 26 bytes each, at 100, 126 and 152, make 178 bytes. The third is
  // the new copy of reference 1, which is why its key entry says 152.
  EXPECT_EQ(ref.size(), 100u + 3 * (15 + 2 + 9));
  EXPECT_EQ(get16(ref, 31), 2);
  EXPECT_EQ(get16(ref, 33), 1);
  EXPECT_TRUE(std::equal(ref.begin() + 21, ref.begin() + 35, key.begin() + 21));
  EXPECT_EQ(key.size(), 108u);
  EXPECT_EQ(get32(key, 100), 100u + 2 * 26);
  EXPECT_EQ(get32(key, 104), 126u);
}

// A record written over a cut-off tail just as long leaves the file as long as it was: a reader
// that has the file mapped sees the new count all the same.
TEST(DatabaseOnDisk, AReaderSeesARecordThatTookTheWholePlaceOfACutOffTail) {
  test::TempDir dir;
  test::FakePlatform platform;
  const std::string name = dir.file("papers.Qrv");
  std::size_t before = 0, recordLength = 0;
  {
    ReferenceDatabase db(platform);
    ASSERT_EQ(db.makeForNew(name), 0);
    ASSERT_TRUE(test::addTitled(db, "one").ok());
    before = std::filesystem::file_size(name);
    // The same title length as the "two" written later, so that record will fit this place to the
    // byte.
    ASSERT_TRUE(test::addTitled(db, "one").ok());
    recordLength = std::filesystem::file_size(name) - before;
  }
  // The second record's bytes lose their count and key entry: what a crash before the commit
  // would have left.
  for (const std::string& file : {name, dir.file("papers.Qrk")}) {
    std::string bytes = test::readFile(file);
    // Byte 31 is the low byte of the count, which goes from 2 back to 1 in both headers. The high
    // byte is 0 already.
    bytes[31] = 1;
    test::writeFile(file, bytes);
  }
  // 104 bytes are the header and a single entry. The second record's bytes stay in the reference
  // file with nothing leading to them.
  std::filesystem::resize_file(dir.file("papers.Qrk"), 104);

  ReferenceDatabase reader(platform);
  ASSERT_EQ(reader.makeForExisting(name, Access::Read), OPEN_OK);
  // This read comes before the write on purpose: the reader has then already used the file in its
  // old state.
  ASSERT_EQ(test::storedTitle(reader, 1), "one");
  ReferenceDatabase writer(platform);
  ASSERT_EQ(writer.makeForExisting(name), OPEN_OK);
  ASSERT_TRUE(test::addTitled(writer, "two").ok());
  // The file is as long as when the reader opened it, so its size cannot tell the reader that
  // something changed.
  ASSERT_EQ(std::filesystem::file_size(name), before + recordLength);
  EXPECT_EQ(test::storedTitle(reader, 1), "one");
  EXPECT_EQ(reader.count(), 2u);
  EXPECT_EQ(test::storedTitle(reader, 2), "two");
}

TEST(DatabaseOnDisk, CreateAppendReopenOnTheRealFileSystem) {
  test::TempDir dir;
  test::FakePlatform platform;
  std::string name = dir.file("papers.Qrv");
  {
    ReferenceDatabase db(platform);
    ASSERT_EQ(db.makeForNew(name), 0);
    ASSERT_TRUE(test::addTitled(db, "On disk").ok());
  }
  EXPECT_EQ(test::readFile(dir.file("papers.Qrk")).size(), 104u);
  ReferenceDatabase db(platform);
  ASSERT_EQ(db.makeForExisting(name), OPEN_OK);
  EXPECT_EQ(test::storedTitle(db, 1), "On disk");
  ReferenceDatabase missing(platform);
  EXPECT_EQ(missing.makeForExisting(dir.file("none.Qrv")), OPEN_NO_REFERENCE_FILE);
}

}  // namespace
}  // namespace quorvex
