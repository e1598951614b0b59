#include "exchange/MedlineText.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CodePage.h"
#include "exchange/ImportedText.h"

namespace quorvex {
namespace {

// What a line holds: bytes of 0x80 and above, and ASCII control characters (below 0x20, and
// 0x7F). Sixteen bytes at a time where the machine can.
struct LineBytes {
  bool high = false;
  bool control = false;
};

LineBytes lookAt(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  LineBytes found;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    int high = 0, control = 0;
    auto look = [&](const unsigned char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      high |= _mm_movemask_epi8(bytes);
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
      control |= _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(bytes, del)));
    };
    for (; i + 16 <= n; i += 16) look(p + i);
    if (i < n) look(p + n - 16);  // the last bytes, looked at again where they overlap
    found.high = high != 0;
    found.control = control != 0;
    return found;
  }
#endif
  // Eight bytes at a time: a byte of 0x80 or more has its high bit set; (w - 0x20) & ~w sets the
  // high bit of a byte below 0x20 (a borrow only reaches the bytes above one that is), and
  // (v - 1) & ~v that of a zero byte of v = w ^ 0x7F..., a byte of 0x7F.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t high = 0, control = 0;
  auto look = [&](const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    const std::uint64_t del = word ^ (0x7F * kOnes);
    high |= word;
    control |= ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del);
  };
  if (n >= 8) {
    for (; i + 8 <= n; i += 8) look(p + i);
    if (i < n) look(p + n - 8);
    found.high = (high & kHigh) != 0;
    found.control = (control & kHigh) != 0;
    return found;
  }
  for (; i < n; ++i) {
    found.high |= p[i] >= 0x80;
    found.control |= p[i] < 0x20 || p[i] == 0x7F;
  }
  return found;
}

// The length of the run of ASCII at the start of text.
std::size_t asciiRun(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (const int high = _mm_movemask_epi8(bytes); high != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
    }
  }
#endif
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool LineEndChoice::look(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size() && !chosen_; ++i) {
    const char c = bytes[i];
    if (pendingCarriageReturn_) {
      pendingCarriageReturn_ = false;
      if (c == '\n') {
        chosen_ = true;  // CR LF
        break;
      }
      if (++loneCarriageReturns_ == 3) {
        chosen_ = true;
        lineEnd_ = '\r';
        break;
      }
    }
    if (c == '\n') chosen_ = true;
    if (c == '\r') pendingCarriageReturn_ = true;
  }
  return chosen_;
}

void LineSplitter::useLineEnd(char lineEnd) {
  if (choice_.chosen()) return;
  choice_.decide(lineEnd);
  if (lineEnd == '\r') endLinesAtCarriageReturns();
}

// Looks at the start of the file until it shows which byte ends lines.
void LineSplitter::chooseLineEnd() {
  if (choice_.look(std::string_view(piece_, size_)) && choice_.lineEnd() == '\r') {
    endLinesAtCarriageReturns();
  }
}

// From now on CRs end lines; what was held back of the earlier pieces is cut at its CRs.
void LineSplitter::endLinesAtCarriageReturns() {
  lineEnd_ = '\r';
  if (pendingCarriageReturn_) {
    pendingCarriageReturn_ = false;
    line_.push_back('\r');
  }
  std::size_t start = 0;
  for (std::size_t at; (at = line_.find('\r', start)) != std::string::npos; start = at + 1) {
    queued_.emplace_back(line_, start, at - start);
  }
  line_.erase(0, start);
}

bool LineSplitter::queuedLine(std::string_view& line) {
  held_ = std::move(queued_[nextQueued_]);
  if (++nextQueued_ == queued_.size()) {
    queued_.clear();
    nextQueued_ = 0;
  }
  line = held_;
  return true;
}

void LineSplitter::append(std::string_view part) {
  if (part.empty()) return;
  if (pendingCarriageReturn_) {
    // The CR was not followed by a line feed: it is part of the line.
    pendingCarriageReturn_ = false;
    if (line_.size() < kLongestLine) line_.push_back('\r');
  }
  if (part.back() == '\r') {
    pendingCarriageReturn_ = true;
    part.remove_suffix(1);
  }
  if (line_.size() < kLongestLine) {
    line_.append(part.substr(0, kLongestLine - line_.size()));
  }
}

void LineSplitter::feed(std::string_view bytes) {
  consumed_ += cursor_;
  piece_ = bytes.data();
  size_ = bytes.size();
  cursor_ = block_ = nextBlock_ = 0;
  newlines_ = 0;
  if (!choice_.chosen()) chooseLineEnd();
}

// Finds the line feeds of the next block; false when the piece is used up, its last bytes kept
// as the start of a line.
bool LineSplitter::nextBlock() {
  if (nextBlock_ >= size_) {
    if (cursor_ < size_) {
      append(std::string_view(piece_ + cursor_, size_ - cursor_));
      cursor_ = size_;
    }
    return false;
  }
  block_ = nextBlock_;
  const char* p = piece_ + block_;
  const std::size_t n = std::min(kBlock, size_ - block_);
  nextBlock_ += n;
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  if (n == kBlock) {
    const __m128i feed = _mm_set1_epi8(lineEnd_);
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
      mask |= std::uint64_t{bits} << (16 * k);
    }
    newlines_ = mask;
    return true;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) mask |= std::uint64_t{p[i] == lineEnd_} << i;
  newlines_ = mask;
  return true;
}

// A line that began in an earlier piece, or after a CR that ended one, ends at end.
bool LineSplitter::joined(std::size_t end, std::string_view& line) {
  append(std::string_view(piece_ + cursor_, end - cursor_));
  pendingCarriageReturn_ = false;
  held_ = std::move(line_);
  line_.clear();
  line = held_;
  cursor_ = end + 1;
  return true;
}

bool LineSplitter::finish(std::string_view& line) {
  if (!queued_.empty()) return queuedLine(line);
  if (pendingCarriageReturn_) {
    pendingCarriageReturn_ = false;
    if (line_.size() < kLongestLine) line_.push_back('\r');
  }
  if (line_.empty()) return false;
  held_ = std::move(line_);
  line_.clear();
  line = held_;
  return true;
}

bool appendWellFormedUtf8AsNearestAnsi(std::string_view utf8, std::string& out) {
  const std::size_t start = out.size();
  while (!utf8.empty()) {
    // A run of ASCII goes over as it is.
    const std::size_t ascii = asciiRun(utf8);
    out.append(utf8.substr(0, ascii));
    utf8.remove_prefix(ascii);
    if (utf8.empty()) break;
    DecodedCharacter decoded = decodeUtf8(utf8);
    if (decoded.length == 0) {
      out.resize(start);
      return false;
    }
    utf8.remove_prefix(decoded.length);
    // Mapped as every import maps what Windows-1252 lacks; the reader sees the line's own white
    // space and control characters.
    CharacterChanges unreported;
    appendCharacterAsAnsi(decoded.cp, out, unreported, false);
  }
  return true;
}

// A line that is UTF-8 for all its faults: it holds more well-formed sequences of several bytes
// than faulty bytes, or its one fault is a sequence cut short at its end right after a blank (a
// writer that cut an initial out of a name: "AU  - Masterly \xD0"). Code page 437 text is
// neither but by chance. Appends it with each faulty byte as "?"; false, out as it was, for any
// other.
bool appendDamagedUtf8AsAnsi(std::string_view utf8, std::string& out) {
  const std::size_t start = out.size();
  std::size_t sequences = 0;
  std::size_t faults = 0, lastFault = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    DecodedCharacter decoded = decodeUtf8(utf8.substr(i));
    if (decoded.length == 0) {
      ++faults;
      lastFault = i;
      out.push_back('?');
      ++i;
      continue;
    }
    if (decoded.length > 1) ++sequences;
    CharacterChanges unreported;
    appendCharacterAsAnsi(decoded.cp, out, unreported, false);
    i += decoded.length;
  }
  const auto lead = static_cast<unsigned char>(utf8.empty() ? 0 : utf8.back());
  const bool cutAtTheEnd = faults == 1 && lastFault == utf8.size() - 1 && lastFault > 0 &&
                           utf8[lastFault - 1] == ' ' && lead >= 0xC2 && lead <= 0xF4;
  if (sequences > faults || cutAtTheEnd) return true;
  out.resize(start);
  return false;
}

std::string_view MedlineDecoder::toAnsi(std::string_view line, std::string& scratch,
                                        bool& mayHoldControls) {
  const LineBytes bytes = lookAt(line);
  // ASCII holds a control character only where the line does; any other line is looked at.
  mayHoldControls = bytes.control || bytes.high;
  if (!bytes.high) return line;
  scratch.clear();
  if (encoding_ == MedlineEncoding::Utf8 && (appendWellFormedUtf8AsNearestAnsi(line, scratch) ||
                                             appendDamagedUtf8AsAnsi(line, scratch))) {
    return scratch;
  }
  encoding_ = MedlineEncoding::CodePage437;
  mayHoldControls = true;
  scratch.assign(line);
  oemToAnsiInPlace(scratch.data(), scratch.size());
  return scratch;
}

}  // namespace quorvex
