// The citations that take the place of citation codes in a manuscript's new version, and how each
// kind of manuscript writes them.
//
// A citation is a few runs of text, each plain, bold or italic, in the Windows character set:
// "Smith, 1990", "Smith and Jones, 1990", "Smith, " + italic "et al." + ", 1990", a number in the
// bibliography, or the bold text of an invalid code. A CitationMarkup turns it into the bytes of
// one kind of manuscript: its attribute codes and its own characters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/WordProcessorProfile.h"
#include "output/ManuscriptKind.h"

namespace quorvex {

struct CitationText {
  enum class Style { Plain, Bold, Italic };
  struct Run {
    Style style = Style::Plain;
    std::string text;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;

  // The runs' text without their styles.
  std::string plainText() const;
  bool operator==(const CitationText&) const = default;
};

// The author and year of a reference, from its authors field (names separated by commas, each
// a surname, a blank and initials) and its year: one author "Smith, 1990", two "Smith and Jones,
// 1990", three or more "Smith, et al., 1990" with "et al." in italics (so does a first author
// followed by "et al"). A name without a blank, or one whose last word is not initials (an
// organisation), is used whole.
CitationText authorYearCitation(std::string_view authors, std::string_view year);

// A reference's position in the bibliography, counted from 1.
CitationText numberCitation(unsigned position);

// What an invalid code becomes: " *** INVALID REFERENCE NUMBER *** " in bold.
CitationText invalidCitation();

class CitationMarkup {
 public:
  virtual ~CitationMarkup() = default;
  // Appends the citation to out in the manuscript's codes and characters.
  virtual void append(std::string& out, const CitationText& citation) const = 0;
};

// How citations are written into a manuscript of the given kind: a WordPerfect document gets
// WordPerfect's bold and italic codes and its extended characters, a PC-Write file PC-Write's
// codes and DOS characters, an Ami Pro file plain text in the Windows character set. Null for
// Word, whose manuscripts are never replaced.
std::unique_ptr<CitationMarkup> citationMarkupFor(ManuscriptKind kind);

}  // namespace quorvex
