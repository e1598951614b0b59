/*
 * Turns the bytes of a document into paragraphs with resolved attributes and indents, by a
 * separate path for each format. readDocument picks the path from the extension and unpacks .docx
 * and .odt first. The OpenDocument and Word paths parse two XML texts and gather the styles by
 * name before they walk the body, since each paragraph looks its style up as it is read. The HTML
 * path asks the style sheet for each block's rule, and the RTF path scans the text once with a
 * stack of group states. All four collect text through a Builder and store lengths in inches.
 */
#include "support/DocumentReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <regex>

#include "core/CodePage.h"
#include "exchange/ImportedText.h"
#include "support/ZipBuilder.h"

namespace quorvex::test {
namespace {

// Each attribute is the bit at the place of its ATTR_ number, so a run's whole set is one unsigned
// that can be compared and combined at once.
constexpr unsigned kBold = 1u << ATTR_BOLD, kItalic = 1u << ATTR_ITALIC,
                   kUnderline = 1u << ATTR_UNDERLINE, kSuperscript = 1u << ATTR_SUPERSCRIPT,
                   kSubscript = 1u << ATTR_SUBSCRIPT;

// Collects a paragraph's text run by run.
struct Builder {
  ReadParagraph paragraph;
  // Joins text to the last run when the bits are equal, so the way a file splits its runs does not
  // show: bold "Ann" and then bold "als" give one run "Annals". Empty text starts no run.
  void add(const std::string& text, unsigned bits) {
    if (text.empty()) return;
    auto& runs = paragraph.runs;
    if (!runs.empty() && runs.back().attributes == bits) {
      runs.back().text += text;
    } else {
      runs.push_back({text, bits});
    }
  }
};

bool parseXml(pugi::xml_document& doc, const std::string& text, std::string& problem) {
  // parse_ws_pcdata keeps text nodes that hold only blanks. Without it the blank between a bold
  // word and an italic one would be missing from the paragraph.
  pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!parsed) {
    problem = std::string("not well-formed XML: ") + parsed.description() + " at " +
              std::to_string(parsed.offset);
    return false;
  }
  return true;
}

// "0.5in", "1.27cm", "12.7mm", "36pt" in inches.
double inches(std::string_view length) {
  // A property that no style sets arrives here as an empty string and counts as no indent.
  if (length.empty()) return 0;
  char* end = nullptr;
  // strtod needs a terminated string, which a string_view does not promise. The end pointer points
  // into this copy, so the copy must live until the unit is taken from it.
  const std::string text(length);
  const double value = std::strtod(text.c_str(), &end);
  const std::string unit = end ? std::string(end) : "";
  if (unit == "cm") return value / 2.54;
  if (unit == "mm") return value / 25.4;
  if (unit == "pt") return value / 72;
  if (unit == "pc") return value / 6;
  // Inches, and also what has no unit or one not listed above. A word such as "auto" has no number
  // for strtod to read and gives 0.
  return value;
}

// ---- OpenDocument ----

struct OdfStyle {
  // Name of the parent in the same family; empty ends the search in OdfStyles::find.
  std::string parent;
  std::map<std::string, std::string> paragraph;  // paragraph-properties
  std::map<std::string, std::string> text;       // text-properties
};

// The named styles and the family defaults of one document. collect may be called several times,
// and a later style replaces an earlier one of the same family and name.
class OdfStyles {
 public:
  void collect(pugi::xml_node root) { walk(root); }

  // The value of a property of the style, or of the nearest parent that sets it, or the
  // family's default.
  std::string find(const std::string& family, std::string name, bool text,
                   const std::string& property) const {
    // Climbs from the style to its parents and stops at the first that sets the property. The
    // limit of 32 ends the climb when styles name each other as parents in a circle.
    for (int depth = 0; !name.empty() && depth < 32; ++depth) {
      auto at = styles_.find(family + "/" + name);
      if (at == styles_.end()) break;
      const auto& props = text ? at->second.text : at->second.paragraph;
      if (auto p = props.find(property); p != props.end()) return p->second;
      name = at->second.parent;
    }
    // Reached also when the name is empty or unknown, so a paragraph without a style still gets
    // the defaults of its family.
    auto d = defaults_.find(family);
    if (d != defaults_.end()) {
      const auto& props = text ? d->second.text : d->second.paragraph;
      if (auto p = props.find(property); p != props.end()) return p->second;
    }
    return {};
  }

