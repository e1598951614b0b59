#include "exchange/ImportedReference.h"

#include <algorithm>

#include "core/CodePage.h"
#include "core/FieldText.h"
#include "exchange/ExportedFields.h"
#include "exchange/ImportedText.h"
#include "exchange/PersonName.h"

namespace quorvex {
namespace {

constexpr std::string_view kEtAl = "et al";

std::size_t most(char letter) { return fieldInfo(letter)->capacity - 1; }

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Notes the characters of one field that Windows-1252 lacks.
void noteChanges(ImportReport& report, std::size_t line, char letter,
                 const CharacterChanges& changes) {
  report.noteChanged(line, letter, changes.count,
                     plural(changes.count, "character", "characters") +
                         " that Windows-1252 lacks changed (" + changes.examples + ")");
}

// A UTF-8 text in Windows-1252, its white space made single blanks and trimmed.
std::string toAnsi(std::string_view utf8, CharacterChanges& changes, bool spellOutGreek = true) {
  std::string ansi;
  ansi.reserve(utf8.size());
  appendUtf8AsNearestAnsi(utf8, ansi, changes, spellOutGreek);
  trimBlanks(ansi);
  return ansi;
}

// Cuts a text to `limit` characters at its last blank, when that keeps two thirds of it, else at
// the limit.
void cutText(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t blank = text.rfind(' ', limit);
  text.erase(blank != std::string::npos && blank >= limit * 2 / 3 ? blank : limit);
  trimBlanks(text);
}

// Takes out every style turned on and at once off again ("\\B\\B", as <b></b> reads); true when
// there was one.
bool removeEmptyStyles(std::string& ansi) {
  bool removed = false;
  for (std::size_t i = 0; i + 3 < ansi.size();) {
    const char code = ansi[i + 1];
    if (ansi[i] == '\\' && isFormattingCode(code) && ansi[i + 2] == '\\' && ansi[i + 3] == code) {
      ansi.erase(i, 4);
      removed = true;
      // The codes on either side may now be a pair of their own.
      i = i >= 2 ? i - 2 : 0;
      continue;
    }
    i += ansi[i] == '\\' ? 2 : 1;
  }
  return removed;
}

// The formatting codes of a field in pairs, with nothing empty between a pair: a style the text
// turns on and leaves on (as a cut can leave it) is turned off at the end, innermost first, when
// there is room, else the code that turned it on goes. So a field reads the same after any
// writing that nests its styles.
void balanceCodes(std::string& ansi, std::size_t limit) {
  bool removed = removeEmptyStyles(ansi);
  // The styles still on at the end, in the order they were turned on, with where.
  std::vector<std::pair<char, std::size_t>> on;
  bool endsInBackslash = false;  // a backslash alone at the end would take a code's backslash
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\\') continue;
    if (i + 1 == ansi.size()) {
      endsInBackslash = true;
      break;
    }
    const char code = ansi[++i];
    if (!isFormattingCode(code)) continue;
    auto found =
        std::find_if(on.begin(), on.end(), [&](const auto& style) { return style.first == code; });
    if (found == on.end()) {
      on.emplace_back(code, i - 1);
    } else {
      on.erase(found);
    }
  }
  if (!on.empty() && !endsInBackslash && ansi.size() + 2 * on.size() <= limit) {
    for (auto it = on.rbegin(); it != on.rend(); ++it) {
      ansi += '\\';
      ansi += it->first;
    }
  } else {
    for (auto it = on.rbegin(); it != on.rend(); ++it) ansi.erase(it->second, 2);
    removed = removed || !on.empty();
  }
  removed = removeEmptyStyles(ansi) || removed;
  if (removed) {
    // What stood around a code taken out may now be two blanks, or a blank at an end.
    ansi.erase(std::unique(ansi.begin(), ansi.end(),
                           [](char a, char b) { return a == ' ' && b == ' '; }),
               ansi.end());
    trimBlanks(ansi);
  }
}

void putText(ReferenceRecord& record, char letter, std::string& ansi) {
  // The field check has the last word: nothing it refuses reaches the record.
  if (auto problem = fieldTextProblem(letter, ansi)) {
    if (problem->kind == FieldTextProblem::Kind::ControlCharacter) {
      std::erase_if(ansi, [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); });
    }
    if (ansi.size() > most(letter)) ansi.erase(most(letter));
  }
  if (letter != 'A' && letter != 'E') balanceCodes(ansi, most(letter));
  record.setText(letter, ansi);
}

// A plain field: converted, and cut when too long.
void storeText(ReferenceRecord& record, char letter, std::string_view utf8, std::size_t line,
               ImportReport& report) {
  if (utf8.empty()) return;
  CharacterChanges changes;
  std::string ansi = toAnsi(utf8, changes);
  noteChanges(report, line, letter, changes);
  if (ansi.size() > most(letter)) {
    std::size_t had = ansi.size();
    cutText(ansi, most(letter));
    report.noteShortened(line, letter,
                  "has " + std::to_string(had) + " characters; the first " +
                      std::to_string(ansi.size()) + " were kept");
  }
  putText(record, letter, ansi);
}

