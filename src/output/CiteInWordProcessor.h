// Citing while writing: the citation codes {Q#n} of some references -- or, formatted, their
// citations as the current style's manuscript citation makes them -- typed at the cursor of the
// document the user works in, through the link to the running word processor, in its dialect.
// There is no new document and no status line: only the citation, as if the user typed it. A
// bibliography made later from the manuscript replaces the codes as it always does.
//
// Typical use:
//
//   CiteInWordProcessor cite(state, platform, database);
//   TDMLClWnd link(state, platform, client);
//   if (cite.cite(link, {3, 7}, false) == CiteResult::Typed) ...
//
// Every failure is told to the user through the platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Database.h"
#include "output/DdeDestination.h"
#include "output/ManuscriptCitation.h"
#include "output/OutputState.h"
#include "platform/Platform.h"

namespace quorvex {

enum class CiteResult {
  Typed,       // the word processor carried out every command of the citation
  Refused,     // nothing was sent: no reference, one that does not exist, a numbered style
  NotStarted,  // the link could not be set up or did not connect
  Incomplete,  // the word processor did not carry out every command
};

inline constexpr std::string_view kCiteCaption = "Cite in Word Processor";
// What separates the citations of several references.
inline constexpr std::string_view kCiteSeparator = "; ";

class CiteInWordProcessor {
 public:
  // Cites references of database; both must outlive it.
  CiteInWordProcessor(OutputState& state, Platform& platform, Database& database);

  // The citation of `numbers`, in the order given, each once: "{Q#3}; {Q#7}", or formatted
  // "Smith, 1990; Jones and Brown, 1991" (et al. in italics). Nullopt, after telling the user,
  // when there is nothing to cite, a number names no reference, or a formatted citation is asked
  // of a style that numbers its citations (a number is only known once a bibliography is made).
  std::optional<CitationText> citation(const std::vector<unsigned>& numbers, bool formatted);

  // Types the citation through `link`, which is not yet connected; it is closed at the end.
  // Nothing is sent when the citation cannot be had.
  CiteResult cite(DdeDestination& link, const std::vector<unsigned>& numbers, bool formatted);
  // The citation the last cite() sent (or tried to).
  const CitationText& typed() const { return typed_; }

 private:
  OutputState& state_;
  Platform& platform_;
  Database& database_;
  CitationText typed_;
};

}  // namespace quorvex
