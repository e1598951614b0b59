/*
 * Appends one reference to a string as a BibTeX entry. The record is first turned into export
 * fields, then each field is written by one of two helpers, one for plain values and one for lists
 * of people. Both put the comma and line break before the field and write nothing when it is
 * empty, so fields can be missing without leaving a stray comma.
 */
#include "exchange/BibTexWriter.h"

#include "exchange/BibTexLatex.h"

namespace quorvex {
namespace {

void field(std::string& out, std::string_view name, std::string_view ansi,
           const ExportOptions& options, bool protect = false) {
  if (ansi.empty()) return;
  out += ",\n  ";
  out += name;
  // The second pair of braces keeps BibTeX styles from changing the capitals of the value.
  out += protect ? " = {{" : " = {";
  appendTextAsLatex(ansi, out, options.removeCodes);
  out += protect ? "}}" : "}";
}

// True when a name part has "and" as a word, in any case.
bool holdsWordAnd(std::string_view text) {
  // Setting bit 0x20 makes a capital small, so "AND" matches too; "Anderson" fails because no
  // blank follows its "and".
  for (std::size_t at = 0; at + 3 <= text.size(); ++at) {
    if ((text[at] | 0x20) != 'a' || (text[at + 1] | 0x20) != 'n' || (text[at + 2] | 0x20) != 'd') {
      continue;
    }
    const bool starts = at == 0 || text[at - 1] == ' ';
    const bool ends = at + 3 == text.size() || text[at + 3] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

void names(std::string& out, std::string_view name, const std::vector<PersonName>& list,
           bool others) {
  if (list.empty()) return;
  out += ",\n  ";
  out += name;
  out += " = {";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PersonName& person = list[i];
    if (i > 0) out += " and ";
    // Braces keep a name written whole in one piece: an "and" or a comma inside them splits
    // nothing.
    if (person.literal) {
      out += '{';
      appendTextAsLatex(person.whole, out, true);
      out += '}';
      continue;
    }
    // "Last, First": every word before the comma belongs to the surname ("van der Berg",
    // "Ruiz Pérez"); a surname that holds the word "and", or is "others", is braced so that it
    // neither splits the list nor ends it.
    const bool brace = holdsWordAnd(person.family) || person.family == "others";
    if (brace) out += '{';
    appendTextAsLatex(person.family, out, true);
    if (brace) out += '}';
    if (!person.suffix.empty()) {
      out += ", ";
      appendTextAsLatex(person.suffix, out, true);
    }
    if (!person.given.empty()) {
      out += ", ";
      appendTextAsLatex(person.given, out, true);
    }
  }
  if (others) out += " and others";
  out += '}';
}

}  // namespace

// Appends without clearing the output, so entries can follow one another in one string. The key
// goes out unescaped and must hold no comma, blank or brace.
void writeBibTexEntry(const ReferenceRecord& reference, std::string_view key,
                      const ExportOptions& options, std::string& out) {
  ExportedFields fields = exportedFields(reference, options);
  const bool book = fields.type == 'B';
  out += book ? "@book{" : "@article{";
  out += key;
  names(out, "author", fields.authors, fields.moreAuthors);
  field(out, "title", fields.title, options, true);
  field(out, book ? "series" : "journal", fields.journal, options, book);
  field(out, "year", fields.year, options);
  field(out, "volume", fields.volume, options);
  field(out, "number", fields.issue, options);
  if (!fields.firstPage.empty() || !fields.lastPage.empty()) {
    std::string pages = fields.firstPage;
    // Pages 12 and 19 give "12--19"; a first page alone stays "12".
    if (!fields.lastPage.empty()) pages += "--" + fields.lastPage;
    field(out, "pages", pages, options);
  }
  names(out, "editor", fields.editors, false);
  field(out, "publisher", fields.publisher, options);
  field(out, "keywords", joinedKeywords(fields), options);
  // Abstracts share @article with journal articles; this note lets readBibTex tell them apart.
  if (fields.type == 'A') out += ",\n  note = {Abstract}";
  out += "\n}\n\n";
}

}  // namespace quorvex
