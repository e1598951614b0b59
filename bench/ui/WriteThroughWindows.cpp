// What it costs to keep every window on a database true to it: a reference replaced, or one
// added, through one window of a large database (60,000 references) while other windows show it
// too, against the same write with the window alone. The disk's own syncing is left out, so that
// what is measured is the windows' part. Target: the other windows add under a millisecond to a
// write (an import of ten thousand references takes under ten seconds longer at the most).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchSupport.h"
#include "UiBenchMain.h"
#include "state/QuorvexState.h"
#include "ui/TFileWindow.h"
#include "ui/TMyMDIFrame.h"
#include "ui/TSearchWindow.h"

namespace quorvex {
namespace {

constexpr unsigned kReferences = 60000;

// Writes through the first window; with `others`, a second file window on the same files and a
// search window listing every reference show each write.
void writeThroughWindows(benchmark::State& bench, WriteMode mode, bool others) {
  const std::string& path = bench::fullDatabase(kReferences);
  bench::SilentPlatform platform;
  QuorvexState state;
  ui::TMyMDIFrame frame(state, platform, bench::unsyncedFileSystem());
  frame.resize(1000, 700);
  frame.show();
  ui::TFileWindow* file = frame.openFileWindow(path, ui::TFileWindow::Mode::Existing);
  ui::TFileWindow* second = others ? frame.openFileWindow(path, ui::TFileWindow::Mode::Existing)
                                   : nullptr;
  if (!file || (others && !second)) {
    bench.SkipWithError("the database did not open");
    return;
  }
  if (others) {
    ui::TSearchWindow* search = frame.newSearchWindow(file->database(), false);
    search->list().matchesSearch = [](unsigned) { return true; };
    frame.showChild(search);
  }
  QCoreApplication::processEvents();
  unsigned n = 0;
  ReferenceRecord ref;
  ref.setText('T', "Written through the first window");
  ref.setText('A', "Writer W");
  for (auto _ : bench) {
    Database& db = file->database();
    const Status written =
        mode == WRITE_REPLACE ? db.replace(++n % kReferences + 1, ref) : db.append(ref);
    if (!written.ok()) {
      bench.SkipWithError("the write failed");
      return;
    }
  }
  bench.counters["lines"] = static_cast<double>(file->list().lineCount());
}

void BM_ReplaceInALoneWindow(benchmark::State& bench) {
  writeThroughWindows(bench, WRITE_REPLACE, false);
}
void BM_ReplaceShownInThreeWindows(benchmark::State& bench) {
  writeThroughWindows(bench, WRITE_REPLACE, true);
}
void BM_AddToALoneWindow(benchmark::State& bench) {
  writeThroughWindows(bench, WRITE_APPEND, false);
}
void BM_AddShownInThreeWindows(benchmark::State& bench) {
  writeThroughWindows(bench, WRITE_APPEND, true);
}
BENCHMARK(BM_ReplaceInALoneWindow)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_ReplaceShownInThreeWindows)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_AddToALoneWindow)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_AddShownInThreeWindows)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) { return quorvex::bench::runUiBenchmarks(argc, argv); }
