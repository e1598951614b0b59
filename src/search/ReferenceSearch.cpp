#include "search/ReferenceSearch.h"

#include <array>

#include "core/CodePage.h"
#include "core/TextHelpers.h"

namespace quorvex {
namespace {

using CaseTable = std::array<char, 256>;

// The ANSI lower-case mapping as a table: a search lowers every tested field of every reference.
const CaseTable& ansiLower() {
  static const CaseTable table = [] {
    CaseTable t{};
    for (int c = 0; c < 256; ++c) {
      t[c] = static_cast<char>(ansiToLower(static_cast<unsigned char>(c)));
    }
    return t;
  }();
  return table;
}

// The same mapping for text as the file stores it: code page 437 to ANSI, lowered, and back.
// The character sets map one to one, so a text contains another in the one exactly when it does
// in the other.
const CaseTable& oemLower() {
  static const CaseTable table = [] {
    CaseTable t{};
    for (int c = 0; c < 256; ++c) {
      t[c] = static_cast<char>(ansiToOem(ansiToLower(oemToAnsi(static_cast<unsigned char>(c)))));
    }
    return t;
  }();
  return table;
}

// Whether needle (already lowered unless the search is case sensitive) is in field.
bool contains(std::string_view field, std::string_view needle, const CaseTable* lower) {
  if (needle.empty()) return true;
  if (field.size() < needle.size()) return false;
  if (!lower) return field.find(needle) != std::string_view::npos;
  std::array<char, 512> lowered;  // every field is shorter than this
  std::size_t n = std::min(field.size(), lowered.size());
  for (std::size_t i = 0; i < n; ++i) lowered[i] = (*lower)[static_cast<unsigned char>(field[i])];
  return std::string_view(lowered.data(), n).find(needle) != std::string_view::npos;
}

}  // namespace

std::string_view searchedFields(int searchField) {
  switch (searchField) {
    case SEARCH_TITLE: return "T";
    case SEARCH_AUTHOR: return "A";
    case SEARCH_JOURNAL: return "J";
    case SEARCH_ANY_FIELD: return "TAJEPK";
    case SEARCH_YEAR: return "Y";
    case SEARCH_TYPE: return "C";
    case SEARCH_KEYWORDS: return "K";
    default: return "";
  }
}

bool SearchMatcher::prepared() const {
  return ready_ && settings_->searchField == seen_.searchField &&
         settings_->caseSensitive == seen_.caseSensitive &&
         settings_->searchText == seen_.searchText;
}

void SearchMatcher::prepare() {
  std::string& text = settings_->searchText;
  fields_ = searchedFields(settings_->searchField);
  range_ = settings_->searchField == SEARCH_YEAR && text.find('-') != std::string::npos;
  if (range_) {
    lower_ = static_cast<std::int16_t>(leadingNumber16(text));
    upper_ = static_cast<std::int16_t>(
        leadingNumber16(std::string_view(text).substr(text.find('-') + 1)));
  } else {
    if (settings_->searchField == SEARCH_TYPE && text.size() > 1) text.resize(1);
    if (!settings_->caseSensitive) {
      const CaseTable& lower = ansiLower();
      for (char& c : text) c = lower[static_cast<unsigned char>(c)];
    }
    oem_ = ansiToOem(text);
  }
  seen_ = *settings_;
  ready_ = true;
}

bool SearchMatcher::operator()(const RecordTexts& texts) {
  if (!prepared()) prepare();
  if (range_) {
    // The year's digits, sign and blanks are the same in both character sets.
    auto year = static_cast<std::int16_t>(leadingNumber16(texts['Y']));
    return lower_ <= year && year <= upper_;
  }
  const std::string_view needle = texts.oem ? std::string_view(oem_) : seen_.searchText;
  const CaseTable* lower = seen_.caseSensitive ? nullptr : texts.oem ? &oemLower() : &ansiLower();
  for (char letter : fields_) {
    if (contains(texts[letter], needle, lower)) return true;
  }
  return false;
}

bool matchesSearch(CoreState& state, SearchState& settings, Database& database, unsigned n) {
  state.currentRefNum = static_cast<std::uint16_t>(n);
  database.readRecord(fieldLetters);  // a failed read has told the user; test what it left
  return SearchMatcher(settings)(RecordTexts::of(state.currentRef));
}

std::string searchWindowCaption(int searchNumber, std::string_view searchText) {
  return "Search #" + std::to_string(searchNumber) + ": " + std::string(searchText.substr(0, 23));
}

}  // namespace quorvex
