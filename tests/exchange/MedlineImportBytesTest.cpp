// The databases an import makes, byte for byte: the fixture files and a large made-up file of
// every kind of line, imported in each layout with and without subheadings, must give exactly the
// reference and key files recorded here. The import's reading and storing may be made faster or
// restructured; what lands on the disk may not change.
//
// The recorded value of a pair is a 64-bit FNV-1a digest of both files (the pairing number, drawn
// at random, zeroed) with their sizes and the count. When a change is meant to alter what an
// import stores, the failure message gives the new values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "exchange/MedlineImport.h"
#include "support/FakePlatform.h"
#include "support/MixedMedlineFile.h"
#include "support/MemFileSystem.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

// ---- the digest of a pair ----

std::uint64_t fnv1a(std::uint64_t hash, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

struct PairDigest {
  unsigned read = 0, added = 0;
  std::size_t referenceSize = 0, keySize = 0;
  std::uint64_t digest = 0;
  bool operator==(const PairDigest&) const = default;
};

std::string describe(const PairDigest& d) {
  char text[160];
  std::snprintf(text, sizeof text, "{%u, %u, %zu, %zu, 0x%016llxull}", d.read, d.added,
                d.referenceSize, d.keySize, static_cast<unsigned long long>(d.digest));
  return text;
}

PairDigest importDigest(const std::string& bytes, int variant, bool removeSubheadings) {
  test::MemFileSystem files, dbFiles;
  test::FakePlatform platform;
  FormatState state;
  ReferenceDatabase db(platform, dbFiles);
  EXPECT_EQ(db.makeForNew("lib.Qrv"), 0);
  ReferenceList window(state, platform, db);
  window.ViewReferencesBy(CM_VIEWNUMBER, 0, true);
  files.setBytes("in.med", {bytes.begin(), bytes.end()});
  state.importFileName = "in.med";
  state.options.setMedlineVariant(variant);
  state.options.setRemoveSubheadings(removeSubheadings ? 1 : 0);
  MedlineImport import(state, platform, files, db, window);
  EXPECT_EQ(import.run(), ImportResult::Finished);
  EXPECT_EQ(window.lineCount(), db.count());

  PairDigest d;
  d.read = import.referencesRead();
  d.added = import.referencesAdded();
  std::vector<std::uint8_t> reference = dbFiles.bytes("lib.Qrv");
  std::vector<std::uint8_t> key = dbFiles.bytes("lib.Qrk");
  d.referenceSize = reference.size();
  d.keySize = key.size();
  for (auto* file : {&reference, &key}) {
    for (std::size_t i = db_layout::kPairing; i < db_layout::kPairing + 4 && i < file->size(); ++i)
      (*file)[i] = 0;
  }
  d.digest = fnv1a(fnv1a(0xCBF29CE484222325ull, reference), key);
  return d;
}

struct Case {
  const char* file;  // a fixture, or "mixed" for the made-up file
  int variant;
  bool removeSubheadings;
  PairDigest want;
};

const std::string& mixedFile() {
  static const std::string text = test::MixedMedlineFile(13).make(2500);
  return text;
}

std::string bytesOf(const char* file) {
  if (std::string_view(file) == "mixed") return mixedFile();
  return test::readFile(std::string(QUORVEX_TEST_DATA_DIR) + "/medline/" + file);
}

const Case kCases[] = {
    {"pubmed.txt", 1, false, {4, 4, 955, 116, 0x862968a73f89e476ull}},
    {"pubmed.txt", 1, true, {4, 4, 872, 116, 0xee44f228aa91194full}},
    {"pubmed.txt", 2, false, {4, 4, 945, 116, 0xbec0df7c8c04f0eeull}},
    {"pubmed.txt", 2, true, {4, 4, 862, 116, 0x3ce7f44950db56a3ull}},
    {"pubmed.txt", 3, false, {4, 4, 932, 116, 0x77b43799e336eb35ull}},
    {"pubmed.txt", 3, true, {4, 4, 932, 116, 0x77b43799e336eb35ull}},
    {"pubmed.txt", 5, false, {4, 4, 871, 116, 0xfdcd73786f4049e6ull}},
    {"dos-cp437.med", 1, false, {2, 2, 364, 108, 0x009bb953786ba7caull}},
    {"dos-cp437.med", 1, true, {2, 2, 328, 108, 0x692cccece5a336fdull}},
    {"dos-cp437.med", 2, false, {2, 2, 360, 108, 0xdcd91fef9f13da7aull}},
    {"dos-cp437.med", 2, true, {2, 2, 324, 108, 0x4e78038323533034ull}},
    {"dos-cp437.med", 3, false, {2, 2, 370, 108, 0x4628f792efda4408ull}},
    {"dos-cp437.med", 3, true, {2, 2, 345, 108, 0x969616b7c3ca4ae5ull}},
    {"layout2.med", 1, false, {2, 2, 315, 108, 0xdcdc4e0d207386f7ull}},
    {"layout2.med", 1, true, {2, 2, 315, 108, 0xdcdc4e0d207386f7ull}},
    {"layout2.med", 2, false, {2, 2, 311, 108, 0xbb19ab93554ed57aull}},
    {"layout2.med", 2, true, {2, 2, 311, 108, 0xbb19ab93554ed57aull}},
    {"layout2.med", 3, false, {2, 2, 287, 108, 0x43b3f5444956795cull}},
    {"layout2.med", 3, true, {2, 2, 287, 108, 0x43b3f5444956795cull}},
    {"layout3.med", 1, false, {1, 1, 218, 104, 0xada3fef4e96a4864ull}},
    {"layout3.med", 1, true, {1, 1, 218, 104, 0xada3fef4e96a4864ull}},
    {"layout3.med", 2, false, {1, 1, 215, 104, 0x95ffc0e5fd12ed47ull}},
    {"layout3.med", 2, true, {1, 1, 215, 104, 0x95ffc0e5fd12ed47ull}},
    {"layout3.med", 3, false, {1, 1, 284, 104, 0xfbba4beb7f1a4a09ull}},
    {"layout3.med", 3, true, {1, 1, 284, 104, 0xfbba4beb7f1a4a09ull}},
    {"pubmed.txt", 4, false, {4, 4, 955, 116, 0x862968a73f89e476ull}},
    {"pubmed.txt", 4, true, {4, 4, 872, 116, 0xee44f228aa91194full}},
    {"mixed", 1, false, {2249, 2249, 670045, 9096, 0x84f645259793dd97ull}},
    {"mixed", 1, true, {2249, 2249, 572907, 9096, 0xd73703eee3edbebaull}},
    {"mixed", 2, false, {2249, 2249, 667817, 9096, 0x5ea58acbc6b8dd87ull}},
    {"mixed", 2, true, {2249, 2249, 570679, 9096, 0xf98302c20dda8203ull}},
    {"mixed", 3, false, {2251, 2251, 691412, 9104, 0xa624fabdda3d7b6cull}},
    {"mixed", 3, true, {2251, 2251, 630418, 9104, 0xcc79231cc04560a9ull}},
    {"mixed", 4, false, {2249, 2249, 670083, 9096, 0x9130efca78507700ull}},
    {"mixed", 4, true, {2249, 2249, 572945, 9096, 0x4a84b894a7e450ecull}},
    {"mixed", 5, false, {2249, 2249, 561136, 9096, 0x52c30c14a532d0c5ull}},
};

TEST(MedlineImportBytes, EachLayoutAndOptionStoresTheRecordedPair) {
  for (const Case& c : kCases) {
    const std::string bytes = bytesOf(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    const PairDigest got = importDigest(bytes, c.variant, c.removeSubheadings);
    EXPECT_EQ(got, c.want) << c.file << " layout " << c.variant
                           << (c.removeSubheadings ? " without subheadings" : "") << ": "
                           << describe(got);
  }
}

}  // namespace
}  // namespace quorvex
