#include "exchange/RisWriter.h"

#include "core/CodePage.h"

namespace quorvex {
namespace {

void line(std::string& out, std::string_view tag, std::string_view utf8) {
  out += tag;
  out += "  - ";
  out += utf8;
  out += "\r\n";
}

void textLine(std::string& out, std::string_view tag, std::string_view ansi,
              const ExportOptions& options) {
  if (ansi.empty()) return;
  line(out, tag, ansiToUtf8(options.removeCodes ? withoutCodes(ansi) : std::string(ansi)));
}

std::string risName(const PersonName& name) {
  if (name.literal) return ansiToUtf8(name.whole);
  std::string out = ansiToUtf8(name.family);
  if (!name.given.empty()) out += ", " + ansiToUtf8(name.given);
  if (!name.suffix.empty()) out += (name.given.empty() ? ", , " : ", ") + ansiToUtf8(name.suffix);
  return out;
}

}  // namespace

void writeRisReference(const ReferenceRecord& reference, std::string_view key,
                       const ExportOptions& options, std::string& out) {
  ExportedFields fields = exportedFields(reference, options);
  line(out, "TY", fields.type == 'A' ? "ABST" : fields.type == 'B' ? "BOOK" : "JOUR");
  if (!key.empty()) line(out, "ID", key);
  for (const PersonName& name : fields.authors) line(out, "AU", risName(name));
  if (fields.moreAuthors) line(out, "AU", "et al.");
  textLine(out, "TI", fields.title, options);
  textLine(out, fields.type == 'B' ? "T2" : "JO", fields.journal, options);
  textLine(out, "PY", fields.year, options);
  textLine(out, "VL", fields.volume, options);
  textLine(out, "IS", fields.issue, options);
  textLine(out, "SP", fields.firstPage, options);
  textLine(out, "EP", fields.lastPage, options);
  for (const PersonName& name : fields.editors) line(out, "ED", risName(name));
  textLine(out, "PB", fields.publisher, options);
  for (const std::string& keyword : fields.keywords) textLine(out, "KW", keyword, options);
  out += "ER  - \r\n\r\n";
}

}  // namespace quorvex
