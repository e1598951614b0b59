// Opening a full database (65,535 references) in a file window on the offscreen platform, until
// every line is built and the window is shown, beside what qrvex list does with the same
// database in the same run (every line made and written out in UTF-8). Targets: within 1.5 x of
// qrvex list, under half a second, and under 100 MB resident for the whole program with the
// window open (the "resident MB" counter, read after the window is up; "peak MB" is the
// high-water mark of the run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstring>
#include <memory>
#include <optional>

#include "BenchSupport.h"
#include "UiBenchMain.h"
#include "state/QuorvexState.h"
#include "ui/TFileWindow.h"
#include "ui/TMyMDIFrame.h"

namespace quorvex {
namespace {

// A line of /proc/self/status in megabytes.
double statusMegabytes(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) {
      return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ')[0].toDouble() /
             1024.0;
    }
  }
  return 0;
}

void BM_OpenFullDatabaseInAFileWindow(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  QuorvexState state;
  ui::TMyMDIFrame frame(state, platform, systemFileSystem());
  frame.resize(1000, 700);
  frame.show();
  double resident = 0;
  std::size_t lines = 0;
  for (auto _ : bench) {
    ui::TFileWindow* window = frame.openFileWindow(path, ui::TFileWindow::Mode::Existing, true);
    if (!window) {
      bench.SkipWithError("the database did not open");
      return;
    }
    QCoreApplication::processEvents();  // lay out and paint the shown window
    lines = window->list().lineCount();
    bench.PauseTiming();
    resident = statusMegabytes("VmRSS:");
    delete window;
    QCoreApplication::processEvents();
    bench.ResumeTiming();
  }
  bench.counters["lines"] = static_cast<double>(lines);
  bench.counters["resident MB"] = resident;
  bench.counters["peak MB"] = statusMegabytes("VmHWM:");
}
BENCHMARK(BM_OpenFullDatabaseInAFileWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_QrvexList(benchmark::State& bench) {
  const std::string& path = bench::fullDatabase();
  bench::SilentPlatform platform;
  bench::timeQrvexOutput(bench, [&] { return bench::qrvexList(platform, path); });
}
BENCHMARK(BM_QrvexList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runUiBesideQrvex(
      argc, argv,
      {{"open 65,535 in a file window", "BM_OpenFullDatabaseInAFileWindow/iterations:20",
        "BM_QrvexList", 1.5}});
}
