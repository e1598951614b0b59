/*
 * Collects what happens while a file is imported and turns it into lines for people. The recording
 * methods keep totals and add notes in the order they are called, while ignored text and unplaced
 * fields are only tallied, so that they take one line each however often they occur. describe
 * changes nothing and can be called at any time.
 */
#include "exchange/ImportReport.h"

#include "core/ReferenceRecord.h"

namespace quorvex {
namespace {

// For 'T' this gives "the title (T)". The letter must be one that fieldInfo knows, since its
// result is used unchecked.
std::string fieldName(char letter) {
  return "the " + std::string(fieldInfo(letter)->name) + " (" + letter + ")";
}

}  // namespace

void ImportReport::skip(std::size_t line, std::string reason) {
  ++skipped;
  notes.push_back({ImportNote::Kind::Skipped, line, 0, std::move(reason)});
}

void ImportReport::ignore(std::size_t line) {
  // Only the first call sees zero and keeps its line; later ones just count.
  if (ignoredPlaces++ == 0) firstIgnoredLine = line;
}

void ImportReport::noteUnplaced(std::string_view name) {
  // The index offered is where a new name will land in unplaced, so entries there must never be
  // reordered or removed.
  auto [at, added] = unplacedAt.try_emplace(std::string(name), unplaced.size());
  if (added) {
    unplaced.push_back({std::string(name), 1});
  } else {
    ++unplaced[at->second].records;
  }
}

void ImportReport::noteChanged(std::size_t line, char letter, std::size_t count,
                               std::string_view what) {
  // Lets callers report after every conversion without first checking whether anything changed.
  if (count == 0) return;
  charactersChanged += count;
  notes.push_back({ImportNote::Kind::Changed, line, letter, fieldName(letter) + ": " + std::string(what)});
}

void ImportReport::noteShortened(std::size_t line, char letter, std::string_view what) {
  ++fieldsShortened;
  notes.push_back({ImportNote::Kind::Shortened, line, letter, fieldName(letter) + " " + std::string(what)});
}

std::vector<std::string> ImportReport::describe() const {
  std::vector<std::string> lines;
  if (readAsWindows1252) {
    lines.push_back("the file is not UTF-8 and was read as Windows-1252");
  }
  if (ignoredPlaces > 0) {
    std::string line =
        "line " + std::to_string(firstIgnoredLine) + ": ignored text outside the records";
    if (ignoredPlaces > 1) {
      // Three places give "(and in 2 more places)", two give "(and in 1 more place)".
      line += " (and in " + std::to_string(ignoredPlaces - 1) +
              (ignoredPlaces == 2 ? " more place)" : " more places)");
    }
    lines.push_back(line);
  }
  for (const ImportNote& note : notes) {
    std::string line = "line " + std::to_string(note.line) + ": ";
    // The other kinds need no such word, as their text already begins with the field.
    if (note.kind == ImportNote::Kind::Skipped) line += "skipped: ";
    lines.push_back(line + note.text);
  }
  if (!unplaced.empty()) {
    std::string line = "not kept (no field for them):";
    for (std::size_t i = 0; i < unplaced.size(); ++i) {
      line += (i == 0 ? " " : ", ") + unplaced[i].name + " in " +
              std::to_string(unplaced[i].records) +
              (unplaced[i].records == 1 ? " record" : " records");
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace quorvex