  // The attribute bits of a text style over those the paragraph style gives.
  unsigned bits(const std::string& span, const std::string& paragraphStyle) const {
    // The span's style is asked first, with the defaults of the text family, and only an empty
    // answer lets the paragraph's style speak. A span that sets the weight to "normal" thus
    // switches off a bold paragraph.
    auto value = [&](const std::string& property) {
      std::string v = span.empty() ? std::string() : find("text", span, true, property);
      return v.empty() ? find("paragraph", paragraphStyle, true, property) : v;
    };
    unsigned out = 0;
    const std::string weight = value("fo:font-weight");
    // The weight may be a word or a number: atoi gives 700 for "700", which is bold, and 0 for
    // "normal", which is not.
    if (weight == "bold" || std::atoi(weight.c_str()) >= 600) out |= kBold;
    const std::string style = value("fo:font-style");
    if (style == "italic" || style == "oblique") out |= kItalic;
    const std::string underline = value("style:text-underline-style");
    if (!underline.empty() && underline != "none") out |= kUnderline;
    const std::string position = value("style:text-position");
    // The position is a word or a signed percentage, with the size of the letters after it. atof
    // reads just the first number: "33% 58%" gives 33 and is raised, "-33% 58%" gives -33 and is
    // lowered, "0% 100%" is neither.
    if (position.rfind("super", 0) == 0 || (!position.empty() && std::atof(position.c_str()) > 0)) {
      out |= kSuperscript;
    } else if (position.rfind("sub", 0) == 0 || std::atof(position.c_str()) < 0) {
      out |= kSubscript;
    }
    return out;
  }

 private:
  // A style without the properties element passes a null node, which has no attributes, and so
  // gets an empty map.
  static std::map<std::string, std::string> attributesOf(pugi::xml_node node) {
    std::map<std::string, std::string> out;
    for (pugi::xml_attribute a : node.attributes()) out[a.name()] = a.value();
    return out;
  }
  // Looks for styles at any depth, so that common and automatic styles are both found whatever
  // element holds them. The body is left out, as it can be large and its text is read by
  // odfParagraphs.
  void walk(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string name = child.name();
      if (name == "style:style" || name == "style:default-style") {
        OdfStyle style;
        style.parent = child.attribute("style:parent-style-name").value();
        style.paragraph = attributesOf(child.child("style:paragraph-properties"));
        style.text = attributesOf(child.child("style:text-properties"));
        const std::string family = child.attribute("style:family").value();
        if (name == "style:default-style") {
          defaults_[family] = style;
        } else {
          // The family is part of the key because a text style and a paragraph style may have the
          // same name.
          styles_[family + "/" + child.attribute("style:name").value()] = style;
        }
      } else if (name != "office:body") {
        walk(child);
      }
    }
  }
  std::map<std::string, OdfStyle> styles_;
  std::map<std::string, OdfStyle> defaults_;
};

// Adds the text below a node in document order, calling itself for nested elements. The
// paragraph's style stays the same on the way down, while span changes to the style of the span
// entered.
void odfText(pugi::xml_node node, const OdfStyles& styles, const std::string& paragraphStyle,
             const std::string& span, Builder& b) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) {
      b.add(child.value(), styles.bits(span, paragraphStyle));
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.name();
    const unsigned bits = styles.bits(span, paragraphStyle);
    if (name == "text:span") {
      odfText(child, styles, paragraphStyle, child.attribute("text:style-name").value(), b);
    } else if (name == "text:s") {
      // Repeated blanks are written as one element with a count; without a count it stands for one
      // blank.
      const int count = child.attribute("text:c") ? child.attribute("text:c").as_int() : 1;
      b.add(std::string(static_cast<std::size_t>(count), ' '), bits);
    } else if (name == "text:tab") {
      b.add("\t", bits);
    } else if (name == "text:line-break") {
      b.add("\n", bits);
    } else if (name != "office:annotation" && name != "text:note") {
      // Links, bookmarks and other wrappers are read through with the style unchanged. Annotations
      // and notes are passed over, since their text does not belong to the line they are anchored
      // in.
      odfText(child, styles, paragraphStyle, span, b);
    }
  }
}

