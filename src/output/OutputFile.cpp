#include "output/OutputFile.h"

#include <cstring>

namespace quorvex {
namespace {
constexpr std::size_t kBlock = 64 * 1024;
}

OutputFile::OutputFile(std::unique_ptr<File> file, std::string name, char fileMode)
    : file_(std::move(file)), name_(std::move(name)), text_(fileMode == 't') {
  buffer_.reserve(kBlock + 1024);
}

OutputFile::~OutputFile() { close(); }

void OutputFile::append(std::string_view bytes) {
  buffer_.append(bytes);
  uncommitted_ = true;
  if (buffer_.size() >= kBlock) flushBuffer();
}

void OutputFile::write(std::string_view bytes) {
  if (failed_ || !file_) return;
  if (!text_) {
    append(bytes);
    return;
  }
  while (!bytes.empty()) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (!lf) {
      append(bytes);
      return;
    }
    std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    append(bytes.substr(0, n));
    append("\r\n");
    bytes.remove_prefix(n + 1);
  }
}

void OutputFile::put(char c) { write(std::string_view(&c, 1)); }

bool OutputFile::flushBuffer() {
  if (failed_ || !file_) return false;
  if (!buffer_.empty() && !file_->write(buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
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
