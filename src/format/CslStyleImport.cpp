/*
 * Turns a CSL bibliography style into a FormatStyle with one template each for journal articles,
 * books and abstracts, plus notes on what could not be carried over. importCslStyleFile reads the
 * file and hands its text to importCslStyle, which parses it, goes to the parent file when the
 * style is a dependent one, and runs a Translator. For each reference type the Translator walks
 * the bibliography layout into tokens that know which optional fields they depend on; emit then
 * moves punctuation, wraps optional fields in sections and joins the tokens into template text.
 * Locale terms, the bibliography node and the page options must be set before a walk, since the
 * element handlers read them as shared members.
 */
#include "format/CslStyleImport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <utility>

#include "core/CodePage.h"
#include "format/FieldOptions.h"
#include "format/FormattingEngine.h"

namespace quorvex {
namespace {

// Checked by readWhole while the file is read: 4,194,304 bytes still pass, one more is refused.
// Text handed straight to importCslStyle does not go through this check.
constexpr std::size_t kMostStyleBytes = 4 * 1024 * 1024;
// In the walk this counts macro calls, groups and chosen branches together; in firstVariable and
// mentions it counts element levels as well. It is what ends a macro that calls itself.
constexpr int kMostDepth = 40;  // macros calling macros

// ---- the locale: the English terms CSL styles use, unless the style gives its own

struct Term {
  std::string_view name, form, single, multiple;
};
// Searched by exact name and form, after the style's own terms for that form. The texts are UTF-8
// like the style's and become Windows-1252 later, in lit, so the quotes and the range dash are
// written as their three bytes.
constexpr Term kEnglishTerms[] = {
    {"and", "long", "and", "and"},
    {"and", "symbol", "&", "&"},
    {"et-al", "long", "et al.", "et al."},
    {"and others", "long", "and others", "and others"},
    {"anonymous", "long", "anonymous", "anonymous"},
    {"anonymous", "short", "anon.", "anon."},
    {"at", "long", "at", "at"},
    {"accessed", "long", "accessed", "accessed"},
    {"available at", "long", "available at", "available at"},
    {"by", "long", "by", "by"},
    {"circa", "long", "circa", "circa"},
    {"circa", "short", "c.", "c."},
    {"cited", "long", "cited", "cited"},
    {"edition", "long", "edition", "editions"},
    {"edition", "short", "ed.", "eds."},
    {"forthcoming", "long", "forthcoming", "forthcoming"},
    {"from", "long", "from", "from"},
    {"ibid", "long", "ibid.", "ibid."},
    {"in", "long", "in", "in"},
    {"in press", "long", "in press", "in press"},
    {"internet", "long", "internet", "internet"},
    {"letter", "long", "letter", "letter"},
    {"no date", "long", "no date", "no date"},
    {"no date", "short", "n.d.", "n.d."},
    {"online", "long", "online", "online"},
    {"presented at", "long", "presented at the", "presented at the"},
    {"retrieved", "long", "retrieved", "retrieved"},
    {"review-of", "long", "review of", "review of"},
    {"original-work-published", "long", "original work published", "original work published"},
    {"version", "long", "version", "versions"},
    {"editor", "long", "editor", "editors"},
    {"editor", "short", "ed.", "eds."},
    {"editor", "verb", "edited by", "edited by"},
    {"editor", "verb-short", "ed. by", "ed. by"},
    {"translator", "long", "translator", "translators"},
    {"translator", "short", "trans.", "trans."},
    {"translator", "verb", "translated by", "translated by"},
    {"page", "long", "page", "pages"},
    {"page", "short", "p.", "pp."},
    {"volume", "long", "volume", "volumes"},
    {"volume", "short", "vol.", "vols."},
    {"issue", "long", "issue", "issues"},
    {"issue", "short", "no.", "nos."},
    {"number", "long", "number", "numbers"},
    {"number", "short", "no.", "nos."},
    {"chapter", "long", "chapter", "chapters"},
    {"chapter", "short", "chap.", "chaps."},
    {"open-quote", "long", "\xE2\x80\x9C", "\xE2\x80\x9C"},
    {"close-quote", "long", "\xE2\x80\x9D", "\xE2\x80\x9D"},
    {"open-inner-quote", "long", "\xE2\x80\x98", "\xE2\x80\x98"},
    {"close-inner-quote", "long", "\xE2\x80\x99", "\xE2\x80\x99"},
    {"page-range-delimiter", "long", "\xE2\x80\x93", "\xE2\x80\x93"},
};

// Still UTF-8. A style term that has a single but no multiple leaves multiple empty.
struct TermText {
  std::string single, multiple;
};

// ---- what the walk of a layout gives

// The fields a template can leave out when they are empty: each has its optional section.
// Fields that every reference of a type is expected to have (authors, title, year, a journal
// article's journal) are written without one.
enum Field : char {
  // The values are characters so that a set of fields can be held as a plain string: "VI" means
  // volume or issue. Token::deps and Rendered::fields are such strings and are searched with find.
  kVolume = 'V',
  kIssue = 'I',
  kPages = 'G',
  kEditor = 'E',
  kPublisher = 'P',
  kKeywords = 'K',
  kSeries = 'J',
};

// Literal is fixed text alone, Sure has something that is taken to print for every reference of
// the type, Optional hangs on the fields named beside it, and Empty asked for something this type
// cannot hold. Empty differs from a Literal without tokens: combine lets an Empty child take the
// literal text around it away, while an empty Literal is merely skipped.
enum class Presence { Literal, Sure, Optional, Empty };

// The unit that emit rearranges. Text, CloseQuote and PageLabel carry their condition in deps, a
// Code in field. CloseQuote is kept apart from Text so that punctuation can be moved in front of
// it; a PageLabel has no text until emit folds it into the page code or turns it into "pp. ".
struct Token {
  enum Kind { Text, Code, Attribute, CloseQuote, PageLabel } kind = Text;
  std::string text;  // template text (codes escaped); for a Code the code with its options
  char field = 0;    // Code: the optional field it writes, 0 for one written without a section
  std::string deps;  // Text: printed only when one of these fields is there; empty: always
  int line = 0;
};

// What the walk of one element hands to its parent: combine merges several into one, decorate adds
// affixes and quotes, and the one left for the whole layout goes to emit.
struct Rendered {
  std::vector<Token> tokens;
  Presence presence = Presence::Literal;
  std::string fields;  // Optional: present when one of these is
};

enum class ItemType { Journal, Abstract, Book };

// Journal and Abstract both answer to article-journal, so a type test in the style cannot tell
// them apart. The variable note does, since it is taken as present for an Abstract alone.
std::string_view cslTypeOf(ItemType type) {
  return type == ItemType::Book ? "book" : "article-journal";
}

// Compares whole words: the word edit is not found in "author editor".
bool contains(std::string_view list, std::string_view word) {
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t space = list.find(' ', pos);
    std::size_t end = space == std::string_view::npos ? list.size() : space;
    if (list.substr(pos, end - pos) == word) return true;
    if (space == std::string_view::npos) break;
    pos = space + 1;
  }
  return false;
}

// Runs of spaces give no empty entries. The views point into the list passed in, so they hold as
// long as the XML document that owns the attribute.
std::vector<std::string_view> words(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t space = list.find(' ', pos);
    std::size_t end = space == std::string_view::npos ? list.size() : space;
    if (end > pos) out.push_back(list.substr(pos, end - pos));
    if (space == std::string_view::npos) break;
    pos = space + 1;
  }
  return out;
}

// Template text for literal text of the style: Windows-1252, a backslash doubled.
std::string literal(std::string_view utf8, bool& lossy) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the character: C3 begins with the bits 110, so C3 A9 is
    // taken as two bytes and converted together to E9. A stray continuation byte counts as one,
    // and the min below keeps a character cut off at the end inside the view.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    length = std::min(length, utf8.size() - i);
    std::optional<std::string> ansi = utf8ToAnsiExactly(utf8.substr(i, length));
    if (ansi && !ansi->empty()) {
      // A backslash starts a code in template text, so a literal one has to be doubled. Control
      // characters such as tabs and line feeds become a space.
      if (*ansi == "\\") out += "\\\\";
      else if (static_cast<unsigned char>((*ansi)[0]) >= 0x20) out += *ansi;
      else out += ' ';
    } else {
      // One question mark stands for the whole character, as i moves on by its full length. lossy
      // is set here and not cleared anywhere in the function, so the caller starts it as false.
      out += '?';
      lossy = true;
    }
    i += length;
  }
  return out;
}

// Holds references, views and node handles, not copies: the document, the text, the file name and
// the result must outlive it. One object serves one run of translate, since notes and flags such
// as authorPeriods_ gather over its life.
class Translator {
 public:
  Translator(const pugi::xml_document& document, std::string_view text, std::string_view fileName,
             CslImportResult& result)
      : document_(document), text_(text), fileName_(fileName), result_(result) {
    // The line ends are gathered first because readLocale, called at the end of this constructor,
    // may already write notes, and lineOf needs them.
    for (std::size_t at = text_.find('\n'); at != std::string_view::npos; at = text_.find('\n', at + 1)) {
      lineEnds_.push_back(at);
    }
    style_ = document_.child("style");
    for (pugi::xml_node macro : style_.children("macro")) {
      // A second macro of the same name replaces the first. Only the node is kept, so a macro is
      // walked afresh wherever it is called, under the text case, attributes and quote depth of
      // that place.
      macros_[macro.attribute("name").value()] = macro;
    }
    readLocale();
  }

  void translate();

