// RIS, BibTeX and CSL JSON: 65,535 references (the full benchmark database) written to a file's
// bytes, and those bytes read back into references, each way in each format; and the same as
// File > Import and File > Export run them, between a file and a database on disk. The target is
// at least 100,000 references a second every way; bench/exchange_vs_peers.sh sets the figures
// beside pybtex and bibutils on the same files.
//
// With QUORVEX_EXCHANGE_DIR set, the three files are also left there (library.ris, library.bib,
// library.json) for the peers to read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include <filesystem>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "exchange/ExchangeFormat.h"
#include "exchange/MedlineExport.h"
#include "exchange/MedlineImport.h"

namespace quorvex {
namespace {

const std::vector<ReferenceRecord>& library() {
  static const std::vector<ReferenceRecord> refs = [] {
    bench::SilentPlatform platform;
    ReferenceDatabase db(platform);
    std::vector<ReferenceRecord> out;
    if (db.makeForExisting(bench::fullDatabase()) != OPEN_OK) return out;
    out.reserve(db.count());
    ReferenceRecord ref;
    for (unsigned n = 1; n <= db.count(); ++n) {
      if (!db.read(n, ref).ok()) return std::vector<ReferenceRecord>();
      out.push_back(ref);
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

// Beside the full database, which goes when the benchmark ends.
std::string besideDatabase(const std::string& name) {
  return (std::filesystem::path(bench::fullDatabase()).parent_path() / name).string();
}

// The file imported into a new database on disk, the window listing every reference.
void BM_ImportRun(benchmark::State& bench) {
  const ExchangeFormat format = formatOf(bench);
  if (library().empty()) {
    bench.SkipWithError("cannot read the benchmark database");
    return;
  }
  const std::string input =
      besideDatabase("import." + std::string(exchangeFormatExtension(format)));
  std::ofstream(input, std::ios::binary) << file(format);
  bench::SilentPlatform platform;
  FormatState state;
  state.importFileName = input;
  unsigned added = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    ReferenceDatabase db(platform);
    if (db.makeForNew(besideDatabase("import.Qrv")) != 0) {
      bench.SkipWithError("cannot make the database");
      return;
    }
    ReferenceList window(state, platform, db);
    window.ViewReferencesBy(CM_VIEWNUMBER, 0, true);
    bench.ResumeTiming();
    MedlineImport import(state, platform, systemFileSystem(), db, window);
    import.format = format;
    if (import.run() != ImportResult::Finished) {
      bench.SkipWithError("the import did not finish");
      return;
    }
    added = import.referencesAdded();
  }
  if (added != library().size()) bench.SkipWithError("not every reference was added");
  bench.SetLabel(std::string(exchangeFormatTitle(format)));
  bench.counters["references/s"] = benchmark::Counter(
      static_cast<double>(added), benchmark::Counter::kIsIterationInvariantRate);
}

// Every reference of the full database exported to a file on disk, all of them marked.
void BM_ExportRun(benchmark::State& bench) {
  const ExchangeFormat format = formatOf(bench);
  bench::SilentPlatform platform;
  platform.answer = MessageAnswer::Ok;  // replace the last round's file
  FormatState state;
  ReferenceDatabase db(platform);
  if (db.makeForExisting(bench::fullDatabase()) != OPEN_OK) {
    bench.SkipWithError("cannot open the benchmark database");
    return;
  }
  DbNums marks = bench::allMarked(db.count());
  state.exportFileName = besideDatabase("export." + std::string(exchangeFormatExtension(format)));
  unsigned exported = 0;
  for (auto _ : bench) {
    MedlineExport exporter(state, platform, systemFileSystem(), db, &marks);
    exporter.format = format;
    if (exporter.run(ExportSource::MarkedReferences) != ExportResult::Finished) {
      bench.SkipWithError("the export did not finish");
      return;
    }
    exported = exporter.exportedCount();
  }
  bench.SetLabel(std::string(exchangeFormatTitle(format)));
  bench.counters["references/s"] = benchmark::Counter(
      static_cast<double>(exported), benchmark::Counter::kIsIterationInvariantRate);
}

void formats(benchmark::internal::Benchmark* b) {
  for (ExchangeFormat format :
       {ExchangeFormat::Ris, ExchangeFormat::BibTex, ExchangeFormat::CslJson}) {
    b->Arg(static_cast<int>(format));
  }
}

BENCHMARK(BM_Export)->Apply(formats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Apply(formats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRun)->Apply(formats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportRun)->Apply(formats)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
