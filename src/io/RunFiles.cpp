/*
 * Gathers a run's inputs and outputs in one list and compares them through the file system. Every
 * add must come before refuseClash(), which words its message from the first pair clash() finds;
 * sameAs() checks a single name against the same list.
 */
#include "io/RunFiles.h"

namespace quorvex {

void RunFiles::addInput(std::string role, std::string name) {
  if (!name.empty()) entries_.push_back({std::move(role), std::move(name), false});
}

void RunFiles::addOutput(std::string role, std::string name) {
  if (!name.empty()) entries_.push_back({std::move(role), std::move(name), true});
}

void RunFiles::addDatabase(const Database& database) {
  std::string reference = database.fileName();
  if (reference.empty()) return;
  std::string key = reference;
  // Only the last letter differs: d.Qrv gives d.Qrk. The return above keeps back() off an empty
  // string.
  key.back() = 'k';
  addInput("database", std::move(reference));
  addInput("database's key file", std::move(key));
}

std::optional<std::pair<RunFiles::Entry, RunFiles::Entry>> RunFiles::clash(
    FileSystem& fileSystem) const {
  // Inputs are compared with every output, wherever they were added; outputs with the outputs
  // before them.
  for (std::size_t j = 0; j < entries_.size(); ++j) {
    if (!entries_[j].output) continue;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // With outputs at 0 and 2, j = 0 passes over 2 and j = 2 tests 0, so the later output comes
      // second.
      if (i == j || (entries_[i].output && i > j)) continue;
      if (fileSystem.sameFile(entries_[i].name, entries_[j].name)) {
        return std::pair{entries_[i], entries_[j]};
      }
    }
  }
  return std::nullopt;
}

// The result points into entries_, so a later add can leave it dangling.
const RunFiles::Entry* RunFiles::sameAs(FileSystem& fileSystem, std::string_view name,
                                        std::string_view role) const {
  for (const Entry& entry : entries_) {
    // Without this, an output already listed would match its own entry.
    if (entry.output && entry.role == role) continue;
    if (fileSystem.sameFile(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool RunFiles::refuseClash(Platform& platform, FileSystem& fileSystem) const {
  auto found = clash(fileSystem);
  if (!found) return false;
  platform.message(sameFileText(found->first, found->second), found->second.name,
                   MessageIcon::Exclamation);
  return true;
}

std::string sameFileText(const RunFiles::Entry& first, const RunFiles::Entry& second) {
  return "The " + first.role + " " + first.name + " and the " + second.role + " " + second.name +
         " are the same file.\nGive them different names.";
}

}  // namespace quorvex