 private:
  // One Context goes by reference through the whole walk of a type, and whoever changes it puts it
  // back: evalNode the text case and the quote count, AttributeScope the attributes, and the
  // callers of evalChildren the depth they raised.
  struct Context {
    ItemType type = ItemType::Journal;
    std::string textCase;  // an option letter for the fields: t s u l f
    // The index matches kOn and kCodes in AttributeScope. True means that the code is already
    // switched on around the element walked.
    std::array<bool, 5> attributes{};  // italic, bold, underline, superscript, subscript
    int depth = 0;
    int quotes = 0;  // how many quoted elements stand around the one walked
  };
  // The option that makes a field's straight quotes typographic at the present depth of quotes.
  std::string quoteOption(const Context& context) const {
    // With double quotes outside, depth 0 gives q and depth 1 gives Q; with single quotes outside
    // the two change places. Depth 2 is like depth 0 again.
    const bool singleOutside = outerQuotesSingle_;
    return (context.quotes % 2 == 0) == singleOutside ? "Q" : "q";
  }

  int lineOf(pugi::xml_node node) const {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return 0;
    auto line = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), static_cast<std::size_t>(offset));
    return 1 + static_cast<int>(line - lineEnds_.begin());
  }
  void note(pugi::xml_node node, std::string text) {
    int line = node ? lineOf(node) : 0;
    if (noted_.insert({line, text}).second) result_.notes.push_back({line, std::move(text)});
  }
  void noteAt(int line, std::string text) {
    if (noted_.insert({line, text}).second) result_.notes.push_back({line, std::move(text)});
  }
  // For matters that concern the whole style rather than one place. The key alone decides, so the
  // first place met gives the line, and later ones are dropped even when their line or text
  // differs.
  void noteOnce(std::string_view key, pugi::xml_node node, std::string text) {
    if (onceKeys_.insert(std::string(key)).second) note(node, std::move(text));
  }

  std::string lit(std::string_view utf8, pugi::xml_node node) {
    bool lossy = false;
    std::string out = literal(utf8, lossy);
    if (lossy) note(node, "text Windows-1252 cannot hold became ?");
    return out;
  }

  void readLocale();
  TermText term(std::string_view name, std::string_view form, pugi::xml_node where);
  std::string termText(pugi::xml_node node, std::string_view name, std::string_view form,
                       bool plural);

  Rendered evalChildren(pugi::xml_node parent, Context& context, std::string_view delimiter);
  Rendered evalNode(pugi::xml_node node, Context& context);
  Rendered evalText(pugi::xml_node node, Context& context);
  Rendered evalVariable(pugi::xml_node node, std::string_view variable, Context& context);
  Rendered evalDate(pugi::xml_node node, Context& context);
  Rendered evalNames(pugi::xml_node node, Context& context);
  Rendered evalLabel(pugi::xml_node node, std::string_view variable, Context& context);
  Rendered evalChoose(pugi::xml_node node, Context& context);
  bool condition(pugi::xml_node branch, const Context& context);
  Rendered decorate(Rendered inner, pugi::xml_node node, Context& context);
  std::string nameOptions(pugi::xml_node names, pugi::xml_node name, char& form,
                          std::string& connector);
  std::string attributeOf(pugi::xml_node name, std::string_view attribute) const;
  void checkAttributes(pugi::xml_node node, std::initializer_list<std::string_view> known);

  std::string templateFor(ItemType type, std::string& connector);
  std::string emit(std::vector<Token> tokens);
  int sortOrder();
  bool numbered();
  std::string firstVariable(pugi::xml_node node, int depth);
  bool mentions(pugi::xml_node node, std::string_view variable, int depth);

  const pugi::xml_document& document_;
  // Must be the same bytes the document was parsed from: lineOf applies the parser's offsets to
  // it.
  std::string_view text_;
  std::vector<std::size_t> lineEnds_;  // where each line of the style ends
  std::string_view fileName_;
  CslImportResult& result_;
  pugi::xml_node style_;
  // Null until translate sets it, and a null node has no attributes, so attributeOf would then
  // find no options inherited from the bibliography.
  pugi::xml_node bibliography_;
  std::map<std::string, pugi::xml_node, std::less<>> macros_;
  // Keyed by term name and form, filled by readLocale and asked by term before kEnglishTerms.
  std::map<std::pair<std::string, std::string>, TermText, std::less<>> styleTerms_;
  bool punctuationInQuote_ = true;
  bool outerQuotesSingle_ = false;  // en-GB quotes with single quotes, inner ones with double
  std::set<std::pair<int, std::string>> noted_;
  std::set<std::string> onceKeys_;
  // The connector of the type being walked: the first name list's word before its last name.
  std::optional<std::string> connector_;
  // Option letters for the page code, set by translate before the first walk. evalVariable also
  // looks for d in them, to give a volume or issue range the same dash.
  std::string pageOptions_;
  bool authorPeriods_ = false;  // the authors' initials have periods
  std::string_view namesVariable_;  // the names a label inside <names> goes with
  pugi::xml_node inheritedName_;    // the <name> a substitute's short <names> take
  bool numberElement_ = false;      // the variable walked is a <number>
};

void Translator::readLocale() {
  std::string language = style_.attribute("default-locale").value();
  if (language.empty()) language = "en-US";
  // A starting value from the language alone; the style-options of a matching locale override it
  // below.
  punctuationInQuote_ = language == "en-US";
  if (language == "en-GB") {
    // British English: single quotes outside, double ones inside.
    styleTerms_[{"open-quote", "long"}] = {"\xE2\x80\x98", "\xE2\x80\x98"};
    styleTerms_[{"close-quote", "long"}] = {"\xE2\x80\x99", "\xE2\x80\x99"};
    styleTerms_[{"open-inner-quote", "long"}] = {"\xE2\x80\x9C", "\xE2\x80\x9C"};
    styleTerms_[{"close-inner-quote", "long"}] = {"\xE2\x80\x9D", "\xE2\x80\x9D"};
  }
  if (language.rfind("en", 0) != 0) {
    note(style_, "the style's language " + language +
                     " is written with the English terms where the style gives none of its own");
  }
  for (pugi::xml_node locale : style_.children("locale")) {
    std::string lang = locale.attribute("xml:lang").value();
    // A locale counts when it names no language, the style's own, or a prefix of it: en applies to
    // en-US, de does not. Matching locales are taken in document order, so a later one overwrites
    // the same term of an earlier one.
    if (!lang.empty() && lang != language && language.rfind(lang, 0) != 0) continue;
    pugi::xml_node options = locale.child("style-options");
    if (options && options.attribute("punctuation-in-quote")) {
      punctuationInQuote_ = options.attribute("punctuation-in-quote").as_bool();
    }
    for (pugi::xml_node t : locale.child("terms").children("term")) {
      std::string form = t.attribute("form").value();
      if (form.empty()) form = "long";
      TermText text;
      // A term holds either single and multiple children or plain text, and plain text serves for
      // both numbers.
      if (t.child("single")) {
        text.single = t.child("single").text().get();
        text.multiple = t.child("multiple").text().get();
      } else {
        text.single = text.multiple = t.text().get();
      }
      styleTerms_[{t.attribute("name").value(), form}] = text;
    }
  }
  // Has to come after the terms are in place, as it asks which opening quote won: the style's, the
  // British one or that of the English table. quoteOption follows the answer, so quotes inside
  // field text match those the style puts around elements.
  outerQuotesSingle_ = term("open-quote", "long", style_).single == "\xE2\x80\x98";
}

// For each form in turn the style's own term is tried before the English one, and only then the
// next form. A style that redefines just the long form of editor therefore still gets "ed." for
// the short one. A name found in no form gives empty texts and one note for that name.
TermText Translator::term(std::string_view name, std::string_view form, pugi::xml_node where) {
  // A form the locale lacks falls back: verb-short to verb, symbol and verb to long, short to
  // long.
  std::string_view forms[3] = {form, {}, {}};
  // A symbol goes by way of short: edition asked for as a symbol gives "ed.".
  if (form == "verb-short") forms[1] = "verb", forms[2] = "long";
  else if (form == "symbol") forms[1] = "short", forms[2] = "long";
  else if (form != "long") forms[1] = "long";
  for (std::string_view f : forms) {
    if (f.empty()) continue;
    auto own = styleTerms_.find(std::pair<std::string, std::string>(name, f));
    if (own != styleTerms_.end()) return own->second;
    for (const Term& t : kEnglishTerms) {
      if (t.name == name && t.form == f) return {std::string(t.single), std::string(t.multiple)};
    }
  }
  noteOnce("term " + std::string(name), where,
           "the term \"" + std::string(name) + "\" is not known: left out");
  return {};
}

std::string Translator::termText(pugi::xml_node node, std::string_view name,
                                 std::string_view form, bool plural) {
  TermText t = term(name, form.empty() ? "long" : form, node);
  return lit(plural ? t.multiple : t.single, node);
}

// An attribute that is present but empty ends the search and gives an empty string, the same
// answer as one found nowhere. A caller that must tell the two apart has to test the attributes
// itself, as nameOptions does for initialize-with. A null name starts the search at the
// bibliography.
std::string Translator::attributeOf(pugi::xml_node name, std::string_view attribute) const {
  // Name options are inherited: the name element, then the bibliography, then the style.
  std::string a(attribute);
  if (name && name.attribute(a.c_str())) return name.attribute(a.c_str()).value();
  if (bibliography_.attribute(a.c_str())) return bibliography_.attribute(a.c_str()).value();
  if (style_.attribute(a.c_str())) return style_.attribute(a.c_str()).value();
  return {};
}