// Finds paragraphs and headings inside sections, lists and tables too, by descending into every
// other element, and appends them in document order.
void odfParagraphs(pugi::xml_node node, const OdfStyles& styles, std::vector<ReadParagraph>& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.name();
    if (name == "text:p" || name == "text:h") {
      const std::string style = child.attribute("text:style-name").value();
      Builder b;
      odfText(child, styles, style, {}, b);
      // These lookups go through the parents and the defaults, so an indent set only in a parent
      // style counts as well.
      b.paragraph.marginLeft = inches(styles.find("paragraph", style, false, "fo:margin-left"));
      b.paragraph.textIndent = inches(styles.find("paragraph", style, false, "fo:text-indent"));
      b.paragraph.centred = styles.find("paragraph", style, false, "fo:text-align") == "center";
      out.push_back(std::move(b.paragraph));
    } else if (name != "text:sequence-decls") {
      odfParagraphs(child, styles, out);
    }
  }
}

// ---- Word ----

struct WordStyle {
  // The w:styleId of the parent; empty ends the chain.
  std::string basedOn;
  // Handles into the parsed styles document, not copies: they are valid only as long as that
  // document lives.
  pugi::xml_node pPr, rPr;
};

// Lays one set of run properties over the bits given. An attribute that the element does not
// mention keeps its bit, which lets the caller apply a chain of styles and then the run itself.
unsigned wordBits(pugi::xml_node rPr, unsigned bits) {
  if (!rPr) return bits;
  // A switch without a value is on, so only an explicit "0", "false" or "off" turns off what a
  // parent style set.
  auto on = [](pugi::xml_node n) {
    const std::string v = n.attribute("w:val").value();
    return v.empty() || (v != "0" && v != "false" && v != "off");
  };
  if (pugi::xml_node b = rPr.child("w:b")) bits = on(b) ? bits | kBold : bits & ~kBold;
  if (pugi::xml_node i = rPr.child("w:i")) bits = on(i) ? bits | kItalic : bits & ~kItalic;
  if (pugi::xml_node u = rPr.child("w:u")) {
    const std::string v = u.attribute("w:val").value();
    bits = v != "none" ? bits | kUnderline : bits & ~kUnderline;
  }
  if (pugi::xml_node v = rPr.child("w:vertAlign")) {
    const std::string value = v.attribute("w:val").value();
    // Both bits are cleared first because the two positions exclude each other; "baseline" then
    // leaves neither.
    bits &= ~(kSuperscript | kSubscript);
    if (value == "superscript") bits |= kSuperscript;
    if (value == "subscript") bits |= kSubscript;
  }
  return bits;
}

// ---- HTML ----

void htmlText(pugi::xml_node node, unsigned bits, Builder& b) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) {
      b.add(child.value(), bits);
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.name();
    // Each child starts from its parent's bits and can only add to them, so italic inside bold
    // gives both, and the bits end with the element.
    unsigned inner = bits;
    if (name == "b" || name == "strong") inner |= kBold;
    if (name == "i" || name == "em") inner |= kItalic;
    if (name == "u") inner |= kUnderline;
    if (name == "sup") inner |= kSuperscript;
    if (name == "sub") inner |= kSubscript;
    if (name == "br") {
      // A line break that ends the paragraph only keeps an empty one open.
      if (child.next_sibling()) b.add("\n", bits);
      continue;
    }
    htmlText(child, inner, b);
  }
}

