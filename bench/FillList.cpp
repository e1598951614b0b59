// Filling a file window's list from a full database (65,535 references): every reference read
// and its line built, as opening the database in a window does. The fill holds the pair once for
// all its reads; the target is well under 100 ms.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"

namespace quorvex {
namespace {

void BM_FillFileWindowList(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  CoreState state;
  ReferenceDatabase db(state, platform);
  if (db.makeForExisting(path) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  for (auto _ : bench) {
    ReferenceList list(state, platform, db);
    list.ViewReferencesBy(CM_VIEWNUMBER, 0, true);
    if (!state.listFilled || list.lineCount() != db.count()) {
      bench.SkipWithError("the list did not fill");
      return;
    }
    benchmark::DoNotOptimize(list.line(list.lineCount() - 1).data());
  }
  bench.counters["references"] = db.count();
}
BENCHMARK(BM_FillFileWindowList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
