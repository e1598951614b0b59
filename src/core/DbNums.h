// A window's list of reference numbers, each with a mark, kept in ascending number order. The
// marks are how the user picks references for a bibliography or an export; they live only here,
// never in the database.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvex {

// One entry: a reference number and its mark. Entries compare by number alone.
struct dbNumsClass {
  std::int32_t number = 0;
  std::uint8_t mark = 0;  // 0 or 1

  friend bool operator==(const dbNumsClass& a, const dbNumsClass& b) {
    return a.number == b.number;
  }
  friend bool operator<(const dbNumsClass& a, const dbNumsClass& b) { return a.number < b.number; }
};

class DbNums {
 public:
  // Inserts an unmarked entry before the first entry that is not less than it; a number already
  // in the list is not added again. False when it was there.
  bool add(std::int32_t number) {
    if (entries_.empty() || entries_.back().number < number) {
      entries_.push_back({number, 0});
      return true;
    }
    auto at = std::lower_bound(entries_.begin(), entries_.end(), dbNumsClass{number, 0});
    if (at != entries_.end() && at->number == number) return false;
    entries_.insert(at, {number, 0});
    return true;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const dbNumsClass& operator[](std::size_t i) const { return entries_[i]; }
  dbNumsClass& operator[](std::size_t i) { return entries_[i]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Keeps the first n entries.
  void truncate(std::size_t n) {
    if (n < entries_.size()) entries_.resize(n);
  }

  // The index of a number, -1 when it is not in the list.
  std::ptrdiff_t indexOf(std::int32_t number) const {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), dbNumsClass{number, 0});
    return at != entries_.end() && at->number == number ? at - entries_.begin() : -1;
  }

 private:
  std::vector<dbNumsClass> entries_;
};

}  // namespace quorvex