// known lists the attributes the calling handler deals with. The formatting ones pass because
// other steps of the walk look at them, except that small capitals and display are noted. The rest
// are reported as not carried, so a handler that learns a new attribute must add it to its list.
void Translator::checkAttributes(pugi::xml_node node,
                                 std::initializer_list<std::string_view> known) {
  static constexpr std::string_view kFormatting[] = {
      "prefix", "suffix", "font-style", "font-weight", "text-decoration", "vertical-align",
      "text-case", "quotes", "delimiter", "strip-periods", "font-variant", "display"};
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view n = a.name();
    if (std::find(known.begin(), known.end(), n) != known.end()) continue;
    if (std::find(std::begin(kFormatting), std::end(kFormatting), n) != std::end(kFormatting)) {
      if (n == "font-variant" && std::string_view(a.value()) != "normal") {
        note(node, "small capitals: not carried");
      } else if (n == "display") {
        noteOnce("display", node, "display=\"" + std::string(a.value()) + "\": not carried");
      }
      continue;
    }
    note(node, "the attribute " + std::string(n) + "=\"" + a.value() + "\": not carried");
  }
}

// Whether a walk printed nothing at all: no field, no text (attribute codes alone print nothing).
bool printsNothing(const Rendered& r) {
  // A Code counts as printing although its field may turn out empty, and a PageLabel counts
  // although its text is still empty at this stage. An empty token list prints nothing, since
  // all_of is true for it.
  return std::all_of(r.tokens.begin(), r.tokens.end(), [](const Token& t) {
    return t.kind == Token::Attribute || (t.kind != Token::Code && t.kind != Token::PageLabel &&
                                          t.text.empty());
  });
}

// How often references have a field, roughly: volumes, pages and publishers mostly, issues
// less, editors, series and keywords seldom. A set of fields is as likely as its likeliest.
int likelihood(std::string_view fields) {
  // Only the order of the numbers matters, as combine compares two of them. "VI" gives 3, the
  // volume's figure.
  int most = 0;
  for (char f : fields) {
    int l = f == kVolume || f == kPages || f == kPublisher ? 3 : f == kIssue ? 2 : 1;
    most = std::max(most, l);
  }
  return most;
}

// Joins the walked children of an element into one. The result is Sure if one child is; otherwise
// Optional on the union of their fields; otherwise Empty if some child was, which drops literal
// text such as "vol. " beside a missing variable; otherwise Literal.
Rendered combine(std::vector<Rendered> children, const std::string& delimiter, int line) {
  Rendered out;
  std::vector<Rendered> present;
  bool hadVariables = false;
  for (Rendered& child : children) {
    if (child.presence == Presence::Empty) {
      hadVariables = true;
      continue;
    }
    // Dropped before the delimiters are placed, so an element without text does not leave two of
    // them side by side.
    if (printsNothing(child)) continue;
    present.push_back(std::move(child));
  }
  bool sure = false;
  std::string fields;
  for (const Rendered& child : present) {
    if (child.presence == Presence::Sure) sure = true;
    if (child.presence == Presence::Optional) {
      for (char f : child.fields) {
        if (fields.find(f) == std::string::npos) fields += f;
      }
    }
  }
  if (sure) out.presence = Presence::Sure;
  else if (!fields.empty()) out.presence = Presence::Optional, out.fields = fields;
  else if (hadVariables) return Rendered{{}, Presence::Empty, {}};
  else out.presence = Presence::Literal;

  bool alwaysBefore = false;  // something earlier is printed whatever the reference holds
  std::string earlier;        // the optional fields before
  for (std::size_t i = 0; i < present.size(); ++i) {
    Rendered& child = present[i];
    if (i > 0 && !delimiter.empty()) {
      // The delimiter is printed when something before it and the child are: after text that
      // is always there it goes with the child; after optional fields only, with them.
      Token d{Token::Text, delimiter, 0, {}, line};
      // Volume then issue: the issue rates 2 and the earlier "V" 3, so the delimiter hangs on I.
      // Editor then publisher: 3 is not at most 1, so it hangs on E. At a tie it goes with the
      // later part.
      if (!alwaysBefore && child.presence == Presence::Optional) {
        // Between two optional parts it should need both; it goes with the one more often
        // missing (an issue rather than a volume, an editor rather than a publisher).
        d.deps = likelihood(child.fields) <= likelihood(earlier) ? child.fields : earlier;
      } else if (!alwaysBefore) {
        // The child is printed in any case but what came before may not be, so the delimiter hangs
        // on the earlier fields; otherwise the text could begin with it.
        d.deps = earlier;
      } else if (child.presence == Presence::Optional) {
        d.deps = child.fields;
      }
      out.tokens.push_back(d);
    }
    if (child.presence == Presence::Optional) {
      earlier += child.fields;
    } else {
      // From here on earlier is no longer consulted: a delimiter hangs on the child after it, and
      // between two fixed children its deps stay empty unless decorate fills them in for an
      // optional parent.
      alwaysBefore = true;
    }
    for (Token& t : child.tokens) out.tokens.push_back(std::move(t));
  }
  return out;
}

// Puts prefix, opening quote, content, closing quote and suffix together in that order, so affixes
// stand outside the quotes. An element that prints nothing gets none of them, as a prefix "("
// would otherwise be left standing alone.
Rendered Translator::decorate(Rendered inner, pugi::xml_node node, Context& context) {
  if (inner.presence == Presence::Empty || printsNothing(inner)) return inner;
  const int line = lineOf(node);
  std::string prefix = lit(node.attribute("prefix").value(), node);
  std::string suffix = lit(node.attribute("suffix").value(), node);
  // Fixed text inside an optional element prints only with that element, so it takes the element's
  // fields, as the affixes and quotes added below do. Text that a deeper element has already given
  // narrower deps keeps them.
  if (inner.presence == Presence::Optional) {
    for (Token& t : inner.tokens) {
      if ((t.kind == Token::Text || t.kind == Token::CloseQuote || t.kind == Token::PageLabel) &&
          t.deps.empty()) {
        t.deps = inner.fields;
      }
    }
  }
  const std::string deps = inner.presence == Presence::Optional ? inner.fields : std::string();
  std::vector<Token> out;
  if (!prefix.empty()) out.push_back({Token::Text, prefix, 0, deps, line});
  const bool quoted = node.attribute("quotes").as_bool();
  // This element's own quotes are counted: quotes inside one pair are the inner ones.
  const bool nested = context.quotes >= 2 && context.quotes % 2 == 0;
  // evalNode has raised the count before it calls here: the outermost pair sees 1 and is an outer
  // one, a pair inside it sees 2 and is an inner one, and a third sees 3 and is outer again.
  if (quoted) {
    std::string open = term(nested ? "open-inner-quote" : "open-quote", "long", node).single;
    out.push_back({Token::Text, lit(open, node), 0, deps, line});
  }
  for (Token& t : inner.tokens) out.push_back(std::move(t));
  if (quoted) {
    std::string close = term(nested ? "close-inner-quote" : "close-quote", "long", node).single;
    out.push_back({Token::CloseQuote, lit(close, node), 0, deps, line});
  }
  if (!suffix.empty()) out.push_back({Token::Text, suffix, 0, deps, line});
  inner.tokens = std::move(out);
  return inner;
}

// Attribute codes around the walk of an element: its font style, weight, decoration and
// vertical alignment, unless an element around it has already switched them on.
struct AttributeScope {
  // active is held by reference, so the array must outlive the scope. The destructor clears only
  // the entries this scope set, which leaves those of the elements around it as they were.
  AttributeScope(pugi::xml_node node, std::array<bool, 5>& active) : active_(active) {
    static constexpr std::pair<const char*, const char*> kOn[] = {
        {"font-style", "italic"},       {"font-weight", "bold"},      {"text-decoration", "underline"},
        {"vertical-align", "sup"},      {"vertical-align", "sub"}};
    static constexpr const char* kCodes[] = {"\\~", "\\B", "\\_", "\\^", "\\S"};
    for (std::size_t k = 0; k < 5; ++k) {
      std::string_view value = node.attribute(kOn[k].first).value();
      bool on = value == kOn[k].second || (k == 0 && value == "oblique");
      // The same code is written at both ends of an element and so works as a switch: a second \~
      // inside italic text would turn italics off. An attribute that is already on is therefore
      // left alone.
      if (on && !active_[k]) {
        active_[k] = true;
        opened_.push_back(k);
        codes_.push_back(kCodes[k]);
      }
    }
  }
  // Closing codes go in reverse order, so an element both italic and bold comes out as \~\B, its
  // content, \B\~. An Empty result gets no codes and keeps its empty token list.
  void wrap(Rendered& r, int line) {
    if (codes_.empty() || r.presence == Presence::Empty) return;
    std::vector<Token> out;
    for (const std::string& c : codes_) out.push_back({Token::Attribute, c, 0, {}, line});
    for (Token& t : r.tokens) out.push_back(std::move(t));
    for (auto c = codes_.rbegin(); c != codes_.rend(); ++c) {
      out.push_back({Token::Attribute, *c, 0, {}, line});
    }
    r.tokens = std::move(out);
  }
  ~AttributeScope() {
    for (std::size_t k : opened_) active_[k] = false;
  }
  std::array<bool, 5>& active_;
  std::vector<std::size_t> opened_;
  std::vector<std::string> codes_;
};

// An empty result means that there is no option letter for the value. evalNode then notes it and
// walks the element without a case, so the case of the elements around it does not apply either.
std::string caseLetter(std::string_view textCase) {
  if (textCase == "title" || textCase == "capitalize-all") return "t";
  if (textCase == "sentence") return "s";
  if (textCase == "uppercase") return "u";
  if (textCase == "lowercase") return "l";
  if (textCase == "capitalize-first") return "f";
  return {};
}

