// A bibliography of 1,000 references typed into a word processor over the session bus: the
// whole run (collect, sort, format, the link's commands) with qrvex's bus client or the desktop
// program's, against a test server in another thread that takes every command. Reports
// commands a second; the link must not be the bottleneck of a run (aim: 50,000 or more). And a
// citation typed at the cursor: the link's part of a Cite, from setting up to the answer (the
// whole Cite into Writer is bench/cite_into_writer.sh's; aim: 200 ms).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "cli/DbusTransport.h"
#include "core/ReferenceDatabase.h"
#include "format/BundledDefaults.h"
#include "output/BibliographyRun.h"
#include "output/CiteInWordProcessor.h"
#include "output/TDMLClWnd.h"
#include "support/DdeTestPeer.h"
#include "support/SessionBus.h"
#include "ui/QtDbusTransport.h"

#include <QCoreApplication>

namespace quorvex {
namespace {

constexpr unsigned kReferences = 1000;

// The bus client of a run: qrvex's, or the desktop program's.
using MakeClient = std::unique_ptr<DdeClient> (*)(const std::string& address);

std::unique_ptr<DdeClient> libdbusClient(const std::string& address) {
  return makeDbusDdeClient(address);
}

std::unique_ptr<DdeClient> qtClient(const std::string& address) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return ui::makeQtDdeClient(QString::fromStdString(address));
}

// A word processor's test server on a bus of its own, and the benchmark database of 1,000
// references, for the chosen word processor.
struct Scene {
  Scene(benchmark::State& bench, std::uint8_t wordProcessor)
      : names(*ddeNamesOf(wordProcessor)),
        peer(bus.address(), std::string(names.service), std::string(names.topic)) {
    peer.record = false;
    if (bus.address().empty() || !peer.ready()) {
      bench.SkipWithError("no test server on a bus of its own");
    } else if (db.makeForExisting(bench::fullDatabase(kReferences)) != OPEN_OK) {
      bench.SkipWithError("cannot open the benchmark database");
    } else {
      ready = true;
    }
    state.options.setWordProcessor(wordProcessor);
    applyWordProcessor(state);
  }

  test::SessionBus bus;
  DdeNames names;
  test::DdeTestPeer peer;
  bench::SilentPlatform platform;
  OutputState state;
  ReferenceDatabase db{platform};
  bool ready = false;
};

void sendBibliography(benchmark::State& bench, std::uint8_t wordProcessor,
                      MakeClient makeClient = libdbusClient) {
  Scene scene(bench, wordProcessor);
  if (!scene.ready) return;
  auto& [bus, names, peer, platform, state, db, ready] = scene;
  const DbNums marks = bench::allMarked(db.count());
  state.options.setQuoteCharacter(34);
  // A style with bold, italic and a hanging indent, as a journal's would be.
  state.currentStyle = bundledStyleRecord(bundledStyles()[4], 5);
  state.toDde = true;

  std::size_t commands = 0;
  for (auto _ : bench) {
    const std::size_t before = peer.count();
    TDMLClWnd link(state, platform, makeClient(bus.address()));
    BibliographyRun run(state, platform, systemFileSystem(), db, marks);
    run.setDdeLink(&link);
    if (run.runBibliography() != BibliographyResult::Finished ||
        run.formattedCount() != kReferences) {
      bench.SkipWithError("the run did not finish");
      return;
    }
    commands = peer.count() - before;
  }
  bench.counters["commands"] = static_cast<double>(commands);
  bench.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(commands) * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_BibliographyToWordOverTheBus(benchmark::State& bench) { sendBibliography(bench, WP_WORD); }
void BM_BibliographyToWordPerfectOverTheBus(benchmark::State& bench) {
  sendBibliography(bench, WP_WORDPERFECT);
}
void BM_BibliographyToAmiProOverTheBus(benchmark::State& bench) {
  sendBibliography(bench, WP_AMIPRO);  // synchronous: one round trip a command
}
void BM_BibliographyToWordOverTheBusFromTheDesktop(benchmark::State& bench) {
  sendBibliography(bench, WP_WORD, qtClient);
}
void BM_CiteOverTheBus(benchmark::State& bench) {
  Scene scene(bench, WP_WORD);
  if (!scene.ready) return;
  auto& [bus, names, peer, platform, state, db, ready] = scene;
  for (auto _ : bench) {
    TDMLClWnd link(state, platform, libdbusClient(bus.address()));
    CiteInWordProcessor cite(state, platform, db);
    if (cite.cite(link, {12, 345, 678}, true) != CiteResult::Typed) {
      bench.SkipWithError("the citation was not typed");
      return;
    }
  }
}

BENCHMARK(BM_CiteOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToWordOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToWordPerfectOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToAmiProOverTheBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToWordOverTheBusFromTheDesktop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quorvex
