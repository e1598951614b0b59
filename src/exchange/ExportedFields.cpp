#include "exchange/ExportedFields.h"

#include "core/CodePage.h"

namespace quorvex {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool isEtAl(std::string_view name) {
  return name == "et al" || name == "et al." || name == "et. al." || name == "and others";
}

void splitNames(std::string_view field, std::vector<PersonName>& names, bool* more) {
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t comma = field.find(',', start);
    if (comma == std::string_view::npos) comma = field.size();
    std::string_view name = trimmed(field.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    if (more && isEtAl(name)) {
      *more = true;
      continue;
    }
    names.push_back(splitRecordName(withoutCodes(name)));
  }
}

bool isCode(char c) { return c == 'B' || c == '_' || c == '~' || c == 'S' || c == '^'; }

}  // namespace

std::string withoutCodes(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\\' && i + 1 < ansi.size() && isCode(ansi[i + 1])) {
      ++i;
      continue;
    }
    out += ansi[i];
  }
  return out;
}

std::string joinedKeywords(const ExportedFields& fields) {
  bool comma = false;
  for (const std::string& keyword : fields.keywords) {
    comma = comma || keyword.find(',') != std::string::npos;
  }
  std::string joined;
  for (const std::string& keyword : fields.keywords) {
    if (!joined.empty()) joined += comma ? "; " : ", ";
    joined += keyword;
  }
  return joined;
}

ExportedFields exportedFields(const ReferenceRecord& reference, const ExportOptions& options) {
  ExportedFields fields;
  char type = static_cast<char>(ansiToUpper(static_cast<unsigned char>(
      reference.text('C').empty() ? 'J' : reference.text('C')[0])));
  fields.type = type == 'A' || type == 'B' ? type : 'J';
  fields.title = reference.text('T');
  fields.journal = reference.text('J');
  fields.year = reference.text('Y');
  fields.publisher = reference.text('P');
  splitNames(reference.text('A'), fields.authors, &fields.moreAuthors);
  splitNames(reference.text('E'), fields.editors, nullptr);

  std::string_view volume = reference.text('V');
  std::size_t open = volume.find('(');
  fields.volume = trimmed(volume.substr(0, open));
  if (open != std::string_view::npos) {
    std::string_view issue = volume.substr(open + 1);
    fields.issue = trimmed(issue.substr(0, issue.find(')')));
  }

  std::string_view pages = trimmed(reference.text('G'));
  std::size_t dash = pages.find('-');
  fields.firstPage = trimmed(pages.substr(0, dash));
  if (dash != std::string_view::npos) fields.lastPage = trimmed(pages.substr(dash + 1));

  std::string_view keywords = reference.text('K');
  std::size_t start = 0;
  while (start <= keywords.size()) {
    std::size_t end = keywords.find(';', start);
    if (end == std::string_view::npos) end = keywords.size();
    std::string keyword(trimmed(keywords.substr(start, end - start)));
    start = end + 1;
    if (keyword.empty()) continue;
    if (options.keywordsAllCaps) {
      for (char& c : keyword) c = static_cast<char>(ansiToUpper(static_cast<unsigned char>(c)));
    }
    fields.keywords.push_back(std::move(keyword));
  }
  return fields;
}

}  // namespace quorvex
