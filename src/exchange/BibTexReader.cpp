#include "exchange/BibTexReader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/BibTexLatex.h"
#include "exchange/ImportedText.h"
#include "exchange/PersonName.h"

namespace quorvex {
namespace {

struct Field {
  std::string name;  // in small letters
  std::string value;  // LaTeX, abbreviations expanded and pieces joined
  bool used = false;
  bool shortened = false;  // its expansion stopped at the limit
};

struct Entry {
  std::string type;  // in small letters
  std::string key;
  std::size_t line = 0;
  std::size_t end = 0;  // offset after the entry
  std::vector<Field> fields;
  const Entry* parent = nullptr;  // the entry its crossref names
  // The fields by name, for an entry with many (made once its fields are complete).
  std::unordered_map<std::string_view, std::size_t> byName;

  // The entry's own field.
  Field* field(std::string_view name) {
    if (!byName.empty()) {
      auto found = byName.find(name);
      return found == byName.end() ? nullptr : &fields[found->second];
    }
    for (Field& f : fields) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }
  const Field* field(std::string_view name) const { return const_cast<Entry*>(this)->field(name); }

  // The field, or else what the cross-referenced entry gives for it: its title as the
  // booktitle of a part, any other field as it stands.
  const Field* find(std::string_view name) const {
    if (const Field* own = field(name)) return own;
    if (!parent || name == "crossref" || name == "title") return nullptr;
    return parent->field(name == "booktitle" ? "title" : name);
  }

