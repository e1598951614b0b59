#include "format/AuthorList.h"

#include "core/CodePage.h"

namespace quorvex {
namespace {

// A period after every letter of the initials of every name: the last word of each name between
// the commas, when it is initials. A name that ends in a space has no last word and gets none;
// a hyphen, or a letter with its period already, gets none. The text is then written once with its periods.
void addInitialPeriods(std::string_view text, std::string& out, std::vector<char>& after) {
  after.assign(text.size(), 0);  // a period after character i
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start && text[end - 1] != ' ') {
      std::size_t space = text.rfind(' ', end - 1);
      std::size_t word = space == std::string_view::npos || space < start ? start : space + 1;
      if (isInitialsWord(text.substr(word, end - word))) {
        for (std::size_t i = word; i < end; ++i) {
          after[i] = text[i] != '-' && text[i] != '.' && (i + 1 == end || text[i + 1] != '.');
        }
      }
    }
    start = end + 1;
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (after[i]) out += '.';
  }
}

void splitNames(std::string_view text, std::vector<std::string_view>& names) {
  names.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start) {
      std::string_view piece = text.substr(start, end - start);
      std::size_t first = piece.find_first_not_of(' ');
      names.push_back(first == std::string_view::npos ? std::string_view{} : piece.substr(first));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

enum class Form { AsStored, InitialsFirst, LastNameFirst };

// "Smith JA" as it stands, as "JA Smith" (what follows the last space, a space, what comes
// before it, without trailing spaces), or as "Smith, JA" (a comma before the last space).
void appendName(std::string& out, std::string_view name, Form form) {
  const std::size_t space = name.rfind(' ');
  if (form == Form::AsStored || space == std::string_view::npos || isWholeName(name)) {
    out += name;
    return;
  }
  if (form == Form::LastNameFirst) {
    out.append(name.substr(0, space));
    out += ',';
    out.append(name.substr(space));
    return;
  }
  const std::size_t start = out.size();
  out.append(name.substr(space + 1));
  out += ' ';
  out.append(name.substr(0, space));
  std::size_t last = out.find_last_not_of(' ');
  out.resize(last == std::string::npos || last < start ? start : last + 1);
}

}  // namespace

bool isInitialsWord(std::string_view ansi) {
  std::size_t letters = 0;
  bool lastWasLetter = false;
  char previous = 0;
  for (char ch : ansi) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '-' || c == '.') {
      // "J-P", "J.-P.", "J.A.": a hyphen after a letter or its period.
      if (c == '-' && !lastWasLetter && previous != '.') return false;
      lastWasLetter = false;
      previous = ch;
      continue;
    }
    previous = ch;
    if (ansiToLower(c) == c || ansiToUpper(c) != c) return false;  // not a capital letter
    ++letters;
    lastWasLetter = true;
  }
  return letters > 0 && letters <= 6;
}

bool isWholeName(std::string_view name) {
  std::size_t end = name.find_last_not_of(' ');
  if (end == std::string_view::npos) return true;
  name = name.substr(0, end + 1);
  std::size_t space = name.rfind(' ');
  return !isInitialsWord(space == std::string_view::npos ? name : name.substr(space + 1));
}

std::vector<std::string> splitNames(std::string_view authors) {
  std::vector<std::string_view> views;
  splitNames(authors, views);
  return {views.begin(), views.end()};
}

void appendAuthors(std::string& out, char code, std::string_view authors,
                   std::string_view connectorString, std::uint8_t addPeriods,
                   AuthorScratch& scratch) {
  if (authors.empty()) return;
  std::string_view text = authors;
  if (addPeriods == 1) {
    addInitialPeriods(authors, scratch.periods, scratch.marks);
    text = scratch.periods;
  }
  if (code == 'A') {
    out += text;
    return;
  }

  std::vector<std::string_view>& names = scratch.names;
  splitNames(text, names);
  if (names.empty()) return;

  // Rewriting stops at the first name without a space: a corporate author such as WHO and
  // everything after it keep their stored form. A name of several words that is one surname
  // (appendName) keeps its own form and stops nothing.
  const std::size_t n = names.size();
  std::size_t firstRewritten = code == 'F' ? 0 : code == '1' && n >= 2 ? 1 : n;
  std::size_t rewrittenEnd = firstRewritten;
  while (rewrittenEnd < n && names[rewrittenEnd].find(' ') != std::string_view::npos) {
    ++rewrittenEnd;
  }
  auto formOf = [&](std::size_t i) {
    if (code == 'L' || (code == '1' && i == 0)) return Form::LastNameFirst;
    return i >= firstRewritten && i < rewrittenEnd ? Form::InitialsFirst : Form::AsStored;
  };

  appendName(out, names[0], formOf(0));
  for (std::size_t i = 1; i + 1 < n; ++i) {
    out += ", ";
    appendName(out, names[i], formOf(i));
  }
  if (n > 2 || (n == 2 && (code == 'L' || code == '1'))) out += ',';
  if (n >= 2) {
    out += connectorString;
    out += ' ';
    appendName(out, names[n - 1], formOf(n - 1));
  }
}

std::string formatAuthors(char code, std::string_view authors, std::string_view connectorString,
                          std::uint8_t addPeriods) {
  std::string out;
  AuthorScratch scratch;
  appendAuthors(out, code, authors, connectorString, addPeriods, scratch);
  return out;
}

}  // namespace quorvex