// A list of names joined by ", ": whole names while they fit, then "et al" when names are left
// over (or the file said there were more).
void storeNames(ReferenceRecord& record, char letter, const std::vector<std::string>& names,
                bool more, std::size_t line, ImportReport& report) {
  if (names.empty() && !more) return;
  const std::size_t limit = most(letter);
  CharacterChanges changes;
  std::vector<std::string> ansiNames;
  ansiNames.reserve(names.size());
  std::size_t whole = 0;
  for (const std::string& name : names) {
    // A Greek name spelled out letter by letter would be no name: its letters are "?".
    std::string ansi = toAnsi(name, changes, false);
    // A comma would split the name in two: the field separates names with commas.
    if (ansi.find(',') != std::string::npos) {
      std::replace(ansi.begin(), ansi.end(), ',', ' ');
      ansi.erase(std::unique(ansi.begin(), ansi.end(),
                             [](char a, char b) { return a == ' ' && b == ' '; }),
                 ansi.end());
      trimBlanks(ansi);
    }
    if (ansi.empty()) continue;
    ansi = canonicalRecordName(ansi);
    if (ansi == "et al" || ansi == "et al." || ansi == "others") {
      // Written as a name by formats that have no other way to say there are more.
      more = true;
      continue;
    }
    whole += (ansiNames.empty() ? 0 : 2) + ansi.size();
    ansiNames.push_back(std::move(ansi));
  }
  noteChanges(report, line, letter, changes);

  std::string joined;
  std::size_t kept = 0;
  for (; kept < ansiNames.size(); ++kept) {
    std::size_t next = joined.size() + (joined.empty() ? 0 : 2) + ansiNames[kept].size();
    if (next > limit) break;
    if (!joined.empty()) joined += ", ";
    joined += ansiNames[kept];
  }
  const bool cut = kept < ansiNames.size();
  if (cut || more) {
    // Room for "et al", at the cost of the last name kept if need be (when names were cut).
    auto withEtAl = [&] { return joined.size() + (joined.empty() ? 0 : 2) + kEtAl.size(); };
    while (cut && withEtAl() > limit && kept > 0) {
      --kept;
      std::size_t comma = joined.rfind(", ");
      joined.erase(comma == std::string::npos ? 0 : comma);
    }
    if (kept == 0 && cut) {
      // Not even the first name fits: as much of it as does.
      joined = ansiNames[0];
      cutText(joined, limit);
    } else if (withEtAl() <= limit) {
      if (!joined.empty()) joined += ", ";
      joined += kEtAl;
    }
  }
  if (cut) {
    report.noteShortened(line, letter,
                  "has " + plural(ansiNames.size(), "name", "names") + " (" +
                      std::to_string(whole) + " characters); " +
                      (kept == 0 ? "the first name was cut to " + std::to_string(joined.size()) +
                                       " characters"
                                 : "the first " + std::to_string(kept) +
                                       " were kept, followed by et al"));
  }
  putText(record, letter, joined);
}

void storeKeywords(ReferenceRecord& record, const std::vector<std::string>& keywords,
                   std::size_t line, ImportReport& report) {
  if (keywords.empty()) return;
  const std::size_t limit = most('K');
  CharacterChanges changes;
  std::string joined;
  std::size_t kept = 0, total = 0, whole = 0;
  bool full = false;
  for (const std::string& keyword : keywords) {
    std::string ansi = toAnsi(keyword, changes);
    if (ansi.empty()) continue;
    ++total;
    whole += (whole == 0 ? 0 : 2) + ansi.size();
    if (full) continue;
    if (joined.size() + (joined.empty() ? 0 : 2) + ansi.size() > limit) {
      full = true;
      continue;
    }
    if (!joined.empty()) joined += "; ";
    joined += ansi;
    ++kept;
  }
  noteChanges(report, line, 'K', changes);
  if (kept < total) {
    if (kept == 0) {
      // One keyword longer than the field.
      joined = toAnsi(keywords.front(), changes);
      cutText(joined, limit);
    }
    report.noteShortened(line, 'K',
                  "has " + plural(total, "keyword", "keywords") + " (" + std::to_string(whole) +
                      " characters); " +
                      (kept == 0 ? "the first was cut to " + std::to_string(joined.size()) +
                                       " characters"
                                 : "the first " + std::to_string(kept) + " were kept"));
  }
  putText(record, 'K', joined);
}

