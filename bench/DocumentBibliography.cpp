// Bibliographies of the 65,535 references of the sample library written as whole new documents
// -- a Word document, an OpenDocument text, RTF and HTML -- as the Create Bibliography command
// runs them (files that are not synced to the disk, so that the disk's own speed does not count),
// beside the same run to the WordPerfect file, which gets whole paragraphs too. The target is
// under a second for the Word document. The whole process is measured as well: qrvex bib from
// its start to its end, as a user runs it, with the references named by a number file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/ReferenceDatabase.h"
#include "format/WordProcessorProfile.h"
#include "output/BibliographyRun.h"

extern char** environ;

namespace quorvex {
namespace {

constexpr unsigned kReferences = 65535;

std::filesystem::path folderOf(const std::string& database) {
  return std::filesystem::path(database).parent_path();
}

// The built-in template (bold, underline), a hanging indent, pages of 60 lines, a title.
void setUp(OutputState& state, const std::string& database) {
  state.options.setQuoteCharacter(34);
  state.currentStyle.setSortOrder(0);
  state.currentStyle.setHangingIndent(10);
  state.currentLayout.setLineWidth(65);
  state.currentLayout.setLinesPerPage(60);
  state.currentLayout.setBibliographyTitle("References");
  state.options.setWordProcessor(WP_WORDPERFECT);
  applyWordProcessor(state);
  state.wordProcessorFileName = (folderOf(database) / "bib.wp5").string();
  state.toTextFile = false;
  state.toDde = false;
}

void documentBibliography(benchmark::State& bench, std::optional<DocumentFormat> format) {
  const std::string& database = bench::fullDatabase(kReferences);
  bench::SilentPlatform platform;
  platform.answer = MessageAnswer::Yes;  // replace last round's file
  OutputState state;
  setUp(state, database);
  std::string out = state.wordProcessorFileName;
  state.toWordProcessorFile = !format;
  if (format) {
    out = documentNameFor(out, *format);
    state.documentFiles = {{*format, out}};
  }
  const DbNums marks = bench::allMarked(kReferences);
  for (auto _ : bench) {
    ReferenceDatabase db(platform);
    if (db.makeForExisting(database, Access::Read) != OPEN_OK) {
      bench.SkipWithError("cannot open the database");
      return;
    }
    BibliographyRun run(state, platform, bench::unsyncedFileSystem(), db, marks);
    if (run.runBibliography() != BibliographyResult::Finished ||
        run.formattedCount() != kReferences) {
      bench.SkipWithError("the run did not finish");
      return;
    }
  }
  bench.counters["references/s"] = benchmark::Counter(
      double{kReferences} * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

void BM_ToWordDocument(benchmark::State& bench) {
  documentBibliography(bench, DocumentFormat::Docx);
}
void BM_ToOpenDocumentText(benchmark::State& bench) {
  documentBibliography(bench, DocumentFormat::Odt);
}
void BM_ToRtf(benchmark::State& bench) { documentBibliography(bench, DocumentFormat::Rtf); }
void BM_ToHtml(benchmark::State& bench) { documentBibliography(bench, DocumentFormat::Html); }
void BM_ToWordPerfect(benchmark::State& bench) { documentBibliography(bench, std::nullopt); }
BENCHMARK(BM_ToWordDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToOpenDocumentText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToRtf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToHtml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToWordPerfect)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The whole process ----

// Runs the program with the arguments and waits for it; false when it could not be started or
// did not end with status 0.
bool runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// qrvex bib from start to end: the configuration made with qrvex init, its style 1 given the
// built-in template and the hanging indent, every reference named in a number file.
void wholeProcess(benchmark::State& bench, std::string_view option, std::string_view extension) {
  const std::string& database = bench::fullDatabase(kReferences);
  const std::filesystem::path folder = folderOf(database);
  const std::string config = (folder / "cfg" / "qrvex.cfg").string();
  const std::string templateText(defaultTemplate.substr(defaultTemplate.find(' ') + 1));
  if (!std::filesystem::exists(config) &&
      (!runProgram({QRVEX_BINARY, "init", (folder / "cfg").string()}) ||
       !runProgram({QRVEX_BINARY, "style",
                    "set",        config,
                    "1",          "--journal",
                    templateText, "--book",
                    templateText, "--abstract",
                    templateText, "--journal-connector",
                    "&",          "--book-connector",
                    "&",          "--abstract-connector",
                    "&",          "--indent",
                    "10",         "--sort",
                    "0"}))) {
    bench.SkipWithError("qrvex init or style set failed");
    return;
  }
  const std::string numbers = (folder / "all.txt").string();
  {
    std::ofstream list(numbers);
    for (unsigned n = 1; n <= kReferences; ++n) list << n << '\n';
  }
  const std::string out = (folder / ("whole" + std::string(extension))).string();
  const std::vector<std::string> args = {
      QRVEX_BINARY, "bib",     database, "--config",          config, "--numbers",
      numbers,      "--style", "1",      std::string(option), out,    "--force"};
  for (auto _ : bench) {
    if (!runProgram(args)) {
      bench.SkipWithError("qrvex bib failed");
      return;
    }
  }
  bench.counters["references/s"] = benchmark::Counter(
      double{kReferences} * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

void BM_QrvexToWordDocument(benchmark::State& bench) { wholeProcess(bench, "--docx", ".docx"); }
void BM_QrvexToOpenDocumentText(benchmark::State& bench) { wholeProcess(bench, "--odt", ".odt"); }
void BM_QrvexToRtf(benchmark::State& bench) { wholeProcess(bench, "--rtf", ".rtf"); }
void BM_QrvexToHtml(benchmark::State& bench) { wholeProcess(bench, "--html", ".html"); }
void BM_QrvexToTextFile(benchmark::State& bench) { wholeProcess(bench, "--text", ".txt"); }
BENCHMARK(BM_QrvexToWordDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QrvexToOpenDocumentText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QrvexToRtf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QrvexToHtml)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QrvexToTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runAgainstTimes(
      argc, argv,
      {{"65,535 references to .docx", "BM_ToWordDocument/real_time", 1000},
       {"65,535 references to .docx, qrvex bib", "BM_QrvexToWordDocument/real_time", 1000}});
}