// Literal text in a case: the style's own words are changed now.
std::string cased(std::string text, std::string_view letter) {
  std::string out;
  // Field text is not known yet and cannot be changed here; for fields the same letter travels in
  // the options of the code.
  if (letter.empty()) return text;
  appendCased(out, text, letter);
  return out;
}

// Walks the child elements in document order and joins them. The delimiter is expected as the
// style's raw UTF-8 and is converted here; one already passed through lit would have its
// backslashes doubled twice.
Rendered Translator::evalChildren(pugi::xml_node parent, Context& context,
                                  std::string_view delimiter) {
  std::vector<Rendered> children;
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element) continue;
    children.push_back(evalNode(child, context));
  }
  return combine(std::move(children), lit(delimiter, parent), lineOf(parent));
}

// The dispatcher of the walk. It sets up what the element passes down (text case, attributes,
// quote depth), calls the handler for the element's name, applies codes, affixes and quotes on the
// way back, and restores the context. An unknown element is noted and counts as Empty.
Rendered Translator::evalNode(pugi::xml_node node, Context& context) {
  std::string_view name = node.name();
  if (context.depth > kMostDepth) {
    noteOnce("depth", node, "macros nested too deep: left out");
    return {{}, Presence::Empty, {}};
  }
  std::string savedCase = context.textCase;
  if (node.attribute("text-case")) {
    std::string letter = caseLetter(node.attribute("text-case").value());
    if (letter.empty()) note(node, std::string("text-case=\"") + node.attribute("text-case").value() +
                                       "\": not carried");
    context.textCase = letter;
  }
  AttributeScope attributes(node, context.attributes);
  const bool quoted = node.attribute("quotes").as_bool();
  // Raised before the children are walked, so that their quoteOption and decorate see this pair.
  if (quoted) ++context.quotes;
  Rendered r;
  if (name == "text") {
    r = evalText(node, context);
  } else if (name == "number") {
    checkAttributes(node, {"variable", "form"});
    if (std::string_view(node.attribute("form").value()) == "ordinal" ||
        std::string_view(node.attribute("form").value()) == "long-ordinal" ||
        std::string_view(node.attribute("form").value()) == "roman") {
      note(node, std::string("numbers written as ") + node.attribute("form").value() +
                     ": written as they stand");
    }
    // A number element writes a range of numbers with the page-range delimiter (1-2 as 1–2).
    numberElement_ = true;
    r = evalVariable(node, node.attribute("variable").value(), context);
    numberElement_ = false;
  } else if (name == "date") {
    r = evalDate(node, context);
  } else if (name == "names") {
    r = evalNames(node, context);
  } else if (name == "label") {
    checkAttributes(node, {"variable", "form", "plural"});
    std::string_view variable = node.attribute("variable").value();
    // A label without a variable stands inside a names element and takes the one evalNames has put
    // in namesVariable_. Anywhere else that member is empty, and evalLabel gives Empty.
    r = evalLabel(node, variable.empty() ? namesVariable_ : variable, context);
  } else if (name == "group") {
    checkAttributes(node, {});
    ++context.depth;
    r = evalChildren(node, context, node.attribute("delimiter").value());
    --context.depth;
    // A group of literal text only is printed; one whose variables are all empty is not.
  } else if (name == "choose") {
    // choose itself gets neither codes nor affixes, as the elements of its branch have been given
    // their own. It leaves early, so the text case and the quote count have to be restored here as
    // well.
    r = evalChoose(node, context);
    context.textCase = savedCase;
    if (quoted) --context.quotes;
    return r;
  } else {
    note(node, "<" + std::string(name) + ">: not carried");
    r = {{}, Presence::Empty, {}};
  }
  attributes.wrap(r, lineOf(node));
  // evalNames and evalDate decorate their results themselves; a second time would print their
  // affixes twice. For these two the attribute codes therefore enclose the affixes, while for the
  // other elements the affixes stay outside the codes.
  if (name != "names" && name != "date") r = decorate(std::move(r), node, context);
  if (quoted) --context.quotes;
  context.textCase = savedCase;
  return r;
}

Rendered Translator::evalText(pugi::xml_node node, Context& context) {
  checkAttributes(node, {"variable", "macro", "term", "value", "form", "plural"});
  const int line = lineOf(node);
  // The attributes are tried in the order macro, value, term, variable, and the first one present
  // decides.
  if (node.attribute("macro")) {
    auto macro = macros_.find(std::string_view(node.attribute("macro").value()));
    if (macro == macros_.end()) {
      note(node, std::string("the macro ") + node.attribute("macro").value() + " is not defined");
      return {{}, Presence::Empty, {}};
    }
    ++context.depth;
    // The elements of a macro are joined without a delimiter; evalNode adds the affixes of the
    // calling element afterwards.
    Rendered r = evalChildren(macro->second, context, "");
    --context.depth;
    return r;
  }
  if (node.attribute("value")) {
    std::string text = cased(lit(node.attribute("value").value(), node), context.textCase);
    return {{{Token::Text, text, 0, {}, line}}, Presence::Literal, {}};
  }
  if (node.attribute("term")) {
    std::string text = termText(node, node.attribute("term").value(), node.attribute("form").value(),
                                std::string_view(node.attribute("plural").value()) == "true");
    // Done before the case is applied and before the test for empty text: "n.d." becomes "nd".
    if (node.attribute("strip-periods").as_bool()) std::erase(text, '.');
    text = cased(std::move(text), context.textCase);
    if (text.empty()) return {{}, Presence::Literal, {}};
    return {{{Token::Text, text, 0, {}, line}}, Presence::Literal, {}};
  }
  if (node.attribute("variable")) return evalVariable(node, node.attribute("variable").value(), context);
  return {{}, Presence::Literal, {}};
}

// Maps a CSL variable to a template code for the current reference type. A code without a field
// letter is Sure, one with a letter is Optional on it, and a variable the type has no place for is
// Empty, which lets combine drop the labels around it.
Rendered Translator::evalVariable(pugi::xml_node node, std::string_view variable,
                                  Context& context) {
  const int line = lineOf(node);
  auto code = [&](std::string c, char field, std::string options) -> Rendered {
    // Options follow in braces, and without options there are no braces: a volume becomes \V{v},
    // the citation number stays \#.
    if (!options.empty()) c += "{" + options + "}";
    Token t{Token::Code, std::move(c), field, {}, line};
    if (field == 0) return {{t}, Presence::Sure, {}};
    return {{t}, Presence::Optional, std::string(1, field)};
  };
  const bool book = context.type == ItemType::Book;
  const std::string text = context.textCase + quoteOption(context);
  if (variable == "title") return code("\\T", 0, text);
  if (variable == "container-title") {
    if (book) return {{}, Presence::Empty, {}};
    return code("\\J", 0, text);
  }
  if (variable == "collection-title") {
    if (!book) return {{}, Presence::Empty, {}};
    // A book's series uses the same code as an article's journal, but as an optional field that
    // gets a section, while the journal counts as Sure.
    return code("\\J", kSeries, text);
  }
  if (variable == "volume") {
    if (book) return {{}, Presence::Empty, {}};
    const bool dash = numberElement_ && pageOptions_.find('d') != std::string::npos;
    // Volume and issue share one code, and the letter v or i picks the part. With d among the page
    // options a number element gives \V{vd}, a text element \V{v}.
    return code("\\V", kVolume, dash ? "vd" : "v");
  }
  if (variable == "issue") {
    if (book) return {{}, Presence::Empty, {}};
    const bool dash = numberElement_ && pageOptions_.find('d') != std::string::npos;
    return code("\\V", kIssue, dash ? "id" : "i");
  }
  if (variable == "page") {
    if (book) return {{}, Presence::Empty, {}};
    return code("\\Pa", kPages, pageOptions_);
  }
  if (variable == "publisher") {
    if (!book) return {{}, Presence::Empty, {}};
    return code("\\Pu", kPublisher, text);
  }
  if (variable == "keyword") return code("\\K", kKeywords, context.textCase);
  if (variable == "citation-number") return code("\\#", 0, "");
  if (variable == "note") {
    if (context.type != ItemType::Abstract) return {{}, Presence::Empty, {}};
    // Sure rather than Literal, although it is a fixed word: the group that holds it is then kept
    // even when its other variables are missing.
    return {{{Token::Text, cased("Abstract", context.textCase), 0, {}, line}}, Presence::Sure, {}};
  }
  if (variable == "locator" || variable == "first-reference-note-number" ||
      variable == "citation-label") {
    return {{}, Presence::Empty, {}};
  }
  if (variable == "year-suffix") {
    noteOnce("year-suffix", node,
             "year-suffix: the letters that tell apart works of one author and year (1992a) are "
             "not written");
    return {{}, Presence::Empty, {}};
  }
  noteOnce("variable " + std::string(variable), node,
           std::string(variable) + ": references hold no such field");
  return {{}, Presence::Empty, {}};
}

