// The bytes of a MEDLINE file as the reader takes them: which character set the file is in, its
// lines, and each line in Windows-1252.
//
// A MEDLINE file from a DOS program is in code page 437; one from a literature database today
// ("MEDLINE" or "PubMed" text format) is in UTF-8. A file is read as UTF-8 up to the first line
// the reader takes that is not UTF-8, and from that line on as code page 437. (Text in code page
// 437 is well-formed UTF-8 only when each of its accented letters follows one of the
// box-drawing characters.) A line that is damaged UTF-8 still counts as UTF-8, its faulty bytes
// becoming "?": one that holds more well-formed sequences of several bytes than faulty bytes,
// or whose one fault is a sequence cut short at its end right after a blank (as a writer that
// cuts an initial out of a name leaves it). A UTF-8 byte order mark at the start of the file is
// not part of its first line.
//
// From UTF-8, a character Windows-1252 lacks is mapped as every import maps it (ImportedText.h):
// a Latin letter keeps the marks the code page has and loses the others (Ł ł ő č ș become
// L l o c s), a Greek letter is spelled out (α becomes alpha, Δ Delta; μ becomes the micro sign
// µ), dashes, minus signs and the various spaces become "-" and " ", ≤ and ≥ become "<=" and
// ">=", combining marks that join no letter, zero-width and other format characters and C1
// controls are left out, and any other character becomes "?".
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

enum class MedlineEncoding { CodePage437, Utf8 };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The character set of a file's lines as they are taken one after another.
class MedlineDecoder {
 public:
  explicit MedlineDecoder(MedlineEncoding encoding = MedlineEncoding::Utf8) : encoding_(encoding) {}
  // A line in Windows-1252: the line itself when it is ASCII, otherwise scratch, which holds
  // it converted. From the first line that is not well-formed UTF-8 on, lines are read as code
  // page 437.
  std::string_view toAnsi(std::string_view line, std::string& scratch) {
    bool mayHoldControls;
    return toAnsi(line, scratch, mayHoldControls);
  }
  // The same, and mayHoldControls tells whether the line in Windows-1252 may hold a control
  // character; when it is false, it holds none.
  std::string_view toAnsi(std::string_view line, std::string& scratch, bool& mayHoldControls);
  MedlineEncoding encoding() const { return encoding_; }

 private:
  MedlineEncoding encoding_ = MedlineEncoding::Utf8;
};

// Which byte ends the lines of a file, told by its start: LF, unless three CRs alone (not
// before a LF) come before any LF, as in the files of old Macintosh programs, where it is CR.
// The bytes come in pieces of any size, from the start of the file.
class LineEndChoice {
 public:
  // Looks at the next bytes; true once the choice is made (by these bytes or earlier ones).
  bool look(std::string_view bytes);
  bool chosen() const { return chosen_; }
  char lineEnd() const { return lineEnd_; }
  // The choice made elsewhere, for bytes that do not start at the file's start.
  void decide(char lineEnd) {
    chosen_ = true;
    lineEnd_ = lineEnd;
  }

 private:
  int loneCarriageReturns_ = 0;
  bool pendingCarriageReturn_ = false;  // the bytes so far end in a CR
  bool chosen_ = false;
  char lineEnd_ = '\n';
};

// Cuts bytes into lines as a text-mode stream reads them: a line ends at a line feed, which is
// not part of it, and a carriage return right before the line feed goes too. A file whose lines
// end in a carriage return alone, as old Macintosh programs wrote them (three such before any
// line feed), has its lines end at carriage returns instead. A last line without a line end is
// a line. A line longer than kLongestLine characters keeps its first
// kLongestLine; no field could take more of it. The bytes come in pieces of any size:
//
//   splitter.feed(piece);
//   for (std::string_view line; splitter.next(line);) ...   // the lines the piece ends
//   ...
//   if (splitter.finish(line)) ...                           // a last line without a line feed
class LineSplitter {
 public:
  static constexpr std::size_t kLongestLine = 64 * 1024;

  // Takes the next piece; the lines it ends come from next(). The piece must outlive them.
  void feed(std::string_view bytes);
  // The file's line end, as LineEndChoice told it of bytes this splitter may not have seen yet
  // (or not at all, when it starts inside the file); the next feed goes by it.
  void useLineEnd(char lineEnd);
  // The next line the pieces fed so far end; false when the piece is used up (the start of a
  // line it holds is kept for the next piece). The line lasts until the next call.
  bool next(std::string_view& line) {
    if (!queued_.empty()) return queuedLine(line);
    while (newlines_ == 0) {
      if (!nextBlock()) return false;
    }
    const std::size_t end = block_ + static_cast<std::size_t>(std::countr_zero(newlines_));
    newlines_ &= newlines_ - 1;
    if (!line_.empty() || pendingCarriageReturn_) return joined(end, line);
    // The whole line lies in this piece: handed on where it is.
    const std::size_t length = end - cursor_;
    line = std::string_view(piece_ + cursor_, std::min(length, kLongestLine));
    if (length > 0 && length <= kLongestLine && piece_[end - 1] == '\r') line.remove_suffix(1);
    cursor_ = end + 1;
    return true;
  }
  // The last line, when the bytes did not end with a line feed.
  bool finish(std::string_view& line);
  // The bytes fed up to the end of the last line handed on.
  std::uint64_t position() const { return consumed_ + cursor_; }

 private:
  // The piece is looked at in blocks of this many bytes, each held as a mask of its line feeds.
  static constexpr std::size_t kBlock = 64;

  bool nextBlock();
  bool joined(std::size_t end, std::string_view& line);
  void append(std::string_view part);
  void chooseLineEnd();
  void endLinesAtCarriageReturns();
  bool queuedLine(std::string_view& line);

  const char* piece_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cursor_ = 0;      // where the next line begins in the piece
  std::size_t block_ = 0;       // the block that newlines_ describes
  std::size_t nextBlock_ = 0;   // the block to look at next
  std::uint64_t newlines_ = 0;  // the line feeds of the block not yet handed on, one bit each
  std::uint64_t consumed_ = 0;  // the bytes of the pieces before this one
  std::string line_;            // the start of a line that a piece began
  std::string held_;            // a line put together from pieces, as handed on
  bool pendingCarriageReturn_ = false;  // the line so far ends in a CR that a LF may drop
  // Which byte ends lines: LF, until the start of the file shows CR alone does.
  char lineEnd_ = '\n';
  LineEndChoice choice_;
  std::vector<std::string> queued_;   // whole lines held back when the choice fell on CR
  std::size_t nextQueued_ = 0;
};

// The lenient conversion of a text that must be well-formed UTF-8: appends it to out in
// Windows-1252, characters the code page lacks mapped as described above, the line's own white
// space and control characters kept; false, with out as it was, when it is not well-formed.
bool appendWellFormedUtf8AsNearestAnsi(std::string_view utf8, std::string& out);

}  // namespace quorvex
