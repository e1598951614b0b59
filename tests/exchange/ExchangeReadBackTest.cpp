// The exports as other programs read them, and files other programs made from them read back:
// pybtex (Debian's python3-pybtex) and bibutils' bib2xml read the BibTeX export, ris2xml the RIS
// export, with the same authors, titles, years, journals and pages; pandoc --citeproc formats
// the CSL JSON and BibTeX exports with a style written for the tests, naming every reference;
// and the RIS and BibTeX files bibutils makes from those exports (bib2xml | xml2ris, ris2xml |
// xml2bib) come back with the fields the library has; so do the RIS and BibTeX files bibutils
// makes from the MEDLINE export (med2xml | xml2ris, med2xml | xml2bib; med2xml reads PubMed's
// XML, so the tagged records go into that first, as Biopython reads them). Without the tools
// these tests fail rather than pass unseen: scripts/setup.sh installs them.
#include <gtest/gtest.h>

#include <memory>

#include "ExchangeFixtures.h"
#include "core/CodePage.h"
#include "exchange/ExchangeFormat.h"
#include "exchange/MedlineWriter.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

using test::reference;
using Fields = std::map<char, std::string>;

// A library as a user keeps it: accents, particles and suffixes, books with editors and series,
// an abstract, an organisation as author, characters LaTeX reserves.
std::vector<ReferenceRecord> library() {
  return {
      reference({{'C', "J"},
                 {'T', "Hypoxia-inducible factors in tumour growth & angiogenesis: 50% more"},
                 {'A', "van der Berg JA, Okafor CN, Müller K"},
                 {'J', "J Biol Chem"},
                 {'V', "269(14)"},
                 {'G', "10345-52"},
                 {'Y', "1994"},
                 {'K', "hypoxia; tumour; angiogenesis"}}),
      reference({{'C', "B"},
                 {'T', "Principles of Cell Biology"},
                 {'A', "Smith AB, Lindén E"},
                 {'J', "Lecture Notes in Biology"},
                 {'Y', "1991"},
                 {'E', "Tanaka H"},
                 {'P', "Oxford University Press"}}),
      reference({{'C', "J"},
                 {'T', "Calcium oscillations in pancreatic acinar cells"},
                 {'A', "Björklund A, Ødegård T, Smith Jr JA"},
                 {'J', "J Physiol"},
                 {'V', "452"},
                 {'G', "233-251"},
                 {'Y', "1992"}}),
      reference({{'C', "A"},
                 {'T', "Elevated plasma endothelin in heart failure"},
                 {'A', "Conceição MA, da Silva LF"},
                 {'J', "Circulation"},
                 {'V', "86(4)"},
                 {'G', "I-187"},
                 {'Y', "1992"}}),
      reference({{'C', "J"},
                 {'T', "Structure of a bacterial lipase at 2.1 Å resolution"},
                 {'A', "Groß W, Schäfer U, Nuñez RM, García-López J"},
                 {'J', "J Mol Biol"},
                 {'V', "231(3)"},
                 {'G', "713-725"},
                 {'Y', "1993"}}),
  };
}

using test::capture;
using test::haveTool;

std::string readback(const std::string& how, const std::string& file) {
  auto out = capture("/usr/bin/python3 " + std::string(QUORVEX_TEST_DATA_DIR) +
                     "/exchange/readback.py " + how + " " + file);
  EXPECT_TRUE(out) << "readback.py " << how << " failed on " << file;
  return out.value_or("");
}

// The lines of readback.py: one map of fields per reference.
std::vector<Fields> parseReadback(const std::string& text) {
  std::vector<Fields> refs;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    std::size_t index = std::stoul(line.substr(0, tab1));
    if (refs.size() <= index) refs.resize(index + 1);
    refs[index][line[tab1 + 1]] = line.substr(tab2 + 1);
  }
  return refs;
}