Rendered Translator::evalDate(pugi::xml_node node, Context& context) {
  checkAttributes(node, {"variable", "form", "date-parts"});
  std::string_view variable = node.attribute("variable").value();
  if (variable != "issued") {
    noteOnce("variable " + std::string(variable), node,
             std::string(variable) + ": references hold no such date");
    return {{}, Presence::Empty, {}};
  }
  // Only the year is known: the month and the day are left out, as for a reference without them.
  const int line = lineOf(node);
  // The year has no field letter, so it is Sure: it gets no section, and the affixes around it are
  // unconditional.
  Rendered year{{{Token::Code, "\\Y", 0, {}, line}}, Presence::Sure, {}};
  pugi::xml_node part;
  for (pugi::xml_node p : node.children("date-part")) {
    // Only the year part is kept, the last one if there are several; month and day parts are
    // passed over together with their affixes.
    if (std::string_view(p.attribute("name").value()) == "year") part = p;
  }
  if (part) {
    if (std::string_view(part.attribute("form").value()) == "short") {
      note(part, "two-digit years: written in full");
    }
    // The formatting of the year part sits inside that of the date: its codes first, then its
    // affixes, and after this block the affixes of the date element.
    AttributeScope partAttributes(part, context.attributes);
    partAttributes.wrap(year, line);
    year = decorate(std::move(year), part, context);
  }
  // A localized date (form="text" or "numeric") is its year too.
  return decorate(std::move(year), node, context);
}

// Builds the option string shared by author and editor codes and sets form, the letter for the
// arrangement of the names. With all names inverted, initials with ". ", et-al-min 6 and
// et-al-use-first 1, form is L and the options are svc6/1; evalNames adds the quote letter, which
// gives \L{svc6/1q}.
std::string Translator::nameOptions(pugi::xml_node names, pugi::xml_node name, char& form,
                                    std::string& connector) {
  std::string options;
  std::string sortOrder = attributeOf(name, "name-as-sort-order");
  std::string separator = name.attribute("sort-separator") ? name.attribute("sort-separator").value()
                                                           : std::string(", ");
  if (sortOrder == "all") {
    form = separator == " " ? 'A' : 'L';
    if (separator != " " && separator != ", ") {
      note(name, "sort-separator=\"" + separator + "\": written as \", \"");
    }
  } else if (sortOrder == "first") {
    form = '1';
  } else {
    form = 'F';
  }
  if (std::string_view(name.attribute("form").value()) == "short") {
    note(name, "names as family names only: written with their initials");
  }
  if (std::string_view(name.attribute("form").value()) == "count") {
    note(name, "a count of names: written as the names");
  }
  std::string initialize = attributeOf(name, "initialize");
  // attributeOf gives an empty string both for an absent initialize-with and for an empty one, but
  // the first means s and the second 0. So its presence is asked for separately at all three
  // levels.
  bool hasInitializeWith = !name.attribute("initialize-with").empty() ||
                           bibliography_.attribute("initialize-with") ||
                           style_.attribute("initialize-with");
  std::string with = attributeOf(name, "initialize-with");
  // References keep initials only; written without initialize-with they stand as given, "J. A.".
  if (!hasInitializeWith || initialize == "false") options += 's';
  else if (with.empty()) options += '0';
  else if (with == ".") options += '.';
  else if (with == ". ") options += 's';
  else {
    options += 's';
    note(name, "initialize-with=\"" + with + "\": initials written as J. A.");
  }
  if (attributeOf(name, "initialize-with-hyphen") == "false") options += 'h';
  std::string demote = attributeOf({}, "demote-non-dropping-particle");
  // An absent attribute counts as display-and-sort. The letter v goes to the inverted forms alone.
  if ((demote.empty() || demote == "display-and-sort") && form != 'F') options += 'v';
  std::string precedes = attributeOf(name, "delimiter-precedes-last");
  // after-inverted-name has no letter of its own and is settled from form: n for F, a for the
  // others. An absent value gives c.
  if (precedes == "always") options += 'a';
  else if (precedes == "never") options += 'n';
  else if (precedes == "after-inverted-name") options += form == 'F' ? 'n' : 'a';
  else options += 'c';
  std::string min = attributeOf(name, "et-al-min");
  std::string first = attributeOf(name, "et-al-use-first");
  // atoi gives 0 for an empty or non-numeric text, which leaves et al. out, and a missing or zero
  // et-al-use-first is raised to 1 so that at least one name is written: a minimum of 4 alone
  // gives 4/1.
  if (!min.empty() && std::atoi(min.c_str()) > 0) {
    options += std::to_string(std::atoi(min.c_str())) + "/" +
               std::to_string(std::max(1, std::atoi(first.c_str())));
    if (attributeOf(name, "et-al-use-last") == "true") {
      note(name, "et-al-use-last: the last name after the ellipsis is not written");
    }
  }
  std::string etAlDelimiter = attributeOf(name, "delimiter-precedes-et-al");
  if (etAlDelimiter == "always") options += ',';
  else if (etAlDelimiter == "never" || etAlDelimiter == "after-inverted-name") {
    note(name, "delimiter-precedes-et-al=\"" + etAlDelimiter + "\": written as contextual");
  }
  std::string delimiter = name.attribute("delimiter") ? name.attribute("delimiter").value()
                                                     : attributeOf(name, "name-delimiter");
  (void)names;
  if (!delimiter.empty() && delimiter != ", ") {
    note(name, "names delimited by \"" + delimiter + "\": written with \", \"");
  }
  std::string andWord = attributeOf(name, "and");
  // Returned beside the options and not in them, because a template is stored with one connector
  // for all its name lists.
  if (andWord == "text") connector = termText(name, "and", "long", false);
  else if (andWord == "symbol") connector = "&";
  else connector.clear();
  for (pugi::xml_node part : name.children("name-part")) {
    note(part, "name parts formatted on their own: not carried");
  }
  return options;
}

Rendered Translator::evalNames(pugi::xml_node node, Context& context) {
  checkAttributes(node, {"variable"});
  const int line = lineOf(node);
  std::vector<std::string_view> variables = words(node.attribute("variable").value());
  std::string_view chosen;
  for (std::string_view v : variables) {
    if (v == "author" || v == "editor") {
      // The first author or editor of the list is the one written; other kinds of names, such as
      // translators, are noted.
      if (chosen.empty()) chosen = v;
    } else {
      noteOnce("variable " + std::string(v), node, std::string(v) + ": references hold no such names");
    }
  }
  // A short <names> in a substitute takes the name and et-al of the names it stands in for.
  pugi::xml_node name = node.child("name") ? node.child("name") : inheritedName_;
  if (chosen.empty()) {
    pugi::xml_node substitute = node.child("substitute");
    if (!substitute) return {{}, Presence::Empty, {}};
    // The first stand-in a reference can have is written; the names it stands in for never are.
    pugi::xml_node saved = inheritedName_;
    inheritedName_ = name;
    Rendered r{{}, Presence::Empty, {}};
    for (pugi::xml_node child : substitute.children()) {
      if (child.type() != pugi::node_element) continue;
      r = evalNode(child, context);
      if (r.presence != Presence::Empty && !printsNothing(r)) break;
    }
    inheritedName_ = saved;
    return decorate(std::move(r), node, context);
  }
  if (node.child("substitute") && chosen == "editor") {
    noteOnce("substitute", node.child("substitute"),
             "substitute: what stands in for missing editors is not written");
  }
  char form = 'F';
  std::string connector;
  std::string options = nameOptions(node, name, form, connector);
  // The first list of a type settles the connector, even an empty one; later lists are compared
  // with it and a difference is noted. templateFor resets it for each type.
  if (!connector_) {
    connector_ = connector;
  } else if (*connector_ != connector) {
    noteOnce("connector " + connector, name,
             "names joined with \"" + connector + "\" where the first list has \"" + *connector_ +
                 "\": one word joins the last name of every list of a citation type");
  }
  if (pugi::xml_node etAl = node.child("et-al")) {
    if (etAl.attribute("term") &&
        std::string_view(etAl.attribute("term").value()) != "et-al") {
      note(etAl, std::string("et al. written as the term ") + etAl.attribute("term").value() +
                     ": written as et al.");
    }
  }

  options += quoteOption(context);
  Rendered list;
  // The letters . and s come from nameOptions and stand for initials with periods; no other option
  // uses them. Once set, the flag stays for the remaining types, and translate reads it after the
  // last one.
  if (chosen == "author" && options.find_first_of(".s") != std::string::npos) authorPeriods_ = true;
  if (chosen == "author") {
    std::string code = std::string("\\") + form;
    list = {{{Token::Code, code + "{" + options + "}", 0, {}, line}}, Presence::Sure, {}};
  } else {
    // Editors are optional, authors are not. The editor code takes the arrangement letter as its
    // first option, so \F{sc6/1q} for authors corresponds to \E{Fsc6/1q} here.
    list = {{{Token::Code, std::string("\\E{") + form + options + "}", kEditor, {}, line}},
            Presence::Optional,
            std::string(1, kEditor)};
  }
  {
    AttributeScope nameAttributes(name, context.attributes);
    // Formatting on the name element covers the names but not the label, which is added after
    // this.
    nameAttributes.wrap(list, line);
  }
  // The label goes where the style puts it, before or after the names.
  pugi::xml_node label = node.child("label");
  if (label) {
    // Tells evalNode whose label this is. evalLabel has no case for author and gives Empty, so a
    // list of authors gets no label.
    namesVariable_ = chosen;
    Rendered l = evalNode(label, context);
    namesVariable_ = {};
    bool before = false;
    for (pugi::xml_node c : node.children()) {
      if (c == label) { before = true; break; }
      if (c == name) break;
    }
    if (l.presence != Presence::Empty) {
      std::vector<Token> out;
      for (Token& t : l.tokens) {
        if (t.deps.empty() && chosen == "editor") t.deps = std::string(1, kEditor);
      }
      if (before) {
        for (Token& t : l.tokens) out.push_back(t);
        for (Token& t : list.tokens) out.push_back(t);
      } else {
        for (Token& t : list.tokens) out.push_back(t);
        for (Token& t : l.tokens) out.push_back(t);
      }
      list.tokens = std::move(out);
    }
  }
  return decorate(std::move(list), node, context);
}

