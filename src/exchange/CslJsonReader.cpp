/*
 * Turns CSL JSON text into reference records, one item at a time. readCslJson walks the outer list
 * itself, lets JsonParser build the tree of one item and ItemReader map that tree onto an
 * ImportedReference, and hands the stored record to the sink before it reads on. The parser's
 * position and line are shared by parsing, recovery and reporting. Broken JSON travels up the
 * recursive calls as a JsonError; an item of the wrong shape gives a problem text, empty when all
 * is well, and costs that item alone. After broken JSON the reading goes on at a line that looks
 * like the start of an item.
 */
#include "exchange/CslJsonReader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "exchange/ImportedText.h"
#include "exchange/PersonName.h"

namespace quorvex {
namespace {

// ---- JSON ----

struct Json {
  enum class Type { Null, Boolean, Number, String, Array, Object };
  // Decides which field below counts: text for strings, numbers and words, items for arrays,
  // members for objects. Numbers stay as characters, so a volume written 1.10 keeps its last zero.
  Type type = Type::Null;
  std::string text;  // a string's characters (UTF-8), a number as written, "true" or "false"
  // Only declared here: a Member holds a Json by value, so it cannot be complete before Json is. A
  // vector may be declared over a type that is still incomplete.
  struct Member;
  std::vector<Json> items;
  std::vector<Member> members;

  const Json* member(std::string_view name) const;
  bool isText() const { return type == Type::String || type == Type::Number; }
};

struct Json::Member {
  std::string name;
  Json value;
};

// Gives the first member of that name, or null when there is none; a repeated name keeps its later
// entries in members. The pointer looks into the tree and is good only while members stays
// unchanged.
const Json* Json::member(std::string_view name) const {
  for (const Member& m : members) {
    if (m.name == name) return &m.value;
  }
  return nullptr;
}

struct JsonError {
  std::size_t line;
  std::string reason;
  bool tooDeep = false;  // the text may be JSON, only nested deeper than is read
};

// value() calls itself for each level, so this bounds the stack a file can use up. The item is
// depth 0 and its members depth 1; a value at depth 64 is still read, one at depth 65 ends the
// item, even if it is a plain number.
constexpr int kDeepest = 64;
// Repeats the number of kDeepest in words, so the two must be changed together.
constexpr std::string_view kTooDeep = "an item nested more than 64 levels deep";

class JsonParser {
 public:
  // Keeps only a view, so the text must outlive the parser.
  explicit JsonParser(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  std::size_t line() const { return line_; }
  // Position and line are set together because neither is worked out from the other; a wrong line
  // here would put every later report on the wrong line.
  void moveTo(std::size_t at, std::size_t line) {
    at_ = at;
    line_ = line;
  }
  bool atEnd() const { return at_ >= text_.size(); }
  // Needs !atEnd() first, as the index is not checked.
  char peek() const { return text_[at_]; }
  void skipSpace() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++at_;
    }
  }
  // For a character known not to be a newline: line_ is not adjusted here.
  void take() { ++at_; }

  // Passes over the value that begins at `start` on `line` without reading it, however deep
  // it is nested: to the bracket that closes its first one. False, where it was, when the text
  // ends first.
  bool skipValue(std::size_t start, std::size_t line) {
    // Both kinds of bracket share one count, since only the end of the value is sought, not
    // whether it is well formed. For {"a":[1,{}]} the depth goes 1, 2, 3, 2, 1, 0 and the parser
    // lands just after the last brace.
    std::size_t depth = 0;
    for (std::size_t i = start; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '\n') {
        ++line;
      } else if (c == '"') {
        // Strings are passed over whole, so that the bracket in "a]b" is not counted. The
        // character after a backslash is jumped, or an escaped quote would seem to end the string.
        for (++i; i < text_.size() && text_[i] != '"'; ++i) {
          if (text_[i] == '\\') ++i;
          else if (text_[i] == '\n') ++line;
        }
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if ((c == ']' || c == '}') && depth > 0 && --depth == 0) {
        moveTo(i + 1, line);
        return true;
      }
    }
    return false;
  }

