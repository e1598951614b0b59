// RIS, BibTeX and CSL JSON: 65,535 references (the full benchmark database) written to a file's
// bytes, and those bytes read back into references, each way in each format. The target is at
// least 100,000 references a second every way; bench/exchange_vs_peers.sh sets the figures beside
// pybtex and bibutils on the same files.
//
// With QUORVEX_EXCHANGE_DIR set, the three files are also left there (library.ris, library.bib,
// library.json) for the peers to read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "exchange/ExchangeFormat.h"

namespace quorvex {
namespace {

const std::vector<ReferenceRecord>& library() {
  static const std::vector<ReferenceRecord> refs = [] {
    bench::SilentPlatform platform;
    CoreState state;
    ReferenceDatabase db(state, platform);
    std::vector<ReferenceRecord> out;
    if (db.makeForExisting(bench::fullDatabase()) != OPEN_OK) return out;
    out.reserve(db.count());
    for (unsigned n = 1; n <= db.count(); ++n) {
      state.currentRefNum = static_cast<std::uint16_t>(n);
      if (db.readRecord(fieldLetters) != READ_OK) return std::vector<ReferenceRecord>();
      out.push_back(state.currentRef);
    }
    return out;
  }();
  return refs;
}

const std::string& file(ExchangeFormat format) {
  static std::map<ExchangeFormat, std::string> files;
  auto found = files.find(format);
  if (found != files.end()) return found->second;
  std::string bytes = writeExchangeFile(format, library());
  if (const char* dir = std::getenv("QUORVEX_EXCHANGE_DIR")) {
    std::ofstream(std::string(dir) + "/library." + std::string(exchangeFormatExtension(format)),
                  std::ios::binary)
        << bytes;
  }
  return files.emplace(format, std::move(bytes)).first->second;
}

ExchangeFormat formatOf(const benchmark::State& bench) {
  return static_cast<ExchangeFormat>(bench.range(0));
}

void BM_Export(benchmark::State& bench) {
  const ExchangeFormat format = formatOf(bench);
  const auto& refs = library();
  if (refs.empty()) {
    bench.SkipWithError("cannot read the benchmark database");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : bench) {
    std::string out = writeExchangeFile(format, refs);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  bench.SetLabel(std::string(exchangeFormatTitle(format)));
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * refs.size()));
  bench.counters["references/s"] = benchmark::Counter(
      static_cast<double>(refs.size()), benchmark::Counter::kIsIterationInvariantRate);
  bench.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Import(benchmark::State& bench) {
  const ExchangeFormat format = formatOf(bench);
  if (library().empty()) {
    bench.SkipWithError("cannot read the benchmark database");
    return;
  }
  const std::string& bytes = file(format);
  std::size_t read = 0;
  for (auto _ : bench) {
    read = 0;
    ImportReport report = exchangeFormatReader(format)(
        bytes, [&](const ReferenceRecord& ref, const ReadPosition&) {
          benchmark::DoNotOptimize(ref.text('T').data());
          ++read;
          return true;
        });
    benchmark::DoNotOptimize(report.read);
  }
  if (read != library().size()) bench.SkipWithError("not every reference was read back");
  bench.SetLabel(std::string(exchangeFormatTitle(format)));
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * read));
  bench.counters["references/s"] = benchmark::Counter(
      static_cast<double>(read), benchmark::Counter::kIsIterationInvariantRate);
}

void formats(benchmark::internal::Benchmark* b) {
  for (ExchangeFormat format :
       {ExchangeFormat::Ris, ExchangeFormat::BibTex, ExchangeFormat::CslJson}) {
    b->Arg(static_cast<int>(format));
  }
}

BENCHMARK(BM_Export)->Apply(formats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Apply(formats)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
