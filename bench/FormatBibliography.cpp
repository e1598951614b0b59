// A bibliography of 10,000 references formatted from a database, as the Create Bibliography
// command runs it: collected from the marks, sorted, read again and formatted to the text file or
// to the WordPerfect file on disk. The target is at least 100,000 references a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "output/BibliographyRun.h"

namespace quorvex {
namespace {

constexpr unsigned kReferences = 10000;

void formatBibliography(benchmark::State& bench, bool wordPerfect, std::uint8_t sortOrder) {
  const std::string& path = bench::fullDatabase(kReferences);
  bench::SilentPlatform platform;
  platform.answer = MessageAnswer::Yes;  // replace last round's file
  OutputState state;
  ReferenceDatabase db(state, platform);
  if (db.makeForExisting(path) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  const DbNums marks = bench::allMarked(db.count());
  state.options.setQuoteCharacter(34);
  state.currentStyle.setSortOrder(sortOrder);  // the built-in template: a style never written
  state.currentStyle.setHangingIndent(10);
  state.currentLayout.setLineWidth(65);
  state.currentLayout.setLinesPerPage(60);
  state.currentLayout.setBibliographyTitle("References");
  state.options.setWordProcessor(WP_WORDPERFECT);
  applyWordProcessor(state);
  auto out = std::filesystem::path(path).parent_path();
  state.textFileName = (out / "bib.txt").string();
  state.wordProcessorFileName = (out / "bib.wp5").string();
  state.toTextFile = !wordPerfect;
  state.toWordProcessorFile = wordPerfect;
  state.toDde = false;

  std::uint64_t bytes = 0;
  for (auto _ : bench) {
    BibliographyRun run(state, platform, systemFileSystem(), db, marks);
    if (run.runBibliography() != BibliographyResult::Finished ||
        run.formattedCount() != kReferences) {
      bench.SkipWithError("the run did not finish");
      return;
    }
    bytes =
        std::filesystem::file_size(wordPerfect ? state.wordProcessorFileName : state.textFileName);
  }
  bench.counters["references/s"] =
      benchmark::Counter(static_cast<double>(kReferences) * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  bench.counters["file bytes"] = static_cast<double>(bytes);
}

void BM_BibliographyToTextFile(benchmark::State& bench) { formatBibliography(bench, false, 0); }
void BM_BibliographyToWordPerfectFile(benchmark::State& bench) {
  formatBibliography(bench, true, 0);
}
void BM_BibliographyByAuthorsToTextFile(benchmark::State& bench) {
  formatBibliography(bench, false, 1);
}
BENCHMARK(BM_BibliographyToTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToWordPerfectFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyByAuthorsToTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