  void index() {
    if (fields.size() <= 16) return;
    for (std::size_t i = 0; i < fields.size(); ++i) byName.emplace(fields[i].name, i);
  }
};

// The field of a BibTeX entry that feeds each of the reference's fields, for the report.
char letterOf(std::string_view field) {
  static constexpr std::pair<std::string_view, char> kLetters[] = {
      {"title", 'T'},       {"author", 'A'},       {"journal", 'J'},      {"journaltitle", 'J'},
      {"booktitle", 'J'},   {"maintitle", 'J'},    {"series", 'J'},       {"volume", 'V'},
      {"number", 'V'},      {"issue", 'V'},        {"pages", 'G'},        {"year", 'Y'},
      {"date", 'Y'},        {"editor", 'E'},       {"publisher", 'P'},    {"institution", 'P'},
      {"school", 'P'},      {"organization", 'P'}, {"keywords", 'K'}};
  for (auto [name, letter] : kLetters) {
    if (name == field) return letter;
  }
  return 0;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The characters of names: of entry types, field names and abbreviations.
bool isNameCharacter(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u != 0x7F && c != '{' && c != '}' && c != '(' && c != ')' && c != ',' &&
         c != '=' && c != '"' && c != '#' && c != '%' && c != '\'';
}

struct ParseError {
  std::size_t line;
  std::string reason;
  bool record = true;  // false: the text was no entry at all (a stray @), to be passed over
};

// The entry types of BibTeX and BibLaTeX, and @string and @preamble: an @ before one of them that
// does not open an entry was meant to, and is a record that could not be read.
bool isEntryType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {
      "article",     "book",        "booklet",     "inbook",       "incollection", "inproceedings",
      "conference",  "manual",      "mastersthesis", "misc",       "phdthesis",    "proceedings",
      "techreport",  "unpublished", "online",      "thesis",       "report",       "collection",
      "periodical",  "patent",      "dataset",     "software",     "mvbook",       "mvcollection",
      "mvproceedings", "reference", "mvreference", "inreference",  "suppbook",     "suppcollection",
      "suppperiodical", "standard", "electronic",  "www",          "string",       "preamble"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// An @string abbreviation's text, and whether its expansion stopped at the limit.
struct Abbreviation {
  std::string text;
  bool shortened = false;
};

class Parser {
 public:
  Parser(std::string_view text, ImportReport& report, ExpansionBudget& budget,
         LatexMacros& macros)
      : text_(text), report_(report), budget_(budget), macros_(macros) {
    static constexpr std::pair<std::string_view, std::string_view> kMonths[] = {
        {"jan", "January"}, {"feb", "February"}, {"mar", "March"},     {"apr", "April"},
        {"may", "May"},     {"jun", "June"},     {"jul", "July"},      {"aug", "August"},
        {"sep", "September"}, {"oct", "October"}, {"nov", "November"}, {"dec", "December"}};
    for (auto [name, month] : kMonths) strings_.emplace(name, Abbreviation{std::string(month)});
  }

  std::vector<Entry> parse() {
    std::vector<Entry> entries;
    while (true) {
      // Anything between entries is a comment.
      std::size_t found = text_.find('@', at_);
      if (found == std::string_view::npos) break;
      advanceTo(found);
      std::size_t startLine = line_;
      Entry entry;
      if (auto error = readEntry(entry)) {
        if (!error->record) {
          // Comment text with an @ in it: passed over, and the search goes on after the @.
          report_.ignore(startLine);
          continue;
        }
        report_.skip(startLine, error->reason + (error->line != startLine
                                                     ? " (line " + std::to_string(error->line) + ")"
                                                     : std::string()));
        resync();
        continue;
      }
      if (!entry.type.empty()) entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  // Moves to an offset ahead, counting lines.
  void advanceTo(std::size_t to) {
    line_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                                                 text_.begin() + static_cast<std::ptrdiff_t>(to),
                                                 '\n'));
    at_ = to;
  }
  bool atEnd() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }
  void next() {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }
  void skipSpace() {
    while (!atEnd() && isSpace(peek())) next();
  }

  std::string_view readName() {
    std::size_t start = at_;
    while (!atEnd() && isNameCharacter(peek())) ++at_;
    return text_.substr(start, at_ - start);
  }

  // True at the start of a line that opens an entry ("@article{"): where reading goes on after
  // a broken entry, and where a value that never ends is taken to have run away.
  bool entryStartsAt(std::size_t at) const {
    if (at >= text_.size() || text_[at] != '@') return false;
    std::size_t i = at + 1;
    while (i < text_.size() && ((text_[i] >= 'a' && text_[i] <= 'z') ||
                                (text_[i] >= 'A' && text_[i] <= 'Z'))) {
      ++i;
    }
    if (i == at + 1) return false;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return i < text_.size() && (text_[i] == '{' || text_[i] == '(');
  }
  bool lineOpensEntry(std::size_t lineStart) const {
    std::size_t i = lineStart;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return entryStartsAt(i);
  }

  // After a broken entry: on at the next line that opens one.
  void resync() {
    // Reading may already stand at the entry that showed the broken one had run on.
    std::size_t lineStart = text_.rfind('\n', at_ == 0 ? 0 : at_ - 1);
    lineStart = (lineStart == std::string_view::npos || at_ == 0) ? 0 : lineStart + 1;
    if (text_.find_first_not_of(" \t", lineStart) == at_ && entryStartsAt(at_)) return;
    while (!atEnd()) {
      std::size_t newline = text_.find('\n', at_);
      if (newline == std::string_view::npos) {
        advanceTo(text_.size());
        return;
      }
      advanceTo(newline + 1);
      if (lineOpensEntry(at_)) return;
    }
  }

  std::optional<ParseError> error(std::string reason) { return ParseError{line_, reason}; }

  std::optional<ParseError> readEntry(Entry& entry) {
    entry.line = line_;
    next();  // the @
    std::string type = lowered(readName());
    skipSpace();
    if (type.empty()) return ParseError{line_, "an @ without an entry type", false};
    if (atEnd() || (peek() != '{' && peek() != '(')) {
      return ParseError{line_, "@" + type + " is not followed by { or (", isEntryType(type)};
    }
    const char close = peek() == '{' ? '}' : ')';
    next();
    if (type == "preamble") {
      // Its macros without arguments are expanded where entries use them. A preamble that is
      // no value is passed over as a comment is.
      const std::size_t at = at_, line = line_;
      std::string value;
      bool shortened = false;
      if (!readValue(value, close, shortened)) {
        skipSpace();
        if (!atEnd() && peek() == close) {
          next();
          collectLatexMacros(value, macros_);
          return std::nullopt;
        }
      }
      at_ = at;
      line_ = line;
    }
    if (type == "comment" || type == "preamble") {
      if (type == "comment") report_.ignore(entry.line);
      if (auto failed = skipBalanced(close)) return failed;
      return std::nullopt;  // nothing to keep; entry.type stays empty
    }
    if (type == "string") {
      skipSpace();
      std::string name = lowered(readName());
      if (name.empty()) return error("@string without a name");
      skipSpace();
      if (atEnd() || peek() != '=') return error("@string " + name + " has no =");
      next();
      Abbreviation abbreviation;
      if (auto failed = readValue(abbreviation.text, close, abbreviation.shortened)) return failed;
      skipSpace();
      if (atEnd() || peek() != close) return error("@string " + name + " does not end");
      next();
      strings_[name] = std::move(abbreviation);
      return std::nullopt;
    }
    entry.type = type;
    // The key: everything up to the first comma, white space ending it.
    skipSpace();
    std::size_t keyStart = at_;
    while (!atEnd() && peek() != ',' && peek() != close && !isSpace(peek()) && peek() != '@') {
      ++at_;
    }
    entry.key.assign(text_.substr(keyStart, at_ - keyStart));
    skipSpace();
    // The names of the fields so far, once there are many: a field said twice keeps its first
    // value, and finding that out must not cost the square of their number.
    std::unordered_set<std::string> names;
    while (true) {
      if (atEnd()) return error("the entry does not end: no closing " + std::string(1, close));
      if (peek() == close) {
        next();
        entry.end = at_;
        entry.index();
        return std::nullopt;
      }
      if (peek() != ',') {
        if (entryStartsAt(at_)) return error("the entry does not end before the next one");
        return error("a comma is missing before \"" + std::string(readName()) + "\"");
      }
      next();
      skipSpace();
      if (atEnd()) return error("the entry does not end: no closing " + std::string(1, close));
      if (peek() == close) continue;
      if (entryStartsAt(at_)) return error("the entry does not end before the next one");
      std::string name = lowered(readName());
      if (name.empty()) {
        return error("a field name is missing, at \"" + std::string(text_.substr(at_, 1)) + "\"");
      }
      skipSpace();
      if (atEnd() || peek() != '=') return error("the field " + name + " has no =");
      next();
      Field field{name, {}};
      if (auto failed = readValue(field.value, close, field.shortened)) return failed;
      bool known;
      if (entry.fields.size() < 16) {
        known = entry.field(field.name) != nullptr;
      } else {
        if (names.empty()) {
          for (const Field& f : entry.fields) names.insert(f.name);
        }
        known = !names.insert(field.name).second;
      }
      if (!known) entry.fields.push_back(std::move(field));
      skipSpace();
    }
  }

  // Pieces joined with #. The text of abbreviations goes in only as far as the value's limit and
  // the file's budget allow; `shortened` tells when that stopped it.
  std::optional<ParseError> readValue(std::string& value, char close, bool& shortened) {
    while (true) {
      skipSpace();
      if (atEnd()) return error("a value is missing at the end of the file");
      char c = peek();
      if (c == '{') {
        next();
        if (auto failed = readDelimited('}', value)) return failed;
      } else if (c == '"') {
        next();
        if (auto failed = readDelimited('"', value)) return failed;
      } else if (c >= '0' && c <= '9') {
        while (!atEnd() && peek() >= '0' && peek() <= '9') value += text_[at_++];
      } else if (isNameCharacter(c)) {
        std::string name = lowered(readName());
        auto found = strings_.find(name);
        if (found != strings_.end()) {
          const std::string& text = found->second.text;
          const std::size_t room =
              value.size() < kLongestExpandedValue ? kLongestExpandedValue - value.size() : 0;
          const std::size_t wanted = std::min(text.size(), room);
          const std::size_t given = budget_.take(wanted);
          value.append(text, 0, given);
          shortened = shortened || found->second.shortened || given < text.size();
        }
        // An abbreviation never defined stands for nothing, as in BibTeX.
      } else if (c == close || c == ',') {
        return error("a value is missing");
      } else {
        return error("a value cannot begin with \"" + std::string(1, c) + "\"");
      }
      skipSpace();
      if (atEnd() || peek() != '#') return std::nullopt;
      next();
    }
  }

  // A value in braces (ending at the brace that balances the opening one) or quotes (ending at
  // a quote outside inner braces), without its delimiters.
  std::optional<ParseError> readDelimited(char end, std::string& value) {
    const std::size_t startLine = line_;
    int depth = 0;
    std::size_t start = at_;
    while (true) {
      if (atEnd()) {
        return ParseError{startLine, "a value does not end: a closing " +
                                         std::string(end == '"' ? "quote" : "brace") +
                                         " is missing"};
      }
      char c = text_[at_];
      if (c == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n') {
        at_ += 2;
        continue;
      }
      if (c == '\n') {
        ++line_;
        // A line that opens an entry: this value ran away. Reading goes on at that line.
        if (lineOpensEntry(at_ + 1)) {
          ++at_;
          return ParseError{startLine, "a value does not end: a closing " +
                                           std::string(end == '"' ? "quote" : "brace") +
                                           " is missing"};
        }
      } else if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth == 0) {
          if (end == '}') break;
          return ParseError{line_, "a closing brace without its opening one"};
        }
        --depth;
      } else if (c == '"' && end == '"' && depth == 0) {
        break;
      }
      ++at_;
    }
    value.append(text_.substr(start, at_ - start));
    ++at_;  // the delimiter
    return std::nullopt;
  }

