#include "output/OutputFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quorvex {

OutputFile::OutputFile(std::unique_ptr<File> file, std::string name, char fileMode)
    : file_(std::move(file)), name_(std::move(name)), text_(fileMode == 't') {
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
  std::size_t i = 0;
  // Eight bytes at a time while they are ASCII without a line feed, which the table leaves be.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    const std::uint64_t lineFeeds = w ^ (kOnes * '\n');
    if ((w & kHighs) || ((lineFeeds - kOnes) & ~lineFeeds & kHighs)) break;
    std::memcpy(out, &w, sizeof w);
    out += sizeof w;
  }
  for (; i < text.size(); ++i) {
    const char converted = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    if (converted == '\n' && text_) *out++ = '\r';
    *out++ = converted;
  }
  length_ = static_cast<std::size_t>(out - buffer_.get());
  uncommitted_ = true;
  if (length_ >= kBlock) flushBuffer();
}

OutputFile::~OutputFile() { close(); }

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
  bool ok = complete();
  file_.reset();
  return ok;
}

std::unique_ptr<OutputFile> openOutputFile(Platform& platform, FileSystem& fileSystem,
                                           std::string_view name, char fileMode) {
  // A device or a pipe (/dev/null, /dev/stdout) takes the output without anything being
  // deleted, so only a file is asked about.
  if (fileSystem.exists(name) && !fileSystem.isSpecialFile(name) &&
      platform.message("This file already exists.\nDo you wish to delete it?", name,
                       MessageIcon::Stop, MessageButtons::YesNo) != MessageAnswer::Yes) {
    return nullptr;
  }
  auto file = fileSystem.open(name, OpenMode::Output);
  if (!file) return nullptr;
  return std::make_unique<OutputFile>(std::move(file), std::string(name), fileMode);
}

}  // namespace quorvex
