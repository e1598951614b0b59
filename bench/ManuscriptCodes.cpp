// A 5 MB WordPerfect manuscript with 10,000 citation codes: the bibliography run that collects
// the references its codes name and formats them, and the new version with every code replaced,
// by author and year and by number. Each reports how many megabytes of manuscript it gets
// through a second; the target for the scan is at least 100.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "output/BibliographyRun.h"
#include "output/CitationCodes.h"
#include "output/ManuscriptSource.h"

namespace quorvex {
namespace {

constexpr unsigned kReferences = 10000;
constexpr unsigned kCodes = 10000;
constexpr std::size_t kManuscriptBytes = 5 * 1024 * 1024;

// The manuscript, made once beside the database: paragraphs of text with a code every ~500
// bytes, each naming one of the first 1,000 references, some written {q# n}.
const std::string& manuscript() {
  static const std::string path = [] {
    auto folder = std::filesystem::path(bench::fullDatabase(kReferences)).parent_path();
    std::string name = (folder / "paper.wp5").string();
    std::string text = profileOf(WP_WORDPERFECT)->prefix;
    const std::string filler =
        "Fibroblasts in culture respond to hypoxia by changing the expression of many genes, "
        "among them those of the growth factors that wound repair depends on. ";
    const std::size_t gap = (kManuscriptBytes - text.size()) / kCodes;
    for (unsigned i = 0; i < kCodes; ++i) {
      std::size_t end = text.size() + gap;
      while (text.size() + filler.size() < end) text += filler;
      text.append(filler, 0, end - text.size() - 10);
      text += i % 3 ? "{Q#" : "{q# ";
      text += std::to_string(1 + (i * 7) % 1000);
      text += "}\n";
    }
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }();
  return path;
}

struct Fixture {
  bench::SilentPlatform platform;
  OutputState state;
  ReferenceDatabase db{platform};
  DbNums marks;
  std::uint64_t bytes = 0;

  bool open(benchmark::State& bench) {
    const std::string& paper = manuscript();
    if (db.makeForExisting(bench::fullDatabase(kReferences)) != OPEN_OK) {
      bench.SkipWithError("cannot open the benchmark database");
      return false;
    }
    bytes = std::filesystem::file_size(paper);
    state.options.setQuoteCharacter(34);
    state.options.setWordProcessor(WP_WORDPERFECT);
    applyWordProcessor(state);
    state.manuscriptFileName = paper;
    state.bibliographySource = 'W';
    state.textFileName = (std::filesystem::path(paper).parent_path() / "bib.txt").string();
    state.toTextFile = true;
    state.toDde = false;
    return true;
  }
};

void BM_ScanManuscriptAndFormatItsBibliography(benchmark::State& bench) {
  Fixture f;
  if (!f.open(bench)) return;
  f.platform.answer = MessageAnswer::No;  // keeps the text file, writes no new version
  unsigned formatted = 0;
  for (auto _ : bench) {
    std::filesystem::remove(f.state.textFileName);
    BibliographyRun run(f.state, f.platform, systemFileSystem(), f.db, f.marks);
    ManuscriptSource source(f.state, f.platform, systemFileSystem(), f.db);
    source.attachTo(run);
    if (run.runBibliography() != BibliographyResult::Finished || source.validCodes() != kCodes) {
      bench.SkipWithError("the run did not finish");
      return;
    }
    formatted = run.formattedCount();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * bench.iterations()));
  bench.counters["codes"] = kCodes;
  bench.counters["references"] = formatted;
}

// The scan alone: the manuscript read in its chunks and every code in them found.
void BM_FindCodes(benchmark::State& bench) {
  Fixture f;
  if (!f.open(bench)) return;
  unsigned codes = 0;
  for (auto _ : bench) {
    auto file = systemFileSystem().open(f.state.manuscriptFileName, OpenMode::Read);
    ManuscriptChunks chunks(*file, 76);
    codes = 0;
    for (ManuscriptChunks::Chunk chunk = chunks.next();; chunk = chunks.next()) {
      CitationCode code;
      for (std::size_t at = findCitationCode(chunk.bytes, 0, code); at != std::string_view::npos;
           at = findCitationCode(chunk.bytes, at + code.length, code)) {
        ++codes;
      }
      if (!chunk.full) break;
    }
  }
  if (codes != kCodes) bench.SkipWithError("codes went missing");
  bench.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * bench.iterations()));
}

void BM_ReplaceCitationCodes(benchmark::State& bench) {
  Fixture f;
  if (!f.open(bench)) return;
  f.state.currentStyle.setCitationMode(static_cast<std::uint8_t>(bench.range(0)));
  f.platform.answer = MessageAnswer::Ok;  // replace last round's new version
  BibliographyList list;
  for (std::uint16_t n = 1; n <= 1000; ++n) list.add(std::to_string(100000 + n), n);
  ManuscriptSource source(f.state, f.platform, systemFileSystem(), f.db);
  for (auto _ : bench) {
    if (source.replaceCitationCodes(list, kCodes) != ReplaceResult::Written) {
      bench.SkipWithError("the new version was not written");
      return;
    }
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * bench.iterations()));
  bench.SetLabel(bench.range(0) ? "by number" : "author and year");
}

BENCHMARK(BM_ScanManuscriptAndFormatItsBibliography)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindCodes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceCitationCodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
