// Reading every reference of a full database (65,535 references) in number order, as filling a
// file window does. The target is well under 100 ms: one read of a key block per 1000 references
// and one read per reference. Read one by one, each read holds the pair on its own (a lock and a
// look at the files for each); in one reading run, as a list fill reads, the pair is held once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"

namespace quorvex {
namespace {

void readAll(benchmark::State& bench, bool oneRun) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  ReferenceDatabase db(platform);
  if (db.makeForExisting(path) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  std::size_t bytes = 0;
  ReferenceRecord ref;
  for (auto _ : bench) {
    if (oneRun) db.beginReading();
    for (unsigned n = 1; n <= db.count(); ++n) {
      if (!db.read(n, ref).ok()) {
        bench.SkipWithError("a reference did not read");
        return;
      }
      bytes += ref.text('T').size();
    }
    if (oneRun) db.endReading();
  }
  benchmark::DoNotOptimize(bytes);
  bench.counters["references"] = db.count();
}
void BM_ReadAllReferences(benchmark::State& bench) { readAll(bench, false); }
void BM_ReadAllReferencesInOneRun(benchmark::State& bench) { readAll(bench, true); }
BENCHMARK(BM_ReadAllReferences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllReferencesInOneRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