// "10345-52" and "10345-10352" are the same pages.
std::string expandedPages(std::string pages) {
  std::size_t dash = pages.find('-');
  if (dash == std::string::npos) return pages;
  std::string first = pages.substr(0, dash), last = pages.substr(dash + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (digits(first) && digits(last) && last.size() < first.size()) {
    last = first.substr(0, first.size() - last.size()) + last;
  }
  return first + "-" + last;
}

// The fields of a reference another program is to agree on.
Fields expectedOf(const ReferenceRecord& ref, std::string_view letters) {
  Fields out;
  for (char letter : letters) {
    std::string value = test::field(ref, letter);
    if (letter == 'G') value = expandedPages(value);
    if (!value.empty()) out[letter] = value;
  }
  return out;
}

Fields only(Fields fields, std::string_view letters) {
  Fields out;
  for (auto& [letter, value] : fields) {
    if (letters.find(letter) == std::string_view::npos) continue;
    out[letter] = letter == 'G' ? expandedPages(value) : value;
  }
  return out;
}

struct Exported {
  test::TempDir dir;
  std::string path;
};

std::unique_ptr<Exported> exportTo(ExchangeFormat format, const std::string& name) {
  auto out = std::make_unique<Exported>();
  out->path = out->dir.file(name);
  test::writeFile(out->path, writeExchangeFile(format, library()));
  return out;
}

TEST(ExchangeReadBack, PybtexReadsTheBibTexExport) {
  auto file = exportTo(ExchangeFormat::BibTex, "library.bib");
  const std::vector<Fields> read = parseReadback(readback("pybtex", file->path));
  const auto refs = library();
  ASSERT_EQ(read.size(), refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    Fields expected = expectedOf(refs[i], "TAJVGYEP");
    // pybtex knows @article and @book; an abstract is an @article with its note.
    expected['C'] = test::field(refs[i], 'C') == "B" ? "B" : "J";
    EXPECT_EQ(only(read[i], "TAJVGYEPC"), expected) << i;
  }
}

TEST(ExchangeReadBack, BibutilsReadsTheBibTexAndRisExports) {
  ASSERT_TRUE(haveTool("bib2xml") && haveTool("ris2xml"))
      << "bib2xml and ris2xml are missing: install bibutils (scripts/setup.sh does)";
  for (auto [format, tool, name] : {std::tuple{ExchangeFormat::BibTex, "bib2xml", "l.bib"},
                                    std::tuple{ExchangeFormat::Ris, "ris2xml", "l.ris"}}) {
    auto file = exportTo(format, name);
    auto mods = capture(std::string(tool) + " " + file->path + " 2>/dev/null");
    ASSERT_TRUE(mods) << tool;
    test::writeFile(file->dir.file("mods.xml"), *mods);
    const std::vector<Fields> read = parseReadback(readback("mods", file->dir.file("mods.xml")));
    const auto refs = library();
    ASSERT_EQ(read.size(), refs.size()) << tool;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      EXPECT_EQ(only(read[i], "TAJVGYEP"), expectedOf(refs[i], "TAJVGYEP")) << tool << " " << i;
    }
  }
}

TEST(ExchangeReadBack, PandocFormatsTheCslJsonAndBibTexExports) {
  ASSERT_TRUE(haveTool("pandoc")) << "pandoc is missing (scripts/setup.sh installs it)";
  for (auto [format, name] : {std::pair{ExchangeFormat::CslJson, "library.json"},
                              std::pair{ExchangeFormat::BibTex, "library.bib"}}) {
    auto file = exportTo(format, name);
    const std::string document = file->dir.file("paper.md");
    test::writeFile(document, "---\nnocite: '@*'\n---\n\n# References\n");
    auto out = capture("pandoc --citeproc --wrap=none -t plain --bibliography=" + file->path +
                       " --csl=" + std::string(QUORVEX_TEST_DATA_DIR) +
                       "/exchange/listing.csl " + document + " 2>&1");
    ASSERT_TRUE(out) << name;
    // One entry per reference, each with its title, first author, container, volume and year.
    std::vector<std::string> entries;
    for (std::size_t at = 0; (at = out->find("AUTHORS=", at)) != std::string::npos; ++at) {
      entries.push_back(out->substr(at, out->find('\n', at) - at));
    }
    const auto refs = library();
    ASSERT_EQ(entries.size(), refs.size()) << *out;
    for (const ReferenceRecord& ref : refs) {
      const std::string title = test::field(ref, 'T');
      auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
        return e.find("TITLE=" + title) != std::string::npos;
      });
      ASSERT_NE(entry, entries.end()) << name << ": " << title << "\n" << *out;
      const std::string authors = test::field(ref, 'A');
      const std::string firstFamily = authors.substr(0, authors.find(' '));
      EXPECT_NE(entry->find(firstFamily), std::string::npos) << *entry;
      EXPECT_NE(entry->find("YEAR=" + test::field(ref, 'Y')), std::string::npos) << *entry;
      const std::string journal = test::field(ref, 'J');
      const bool book = test::field(ref, 'C') == "B";
      EXPECT_NE(entry->find((book ? "SERIES=" : "CONTAINER=") + journal), std::string::npos)
          << *entry;
    }
  }
}

