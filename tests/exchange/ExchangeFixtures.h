// Shared by the exchange tests: references built from UTF-8 fields, their fields read back in
// UTF-8, and the test data folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/CodePage.h"
#include "core/ReferenceRecord.h"

namespace quorvex::test {

// A reference from letter=UTF-8 pairs.
inline ReferenceRecord reference(std::initializer_list<std::pair<char, std::string>> fields) {
  ReferenceRecord record;
  for (const auto& [letter, utf8] : fields) {
    auto ansi = utf8ToAnsiExactly(utf8);
    EXPECT_TRUE(ansi.has_value()) << utf8;
    EXPECT_TRUE(record.setText(letter, ansi.value_or(""))) << letter << ": " << utf8;
  }
  return record;
}

// A field of a reference in UTF-8.
inline std::string field(const ReferenceRecord& record, char letter) {
  return ansiToUtf8(record.text(letter));
}

// Every stored field that is not empty, by letter, in UTF-8.
inline std::map<char, std::string> fields(const ReferenceRecord& record) {
  std::map<char, std::string> out;
  for (char letter : fieldLetters) {
    if (!record.text(letter).empty()) out[letter] = field(record, letter);
  }
  return out;
}

// The references the reading fixtures share (publisher.ris, library.bib, items.json): a journal
// article (each file titles it its own way), a book with its editor, a chapter in a book.
inline std::map<char, std::string> fixtureArticle(std::string title) {
  return {{'T', std::move(title)},
          {'A', "van der Berg JA, Okafor CN, Müller K"},
          {'V', "269(14)"},
          {'G', "10345-10352"},
          {'Y', "1994"},
          {'C', "J"},
          {'K', "hypoxia; tumour; angiogenesis"}};
}

inline const std::map<char, std::string> kFixtureBook = {{'T', "Principles of Cell Biology"},
                                                         {'A', "Smith AB, Lindén E"},
                                                         {'Y', "1991"},
                                                         {'C', "B"},
                                                         {'E', "Tanaka H"},
                                                         {'P', "Oxford University Press"}};

inline const std::map<char, std::string> kFixtureChapter = {{'T', "Calcium signalling"},
                                                            {'A', "Björklund A"},
                                                            {'J', "Methods in Physiology"},
                                                            {'G', "233-251"},
                                                            {'Y', "1992"},
                                                            {'C', "J"},
                                                            {'E', "Ødegård T"},
                                                            {'P', "Academic Press"}};

inline std::string exchangeData(const std::string& name) {
  std::ifstream in(std::string(QUORVEX_TEST_DATA_DIR) + "/exchange/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace quorvex::test