  // @comment and @preamble: to the delimiter that balances the opening one.
  std::optional<ParseError> skipBalanced(char close) {
    const std::size_t startLine = line_;
    int depth = 0;
    while (!atEnd()) {
      char c = peek();
      if (c == '{') ++depth;
      if (c == '}' && depth > 0) {
        --depth;
      } else if (c == close && depth == 0) {
        next();
        return std::nullopt;
      }
      next();
    }
    return ParseError{startLine, "the entry does not end"};
  }

  std::string_view text_;
  ImportReport& report_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  ExpansionBudget& budget_;
  LatexMacros& macros_;
  std::unordered_map<std::string, Abbreviation> strings_;
};

// ---- Names ----

// Splits a list of names at the word "and" outside braces.
std::vector<std::string_view> splitNames(std::string_view list) {
  std::vector<std::string_view> names;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c == '\\') {
      ++i;  // an escaped character, \{ or \} among them, is no brace
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && depth > 0) --depth;
    if (depth == 0 && isSpace(c) && i + 4 < list.size() && (list[i + 1] | 0x20) == 'a' &&
        (list[i + 2] | 0x20) == 'n' && (list[i + 3] | 0x20) == 'd' && isSpace(list[i + 4])) {
      names.push_back(list.substr(start, i - start));
      start = i + 5;
      i += 3;
    }
  }
  names.push_back(list.substr(start));
  return names;
}

