// A destination that keeps the bibliography as paragraphs for a document: the title of the page
// layout first (when it has one), then one paragraph for each output line, each a series of
// runs of UTF-8 text with the attributes (bold, italic, underline, subscript, superscript) that
// are on for it. A manuscript's new version gets them appended at its end.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "format/FormatState.h"
#include "format/OutputDestination.h"

namespace quorvex {

struct ParagraphRun {
  std::string text;         // UTF-8
  unsigned attributes = 0;  // bit (1 << AttributeKind) for each attribute on
  bool operator==(const ParagraphRun&) const = default;
};
using DocumentParagraph = std::vector<ParagraphRun>;

class BibliographyParagraphs final : public OutputDestination {
 public:
  // Reads the bibliography title from state when the first page starts; state must outlive it.
  explicit BibliographyParagraphs(const FormatState& state) : state_(state) {}

  const std::vector<DocumentParagraph>& paragraphs() const { return paragraphs_; }
  void clear() { paragraphs_.clear(); }

  // The receiver is a word processor: it wraps the paragraphs itself.
  bool wantsParagraphs() const override { return true; }
  void beginPage(int pageNumber) override;
  void beginLine() override;
  void writeRun(std::string_view text) override;
  void toggleAttribute(AttributeKind kind) override;
  void endLine() override {}

 private:
  const FormatState& state_;
  std::vector<DocumentParagraph> paragraphs_;
  unsigned on_ = 0;
};

}  // namespace quorvex
