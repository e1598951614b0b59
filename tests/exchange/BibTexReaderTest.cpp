/*
 * Checks how BibTeX text turns into citation records whose fields are known by single letters, and
 * what the import report says about the rest. Most tests pass a source through the read helper,
 * compare fields of the records returned, and then look at the report for skipped entries, notes
 * and their line numbers. The LaTeX table calls the text conversion directly instead, without an
 * entry around it. Sizes are asserted before records or notes are indexed in most places, so a
 * wrong count ends the test rather than reading past the end of a vector.
 */
#include "exchange/BibTexReader.h"

#include <gtest/gtest.h>

#include "ExchangeFixtures.h"
#include "exchange/BibTexLatex.h"

namespace quorvex {
namespace {

using Fields = std::map<char, std::string>;

// Binds readBibTex to the shared collecting helper, so each test gets its records as one vector in
// the order they were read. Tests that look at the records alone leave the report null.
std::vector<ReferenceRecord> read(std::string_view text, ImportReport* report = nullptr) {
  return readAllReferences(readBibTex, text, report);
}

TEST(BibTexReader, ALibraryComesInWithItsFieldsInPlace) {
  ImportReport report;
  const auto refs = read(test::exchangeData("library.bib"), &report);
  ASSERT_EQ(refs.size(), 5u);
  // The shared fixture takes the title as an argument because the formats mark it up differently;
  // the journal is overwritten for the same reason, here with its abbreviated name.
  Fields article = test::fixtureArticle("Hypoxia-inducible factors in DNA repair of \\~E. coli\\~");
  article['J'] = "J Biol Chem";
  EXPECT_EQ(test::fields(refs[0]), article);
  EXPECT_EQ(test::fields(refs[1]), test::kFixtureBook);
  // The chapter takes its book, editor, publisher and year through its crossref.
  EXPECT_EQ(test::fields(refs[2]), test::kFixtureChapter);
  EXPECT_EQ(test::field(refs[3], 'T'), "Methods in Physiology");
  // Comparing the whole map also catches a field that should not be there. Volume and issue share
  // V, and the authors left out end the list as "et al".
  EXPECT_EQ(test::fields(refs[4]), (Fields{{'T', "Elevated plasma endothelin in heart failure"},
                                           {'A', "Conceição MA, et al"},
                                           {'J', "Circulation"},
                                           {'V', "86(4 Suppl)"},
                                           {'G', "I-187"},
                                           {'Y', "1992"},
                                           {'C', "A"}}));
  // The entry without its closing brace is skipped, named by its line.
  EXPECT_EQ(report.skipped, 1u);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].line, 44u);
  // rfind with position 0 tests only whether the text starts so; the remainder of the message is
  // left open and printed on failure.
  EXPECT_EQ(report.notes[0].text.rfind("a value does not end", 0), 0u) << report.notes[0].text;
  // Going through a map makes the order in which the report lists unplaced fields irrelevant. The
  // number is how many records had the field, not how many fields there were.
  std::map<std::string, std::size_t> unplaced;
  for (const UnplacedField& f : report.unplaced) unplaced[f.name] = f.records;
  EXPECT_EQ(unplaced, (std::map<std::string, std::size_t>{{"doi", 1}, {"address", 1}}));
}

TEST(BibTexReader, ValuesInEveryFormJoinAndExpand) {
  // Covers both spellings of @string, an entry in parentheses, a bare number and a comma before
  // the closing parenthesis. The undefined abbreviation in note must not cost the entry its other
  // fields.
  const auto refs = read(
      "@string{ j = \"J Biol\" }\n"
      "@STRING(pre = {Proc. })\n"
      "@article(key,\n"
      "  title = pre # {of } # \"the \" # j # { Society},\n"
      "  journal = j,\n"
      "  volume = 12,\n"
      "  year = {19} # \"94\",\n"
      "  note = undefinedabbreviation,\n"
      ")\n");
  ASSERT_EQ(refs.size(), 1u);
  // The pieces are "Proc. ", "of ", "the ", "J Biol" and " Society". Their blanks at the ends must
  // survive until after joining, or the words would run together.
  EXPECT_EQ(test::field(refs[0], 'T'), "Proc. of the J Biol Society");
  EXPECT_EQ(test::field(refs[0], 'J'), "J Biol");
  EXPECT_EQ(test::field(refs[0], 'V'), "12");
  EXPECT_EQ(test::field(refs[0], 'Y'), "1994");
}

