#include "output/OutputFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

OutputFile::OutputFile(std::unique_ptr<FileReplacement> replacement, char fileMode)
    : replacement_(std::move(replacement)),
      file_(&replacement_->file()),
      name_(replacement_->name()),
      text_(fileMode == 't') {
  grow(kBlock + 4096);
}

OutputFile::OutputFile(std::unique_ptr<File> file, std::string name, char fileMode)
    : owned_(std::move(file)), file_(owned_.get()), name_(std::move(name)), text_(fileMode == 't') {
  grow(kBlock + 4096);
}

void OutputFile::grow(std::size_t more) {
  const std::size_t capacity = std::max(length_ + more, 2 * capacity_);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (length_ > 0) std::memcpy(larger.get(), buffer_.get(), length_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

void OutputFile::writeConverted(std::string_view text,
                                const std::array<unsigned char, 256>& table) {
  if (failed_ || !file_) return;
  // Room for the text with every byte a line feed become two.
  if (length_ + 2 * text.size() > capacity_) grow(2 * text.size());
  char* out = buffer_.get() + length_;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // Sixteen or eight bytes at a time: as they are while they are ASCII without a line feed, which
  // the table leaves be, otherwise through the table; the last few through the table.
  auto convert = [&](char c) {
    const char converted = static_cast<char>(table[static_cast<unsigned char>(c)]);
    if (converted == '\n' && text_) *out++ = '\r';
    *out++ = converted;
  };
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    auto plain = [&](__m128i chunk) {
      return _mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, lineFeed))) == 0;
    };
    for (; i + 16 <= n; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      if (plain(chunk)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
        out += 16;
      } else {
        for (std::size_t k = i; k < i + 16; ++k) convert(text[k]);
      }
    }
    // The last few: the sixteen that end the text again, when they need nothing done (those
    // of them already written went one byte for one, so they are written again in place).
    if (i < n) {
      const __m128i last =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16));
      if (plain(last)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out - (i - (n - 16))), last);
        out += n - i;
        i = n;
      }
    }
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    const std::uint64_t lineFeeds = w ^ (kOnes * '\n');
    if ((w & kHighs) || ((lineFeeds - kOnes) & ~lineFeeds & kHighs)) {
      for (std::size_t k = i; k < i + 8; ++k) convert(text[k]);
    } else {
      std::memcpy(out, &w, sizeof w);
      out += sizeof w;
    }
  }
  for (; i < n; ++i) convert(text[i]);
  length_ = static_cast<std::size_t>(out - buffer_.get());
  uncommitted_ = true;
  if (length_ >= kBlock) flushBuffer();
}

OutputFile::~OutputFile() {
  if (owned_) close();
}

// Text mode: every line feed stored as a carriage return and a line feed.
void OutputFile::writeLines(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = findChar(bytes, 0, '\n');
    if (n == bytes.size()) {
      append(bytes);
      return;
    }
    append(bytes.substr(0, n));
    append("\r\n");
    bytes.remove_prefix(n + 1);
  }
}

bool OutputFile::flushBuffer() {
  if (failed_ || !file_) return false;
  if (length_ > 0 && !file_->write(buffer_.get(), length_)) failed_ = true;
  length_ = 0;
  return !failed_;
}

bool OutputFile::complete() {
  if (!file_) return !failed_;
  if (!flushBuffer()) return false;
  if (uncommitted_ && !file_->commit()) failed_ = true;
  uncommitted_ = false;
  return !failed_;
}

bool OutputFile::close() {
  if (!file_) return !failed_;
  // The new version takes the old one's place only when all of it was written: the commit is
  // the replacement's own.
  bool ok = replacement_ ? flushBuffer() : complete();
  if (replacement_) {
    if (ok && !replacement_->finish()) failed_ = true;
    replacement_.reset();  // abandoned, unless put in place
    ok = !failed_;
  }
  owned_.reset();
  file_ = nullptr;
  return ok;
}

std::unique_ptr<OutputFile> openOutputFile(Platform& platform, FileSystem& fileSystem,
                                           std::string_view name, std::string_view role,
                                           const RunFiles& files, char fileMode,
                                           std::string& failure) {
  failure.clear();
  if (!mayReplace(platform, fileSystem, name,
                  {"This file already exists.\nDo you wish to delete it?", std::string(name),
                   MessageIcon::Stop, MessageButtons::YesNo})) {
    return nullptr;
  }
  auto replacement = FileReplacement::begin(fileSystem, name, role, files, failure);
  if (!replacement) return nullptr;
  return std::make_unique<OutputFile>(std::move(replacement), fileMode);
}

}  // namespace quorvex
