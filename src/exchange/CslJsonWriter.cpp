#include "exchange/CslJsonWriter.h"

#include <algorithm>

#include "core/CodePage.h"

namespace quorvex {
namespace {

// True when a text begins with what a reader of CSL JSON takes as markup: a tag of the rich
// text, or an entity.
// The text is taken as it will be written: without the codes that write nothing (underlining,
// or every code when codes are left out); a code that writes a tag ends it.
bool looksLikeMarkup(std::string_view rest, bool codes) {
  std::string text;
  for (std::size_t i = 0; i < rest.size() && text.size() < 48; ++i) {
    if (rest[i] == '\\' && i + 1 < rest.size() && isFormattingCode(rest[i + 1])) {
      if (codes && rest[i + 1] != '_') break;
      ++i;
      continue;
    }
    text += rest[i];
  }
  static constexpr std::string_view kMarkup[] = {
      "<i>", "</i>", "<b>", "</b>", "<sup>", "</sup>", "<sub>", "</sub>", "<em>", "</em>",
      "<strong>", "</strong>", "<u>", "</u>", "<sc>", "</sc>", "<span", "</span>", "&amp;",
      "&lt;", "&gt;", "&quot;", "&#", "&apos;", "&nbsp;"};
  for (std::string_view markup : kMarkup) {
    if (std::string_view(text).substr(0, markup.size()) == markup) return true;
  }
  return false;
}

// Appends a Windows-1252 text as a JSON string (UTF-8), its formatting codes as CSL markup
// (when `codes`; otherwise left out). Fields hold no control characters, so quotes and
// backslashes are all there is to escape.
void appendString(std::string& out, std::string_view ansi, bool codes) {
  out += '"';
  auto tag = [](char code) -> std::string_view {
    switch (code) {
      case '~': return "i>";
      case 'B': return "b>";
      case '^': return "sup>";
      case 'S': return "sub>";
      default: return {};  // underlining: CSL has no markup for it
    }
  };
  walkStyledText(
      ansi, codes,
      [&](char code) {
        if (!tag(code).empty()) out.append("<").append(tag(code));
      },
      [&](char code) {
        if (!tag(code).empty()) out.append("</").append(tag(code));
      },
      [&](char c, std::string_view rest) {
        if ((c == '<' || c == '&') && looksLikeMarkup(rest, codes)) {
          // Text that would read as markup is written as the entity of its first character.
          out += c == '<' ? "&lt;" : "&amp;";
        } else if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x80) {
          out += c;
        } else {
          out += ansiToUtf8(std::string_view(&c, 1));
        }
      });
  out += '"';
}

void member(std::string& out, std::string_view name, std::string_view ansi, bool codes) {
  if (ansi.empty()) return;
  out += ", \"";
  out += name;
  out += "\": ";
  appendString(out, ansi, codes);
}

void names(std::string& out, std::string_view variable, const std::vector<PersonName>& list,
           bool more) {
  if (list.empty() && !more) return;
  out += ", \"";
  out += variable;
  out += "\": [";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PersonName& name = list[i];
    if (i > 0) out += ", ";
    if (name.literal) {
      out += "{\"literal\": ";
      appendString(out, name.whole, false);
      out += '}';
      continue;
    }
    out += "{\"family\": ";
    appendString(out, name.family, false);
    if (!name.given.empty()) {
      out += ", \"given\": ";
      appendString(out, name.given, false);
    }
    if (!name.suffix.empty()) {
      out += ", \"suffix\": ";
      appendString(out, name.suffix, false);
    }
    out += '}';
  }
  if (more) out += list.empty() ? "{\"literal\": \"et al.\"}" : ", {\"literal\": \"et al.\"}";
  out += ']';
}

}  // namespace

void writeCslJsonStart(std::string& out) { out += "[\n"; }

void writeCslJsonItem(const ReferenceRecord& reference, std::string_view key,
                      const ExportOptions& options, bool first, std::string& out) {
  ExportedFields fields = exportedFields(reference, options);
  const bool codes = !options.removeCodes;
  const bool book = fields.type == 'B';
  if (!first) out += ",\n";
  out += "  {\"id\": \"";
  out += key;  // a-z and 0-9 only
  out += "\", \"type\": \"";
  out += book ? "book" : "article-journal";
  out += '"';
  member(out, "title", fields.title, codes);
  names(out, "author", fields.authors, fields.moreAuthors);
  member(out, book ? "collection-title" : "container-title", fields.journal, codes);
  member(out, "volume", fields.volume, codes);
  member(out, "issue", fields.issue, codes);
  if (!fields.firstPage.empty() || !fields.lastPage.empty()) {
    std::string pages = fields.firstPage;
    if (!fields.lastPage.empty()) pages += "-" + fields.lastPage;
    member(out, "page", pages, codes);
  }
  if (!fields.year.empty()) {
    const bool number = std::all_of(fields.year.begin(), fields.year.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (number) {
      out += ", \"issued\": {\"date-parts\": [[";
      out += std::to_string(std::stoi(std::string(fields.year)));
      out += "]]}";
    } else {
      out += ", \"issued\": {\"literal\": ";
      appendString(out, fields.year, false);
      out += '}';
    }
  }
  names(out, "editor", fields.editors, false);
  member(out, "publisher", fields.publisher, codes);
  member(out, "keyword", joinedKeywords(fields), codes);
  if (fields.type == 'A') out += ", \"note\": \"Abstract\"";
  out += '}';
}

void writeCslJsonEnd(std::string& out) { out += "\n]\n"; }

}  // namespace quorvex
