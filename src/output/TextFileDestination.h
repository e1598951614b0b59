// The text file of a bibliography: plain text in the DOS character set (code page 437), or in
// UTF-8 when the configuration's textEncoding says so, one line per output line, each ended by
// CR LF. In code page 437 a character it lacks is written as the nearest readable text
// (appendAnsiAsReadableOem: Ø as O, € as EUR), so a line may come out a few characters longer
// than it was laid out. Pages and attributes leave no trace in it; its lines are wrapped at the
// page layout's line width when it is the only destination.
#pragma once

#include <string>

#include "format/OutputDestination.h"
#include "io/OutputFile.h"

namespace quorvex {

class TextFileDestination final : public OutputDestination {
 public:
  // Writes into file, which must be open in text mode and outlive the destination; in UTF-8
  // with utf8, otherwise in code page 437.
  TextFileDestination(OutputFile& file, bool utf8) : file_(file), utf8_(utf8) {}

  OutputFile& file() { return file_; }

  bool wantsParagraphs() const override { return false; }
  void beginPage(int) override {}
  void beginLine() override {}
  void writeRun(std::string_view text) override;
  void toggleAttribute(AttributeKind) override {}
  void endLine() override { file_.endLine(); }

 private:
  OutputFile& file_;
  bool utf8_;
  std::string buffer_;
};

}  // namespace quorvex
