/*
 * Writes the new version of a file under a temporary name and renames it over the old one after a
 * successful commit. A caller gets the object from begin, writes through file() and ends with
 * finish or abandon. Both leave file_ null, which marks the object as done: a further finish
 * returns false, a further abandon does nothing, and the destructor can call abandon in every
 * case.
 */
#include "io/FileReplacement.h"

namespace quorvex {

std::unique_ptr<FileReplacement> FileReplacement::begin(FileSystem& fileSystem,
                                                        std::string_view name,
                                                        std::string_view role,
                                                        const RunFiles& files,
                                                        std::string& failure) {
  if (const RunFiles::Entry* same = files.sameAs(fileSystem, name, role)) {
    failure = "It is the " + same->role + " " + same->name + ".";
    return nullptr;
  }
  Replacement replacement = fileSystem.openReplacement(name);
  if (!replacement.file) {
    failure = replacement.failure;
    return nullptr;
  }
  return std::unique_ptr<FileReplacement>(
      new FileReplacement(fileSystem, std::string(name), std::move(replacement)));
}

FileReplacement::FileReplacement(FileSystem& fileSystem, std::string name, Replacement replacement)
    : fileSystem_(fileSystem),
      name_(std::move(name)),
      file_(std::move(replacement.file)),
      temporary_(std::move(replacement.temporary)),
      target_(std::move(replacement.target)) {}

FileReplacement::~FileReplacement() { abandon(); }

bool FileReplacement::finish() {
  if (!file_) return false;
  // Renamed while still open: the open file is what keeps other writers off its name.
  bool done = file_->commit() && (inPlace() || fileSystem_.rename(temporary_, target_));
  // A failed commit skips the rename, so an incomplete version never takes the target's name;
  // abandon then removes the temporary.
  if (!done) {
    abandon();
    return false;
  }
  file_.reset();
  return true;
}

void FileReplacement::abandon() {
  if (!file_) return;
  // Output written in place has no temporary name, so there is nothing to remove.
  if (!inPlace()) fileSystem_.remove(temporary_);
  file_.reset();
}

bool mayReplace(Platform& platform, FileSystem& fileSystem, std::string_view name,
                MessageBoxRequest question) {
  if (!fileSystem.exists(name) || fileSystem.isSpecialFile(name)) return true;
  question.replacesFile = true;
  const MessageAnswer answer = platform.messageBox(question);
  return answer == MessageAnswer::Yes || answer == MessageAnswer::Ok;
}

}  // namespace quorvex