// As a browser shows it: every run of blanks, tabs and line ends one blank, none at the start
// or the end of the paragraph; a no-break space is a blank that stays.
void foldBlanks(ReadParagraph& paragraph) {
  // Starting as if a blank came before drops the blanks at the start. The flag lives on from run
  // to run, so "a " followed by " b" in another run keeps a single blank, in the first run.
  bool lastBlank = true;
  for (ParagraphRun& run : paragraph.runs) {
    std::string folded;
    for (char c : run.text) {
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (blank && lastBlank) continue;
      folded += blank ? ' ' : c;
      lastBlank = blank;
    }
    std::string out;
    // No-break spaces become blanks only after the folding; done earlier, they would be folded
    // away with the others. In UTF-8 each is the two bytes C2 A0, hence the extra step of the
    // index.
    for (std::size_t at = 0; at < folded.size(); ++at) {
      if (folded.compare(at, 2, "\xC2\xA0") == 0) {
        out += ' ';
        ++at;
      } else {
        out += folded[at];
      }
    }
    run.text = out;
  }
  // The text alone cannot tell an ordinary blank at the end from a former no-break space.
  // lastBlank can: it is false after a no-break space, so that one stays.
  if (!paragraph.runs.empty() && !paragraph.runs.back().text.empty() &&
      paragraph.runs.back().text.back() == ' ' && lastBlank) {
    paragraph.runs.back().text.pop_back();
  }
  // Folding can use up a whole run, such as one that held only the line end before the closing
  // tag.
  std::erase_if(paragraph.runs, [](const ParagraphRun& r) { return r.text.empty(); });
}

// The first value of a property in the style sheet's rule for a selector ("p", "h1").
std::string cssValue(const std::string& sheet, const std::string& selector,
                     const std::string& property) {
  std::smatch rule;
  // The selector must stand at the start or after a blank or a brace, so that asking for "p" does
  // not find the rule of "sup". The first group is that leading character, and the declarations
  // are the second.
  const std::regex ruleOf("(^|[\\s}])" + selector + "\\s*\\{([^}]*)\\}");
  if (!std::regex_search(sheet, rule, ruleOf)) return {};
  std::smatch value;
  // The match results point into the string searched, so the declarations need a variable that
  // outlives them.
  const std::string body = rule[2];
  // The same guard before the property name keeps a search for "left" from matching inside
  // "margin-left". The value runs up to the next semicolon or the end of the rule.
  if (!std::regex_search(body, value, std::regex("(^|[;\\s])" + property + "\\s*:\\s*([^;]+)"))) {
    return {};
  }
  std::string v = value[2];
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// ---- RTF ----

struct RtfState {
  unsigned bits = 0;
  int skip = 1;          // \uc: characters to skip after \u
  bool ignored = false;  // a destination that holds no text of the document
};

}  // namespace

std::string ReadParagraph::text() const {
  std::string out;
  for (const ParagraphRun& run : runs) out += run.text;
  return out;
}

std::optional<std::vector<ReadParagraph>> readOpenDocument(const std::string& contentXml,
                                                           const std::string& stylesXml,
                                                           std::string& problem) {
  pugi::xml_document content, styles;
  if (!parseXml(content, contentXml, problem) || !parseXml(styles, stylesXml, problem)) {
    return std::nullopt;
  }
  OdfStyles all;
  // The order matters when both texts define a style of the same family and name: the content's
  // own one is collected last and wins, as the paragraphs to be read refer to it.
  all.collect(styles);
  all.collect(content);
  pugi::xml_node body = content.document_element().child("office:body").child("office:text");
  if (!body) {
    problem = "no office:body/office:text";
    return std::nullopt;
  }
  std::vector<ReadParagraph> out;
  odfParagraphs(body, all, out);
  return out;
}