Rendered Translator::evalLabel(pugi::xml_node node, std::string_view variable, Context& context) {
  const int line = lineOf(node);
  std::string form = node.attribute("form").value();
  if (form.empty()) form = "long";
  Rendered r;
  if (variable == "page") {
    if (context.type == ItemType::Book) return {{}, Presence::Empty, {}};
    TermText t = term("page", form, node);
    if (t.single != "p." || t.multiple != "pp.") {
      note(node, "the page label written as p. and pp.");
    }
    // The token has no text yet because the choice between "p." and "pp." depends on the pages of
    // each reference; emit passes it on to the page code.
    r = {{{Token::PageLabel, "", 0, std::string(1, kPages), line}}, Presence::Optional,
         std::string(1, kPages)};
  } else if (variable == "editor" || variable == "volume" || variable == "issue") {
    if (variable != "editor" && context.type == ItemType::Book) return {{}, Presence::Empty, {}};
    TermText t = term(variable, form, node);
    std::string single = lit(t.single, node), multiple = lit(t.multiple, node);
    std::string text = single;
    if (variable == "editor" && multiple != single) {
      // "ed." and "eds.", "editor" and "editors": the plural is the singular with an s.
      std::size_t common = 0;
      // "ed." and "eds." share "ed"; then the plural has an s and both go on with ".", so the text
      // becomes ed\s{}. with the plural code before the period. "editor" and "editors" give
      // editor\s{}. The size test below comes first and so keeps multiple[common] in range.
      while (common < single.size() && common < multiple.size() && single[common] == multiple[common]) {
        ++common;
      }
      if (multiple.size() == single.size() + 1 && multiple[common] == 's' &&
          multiple.substr(common + 1) == single.substr(common)) {
        text = single.substr(0, common) + "\\s{}" + single.substr(common);
      } else {
        note(node, "the plural \"" + t.multiple + "\": written as \"" + t.single + "\"");
      }
    }
    if (node.attribute("strip-periods").as_bool()) std::erase(text, '.');
    text = cased(std::move(text), context.textCase);
    // The label hangs on the field it names, which lets emit take it into that field's section.
    char field = variable == "editor" ? kEditor : variable == "volume" ? kVolume : kIssue;
    r = {{{Token::Text, text, 0, std::string(1, field), line}}, Presence::Optional,
         std::string(1, field)};
  } else {
    return {{}, Presence::Empty, {}};
  }
  return r;
}

// Each value of each test attribute adds one result, and match combines them. type="book chapter"
// gives true and false for a book: that holds with match="any" and fails with "none" and with the
// default, which wants all of them. A branch without tests holds.
bool Translator::condition(pugi::xml_node branch, const Context& context) {
  // Each test gives one answer for every reference of the type: the variables a type has are
  // taken as there, the ones references never hold as missing.
  std::vector<bool> results;
  const bool book = context.type == ItemType::Book;
  for (pugi::xml_attribute a : branch.attributes()) {
    std::string_view name = a.name();
    if (name == "match") continue;
    for (std::string_view value : words(a.value())) {
      bool result = false;
      if (name == "type") {
        result = value == cslTypeOf(context.type);
      } else if (name == "variable") {
        static constexpr std::string_view kAlways[] = {"title", "author", "issued"};
        static constexpr std::string_view kJournal[] = {"container-title", "volume", "issue",
                                                        "page"};
        static constexpr std::string_view kBook[] = {"editor", "publisher"};
        result = std::find(std::begin(kAlways), std::end(kAlways), value) != std::end(kAlways) ||
                 (!book && std::find(std::begin(kJournal), std::end(kJournal), value) !=
                               std::end(kJournal)) ||
                 (book && std::find(std::begin(kBook), std::end(kBook), value) != std::end(kBook)) ||
                 (value == "note" && context.type == ItemType::Abstract);
        // References of one type differ in these fields, yet the template can follow one branch,
        // so the note says which way the choice went. The key uses the CSL type, so the journal
        // and abstract templates share one note.
        if (value == "editor" || value == "issue" || value == "publisher") {
          noteOnce("assume " + std::string(value) + std::string(cslTypeOf(context.type)), branch,
                   "a choice on " + std::string(value) + " is made once, as if every " +
                       (book ? "book" : "article") + (result ? " had one" : " lacked one"));
        }
      } else if (name == "is-numeric") {
        result = value == "volume" || value == "issue" || value == "page" || value == "number";
      } else if (name == "is-uncertain-date" || name == "position" || name == "disambiguate" ||
                 name == "locator" || name == "has-day" || name == "has-year-only" ||
                 name == "has-to-month-or-season" || name == "context") {
        // Dates here are years and nothing finer, so has-year-only holds and the other tests in
        // this group are false.
        result = name == "has-year-only";
      } else {
        note(branch, "the condition " + std::string(name) + ": taken as false");
      }
      results.push_back(result);
    }
  }
  std::string_view match = branch.attribute("match").value();
  if (results.empty()) return true;
  if (match == "any") return std::find(results.begin(), results.end(), true) != results.end();
  if (match == "none") return std::find(results.begin(), results.end(), true) == results.end();
  return std::find(results.begin(), results.end(), false) == results.end();
}

Rendered Translator::evalChoose(pugi::xml_node node, Context& context) {
  for (pugi::xml_node branch : node.children()) {
    if (branch.type() != pugi::node_element) continue;
    std::string_view name = branch.name();
    // The first branch that holds is walked and the later ones are not looked at. The choice is
    // thus made while importing and leaves no trace in the template.
    if (name == "else" || condition(branch, context)) {
      ++context.depth;
      Rendered r = evalChildren(branch, context, "");
      --context.depth;
      return r;
    }
  }
  // No branch held. An empty Literal, unlike Empty, is skipped by combine without counting as a
  // missing variable.
  return {{}, Presence::Literal, {}};
}