  // Reads one value, with any space before it, and leaves the parser just after it; an empty
  // result means success. On failure `out` may be half filled and must be dropped, and the
  // position stays where the reading broke off, which is where findNextItem starts to search.
  std::optional<JsonError> value(Json& out, int depth = 0) {
    skipSpace();
    if (atEnd()) return fail("the text ends where a value should be");
    if (depth > kDeepest) return JsonError{line_, "values nested too deep", true};
    char c = peek();
    switch (c) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"':
        out.type = Json::Type::String;
        return string(out.text);
      case 't': return word("true", Json::Type::Boolean, out);
      case 'f': return word("false", Json::Type::Boolean, out);
      case 'n': return word("null", Json::Type::Null, out);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        return fail(std::string("a value cannot begin with \"") + c + "\"");
    }
  }

 private:
  std::optional<JsonError> fail(std::string reason) const { return JsonError{line_, reason}; }

  std::optional<JsonError> word(std::string_view word, Json::Type type, Json& out) {
    // Compares just the beginning: of "trueish" the word true is taken, and the caller then fails
    // at the i, where it wants a comma or a closing bracket. substr stops at the end of the text,
    // so a cut-off word simply differs.
    if (text_.substr(at_, word.size()) != word) return fail("a value is misspelt");
    at_ += word.size();
    out.type = type;
    out.text.assign(word);
    return std::nullopt;
  }

