// The Search command after its dialog, over a full database (65,535 references) open in a file
// window: a new search window, every reference tested, the result lines built and put into the
// window's model; beside what qrvex search --in any does with the same text in the same run
// (the matching lines written out in UTF-8). The window's own painting is left out. Targets:
// within 1.5 x of qrvex search, and under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <optional>

#include "BenchSupport.h"
#include "UiBenchMain.h"
#include "search/ReferenceSearch.h"
#include "state/QuorvexState.h"
#include "ui/ReferenceListModel.h"
#include "ui/SearchCommands.h"
#include "ui/TFileWindow.h"
#include "ui/TMyMDIFrame.h"
#include "ui/TSearchWindow.h"

namespace quorvex {
namespace {

constexpr const char* kText = "van der";

void BM_SearchAnyFieldIntoASearchWindow(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  QuorvexState state;
  ui::TMyMDIFrame frame(state, platform, systemFileSystem());
  frame.resize(1000, 700);
  frame.show();
  ui::TFileWindow* file = frame.openFileWindow(path, ui::TFileWindow::Mode::Existing);
  if (!file) {
    bench.SkipWithError("the database did not open");
    return;
  }
  QCoreApplication::processEvents();
  int rows = 0;
  for (auto _ : bench) {
    state.searchField = SEARCH_ANY_FIELD;
    state.searchText = kText;
    ui::TSearchWindow* window = ui::showSearchResults(frame, file->database());
    if (!window) {
      bench.SkipWithError("nothing matched");
      return;
    }
    rows = window->model()->rowCount();
    bench.PauseTiming();
    delete window;
    QCoreApplication::processEvents();
    bench.ResumeTiming();
  }
  bench.counters["matches"] = rows;
}
BENCHMARK(BM_SearchAnyFieldIntoASearchWindow)->Unit(benchmark::kMillisecond);

void BM_QrvexSearch(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  bench::timeQrvexOutput(bench, [&] { return bench::qrvexSearch(platform, path, kText); });
}
BENCHMARK(BM_QrvexSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runUiBesideQrvex(
      argc, argv,
      {{"search any field", "BM_SearchAnyFieldIntoASearchWindow", "BM_QrvexSearch", 1.5}});
}