bool isLowerLetter(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return true;
  if (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) return true;
  if (cp >= 0x100 && cp <= 0x17F) return (cp & 1) == ((cp >= 0x139 && cp <= 0x148) ||
                                                              (cp >= 0x179 && cp <= 0x17E)
                                                          ? 0u
                                                          : 1u);
  return false;
}

bool isLetter(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
         (cp >= 0xC0 && cp != 0xD7 && cp != 0xF7);
}

// BibTeX's test for the words of the "von" part: the first letter outside braces is small. A
// word that begins with a brace group counts as capitalised, unless the group is a special
// character ({\'e}), whose letter decides.
bool isVonWord(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    char c = word[i];
    if (c == '{' || c == '\\') {
      const bool special = c == '\\' || (i + 1 < word.size() && word[i + 1] == '\\');
      if (!special) return false;
      std::size_t j = word.find('\\', i) + 1;
      std::size_t nameStart = j;
      while (j < word.size() && ((word[j] >= 'a' && word[j] <= 'z') ||
                                 (word[j] >= 'A' && word[j] <= 'Z'))) {
        ++j;
      }
      if (j == nameStart) ++j;  // a control symbol: \' \"
      std::string_view name = word.substr(nameStart, j - nameStart);
      // The letter the accent goes on, or the control word's own letter (\o, \AA).
      for (std::size_t k = j; k < word.size(); ++k) {
        char l = word[k];
        if ((l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z')) {
          if (name.size() == 1 || name == "i" || name == "j") return l >= 'a' && l <= 'z';
          break;
        }
        if (l == '}') break;
      }
      return !name.empty() && name[0] >= 'a' && name[0] <= 'z' && name.size() > 1;
    }
    DecodedCharacter decoded = decodeUtf8(word.substr(i));
    if (decoded.length == 0) decoded = {static_cast<unsigned char>(c), 1};
    if (isLetter(decoded.cp)) return isLowerLetter(decoded.cp);
    i += decoded.length;
  }
  return false;
}

// The words of a name part, split at blanks and ties outside braces.
std::vector<std::string_view> nameWords(std::string_view part) {
  std::vector<std::string_view> words;
  int depth = 0;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= part.size(); ++i) {
    const bool end = i == part.size();
    char c = end ? ' ' : part[i];
    if (!end && c == '\\' && i + 1 < part.size()) {
      if (start == std::string_view::npos) start = i;
      ++i;  // an escaped character is part of the word, and no brace
      continue;
    }
    if (!end && c == '{') ++depth;
    if (!end && c == '}' && depth > 0) --depth;
    const bool separator = end || (depth == 0 && (isSpace(c) || c == '~'));
    if (separator) {
      if (start != std::string_view::npos) words.push_back(part.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
  }
  return words;
}

std::string decoded(const std::vector<std::string_view>& words, std::size_t from,
                    std::size_t to, LatexReading& reading) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (!out.empty()) out += ' ';
    appendLatexAsText(words[i], out, false, &reading);
  }
  return out;
}

// One BibTeX name in the reference's form; empty for "others".
std::string recordNameOf(std::string_view name, bool& others, LatexReading& reading) {
  // The parts between commas outside braces.
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\') {
      ++i;
      continue;
    }
    if (name[i] == '{') ++depth;
    if (name[i] == '}' && depth > 0) --depth;
    if (name[i] == ',' && depth == 0) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(name.substr(start));
  std::vector<std::string_view> words = nameWords(parts[0]);
  if (parts.size() == 1 && words.size() == 1 && words[0] == "others") {
    others = true;
    return {};
  }
  std::string family, given, suffix;
  if (parts.size() == 1) {
    // First von Last.
    const std::size_t n = words.size();
    if (n == 0) return {};
    // The von part runs from the first small word to the last one before the last word; the
    // reference keeps it with the surname.
    std::size_t vonStart = n;
    for (std::size_t i = 0; i + 1 < n && vonStart == n; ++i) {
      if (isVonWord(words[i])) vonStart = i;
    }
    if (vonStart == n) {
      given = decoded(words, 0, n - 1, reading);
      family = decoded(words, n - 1, n, reading);
    } else {
      given = decoded(words, 0, vonStart, reading);
      family = decoded(words, vonStart, n, reading);
    }
  } else {
    // von Last, First; von Last, Jr, First.
    family = decoded(words, 0, words.size(), reading);
    std::vector<std::string_view> last = nameWords(parts.back());
    given = decoded(last, 0, last.size(), reading);
    if (parts.size() >= 3) {
      // Anything between the first and the last comma is the suffix.
      std::string jr;
      for (std::size_t p = 1; p + 1 < parts.size(); ++p) {
        std::vector<std::string_view> w = nameWords(parts[p]);
        if (!jr.empty() && !w.empty()) jr += ' ';
        jr += decoded(w, 0, w.size(), reading);
      }
      suffix = jr;
    }
  }
  return recordName(family, given, suffix);
}

