#include "exchange/CitationKeys.h"

#include <algorithm>

#include "exchange/PersonName.h"

namespace quorvex {
namespace {

// Appends the small ASCII letters and digits of a Windows-1252 text: accented letters as their
// plain letters (ß as ss, æ as ae), anything else left out.
void appendKeyLetters(std::string_view ansi, std::string& out, bool digits) {
  for (char ch : ansi) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if ((c >= 'a' && c <= 'z') || (digits && c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      switch (c) {
        case 0xDF: out += "ss"; continue;
        case 0xC6:
        case 0xE6: out += "ae"; continue;
        case 0x8C:
        case 0x9C: out += "oe"; continue;
        case 0xD0:
        case 0xF0: out += 'd'; continue;
        case 0xDE:
        case 0xFE: out += "th"; continue;
        default: break;
      }
      if (c < 0xC0) {
        switch (c) {
          case 0x8A:
          case 0x9A: out += 's'; break;
          case 0x8E:
          case 0x9E: out += 'z'; break;
          case 0x9F: out += 'y'; break;
          default: break;
        }
        continue;
      }
      // The letters from 0xC0 on without their marks; 0 for the two signs among them.
      static constexpr char kBase[] =
          "aaaaaaaceeeeiiiidnooooo\0ouuuuyty"
          "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";
      if (char base = kBase[c - 0xC0]; base != '\0') out += base;
    }
  }
}

constexpr std::string_view kArticles[] = {"a", "an", "the", "der", "die", "das", "le", "la",
                                          "les", "el", "il", "lo"};

}  // namespace

std::string citationKeyStem(std::string_view authors, std::string_view year,
                            std::string_view title) {
  std::string stem;
  std::string_view first = authors.substr(0, authors.find(','));
  PersonName name = splitRecordName(first);
  appendKeyLetters(name.literal ? name.whole : name.family, stem, false);
  if (stem.empty()) {
    // The first word of the title that is not an article.
    std::size_t i = 0;
    while (i < title.size() && stem.empty()) {
      while (i < title.size() && title[i] == ' ') ++i;
      std::size_t end = title.find(' ', i);
      if (end == std::string_view::npos) end = title.size();
      std::string word;
      appendKeyLetters(title.substr(i, end - i), word, true);
      if (std::find(std::begin(kArticles), std::end(kArticles), word) == std::end(kArticles)) {
        stem = word;
      }
      i = end;
    }
  }
  if (stem.empty()) stem = "ref";
  std::string digits;
  for (char c : year) {
    if (c >= '0' && c <= '9') digits += c;
  }
  stem += digits.empty() ? "nd" : digits;
  return stem;
}

void CitationKeys::add(std::uint16_t number, const ReferenceRecord& reference) {
  if (named_.count(number)) return;
  add(number, citationKeyStem(reference.text('A'), reference.text('Y'), reference.text('T')));
}

void CitationKeys::add(std::uint16_t number, std::string stem) {
  if (!named_.insert(number).second) return;
  stems_.emplace_back(number, std::move(stem));
}

void CitationKeys::assign() {
  std::sort(stems_.begin(), stems_.end());
  std::unordered_set<std::string> used;
  std::unordered_map<std::string, unsigned> next;  // the next letter to try for a stem
  used.reserve(stems_.size() * 2);
  keys_.reserve(stems_.size());
  for (auto& [number, stem] : stems_) {
    std::string key = stem;
    if (!used.insert(key).second) {
      // b, c, ... z, ba, bb, ...: the letters of a number from 1 in base 26, "a" as its zero.
      unsigned& n = next[stem];
      if (n == 0) n = 1;
      do {
        std::string letters;
        for (unsigned k = n; k > 0; k /= 26) letters.insert(letters.begin(), 'a' + k % 26);
        key = stem + letters;
        ++n;
      } while (!used.insert(key).second);
    }
    keys_.emplace(number, std::move(key));
  }
}

const std::string& CitationKeys::key(std::uint16_t number) const {
  static const std::string none;
  auto found = keys_.find(number);
  return found == keys_.end() ? none : found->second;
}

}  // namespace quorvex
