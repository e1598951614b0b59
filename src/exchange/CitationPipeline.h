// Reads the citations of a MEDLINE file on several threads at once, for an import that stores
// them one after another, in the file's order, on the thread that feeds the file in.
//
// The file is cut into pieces right after a blank line that a line that is not blank follows:
// there the reader that read the lines before hands on the citation in hand, and a new reader,
// told the character set the lines before were read in, reads on exactly as that one would have
// (MedlineReader::startAfterBlankLine). Each such run of pieces is read on a thread of its own.
// Where a file has no blank line for long, its next piece is cut anywhere and read by the same
// reader after the piece before it. A piece whose reader guessed the character set wrongly (the
// file turned to code page 437 in a piece before it) is read again before its citations are
// handed on, so what comes out is exactly what one reader would give.
//
// The thread that feeds the file reads the piece in front itself when no other thread has come
// to it, so a busy machine makes reading no slower than one reader. Feeding and taking alternate:
//
//   CitationPipeline pipeline(settings);
//   for (;;) {
//     while (!fileDone && pipeline.wantsMore()) {
//       std::span<char> room = pipeline.room(n);     // read up to n bytes into it...
//       pipeline.added(got);                         // ...and say how many came
//       // at the end: pipeline.endOfFile(), or pipeline.endOfReading() when reading failed
//     }
//     CitationRun run;
//     if (!pipeline.next(run)) break;
//     CitationRun::Reader citations(run);            // each citation in turn
//     ...
//   }
//
// Memory stays within a few pieces, however long the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/ReferenceRecord.h"
#include "exchange/MedlineReader.h"
#include "exchange/MedlineText.h"

namespace quorvex {

// What handed a citation on.
enum class CitationEnd : char {
  Line,      // a line that ends with a line feed, after the citation
  LastLine,  // the file's last line, which has none
  FileEnd,   // the end of the file
};

// The citations that one piece of a file ended, as they are to be stored: each field without
// the trailing blanks an import drops (the type code keeps them).
struct CitationRun {
  // For each citation: the position in the file after the last line with a line feed that was
  // taken when it ended (8 bytes), what ended it (1 byte), whether its authors were shortened
  // (1 byte), then every field in fieldLetters order as a 2-byte length and its text.
  std::string bytes;
  bool fileEnd = false;  // the last run of the file

  // Walks a run's citations.
  class Reader {
   public:
    explicit Reader(const CitationRun& run)
        : at_(run.bytes.data()), end_(run.bytes.data() + run.bytes.size()) {}
    // The next citation into ref (cleared first); false after the last.
    bool next(ReferenceRecord& ref, std::uint64_t& position, CitationEnd& end);
    // Of the citation next() gave: its author list ends with "et al" (MedlineReader).
    bool authorsShortened() const { return authorsShortened_; }

   private:
    const char* at_;
    const char* end_;
    bool authorsShortened_ = false;
  };
};

class CitationPipeline {
 public:
  struct Settings {
    MedlineOptions options;
    // A piece is cut at its last blank line once it holds this many bytes...
    std::size_t pieceBytes = 512 * 1024;
    // ...and anywhere once it holds this many without a blank line.
    std::size_t longestPiece = 4 * 512 * 1024;
    // Threads that read beside the caller's; -1: as many as the machine has beside it, at most
    // six; 0: none, the caller's thread reads every piece as it takes it.
    int threads = -1;
  };

  explicit CitationPipeline(Settings settings);
  ~CitationPipeline();
  CitationPipeline(const CitationPipeline&) = delete;
  CitationPipeline& operator=(const CitationPipeline&) = delete;

  // Whether to feed more now: false while enough pieces wait to be read or handed on.
  bool wantsMore();
  // Room for the next n bytes of the file; added() then says how many of them were filled.
  std::span<char> room(std::size_t n);
  void added(std::size_t n);
  // The file ends here.
  void endOfFile();
  // Nothing more can be read of the file: the lines fed so far are read, a last line without a
  // line feed is not, and no citation is handed on at the end.
  void endOfReading();

  // The citations of the next piece in the file's order, waiting until they are read; false
  // when no piece that was fed is left. An exception a reading thread met comes out here.
  bool next(CitationRun& run);
  // A run handed on, back for its buffer to be used again.
  void giveBack(CitationRun run);

 private:
  // One reader going through pieces that follow one another.
  struct Chain {
    Chain(MedlineOptions options, std::uint64_t base, bool fileStart, MedlineEncoding encoding);
    ReferenceRecord citation;
    MedlineReader reader;
    LineSplitter lines;
    std::uint64_t base;      // where in the file the reader started
    MedlineEncoding start;   // the character set it started in
    std::uint64_t position = 0;
    CitationEnd end = CitationEnd::Line;
    CitationRun* out = nullptr;
    std::size_t piecesCut = 0;   // pieces given to it so far
    std::size_t piecesDone = 0;  // of them, the pieces it has read
  };
  struct Piece {
    std::shared_ptr<std::string> buffer;  // its first `length` bytes
    std::size_t length = 0;
    std::uint64_t offset = 0;
    std::shared_ptr<Chain> chain;
    std::size_t indexInChain = 0;
    bool endsChain = false;        // cut right after a blank line, before a line that is not
    std::uint64_t nextLineEnd = 0;  // then the position after that line
    bool fileEnd = false;
    char lineEnd = 0;  // the file's line end, when the bytes cut so far told it
    enum class State { Waiting, Reading, Done } state = State::Waiting;
    unsigned version = 0;  // raised when the piece is to be read again
    CitationRun run;
    MedlineEncoding endEncoding = MedlineEncoding::Utf8;
  };

  void cutPieces();
  void cut(std::size_t length, bool endsChain, std::uint64_t nextLineEnd, bool fileEnd);
  std::shared_ptr<Chain> newChain(std::uint64_t base, MedlineEncoding encoding);
  std::shared_ptr<Piece> takeable();
  void readAgainFromFront();
  void work();
  void readPiece(std::unique_lock<std::mutex>& hold, const std::shared_ptr<Piece>& piece);
  static void read(Chain& chain, std::string_view bytes, bool fileEnd, bool endsChain,
                   std::uint64_t nextLineEnd, char lineEnd);

  const Settings settings_;
  std::size_t mostPieces_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Piece>> pieces_;  // in the file's order, not handed on yet
  // The bytes after the last piece cut: the first assembled_ of a buffer that is never made
  // smaller, so that it is filled only once.
  std::string assembling_;
  std::size_t assembled_ = 0;
  std::uint64_t assemblingOffset_ = 0;
  std::shared_ptr<Chain> lastChain_;   // the chain of the last piece cut
  bool nextStartsChain_ = true;        // the last piece cut ended its chain
  LineEndChoice lineEnds_;             // which byte ends the lines, once the file's start tells
  MedlineEncoding guess_ = MedlineEncoding::Utf8;    // for the pieces cut from now on
  MedlineEncoding handedOn_ = MedlineEncoding::Utf8;  // after the last piece handed on
  std::vector<std::string> spareBuffers_;
  std::vector<std::string> spareRuns_;
  std::exception_ptr failure_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorvex
