#include "exchange/MedlineText.h"

#include <array>
#include <cstring>

#include "core/CodePage.h"
#include "exchange/ImportedText.h"

namespace quorvex {
namespace {

bool isAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

}  // namespace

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

bool LineSplitter::next(std::string_view& line) {
  if (rest_.empty()) return false;
  const void* found = std::memchr(rest_.data(), '\n', rest_.size());
  if (!found) {
    append(rest_);
    position_ += rest_.size();
    rest_ = {};
    return false;
  }
  const auto n = static_cast<std::size_t>(static_cast<const char*>(found) - rest_.data());
  position_ += n + 1;
  if (line_.empty() && !pendingCarriageReturn_) {
    // The whole line lies in this piece: handed on where it is.
    line = rest_.substr(0, std::min(n, kLongestLine));
    if (n > 0 && n <= kLongestLine && rest_[n - 1] == '\r') line.remove_suffix(1);
  } else {
    append(rest_.substr(0, n));
    pendingCarriageReturn_ = false;
    held_ = std::move(line_);
    line_.clear();
    line = held_;
  }
  rest_.remove_prefix(n + 1);
  return true;
}

bool LineSplitter::finish(std::string_view& line) {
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

bool appendUtf8AsAnsi(std::string_view utf8, std::string& out) {
  const std::size_t start = out.size();
  while (!utf8.empty()) {
    // A run of ASCII goes over as it is.
    std::size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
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

std::string_view MedlineDecoder::toAnsi(std::string_view line, std::string& scratch) {
  if (isAscii(line)) return line;
  scratch.clear();
  if (encoding_ == MedlineEncoding::Utf8 && appendUtf8AsAnsi(line, scratch)) return scratch;
  encoding_ = MedlineEncoding::CodePage437;
  scratch.assign(line);
  oemToAnsiInPlace(scratch.data(), scratch.size());
  return scratch;
}

}  // namespace quorvex
