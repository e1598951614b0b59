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

}  // namespace

std::string withoutCodes(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  // A backslash and the character after it are one code, as the formatting engine reads them:
  // in "\\\\B" the second backslash belongs to the first, and the B is text.
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\\' && i + 1 < ansi.size()) {
      if (!isFormattingCode(ansi[i + 1])) out += ansi.substr(i, 2);
      ++i;
      continue;
    }
    out += ansi[i];
  }
  return out;
}

std::string wholeLastPage(std::string_view first, std::string_view last) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The first page is letters and then digits ("10345", "S12", "e1002"); the last page digits.
  std::size_t digitsAt = 0;
  while (digitsAt < first.size() && !isDigit(first[digitsAt])) ++digitsAt;
  const std::string_view prefix = first.substr(0, digitsAt), digits = first.substr(digitsAt);
  const bool letters = std::all_of(prefix.begin(), prefix.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  if (!letters || digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit) ||
      last.empty() || !std::all_of(last.begin(), last.end(), isDigit) ||
      last.size() >= digits.size()) {
    return std::string(last);
  }
  std::string whole(digits.substr(0, digits.size() - last.size()));
  whole += last;
  // Of the same length, digits compare as numbers do: "95-4" is no range written short.
  if (whole < digits) return std::string(last);
  return std::string(prefix) + whole;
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
  // One keyword with a comma in it needs a semicolon to say that the comma does not separate.
  if (comma && fields.keywords.size() == 1) joined += ';';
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

  // "112(2)" is a volume and its issue; any other text is the volume as it stands.
  std::string_view volume = trimmed(reference.text('V'));
  std::size_t open = volume.find('(');
  std::string_view before = open == std::string_view::npos ? volume : volume.substr(0, open);
  std::string_view inside = open == std::string_view::npos
                                ? std::string_view()
                                : volume.substr(open + 1, volume.size() - open - 2);
  if (open != std::string_view::npos && volume.back() == ')' &&
      volume.find_first_of("()", open + 1) == volume.size() - 1 && !inside.empty() &&
      trimmed(inside) == inside && trimmed(before) == before) {
    fields.volume = before;
    fields.issue = inside;
  } else {
    fields.volume = volume;
  }

  std::string_view pages = trimmed(reference.text('G'));
  // A range has a first and a last page; anything else ("-5", "A12-") is one text.
  std::size_t dash = pages.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == pages.size()) {
    fields.firstPage = pages;
  } else {
    fields.firstPage = trimmed(pages.substr(0, dash));
    fields.lastPage = wholeLastPage(fields.firstPage, trimmed(pages.substr(dash + 1)));
  }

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
