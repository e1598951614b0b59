// The word-processor file of a bibliography: the lines of the citations in the codes of the
// current word-processor profile (a WordPerfect 5.x document, a PC-Write file or a plain file for
// Word). The file starts with the profile's prefix; every page starts with the centred
// bibliography title; with a hanging indent every line is an indented paragraph; attributes
// become the profile's on and off codes; text is written in the DOS character set (a character
// it lacks as the nearest readable text, appendAnsiAsReadableOem), and in a WordPerfect file
// every character from 0x80 up as WordPerfect's own character.
#pragma once

#include <array>
#include <string>

#include "format/FormatState.h"
#include "format/OutputDestination.h"
#include "format/WordProcessorProfile.h"
#include "io/OutputFile.h"

namespace quorvex {

class WordProcessorFile final : public OutputDestination {
 public:
  // Writes into file (opened in the profile's file mode) with a copy of the profile; reads the
  // bibliography title and the hanging indent from state as the run goes. file must outlive
  // the destination.
  WordProcessorFile(OutputFile& file, WordProcessorProfile profile, std::uint8_t wordProcessor,
                    const FormatState& state);

  OutputFile& file() { return file_; }

  // The profile's prefix; written once, right after the file is opened.
  void writePrefix();

  bool wantsParagraphs() const override { return true; }
  void beginPage(int pageNumber) override;
  void beginLine() override;
  void writeRun(std::string_view text) override;
  void toggleAttribute(AttributeKind kind) override;
  void endLine() override;

 private:
  void writeText(std::string_view ansi);
  bool indented() const { return state_.currentStyle.hangingIndent() > 0; }

  OutputFile& file_;
  WordProcessorProfile profile_;
  bool wordPerfect_;
  const FormatState& state_;
  std::array<bool, kAttributeKinds> on_{};
  std::string buffer_;
};

}  // namespace quorvex
