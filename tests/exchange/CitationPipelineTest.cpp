// Citations read on several threads come out exactly as one reader gives them, line by line:
// the same citations in the file's order, with the positions and ends an import reports, however
// small the pieces the file is cut into, however it is fed, and on however many threads (none
// but the caller's among them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/CitationPipeline.h"
#include "support/MixedMedlineFile.h"

namespace quorvex {
namespace {

struct Got {
  std::string fields;
  std::uint64_t position;
  CitationEnd end;
  bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Got& got) {
  return out << "{" << got.fields << " @" << got.position << " end "
             << static_cast<int>(got.end) << "}";
}

// The fields as an import stores them: without trailing blanks, but for the type code.
std::string fieldsOf(const ReferenceRecord& ref) {
  std::string all;
  for (char letter : fieldLetters) {
    std::string_view text = ref.text(letter);
    if (letter != 'C') {
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    all += letter;
    all += '=';
    all += text;
    all += '|';
  }
  return all;
}

// One reader, line by line. Without the end of the file, a last line without a line feed is
// not read, nor is the citation in hand handed on.
std::vector<Got> readAlone(std::string_view bytes, MedlineOptions options, bool toTheEnd = true) {
  ReferenceRecord citation;
  MedlineReader reader(citation, options);
  LineSplitter lines;
  std::vector<Got> got;
  std::uint64_t position = 0;
  CitationEnd end = CitationEnd::Line;
  reader.onCitation = [&] { got.push_back({fieldsOf(citation), position, end}); };
  lines.feed(bytes);
  for (std::string_view line; lines.next(line);) {
    position = lines.position();
    reader.takeLine(line);
  }
  if (toTheEnd) {
    if (std::string_view last; lines.finish(last)) {
      end = CitationEnd::LastLine;
      reader.takeLine(last);
    }
    end = CitationEnd::FileEnd;
    reader.endOfFile();
  }
  return got;
}

// The pipeline, fed `block` bytes at a time while it wants more, as an import feeds it.
std::vector<Got> readOnThreads(std::string_view bytes, CitationPipeline::Settings settings,
                               std::size_t block, bool toTheEnd = true) {
  CitationPipeline pipeline(settings);
  std::vector<Got> got;
  std::size_t fed = 0;
  bool ended = false;
  ReferenceRecord ref;
  for (bool fileEndSeen = false;;) {
    while (!ended && pipeline.wantsMore()) {
      const std::size_t n = std::min(block, bytes.size() - fed);
      if (n == 0) {
        if (toTheEnd) {
          pipeline.endOfFile();
        } else {
          pipeline.endOfReading();
        }
        ended = true;
        break;
      }
      const std::span<char> room = pipeline.room(block);
      std::memcpy(room.data(), bytes.data() + fed, n);
      pipeline.added(n);
      fed += n;
    }
    CitationRun run;
    if (!pipeline.next(run)) {
      EXPECT_EQ(fileEndSeen, toTheEnd);
      break;
    }
    EXPECT_FALSE(fileEndSeen) << "a run after the last";
    fileEndSeen = run.fileEnd;
    CitationRun::Reader citations(run);
    std::uint64_t position;
    for (CitationEnd end; citations.next(ref, position, end);) {
      got.push_back({fieldsOf(ref), position, end});
    }
    pipeline.giveBack(std::move(run));
  }
  return got;
}

const std::string& mixedFile() {
  // Three layouts, every kind of line, a turn to code page 437 two thirds in.
  static const std::string text = test::MixedMedlineFile(29).make(400);
  return text;
}

// Files whose places to cut are odd: a byte order mark right after a blank line (only the
// file's first line loses one), blank lines of blanks, tabs and returns, a CR alone (no blank
// line), no blank line for long, and a last line without a line feed.
std::vector<std::string> oddFiles() {
  std::string together, marks;
  for (int i = 0; i < 60; ++i) {
    together += "TI  - Title " + std::to_string(i) + "\nAU  - Smith J\nSO  - J Biol Chem. 1990;" +
                std::to_string(i) + ":1-2.\n";
    marks += "\xEF\xBB\xBFTI  - Marked " + std::to_string(i) + "\nAU  - Doe J\n" +
             (i % 3 == 0 ? " \t\r\n" : i % 3 == 1 ? "\r\n" : "\n");
  }
  std::string returns;
  for (int i = 0; i < 40; ++i) {
    returns += "TI  - One " + std::to_string(i) + "\r\n" + (i % 2 ? "\r\n" : "\r\r\n") +
               "MH  - Humans\n\t\n\n";
  }
  return {"\xEF\xBB\xBF" "TI  - First\n\n" + marks, together, returns + "TI  - last line",
          "TI  - M\x81ller\n\nTI  - \xC3\xA9t\xC3\xA9\n\n" + together + "\n\n" + marks,
          mixedFile()};
}

TEST(CitationPipeline, ReadsExactlyAsOneReaderDoes) {
  const std::vector<std::string> files = oddFiles();
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string& bytes = files[f];
    const bool big = bytes.size() > 100000;
    for (const MedlineOptions options :
         {MedlineOptions{1, false}, MedlineOptions{2, true}, MedlineOptions{3, false},
          MedlineOptions{3, true}}) {
      const std::vector<Got> want = readAlone(bytes, options);
      ASSERT_FALSE(want.empty());
      for (const std::size_t pieceBytes : {std::size_t{40}, std::size_t{900}, std::size_t{30000}}) {
        for (const std::size_t longest : {pieceBytes, 4 * pieceBytes}) {
          for (const int threads : {0, 1, 4}) {
            for (const std::size_t block : {big ? std::size_t{977} : std::size_t{1},
                                            std::size_t{4096}}) {
              CitationPipeline::Settings settings;
              settings.options = options;
              settings.pieceBytes = pieceBytes;
              settings.longestPiece = longest;
              settings.threads = threads;
              ASSERT_EQ(readOnThreads(bytes, settings, block), want)
                  << "file " << f << " layout " << options.variant << " pieces of " << pieceBytes
                  << " up to " << longest << " on " << threads << " threads, fed " << block;
            }
          }
        }
      }
    }
  }
}

TEST(CitationPipeline, AFileThatCannotBeReadOnGivesWhatItsLinesSoFarEnded) {
  const std::string& bytes = mixedFile();
  for (const std::size_t cut : {std::size_t{0}, std::size_t{5000}, bytes.size() / 2 + 3}) {
    const std::string_view prefix = std::string_view(bytes).substr(0, cut);
    CitationPipeline::Settings settings;
    settings.pieceBytes = 700;
    settings.threads = 3;
    EXPECT_EQ(readOnThreads(prefix, settings, 1000, false), readAlone(prefix, {}, false)) << cut;
  }
}

// The import stops part way: what was fed and not taken goes with the pipeline.
TEST(CitationPipeline, StopsWhereverItIsLeft) {
  const std::string& bytes = mixedFile();
  for (unsigned runs = 0; runs < 6; ++runs) {
    CitationPipeline::Settings settings;
    settings.pieceBytes = 2000;
    settings.threads = 4;
    CitationPipeline pipeline(settings);
    std::size_t fed = 0;
    for (unsigned taken = 0; taken < runs; ++taken) {
      while (fed < bytes.size() && pipeline.wantsMore()) {
        const std::size_t n = std::min<std::size_t>(3000, bytes.size() - fed);
        std::memcpy(pipeline.room(3000).data(), bytes.data() + fed, n);
        pipeline.added(n);
        fed += n;
      }
      CitationRun run;
      ASSERT_TRUE(pipeline.next(run));
    }
  }
}

}  // namespace
}  // namespace quorvex
