// The citation formatting engine: turns the current reference into one citation of a
// bibliography in the current style, cuts it into lines and sends each line to the destinations
// of the run, counting the lines into pages.
//
// Formatting has two stages. Building walks the template of the reference's citation type and
// produces the citation text, in which attribute switches ("\B", "\_", "\~", "\S", "\^") and line
// breaks ("\/") stay as two-character codes. Layout cuts that text into lines no wider than the
// line width, closes at the end of each line the attributes it opened (and opens them again on
// the next), and turns each line into output events.
//
// The engine formats the reference it is given, with the process-wide state it is given: the
// current style, the current page layout, the options (quoteCharacter) and the run counters
// citationNumber, pageNumber and lineCount, which carry from one citation to the next.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/Database.h"
#include "format/AuthorList.h"
#include "format/FormatState.h"
#include "format/FormatStyle.h"
#include "format/OutputDestination.h"
#include "platform/Platform.h"

namespace quorvex {

// The widest line: what a citation sent to a word processor is cut at when it has no line break.
inline constexpr int kWidestLine = 1199;
// The most characters of an optional section's lead-in.
inline constexpr std::size_t kLeadInMost = 40;

class FormattingEngine {
 public:
  FormattingEngine(FormatState& state, Platform& platform);

  // The destinations that are on; each event goes to them in this order.
  void setDestinations(OutputDestinations destinations) { destinations_ = std::move(destinations); }
  const OutputDestinations& destinations() const { return destinations_; }

  // Reads reference n of the database into ref and formats it to every destination. A
  // reference that cannot be read is formatted from what the read left in ref (the database has
  // told the user). When memory runs out, the user is told and nothing more is sent for this
  // reference.
  void doActualFormatting(Database& database, unsigned n, ReferenceRecord& ref);

  // Formats ref as it stands (both stages), without reading anything.
  void formatReference(const ReferenceRecord& ref);

  // Starts a page: the line count for the page, then the destinations' beginPage.
  void beginPage(int pageNumber);

  // The citation text of ref in the current style, with its codes.
  std::string buildCitation(const ReferenceRecord& ref) const;
  // The same into out, which is emptied first.
  void buildCitation(const ReferenceRecord& ref, std::string& out) const;

  // Cuts a citation text into lines and sends them, counting them into pages.
  void layoutLines(std::string_view citation);

  // The width of the first line of a citation (later lines are narrower by the hanging indent):
  // the page layout's lineWidth when only destinations that take wrapped lines are on and the
  // width is at least 1, otherwise kWidestLine.
  int lineWidth() const;

 private:
  // Sends a line to the destinations, looking through it for its codes, or with them known: the
  // places of their backslashes in the line, in order.
  void outputLine(std::string_view line);
  void outputLine(std::string_view line, std::span<const std::size_t> codes);
  void countLine();
  const StyleTemplate& templateFor(CitationType type) const;

  FormatState& state_;
  Platform& platform_;
  OutputDestinations destinations_;

  // Kept from one citation to the next, so that a bibliography formats without allocating: the
  // templates of the style last used, and the buffers of building and cutting.
  mutable FormatStyle templatesOf_;
  mutable std::array<StyleTemplate, 3> templates_;
  mutable bool templatesKnown_ = false;
  mutable AuthorScratch authorScratch_;
  mutable std::string quoted_;
  mutable std::string styled_;
  std::string citation_;
  std::string rest_, nextRest_;
  std::string line_;
};

}  // namespace quorvex