void takeNames(std::string_view list, std::vector<std::string>& names, bool& others,
               LatexReading& reading) {
  for (std::string_view name : splitNames(list)) {
    std::string written = recordNameOf(name, others, reading);
    if (!written.empty()) names.push_back(std::move(written));
  }
}

// ---- Entries ----

enum class Kind { Article, Part, Book };

Kind kindOf(const Entry& entry) {
  const std::string& type = entry.type;
  if (type == "article" || type == "periodical" || type == "suppperiodical") return Kind::Article;
  if (type == "inproceedings" || type == "conference" || type == "incollection" ||
      type == "inreference" || type == "suppcollection" || type == "suppbook") {
    return Kind::Part;
  }
  if (type == "inbook") return entry.find("booktitle") ? Kind::Part : Kind::Book;
  // Whole works; and an entry of a type not known here is a journal article when it names a
  // journal.
  static constexpr std::string_view kBooks[] = {
      "book",     "mvbook",        "booklet",   "manual",      "collection", "mvcollection",
      "proceedings", "mvproceedings", "reference", "mvreference", "thesis",  "phdthesis",
      "mastersthesis", "techreport", "report",   "unpublished", "misc",      "online",
      "software", "dataset",       "patent",    "standard",    "electronic", "www"};
  const bool known = std::find(std::begin(kBooks), std::end(kBooks), type) != std::end(kBooks);
  if (entry.find("journal") || entry.find("journaltitle")) return Kind::Article;
  if (!known && entry.find("booktitle")) return Kind::Part;
  return Kind::Book;
}

class EntryReader {
 public:
  EntryReader(ImportReport& report, const LatexMacros& macros, ExpansionBudget& budget)
      : report_(report), macros_(macros), budget_(budget) {}

  void read(Entry& entry, ImportedReference& fields) {
    fields.clear();
    entry_ = &entry;
    readings_.fill({});
    const Kind kind = kindOf(entry);
    fields.citationType = kind == Kind::Book ? 'B' : 'J';
    if (Field* note = entry.field("note"); note && kind == Kind::Article) {
      std::string text;
      appendLatexAsText(note->value, text, false);
      if (lowered(text) == "abstract") {
        fields.citationType = 'A';
        note->used = true;
      }
    }
    text("title", fields.title, true);
    if (const Field* author = take("author")) {
      takeNames(author->value, fields.authors, fields.moreAuthors, reading('A', *author));
    }
    if (const Field* editor = take("editor")) {
      bool ignored = false;
      takeNames(editor->value, fields.editors, ignored, reading('E', *editor));
    }
    switch (kind) {
      case Kind::Article:
        if (!text("journal", fields.journal, true)) text("journaltitle", fields.journal, true);
        break;
      case Kind::Part:
        if (!text("booktitle", fields.journal, true)) text("maintitle", fields.journal, true);
        break;
      case Kind::Book:
        if (!text("series", fields.journal, true)) text("journal", fields.journal, true);
        break;
    }
    text("volume", fields.volume, false);
    if (kind != Kind::Book || !entry.find("volume")) {
      if (!text("number", fields.issue, false)) text("issue", fields.issue, false);
    }
    text("pages", fields.pages, false);
    if (!text("year", fields.year, false)) text("date", fields.year, false);
    for (std::string_view name : {"publisher", "institution", "school", "organization"}) {
      if (text(name, fields.publisher, true)) break;
    }
    if (const Field* keywords = take("keywords")) {
      std::string all;
      appendLatexAsText(keywords->value, all, true, &reading('K', *keywords));
      splitKeywords(all, fields.keywords);
    }
    for (const Field& field : entry.fields) {
      if (!field.used && !field.value.empty()) report_.noteUnplaced(field.name);
    }
    noteReadings(entry.line);
  }

 private:
  static constexpr std::string_view kLetters = "TAJVGYEPK";

