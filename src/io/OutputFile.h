// One output file of a run (a bibliography's text or word-processor file, an export, a
// manuscript's new version), open for the whole run. Writes are gathered in memory and handed to
// the file in large blocks. In text mode ('t') every line feed is stored as a carriage return
// and a line feed; in binary mode ('b') bytes are stored as they are.
//
// An output of a run is a FileReplacement: close() puts it in place when everything was
// written, and an output file that goes without close(), or whose writing failed, leaves the old
// file as it was.
//
// A failed write is remembered: failed() stays true from then on, and nothing more is written,
// so that a run can stop and say which file is incomplete.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/TextHelpers.h"
#include "io/FileReplacement.h"
#include "io/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

class OutputFile {
 public:
  // The new version of a run's output.
  OutputFile(std::unique_ptr<FileReplacement> replacement, char fileMode);
  // A file the caller made itself, written where it is.
  OutputFile(std::unique_ptr<File> file, std::string name, char fileMode);
  // Closes a file the caller made if close() was not called (a failure then goes unreported);
  // abandons a new version that close() did not put in place.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& name() const { return name_; }
  char fileMode() const { return text_ ? 't' : 'b'; }

  // Inline for what a bibliography writes most: runs of text without a line feed.
  void write(std::string_view bytes) {
    if (failed_ || !file_) return;
    if (text_ && findChar(bytes, 0, '\n') < bytes.size()) {
      writeLines(bytes);
    } else {
      append(bytes);
    }
  }
  void put(char c) { write(std::string_view(&c, 1)); }
  // A line feed: CR LF in text mode.
  void endLine() {
    if (failed_ || !file_) return;
    append(text_ ? std::string_view("\r\n") : std::string_view("\n"));
  }

  // Hands everything written so far to the file and makes sure it is on the disk; false when
  // any write failed, now or before.
  bool complete();
  // Completes and closes the file, and puts a new version in place of the old file; false when
  // anything failed (a new version is then dropped, and the old file is as it was).
  bool close();
  bool failed() const { return failed_; }

 private:
  // Written to the file in blocks of at least this, as soon as the buffer holds one.
  static constexpr std::size_t kBlock = 64 * 1024;
  void append(std::string_view bytes) {
    if (length_ + bytes.size() > capacity_) grow(bytes.size());
    std::memcpy(buffer_.get() + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
    uncommitted_ = true;
    if (length_ >= kBlock) flushBuffer();
  }
  void grow(std::size_t more);
  void writeLines(std::string_view bytes);
  bool flushBuffer();

  std::unique_ptr<FileReplacement> replacement_;
  std::unique_ptr<File> owned_;
  File* file_;
  std::string name_;
  bool text_;
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
  bool uncommitted_ = true;  // an emptied file must reach the disk even with nothing in it
};

// Opens a new version of a bibliography's output file `name`, which the messages call `role`
// and which must not be one of the run's other files (FileReplacement::begin). When a file of
// that name exists the user is asked "This file already exists.\nDo you wish to delete it?"
// (caption: the name); any answer but Yes, or a file that cannot be written, gives null and
// leaves the file untouched, with the reason (empty for an answer) in failure. A device or a
// pipe (/dev/null, /dev/stdout) is written to without the question. fileMode is 't' or 'b'. The
// caller tells the user that the file is not ready.
std::unique_ptr<OutputFile> openOutputFile(Platform& platform, FileSystem& fileSystem,
                                           std::string_view name, std::string_view role,
                                           const RunFiles& files, char fileMode,
                                           std::string& failure);

}  // namespace quorvex
