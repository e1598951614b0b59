// The search of a database by field: which references contain the search text in the chosen
// field, or whose year lies in a range. The settings live in SearchState and are kept from one
// search to the next.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/Database.h"
#include "core/RecordTexts.h"
#include "search/SearchState.h"

namespace quorvex {

// The field choices of the search dialog, by searchField value.
enum SearchField : int {
  SEARCH_TITLE = 0,
  SEARCH_AUTHOR = 1,
  SEARCH_JOURNAL = 2,
  SEARCH_ANY_FIELD = 3,  // title, authors, journal, editor, publisher, keywords
  SEARCH_YEAR = 4,       // a range when the text holds a hyphen
  SEARCH_TYPE = 5,       // the citation type, by the text's first character
  SEARCH_KEYWORDS = 6,
};

// The fields a choice tests, in the order they are tried; empty for an unknown choice.
std::string_view searchedFields(int searchField);

// Reads reference n of database into record and tells whether it matches the settings; a
// reference that cannot be read is tested as the failed read left record (the database has told
// the user). Unless caseSensitive is on, settings.searchText is left in lower case (the next
// dialog shows it so); a Type search cuts it to its first character. The record's texts
// themselves are not changed.
bool matchesSearch(SearchState& settings, Database& database, unsigned n, ReferenceRecord& record);

// The same test on a reference's texts, for a list that reads them (ReferenceList::
// matchesTexts), with the same effect on the settings: the search text is prepared at the first
// reference tested, and again whenever the settings have changed since, and a text as stored is
// searched as stored, converting nothing.
// The bytes a text may hold where a found text begins: those that lower to its first character.
struct SearchStarts {
  static constexpr std::size_t kMost = 4;
  std::array<unsigned char, kMost> bytes{};
  std::size_t count = 0;  // 0: not known (more than kMost), every place is looked at
};

class SearchMatcher {
 public:
  explicit SearchMatcher(SearchState& settings) : settings_(&settings) {}
  bool operator()(const RecordTexts& texts);

 private:
  bool prepared() const;
  void prepare();

  SearchState* settings_;
  SearchState seen_;  // the settings as prepared, with their effects
  bool ready_ = false;
  bool range_ = false;
  std::int16_t lower_ = 0, upper_ = 0;
  std::string_view fields_;
  std::string oem_;  // the text to find as the file stores it
  SearchStarts ansiStarts_, oemStarts_;
};

// The caption of a new search window: "Search #%s: %0.23s" with its number and the search text.
std::string searchWindowCaption(int searchNumber, std::string_view searchText);

}  // namespace quorvex