// The order of the steps matters: page labels are folded, punctuation moves into quotes, double
// periods shrink to one, then tokens are assigned to the optional field they belong to, and last
// the text is written. The first three steps erase and insert tokens, so owner, which holds token
// indexes, can be built only after them.
std::string Translator::emit(std::vector<Token> tokens) {
  // Fold a page label into its pages: "pp. " comes with \Pa{p}.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::PageLabel) continue;
    // Single spaces between label and page code are swallowed with the label. \Pa{ed} becomes
    // \Pa{edp}, and a bare \Pa becomes \Pa{p}.
    std::size_t j = i + 1;
    while (j < tokens.size() && tokens[j].kind == Token::Text && tokens[j].text == " ") ++j;
    if (j < tokens.size() && tokens[j].kind == Token::Code && tokens[j].field == kPages) {
      std::string& code = tokens[j].text;
      if (code.back() == '}') code.insert(code.size() - 1, "p");
      else code += "{p}";
      tokens.erase(tokens.begin() + static_cast<long>(i), tokens.begin() + static_cast<long>(j));
      // The page code now sits at i, so that index is visited again. At 0 the unsigned value
      // wraps, and the loop's ++i brings it back to 0.
      --i;
    } else {
      // Something other than a space stands between the label and the pages, so the label becomes
      // fixed text in the plural.
      tokens[i].kind = Token::Text;
      tokens[i].text = "pp. ";
    }
  }
  // Punctuation goes inside the closing quote where the locale says so: "Title," not "Title",.
  auto startsWith = [&](std::size_t k, char p) {
    return k < tokens.size() && tokens[k].kind == Token::Text && !tokens[k].text.empty() &&
           tokens[k].text[0] == p;
  };
  auto skipAttributes = [&](std::size_t k) {
    while (k < tokens.size() && tokens[k].kind == Token::Attribute) ++k;
    return k;
  };
  for (std::size_t i = 0; punctuationInQuote_ && i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::CloseQuote) continue;
    std::size_t j = skipAttributes(i + 1);
    if (j >= tokens.size() || tokens[j].kind != Token::Text || tokens[j].text.empty()) continue;
    const char p = tokens[j].text[0];
    if (p != ',' && p != '.') continue;
    // The simple case: the text after the quote is unconditional or shares the quote's deps. A
    // closing quote followed by ", " becomes a comma, the quote and a lone space.
    if (tokens[j].deps.empty() || tokens[j].deps == tokens[i].deps) {
      tokens[j].text.erase(0, 1);
      tokens[i].text.insert(0, 1, p);
      continue;
    }
    // Optional sections that begin with the same punctuation as the text after them: the quote
    // takes it, and each section ends with it instead, so that it comes after the quote whether
    // the sections are printed or not.
    std::vector<std::pair<std::size_t, std::size_t>> sections;
    std::size_t k = j;
    while (startsWith(k, p) && !tokens[k].deps.empty()) {
      const std::string deps = tokens[k].deps;
      std::size_t e = k;
      // Runs over the section's own text, its attribute codes and the codes of its fields. The
      // token at k matches itself, so e ends beyond k and the outer loop moves forward.
      while (e < tokens.size() &&
             (tokens[e].kind == Token::Attribute ||
              (tokens[e].kind == Token::Code && tokens[e].field != 0 &&
               deps.find(tokens[e].field) != std::string::npos) ||
              (tokens[e].kind != Token::Code && tokens[e].deps == deps))) {
        ++e;
      }
      sections.emplace_back(k, e);
      k = skipAttributes(e);
    }
    // The move needs the chain of sections to end at unconditional text that begins with the same
    // mark; otherwise the tokens stay as they are.
    if (sections.empty() || !startsWith(k, p) || !tokens[k].deps.empty()) continue;
    tokens[k].text.erase(0, 1);
    // Goes from the last section to the first so that an insertion does not shift positions still
    // to be used. Say the quote is followed by the section ", vol. " with the volume and then by
    // ", in": the comma goes into the quote, the section becomes " vol. ", the volume and ",", and
    // the rest " in". With or without a volume there is one comma at each joint.
    for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
      const std::string deps = tokens[section->first].deps;
      tokens[section->first].text.erase(0, 1);
      tokens.insert(tokens.begin() + static_cast<long>(section->second),
                    Token{Token::Text, std::string(1, p), 0, deps, tokens[section->first].line});
    }
    tokens[i].text.insert(0, 1, p);
  }
  // Two periods where one text ends and the next begins are one.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    // "ed." followed by ". " becomes "ed." and " ". Both texts must have the same deps, for if one
    // of them could be missing alone, the remaining text might lose its only period.
    if (tokens[i].kind == Token::Code) continue;
    if (tokens[i].text.empty() || tokens[i].text.back() != '.') continue;
    std::size_t j = i + 1;
    while (j < tokens.size() && (tokens[j].kind == Token::Attribute ||
                                 (tokens[j].kind != Token::Code && tokens[j].text.empty()))) {
      ++j;
    }
    if (j < tokens.size() && tokens[j].kind != Token::Code && !tokens[j].text.empty() &&
        tokens[j].text[0] == '.' && tokens[j].deps == tokens[i].deps) {
      tokens[j].text.erase(0, 1);
    }
  }

  // Each optional field gets a section: the text just before it that depends on it is the
  // lead-in, the text just after it the rest of the section.
  std::vector<int> owner(tokens.size(), -1);
  std::vector<bool> leadIn(tokens.size(), false);
  for (std::size_t c = 0; c < tokens.size(); ++c) {
    if (tokens[c].kind != Token::Code || tokens[c].field == 0) continue;
    const char f = tokens[c].field;
    // The test on owner leaves a text with the code that claimed it first: a delimiter that
    // depends on "VI" goes into one section, not into both.
    auto dependsOnF = [&](std::size_t k) {
      return tokens[k].kind != Token::Code && tokens[k].kind != Token::Attribute &&
             owner[k] < 0 && tokens[k].deps.find(f) != std::string::npos;
    };
    // Both scans look through attribute codes and stop at the first token that does not hang on
    // this field, so a section is one unbroken run around its code. k-- > 0 counts an unsigned
    // index down to 0 without passing it.
    for (std::size_t k = c; k-- > 0;) {
      if (tokens[k].kind == Token::Attribute) continue;
      if (!dependsOnF(k)) break;
      owner[k] = static_cast<int>(c);
      leadIn[k] = true;
    }
    for (std::size_t k = c + 1; k < tokens.size(); ++k) {
      if (tokens[k].kind == Token::Attribute) continue;
      if (!dependsOnF(k)) break;
      owner[k] = static_cast<int>(c);
    }
  }

  std::string out;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& t = tokens[i];
    int section = owner[i];
    // The code of an optional field has no owner entry, as it is itself the owner; its index names
    // the section.
    if (t.kind == Token::Code && t.field != 0) section = static_cast<int>(i);
    if (section < 0) {
      // Text with a condition that no code claimed, for instance because other text stands between
      // them, is printed in any case, and the user is told.
      if (t.kind != Token::Code && t.kind != Token::Attribute && !t.deps.empty() &&
          !t.text.empty()) {
        noteAt(t.line, "\"" + ansiToUtf8(t.text) +
                           "\" is written even when the field it goes with is empty");
      }
      out += t.text;
      ++i;
      continue;
    }
    // The whole section: attribute codes of the lead-in go before it, its text after "\<".
    // The section runs to its last token; what lies between is its own or attribute codes.
    std::size_t end = static_cast<std::size_t>(section) + 1;
    for (std::size_t k = end; k < tokens.size() && (owner[k] == section ||
                                                     tokens[k].kind == Token::Attribute);
         ++k) {
      // Attribute codes are stepped over but do not extend the section by themselves: a closing \~
      // after the last owned token is written after the section.
      if (owner[k] == section) end = k + 1;
    }
    // Attribute codes at the end of the section stay in it: they print however it ends.
    std::string attributesBefore, lead, body;
    for (std::size_t k = i; k < end; ++k) {
      const Token& s = tokens[k];
      if (k < static_cast<std::size_t>(section)) {
        // Moved in front because a lead-in is plain text and ends at the first backslash.
        if (s.kind == Token::Attribute) attributesBefore += s.text;
        else lead += s.text;
      } else {
        body += s.text;
      }
    }
    // A lead-in ends at the first backslash and holds 40 characters: a label's plural cannot
    // stand in it, and a longer text is cut into what precedes the section.
    for (std::size_t plural; (plural = lead.find("\\s{}")) != std::string::npos;) {
      // Four characters is the length of \s{}. The lead-in keeps the singular: ed\s{}. becomes ed.
      lead.erase(plural, 4);
    }
    // What still holds a backslash, such as a doubled literal one, or is too long goes in front of
    // the section and prints without the field; the code and the text after it stay conditional.
    if (lead.find('\\') != std::string::npos || lead.size() > kLeadInMost) {
      noteAt(tokens[i].line,
             "\"" + ansiToUtf8(lead) + "\" is written even when the field after it is empty");
      out += attributesBefore + lead + "\\<" + body + "\\>";
    } else {
      out += attributesBefore + "\\<" + lead + body + "\\>";
    }
    i = end;
  }
  return out;
}

// Walks the layout for one reference type and returns the finished template with the connector of
// its first name list. Context and connector_ start afresh, while the notes, pageOptions_ and
// authorPeriods_ are shared by the three calls.
std::string Translator::templateFor(ItemType type, std::string& connector) {
  Context context;
  context.type = type;
  connector_.reset();
  pugi::xml_node layout = bibliography_.child("layout");
  Rendered r;
  {
    AttributeScope layoutAttributes(layout, context.attributes);
    std::vector<Rendered> children;
    for (pugi::xml_node child : layout.children()) {
      if (child.type() != pugi::node_element) continue;
      // Collected here rather than through evalChildren, so that the first child can still be
      // changed before combine places the delimiters.
      children.push_back(evalNode(child, context));
    }
    // With second-field-align the number stands apart from the text of the entry.
    if (bibliography_.attribute("second-field-align") && children.size() > 1) {
      Rendered& first = children.front();
      bool number = std::any_of(first.tokens.begin(), first.tokens.end(),
                                [](const Token& t) { return t.kind == Token::Code && t.text == "\\#"; });
      if (number) first.tokens.push_back({Token::Text, " ", 0, {}, lineOf(layout)});
    }
    r = combine(std::move(children), lit(layout.attribute("delimiter").value(), layout),
                lineOf(layout));
    layoutAttributes.wrap(r, lineOf(layout));
  }
  r = decorate(std::move(r), layout, context);
  connector = connector_.value_or("");
  return emit(std::move(r.tokens)) + "\\/\\/";
}

// Looks depth first, entering macros where they are called, and takes the first word of the first
// variable list it meets. sortOrder uses it to find out what a macro given as sort key sorts by.
std::string Translator::firstVariable(pugi::xml_node node, int depth) {
  if (depth > kMostDepth) return {};
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::vector<std::string_view> variables = words(child.attribute("variable").value());
    if (!variables.empty()) return std::string(variables.front());
    if (child.attribute("macro")) {
      auto macro = macros_.find(std::string_view(child.attribute("macro").value()));
      if (macro != macros_.end()) {
        std::string v = firstVariable(macro->second, depth + 1);
        if (!v.empty()) return v;
      }
    }
    std::string v = firstVariable(child, depth + 1);
    if (!v.empty()) return v;
  }
  return {};
}

// Searches like firstVariable but for one given variable, compared as a whole word. The branches
// of a choose are all searched, whatever their conditions say.
bool Translator::mentions(pugi::xml_node node, std::string_view variable, int depth) {
  if (depth > kMostDepth) return false;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (contains(child.attribute("variable").value(), variable)) return true;
    if (child.attribute("macro")) {
      auto macro = macros_.find(std::string_view(child.attribute("macro").value()));
      if (macro != macros_.end() && mentions(macro->second, variable, depth + 1)) return true;
    }
    if (mentions(child, variable, depth + 1)) return true;
  }
  return false;
}

// Reduces the first sort key to a number: 1 for author or editor, 2 for the date issued, 3 for the
// journal, 0 for the order given. Further keys are not read. citation-number is the given order
// already, so it gets 0 without a note.
int Translator::sortOrder() {
  pugi::xml_node key = bibliography_.child("sort").child("key");
  if (!key) return 0;
  std::string variable = key.attribute("variable").value();
  if (variable.empty() && key.attribute("macro")) {
    auto macro = macros_.find(std::string_view(key.attribute("macro").value()));
    if (macro != macros_.end()) variable = firstVariable(macro->second, 0);
  }
  if (std::string_view(key.attribute("sort").value()) == "descending") {
    note(key, "a descending sort: sorted ascending");
  }
  if (variable == "author" || variable == "editor") return 1;
  if (variable == "issued") return 2;
  if (variable == "container-title") return 3;
  if (variable == "citation-number") return 0;
  note(key, "sorted by " + (variable.empty() ? std::string("a macro") : variable) +
                ": left in the order given");
  return 0;
}

bool Translator::numbered() {
  // The citation layout is asked, not the bibliography. Without one the node is null and has no
  // children, so the answer is false.
  pugi::xml_node layout = style_.child("citation").child("layout");
  return mentions(layout, "citation-number", 0);
}