TEST(BibTexReader, NamesInEveryFormBecomeSurnameAndInitials) {
  struct Case {
    const char* author;
    const char* expected;
  };
  // With one comma the surname stands before it; with two, the middle part follows the surname;
  // with none, the last word is the surname along with lower-case particles before it. A name
  // wholly in braces is kept whole, even with "and" inside, while outside braces "and" separates
  // names in either case.
  const Case cases[] = {
      {"Smith, John A.", "Smith JA"},
      {"John A. Smith", "Smith JA"},
      {"Ludwig van Beethoven", "van Beethoven L"},
      {"van Beethoven, Ludwig", "van Beethoven L"},
      {"Jean-Pierre Dupont", "Dupont JP"},
      {"Smith, Jr., John", "Smith Jr J"},
      {"de la Cruz, Mar{\\'\\i}a", "de la Cruz M"},
      {"{\\'E}mile Zola", "Zola É"},
      {"{\\O}deg{\\aa}rd, T.", "Ødegård T"},
      {"D.~E. Knuth", "Knuth DE"},
      {"{World Health Organization}", "World Health Organization"},
      {"{Barnes and Noble}", "Barnes and Noble"},
      {"Aristotle", "Aristotle"},
      {"Ruiz P{\\'e}rez, Juan", "Ruiz Pérez J"},
      {"Smith, J. and Jones, B. AND Brown, C.", "Smith J, Jones B, Brown C"},
      {"Smith, J. and others", "Smith J, et al"},
  };
  for (const Case& c : cases) {
    // The braces added here only delimit the value, so a case with braces of its own still reaches
    // the name splitting as a group. An entry without a title is still a record.
    const auto refs = read(std::string("@article{k, author = {") + c.author + "}}");
    ASSERT_EQ(refs.size(), 1u) << c.author;
    EXPECT_EQ(test::field(refs[0], 'A'), c.expected) << c.author;
  }
}

TEST(BibTexReader, LatexBecomesThePlainTextAndTheFormattingCodes) {
  struct Case {
    const char* latex;
    const char* text;
  };
  // In the expected text the same code opens and closes a style: \~ italic, \B bold, \S subscript,
  // \^ superscript. So H$_2$O becomes H\S2\SO, whereas the LaTeX command \S{} is the section sign.
  // A single closing quote stays as it is, like the apostrophe in O'Brien, though the opening one
  // is changed.
  const Case cases[] = {
      {"M{\\\"u}ller M\\\"uller M\\\"{u}ller", "Müller Müller Müller"},
      {"\\'e \\`a \\^o \\~n \\c{c} \\c c \\ss{} {\\o} \\aa{} \\AE\\oe", "é à ô ñ ç ç ß ø å Æœ"},
      {"\\v{c} \\'{\\i} \\H{o} \\k{a} \\u{g}", "č í ő ą ğ"},
      {"A \\& B, 50\\% \\$5 \\#1 a\\_b \\{x\\}", "A & B, 50% $5 #1 a_b {x}"},
      {"1--9, yes---no, ``quoted'', `single', O'Brien", "1–9, yes—no, “quoted”, ‘single', O'Brien"},
      {"a~b \\textendash{} c", "a b – c"},
      {"{DNA} of {\\em E. coli} and \\textit{B. subtilis}", "DNA of \\~E. coli\\~ and \\~B. subtilis\\~"},
      {"\\textbf{bold} {\\bf also}", "\\Bbold\\B \\Balso\\B"},
      {"H$_2$O and x$^{2+}$, \\textsuperscript{3}He", "H\\S2\\SO and x\\^2+\\^, \\^3\\^He"},
      {"$\\alpha$-helix of $\\mu$m \\S{} 5", "α-helix of μm § 5"},
      {"\\url{http://x.org} \\textsc{Small} {\\sc caps} \\mbox{x}y", "http://x.org Small caps xy"},
      {"\\href{http://x.org}{the text}", "the text"},
      // Logos become their names; a command never takes the blank after it with it where it
      // gives a word, and a command not known stays as its name, set off from its neighbours.
      {"Publishing \\& {\\TeX}: the {\\LaTeX} and \\METAFONT{} story",
       "Publishing & TeX: the LaTeX and METAFONT story"},
      {"\\TeX and Bib\\TeX{} with \\AmS\\ and \\LaTeXe", "TeX and BibTeX with AMS and LaTeX2e"},
      {"Stra\\ss e, G\\o del", "Straße, Gødel"},
      {"a\\unknowncommand{kept} and a\\unknown b", "a unknowncommand kept and a unknown b"},
      {"\\METAFONT{}\\foo{}x", "METAFONT foo x"},
      {"x\\hspace{1em}y\\newline z \\noopsort{1}w", "x y z w"},
  };
  for (const Case& c : cases) {
    // The conversion appends to its output, so each case needs a fresh string; one shared across
    // the loop would carry the earlier results along.
    std::string out;
    appendLatexAsText(c.latex, out, true);
    EXPECT_EQ(out, c.text) << c.latex;
  }
}

TEST(BibTexReader, PreambleMacrosAreExpandedAndUnknownCommandsKeptAndCounted) {
  ImportReport report;
  // The preamble's pieces are joined like any other value. \providecommand leaves the existing
  // \TUB alone, and \renewcommand with [0] counts as a macro without arguments, even though
  // \Journal was not defined before.
  const auto refs = read(
      "@preamble{ \"\\def\\emdash{---}\" # \"\\newcommand{\\TUB}{TUGboat}\"\n"
      "  # \"\\newcommand\\bibnote[1]{#1}\\providecommand{\\TUB}{not this}\"\n"
      "  # \"\\renewcommand*{\\Journal}[0]{J \\TUB}\"}\n"
      "@article{k, title = {The \\METAFONT{} story\\emdash{}part 2},\n"
      "  journal = \"\\Journal{}\", author = {Knuth, Donald}}\n"
      "@article{m, title = {A \\bibnote{x} and \\foo{} and \\bar}, journal = {\\TUB}}\n",
      &report);
  ASSERT_EQ(refs.size(), 2u);
  // The macro's result goes through the LaTeX conversion as well: \emdash{} gives three hyphens,
  // which then become the long dash.
  EXPECT_EQ(test::field(refs[0], 'T'), "The METAFONT story—part 2");
  // Macros may use other macros: \Journal{} gives "J \TUB", and that gives "J TUGboat".
  EXPECT_EQ(test::field(refs[0], 'J'), "J TUGboat");
  EXPECT_EQ(test::field(refs[1], 'T'), "A bibnote x and foo and bar");
  EXPECT_EQ(test::field(refs[1], 'J'), "TUGboat");
  // A macro with an argument is not expanded, but kept as its name like any command not known.
  EXPECT_EQ(report.charactersChanged, 3u);
  // The three commands share one note, since they stand in the same field of the same record.
  // \METAFONT is a known logo and adds nothing to the count.
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].kind, ImportNote::Kind::Changed);
  EXPECT_EQ(report.notes[0].line, 6u);
  EXPECT_EQ(report.notes[0].text,
            "the title (T): 3 LaTeX commands not known kept as their names (\\bibnote, \\foo, "
            "\\bar)");
}

TEST(BibTexReader, ExpansionsStopAtTheirLimitAndSaySo) {
  // Abbreviations that double twelve times, macros that do, and a macro that uses itself: each
  // value stops growing at the limit, is reported, and what fits in the field is kept.
  std::string doubling = "@string{s0 = \"0123456789abcdef\"}\n";
  // The twelve doublings of 16 characters would give 16 * 4096 = 65536 if fully expanded, far more
  // than a field holds.
  std::string macros = "@preamble{\"\\def\\ma{0123456789abcdef}";
  for (int i = 1; i <= 12; ++i) {
    doubling += "@string{s" + std::to_string(i) + " = s" + std::to_string(i - 1) + " # s" +
                std::to_string(i - 1) + "}\n";
    // Macro names are letters, so the step number becomes one: step 1 defines \mb as \ma\ma, and
    // step 12 defines \mm, which the case below uses.
    const std::string name(1, static_cast<char>('a' + i)), before(1, static_cast<char>('a' + i - 1));
    macros += "\\def\\m" + name + "{\\m" + before + "\\m" + before + "}";
  }
  // This also closes the string and the preamble opened before the loop, so macros is complete
  // only from here on.
  macros += "\\def\\again{x\\again}\"}\n";
  struct Case {
    std::string text;
    char letter;
    std::string kept;
  };
  const std::string sixteen = "0123456789abcdef";
  std::string many;
  while (many.size() < 145) many += sixteen;
  // The doubled values fill the journal up to its 145 characters. The macro that uses itself adds
  // one x per expansion and ends after sixteen, so there the nesting stops it long before the
  // field is full.
  const Case cases[] = {
      {doubling + "@article{k, journal = s12}", 'J', many.substr(0, 145)},
      {macros + "@article{k, journal = {\\mm}}", 'J', many.substr(0, 145)},
      {macros + "@article{k, journal = {\\again}}", 'J', std::string(16, 'x')},
  };
  for (const Case& c : cases) {
    ImportReport report;
    const auto refs = read(c.text, &report);
    ASSERT_EQ(refs.size(), 1u) << c.text;
    EXPECT_EQ(test::field(refs[0], c.letter), c.kept) << c.text;
    ASSERT_FALSE(report.notes.empty()) << c.text;
    // The note must say that the value was shortened even where the field looks full and
    // plausible, as a cut value cannot be told from a complete one by its text.
    EXPECT_EQ(report.notes[0].kind, ImportNote::Kind::Shortened) << c.text;
    EXPECT_NE(report.notes[0].text.find("expanded only so far"), std::string::npos)
        << report.notes[0].text;
  }
}

TEST(BibTexReader, EntryTypesMapToTheCitationTypes) {
  struct Case {
    const char* entry;
    const char* type;
    const char* journal;
  };
  // A journal or booktitle makes a record J, even for a type not known; without one the other
  // types are B. An article whose note is "Abstract" is A. A book's series fills the journal field
  // but leaves it B, and an inbook with a chapter number and no booktitle is the book itself.
  const Case cases[] = {
      {"@article{k, title={t}, journal={Nature}}", "J", "Nature"},
      {"@article{k, title={t}, journaltitle={Nature}}", "J", "Nature"},
      {"@article{k, title={t}, note={Abstract}}", "A", ""},
      {"@inproceedings{k, title={t}, booktitle={Proc. X}}", "J", "Proc. X"},
      {"@conference{k, title={t}, booktitle={Proc. X}}", "J", "Proc. X"},
      {"@incollection{k, title={t}, booktitle={The Book}}", "J", "The Book"},
      {"@inbook{k, title={t}, booktitle={The Book}}", "J", "The Book"},
      {"@inbook{k, title={The Book}, chapter={3}}", "B", ""},
      {"@book{k, title={t}, series={Lecture Notes}}", "B", "Lecture Notes"},
      {"@phdthesis{k, title={t}, school={MIT}}", "B", ""},
      {"@techreport{k, title={t}, institution={NIST}}", "B", ""},
      {"@misc{k, title={t}}", "B", ""},
      {"@online{k, title={t}, journal={Blog}}", "J", "Blog"},
      {"@unknowntype{k, title={t}, booktitle={B}}", "J", "B"},
  };
  for (const Case& c : cases) {
    const auto refs = read(c.entry);
    ASSERT_EQ(refs.size(), 1u) << c.entry;
    EXPECT_EQ(test::field(refs[0], 'C'), c.type) << c.entry;
    EXPECT_EQ(test::field(refs[0], 'J'), c.journal) << c.entry;
  }
  // Thesis and report publishers are their school and institution.
  EXPECT_EQ(test::field(read("@phdthesis{k, title={t}, school={MIT}}")[0], 'P'), "MIT");
}

