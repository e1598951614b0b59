/*
 * Checks how citation keys are built in two stages. A stem is first made from a record's author,
 * year and title text; stems are then added under reference numbers, and assign() settles which
 * number gets the bare stem and which get letters. The tests call key() after assign(), once every
 * stem is in.
 */
#include "exchange/CitationKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "ExchangeFixtures.h"

namespace quorvex {
namespace {

TEST(CitationKeys, AKeyIsTheFirstSurnameInPlainLettersAndTheYear) {
  struct Case {
    const char* authors;
    const char* year;
    const char* title;
    const char* stem;
  };
  const Case cases[] = {
      {"Smith JA, Jones B", "1994", "", "smith1994"},
      {"van der Berg B", "2001", "", "vanderberg2001"},
      {"Müller K", "1990", "", "muller1990"},
      {"Groß W", "1993", "", "gross1993"},
      {"García-López J", "1991", "", "garcialopez1991"},
      {"O'Brien D", "1987", "", "obrien1987"},
      {"World Health Organization", "2020", "", "worldhealthorganization2020"},
      {"Smith JA", "", "", "smithnd"},
      {"", "1994", "The Growth of Cells", "growth1994"},
      {"", "", "", "refnd"},
      {"¿?", "2000", "Cells", "cells2000"},  // no letter in the surname
  };
  for (const Case& c : cases) {
    // The fields go through the ANSI code page on their way into the record, so the stem is made
    // from stored text, not from the UTF-8 above.
    ReferenceRecord r = test::reference({{'A', c.authors}, {'Y', c.year}, {'T', c.title}});
    EXPECT_EQ(citationKeyStem(r.text('A'), r.text('Y'), r.text('T')), c.stem) << c.authors;
  }
}

TEST(CitationKeys, SharedKeysGetLettersInTheOrderOfTheReferenceNumbers) {
  CitationKeys keys;
  // Named out of order, as a number file may list them.
  keys.add(9, "smith1994");
  keys.add(3, "smith1994");
  keys.add(5, "jones1990");
  keys.add(4, "smith1994");
  keys.add(3, "smith1994");  // the same reference again
  keys.assign();
  // Number 3 was added twice but counts once; counted twice, it would push 4 on to c.
  EXPECT_EQ(keys.key(3), "smith1994");
  EXPECT_EQ(keys.key(4), "smith1994b");
  EXPECT_EQ(keys.key(9), "smith1994c");
  EXPECT_EQ(keys.key(5), "jones1990");
  // Number 7 was never added, so its key is empty.
  EXPECT_EQ(keys.key(7), "");
}

TEST(CitationKeys, KeysStayUniqueWhenALetteredKeyIsAlsoAnotherReferencesStem) {
  CitationKeys keys;
  keys.add(1, "smith1994");
  keys.add(2, "smith1994");  // would be smith1994b ...
  keys.add(3, "smith1994b");  // ... which this one is already
  keys.assign();
  std::set<std::string> all = {keys.key(1), keys.key(2), keys.key(3)};
  // Which key number 2 ends up with is left open.
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(keys.key(1), "smith1994");
}

TEST(CitationKeys, ManySharedKeysRunPastZ) {
  CitationKeys keys;
  for (std::uint16_t n = 1; n <= 30; ++n) keys.add(n, "smith1994");
  keys.assign();
  EXPECT_EQ(keys.key(26), "smith1994z");
  // The letters count in base 26 with a as zero: the 27th sharer is 26 past the first, 1 * 26 + 0,
  // hence ba.
  EXPECT_EQ(keys.key(27), "smith1994ba");
  std::set<std::string> all;
  for (std::uint16_t n = 1; n <= 30; ++n) all.insert(keys.key(n));
  EXPECT_EQ(all.size(), 30u);
}

}  // namespace
}  // namespace quorvex
