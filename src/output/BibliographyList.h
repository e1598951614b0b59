// The references collected for one bibliography run, in the order they will be formatted:
// sorted by the key the style's sort order gives, references with equal keys in the reverse of
// the order in which they were collected, each reference number at most once.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/RecordTexts.h"
#include "core/ReferenceRecord.h"

namespace quorvex {

inline constexpr std::size_t kSortKeyMost = 20;

// One collected reference.
struct referenceSortClass {
  std::string key;  // at most kSortKeyMost characters
  std::uint16_t number = 0;
};

// The sort key of a reference for a style's sort order: 0 its position in the input as six
// digits with leading zeros, 1 the first 20 characters of the authors, 2 the first 4 of the
// year, 3 the first 20 of the journal. Any other sort order sorts as the input does (0).
std::string sortKey(std::uint8_t sortOrder, const ReferenceRecord& ref, unsigned position);
// The same from a reference's texts, converting only the characters of the key.
std::string sortKey(std::uint8_t sortOrder, const RecordTexts& texts, unsigned position);

// Keys compare byte by byte as unsigned values, a key before any longer key it begins; so upper
// case sorts before lower case.
bool keyLess(std::string_view a, std::string_view b);

class BibliographyList {
 public:
  // Adds a reference unless its number is already in the list; false when it was.
  bool add(std::string key, std::uint16_t number);
  bool contains(std::uint16_t number) const { return present_[number]; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The entries in bibliography order.
  const std::vector<referenceSortClass>& entries() const;

 private:
  struct Entry {
    referenceSortClass item;
    std::size_t collected;  // how many entries came before it
  };
  // Entries are kept in collection order and put in key order when first asked for, which
  // gives the same order as inserting each before the first entry whose key is not less than
  // its own, without moving the list on every insertion.
  mutable std::vector<Entry> collected_;
  mutable std::vector<referenceSortClass> entries_;
  mutable bool sorted_ = true;
  std::bitset<65536> present_;
};

}  // namespace quorvex
