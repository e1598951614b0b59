// A MEDLINE file of realistic PubMed records (abstracts, affiliations, a dozen subject headings,
// wrapped lines, accents and Greek letters) imported into a new database on disk, as File >
// Import runs it: 10,000 citations, about 20 MB. The target is at least ten times as many
// citations a second as Biopython's Bio.Medline parses from the same file
// (bench/medline_vs_biopython.sh measures both), with memory that does not grow with the file.
//
// QUORVEX_MEDLINE_FILE names the 10,000-citation file: it is written there when missing and
// read from there otherwise, so the script can hand the same file to Biopython.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "exchange/MedlineImport.h"

namespace quorvex {
namespace {

// A line of /proc/self/status in kilobytes.
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return 0;
}

void importInto(benchmark::State& bench, FileSystem& databaseFiles) {
  const auto count = static_cast<unsigned>(bench.range(0));
  const std::string file = bench::citationFile(count);
  bench::SilentPlatform platform;
  FormatState state;
  state.importFileName = file;
  state.options.setMedlineVariant(1);
  // The peak from here on: writing 5 to clear_refs sets it to what the process holds now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long peakBefore = statusKilobytes("VmRSS");
  const std::string database = (bench::benchFolder() / "import.Qrv").string();
  for (auto _ : bench) {
    bench.PauseTiming();
    ReferenceDatabase db(platform, databaseFiles);
    if (db.makeForNew(database) != 0) {
      bench.SkipWithError("cannot make the database");
      return;
    }
    ReferenceList window(state, platform, db);
    window.ViewReferencesBy(CM_VIEWNUMBER, 0, true);
    bench.ResumeTiming();
    MedlineImport import(state, platform, systemFileSystem(), db, window);
    if (import.run() != ImportResult::Finished || import.referencesAdded() != count) {
      bench.SkipWithError("the import did not add every citation");
      return;
    }
  }
  bench.counters["citations/s"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  bench.counters["file MB"] =
      static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  // The peak memory the imports added, which is not to grow with the file.
  bench.counters["peak growth MB"] =
      static_cast<double>(statusKilobytes("VmHWM") - peakBefore) / 1024.0;
}

// The import as the program runs it: every write reaches the disk.
void BM_ImportMedline(benchmark::State& bench) { importInto(bench, systemFileSystem()); }
BENCHMARK(BM_ImportMedline)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same with commits that do not wait for the disk: what reading the file, storing the
// references and listing them cost by themselves.
void BM_ImportMedlineWithoutDiskWaits(benchmark::State& bench) {
  importInto(bench, bench::unsyncedFileSystem());
}
BENCHMARK(BM_ImportMedlineWithoutDiskWaits)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The reader alone, on the file in memory.
void BM_ReadMedlineText(benchmark::State& bench) {
  std::ifstream in(bench::citationFile(10000), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t citations = 0;
  for (auto _ : bench) {
    ReferenceRecord citation;
    MedlineReader reader(citation, {1, false});
    reader.onCitation = [&] { ++citations; };
    LineSplitter lines;
    lines.feed(text);
    for (std::string_view line; lines.next(line);) reader.takeLine(line);
    if (std::string_view last; lines.finish(last)) reader.takeLine(last);
    reader.endOfFile();
  }
  bench.counters["citations/s"] =
      benchmark::Counter(static_cast<double>(citations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadMedlineText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex
