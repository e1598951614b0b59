// The fields of a reference taken apart as the writers of RIS, BibTeX and CSL JSON need them:
// the names one by one, the volume apart from its issue, the first and last page, the keywords
// one by one. Texts stay in Windows-1252, formatting codes and all; each writer escapes them as
// its format requires.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ReferenceRecord.h"
#include "exchange/PersonName.h"

namespace quorvex {

// The two options the export dialog offers, for every format.
struct ExportOptions {
  bool keywordsAllCaps = false;  // exportKeywordsAllCaps
  bool removeCodes = false;      // exportRemoveCodes: leave the formatting codes out
};

struct ExportedFields {
  char type = 'J';  // 'A', 'B' or 'J' (an empty or unknown citation type is a journal article)
  std::string_view title, journal, year, publisher;
  std::vector<PersonName> authors, editors;
  bool moreAuthors = false;  // the authors end with "et al"
  std::string volume, issue;  // "112(2)": "112" and "2"
  std::string firstPage, lastPage;  // "10345-52": "10345" and "52"
  std::vector<std::string> keywords;
};

ExportedFields exportedFields(const ReferenceRecord& reference, const ExportOptions& options);

// The keywords as one text: separated by commas, or by semicolons when one of them holds a
// comma.
std::string joinedKeywords(const ExportedFields& fields);

// A field text without the formatting codes (\B \_ \~ \S \^).
std::string withoutCodes(std::string_view ansi);

}  // namespace quorvex