void storeVolume(ReferenceRecord& record, std::string_view volume, std::string_view issue,
                 std::size_t line, ImportReport& report) {
  if (volume.empty() && issue.empty()) return;
  CharacterChanges changes;
  std::string v = toAnsi(volume, changes);
  std::string i = toAnsi(issue, changes);
  noteChanges(report, line, 'V', changes);
  std::string text = i.empty() ? v : v + "(" + i + ")";
  const std::size_t limit = most('V');
  if (text.size() > limit) {
    const std::size_t had = text.size();
    if (!v.empty() && v.size() <= limit) {
      text = v;
      report.noteShortened(line, 'V',
                    std::string("\"") + ansiToUtf8(v + "(" + i + ")") + "\" has " +
                        std::to_string(had) + " characters; the volume was kept without its issue");
    } else {
      cutText(text, limit);
      report.noteShortened(line, 'V',
                    "has " + std::to_string(had) + " characters; the first " +
                        std::to_string(text.size()) + " were kept");
    }
  }
  putText(record, 'V', text);
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void storePages(ReferenceRecord& record, std::string_view pages, std::size_t line,
                ImportReport& report) {
  if (pages.empty()) return;
  CharacterChanges changes;
  std::string raw = toAnsi(pages, changes);
  noteChanges(report, line, 'G', changes);
  // Every dash of a range is a hyphen, without blanks around it: "10345 -- 10352" is 10345-10352.
  std::string text;
  for (char c : raw) {
    if (c == '\x96' || c == '\x97') c = '-';
    if (c == '-') {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty() && text.back() == '-') continue;
    } else if (c == ' ' && !text.empty() && text.back() == '-') {
      continue;
    }
    text.push_back(c);
  }
  const std::size_t limit = most('G');
  if (text.size() > limit) {
    const std::string had = text;
    std::size_t dash = text.find('-');
    std::string first = text.substr(0, dash);
    std::string last = dash == std::string::npos ? std::string() : text.substr(dash + 1);
    if (allDigits(first) && allDigits(last) && first.size() == last.size()) {
      std::size_t same = 0;
      while (same + 1 < last.size() && first[same] == last[same]) ++same;
      last.erase(0, same);
    }
    std::string shortened = first + "-" + last;
    if (!last.empty() && shortened.size() <= limit) {
      text = shortened;
    } else {
      text = first;
      cutText(text, limit);
    }
    report.noteShortened(line, 'G',
                  std::string("\"") + ansiToUtf8(had) + "\" has " + std::to_string(had.size()) +
                      " characters; \"" + ansiToUtf8(text) + "\" was kept");
  }
  putText(record, 'G', text);
}

void storeYear(ReferenceRecord& record, std::string_view year, std::size_t line,
               ImportReport& report) {
  if (year.empty()) return;
  CharacterChanges changes;
  std::string text = toAnsi(year, changes);
  noteChanges(report, line, 'Y', changes);
  // The first number of exactly four digits: "1994-05-12", "Spring 1994", "1994a".
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - i == 4) {
      std::string digits = text.substr(i, 4);
      putText(record, 'Y', digits);
      return;
    }
    i = end;
  }
  if (text.size() <= most('Y')) {
    putText(record, 'Y', text);
    return;
  }
  report.noteShortened(line, 'Y',
                std::string("\"") + ansiToUtf8(text) +
                    "\" holds no four-digit year and was left out");
}

}  // namespace

void ImportedReference::clear() {
  title.clear();
  journal.clear();
  volume.clear();
  issue.clear();
  pages.clear();
  year.clear();
  publisher.clear();
  authors.clear();
  editors.clear();
  keywords.clear();
  moreAuthors = false;
  citationType = 'J';
}

bool ImportedReference::empty() const {
  return title.empty() && journal.empty() && volume.empty() && issue.empty() && pages.empty() &&
         year.empty() && publisher.empty() && authors.empty() && editors.empty() &&
         keywords.empty();
}

bool ImportedReference::storeInto(ReferenceRecord& record, std::size_t line,
                                  ImportReport& report) {
  record.clearReference();
  if (empty()) {
    report.skip(line, "the record holds none of the fields a reference keeps");
    return false;
  }
  storeText(record, 'T', title, line, report);
  storeNames(record, 'A', authors, moreAuthors, line, report);
  storeText(record, 'J', journal, line, report);
  storeVolume(record, volume, issue, line, report);
  storePages(record, pages, line, report);
  storeYear(record, year, line, report);
  record.setText('C', std::string_view(&citationType, 1));
  storeNames(record, 'E', editors, false, line, report);
  storeText(record, 'P', publisher, line, report);
  storeKeywords(record, keywords, line, report);
  ++report.read;
  return true;
}

void splitKeywords(std::string_view text, std::vector<std::string>& keywords) {
  const char separator = text.find(';') != std::string_view::npos ? ';' : ',';
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view keyword = text.substr(start, end - start);
    if (keyword.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      keywords.emplace_back(keyword);
    }
    start = end + 1;
  }
}

std::vector<ReferenceRecord> readAllReferences(ReferenceReader reader, std::string_view bytes,
                                               ImportReport* report) {
  std::vector<ReferenceRecord> references;
  ImportReport got = reader(bytes, [&](const ReferenceRecord& reference, const ReadPosition&) {
    references.push_back(reference);
    return true;
  });
  if (report) *report = std::move(got);
  return references;
}

}  // namespace quorvex
