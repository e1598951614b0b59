#include "format/AuthorList.h"

#include <vector>

namespace quorvex {
namespace {

bool isPeriodStop(char c) { return c == ' ' || c == '-'; }

// A period after every character of the last word of every name, working from the end so that
// each insertion leaves the positions still to visit where they were.
void addInitialPeriods(std::string& text) {
  std::size_t p = text.size();
  while (p > 0) {
    if (!isPeriodStop(text[p - 1])) text.insert(p, 1, '.');
    --p;
    if (text[p] == ' ') {
      std::size_t comma = text.rfind(',', p);
      p = comma == std::string::npos ? 0 : comma;
    }
  }
}

// "Smith JA" becomes "JA Smith"; false, with the name unchanged, when it has no space.
bool initialsFirst(std::string& name) {
  std::size_t space = name.rfind(' ');
  if (space == std::string::npos) return false;
  std::string rewritten = name.substr(space + 1);
  rewritten += ' ';
  rewritten.append(name, 0, space);
  std::size_t last = rewritten.find_last_not_of(' ');
  rewritten.erase(last == std::string::npos ? 0 : last + 1);
  name = std::move(rewritten);
  return true;
}

// "Smith JA" becomes "Smith, JA"; a name without a space stays.
void lastNameFirst(std::string& name) {
  std::size_t space = name.rfind(' ');
  if (space != std::string::npos) name.insert(space, 1, ',');
}

}  // namespace

std::vector<std::string> splitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start) {
      std::string_view piece = text.substr(start, end - start);
      std::size_t first = piece.find_first_not_of(' ');
      names.emplace_back(first == std::string_view::npos ? std::string_view{}
                                                         : piece.substr(first));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

std::string formatAuthors(char code, std::string_view authors, std::string_view connectorString,
                          std::uint8_t addPeriods) {
  if (authors.empty()) return {};
  std::string text(authors);
  if (addPeriods == 1) addInitialPeriods(text);
  if (code == 'A') return text;

  std::vector<std::string> names = splitNames(text);
  if (names.empty()) return {};

  // Rewriting stops at the first name without a space: a corporate author such as WHO and
  // everything after it keep their stored form.
  std::size_t firstRewritten = code == 'F'                        ? 0
                               : code == '1' && names.size() >= 2 ? 1
                                                                  : names.size();
  for (std::size_t i = firstRewritten; i < names.size(); ++i) {
    if (!initialsFirst(names[i])) break;
  }
  if (code == 'L') {
    for (std::string& name : names) lastNameFirst(name);
  } else if (code == '1') {
    lastNameFirst(names[0]);
  }

  const std::size_t n = names.size();
  std::string result = names[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    result += ", ";
    result += names[i];
  }
  if (n > 2 || (n == 2 && (code == 'L' || code == '1'))) result += ',';
  if (n >= 2) {
    result += connectorString;
    result += ' ';
    result += names[n - 1];
  }
  return result;
}

}  // namespace quorvex
