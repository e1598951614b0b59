/*
 * Recognizes citation codes in manuscript bytes and cuts a file into chunks that keep those codes
 * whole. The search hands each left brace to the single-position test, which alone decides what
 * counts as a code. The chunk reader refills one buffer from the file and lets the cutting rule
 * decide how much of each piece is taken; the rest opens the next piece.
 */
#include "output/CitationCodes.h"

#include <cstring>

#include "core/TextHelpers.h"

namespace quorvex {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// A code begins with its left brace, Q and number sign.
constexpr std::size_t kCodeOpening = 3;

}  // namespace

std::optional<CitationCode> citationCodeAt(std::string_view text) {
  if (text.size() < kCodeOpening + 1 || text[0] != '{' || (text[1] | 0x20) != 'q' ||
      text[2] != '#') {
    return std::nullopt;
  }
  // At most 17 characters follow the opening, so a right brace at index 16 gives the longest
  // length, 3 + 16 + 1 = 20.
  std::string_view window = text.substr(kCodeOpening, kLongestCode - kCodeOpening);
  std::size_t right = window.find('}');
  if (right == std::string_view::npos) return std::nullopt;
  return CitationCode{kCodeOpening + right + 1, leadingNumber16(window.substr(0, right))};
}

std::size_t findCitationCode(std::string_view text, std::size_t from, CitationCode& code) {
  while (from < text.size()) {
    const void* brace = std::memchr(text.data() + from, '{', text.size() - from);
    if (!brace) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(brace) - text.data());
    if (auto found = citationCodeAt(text.substr(at))) {
      code = *found;
      return at;
    }
    // Resuming just one byte on lets "{{Q#1}" fail at 0 and match at 1.
    from = at + 1;
  }
  return std::string_view::npos;
}

std::size_t chunkTaken(std::string_view chunk) {
  if (chunk.size() < kManuscriptChunk) return chunk.size();
  // The last 19 bytes: fewer than 20 from the brace to the chunk's end.
  std::size_t from = chunk.size() - (kLongestCode - 1);
  std::size_t right = chunk.rfind('}');
  // In 512 bytes the tail starts at 493. With a right brace at 505 the search for a left one
  // starts at 506; with none, a left brace at 500 leaves 12 bytes for the next chunk.
  if (right != std::string_view::npos && right >= from) from = right + 1;
  std::size_t left = chunk.find('{', from);
  return left == std::string_view::npos ? chunk.size() : left;
}

ManuscriptChunks::ManuscriptChunks(File& file, std::uint64_t start) : file_(file) {
  buffer_.resize(kBlock);
  if (!file_.seek(start)) atEnd_ = failed_ = true;
}

bool ManuscriptChunks::fill() {
  // Keep what is left at the front and read behind it.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (!atEnd_ && end_ < buffer_.size()) {
    std::ptrdiff_t got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) failed_ = true;
    if (got <= 0) {
      atEnd_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(got);
  }
  return end_ > begin_;
}

ManuscriptChunks::Chunk ManuscriptChunks::next() {
  if (end_ - begin_ < kManuscriptChunk && !atEnd_) fill();
  std::size_t size = std::min(kManuscriptChunk, end_ - begin_);
  std::string_view read(buffer_.data() + begin_, size);
  // Fullness comes from the size before the cut, so a shortened chunk still counts as full.
  Chunk chunk{read.substr(0, chunkTaken(read)), size == kManuscriptChunk};
  begin_ += chunk.bytes.size();
  return chunk;
}

}  // namespace quorvex
