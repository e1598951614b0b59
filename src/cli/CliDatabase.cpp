/*
 * Stands between the words of a command line and the database core: what the user typed becomes
 * numbers, encodings, field texts and an open database, and what the core gives back becomes
 * sentences or UTF-8 output. openDatabase() prints its own failure through Invocation::fail(),
 * while the parsers give nullopt and setFieldFromUtf8() gives the reason, so there the caller has
 * to speak. Lists reach the output by two routes: printLines() converts lines the list already
 * holds, and LinePrinter hooks the list's lineSink before a fill and writes what it gathered
 * afterwards.
 */
#include "cli/CliDatabase.h"

#include <ostream>

#include "cli/TerminalPlatform.h"
#include "core/CodePage.h"
#include "core/FieldText.h"
#include "format/OptionsBlock.h"

namespace quorvex {

std::string nameFailure(std::string_view path) {
  std::string name(path);
  if (path.empty()) return "no database name given";
  if (path.size() > db_layout::kMaxNameLength) {
    return "the name " + name + " is longer than 80 characters";
  }
  // Reached by elimination: a name that is neither empty nor too long gets this reason whatever it
  // looks like, so call this only for a name that setFileNames() refused.
  return "the name " + name + " ends in 'k', which would make it its own key file";
}

std::string openFailure(int result, std::string_view path) {
  std::string name(path);
  switch (result) {
    case OPEN_NO_REFERENCE_FILE: return "cannot open the reference file " + name;
    case OPEN_BAD_REFERENCE_HEADER: return name + " is not a Quorvex reference file";
    case OPEN_BUSY: return "cannot open " + name + ": another program is using it";
    case OPEN_NO_KEY_FILE: return "cannot open the key file of " + name;
    case OPEN_KEY_MISMATCH:
      return "the key file of " + name + " does not belong to it ('qrvex check " + name +
             "' tells more)";
    default: return "cannot open " + name;
  }
}

std::string specialFileProblem(FileSystem& files, const std::string& path) {
  if (!files.isSpecialFile(path)) return {};
  return path + " is not a regular file";
}

std::unique_ptr<ReferenceDatabase> openDatabase(Invocation& invocation, const std::string& path,
                                                Access access) {
  auto database =
      std::make_unique<ReferenceDatabase>(invocation.platform, invocation.io.fileSystem);
  // The empty name is caught first, so setFileNames() is not called with it.
  if (path.empty() || database->setFileNames(path) != 0) {
    invocation.fail(nameFailure(path));
    return nullptr;
  }
  int result = database->open(access);
  if (result < 0) {
    std::string problem;
    // Looked at only after open() failed. The reference file comes before the key file, and the
    // first special file found replaces the message for the result code.
    for (const std::string& name : {database->referenceFileName(), database->keyFileName()}) {
      if (problem.empty()) problem = specialFileProblem(invocation.io.fileSystem, name);
    }
    invocation.fail(problem.empty() ? openFailure(result, path) : problem);
    return nullptr;
  }
  return database;
}

std::optional<unsigned> parseReferenceNumber(std::string_view text) {
  // Five characters at most keep the sum at 99999 or less, so it cannot overflow. "00042" gives
  // 42; "000042", "+4" and " 4" are refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > db_layout::kMaxReferences) return std::nullopt;
  return value;
}

std::optional<std::vector<unsigned>> parseNumberList(std::string_view text) {
  std::vector<unsigned> numbers;
  while (true) {
    // Without a comma, find() gives npos and substr() takes all that is left. "3," leaves an empty
    // last item, which is refused, as is an empty list. Order and duplicates are kept.
    std::size_t comma = text.find(',');
    auto number = parseReferenceNumber(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) return numbers;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::uint16_t> parseTextEncoding(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == "437" || lower == "cp437" || lower == "0") return kTextCodePage437;
  if (lower == "utf-8" || lower == "utf8" || lower == "1") return kTextUtf8;
  return std::nullopt;
}

std::string_view textEncodingName(std::uint16_t value) {
  return value == kTextUtf8 ? "UTF-8" : "code page 437";
}

void printLines(const ReferenceList& list, std::ostream& out) {
  // A thousand lines at a time, converted into one buffer.
  constexpr std::size_t kLinesAtOnce = 1024;
  std::string buffer;
  for (std::size_t i = 0; i < list.lineCount(); i += kLinesAtOnce) {
    buffer.clear();
    list.appendLinesAsUtf8(buffer, i, i + kLinesAtOnce);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  }
}

// The sink captures this, and the list must outlive the printer. A list has one sink, so a second
// printer on the same list would replace the first one's.
LinePrinter::LinePrinter(ReferenceList& list, std::ostream& out) : list_(list), out_(out) {
  // Room for a line of every reference, taken from the system only as far as it is written.
  buffer_.reserve(std::size_t{list.database().count()} * (kListLineLength + 1));
  list_.lineSink = [this](std::string_view line) {
    appendAnsiAsUtf8(buffer_, line);
    buffer_ += '\n';
  };
}

LinePrinter::~LinePrinter() {
  list_.lineSink = nullptr;
  flush();
}

void LinePrinter::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  // Emptied so that the destructor does not print again what an explicit flush() has written.
  buffer_.clear();
}

std::string setFieldFromUtf8(ReferenceRecord& record, char letter, std::string_view utf8) {
  const FieldInfo* info = fieldInfo(letter);
  if (!info) return std::string("there is no field ") + letter;
  auto ansi = utf8ToAnsiExactly(utf8);
  if (!ansi) {
    return "the " + std::string(info->name) + " (" + letter +
           ") holds a character that Windows-1252 cannot hold";
  }
  // The check runs on the converted text, since those are the bytes the record would hold.
  if (auto problem = fieldTextProblem(letter, *ansi)) {
    return describeFieldTextProblem(letter, *ansi, *problem);
  }
  record.setText(letter, *ansi);
  return {};
}

}  // namespace quorvex
