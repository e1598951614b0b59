// File > Import of a MEDLINE file of 10,000 realistic PubMed citations (about 20 MB) into a new
// database on disk, open in a file window, as the menu runs it after its dialog -- every citation
// stored, listed in the window and counted -- beside what qrvex import does with the same file in
// the same run. Every write reaches the disk in both. Target: within 1.5 x of qrvex import.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <optional>

#include "BenchSupport.h"
#include "UiBenchMain.h"
#include "state/QuorvexState.h"
#include "ui/Commands.h"
#include "ui/ExchangeCommands.h"
#include "ui/TFileWindow.h"
#include "ui/TMyMDIFrame.h"

namespace quorvex {
namespace {

constexpr unsigned kCitations = 10000;

std::string databaseName(const char* name) { return (bench::benchFolder() / name).string(); }

void BM_ImportFromTheMenu(benchmark::State& bench) {
  const std::string file = bench::citationFile(kCitations);
  bench::SilentPlatform platform;
  QuorvexState state;
  ui::CommandHooks hooks;
  ui::installExchangeCommands(hooks);
  // The dialog's choices, as OK leaves them.
  hooks.importDialog = [](ui::TMyMDIFrame&, ui::TMyMDIChild&) { return true; };
  ui::TMyMDIFrame frame(state, platform, systemFileSystem(), hooks);
  frame.resize(1000, 700);
  frame.show();
  state.importFileName = file;
  state.options.setMedlineVariant(1);
  state.options.setEditBeforeImport(0);
  std::size_t lines = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    ui::TFileWindow* window =
        frame.openFileWindow(databaseName("menu.Qrv"), ui::TFileWindow::Mode::New, true);
    if (!window) {
      bench.SkipWithError("the database was not made");
      return;
    }
    QCoreApplication::processEvents();
    bench.ResumeTiming();
    frame.command(ui::CM_IMPORT);
    QCoreApplication::processEvents();  // the window shows the lines added
    bench.PauseTiming();
    lines = window->list().lineCount();
    if (window->database().count() != kCitations || lines != kCitations) {
      bench.SkipWithError("the import did not add and list every citation");
      return;
    }
    delete window;
    QCoreApplication::processEvents();
    bench.ResumeTiming();
  }
  bench.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ImportFromTheMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QrvexImport(benchmark::State& bench) {
  const std::string file = bench::citationFile(kCitations);
  bench::SilentPlatform platform;
  for (auto _ : bench) {
    std::optional<unsigned> added =
        bench::qrvexImport(platform, systemFileSystem(), databaseName("qrvex.Qrv"), file);
    if (added != kCitations) {
      bench.SkipWithError("the import did not add every citation");
      return;
    }
  }
}
BENCHMARK(BM_QrvexImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runUiBesideQrvex(
      argc, argv,
      {{"import 10,000 MEDLINE citations", "BM_ImportFromTheMenu/iterations:3/real_time",
        "BM_QrvexImport/iterations:3/real_time", 1.5}});
}
