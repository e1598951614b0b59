// A manuscript's citation codes: the bibliography run that collects them and the new version
// that replaces them.
//
// Input: options #QF# the manuscript. Option byte 0 chooses the word processor (0-3, the kind of
// manuscript); byte 1 how many references the database holds (0-20); bit 0 of byte 2 the
// citation mode; bit 1 of byte 2 puts the kind's signature at the start of the manuscript, so
// that most inputs get past it.
//
// Properties: the manuscript is never changed; one of the kind's signature is accepted and
// anything else refused; the bibliography holds each reference a valid code in the scanned
// part names, once, in the order first cited; the new version is the manuscript with every code
// of the document part replaced by its citation, exactly as a reading of the whole file at once
// (with no chunks) gives it; every variable-length function of a WordPerfect document is whole in
// its new version; a manuscript that starts as a ZIP file is taken as a package, and when it is
// refused nothing is written; and no temporary file is left behind.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/ReferenceDatabase.h"
#include "output/BibliographyRun.h"
#include "output/CitationCodes.h"
#include "output/ManuscriptCitation.h"
#include "output/ManuscriptSource.h"
#include "output/WordPerfectFunctions.h"
#include "output/ZipPackage.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;

namespace {

constexpr const char* kManuscript = "paper.wp5";
constexpr const char* kNewVersion = "paper.NEW";

// Authors of every shape the author-year citation knows, accented letters among them.
const char* const kAuthors[] = {
    "M\xFCller JA",
    "Smith AB, Jones CD",
    "Concei\xE7\xE3o M, \xD8"
    "deg\xE5rd T, Li W",
    "WHO",
    "",
    "van der Berg JA, de Souza B",
    "Smith AB,",
    "  , ,Jones  ",
    "Stra\xDF"
    "er H",
};

struct Code {
  std::size_t at;  // in the whole manuscript
  CitationCode code;
};

// Every code at or after `from`, found in the whole text at once.
std::vector<Code> codesOf(std::string_view text, std::size_t from) {
  std::vector<Code> codes;
  CitationCode code;
  for (std::size_t at = findCitationCode(text, from, code); at != std::string_view::npos;
       at = findCitationCode(text, at + code.length, code)) {
    codes.push_back({at, code});
  }
  return codes;
}

// Whether a whole variable-length function begins at `at`: its closing size, subfunction and
// code stand where its opening size says. (Where text moved, other bytes may look like
// functions that cross it; a reader goes from one function to the next and never sees them.)
bool wholeFunctionAt(std::string_view text, std::size_t at) {
  if (at + 8 > text.size()) return false;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t size = byte(at + 2) | byte(at + 3) << 8;
  const std::size_t trailer = at + size;
  return size >= 4 && trailer + 4 <= text.size() && byte(trailer) == byte(at + 2) &&
         byte(trailer + 1) == byte(at + 3) && byte(trailer + 2) == byte(at + 1) &&
         byte(trailer + 3) == byte(at);
}

std::string fileText(const test::MemFileSystem& files, const std::string& name) {
  auto bytes = files.bytes(name);
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 2);
  const fuzz::Options options(parts[0]);
  const std::uint8_t wordProcessor = options.byte(0) % 4;
  const unsigned count = options.byte(1) % 21;
  const std::uint8_t citationMode = options.byte(2) & 1;
  const ManuscriptKind kind = manuscriptKindOf(wordProcessor);

  std::string manuscript(parts[1]);
  if (options.byte(2) & 2) {
    if (kind == ManuscriptKind::WordPerfect) manuscript.insert(0, "\xFF\x57\x50\x43");
    if (kind == ManuscriptKind::Word) manuscript.insert(0, std::string("\x31\xBE\x00", 3));
  }

  test::MemFileSystem files;
  test::FakePlatform platform;
  OutputState state;
  ReferenceDatabase db(platform, files);
  FUZZ_CHECK(db.makeForNew("lib.Qrv") == 0);
  for (unsigned n = 1; n <= count; ++n) {
    ReferenceRecord ref;
    FUZZ_CHECK(ref.setText('A', kAuthors[n % std::size(kAuthors)]));
    FUZZ_CHECK(ref.setText('Y', std::to_string(1980 + n)));
    FUZZ_CHECK(db.append(ref).ok());
  }
  storeTemplate(state.currentStyle, CitationType::Journal, "and", "\\N\\/");
  state.currentStyle.setCitationMode(citationMode);
  state.options.setQuoteCharacter(34);
  state.options.setWordProcessor(wordProcessor);
  applyWordProcessor(state);
  state.bibliographySource = 'W';
  state.manuscriptFileName = kManuscript;
  state.textFileName = "bib.txt";
  state.toTextFile = true;
  state.toDde = false;
  files.setBytes(kManuscript, fuzz::bytesOf(manuscript));
  platform.messageAnswers = {MessageAnswer::Yes};  // Replace Codes