  // Checks the shape while moving along and converts nothing, so no number can overflow or lose
  // digits: -1.50e3 is kept as those seven characters.
  std::optional<JsonError> number(Json& out) {
    std::size_t start = at_;
    if (peek() == '-') ++at_;
    std::size_t digits = at_;
    while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
    if (at_ == digits) return fail("a number without digits");
    if (!atEnd() && peek() == '.') {
      ++at_;
      std::size_t fraction = at_;
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
      if (at_ == fraction) return fail("a number without digits after its point");
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++at_;
      std::size_t exponent = at_;
      while (!atEnd() && peek() >= '0' && peek() <= '9') ++at_;
      if (at_ == exponent) return fail("a number without digits in its exponent");
    }
    out.type = Json::Type::Number;
    out.text.assign(text_.substr(start, at_ - start));
    return std::nullopt;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Moves past the four digits only when all of them are good; 00e9 gives 0xE9.
  std::optional<char32_t> hex4() {
    // at_ is at most the size of the text, so the subtraction cannot wrap round.
    if (text_.size() - at_ < 4) return std::nullopt;
    char32_t cp = 0;
    for (int k = 0; k < 4; ++k) {
      int d = hexDigit(text_[at_ + static_cast<std::size_t>(k)]);
      if (d < 0) return std::nullopt;
      cp = cp * 16 + static_cast<char32_t>(d);
    }
    at_ += 4;
    return cp;
  }

  std::optional<JsonError> string(std::string& out) {
    // A string without its closing quote runs on to the end of the text; the line where it began
    // says more than the last one.
    const std::size_t startLine = line_;
    ++at_;  // the opening quote
    out.clear();
    while (true) {
      // Plain characters in one run.
      std::size_t run = at_;
      while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' && text_[run] != '\n') {
        ++run;
      }
      out.append(text_.substr(at_, run - at_));
      at_ = run;
      if (atEnd()) return JsonError{startLine, "a string does not end"};
      char c = peek();
      if (c == '"') {
        ++at_;
        return std::nullopt;
      }
      if (c == '\n') {
        // Not allowed in JSON, but harmless: a field is one line anyway.
        ++line_;
        out += '\n';
        ++at_;
        continue;
      }
      ++at_;  // the backslash
      if (atEnd()) return JsonError{startLine, "a string does not end"};
      char e = peek();
      ++at_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return fail("\\u without four hexadecimal digits");
          if (*cp >= 0xD800 && *cp <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            std::size_t save = at_;
            at_ += 2;
            auto low = hex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              // The second escape is no low half, so the parser steps back before it and the loop
              // reads it in its own right; the first one becomes 0xFFFD below.
              at_ = save;
            }
          }
          // A surrogate without its partner is no character.
          appendUtf8(out, (*cp >= 0xD800 && *cp <= 0xDFFF) ? 0xFFFD : *cp);
          break;
        }
        default: return fail(std::string("\\") + e + " is not an escape of JSON");
      }
    }
  }

  // The empty list is settled before the loop because a value must follow each comma: [1,] fails
  // in value() at the bracket.
  std::optional<JsonError> array(Json& out, int depth) {
    ++at_;
    out.type = Json::Type::Array;
    skipSpace();
    if (!atEnd() && peek() == ']') {
      ++at_;
      return std::nullopt;
    }
    while (true) {
      // The element is read in place, which spares moving a finished subtree; after a failure a
      // half-read one is left at the end.
      out.items.emplace_back();
      if (auto failed = value(out.items.back(), depth + 1)) return failed;
      skipSpace();
      if (atEnd()) return fail("a list does not end: ] is missing");
      if (peek() == ']') {
        ++at_;
        return std::nullopt;
      }
      if (peek() != ',') return fail("a comma or ] is missing in a list");
      ++at_;
    }
  }

  std::optional<JsonError> object(Json& out, int depth) {
    ++at_;
    out.type = Json::Type::Object;
    skipSpace();
    if (!atEnd() && peek() == '}') {
      ++at_;
      return std::nullopt;
    }
    while (true) {
      skipSpace();
      if (atEnd() || peek() != '"') return fail("a name in quotes is missing in an object");
      std::string name;
      if (auto failed = string(name)) return failed;
      skipSpace();
      if (atEnd() || peek() != ':') return fail("a colon is missing after \"" + name + "\"");
      ++at_;
      // Read apart and moved in once complete. A name that occurs twice is no error; both entries
      // are kept in their order.
      Json member;
      if (auto failed = value(member, depth + 1)) return failed;
      out.members.push_back({std::move(name), std::move(member)});
      skipSpace();
      if (atEnd()) return fail("an object does not end: } is missing");
      if (peek() == '}') {
        ++at_;
        return std::nullopt;
      }
      if (peek() != ',') return fail("a comma or } is missing in an object");
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

// ---- Markup ----

// The text of a CSL string: its markup as formatting codes (or left out), the entities &amp;
// &lt; &gt; &quot; &#39; as their characters. A <span> of any class or style goes (nocase,
// nodecor, small capitals); one whose style is italic or bold is that style.
void appendMarkup(std::string_view text, std::string& out, bool codes) {
  struct Tag {
    std::string_view tag;
    char code;  // 0: left out
  };
  // An opening tag and its closing tag have the same code, as one code stands at both ends of a
  // style: <i>a</i> becomes \~a\~. No entry is the beginning of another, so their order does not
  // matter.
  static constexpr Tag kTags[] = {
      {"<i>", '~'},   {"</i>", '~'},     {"<em>", '~'},   {"</em>", '~'},
      {"<b>", 'B'},   {"</b>", 'B'},     {"<strong>", 'B'}, {"</strong>", 'B'},
      {"<sup>", '^'}, {"</sup>", '^'},   {"<sub>", 'S'},  {"</sub>", 'S'},
      {"<u>", '_'},   {"</u>", '_'},     {"<sc>", 0},     {"</sc>", 0},
      {"&amp;", '&'}, {"&lt;", '<'},     {"&gt;", '>'},   {"&quot;", '"'},
      {"&#39;", '\''}, {"&apos;", '\''}, {"&nbsp;", ' '},
  };
  std::vector<char> spans;  // the code each open span turned on, 0 for none
  auto code = [&](char c) {
    // Without codes the tags vanish here, while entities, which do not pass through this, still
    // become their characters.
    if (c == 0 || !codes) return;
    out += '\\';
    out += c;
  };
  std::size_t i = 0;
  // What has been written is not scanned again, so &amp;lt; gives the text &lt; and not a <.
  while (i < text.size()) {
    std::size_t next = text.find_first_of("<&", i);
    if (next == std::string_view::npos) next = text.size();
    out.append(text.substr(i, next - i));
    i = next;
    if (i >= text.size()) break;
    const std::string_view rest = text.substr(i);
    if (rest.substr(0, 6) == "<span " || rest.substr(0, 6) == "<span>") {
      // Without a closing > this is no tag: it falls through to the table, matches nothing, and
      // its < is kept as text.
      if (std::size_t end = rest.find('>'); end != std::string_view::npos) {
        const std::string_view attributes = rest.substr(0, end);
        auto has = [&](std::string_view what) {
          return attributes.find(what) != std::string_view::npos;
        };
        // A span has one code at most; italic wins when the attributes name both.
        const char style = has("italic") ? '~' : has("bold") ? 'B' : 0;
        // A span without a style is pushed too, so that each </span> meets its own opening. With a
        // nocase span inside an italic one, the first </span> takes off the 0 and writes nothing,
        // the second writes the code that ends the italics.
        spans.push_back(style);
        code(style);
        i += end + 1;
        continue;
      }
    }
    if (rest.substr(0, 7) == "</span>") {
      // A </span> that closes nothing is dropped without a code.
      if (!spans.empty()) {
        code(spans.back());
        spans.pop_back();
      }
      i += 7;
      continue;
    }
    bool matched = false;
    for (const Tag& tag : kTags) {
      if (rest.substr(0, tag.tag.size()) == tag.tag) {
        if (tag.tag[0] == '&') {
          out += tag.code;
        } else {
          code(tag.code);
        }
        i += tag.tag.size();
        matched = true;
        break;
      }
    }
    // A < or & that begins nothing known is plain text, as in "p < 0.05". Going on by one
    // character keeps the loop from standing still.
    if (!matched) out += text[i++];
  }
  // A span left open is closed, so that its style does not run on.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) code(*it);
}

// ---- Items ----

bool isBookType(std::string_view type) {
  static constexpr std::string_view kBooks[] = {
      "book",        "thesis",         "report",       "manuscript",    "pamphlet",
      "dataset",     "software",       "standard",     "patent",        "map",
      "motion_picture", "musical_score", "song",       "graphic",       "personal_communication",
      "interview",   "legislation",    "bill",         "legal_case",    "treaty",
      "webpage",     "classic",        "collection",   "document",      "event",
      "performance", "hearing",        "regulation",   "periodical"};
  return std::find(std::begin(kBooks), std::end(kBooks), type) != std::end(kBooks);
}

// A type in neither list, or none at all, is decided in ItemReader::read by whether the item has a
// container-title.
bool isArticleType(std::string_view type) {
  static constexpr std::string_view kArticles[] = {
      "article-journal", "article",       "article-magazine", "article-newspaper",
      "paper-conference", "chapter",      "entry",            "entry-dictionary",
      "entry-encyclopedia", "review",     "review-book",      "post",
      "post-weblog",     "speech",        "broadcast",        "figure"};
  return std::find(std::begin(kArticles), std::end(kArticles), type) != std::end(kArticles);
}

// Why an item cannot be read; empty when it can.
class ItemReader {
 public:
  explicit ItemReader(ImportReport& report) : report_(report) {}

  // Fills `fields` from one item and returns the problem, or an empty text. It stops at the first
  // problem with `fields` partly filled, so the caller must not store them then.
  std::string read(const Json& item, ImportedReference& fields) {
    fields.clear();
    if (item.type != Json::Type::Object) return "an item that is not an object";
    // One flag for each member, by its index. use() sets it, and whatever is still unset at the
    // end is reported as left out.
    used_.assign(item.members.size(), false);
    item_ = &item;

    std::string type;
    if (auto problem = text("type", type, false); !problem.empty()) return problem;
    // The lists come first, the container only for other types: an unknown type with a
    // container-title becomes 'J', without one 'B'. The member counts by being there, even when
    // its value is null.
    const bool book = isBookType(type) || (!isArticleType(type) && !item.member("container-title"));
    fields.citationType = book ? 'B' : 'J';
    // Neither variable has a field of its own; they are read only for the word "abstract", in
    // capitals or not.
    for (std::string_view name : {"note", "genre"}) {
      std::string value;
      if (auto problem = text(name, value, false); !problem.empty()) return problem;
      std::string small(value);
      for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (small == "abstract" && !book) {
        fields.citationType = 'A';
      } else if (!value.empty()) {
        // The text was looked at but goes nowhere, so its mark is taken back and the last loop
        // reports it. That holds for "Abstract" on a book as well.
        unuse(name);
      }
    }
    if (auto problem = text("title", fields.title, true); !problem.empty()) return problem;
    if (auto problem = names("author", fields.authors); !problem.empty()) return problem;
    if (auto problem = names("editor", fields.editors); !problem.empty()) return problem;
    static constexpr std::string_view kBookJournals[] = {"collection-title", "container-title"};
    static constexpr std::string_view kArticleJournals[] = {
        "container-title", "container-title-short", "journalAbbreviation"};
    // The names stand in order of preference, and the first that gives text wins. An empty
    // container-title lets the next name be tried.
    for (std::string_view name : book ? std::span<const std::string_view>(kBookJournals)
                                      : std::span<const std::string_view>(kArticleJournals)) {
      // Stopping before text() leaves the remaining names unmarked: with a container-title of
      // "Nature", a container-title-short beside it is reported as left out.
      if (!fields.journal.empty()) break;
      if (auto problem = text(name, fields.journal, true); !problem.empty()) return problem;
    }
    if (auto problem = text("volume", fields.volume, false); !problem.empty()) return problem;
    if (auto problem = text("issue", fields.issue, false); !problem.empty()) return problem;
    if (auto problem = text("page", fields.pages, false); !problem.empty()) return problem;
    {
      // The first page alone, when there is no range; said again beside one.
      std::string first;
      if (auto problem = text("page-first", first, false); !problem.empty()) return problem;
      // page-first has been marked as used by now, so beside a full range it is dropped without
      // being reported.
      if (fields.pages.empty()) fields.pages = first;
    }
    if (auto problem = text("publisher", fields.publisher, true); !problem.empty()) return problem;
    if (auto problem = issued(fields.year); !problem.empty()) return problem;
    std::string keywords;
    if (auto problem = text("keyword", keywords, true); !problem.empty()) return problem;
    splitKeywords(keywords, fields.keywords);
    // Runs last, once all uses are marked. Empty and null values lose nothing and are passed over,
    // as are the two keys of the item.
    for (std::size_t i = 0; i < item.members.size(); ++i) {
      const auto& [name, value] = item.members[i];
      if (used_[i] || name == "id" || name == "citation-key") continue;
      if (value.type == Json::Type::Null || (value.type == Json::Type::String && value.text.empty())) {
        continue;
      }
      report_.noteUnplaced(name);
    }
    return {};
  }

 private:
  // Marks only the first member of the name, the one whose value is taken; a repeated one stays
  // unmarked and is reported.
  const Json* use(std::string_view name) {
    for (std::size_t i = 0; i < item_->members.size(); ++i) {
      if (item_->members[i].name == name) {
        used_[i] = true;
        return &item_->members[i].value;
      }
    }
    return nullptr;
  }
  void unuse(std::string_view name) {
    for (std::size_t i = 0; i < item_->members.size(); ++i) {
      if (item_->members[i].name == name) used_[i] = false;
    }
  }

  // A string or number variable into `out` (left as it was when there is none).
  std::string text(std::string_view name, std::string& out, bool codes) {
    const Json* value = use(name);
    if (!value || value->type == Json::Type::Null) return {};
    if (!value->isText()) return std::string("\"").append(name) + "\" is not a text or a number";
    // Cleared only now, so that a missing or null variable leaves `out` alone.
    out.clear();
    if (value->type == Json::Type::String) {
      appendMarkup(value->text, out, codes);
    } else {
      out = value->text;
    }
    return {};
  }

  // Appends one written name for each object of the list. A list or a name of the wrong kind fails
  // the whole item, while a part of the wrong kind counts as missing.
  std::string names(std::string_view variable, std::vector<std::string>& out) {
    const Json* list = use(variable);
    if (!list || list->type == Json::Type::Null) return {};
    if (list->type != Json::Type::Array) {
      return std::string("\"").append(variable) + "\" is not a list of names";
    }
    for (const Json& name : list->items) {
      if (name.type != Json::Type::Object) {
        return std::string("\"").append(variable) + "\" holds a name that is not an object";
      }
      auto part = [&](std::string_view key) -> std::string {
        const Json* value = name.member(key);
        if (!value || !value->isText()) return {};
        std::string text;
        appendMarkup(value->text, text, false);
        return text;
      };
      std::string literal = part("literal");
      std::string family = part("family");
      // A name with nothing but a given part, such as {"given": "Plato"}, is kept whole as if it
      // were literal.
      if (family.empty() && literal.empty()) literal = part("given");
      // A family name takes precedence: when both are there, the literal form is ignored.
      if (!literal.empty() && family.empty()) {
        out.push_back(literal);
        continue;
      }
      // A particle stands before the surname as written: "d'Alembert" and "al-Farabi" join
      // it, any other is set off by a blank.
      auto withParticle = [](const std::string& particle, const std::string& surname) {
        if (particle.empty()) return surname;
        const bool joins = particle.back() == '\'' || particle.back() == '-' ||
                           particle.ends_with("\u2019");
        return particle + (joins ? "" : " ") + surname;
      };
      // The non-dropping particle goes on first, since it stands nearest the surname: with "La"
      // here and "de" below, "Fontaine" becomes "La Fontaine" and then "de La Fontaine".
      family = withParticle(part("non-dropping-particle"), family);
      std::string given = part("given");
      family = withParticle(part("dropping-particle"), family);
      std::string written = recordName(family, given, part("suffix"));
      if (!written.empty()) out.push_back(std::move(written));
    }
    return {};
  }

  // Takes the first form of the date that yields something and leaves `year` alone when none does.
  // A bare string or number is accepted in place of the object.
  std::string issued(std::string& year) {
    const Json* date = use("issued");
    if (!date || date->type == Json::Type::Null) return {};
    if (date->isText()) {
      year = date->text;
      return {};
    }
    if (date->type != Json::Type::Object) return "\"issued\" is not a date";
    if (const Json* parts = date->member("date-parts")) {
      if (parts->type != Json::Type::Array) return "\"date-parts\" is not a list";
      // Of [[1998, 5], [1999, 2]] only the 1998 is used: the first number of the first date,
      // without month or end of the range. Empty lists are no error and lead on to the forms
      // below.
      if (!parts->items.empty()) {
        const Json& first = parts->items.front();
        if (first.type != Json::Type::Array) return "\"date-parts\" is not a list of lists";
        if (!first.items.empty() && first.items.front().isText()) {
          year = first.items.front().text;
          return {};
        }
      }
    }
    for (std::string_view name : {"raw", "literal", "season"}) {
      if (const Json* text = date->member(name); text && text->isText()) {
        year = text->text;
        return {};
      }
    }
    return {};
  }

  ImportReport& report_;
  // Looks into the caller's tree; set at the start of read() and of use only while that runs.
  const Json* item_ = nullptr;
  std::vector<bool> used_;
};

// Where the next item may begin after one that was not JSON: the next line whose first
// character is a { at the column where the items begin.
bool findNextItem(std::string_view text, JsonParser& parser, std::size_t column) {
  std::size_t at = parser.at();
  std::size_t line = parser.line();
  while (true) {
    // Starts from where the parser failed, so the rest of that line is given up. Each round moves
    // past one newline, so the search comes to an end.
    std::size_t newline = text.find('\n', at);
    if (newline == std::string_view::npos) return false;
    ++line;
    at = newline + 1;
    std::size_t first = text.find_first_not_of(" \t", at);
    if (first == std::string_view::npos) return false;
    // The column tells items from the objects inside them: with items at column 2, a { at column 6
    // is passed over. Columns are counted in characters, a tab as one.
    if (first - at == column && text[first] == '{') {
      parser.moveTo(first, line);
      return true;
    }
  }
}

}  // namespace

ImportReport readCslJson(std::string_view bytes, const ReferenceSink& sink) {
  ImportReport report;
  // Declared beside `text` because that view may look into it; it has to live as long as the
  // parser.
  std::string scratch;
  std::string_view text = fileTextAsUtf8(bytes, scratch, report.readAsWindows1252);
  JsonParser parser(text);
  ItemReader reader(report);
  // These two are used again for each item; read() clears the fields before it fills them.
  ImportedReference fields;
  ReferenceRecord reference;

  // One item: read, checked and handed on. False when the reading is to stop.
  auto handItemOn = [&](const Json& item, std::size_t line) {
    std::string problem = reader.read(item, fields);
    if (!problem.empty()) {
      report.skip(line, problem);
      // A skipped item does not stop the reading; only a sink that returns false does.
      return true;
    }
    if (!fields.storeInto(reference, line, report)) return true;
    // The position and the size are both measured in the UTF-8 text, which can differ in length
    // from `bytes`. The position is just past this item.
    if (!sink(reference, {line, parser.at(), text.size()})) {
      report.stopped = true;
      return false;
    }
    return true;
  };

  parser.skipSpace();
  if (parser.atEnd()) return report;
  if (parser.peek() == '{') {
    Json item;
    std::size_t line = parser.line();
    if (auto failed = parser.value(item)) {
      if (failed->tooDeep) {
        report.skip(line, std::string(kTooDeep));
      } else {
        // With a single item there is nothing to go on to, so the note carries the line of the
        // error itself and the reading ends.
        report.skip(failed->line, "not JSON: " + failed->reason);
      }
      return report;
    }
    handItemOn(item, line);
    return report;
  }
  if (parser.peek() != '[') {
    report.skip(parser.line(), "not CSL JSON: the text does not begin with [ or {");
    return report;
  }
  parser.take();
  // Where items begin on their lines, needed by findNextItem. It stays empty while items share a
  // line with something before them, as in "[{", and then broken JSON ends the reading.
  std::optional<std::size_t> column;
  while (true) {
    parser.skipSpace();
    if (parser.atEnd()) {
      report.skip(parser.line(), "not JSON: the list of items does not end with ]");
      return report;
    }
    if (parser.peek() == ']') return report;
    const std::size_t line = parser.line();
    const std::size_t start = parser.at();
    if (!column) {
      // For "[\n  {" the item starts at 4, the newline before it is at 1 and the line starts at 2,
      // which gives column 2. This is done before parsing, so that even a broken first item can be
      // recovered from.
      std::size_t lineStart = text.rfind('\n', start == 0 ? 0 : start - 1);
      lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
      if (text.find_first_not_of(" \t", lineStart) == start) column = start - lineStart;
    }
    Json item;
    if (auto failed = parser.value(item)) {
      // An item nested deeper than is read is passed over whole; the next one follows it.
      if (failed->tooDeep && parser.skipValue(start, line)) {
        // The parser had stopped deep inside the item; skipValue went back to its start and has
        // now moved past its closing bracket. Had the text ended first, the item would be handled
        // as broken JSON below.
        report.skip(line, std::string(kTooDeep));
        parser.skipSpace();
        if (!parser.atEnd() && parser.peek() == ',') parser.take();
        continue;
      }
      report.skip(line, "not JSON: " + failed->reason +
                            (failed->line != line ? " (line " + std::to_string(failed->line) + ")"
                                                  : std::string()));
      if (!column || !findNextItem(text, parser, *column)) {
        // Said only when text is left. After an unclosed string the parser already stands at the
        // end. The words are added to the last note, so this must come after the skip above.
        if (parser.at() < text.size()) {
          report.notes.back().text += "; the rest of the file could not be read";
        }
        return report;
      }
      continue;
    }
    if (!handItemOn(item, line)) return report;
    parser.skipSpace();
    // The comma is taken if it is there but not demanded: between items it may be missing, and one
    // before the closing ] does no harm.
    if (!parser.atEnd() && parser.peek() == ',') parser.take();
  }
}

}  // namespace quorvex
