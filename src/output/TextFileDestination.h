// The text file of a bibliography: plain text in the DOS character set (code page 437), one
// line per output line, each ended by CR LF. Pages and attributes leave no trace in it; its
// lines are wrapped at the page layout's line width when it is the only destination.
#pragma once

#include <string>

#include "format/OutputDestination.h"
#include "io/OutputFile.h"

namespace quorvex {

class TextFileDestination final : public OutputDestination {
 public:
  // Writes into file, which must be open in text mode and outlive the destination.
  explicit TextFileDestination(OutputFile& file) : file_(file) {}

  OutputFile& file() { return file_; }

  bool wantsParagraphs() const override { return false; }
  void beginPage(int) override {}
  void beginLine() override {}
  void writeRun(std::string_view text) override;
  void toggleAttribute(AttributeKind) override {}
  void endLine() override { file_.endLine(); }

 private:
  OutputFile& file_;
};

}  // namespace quorvex
