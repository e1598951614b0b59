// The files one run reads and writes (a bibliography, an export, a manuscript's new version),
// each with what the messages call it ("text file", "database"), so that no output of the run
// lands on one of its inputs or on another of its outputs -- whatever the spelling: the same
// name, another path to it, a hard or a symbolic link (FileSystem::sameFile, which compares the
// files the names lead to). Typical use, before anything is opened for writing:
//
//   RunFiles files;
//   files.addDatabase(database);
//   files.addInput("configuration file", state.configPath);
//   files.addOutput("export file", name);
//   if (files.refuseClash(platform, fileSystem)) return;  // the user has been told
//
// FileReplacement refuses an output that is one of the files again when it opens it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Database.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

class RunFiles {
 public:
  struct Entry {
    std::string role;  // "text file", as the messages say it
    std::string name;
    bool output = false;
  };

  // An empty name is no file and is left out.
  void addInput(std::string role, std::string name);
  void addOutput(std::string role, std::string name);
  // The database's reference file and its key file, as inputs.
  void addDatabase(const Database& database);

  // The first output that is the same file as an input or as an output added before it: that
  // earlier file first, then the output. Nullopt when every output is a file of its own.
  std::optional<std::pair<Entry, Entry>> clash(FileSystem& fileSystem) const;
  // The file of the run, other than the output `role` itself, that `name` leads to; null when
  // none.
  const Entry* sameAs(FileSystem& fileSystem, std::string_view name, std::string_view role) const;
  // Tells the user of the first clash ("The database d.Qrv and the text file out.txt are the
  // same file.\nGive them different names.", caption the output's name, exclamation icon); true
  // when there was one.
  bool refuseClash(Platform& platform, FileSystem& fileSystem) const;

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// "The database d.Qrv and the text file out.txt are the same file.\nGive them different
// names."
std::string sameFileText(const RunFiles::Entry& first, const RunFiles::Entry& second);

}  // namespace quorvex
