// Looking a database pair over for damage, and rebuilding its key file from its reference file.
// Both read the files themselves, so they work on a pair that does not open: the check under the
// pair's shared lock, the repair under its exclusive one, beside any database open on it. A lock
// that another program holds is waited for as the platform says; when that wait is given up,
// nothing is looked at or written.
#pragma once

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

struct CheckReport {
  std::string busy;       // who held the pair's lock as long as the wait allowed; then nothing
                          // was looked at
  bool readable = false;  // the reference file opened and has a reference header
  unsigned count = 0;     // references, as the reference file's header counts them
  unsigned superseded = 0;
  // One sentence each. Faults are damage; notes are what an interrupted write leaves, which
  // opening finishes or never reaches.
  std::vector<std::string> faults;
  std::vector<std::string> notes;
};

// Every fault found in the pair named by its two file names: headers that disagree beyond a
// provable interrupted write, missing key entries, key entries that do not lead to the live copy
// of their reference, bytes of the reference file that hold no record -- except the start of a
// record whose write was cut off, which nothing points into: that is a note.
CheckReport checkDatabase(FileSystem& files, Platform& platform, const std::string& referenceName,
                          const std::string& keyName);

struct RepairReport {
  bool done = false;       // the key file is as the reference file says (rebuilt or already so)
  bool rebuilt = false;    // a new key file was written
  std::string failure;     // why nothing was done, when !done
  std::string backupName;  // where the old key file was kept; empty when there was none
  unsigned count = 0;
  unsigned restored = 0;          // references whose key entry the rebuild changed
  std::vector<unsigned> missing;  // references with no readable copy in the reference file
  std::vector<std::string> notes;
};

// Rebuilds the key file from the reference file, which is never changed: each stored record
// carries its number, and the newest readable copy of a number wins. The count and the other
// header values are the reference file's. The old key file is first kept under the key file's
// name with ".bak" added (".bak2", ".bak3", ... when that exists), and the new one is written
// under a temporary name and renamed into place, so the key file is whole at every moment. When
// the key file already says what the rebuilt one would, nothing is written.
RepairReport repairDatabase(FileSystem& files, Platform& platform, const std::string& referenceName,
                            const std::string& keyName);

}  // namespace quorvex
