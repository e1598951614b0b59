#include "exchange/MedlineWriter.h"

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
    // back with a blank inside it. So the piece ends at the last such blank within the limit,
    // else at the first one after it; a word longer than the line runs on.
    const std::size_t firstWord = line.find_first_not_of(' ', first ? tagLength : 0);
    first = false;
    std::size_t cut = std::string_view::npos;
    if (line.size() > limit && firstWord != std::string_view::npos) {
      std::size_t blank = line.rfind(' ', limit);
      if (blank != std::string_view::npos && blank > firstWord) {
        cut = blank;
      } else {
        cut = line.find(' ', firstWord);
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

  line = "SO  - " + journal + " " + year + "; " + volume + ":" + pages;
  writeWrappedLine(line, out, kTagLength);
  appendLine(out, "DP  - ", year);
  std::string capitals = journal;
  upperAscii(capitals);
  writeWrappedLine("TA  - " + capitals, out, kTagLength);
  appendLine(out, "PG  - ", pages);
  std::size_t open = volume.find('(');
  if (open != std::string::npos) {
    std::size_t close = volume.find(')', open + 1);
    appendLine(out, "IP  - ",
               std::string_view(volume).substr(
                   open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  }
  // The volume before its issue: leading parentheses skipped, up to the next one.
  std::string_view number = volume;
  while (!number.empty() && number[0] == '(') number.remove_prefix(1);
  appendLine(out, "VI  - ", number.substr(0, number.find('(')));
}

}  // namespace quorvex
