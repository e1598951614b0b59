// The fields of a reference taken apart as the writers of RIS, BibTeX and CSL JSON need them:
// the names one by one, the volume apart from its issue, the first and last page, the keywords
// one by one. Texts stay in Windows-1252, formatting codes and all; each writer escapes them as
// its format requires.
#pragma once

#include <algorithm>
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
  // "10345-52": "10345" and "10352". Other programs read the last page as a page of its own, so
  // a last page written short is written whole; the stored pages stay as they are.
  std::string firstPage, lastPage;
  std::vector<std::string> keywords;
};

ExportedFields exportedFields(const ReferenceRecord& reference, const ExportOptions& options);

// The last page of a range written whole: "10345" and "52" give "10352", "S12" and "4" give
// "S14". A last page that is not written short (not fewer digits than the first page's, a text
// that is not digits, or digits that would make it come before the first page) is kept as it is.
std::string wholeLastPage(std::string_view first, std::string_view last);

// The keywords as one text: separated by commas, or by semicolons when one of them holds a
// comma (a single such keyword is followed by a semicolon).
std::string joinedKeywords(const ExportedFields& fields);

// A field text without the formatting codes (\B \_ \~ \S \^).
std::string withoutCodes(std::string_view ansi);

inline bool isFormattingCode(char c) {
  return c == 'B' || c == '_' || c == '~' || c == 'S' || c == '^';
}

// Walks a field text as characters in nested styles, for formats whose markup nests. Each
// formatting code toggles its style. A style turned off while styles turned on after it are still
// on closes those first and opens them again before the next character, so that every element
// is properly nested; an element is opened only when a character follows, so none is empty.
// A backslash and the character after it are one code, as the formatting engine reads them: a
// pair that is no formatting code is two characters. With `codes` false the codes are left out.
//   open(code), close(code): an element of the style begins or ends;
//   character(c, rest): c, and the text from it on.
template <class Open, class Close, class Character>
void walkStyledText(std::string_view ansi, bool codes, Open open, Close close,
                    Character character) {
  std::vector<char> on;      // the styles on, outermost first
  std::size_t opened = 0;    // how many of them are opened in what was written
  auto openAll = [&] {
    while (opened < on.size()) open(on[opened++]);
  };
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] == '\\' && i + 1 < ansi.size()) {
      const char next = ansi[i + 1];
      if (isFormattingCode(next)) {
        ++i;
        if (!codes) continue;
        auto found = std::find(on.begin(), on.end(), next);
        if (found == on.end()) {
          on.push_back(next);
          continue;
        }
        const auto at = static_cast<std::size_t>(found - on.begin());
        while (opened > at) close(on[--opened]);
        on.erase(found);
        continue;
      }
      openAll();
      character('\\', ansi.substr(i));
      ++i;
    }
    openAll();
    character(ansi[i], ansi.substr(i));
  }
  while (opened > 0) close(on[--opened]);
}

}  // namespace quorvex
