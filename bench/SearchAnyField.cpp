// Searching a full database (65,535 references of the sample library) as the Search command
// does, the result window's lines built: every field (title, authors, journal, editor,
// publisher, keywords) for "Van der"; and what qrvex search --in any does, its lines written out
// in UTF-8, beside its floor -- a plain walk of the mapped files that lowers the searched fields
// through a table, looks for the text and writes the same lines. Goals: the window under 100 ms,
// qrvex search within 1.5 x of its floor.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <optional>

#include "BenchSupport.h"
#include "core/CodePage.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "search/ReferenceSearch.h"

namespace quorvex {
namespace {

void BM_SearchAnyFieldAndList(benchmark::State& bench) {
  bench::SilentPlatform platform;
  CoreState state;
  SearchState settings;
  ReferenceDatabase db(platform);
  if (db.makeForExisting(bench::fullDatabase()) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  std::size_t found = 0;
  for (auto _ : bench) {
    settings.searchField = SEARCH_ANY_FIELD;
    settings.searchText = "Van der";
    ReferenceList window(state, platform, db);
    window.matchesTexts = SearchMatcher(settings);
    window.ViewReferencesBy(CM_VIEWNUMBER, VR_SEARCH, true);
    found = window.lineCount();
  }
  bench.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchAnyFieldAndList)->Unit(benchmark::kMillisecond);

constexpr const char* kText = "hypoxia";

// The same bytes from the mapped files, as a small C program would make them: the six fields
// lowered through a table into a buffer and searched, and the line of each match written
// straight into the output.
std::string searchFloor(const std::string& path) {
  static const auto lower = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) {
      table[c] =
          static_cast<char>(ansiToOem(ansiToLower(oemToAnsi(static_cast<unsigned char>(c)))));
    }
    return table;
  }();
  const std::string_view needle = kText;
  bench::MappedPair pair(path);
  std::string out;
  char block[64 * 1024];
  char* p = block;
  std::string_view texts[10];
  char lowered[512];
  for (unsigned n = 1; n <= pair.count(); ++n) {
    if (!pair.texts(n, texts)) break;
    bool match = false;
    for (int field : {0, 1, 2, 7, 8, 9}) {
      const std::string_view text = texts[field];
      for (std::size_t i = 0; i < text.size(); ++i) {
        lowered[i] = lower[static_cast<unsigned char>(text[i])];
      }
      if (std::string_view(lowered, text.size()).find(needle) != std::string_view::npos) {
        match = true;
        break;
      }
    }
    if (!match) continue;
    if (p > block + sizeof block - bench::kFloorListLineMost) {
      out.append(block, static_cast<std::size_t>(p - block));
      p = block;
    }
    p = bench::writeFloorListLine(p, n, texts);
  }
  out.append(block, static_cast<std::size_t>(p - block));
  return out;
}

void BM_SearchCommand(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  std::optional<std::string> first = bench::qrvexSearch(platform, path, kText);
  if (!first || *first != searchFloor(path)) {
    bench.SkipWithError("the floor does not write what qrvex search writes");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : bench) bytes = bench::qrvexSearch(platform, path, kText)->size();
  bench.counters["output bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SearchCommand)->Unit(benchmark::kMillisecond);

void BM_SearchFloor(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  std::size_t bytes = 0;
  for (auto _ : bench) bytes = searchFloor(path).size();
  bench.counters["output bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SearchFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runAgainstFloors(
      argc, argv, {{"qrvex search --in any", "BM_SearchCommand", "BM_SearchFloor", 1.5}});
}
