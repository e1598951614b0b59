// A manuscript that is a ZIP package: an OpenDocument text or a Word document.
//
// Input: options #QF# bytes. Option byte 0: bit 0 set, the bytes are a whole package as it
// comes (for the checks of the package itself: names, sizes, overlapping entries, bombs);
// clear, the bytes are the XML of the document's main part, which the harness packs into an
// OpenDocument text (bit 1 clear) or a Word document (bit 1 set), so that the search of the
// text and the rewriting get well-formed packages to work on. Bit 2 appends a bibliography.
//
// Properties: a package is opened or refused with a reason; one that is opened is written anew,
// and what is written opens again, with every XML part still well-formed; a package without
// codes and without a bibliography to append is written with its parts as they were.
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "output/PackageManuscript.h"
#include "support/MemFileSystem.h"
#include "support/ZipBuilder.h"

using namespace quorvex;

namespace {

std::string packed(std::string_view xml, bool word) {
  if (!word) {
    return test::makeZip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                          {"content.xml", std::string(xml)}});
  }
  return test::makeWordPackage(std::string(xml));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::splitInput(data, size, 2);
  fuzz::Options options(parts[0]);
  const bool raw = options.bit(0);
  const bool append = options.bit(2);
  const std::string bytes = raw ? std::string(parts[1]) : packed(parts[1], options.bit(1));

  test::MemFileSystem files;
  files.setBytes("paper", fuzz::bytesOf(bytes));
  PackageLimits limits;
  limits.partSize = 1 << 20;
  limits.partsSize = 4 << 20;
  limits.packageSize = 64 << 20;
  limits.ratioFrom = 64 << 10;
  auto file = files.open("paper", OpenMode::Read);
  std::string problem;
  std::unique_ptr<PackageManuscript> package = PackageManuscript::open(*file, problem, limits);
  if (!package) {
    FUZZ_CHECK(!problem.empty());
    return 0;
  }
  const bool codes = !package->codes().empty();
  std::map<std::string, std::string> before;
  for (const TextPart& part : package->parts()) before[part.name()] = part.bytes();

  // Plain, italic and bold citations, with text that needs escaping.
  const CitationText plain{{{CitationText::Style::Plain, "A & B, 1990"}}};
  const CitationText styled = authorYearCitation("Smith A, Jones B, Lee C", "1991");
  const CitationText invalid = invalidCitation();
  const std::vector<DocumentParagraph> bibliography = {
      {{"Bibliography", 1u << ATTR_BOLD}},
      {{"Smith  A <", 0}, {"Cells", 1u << ATTR_ITALIC | 1u << ATTR_UNDERLINE}, {" ", 0}}};
  auto out = files.open("paper.new", OpenMode::CreateTruncate);
  FUZZ_CHECK(package->writeTo(
      *out,
      [&](std::uint16_t n) -> const CitationText& {
        return n % 3 == 0 ? plain : n % 3 == 1 ? styled : invalid;
      },
      append ? &bibliography : nullptr, problem));
  out.reset();
  package.reset();

  auto again = files.open("paper.new", OpenMode::Read);
  std::unique_ptr<PackageManuscript> reopened = PackageManuscript::open(*again, problem, limits);
  if (!reopened) std::fprintf(stderr, "the new version is refused: %s\n", problem.c_str());
  FUZZ_CHECK(reopened != nullptr);
  if (!codes && !append) {
    for (const TextPart& part : reopened->parts()) FUZZ_CHECK(before[part.name()] == part.bytes());
  }
  return 0;
}
