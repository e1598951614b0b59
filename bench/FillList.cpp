// The list of a full database (65,535 references of the sample library): filling a file
// window's list, every reference read and its line built, as opening the database in a window
// does; and what qrvex list does, the same lines written out in UTF-8, beside its floor -- a
// plain walk of the mapped files that writes the same bytes. Goals: the fill well under 100 ms,
// qrvex list within 2 x of its floor.
#include <benchmark/benchmark.h>

#include <optional>

#include "BenchSupport.h"
#include "core/CodePage.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"

namespace quorvex {
namespace {

void BM_FillFileWindowList(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  CoreState state;
  ReferenceDatabase db(platform);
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

// The same bytes from the mapped files, as a small C program would write them: each record's
// four columns cut and padded straight into the output, code page 437 turned into UTF-8 through
// a table.
std::string listFloor(const std::string& path) {
  bench::MappedPair pair(path);
  std::string out(std::size_t{pair.count()} * bench::kFloorListLineMost, '\0');
  char* p = out.data();
  std::string_view texts[10];
  for (unsigned n = 1; n <= pair.count(); ++n) {
    if (!pair.texts(n, texts)) break;
    p = bench::writeFloorListLine(p, n, texts);
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

void BM_ListCommand(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  std::optional<std::string> first = bench::qrvexList(platform, path);
  if (!first || *first != listFloor(path)) {
    bench.SkipWithError("the floor does not write what qrvex list writes");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : bench) bytes = bench::qrvexList(platform, path)->size();
  bench.counters["output bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListCommand)->Unit(benchmark::kMillisecond);

void BM_ListFloor(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  std::size_t bytes = 0;
  for (auto _ : bench) bytes = listFloor(path).size();
  bench.counters["output bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runAgainstFloors(argc, argv,
                                          {{"qrvex list", "BM_ListCommand", "BM_ListFloor", 2.0}});
}