// Fills result_.style, or sets result_.error and stops when there is no bibliography. The order
// counts: bibliography_ and pageOptions_ come before the templates, authorPeriods_ is read after
// them, and the notes are sorted last.
void Translator::translate() {
  bibliography_ = style_.child("bibliography");
  if (!bibliography_) {
    result_.error = "the style has no bibliography";
    return;
  }
  const std::string format = style_.attribute("page-range-format").value();
  pageOptions_.clear();
  // Without a format a processor writes a range as its data gives it, and what other programs
  // are given of a reference (its export) has the last page whole: so is it written here.
  if (format == "expanded" || format.empty()) pageOptions_ += 'e';
  else if (format == "minimal") pageOptions_ += 'm';
  else if (format == "minimal-two") pageOptions_ += '2';
  else if (format.rfind("chicago", 0) == 0) pageOptions_ += 'c';
  // The dash letter follows the format letter, so an expanded style with an en dash gives the page
  // options ed. A hyphen needs no letter, and another delimiter is noted.
  TermText delimiter = term("page-range-delimiter", "long", style_);
  if (delimiter.single == "\xE2\x80\x93") pageOptions_ += 'd';
  else if (delimiter.single != "-") note(style_, "the page-range delimiter: written as -");

  FormatStyle& style = result_.style;
  std::string title = lit(style_.child("info").child("title").text().get(), style_);
  if (title.size() > 40) {
    // rfind accepts a space at index 40 at the latest, so 40 characters that end exactly at a word
    // are kept whole. Without a space, or with one only at the very start, the title is cut hard
    // at 40.
    std::size_t cut = title.rfind(' ', 40);
    title.resize(cut == std::string::npos || cut == 0 ? 40 : cut);
  }
  style.setStyleName(title);

  struct TypeTemplate {
    CitationType type;
    ItemType item;
    const char* what;
  };
  const TypeTemplate types[] = {{CitationType::Journal, ItemType::Journal, "journal"},
                                {CitationType::Book, ItemType::Book, "book"},
                                {CitationType::Abstract, ItemType::Abstract, "abstract"}};
  for (const TypeTemplate& t : types) {
    std::string connector;
    std::string text = templateFor(t.item, connector);
    // At most ten characters and no space: "&" and "and" pass, a phrase falls back to and.
    if (connector.size() > 10 || connector.find(' ') != std::string::npos) {
      note({}, "the word before the last name, \"" + ansiToUtf8(connector) +
                   "\", is longer than a style holds: written as and");
      connector = "and";
    }
    storeTemplate(style, t.type, connector, text);
    // The stored text is read back, and a difference shows that the style did not hold all of it.
    if (templateOf(style, t.type).text != text) {
      note({}, std::string("the ") + t.what + " template (" + std::to_string(text.size()) +
                   " characters) is longer than the style holds; cut to \"" +
                   ansiToUtf8(templateOf(style, t.type).text) + "\"");
    }
  }

  style.setSortOrder(static_cast<std::uint8_t>(sortOrder()));
  style.setCitationMode(numbered() ? 1 : 0);
  style.setHangingIndent(bibliography_.attribute("hanging-indent").as_bool() ? 10 : 0);
  // The periods of plain author codes follow the style's initials; the imported codes say their
  // own.
  style.setAddPeriods(authorPeriods_ ? 1 : 0);
  if (bibliography_.attribute("subsequent-author-substitute")) {
    note(bibliography_, "subsequent-author-substitute: a repeated author list is written out");
  }
  std::string comments = "Imported from the CSL style " +
                         std::string(style_.child("info").child("title").text().get());
  std::string rights = style_.child("info").child("rights").text().get();
  if (!rights.empty()) comments += ". " + rights;
  bool lossy = false;
  // Converted after joining, so that the limit of 142 counts Windows-1252 bytes and not UTF-8
  // ones. A character lost here gives no note.
  std::string ansiComments = literal(comments, lossy);
  if (ansiComments.size() > 142) {
    std::size_t cut = ansiComments.rfind(' ', 142);
    ansiComments.resize(cut == std::string::npos ? 142 : cut);
  }
  storeComments(style, ansiComments);
  // Stable, so notes on one line keep the order in which they were made. Notes without a line have
  // 0 and come first.
  std::stable_sort(result_.notes.begin(), result_.notes.end(),
                   [](const CslImportNote& a, const CslImportNote& b) { return a.line < b.line; });
}

// Keeps the slash so that a file name can be appended: styles/apa.csl gives styles/. A bare name
// gives an empty string, which leaves the candidates relative to the current folder.
std::string folderOf(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::optional<std::string> readWhole(std::string_view path, FileSystem& fileSystem,
                                     std::string& error) {
  // Asked before the open, as opening a FIFO can block and a device can deliver data without end.
  if (fileSystem.isSpecialFile(path)) {
    error = "not a regular file: " + std::string(path);
    return std::nullopt;
  }
  std::unique_ptr<File> file = fileSystem.open(path, OpenMode::Read);
  if (!file) {
    error = "cannot read " + std::string(path);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    std::ptrdiff_t n = file->read(buffer, sizeof buffer);
    if (n < 0) {
      error = "cannot read " + std::string(path);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each block, so the text exceeds the limit by at most one buffer of 65,536 bytes
    // before the read is given up.
    if (text.size() > kMostStyleBytes) {
      error = std::string(path) + " is larger than a CSL style can be (4 MB)";
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace

// fileName matters although the text is already given: the parent of a dependent style is looked
// for relative to its folder. On failure the reason is in error.
CslImportResult importCslStyle(std::string_view xml, std::string_view fileName,
                               FileSystem& fileSystem) {
  CslImportResult result;
  auto document = std::make_unique<pugi::xml_document>();
  pugi::xml_parse_result parsed = document->load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!parsed) {
    result.error = "not a CSL style: " + std::string(parsed.description()) + " at byte " +
                   std::to_string(parsed.offset);
    return result;
  }
  pugi::xml_node style = document->child("style");
  if (!style) {
    result.error = "not a CSL style: its root is not <style>";
    return result;
  }
  std::string_view version = style.attribute("version").value();
  // A missing version is let pass. 1.0 and 1.0.2 pass by their first two characters, 0.8 is
  // refused.
  if (!version.empty() && version.rfind("1.", 0) != 0) {
    result.error = "not a CSL 1.0 style: version " + std::string(version);
    return result;
  }
  std::string text(xml);
  if (!style.child("bibliography")) {
    // A dependent style: its parent formats.
    std::string parentId;
    for (pugi::xml_node link : style.child("info").children("link")) {
      if (std::string_view(link.attribute("rel").value()) == "independent-parent") {
        parentId = link.attribute("href").value();
      }
    }
    if (parentId.empty()) {
      result.error = "the style has no bibliography and names no parent style";
      return result;
    }
    // An id that ends in /apa gives apa. Without a slash rfind returns npos, and npos + 1 is 0, so
    // the whole id is taken.
    std::string name = parentId.substr(parentId.rfind('/') + 1);
    std::string folder = folderOf(fileName);
    std::string tried;
    // For a style in styles/dependent/ this tries styles/dependent/apa.csl and then
    // styles/dependent/../apa.csl, the folder above.
    for (const std::string& candidate : {folder + name + ".csl", folder + "../" + name + ".csl"}) {
      // Only a missing file leads on to the next candidate. One that exists but cannot be read, or
      // is not an independent style, ends the import with an error.
      if (!fileSystem.exists(candidate)) {
        tried += (tried.empty() ? "" : ", ") + candidate;
        continue;
      }
      std::string error;
      std::optional<std::string> parent = readWhole(candidate, fileSystem, error);
      if (!parent) {
        result.error = error;
        return result;
      }
      auto parentDocument = std::make_unique<pugi::xml_document>();
      if (!parentDocument->load_buffer(parent->data(), parent->size()) ||
          !parentDocument->child("style").child("bibliography")) {
        result.error = "the parent style " + candidate + " is not an independent CSL style";
        return result;
      }
      std::string dependentTitle = style.child("info").child("title").text().get();
      // A fresh result, as its notes carry line numbers of the parent's text and parentPath says
      // which file that is. The translator refers to it and to the parent's document and text,
      // which all live until the return.
      CslImportResult fromParent;
      fromParent.parentPath = candidate;
      Translator translator(*parentDocument, *parent, candidate, fromParent);
      translator.translate();
      // The style keeps the dependent style's own title instead of the parent's, cut at 40 bytes
      // without regard to words.
      if (fromParent.error.empty() && !dependentTitle.empty()) {
        bool lossy = false;
        std::string ansi = literal(dependentTitle, lossy);
        if (ansi.size() > 40) ansi.resize(40);
        fromParent.style.setStyleName(ansi);
        // Inserted after translate has sorted the notes, so it stays in front.
        fromParent.notes.insert(fromParent.notes.begin(),
                                {0, "formatted as its parent, " + candidate + "; the lines below are the parent's"});
      }
      return fromParent;
    }
    result.error = "the parent style " + parentId + " is not at hand (looked for " + tried + ")";
    return result;
  }
  Translator translator(*document, xml, fileName, result);
  translator.translate();
  return result;
}

CslImportResult importCslStyleFile(std::string_view path, FileSystem& fileSystem) {
  std::string error;
  std::optional<std::string> text = readWhole(path, fileSystem, error);
  if (!text) {
    CslImportResult result;
    result.error = error;
    return result;
  }
  // The path goes along so that a dependent style can find its parent.
  return importCslStyle(*text, path, fileSystem);
}

std::string cslImportReport(const CslImportResult& result) {
  std::string out;
  for (const CslImportNote& n : result.notes) {
    if (n.line > 0) out += "line " + std::to_string(n.line) + ": ";
    out += n.text;
    out += '\n';
  }
  return out;
}

}  // namespace quorvex