  DbNums marks;
  BibliographyRun run(state, platform, files, db, marks);
  ManuscriptSource source(state, platform, files, db);
  source.attachTo(run);
  const BibliographyResult result = run.runBibliography();

  FUZZ_CHECK(fileText(files, kManuscript) == manuscript);
  FUZZ_CHECK(!files.exists(std::string(kNewVersion) + ".quorvex-part"));
  const std::string head = manuscript.substr(0, kManuscriptHeadSize);
  if (startsLikeZip(head)) {
    // A ZIP package, whatever the word processor: the package harness looks at what it holds.
    // Its new version has a name of its own, and a package refused writes nothing at all.
    FUZZ_CHECK(!files.exists(kNewVersion));
    if (result != BibliographyResult::Finished) FUZZ_CHECK(!files.exists("bib.txt"));
    return 0;
  }
  if (signatureRefusal(kind, head)) {
    FUZZ_CHECK(result == BibliographyResult::NoManuscript);
    FUZZ_CHECK(!files.exists(kNewVersion));
    return 0;
  }
  FUZZ_CHECK(result == BibliographyResult::Finished);

  // What the scan must find: every code in the scanned part; a Word document's last chunk may
  // reach past that part, so there it may find more of the codes after it.
  const ManuscriptRegion region = scanRegion(kind, head, manuscript.size());
  const std::vector<Code> codes = codesOf(manuscript, region.start);
  auto valid = [&](const Code& c) { return c.code.number >= 1 && c.code.number <= count; };
  std::vector<std::uint16_t> cited, citedSoFar;
  unsigned validCodes = 0;
  for (const Code& c : codes) {
    if (!valid(c)) continue;
    const bool inside = c.at + c.code.length <= region.start + region.length;
    if (kind != ManuscriptKind::Word || inside) ++validCodes;
    if (std::find(cited.begin(), cited.end(), c.code.number) == cited.end()) {
      cited.push_back(c.code.number);
      if (kind != ManuscriptKind::Word || inside) citedSoFar.push_back(c.code.number);
    }
  }
  std::vector<std::uint16_t> listed;
  for (const referenceSortClass& entry : run.bibliographyList().entries()) {
    listed.push_back(entry.number);
  }
  if (kind == ManuscriptKind::Word) {
    // The codes inside, then perhaps some of those after, still in the order first cited.
    FUZZ_CHECK(listed.size() >= citedSoFar.size() && listed.size() <= cited.size());
    FUZZ_CHECK(std::equal(listed.begin(), listed.end(), cited.begin()));
    FUZZ_CHECK(!files.exists(kNewVersion));
    FUZZ_CHECK(!source.replacementOffered());
    return 0;
  }
  FUZZ_CHECK(listed == cited);
  FUZZ_CHECK(source.validCodes() == validCodes);
  FUZZ_CHECK(run.formattedCount() == cited.size());
  FUZZ_CHECK(source.replacement() == ReplaceResult::Written);

  // The new version as one reading of the whole manuscript gives it: in a WordPerfect
  // document with the sizes of the functions around the citations put right.
  auto markup = citationMarkupFor(kind);
  std::vector<TextReplacement> pieces;
  for (const Code& c : codes) {
    auto position = std::find(cited.begin(), cited.end(), c.code.number);
    CitationText citation = invalidCitation();
    if (valid(c) && citationMode == 1) {
      citation = numberCitation(static_cast<unsigned>(position - cited.begin() + 1));
    } else if (valid(c)) {
      ReferenceRecord ref;
      FUZZ_CHECK(db.readFields(c.code.number, ref, "AY").ok());
      citation = authorYearCitation(ref.text('A'), ref.text('Y'));
    }
    std::string text;
    markup->append(text, citation);
    pieces.push_back({c.at - region.start, c.code.length, std::move(text)});
  }
  const std::string_view area = std::string_view(manuscript).substr(region.start);
  std::string expected = manuscript.substr(0, region.start);
  if (kind == ManuscriptKind::WordPerfect) {
    std::vector<bool> kept;
    const std::string replaced = replaceInWordPerfectArea(area, pieces, &kept);
    expected += replaced;
    // Every function of the manuscript is whole in the new version, where the text before it
    // has moved it to.
    long long moved = 0;
    std::size_t next = 0;
    for (const WordPerfectFunction& f : variableLengthFunctions(area)) {
      for (; next < pieces.size() && pieces[next].at < f.begin; ++next) {
        if (kept[next]) {
          moved += static_cast<long long>(pieces[next].text.size()) -
                   static_cast<long long>(pieces[next].length);
        }
      }
      FUZZ_CHECK(wholeFunctionAt(
          replaced, static_cast<std::size_t>(static_cast<long long>(f.begin) + moved)));
    }
  } else {
    std::size_t copied = 0;
    for (const TextReplacement& piece : pieces) {
      expected.append(area, copied, piece.at - copied);
      expected += piece.text;
      copied = piece.at + piece.length;
    }
    expected.append(area, copied);
  }
  FUZZ_CHECK(fileText(files, kNewVersion) == expected);
  return 0;
}
