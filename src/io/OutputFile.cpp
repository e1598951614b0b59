/*
 * Gathers output in a growing buffer and passes it to a file, which is either a replacement for an
 * existing one or a file the object owns. A failed write or commit sets failed_, and close then
 * leaves the old file in place and returns false. Callers need close to have a replacement put in
 * place.
 */
#include "io/OutputFile.h"

#include <algorithm>
#include <cstring>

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
  // Doubling keeps repeated growth cheap, and the maximum covers a larger request: with 10 bytes
  // held, a capacity of 16 and 100 more wanted, the result is 110, not 32.
  const std::size_t capacity = std::max(length_ + more, 2 * capacity_);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (length_ > 0) std::memcpy(larger.get(), buffer_.get(), length_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
}

OutputFile::~OutputFile() {
  // A replacement that was not closed is left to its own destructor, which abandons it, so output
  // broken off midway does not replace the old file.
  if (owned_) close();
}

// Text mode: every line feed stored as a carriage return and a line feed.
void OutputFile::writeLines(std::string_view bytes) {
  // "a\nb" is stored as "a\r\nb"; a carriage return already before the line feed is kept, so
  // callers pass bare line feeds.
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
  // file_ only points into the object just released; null also makes a second close return the
  // earlier result.
  file_ = nullptr;
  return ok;
}

std::unique_ptr<OutputFile> openOutputFile(Platform& platform, FileSystem& fileSystem,
                                           std::string_view name, std::string_view role,
                                           const RunFiles& files, char fileMode,
                                           std::string& failure) {
  // Cleared first, so that a null result with an empty failure means the user declined.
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
