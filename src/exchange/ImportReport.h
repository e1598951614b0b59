// What the reading of a RIS, BibTeX or CSL JSON file made of it: how many references it handed
// on, the records it had to skip and where they are, and every change it made to fit a field
// into the reference (characters Windows-1252 lacks, fields longer than the reference holds).
// Nothing is changed or left out without a note here.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace quorvex {

struct ImportNote {
  enum class Kind {
    Skipped,    // a record that could not be read: nothing of it was imported
    Changed,    // characters Windows-1252 lacks were replaced or left out
    Shortened,  // a field was longer than the reference holds: what fits was kept
  };
  Kind kind;
  std::size_t line = 0;  // where the record begins; for a skipped record, where the fault is
  char field = 0;        // the field's letter; 0 for a skipped record
  std::string text;      // what happened, in UTF-8: "the title (T) has 240 characters; ..."
};

// A field of the file that the reference has no place for, and in how many records it was.
struct UnplacedField {
  std::string name;
  std::size_t records = 0;
};

struct ImportReport {
  std::size_t read = 0;               // references handed on
  std::size_t skipped = 0;            // records not imported
  std::size_t charactersChanged = 0;  // in all fields of all references
  std::size_t fieldsShortened = 0;
  bool readAsWindows1252 = false;  // the file was not UTF-8 and was read as Windows-1252
  bool stopped = false;            // the receiver of the references asked to stop
  // Text outside the records that is no record either (comments, a header, a stray @), said once.
  std::size_t ignoredPlaces = 0;
  std::size_t firstIgnoredLine = 0;
  std::vector<ImportNote> notes;   // in the order of the file
  std::vector<UnplacedField> unplaced;
  // Where each name stands in unplaced: a file may name fields without end.
  std::unordered_map<std::string, std::size_t> unplacedAt;

  // A record that could not be read, and why ("no closing brace").
  void skip(std::size_t line, std::string reason);
  // Text at `line` that is no record and was passed over.
  void ignore(std::size_t line);
  // One more record held the field `name`, which the reference has no place for.
  void noteUnplaced(std::string_view name);
  // `count` changes to the field `letter` of the record at `line`, said in `what` ("3
  // characters that Windows-1252 lacks changed (ł→l)"); the note names the field first.
  void noteChanged(std::size_t line, char letter, std::size_t count, std::string_view what);
  // The field `letter` of the record at `line` was shortened, as `what` says ("has 240
  // characters; the first 222 were kept").
  void noteShortened(std::size_t line, char letter, std::string_view what);

  // The notes as lines for people: "line 3: ignored text outside the records (and in 2 more
  // places)" once, "line 12: skipped: no closing brace", "line 40: the title (T) ...", then one
  // line for the fields no reference keeps.
  std::vector<std::string> describe() const;
};

}  // namespace quorvex
