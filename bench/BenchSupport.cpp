/*
 * Makes the input the benchmarks work on, runs the program's own list, search and import over it,
 * and sets their times beside goals. Libraries and citation files are built on first request and
 * kept in temporary folders named after the process, which static objects remove at exit.
 * MappedPair and writeFloorListLine do the reading and line making by hand, straight from the
 * mapped files, as the floor for a comparison. The entry points for a benchmark's main go through
 * runAll, which collects one time per benchmark name; the goals are then looked up by those names,
 * so the two spellings must agree exactly.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/CodePage.h"
#include "core/LittleEndian.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"
#include "exchange/MedlineImport.h"
#include "search/ReferenceSearch.h"
#include "support/SampleLibrary.h"

namespace quorvex::bench {
namespace {

// Appends "TAG - text" wrapped at 88 columns onto lines of six blanks, as PubMed writes it.
void tagged(std::string& out, const char* tag, const std::string& text) {
  std::string line = tag;
  std::size_t start = 0;
  while (start < text.size()) {
    // Counted in bytes, not characters: 82 and the six of the tag or the blanks make 88.
    std::size_t room = 82;
    if (text.size() - start <= room) {
      line += text.substr(start);
      break;
    }
    // The search starts at start + 82, so a blank just after a full piece still counts. With 100
    // bytes of text and blanks at 80 and 85 it finds 80: the first line takes bytes 0 to 79, and
    // the next starts at 81 with the 19 that are left.
    std::size_t cut = text.rfind(' ', start + room);
    if (cut == std::string::npos || cut <= start) cut = start + room;
    line += text.substr(start, cut - start);
    out += line + "\n";
    line = "      ";
    start = cut + 1;
  }
  out += line + "\n";
}

// Owns the real file and passes every call on, except commit and startWriteback: commit reports
// success without reaching the inner file, so data written may still be only in the system's
// cache.
class UnsyncedFile final : public File {
 public:
  explicit UnsyncedFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  std::ptrdiff_t read(void* b, std::size_t n) override { return inner_->read(b, n); }
  bool write(const void* b, std::size_t n) override { return inner_->write(b, n); }
  bool seek(std::uint64_t p) override { return inner_->seek(p); }
  std::optional<std::uint64_t> size() override { return inner_->size(); }
  bool truncate(std::uint64_t s) override { return inner_->truncate(s); }
  bool commit() override { return true; }
  void startWriteback() override {}
  LockResult lock(LockKind kind, std::chrono::milliseconds wait) override {
    return inner_->lock(kind, wait);
  }
  std::optional<LockHolder> lockHolder() override { return inner_->lockHolder(); }
  void unlock() override { inner_->unlock(); }
  bool linked() override { return inner_->linked(); }
  std::span<const std::uint8_t> map(std::uint64_t length) override { return inner_->map(length); }
  void unmap() override { inner_->unmap(); }

 private:
  std::unique_ptr<File> inner_;
};

// Holds no state of its own; everything goes to systemFileSystem(). The two calls that hand out a
// file, open and openReplacement, wrap it, as a file that slipped through unwrapped would sync
// again.
class UnsyncedFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view path, OpenMode mode) override {
    auto inner = systemFileSystem().open(path, mode);
    // A failed open must stay null: a wrapper around nothing would look like an open file and
    // crash at its first call.
    return inner ? std::make_unique<UnsyncedFile>(std::move(inner)) : nullptr;
  }
  bool exists(std::string_view path) override { return systemFileSystem().exists(path); }
  bool remove(std::string_view path) override { return systemFileSystem().remove(path); }
  bool rename(std::string_view from, std::string_view to) override {
    return systemFileSystem().rename(from, to);
  }
  bool isSpecialFile(std::string_view path) override {
    return systemFileSystem().isSpecialFile(path);
  }
  bool sameFile(std::string_view a, std::string_view b) override {
    return systemFileSystem().sameFile(a, b);
  }
  Replacement openReplacement(std::string_view path) override {
    Replacement replacement = systemFileSystem().openReplacement(path);
    // Only the file is exchanged, so whatever else the Replacement carries reaches the caller as
    // the system gave it.
    if (replacement.file)
      replacement.file = std::make_unique<UnsyncedFile>(std::move(replacement.file));
    return replacement;
  }
};

}  // namespace

FileSystem& unsyncedFileSystem() {
  static UnsyncedFileSystem fileSystem;
  return fileSystem;
}

DbNums allMarked(unsigned count) {
  DbNums marks;
  marks.reserve(count);
  for (unsigned n = 1; n <= count; ++n) {
    marks.add(static_cast<std::int32_t>(n));
    // Numbers start at 1 and positions at 0: for a count of 3, the numbers 1, 2 and 3 stand at 0,
    // 1 and 2.
    marks[n - 1].mark = 1;
  }
  return marks;
}

// Each count is built once and then answered from the map. The reference returned stays valid
// until the program ends, since adding to a std::map does not move the entries already there.
const std::string& fullDatabase(unsigned count) {
  static std::map<unsigned, std::string> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  // The process id keeps two runs at the same time apart, and the count keeps the libraries of one
  // run apart.
  auto folder = std::filesystem::temp_directory_path() /
                ("quorvex-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
  std::filesystem::create_directories(folder);
  // The folders made for this run go when the benchmark program ends.
  static struct Cleanup {
    std::vector<std::filesystem::path> folders;
    ~Cleanup() {
      // The form of remove_all that takes an error code does not throw for a file it cannot
      // remove; an exception leaving a destructor would end the program.
      std::error_code ignored;
      for (const auto& made : folders) std::filesystem::remove_all(made, ignored);
    }
  } cleanup;
  // Listed before the library is written, so that a half-made one is removed at exit too.
  cleanup.folders.push_back(folder);
  std::string name = (folder / "full.Qrv").string();

  SilentPlatform platform;
  writeSampleLibrary(platform, unsyncedFileSystem(), name, count);
  return made.emplace(count, name).first->second;
}

// All variety comes from one generator, so the text depends only on count and seed. Each draw
// moves the generator on: a draw added, removed or moved changes everything after it, and times
// taken before and after such a change are no longer for the same input.
std::string makeCitations(unsigned count, unsigned seed) {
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
  // The short form goes into the TA and SO lines, the full title into JT.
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
  // Gives 0 to n - 1; n must not be 0. The sequence of mt19937 is fixed by the C++ standard while
  // that of the library's distributions is not, so taking the remainder gives the same picks with
  // every standard library.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto sentence = [&](std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
      if (i) text += ' ';
      text += kWords[pick(std::size(kWords))];
    }
    // The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does not
    // accept. In the "C" locale such bytes come back unchanged, so the first letter of "β-cells"
    // is not torn apart.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
  };

  std::string out;
  // Room for about 2,200 bytes a record, 22 MB for 10,000, so that the string is seldom moved as
  // it grows.
  out.reserve(count * 2200u);
  for (unsigned n = 1; n <= count; ++n) {
    // An empty line separates records; none stands before the first.
    if (n > 1) out += "\n";
    // The years run from 1950 to 2024. The same year is used for all the dates below except the
    // fixed LR one.
    const unsigned year = 1950 + pick(75);
    const auto& journal = kJournals[pick(std::size(kJournals))];
    const unsigned volume = 1 + pick(400), issue = 1 + pick(24), page = 1 + pick(9000);
    out += "PMID- " + std::to_string(10000000 + n) + "\nOWN - NLM\nSTAT- MEDLINE\n";
    out += "DCOM- " + std::to_string(year) + "0719\nLR  - 20231203\n";
    out += "IS  - 1091-6490 (Electronic)\nIS  - 0027-8424 (Linking)\n";
    out += "VI  - " + std::to_string(volume) + "\nIP  - " + std::to_string(issue) + "\n";
    out += "DP  - " + std::to_string(year) + " Mar\n";
    tagged(out, "TI  - ", sentence(10 + pick(14)));
    // The last page is written in short form: page 4523 gives 23 + 10, so "4523-33". The SO line
    // repeats the same range and has to be changed along with this one.
    out += "PG  - " + std::to_string(page) + "-" + std::to_string(page % 100 + 10) + "\n";
    out += "LID - 10.1000/example." + std::to_string(n) + " [doi]\n";
    std::string abstract;
    for (int s = 0; s < 6; ++s) {
      if (s) abstract += ' ';
      abstract += sentence(10 + pick(8));
    }
    tagged(out, "AB  - ", abstract);
    // Three to eight authors, of whom the first two get an affiliation. Surnames are drawn
    // independently, so one can come up twice in a record, as can a heading below.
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

// The folder is made by the first call; later calls return the same path.
std::filesystem::path benchFolder() {
  static const auto folder = [] {
    auto made = std::filesystem::temp_directory_path() /
                ("quorvex-bench-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  // Made after `folder`, and statics are destroyed in reverse order, so the path still exists when
  // this destructor reads it. Swapping the two would break that.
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
  // The variable counts only for 10,000 citations, and an empty value is the same as none.
  const char* named = std::getenv("QUORVEX_MEDLINE_FILE");
  std::string path = count == 10000 && named && *named
                         ? std::string(named)
                         : (benchFolder() / ("pubmed-" + std::to_string(count) + ".txt")).string();
  // A file already there is used as it is, whatever it holds, so a file of real citations can be
  // measured by naming it.
  if (!std::filesystem::exists(path)) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // caller can open the path.
    std::ofstream(path, std::ios::binary) << makeCitations(count);
  }
  return path;
}

// Fills the list with all the numbers from 1 to the database's count, in order, and collects each
// line through lineSink instead of printing it.
std::optional<std::string> qrvexList(Platform& platform, const std::string& database) {
  ReferenceDatabase db(platform);
  if (db.makeForExisting(database, Access::Read) != OPEN_OK) return std::nullopt;
  CoreState state;
  ReferenceList list(state, platform, db);
  list.dbNums = std::make_unique<DbNums>();
  list.dbNums->reserve(db.count());
  for (unsigned n = 1; n <= db.count(); ++n) list.dbNums->add(static_cast<std::int32_t>(n));
  std::string out;
  // One byte more per line for the line feed. Letters that need several bytes in UTF-8 can take
  // more than this, and the string then grows.
  out.reserve(std::size_t{db.count()} * (kListLineLength + 1));
  // The sink writes into the local `out` and must be in place before ViewReferencesBy, which
  // delivers the lines.
  list.lineSink = [&out](std::string_view line) {
    appendAnsiAsUtf8(out, line);
    out += '\n';
  };
  list.ViewReferencesBy(CM_VIEWNUMBER, VR_GIVEN, true);
  return out;
}

// Goes the way of qrvexList, but gives the window a matcher made from the settings instead of a
// list of numbers. The field and text must be set before the matcher is built from them.
std::optional<std::string> qrvexSearch(Platform& platform, const std::string& database,
                                       std::string_view text) {
  ReferenceDatabase db(platform);
  if (db.makeForExisting(database, Access::Read) != OPEN_OK) return std::nullopt;
  SearchState settings;
  settings.searchField = SEARCH_ANY_FIELD;
  settings.searchText = std::string(text);
  CoreState state;
  ReferenceList window(state, platform, db);
  window.matchesTexts = SearchMatcher(settings);
  std::string out;
  window.lineSink = [&out](std::string_view line) {
    appendAnsiAsUtf8(out, line);
    out += '\n';
  };
  window.ViewReferencesBy(CM_VIEWNUMBER, VR_SEARCH, true);
  return out;
}

// Only the new pair goes through databaseFiles; the MEDLINE file is read through the system's own
// file system. A caller can so leave out the syncing of the database without changing how the
// input is read.
std::optional<unsigned> qrvexImport(Platform& platform, FileSystem& databaseFiles,
                                    const std::string& database, const std::string& medlineFile) {
  ReferenceDatabase db(platform, databaseFiles);
  if (db.makeForNew(database) != 0) return std::nullopt;
  FormatState state;
  state.importFileName = medlineFile;
  state.options.setMedlineVariant(1);
  ReferenceList window(state, platform, db);
  // The window starts with an empty list of numbers, as the database is new.
  window.dbNums = std::make_unique<DbNums>();
  MedlineImport import(state, platform, systemFileSystem(), db, window);
  // Any other end counts as a failure, and no number of references is reported for it.
  if (import.run() != ImportResult::Finished) return std::nullopt;
  return import.referencesAdded();
}

// Does not throw when a file cannot be opened or mapped: its pointer stays null and ok() is false.
// Callers must ask ok() before using count() or texts().
MappedPair::MappedPair(const std::string& referenceFile) {
  auto map = [](const std::string& name, std::size_t& size) -> const std::uint8_t* {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* at = MAP_FAILED;
    // mmap refuses a length of 0, so an empty file is treated like one that cannot be opened.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      size = static_cast<std::size_t>(st.st_size);
      // The mapping outlives the descriptor, which can therefore be closed at once.
      at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    return at == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(at);
  };
  std::string keyFile = referenceFile;
  // The key file differs in the last letter only: "full.Qrv" becomes "full.Qrk". The name must not
  // be empty.
  keyFile.back() = 'k';
  reference_ = map(referenceFile, referenceSize_);
  key_ = map(keyFile, keySize_);
  // The count is a 16-bit little-endian number at byte 31; a file under 100 bytes leaves it at 0.
  if (reference_ && referenceSize_ >= 100) count_ = le::get16(reference_ + 31);
  // The key file holds four bytes per reference after its first 100, so 65,535 references need
  // 262,240 bytes. With a shorter file the count becomes 0, and a walk up to count() reads nothing
  // past the end.
  if (key_ && keySize_ < 100 + 4 * std::size_t{count_}) count_ = 0;
}

MappedPair::~MappedPair() {
  if (reference_) ::munmap(const_cast<std::uint8_t*>(reference_), referenceSize_);
  if (key_) ::munmap(const_cast<std::uint8_t*>(key_), keySize_);
}

// n runs from 1 to count(). The views point into the mapping, so they must not be used after the
// MappedPair is gone. When the result is false some of `out` may already be filled and must be
// ignored.
bool MappedPair::texts(unsigned n, std::string_view (&out)[10]) const {
  // Reference 1 has its record's position at byte 100 of the key file, reference 3 at byte 108.
  const std::uint32_t at = le::get32(key_ + 100 + 4 * (n - 1));
  if (at + 15 > referenceSize_) return false;
  const std::uint8_t* record = reference_ + at;
  const char* text = reinterpret_cast<const char*>(record) + 15;
  // Bytes 4 to 12 of the record give the lengths of the first nine texts, which follow each other
  // from byte 15. A length includes one closing byte, left out of the view. Lengths 6, 0 and 3
  // give five bytes at 15, an empty text, and two bytes at 21.
  for (int i = 0; i < 9; ++i) {
    const std::size_t length = record[4 + i];
    out[i] = std::string_view(text, length > 0 ? length - 1 : 0);
    text += length;
  }
  // The loop only adds up lengths and does not read the texts, so one check here covers all nine:
  // if they reach the end of the file or pass it, the record is not whole.
  const char* end = reinterpret_cast<const char*>(reference_) + referenceSize_;
  if (text >= end) return false;
  // The tenth text has no stored length: it runs to a zero byte, or to the end of the file if none
  // comes.
  out[9] = std::string_view(text, ::strnlen(text, static_cast<std::size_t>(end - text)));
  return true;
}

namespace {

// Remembers the time of every run as it is printed.
class FloorReporter final : public benchmark::ConsoleReporter {
 public:
  // Keyed by run name, which is the same for a run and for its median.
  std::map<std::string, double> milliseconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With --benchmark_repetitions, the median of the repetitions stands for them.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Means, deviations and other aggregates would overwrite the time under the same name, so
      // only the median passes; runs that ended in an error are left out.
      if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
      if (!median && medians_.count(run.run_name.str())) continue;
      // The time of one iteration, in the unit the benchmark chose; a run of 2.5 s is kept as
      // 2500.
      double ms = run.GetAdjustedRealTime();
      switch (run.time_unit) {
        case benchmark::kNanosecond: ms /= 1e6; break;
        case benchmark::kMicrosecond: ms /= 1e3; break;
        case benchmark::kMillisecond: break;
        case benchmark::kSecond: ms *= 1e3; break;
      }
      if (median) medians_.insert(run.run_name.str());
      milliseconds[run.run_name.str()] = ms;
    }
  }

 private:
  std::set<std::string> medians_;
};

// Runs the benchmarks the command line names; the time of each in milliseconds, or nullopt when
// the command line is wrong.
std::optional<std::map<std::string, double>> runAll(int argc, char** argv) {
  // Takes the options it knows out of argv, so what the next call finds left over is a mistake.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return std::move(reporter.milliseconds);
}

}  // namespace

int runComparisons(int argc, char** argv, const std::vector<FloorGoal>& goals,
                   std::string_view heading, std::string_view against) {
  const std::optional<std::map<std::string, double>> times = runAll(argc, argv);
  if (!times) return 1;
  bool printed = false;
  for (const FloorGoal& goal : goals) {
    auto measured = times->find(goal.measured);
    auto floor = times->find(goal.floor);
    // A goal is passed over unless both its benchmarks ran, so a run narrowed by a filter prints
    // just the pairs it has.
    if (measured == times->end() || floor == times->end()) continue;
    // The heading waits for the first goal with times and is left out if there is none. A
    // string_view need not end in a zero byte, hence the printed length.
    if (!printed) std::printf("\n%.*s\n", static_cast<int>(heading.size()), heading.data());
    printed = true;
    const double ratio = measured->second / floor->second;
    std::printf("  %-34s %8.1f ms %.*s %7.1f ms: %4.2f x (goal: at most %g x)%s\n",
                goal.what.c_str(), measured->second, static_cast<int>(against.size()),
                against.data(), floor->second, ratio, goal.most,
                ratio <= goal.most ? "" : "  MISSED");
  }
  // A missed goal is only marked in the output; the status is 1 for a wrong command line alone.
  return 0;
}

int runAgainstFloors(int argc, char** argv, const std::vector<FloorGoal>& goals) {
  return runComparisons(argc, argv, goals, "Against the floor (a plain walk of the same files):",
                        "against a floor of");
}

int runAgainstTimes(int argc, char** argv, const std::vector<TimeGoal>& goals) {
  const std::optional<std::map<std::string, double>> times = runAll(argc, argv);
  if (!times) return 1;
  bool printed = false;
  for (const TimeGoal& goal : goals) {
    auto measured = times->find(goal.measured);
    if (measured == times->end()) continue;
    if (!printed) std::printf("\nAgainst the goals:\n");
    printed = true;
    // The goal is strict: exactly 1000 ms misses a goal of 1000, while a ratio equal to its goal
    // in runComparisons passes.
    std::printf("  %-46s %8.1f ms (goal: under %g ms)%s\n", goal.what.c_str(), measured->second,
                goal.milliseconds, measured->second < goal.milliseconds ? "" : "  MISSED");
  }
  return 0;
}

// The line is 76 characters: 65 in the four columns, five digits, and six for the first blank, the
// bars and the line feed. p must have room for kFloorListLineMost bytes, and bytes just past the
// returned end may be overwritten.
char* writeFloorListLine(char* p, unsigned n, const std::string_view (&texts)[10]) {
  struct Utf8 {
    unsigned char length;
    char bytes[3];
  };
  // Built on the first call. Each code page 437 byte goes through Windows-1252 to UTF-8, where no
  // character of that page needs more than three bytes, so it fits `bytes`.
  static const auto utf8 = [] {
    std::array<Utf8, 256> table{};
    for (int c = 0; c < 256; ++c) {
      std::string u =
          ansiToUtf8(std::string(1, static_cast<char>(oemToAnsi(static_cast<unsigned char>(c)))));
      table[c].length = static_cast<unsigned char>(u.size());
      u.copy(table[c].bytes, u.size());
    }
    return table;
  }();
  // Cuts and pads by stored bytes, one per character, not by the bytes written: "Müller" in 18
  // columns becomes seven bytes and 12 blanks.
  auto column = [&](std::string_view text, std::size_t width) {
    const std::size_t used = std::min(text.size(), width);
    for (std::size_t i = 0; i < used; ++i) {
      const Utf8& u = utf8[static_cast<unsigned char>(text[i])];
      // Copies three bytes whatever the length, which spares a copy of varying size; p moves on by
      // the true length, and what is written next covers the surplus.
      std::memcpy(p, u.bytes, 3);
      p += u.length;
    }
    std::memset(p, ' ', width - used);
    p += width - used;
  };
  *p++ = ' ';
  // Five digits with leading zeros: 42 becomes 00042, and 65,535 just fits.
  for (unsigned d = 10000, v = n; d > 0; d /= 10) *p++ = static_cast<char>('0' + v / d % 10);
  *p++ = '|';
  // The columns are not in stored order: texts 1, 5, 2 and 0 are shown, and the other six are not.
  column(texts[1], 18);
  *p++ = '|';
  column(texts[5], 4);
  *p++ = '|';
  column(texts[2], 13);
  *p++ = '|';
  column(texts[0], 30);
  *p++ = '\n';
  return p;
}

}  // namespace quorvex::bench