TEST(ExchangeReadBack, FilesBibutilsMakesFromTheExportsComeBackWithTheSameFields) {
  ASSERT_TRUE(haveTool("bib2xml") && haveTool("xml2ris") && haveTool("ris2xml") &&
              haveTool("xml2bib"))
      << "bibutils is missing (scripts/setup.sh installs it)";
  struct Path {
    ExchangeFormat from;
    const char* name;
    const char* pipeline;
    ExchangeFormat to;
  };
  const Path paths[] = {
      {ExchangeFormat::BibTex, "l.bib", "bib2xml %s 2>/dev/null | xml2ris 2>/dev/null",
       ExchangeFormat::Ris},
      {ExchangeFormat::Ris, "l.ris", "ris2xml %s 2>/dev/null | xml2bib 2>/dev/null",
       ExchangeFormat::BibTex},
  };
  for (const Path& path : paths) {
    auto file = exportTo(path.from, path.name);
    std::string command = path.pipeline;
    command.replace(command.find("%s"), 2, file->path);
    auto converted = capture(command);
    ASSERT_TRUE(converted) << command;
    ImportReport report;
    const auto back = readAllReferences(exchangeFormatReader(path.to), *converted, &report);
    const auto refs = library();
    ASSERT_EQ(back.size(), refs.size()) << *converted;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      // bibutils makes a RIS abstract a BibTeX @misc without its journal and issue.
      const bool abstract = test::field(refs[i], 'C') == "A" && path.from == ExchangeFormat::Ris;
      Fields expected = expectedOf(refs[i], abstract ? "TAGYEP" : "TAJVGYEP");
      if (abstract) {
        const std::string volume = test::field(refs[i], 'V');
        expected['V'] = volume.substr(0, volume.find('('));
      }
      EXPECT_EQ(only(test::fields(back[i]), "TAJVGYEP"), expected) << command << "\n"
                                                                    << *converted;
    }
    EXPECT_EQ(report.skipped, 0u) << command;
  }
}

TEST(ExchangeReadBack, FilesBibutilsMakesFromTheMedlineExportComeBackWithTheSameFields) {
  ASSERT_TRUE(haveTool("med2xml") && haveTool("xml2ris") && haveTool("xml2bib"))
      << "bibutils is missing (scripts/setup.sh installs it)";
  // MEDLINE holds journal articles: their title, authors, journal, volume(issue), pages, year and
  // keywords, the last as MeSH headings.
  const std::vector<ReferenceRecord> refs = {
      reference({{'C', "J"},
                 {'T', "Hypoxia-inducible factors in tumour growth & angiogenesis: 50% more"},
                 {'A', "van der Berg JA, Okafor CN, Müller K"},
                 {'J', "J Biol Chem"},
                 {'V', "269(14)"},
                 {'G', "10345-52"},
                 {'Y', "1994"},
                 {'K', "hypoxia; tumour; angiogenesis"}}),
      reference({{'C', "J"},
                 {'T', "Calcium oscillations in pancreatic acinar cells"},
                 {'A', "Björklund A, Ødegård T, Smith Jr JA"},
                 {'J', "J Physiol"},
                 {'V', "452"},
                 {'G', "233-251"},
                 {'Y', "1992"}}),
      reference({{'C', "J"},
                 {'T', "Structure of a bacterial lipase at 2.1 Å resolution"},
                 {'A', "Groß W, Conceição MA, García-López J"},
                 {'J', "J Mol Biol"},
                 {'V', "231(3)"},
                 {'G', "713-725"},
                 {'Y', "1993"},
                 {'K', "Lipase/chemistry; Crystallography, X-Ray"}}),
  };
  std::string medline;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    writeMedlineReference(refs[i], static_cast<unsigned>(i + 1), {}, medline);
  }
  test::TempDir dir;
  const std::string path = dir.file("l.med");
  test::writeFile(path, ansiToUtf8(medline));
  const std::string pubmed = "/usr/bin/python3 " + std::string(QUORVEX_TEST_DATA_DIR) +
                             "/exchange/readback.py pubmed " + path + " | med2xml 2>/dev/null";
  for (auto [tool, format] : {std::pair{"xml2ris", ExchangeFormat::Ris},
                              std::pair{"xml2bib", ExchangeFormat::BibTex}}) {
    const std::string command = pubmed + " | " + tool + " 2>/dev/null";
    auto converted = capture(command);
    ASSERT_TRUE(converted) << command;
    ImportReport report;
    const auto back = readAllReferences(exchangeFormatReader(format), *converted, &report);
    ASSERT_EQ(back.size(), refs.size()) << *converted;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      Fields expected = expectedOf(refs[i], "TAJVGYK");
      // The MEDLINE title ends with a period, and the files keep it.
      expected['T'] += ".";
      EXPECT_EQ(only(test::fields(back[i]), "TAJVGYK"), expected) << tool << "\n" << *converted;
      EXPECT_EQ(test::field(back[i], 'C'), "J") << tool;
    }
    EXPECT_EQ(report.skipped, 0u) << tool;
  }
}

}  // namespace
}  // namespace quorvex
