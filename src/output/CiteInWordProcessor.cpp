/*
 * Builds the citation text for a list of reference numbers and types it into a running word
 * processor. citation() checks the whole list and the style first, then joins one citation per
 * reference into styled runs. cite() asks for that text before it touches the link, then connects,
 * sends the runs, ends the conversation and closes. Its result says how far it got.
 */
#include "output/CiteInWordProcessor.h"

#include <algorithm>

#include "output/TDMLClWnd.h"

namespace quorvex {

CiteInWordProcessor::CiteInWordProcessor(OutputState& state, Platform& platform, Database& database)
    : state_(state), platform_(platform), database_(database) {}

// All numbers are checked before any text is built, so one bad number refuses the whole list: with
// 10 references in the database, {3, 11} gives nullopt, not "{Q#3}".
std::optional<CitationText> CiteInWordProcessor::citation(const std::vector<unsigned>& numbers,
                                                          bool formatted) {
  if (numbers.empty()) {
    platform_.message("Select or mark the references to cite.", kCiteCaption,
                      MessageIcon::Exclamation);
    return std::nullopt;
  }
  for (unsigned number : numbers) {
    if (number >= 1 && number <= database_.count()) continue;
    platform_.message(
        "There is no reference " + std::to_string(number) + " in " + database_.fileName() + ".",
        kCiteCaption, MessageIcon::Exclamation);
    return std::nullopt;
  }
  if (formatted && state_.currentStyle.citationMode() == 1) {
    platform_.message(
        "The current style numbers its citations, and a number is known only once the "
        "bibliography is made.\nCite the codes instead: the bibliography of the manuscript "
        "replaces them with their numbers.",
        kCiteCaption, MessageIcon::Exclamation);
    return std::nullopt;
  }
  CitationText out;
  // Runs of one style go as one text, so that the word processor gets as few commands as can be.
  auto add = [&out](CitationText::Style style, std::string text) {
    if (!out.runs.empty() && out.runs.back().style == style) {
      out.runs.back().text += text;
    } else {
      out.runs.push_back({style, std::move(text)});
    }
  };
  std::vector<unsigned> cited;
  // A reference that cannot be read is cited from what the failed read left.
  ReferenceRecord ref;
  for (unsigned number : numbers) {
    // A repeat is skipped before the separator is added, so none is left hanging: {3, 7, 3} gives
    // "{Q#3}; {Q#7}".
    if (std::find(cited.begin(), cited.end(), number) != cited.end()) continue;
    if (!cited.empty()) add(CitationText::Style::Plain, std::string(kCiteSeparator));
    cited.push_back(number);
    if (!formatted) {
      add(CitationText::Style::Plain, "{Q#" + std::to_string(number) + "}");
      continue;
    }
    database_.readFields(number, ref, "AY");
    for (CitationText::Run& run : authorYearCitation(ref.text('A'), ref.text('Y')).runs) {
      add(run.style, std::move(run.text));
    }
  }
  return out;
}

CiteResult CiteInWordProcessor::cite(DdeDestination& link, const std::vector<unsigned>& numbers,
                                     bool formatted) {
  if (!ddeNamesOf(state_.options.wordProcessor())) {
    platform_.message(kNoDdeText, kNoDdeCaption, MessageIcon::Exclamation);
    return CiteResult::NotStarted;
  }
  const std::optional<CitationText> text = citation(numbers, formatted);
  if (!text) return CiteResult::Refused;
  // Kept before connecting, so typed() also tells what a failed connection would have sent. A
  // refusal above leaves the previous citation in place.
  typed_ = *text;
  if (!link.connect()) {
    link.close();
    return CiteResult::NotStarted;
  }
  // Only the citation, at the cursor: no start or end of a document, no line of its own.
  for (const CitationText::Run& run : text->runs) {
    const bool italic = run.style == CitationText::Style::Italic;
    // The attribute is a toggle, so it is sent again after the run; without the second call the
    // next run would be italic too.
    if (italic) link.toggleAttribute(ATTR_ITALIC);
    link.writeRun(run.text);
    if (italic) link.toggleAttribute(ATTR_ITALIC);
  }
  // Must come before close(): it waits for the word processor's answers, and its result decides
  // between Typed and Incomplete.
  const DdeDelivery delivery = link.endConversation();
  link.close();
  if (delivery.whole) return CiteResult::Typed;
  platform_.message("The citation did not reach the word processor whole.", kCiteCaption,
                    MessageIcon::Exclamation);
  return CiteResult::Incomplete;
}

}  // namespace quorvex
