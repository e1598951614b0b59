// A 200-page Word document (.docx) with 2,000 citation codes, some of them split over runs as
// Word splits them (spell-check marks, a bold digit): the whole bibliography run from it -- the
// package opened and checked, the codes found, the references formatted -- and its new version
// with every code replaced, by author and year and by number. The target is under a second for
// the run with its new version.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "output/BibliographyRun.h"
#include "output/ManuscriptSource.h"
#include "output/PackageManuscript.h"

namespace quorvex {
namespace {

constexpr unsigned kReferences = 1000;
constexpr unsigned kPages = 200;
constexpr unsigned kParagraphsPerPage = 10;  // about 3,000 characters of text a page
constexpr unsigned kCodes = kPages * kParagraphsPerPage;

std::string documentXml() {
  const std::string sentence =
      "Fibroblasts in culture respond to hypoxia by changing the expression of many genes, "
      "among them those of the growth factors that wound repair depends on. ";
  std::string body;
  for (unsigned i = 0; i < kCodes; ++i) {
    const std::string number = std::to_string(1 + (i * 7) % kReferences);
    body += "<w:p w:rsidR=\"00A12B34\" w:rsidRDefault=\"00A12B34\"><w:pPr><w:pStyle "
            "w:val=\"BodyText\"/><w:spacing w:after=\"120\"/></w:pPr>";
    body += "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\"/><w:sz w:val=\"24\"/></w:rPr><w:t "
            "xml:space=\"preserve\">" + sentence + sentence;
    switch (i % 3) {
      case 0: body += "{Q#" + number + "}"; break;
      case 1:
        // Split by a spell-check mark and a revision id.
        body += "{Q</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r w:rsidR=\"00C5D6E7\">"
                "<w:rPr><w:rFonts w:ascii=\"Times New Roman\"/><w:sz w:val=\"24\"/></w:rPr><w:t>#" +
                number + "}";
        break;
      default:
        // A bold digit inside the code.
        body += "{Q#</w:t></w:r><w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t>" +
                number.substr(0, 1) + "</w:t></w:r><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>" +
                number.substr(1) + "}";
        break;
    }
    body += " " + sentence + sentence + "</w:t></w:r></w:p>";
    if (i % kParagraphsPerPage == kParagraphsPerPage - 1) {
      body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

// The document, made once beside the database.
const std::string& manuscript() {
  static const std::string path = [] {
    auto folder = std::filesystem::path(bench::fullDatabase(kReferences)).parent_path();
    std::string name = (folder / "paper.docx").string();
    static const std::string parts[][2] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
         "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
         "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
         "</Relationships>"},
        {"word/document.xml", documentXml()},
        {"word/media/image1.png", std::string(300000, '\x7F')},
    };
    int error = 0;
    zip_t* archive = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& part : parts) {
      zip_source_t* data = zip_source_buffer(archive, part[1].data(), part[1].size(), 0);
      zip_file_add(archive, part[0].c_str(), data, 0);
    }
    zip_close(archive);
    return name;
  }();
  return path;
}

struct Fixture {
  bench::SilentPlatform platform;
  OutputState state;
  ReferenceDatabase db{platform};
  DbNums marks;
  std::string newVersion;

  bool open(benchmark::State& bench) {
    const std::string& paper = manuscript();
    if (db.makeForExisting(bench::fullDatabase(kReferences)) != OPEN_OK) {
      bench.SkipWithError("cannot open the benchmark database");
      return false;
    }
    state.options.setQuoteCharacter(34);
    state.options.setWordProcessor(WP_WORDPERFECT);
    applyWordProcessor(state);
    state.manuscriptFileName = paper;
    state.bibliographySource = 'W';
    state.textFileName = (std::filesystem::path(paper).parent_path() / "bib.txt").string();
    state.toTextFile = true;
    state.toDde = false;
    newVersion = newVersionName(paper, ManuscriptKind::OfficeOpenXml);
    return true;
  }
};

// The run as a user has it: the bibliography, then Yes to Replace Codes and the new version.
void BM_DocxBibliographyAndNewVersion(benchmark::State& bench) {
  Fixture f;
  if (!f.open(bench)) return;
  f.state.currentStyle.setCitationMode(static_cast<std::uint8_t>(bench.range(0)));
  f.state.appendBibliography = bench.range(1) != 0;
  f.platform.answer = MessageAnswer::Yes;
  for (auto _ : bench) {
    bench.PauseTiming();
    std::filesystem::remove(f.state.textFileName);
    std::filesystem::remove(f.newVersion);
    bench.ResumeTiming();
    BibliographyRun run(f.state, f.platform, systemFileSystem(), f.db, f.marks);
    ManuscriptSource source(f.state, f.platform, systemFileSystem(), f.db);
    source.attachTo(run);
    if (run.runBibliography() != BibliographyResult::Finished || source.validCodes() != kCodes ||
        source.replacement() != ReplaceResult::Written) {
      bench.SkipWithError("the run did not finish with its new version");
      return;
    }
  }
  bench.counters["codes"] = kCodes;
  bench.counters["pages"] = kPages;
  bench.SetLabel(std::string(bench.range(0) ? "by number" : "author and year") +
                 (bench.range(1) ? ", bibliography appended" : ""));
}

// Opening the package and finding the codes alone.
void BM_DocxFindCodes(benchmark::State& bench) {
  const std::string& paper = manuscript();
  for (auto _ : bench) {
    auto file = systemFileSystem().open(paper, OpenMode::Read);
    std::string problem;
    auto package = PackageManuscript::open(*file, problem);
    if (!package || package->codes().size() != kCodes) {
      bench.SkipWithError("codes went missing");
      return;
    }
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(documentXml().size() * bench.iterations()));
}

BENCHMARK(BM_DocxBibliographyAndNewVersion)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DocxFindCodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