std::optional<std::vector<ReadParagraph>> readWordDocument(const std::string& documentXml,
                                                           const std::string& stylesXml,
                                                           std::string& problem) {
  pugi::xml_document document, styles;
  if (!parseXml(document, documentXml, problem) || !parseXml(styles, stylesXml, problem)) {
    return std::nullopt;
  }
  std::map<std::string, WordStyle> byId;
  for (pugi::xml_node s : styles.document_element().children("w:style")) {
    byId[s.attribute("w:styleId").value()] = {s.child("w:basedOn").attribute("w:val").value(),
                                              s.child("w:pPr"), s.child("w:rPr")};
  }
  // The chain of a style, its farthest parent first.
  auto chain = [&](std::string id) {
    // Each parent is put in front, so applying the list from its start lets the nearer style
    // override the farther one. The pointers lead into byId, which must not change while they are
    // used. An unknown or empty id gives an empty list.
    std::vector<const WordStyle*> out;
    for (int depth = 0; !id.empty() && depth < 32; ++depth) {
      auto at = byId.find(id);
      if (at == byId.end()) break;
      out.insert(out.begin(), &at->second);
      id = at->second.basedOn;
    }
    return out;
  };
  pugi::xml_node body = document.document_element().child("w:body");
  if (!body) {
    problem = "no w:body";
    return std::nullopt;
  }
  std::vector<ReadParagraph> out;
  for (pugi::xml_node p : body.children("w:p")) {
    Builder b;
    unsigned paragraphBits = 0;
    int left = 0, first = 0;
    std::string jc;
    // Takes over only what the element states, so indents and alignment from an earlier call stand
    // until a later one replaces them.
    auto applyParagraph = [&](pugi::xml_node pPr) {
      if (pugi::xml_node ind = pPr.child("w:ind")) {
        if (ind.attribute("w:left")) left = ind.attribute("w:left").as_int();
        if (ind.attribute("w:start")) left = ind.attribute("w:start").as_int();
        // A hanging indent is stored as a negative first line: 720 gives -720, later -0.5 inches.
        // If both attributes are present, the first-line one is read last and counts.
        if (ind.attribute("w:hanging")) first = -ind.attribute("w:hanging").as_int();
        if (ind.attribute("w:firstLine")) first = ind.attribute("w:firstLine").as_int();
      }
      if (pugi::xml_node j = pPr.child("w:jc")) jc = j.attribute("w:val").value();
    };
    pugi::xml_node pPr = p.child("w:pPr");
    for (const WordStyle* s : chain(pPr.child("w:pStyle").attribute("w:val").value())) {
      applyParagraph(s->pPr);
      paragraphBits = wordBits(s->rPr, paragraphBits);
    }
    // The paragraph's own properties come after all its styles, so that they override them.
    applyParagraph(pPr);
    for (pugi::xml_node r : p.children("w:r")) {
      // Every run starts again from the bits of the paragraph style; what one run switches on does
      // not reach the next.
      const unsigned bits = wordBits(r.child("w:rPr"), paragraphBits);
      for (pugi::xml_node c : r.children()) {
        const std::string name = c.name();
        if (name == "w:t") b.add(c.text().get(), bits);
        if (name == "w:tab") b.add("\t", bits);
        if (name == "w:br") b.add("\n", bits);
      }
    }
    // The file counts in twentieths of a point, 1440 to the inch, so 720 becomes 0.5.
    b.paragraph.marginLeft = left / 1440.0;
    b.paragraph.textIndent = first / 1440.0;
    b.paragraph.centred = jc == "center";
    out.push_back(std::move(b.paragraph));
  }
  return out;
}

