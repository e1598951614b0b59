// Every reference of a full database (65,535) exported to a MEDLINE file on disk, as File >
// Export runs it with all of them marked. The target is at least 200,000 references a second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "exchange/MedlineExport.h"

namespace quorvex {
namespace {

void BM_ExportMedline(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase(65535);
  bench::SilentPlatform platform;
  platform.answer = MessageAnswer::Ok;  // replace last round's file
  FormatState state;
  ReferenceDatabase db(platform);
  if (db.makeForExisting(path) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  DbNums marks = bench::allMarked(db.count());
  state.exportFileName = (std::filesystem::path(path).parent_path() / "export.med").string();
  unsigned exported = 0;
  for (auto _ : bench) {
    MedlineExport exporter(state, platform, systemFileSystem(), db, &marks);
    if (exporter.run(ExportSource::MarkedReferences) != ExportResult::Finished) {
      bench.SkipWithError("the export did not finish");
      return;
    }
    exported = exporter.exportedCount();
  }
  bench.counters["references/s"] =
      benchmark::Counter(static_cast<double>(exported) * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  bench.counters["file MB"] =
      static_cast<double>(std::filesystem::file_size(state.exportFileName)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportMedline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