  // The field's own, or the cross-referenced entry's (which is not marked: it is read as
  // itself too).
  const Field* take(std::string_view name) {
    if (Field* own = entry_->field(name)) {
      own->used = true;
      return own;
    }
    return entry_->find(name);
  }
  // What reading the fields that feed `letter` meets; a field whose expansion stopped counts.
  LatexReading& reading(char letter, const Field& field) {
    LatexReading& reading = readings_[kLetters.find(letter)];
    reading.macros = &macros_;
    reading.budget = &budget_;
    reading.shortened = reading.shortened || field.shortened;
    return reading;
  }
  // The text of a field into `out`; false when the entry has no such field.
  bool text(std::string_view name, std::string& out, bool codes) {
    const Field* field = take(name);
    if (!field) return false;
    out.clear();
    appendLatexAsText(field->value, out, codes, &reading(letterOf(name), *field));
    return true;
  }

  void noteReadings(std::size_t line) {
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
      const LatexReading& reading = readings_[i];
      if (reading.unknown > 0) {
        report_.noteChanged(line, kLetters[i], reading.unknown,
                            std::to_string(reading.unknown) +
                                (reading.unknown == 1 ? " LaTeX command" : " LaTeX commands") +
                                " not known kept as " + (reading.unknown == 1 ? "its name" : "their names") +
                                " (" + reading.unknownNames + ")");
      }
      if (reading.shortened) {
        report_.noteShortened(line, kLetters[i],
                              "grew past what an expansion may make (" +
                                  std::to_string(kLongestExpandedValue) +
                                  " characters, macros " + std::to_string(kDeepestMacro) +
                                  " deep): its @string abbreviations or macros were expanded "
                                  "only so far");
      }
    }
  }

  ImportReport& report_;
  const LatexMacros& macros_;
  ExpansionBudget& budget_;
  Entry* entry_ = nullptr;
  std::array<LatexReading, kLetters.size()> readings_;
};

// Links each entry to the entry its crossref names, which fills in the fields it lacks.
void resolveCrossReferences(std::vector<Entry>& entries) {
  std::unordered_map<std::string, std::size_t> byKey;
  bool any = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    byKey.emplace(lowered(entries[i].key), i);
    any = any || entries[i].field("crossref");
  }
  if (!any) return;
  for (Entry& entry : entries) {
    Field* crossref = entry.field("crossref");
    if (!crossref) continue;
    std::string key;
    appendLatexAsText(crossref->value, key, false);
    auto found = byKey.find(lowered(key));
    if (found == byKey.end() || &entries[found->second] == &entry) continue;
    crossref->used = true;
    entry.parent = &entries[found->second];
  }
}

}  // namespace

ImportReport readBibTex(std::string_view bytes, const ReferenceSink& sink) {
  ImportReport report;
  std::string scratch;
  std::string_view text = fileTextAsUtf8(bytes, scratch, report.readAsWindows1252);
  ExpansionBudget budget(text.size());
  LatexMacros macros;
  std::vector<Entry> entries = Parser(text, report, budget, macros).parse();
  resolveCrossReferences(entries);

  // Skipped entries were noted as they were found; the notes go in the order of the file.
  std::vector<ImportNote> skippedNotes = std::move(report.notes);
  report.notes.clear();
  std::size_t nextSkipped = 0;
  auto notesUpTo = [&](std::size_t line) {
    while (nextSkipped < skippedNotes.size() && skippedNotes[nextSkipped].line <= line) {
      report.notes.push_back(std::move(skippedNotes[nextSkipped++]));
    }
  };

  EntryReader reader(report, macros, budget);
  ImportedReference fields;
  ReferenceRecord reference;
  for (Entry& entry : entries) {
    notesUpTo(entry.line);
    reader.read(entry, fields);
    if (!fields.storeInto(reference, entry.line, report)) continue;
    if (!sink(reference, {entry.line, entry.end, text.size()})) {
      report.stopped = true;
      break;
    }
  }
  notesUpTo(static_cast<std::size_t>(-1));
  return report;
}

}  // namespace quorvex
