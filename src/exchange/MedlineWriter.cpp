#include "exchange/MedlineWriter.h"

#include <algorithm>
#include <charconv>

namespace quorvex {
namespace {

constexpr std::size_t kLineMost = 80;
constexpr std::size_t kContinuationMost = 74;
constexpr std::size_t kTagLength = 6;  // "TI  - "

bool isCodeLetter(char c) { return c == 'B' || c == '_' || c == 'S' || c == '^' || c == '~'; }

void upperAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// A year the import finds after the journal: four digits from 1000 to 2999.
bool isReadableYear(std::string_view year) {
  return year.size() == 4 && (year[0] == '1' || year[0] == '2') &&
         std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value a tagged or indented line gives the import: its blanks and hyphens in front and
// its blanks behind go.
std::string_view asRead(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '-')) value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

void appendLine(std::string& out, std::string_view tag, std::string_view value) {
  out.append(tag);
  out.append(value);
  out.push_back('\n');
}

}  // namespace

void removeFormattingCodes(std::string& field) {
  for (;;) {
    std::size_t slash = field.find('\\');
    if (slash == std::string::npos) return;
    if (slash + 1 < field.size() && !isCodeLetter(field[slash + 1])) return;
    field.erase(slash, 2);
  }
}

void writeWrappedLine(std::string_view line, std::string& out, std::size_t tagLength) {
  bool first = true;
  while (!line.empty()) {
    const bool indented = line[0] == ' ';
    const std::size_t limit = indented ? kContinuationMost : kLineMost;
    // A piece ends at a blank and holds more than blanks (and the first one more than its tag):
    // a line of blanks would end the record for every reader, and a word cut apart would come
    // back with a blank inside it. Readers drop the blanks that end a line and the blanks and
    // hyphens that begin an indented one, and join the two with one blank: so the blank is a
    // single one and no hyphen follows it (" - " in a title stays on one line). The piece ends
    // at the last such blank within the limit, else at the first one after it; a word longer
    // than the line runs on.
    const std::size_t firstWord = line.find_first_not_of(' ', first ? tagLength : 0);
    first = false;
    auto breaksHere = [&](std::size_t b) {
      return line[b] == ' ' && b > firstWord && line[b - 1] != ' ' && b + 1 < line.size() &&
             line[b + 1] != ' ' && line[b + 1] != '-';
    };
    std::size_t cut = std::string_view::npos;
    if (line.size() > limit && firstWord != std::string_view::npos) {
      for (std::size_t b = std::min(limit, line.size() - 1); b > firstWord; --b) {
        if (breaksHere(b)) {
          cut = b;
          break;
        }
      }
      for (std::size_t b = limit + 1; cut == std::string_view::npos && b < line.size(); ++b) {
        if (breaksHere(b)) cut = b;
      }
    }
    if (indented) out.append(5, ' ');
    appendLine(out, "", line.substr(0, cut));
    if (cut == std::string_view::npos) return;
    line.remove_prefix(cut);
  }
}

void writeMedlineReference(const ReferenceRecord& ref, unsigned sequence,
                           const MedlineExportOptions& options, std::string& out) {
  auto field = [&](char letter) {
    std::string text(ref.text(letter));
    if (options.removeCodes && std::string_view("TAJVEPK").find(letter) != std::string_view::npos) {
      removeFormattingCodes(text);
    }
    return text;
  };
  const std::string title = field('T'), authors = field('A'), journal = field('J'),
                    volume = field('V'), pages = field('G'), year = field('Y');
  std::string keywords = field('K');

  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, sequence);
  out.push_back('\n');
  appendLine(out, "", std::string_view(digits, static_cast<std::size_t>(end - digits)));

  // Authors, one a line: the pieces between commas, the blanks after each comma skipped.
  for (std::size_t i = 0; i < authors.size();) {
    std::size_t comma = authors.find(',', i);
    if (comma == std::string::npos) comma = authors.size();
    appendLine(out, "AU  - ", std::string_view(authors).substr(i, comma - i));
    i = comma;
    while (i < authors.size() && (authors[i] == ',' || authors[i] == ' ')) ++i;
  }

  std::string line = "TI  - " + title + ".";
  writeWrappedLine(line, out, kTagLength);

  if (options.keywordsAllCaps) upperAscii(keywords);
  // Keywords, one a line: the pieces between semicolons (none between two in a row), without
  // their leading blanks.
  for (std::size_t i = 0; i < keywords.size();) {
    std::size_t semicolon = keywords.find(';', i);
    if (semicolon == std::string::npos) semicolon = keywords.size();
    if (semicolon > i) {
      std::string_view piece = std::string_view(keywords).substr(i, semicolon - i);
      while (!piece.empty() && piece[0] == ' ') piece.remove_prefix(1);
      appendLine(out, "MH  - ", piece);
    }
    i = semicolon + 1;
  }

  // The source, as a reader of the first layout takes it apart: the journal ends one character
  // before the year, and a journal that ends in its only period loses it there, so such a
  // journal is followed by two blanks. Without a year there is nothing to find: the source is
  // the journal alone, which then comes back whole (the other lines carry the rest).
  line = "SO  - " + journal;
  if (isReadableYear(year)) {
    const bool endsInItsPeriod =
        !journal.empty() && journal.back() == '.' && journal.find('.') == journal.size() - 1;
    line += endsInItsPeriod ? "  " : " ";
    line += year + "; " + volume + ":" + pages;
  }
  writeWrappedLine(line, out, kTagLength);
  appendLine(out, "DP  - ", year);
  // The journal as it stands: PubMed's abbreviations are in capitals and small letters today.
  writeWrappedLine("TA  - " + journal, out, kTagLength);
  appendLine(out, "PG  - ", pages);
  // The volume before its issue, and the issue from within the parentheses, when the two give
  // the volume back ("269(14)"); any other volume is the volume whole ("12(3)a", "Suppl 2").
  std::string_view number = volume, issue;
  bool withIssue = false;
  if (std::size_t open = volume.find('('); open != std::string::npos) {
    std::size_t close = volume.find(')', open + 1);
    issue = std::string_view(volume).substr(
        open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    number = std::string_view(volume).substr(0, open);
    withIssue = !asRead(issue).empty() && asRead(number) == number && asRead(issue) == issue &&
                close == volume.size() - 1;
  }
  if (withIssue) {
    appendLine(out, "IP  - ", issue);
    appendLine(out, "VI  - ", number);
  } else {
    appendLine(out, "VI  - ", volume);
  }
}

}  // namespace quorvex
