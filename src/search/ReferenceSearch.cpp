#include "search/ReferenceSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether needle (already lowered unless the search is case sensitive) is in field. With the
// bytes that lower to the needle's first character known (starts, a few of them), only the
// places that hold one of them are looked at further.
bool contains(std::string_view field, std::string_view needle, const CaseTable* lower,
              const SearchStarts& starts) {
  if (needle.empty()) return true;
  if (field.size() < needle.size()) return false;
  if (!lower) return field.find(needle) != std::string_view::npos;
  constexpr std::size_t kLowered = 512;  // every field is shorter than this
  const std::size_t n = std::min(field.size(), kLowered);
  if (starts.count == 0) {
    std::array<char, kLowered> lowered;
    for (std::size_t i = 0; i < n; ++i) lowered[i] = (*lower)[static_cast<unsigned char>(field[i])];
    return std::string_view(lowered.data(), n).find(needle) != std::string_view::npos;
  }
  if (n < needle.size()) return false;
  const std::size_t last = n - needle.size();  // the last place the needle can begin
  auto matchesAt = [&](std::size_t at) {
    for (std::size_t k = 1; k < needle.size(); ++k) {
      if ((*lower)[static_cast<unsigned char>(field[at + k])] != needle[k]) return false;
    }
    return true;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i wanted[SearchStarts::kMost];
  for (std::size_t k = 0; k < starts.count; ++k) {
    wanted[k] = _mm_set1_epi8(static_cast<char>(starts.bytes[k]));
  }
  for (; i + 16 <= n && i <= last; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + i));
    __m128i hit = _mm_cmpeq_epi8(chunk, wanted[0]);
    for (std::size_t k = 1; k < starts.count; ++k) {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, wanted[k]));
    }
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit)); bits != 0; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
      if (at > last) break;
      if (matchesAt(at)) return true;
    }
  }
#endif
  for (; i <= last; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    bool start = false;
    for (std::size_t k = 0; k < starts.count; ++k) start |= starts.bytes[k] == c;
    if (start && matchesAt(i)) return true;
  }
  return false;
}

// The bytes that lower to c; none (count 0) when there are more than a few.
SearchStarts startsOf(char c, const CaseTable& lower) {
  SearchStarts starts;
  for (int b = 0; b < 256; ++b) {
    if (lower[static_cast<std::size_t>(b)] != c) continue;
    if (starts.count == SearchStarts::kMost) return SearchStarts{};
    starts.bytes[starts.count++] = static_cast<unsigned char>(b);
  }
  return starts;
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
    ansiStarts_ = oemStarts_ = SearchStarts{};
    if (!settings_->caseSensitive && !text.empty()) {
      ansiStarts_ = startsOf(text[0], ansiLower());
      oemStarts_ = startsOf(oem_[0], oemLower());
    }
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
  const SearchStarts& starts = texts.oem ? oemStarts_ : ansiStarts_;
  for (char letter : fields_) {
    if (contains(texts[letter], needle, lower, starts)) return true;
  }
  return false;
}

bool matchesSearch(SearchState& settings, Database& database, unsigned n, ReferenceRecord& record) {
  database.read(n, record);  // a failed read has told the user; test what it left
  return SearchMatcher(settings)(RecordTexts::of(record));
}

std::string searchWindowCaption(int searchNumber, std::string_view searchText) {
  return "Search #" + std::to_string(searchNumber) + ": " + std::string(searchText.substr(0, 23));
}

}  // namespace quorvex