TEST(BibTexReader, EachBrokenEntryIsSkippedAndReadingGoesOnAtTheNextOne) {
  struct Case {
    const char* broken;
    const char* reason;
  };
  // In the first two cases the open value swallows the entry after it. That k2 still comes in
  // shows that reading resumes at the next entry, not where the search for the closing brace or
  // quote gave up.
  const Case cases[] = {
      {"@article{k1, title = {Unclosed,\n", "a value does not end: a closing brace is missing"},
      {"@article{k1, title = \"Unclosed,\n", "a value does not end: a closing quote is missing"},
      {"@article{k1, title {No equals}}\n", "the field title has no ="},
      {"@article{k1, title = {A} journal = {B}}\n", "a comma is missing before \"journal\""},
      {"@article{k1, title = , }\n", "a value is missing"},
      {"@article k1, title = {x}}\n", "@article is not followed by { or ("},
      {"@article{k1, title = {x}\n", "the entry does not end before the next one"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("@article{k0, title = {Before}}\n") + c.broken +
                             "@article{k2, title = {After}}\n";
    ImportReport report;
    const auto refs = read(text, &report);
    ASSERT_EQ(refs.size(), 2u) << c.broken;
    EXPECT_EQ(test::field(refs[0], 'T'), "Before") << c.broken;
    EXPECT_EQ(test::field(refs[1], 'T'), "After") << c.broken;
    ASSERT_EQ(report.skipped, 1u) << c.broken;
    EXPECT_EQ(report.notes[0].line, 2u) << c.broken;
    // Only the start of the message is compared, so text after the reason may vary.
    EXPECT_EQ(report.notes[0].text.substr(0, std::string_view(c.reason).size()), c.reason)
        << c.broken;
  }
}

TEST(BibTexReader, TextBetweenEntriesIsAComment) {
  ImportReport report;
  // The first entry ends at the second closing brace; the two after it are plain text like the
  // words around them, and must not upset the search for the next entry.
  const auto refs = read("Some words } and { braces\n@article{a, title={One}}}} more words\n"
                         "@article{b, title={Two}}",
                         &report);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(report.skipped, 0u);
}

TEST(BibTexReader, CommentsAndStrayAtsAreIgnoredTextSaidOnceNotSkippedRecords) {
  ImportReport report;
  const auto refs = read("% Written by someone@example.org\n"       // 1
                         "@Comment{jabref-meta: databaseType:bibtex;}\n"  // 2
                         "@Comment This file is generated\n"         // 3
                         "@article{a, title={One}}\n"                // 4
                         "@ alone, and @ at the end\n"               // 5
                         "@article b, title = {Broken}}\n"           // 6: meant as an entry
                         "@book{c, title={Two}}\n",                  // 7
                         &report);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.ignoredPlaces, 5u);
  // Ignored places are folded into one message with the first line and the number of the others, 5
  // - 1 = 4, while a skipped entry keeps a message of its own.
  EXPECT_EQ(report.describe(),
            (std::vector<std::string>{
                "line 1: ignored text outside the records (and in 4 more places)",
                "line 6: skipped: @article is not followed by { or ("}));
}

TEST(BibTexReader, LinesAreCountedRightAfterAValueThatRanAway) {
  ImportReport report;
  // Only the report matters here, so the records are dropped. Looking for the first missing brace
  // runs over the lines of the later entries, which must then be counted once and not twice.
  read("@article{a, title = {Unclosed,\n"  // 1
       "@article{b, title = {Also unclosed\n"  // 2
       "\n"                                   // 3
       "@article{c, title = }\n",             // 4
       &report);
  ASSERT_EQ(report.skipped, 3u);
  EXPECT_EQ(report.notes[0].line, 1u);
  EXPECT_EQ(report.notes[1].line, 2u);
  EXPECT_EQ(report.notes[2].line, 4u);
}

TEST(BibTexReader, EscapedBracesInANameAreNoGroup) {
  // Were \{ taken as opening a group, the comma and the "and" would lie inside it and both authors
  // would become one name.
  const auto refs = read("@article{k, author = {Smith \\{X, John and Jones, B.}}");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(test::field(refs[0], 'A'), "Smith {X J, Jones B");
}

TEST(BibTexReader, AWholeFileCanEndInsideAnEntry) {
  ImportReport report;
  // The second entry's value is complete and only the entry's own closing brace is lacking. It is
  // skipped rather than taken half read, and the first record stays.
  const auto refs = read("@article{a, title={One}}\n@article{b, title={Two}", &report);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(report.skipped, 1u);
  EXPECT_EQ(report.notes[0].line, 2u);
}

}  // namespace
}  // namespace quorvex
