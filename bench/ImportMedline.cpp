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
#include <random>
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

// Appends "TAG - text" wrapped at 88 columns onto lines of six blanks, as PubMed writes it.
void tagged(std::string& out, const char* tag, const std::string& text) {
  std::string line = tag;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t room = 82;
    if (text.size() - start <= room) {
      line += text.substr(start);
      break;
    }
    std::size_t cut = text.rfind(' ', start + room);
    if (cut == std::string::npos || cut <= start) cut = start + room;
    line += text.substr(start, cut - start);
    out += line + "\n";
    line = "      ";
    start = cut + 1;
  }
  out += line + "\n";
}

std::string makeCitations(unsigned count, unsigned seed = 7) {
  // Mostly English, with now and then a Greek letter or an accent, as titles and abstracts are.
  static const char* kWords[] = {
      "cell",       "protein",   "expression", "receptor", "tumour",    "growth",
      "signalling", "pathway",   "mice",       "patients", "clinical",  "analysis",
      "regulation", "mutation",  "in vivo",    "activity", "binding",   "kinase",
      "inhibition", "response",  "tissue",     "membrane", "transport", "hypoxia",
      "metabolism", "oxidative", "stress",     "induced",  "dependent", "factor",
      "the",        "of",        "and",        "in",       "with",      "by",
      "a",          "to",        "is",         "for",      "was",       "were",
      "increased",  "reduced",   "human",      "model",    "study",     "results",
      "treatment",  "levels",    "role",       "novel",    "mechanism", "TNF-α",
      "β-cells",    "Ångström"};
  static const char* kSurnames[] = {"Smith",    "van der Berg", "Müller",   "Okafor", "Tanaka",
                                    "de Souza", "Nguyen",       "Kowalski", "Lindén", "Dvořák",
                                    "Ødegård",  "Conceição",    "García",   "Wójcik", "Brown"};
  static const char* kJournals[][2] = {
      {"J Biol Chem", "The Journal of biological chemistry"},
      {"Nature", "Nature"},
      {"Proc Natl Acad Sci U S A", "Proceedings of the National Academy of Sciences of the USA"},
      {"PLoS One", "PloS one"},
      {"Bioinformatics", "Bioinformatics (Oxford, England)"},
      {"N Engl J Med", "The New England journal of medicine"}};
  static const char* kHeadings[] = {"Animals",
                                    "Humans",
                                    "Mice",
                                    "Rats",
                                    "Female",
                                    "Male",
                                    "Adult",
                                    "Middle Aged",
                                    "Signal Transduction/*physiology",
                                    "Neoplasms/*drug therapy/pathology",
                                    "Gene Expression Regulation, Neoplastic",
                                    "Cell Line, Tumor",
                                    "Protein Binding",
                                    "Mutation",
                                    "Oxidative Stress/drug effects",
                                    "Membrane Proteins/*metabolism"};
  std::mt19937 random(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto sentence = [&](std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
      if (i) text += ' ';
      text += kWords[pick(std::size(kWords))];
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
  };

  std::string out;
  out.reserve(count * 2200u);
  for (unsigned n = 1; n <= count; ++n) {
    if (n > 1) out += "\n";
    const unsigned year = 1950 + pick(75);
    const auto& journal = kJournals[pick(std::size(kJournals))];
    const unsigned volume = 1 + pick(400), issue = 1 + pick(24), page = 1 + pick(9000);
    out += "PMID- " + std::to_string(10000000 + n) + "\nOWN - NLM\nSTAT- MEDLINE\n";
    out += "DCOM- " + std::to_string(year) + "0719\nLR  - 20231203\n";
    out += "IS  - 1091-6490 (Electronic)\nIS  - 0027-8424 (Linking)\n";
    out += "VI  - " + std::to_string(volume) + "\nIP  - " + std::to_string(issue) + "\n";
    out += "DP  - " + std::to_string(year) + " Mar\n";
    tagged(out, "TI  - ", sentence(10 + pick(14)));
    out += "PG  - " + std::to_string(page) + "-" + std::to_string(page % 100 + 10) + "\n";
    out += "LID - 10.1000/example." + std::to_string(n) + " [doi]\n";
    std::string abstract;
    for (int s = 0; s < 6; ++s) {
      if (s) abstract += ' ';
      abstract += sentence(10 + pick(8));
    }
    tagged(out, "AB  - ", abstract);
    const std::size_t authors = 3 + pick(6);
    for (std::size_t a = 0; a < authors; ++a) {
      std::string surname = kSurnames[pick(std::size(kSurnames))];
      out += "FAU - " + surname + ", Anna " + static_cast<char>('A' + pick(26)) + "\n";
      out += "AU  - " + surname + " A" + static_cast<char>('A' + pick(26)) + "\n";
      if (a < 2) {
        tagged(out, "AD  - ",
               "Department of Molecular Biology, University of Example, 12345 "
               "Example City, Country. author" +
                   std::to_string(a) + "@example.org.");
      }
    }
    out += "LA  - eng\nPT  - Journal Article\nPT  - Research Support, N.I.H., Extramural\n";
    out += "DEP - " + std::to_string(year) + "0105\nPL  - United States\n";
    out += std::string("TA  - ") + journal[0] + "\nJT  - " + journal[1] + "\n";
    out += "JID - 7505876\nSB  - IM\n";
    const std::size_t headings = 7 + pick(6);
    for (std::size_t h = 0; h < headings; ++h) {
      out += std::string("MH  - ") + kHeadings[pick(std::size(kHeadings))] + "\n";
    }
    out += "EDAT- " + std::to_string(year) + "/01/13 09:00\nMHDA- " + std::to_string(year) +
           "/07/20 09:00\nPHST- " + std::to_string(year) + "/01/13 09:00 [pubmed]\n";
    out += "AID - 10.1000/example." + std::to_string(n) + " [doi]\nPST - ppublish\n";
    tagged(out, "SO  - ",
           std::string(journal[0]) + ". " + std::to_string(year) + " Mar " +
               std::to_string(1 + pick(28)) + ";" + std::to_string(volume) + "(" +
               std::to_string(issue) + "):" + std::to_string(page) + "-" +
               std::to_string(page % 100 + 10) + ". doi: 10.1000/example." + std::to_string(n) +
               ". Epub " + std::to_string(year) + " Jan 5.");
  }
  return out;
}

std::filesystem::path benchFolder() {
  static const auto folder = [] {
    auto made = std::filesystem::temp_directory_path() /
                ("quorvex-bench-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  static struct Cleanup {
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } cleanup;
  return folder;
}

// The file of `count` citations; the 10,000 one where QUORVEX_MEDLINE_FILE says.
std::string citationFile(unsigned count) {
  const char* named = std::getenv("QUORVEX_MEDLINE_FILE");
  std::string path = count == 10000 && named && *named
                         ? std::string(named)
                         : (benchFolder() / ("pubmed-" + std::to_string(count) + ".txt")).string();
  if (!std::filesystem::exists(path)) {
    std::ofstream(path, std::ios::binary) << makeCitations(count);
  }
  return path;
}

void importInto(benchmark::State& bench, FileSystem& databaseFiles) {
  const auto count = static_cast<unsigned>(bench.range(0));
  const std::string file = citationFile(count);
  bench::SilentPlatform platform;
  FormatState state;
  state.importFileName = file;
  state.options.setMedlineVariant(1);
  // The peak from here on: writing 5 to clear_refs sets it to what the process holds now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long peakBefore = statusKilobytes("VmRSS");
  const std::string database = (benchFolder() / "import.Qrv").string();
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
  std::ifstream in(citationFile(10000), std::ios::binary);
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
