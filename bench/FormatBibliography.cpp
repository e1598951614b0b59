// Bibliographies formatted from a database, as the Create Bibliography command runs them: the
// marked references collected, sorted, read again and formatted to the text file or to the
// WordPerfect file (files that are not synced to the disk, so that the disk's own speed does not
// count). At 10,000 references the target is at least 100,000 references a second. At 65,535
// (the sample library) each run is printed beside its floor -- a plain walk of the mapped files
// in the same order, each reference's fields joined, wrapped at the line width (the text file)
// and written out in the same character codes -- with the goal of at most 3 x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CodePage.h"
#include "core/ReferenceDatabase.h"
#include "format/WordProcessorProfile.h"
#include "output/BibliographyRun.h"

namespace quorvex {
namespace {

constexpr int kWidth = 65, kIndent = 10;

// The run's settings: the built-in template (a style never written), a hanging indent, 65
// columns, pages of 60 lines.
void setUp(OutputState& state, const std::string& path, bool wordPerfect, std::uint8_t sortOrder) {
  state.options.setQuoteCharacter(34);
  state.currentStyle.setSortOrder(sortOrder);
  state.currentStyle.setHangingIndent(kIndent);
  state.currentLayout.setLineWidth(kWidth);
  state.currentLayout.setLinesPerPage(60);
  state.currentLayout.setBibliographyTitle("References");
  state.options.setWordProcessor(WP_WORDPERFECT);
  applyWordProcessor(state);
  auto out = std::filesystem::path(path).parent_path();
  state.textFileName = (out / "bib.txt").string();
  state.wordProcessorFileName = (out / "bib.wp5").string();
  state.toTextFile = !wordPerfect;
  state.toWordProcessorFile = wordPerfect;
  state.toDde = false;
}

// One run, the database opened for reading as qrvex bib opens it; the number formatted.
unsigned runOnce(OutputState& state, bench::SilentPlatform& platform, const std::string& path,
                 const DbNums& marks) {
  ReferenceDatabase db(platform);
  if (db.makeForExisting(path, Access::Read) != OPEN_OK) return 0;
  BibliographyRun run(state, platform, bench::unsyncedFileSystem(), db, marks);
  if (run.runBibliography() != BibliographyResult::Finished) return 0;
  return run.formattedCount();
}

void formatBibliography(benchmark::State& bench, unsigned references, bool wordPerfect,
                        std::uint8_t sortOrder, bool windowProgress = false) {
  const std::string& path = bench::fullDatabase(references);
  bench::SilentPlatform platform;
  platform.answer = MessageAnswer::Yes;  // replace last round's file
  platform.progressHandlesMessages = windowProgress;
  OutputState state;
  setUp(state, path, wordPerfect, sortOrder);
  const DbNums marks = bench::allMarked(references);
  for (auto _ : bench) {
    if (runOnce(state, platform, path, marks) != references) {
      bench.SkipWithError("the run did not finish");
      return;
    }
  }
  bench.counters["references/s"] =
      benchmark::Counter(static_cast<double>(references) * static_cast<double>(bench.iterations()),
                         benchmark::Counter::kIsRate);
  bench.counters["file bytes"] = static_cast<double>(
      std::filesystem::file_size(wordPerfect ? state.wordProcessorFileName : state.textFileName));
}

// The floor: the same references in the same order from the mapped files, each one's fields
// joined as stored and written in 64 KB blocks: cut at spaces into CR LF lines of 65 and then 55
// characters in code page 437, or as one WordPerfect paragraph with the indent codes and every
// character from 0x80 up as WordPerfect's own.
void floorBibliography(benchmark::State& bench, bool wordPerfect, bool sorted) {
  const std::string& path = bench::fullDatabase();
  const WordProcessorProfile profile = *profileOf(WP_WORDPERFECT);
  // Every byte as the WordPerfect file holds it: ASCII as it is, the others as four bytes.
  struct Coded {
    std::uint8_t length;
    char bytes[4];
  };
  std::array<Coded, 256> wp{};
  for (int c = 0; c < 256; ++c) {
    std::string ansi(1, static_cast<char>(oemToAnsi(static_cast<unsigned char>(c))));
    std::string coded;
    appendWordPerfectText(coded, ansi);
    if (c < 0x80) coded = std::string(1, static_cast<char>(c));
    wp[c].length = static_cast<std::uint8_t>(std::min<std::size_t>(coded.size(), 4));
    coded.copy(wp[c].bytes, wp[c].length);
  }
  const std::string out = (std::filesystem::path(path).parent_path() / "floor.out").string();
  std::size_t bytes = 0;
  for (auto _ : bench) {
    bench::MappedPair pair(path);
    std::vector<std::uint16_t> order(pair.count());
    std::string_view texts[10];
    if (sorted) {
      // Keyed by the first 20 characters of the authors, as stored.
      struct Keyed {
        char key[20];
        std::uint8_t length;
        std::uint16_t number;
      };
      std::vector<Keyed> keyed(pair.count());
      for (unsigned n = 1; n <= pair.count(); ++n) {
        pair.texts(n, texts);
        Keyed& k = keyed[n - 1];
        k.length = static_cast<std::uint8_t>(std::min<std::size_t>(texts[1].size(), 20));
        std::memcpy(k.key, texts[1].data(), k.length);
        k.number = static_cast<std::uint16_t>(n);
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::string_view(a.key, a.length) < std::string_view(b.key, b.length);
      });
      for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].number;
    } else {
      for (unsigned n = 1; n <= pair.count(); ++n) order[n - 1] = static_cast<std::uint16_t>(n);
    }

    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Written into a block of 64 KB, with room for the longest line after it.
    std::vector<char> block(64 * 1024 + 16 * 1024);
    char* p = block.data();
    auto put = [&](std::string_view text) {
      std::memcpy(p, text.data(), text.size());
      p += text.size();
    };
    auto flush = [&] {
      const auto n = static_cast<std::size_t>(p - block.data());
      if (::write(fd, block.data(), n) < 0) bench.SkipWithError("cannot write");
      bytes += n;
      p = block.data();
    };
    if (wordPerfect) put(profile.prefix);
    std::string citation;
    for (std::uint16_t n : order) {
      if (!pair.texts(n, texts)) break;
      // The fields the built-in template prints, joined much as it joins them, so that the floor
      // writes about as much as the run.
      citation.clear();
      char number[16];
      citation.append(number,
                      static_cast<std::size_t>(std::snprintf(number, sizeof number, "[#%u]  ", n)));
      static constexpr struct {
        int field;
        const char* after;
      } kJoin[] = {{1, " ("}, {5, ":"},  {6, ") "}, {0, ". "},         {2, " "},
                   {3, ":"},  {4, ", "}, {8, " ("}, {7, ", ed.).  ["}, {9, "]"}};
      for (const auto& join : kJoin) {
        citation.append(texts[join.field]);
        citation += join.after;
      }
      std::string_view rest = citation;
      // A word processor wraps its paragraphs itself, so the run gives it whole ones.
      int width = wordPerfect ? 1199 : kWidth;
      while (!rest.empty()) {
        std::size_t cut = rest.size();
        if (rest.size() > static_cast<std::size_t>(width)) {
          cut = rest.rfind(' ', static_cast<std::size_t>(width));
          if (cut == std::string_view::npos || cut == 0) cut = static_cast<std::size_t>(width);
        }
        std::string_view line = rest.substr(0, cut);
        if (wordPerfect) {
          put(profile.indent);
          for (char c : line) {
            const Coded& coded = wp[static_cast<unsigned char>(c)];
            std::memcpy(p, coded.bytes, 4);
            p += coded.length;
          }
          put(profile.endIndent);
          put(profile.lineEnd);
        } else {
          put(line);
          put("\r\n");
        }
        rest.remove_prefix(std::min(rest.size(), cut + 1));
        width = wordPerfect ? 1199 : kWidth - kIndent;
        if (p >= block.data() + 64 * 1024) flush();
      }
      put(wordPerfect ? std::string_view(profile.lineEnd) : std::string_view("\r\n"));
    }
    flush();
    ::close(fd);
  }
  bench.counters["references/s"] = benchmark::Counter(
      65535.0 * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.counters["file bytes"] =
      static_cast<double>(bytes / std::max<std::size_t>(1, bench.iterations()));
}

void BM_BibliographyToTextFile(benchmark::State& bench) {
  formatBibliography(bench, 10000, false, 0);
}
void BM_BibliographyToWordPerfectFile(benchmark::State& bench) {
  formatBibliography(bench, 10000, true, 0);
}
void BM_BibliographyByAuthorsToTextFile(benchmark::State& bench) {
  formatBibliography(bench, 10000, false, 1);
}
BENCHMARK(BM_BibliographyToTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyToWordPerfectFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BibliographyByAuthorsToTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullInInputOrderToText(benchmark::State& bench) {
  formatBibliography(bench, 65535, false, 0);
}
void BM_FullInInputOrderToWordPerfect(benchmark::State& bench) {
  formatBibliography(bench, 65535, true, 0);
}
void BM_FullByAuthorsToText(benchmark::State& bench) { formatBibliography(bench, 65535, false, 1); }
void BM_FullByAuthorsToWordPerfect(benchmark::State& bench) {
  formatBibliography(bench, 65535, true, 1);
}
// As the desktop program runs it: the progress dialog handles messages, so every read holds the
// pair on its own.
void BM_FullByAuthorsToTextUnderAWindow(benchmark::State& bench) {
  formatBibliography(bench, 65535, false, 1, true);
}
void BM_FloorInInputOrderToText(benchmark::State& bench) { floorBibliography(bench, false, false); }
void BM_FloorInInputOrderToWordPerfect(benchmark::State& bench) {
  floorBibliography(bench, true, false);
}
void BM_FloorByAuthorsToText(benchmark::State& bench) { floorBibliography(bench, false, true); }
void BM_FloorByAuthorsToWordPerfect(benchmark::State& bench) {
  floorBibliography(bench, true, true);
}
BENCHMARK(BM_FullInInputOrderToText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorInInputOrderToText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullInInputOrderToWordPerfect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorInInputOrderToWordPerfect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullByAuthorsToText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorByAuthorsToText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullByAuthorsToWordPerfect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorByAuthorsToWordPerfect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullByAuthorsToTextUnderAWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  return quorvex::bench::runAgainstFloors(
      argc, argv,
      {{"bib in input order, text file", "BM_FullInInputOrderToText/real_time",
        "BM_FloorInInputOrderToText/real_time", 3.0},
       {"bib in input order, WordPerfect", "BM_FullInInputOrderToWordPerfect/real_time",
        "BM_FloorInInputOrderToWordPerfect/real_time", 3.0},
       {"bib by authors, text file", "BM_FullByAuthorsToText/real_time",
        "BM_FloorByAuthorsToText/real_time", 3.0},
       {"bib by authors, WordPerfect", "BM_FullByAuthorsToWordPerfect/real_time",
        "BM_FloorByAuthorsToWordPerfect/real_time", 3.0},
       {"bib by authors, text, desktop", "BM_FullByAuthorsToTextUnderAWindow/real_time",
        "BM_FloorByAuthorsToText/real_time", 3.0}});
}