std::optional<std::vector<ReadParagraph>> readHtmlPage(const std::string& html,
                                                       std::string& problem) {
  pugi::xml_document page;
  pugi::xml_parse_result parsed = page.load_buffer(
      html.data(), html.size(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype);
  if (!parsed) {
    problem = std::string("not well-formed: ") + parsed.description() + " at " +
              std::to_string(parsed.offset);
    return std::nullopt;
  }
  pugi::xml_node root = page.child("html");
  const std::string sheet = root.child("head").child("style").text().get();
  std::vector<ReadParagraph> out;
  for (pugi::xml_node block : root.child("body").children()) {
    if (block.type() != pugi::node_element) continue;
    const std::string name = block.name();
    // Accepts h1 to h6 only; the length test keeps out longer names that begin the same way, such
    // as "hr1".
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (name != "p" && !heading) continue;
    Builder b;
    std::string weight = cssValue(sheet, name, "font-weight");
    // A heading is bold unless the sheet says "normal", as browsers do by default, while a plain
    // paragraph is bold only when the sheet says so.
    const unsigned bits = (heading && weight != "normal") || weight == "bold" ? kBold : 0;
    htmlText(block, bits, b);
    // Folding has to wait until the whole block is collected, because blanks are also folded
    // across the borders of inline elements.
    foldBlanks(b.paragraph);
    b.paragraph.marginLeft = inches(cssValue(sheet, name, "margin-left"));
    b.paragraph.textIndent = inches(cssValue(sheet, name, "text-indent"));
    b.paragraph.centred = cssValue(sheet, name, "text-align") == "center";
    out.push_back(std::move(b.paragraph));
  }
  return out;
}

std::optional<std::vector<ReadParagraph>> readRtf(const std::string& rtf, std::string& problem) {
  if (rtf.rfind("{\\rtf1", 0) != 0) {
    problem = "no {\\rtf1 at the start";
    return std::nullopt;
  }
  // The bottom state belongs to the text outside all groups and is never popped, so stack.back()
  // always exists.
  std::vector<RtfState> stack{{}};
  std::vector<ReadParagraph> out;
  Builder b;
  int left = 0, first = 0;
  bool centred = false;
  int skipping = 0;  // fallback characters still to skip after \u
  char32_t highSurrogate = 0;
  // Drops text of ignored groups before it looks at the skip count, so such text does not use up
  // fallback characters.
  auto addCharacter = [&](char32_t c) {
    if (stack.back().ignored) return;
    if (skipping > 0) {
      --skipping;
      return;
    }
    std::string utf8;
    appendUtf8(utf8, c);
    b.add(utf8, stack.back().bits);
  };
  std::size_t i = 0;
  const std::size_t n = rtf.size();
  while (i < n) {
    const char c = rtf[i];
    if (c == '{') {
      // The group starts with a copy of the outer state, and the closing brace drops it: bold set
      // inside ends there, and a group nested in an ignored one is ignored too.
      stack.push_back(stack.back());
      ++i;
      // A destination of its own (the font table, the document's information) holds no text.
      static const char* const kIgnored[] = {"\\fonttbl", "\\info", "\\stylesheet", "\\colortbl",
                                             "\\*"};
      for (const char* word : kIgnored) {
        // Only a word directly after the brace marks the group.
        if (rtf.compare(i, std::strlen(word), word) == 0) stack.back().ignored = true;
      }
      // A fallback does not reach across the border of a group, so a brace ends the skipping.
      skipping = 0;
      continue;
    }
    if (c == '}') {
      if (stack.size() == 1) {
        problem = "a group is closed that was never opened";
        return std::nullopt;
      }
      stack.pop_back();
      skipping = 0;
      ++i;
      continue;
    }
    // Line ends in the file only wrap the source; paragraphs and line breaks have their own
    // control words.
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      // The cast keeps a byte above 0x7F from turning negative, where char is signed, and then
      // into a huge code point.
      addCharacter(static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    // A control symbol, a hex byte or a control word.
    if (i + 1 >= n) break;
    const char next = rtf[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      addCharacter(static_cast<unsigned char>(next));
      i += 2;
      continue;
    }
    if (next == '\'') {
      const unsigned byte = static_cast<unsigned>(std::stoul(rtf.substr(i + 2, 2), nullptr, 16));
      // ansiToUtf8 gives finished text, while addCharacter wants a code point, so the tests for
      // skipping and ignored groups are repeated here.
      const std::string utf8 = ansiToUtf8(std::string(1, static_cast<char>(byte)));
      if (skipping > 0) {
        --skipping;
      } else if (!stack.back().ignored) {
        b.add(utf8, stack.back().bits);
      }
      i += 4;
      continue;
    }
    if (next == '~') {
      addCharacter(0xA0);
      i += 2;
      continue;
    }
    // Other control symbols are two characters long and are passed over.
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      i += 2;
      continue;
    }
    std::size_t at = i + 1;
    while (at < n && std::isalpha(static_cast<unsigned char>(rtf[at]))) ++at;
    const std::string word = rtf.substr(i + 1, at - i - 1);
    std::optional<int> param;
    std::size_t digits = at;
    // A number, perhaps negative, may follow the letters directly: "\fi-720 Text" gives the word
    // "fi" and -720.
    if (digits < n &&
        (rtf[digits] == '-' || std::isdigit(static_cast<unsigned char>(rtf[digits])))) {
      ++digits;
      while (digits < n && std::isdigit(static_cast<unsigned char>(rtf[digits]))) ++digits;
      param = std::stoi(rtf.substr(at, digits - at));
    }
    // One blank after a control word is its delimiter and not text; a second blank would be text.
    i = digits < n && rtf[digits] == ' ' ? digits + 1 : digits;
    // This refers into the stack, so nothing below may push or pop while it is in use.
    RtfState& s = stack.back();
    // A bare word or any number but 0 switches on: "\b" starts bold and "\b0" ends it.
    auto setBit = [&](unsigned bit) {
      s.bits = param && *param == 0 ? s.bits & ~bit : s.bits | bit;
    };
    if (word == "b") setBit(kBold);
    if (word == "i") setBit(kItalic);
    if (word == "ul") setBit(kUnderline);
    if (word == "ulnone") s.bits &= ~kUnderline;
    if (word == "super") s.bits = (s.bits & ~kSubscript) | kSuperscript;
    if (word == "sub") s.bits = (s.bits & ~kSuperscript) | kSubscript;
    if (word == "nosupersub") s.bits &= ~(kSuperscript | kSubscript);
    if (word == "plain") s.bits = 0;
    if (word == "uc" && param) s.skip = *param;
    if (word == "pard") {
      left = first = 0;
      centred = false;
    }
    if (word == "li" && param) left = *param;
    if (word == "fi" && param) first = *param;
    if (word == "qc") centred = true;
    if (word == "ql") centred = false;
    if (word == "tab") addCharacter('\t');
    if (word == "line") addCharacter('\n');
    if (word == "u" && param) {
      // The number is a signed 16-bit value, so units from 0x8000 are written as negatives: -10179
      // + 65536 = 55357, which is 0xD83D.
      const char32_t unit = static_cast<char32_t>(*param < 0 ? *param + 65536 : *param);
      if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate) {
        // Characters beyond 0xFFFF come as two units, the first held back until the second
        // arrives. 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        addCharacter(0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate = 0;
      } else {
        addCharacter(unit);
      }
      skipping = s.skip;
    }
    if (word == "par" && !s.ignored) {
      // The indents and alignment in force at the end of the paragraph apply to all of it.
      b.paragraph.marginLeft = left / 1440.0;
      b.paragraph.textIndent = first / 1440.0;
      b.paragraph.centred = centred;
      out.push_back(std::move(b.paragraph));
      // The old paragraph was moved from, so the next one starts with a new Builder.
      b = Builder();
    }
  }
  if (stack.size() != 1) {
    problem = "the groups are not closed";
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<ReadParagraph>> readDocument(const std::string& bytes,
                                                       const std::string& extension,
                                                       std::string& problem) {
  auto part = [&](const std::vector<ReadEntry>& entries, const std::string& name) {
    for (const ReadEntry& e : entries) {
      if (e.name == name) return e.data;
    }
    // A missing part is handed on as empty text, which the XML parser refuses for want of a root
    // element, so the reader then returns nullopt.
    problem += "no part " + name + "; ";
    return std::string();
  };
  if (extension == ".docx") {
    std::vector<ReadEntry> entries = readZip(bytes);
    return readWordDocument(part(entries, "word/document.xml"), part(entries, "word/styles.xml"),
                            problem);
  }
  if (extension == ".odt") {
    std::vector<ReadEntry> entries = readZip(bytes);
    return readOpenDocument(part(entries, "content.xml"), part(entries, "styles.xml"), problem);
  }
  // A flat document holds styles and content in one text. Its styles are collected twice, the
  // second time replacing entries with equal ones.
  if (extension == ".fodt") return readOpenDocument(bytes, bytes, problem);
  if (extension == ".html") return readHtmlPage(bytes, problem);
  if (extension == ".rtf") return readRtf(bytes, problem);
  problem = "no reader for " + extension;
  return std::nullopt;
}

}  // namespace quorvex::test
