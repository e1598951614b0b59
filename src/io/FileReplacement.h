// The one way a run writes a file (a bibliography's text or word-processor file, an export, a
// manuscript's new version): the file is whole or as it was. A new version is written under a
// temporary name in the folder of the file it replaces and takes that file's place, in one
// step, only once it is complete and on the disk; until then, and when anything fails, the old
// file is untouched and the temporary goes. The new version keeps the old file's permission
// bits, and a name that is a symbolic link stays one: the file it leads to is replaced. A
// temporary file that an interrupted run (a kill, a crash) left behind is removed by the next
// run that writes the same file, so they never pile up (FileSystem::openReplacement). A device
// or a pipe (/dev/null, /dev/stdout) is written where it stands.
//
// An output that is one of the run's own files -- its database, its configuration, an input,
// another output -- is refused before anything is opened: writing it would destroy what the
// run reads.
//
//   std::string failure;
//   auto out = FileReplacement::begin(fileSystem, name, "export file", runFiles, failure);
//   if (!out) ... tell the user failure ...
//   out->file().write(...);
//   if (!out->finish()) ... the old file is as it was ...
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "io/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

class FileReplacement {
 public:
  // Opens a new version of `name`, which the messages call `role` and which must not be one of
  // the other files in `files` (its own entry there, the output `role`, is passed over). Null,
  // with the reason as a sentence in failure, when it is one of them ("It is the database
  // d.Qrv."), when it or its folder cannot be written, or when it is a folder.
  static std::unique_ptr<FileReplacement> begin(FileSystem& fileSystem, std::string_view name,
                                                std::string_view role, const RunFiles& files,
                                                std::string& failure);
  // Abandons the new version unless finish() put it in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new version is written.
  File& file() { return *file_; }
  // The name it was opened for.
  const std::string& name() const { return name_; }
  // Whether it is written where it stands (a device, a pipe).
  bool inPlace() const { return temporary_.empty(); }

  // Commits what was written and puts it in place of the old file; false when either failed,
  // and then the old file is as it was and nothing of the new version is left.
  bool finish();
  // Drops the new version: the old file stays as it was.
  void abandon();

 private:
  FileReplacement(FileSystem& fileSystem, std::string name, Replacement replacement);

  FileSystem& fileSystem_;
  std::string name_;
  std::unique_ptr<File> file_;
  std::string temporary_;
  std::string target_;
};

// Asks whether the existing file `name` may be replaced: question is the box to show (the
// caller's text, caption, icon and buttons), marked as the question about replacing a file
// (MessageBoxRequest::replacesFile). True, without asking, when no file of that name is there or
// it is a device or a pipe, which keeps nothing to delete; otherwise when the answer is Yes or
// OK.
bool mayReplace(Platform& platform, FileSystem& fileSystem, std::string_view name,
                MessageBoxRequest question);

}  // namespace quorvex
