#include "output/WordProcessorFile.h"

#include "core/CodePage.h"

namespace quorvex {
namespace {

const std::string& onCode(const WordProcessorProfile& p, AttributeKind kind) {
  switch (kind) {
    case ATTR_UNDERLINE: return p.underlineOn;
    case ATTR_BOLD: return p.boldOn;
    case ATTR_ITALIC: return p.italicOn;
    case ATTR_SUBSCRIPT: return p.subscriptOn;
    case ATTR_SUPERSCRIPT: break;
  }
  return p.superscriptOn;
}

const std::string& offCode(const WordProcessorProfile& p, AttributeKind kind) {
  switch (kind) {
    case ATTR_UNDERLINE: return p.underlineOff;
    case ATTR_BOLD: return p.boldOff;
    case ATTR_ITALIC: return p.italicOff;
    case ATTR_SUBSCRIPT: return p.subscriptOff;
    case ATTR_SUPERSCRIPT: break;
  }
  return p.superscriptOff;
}

}  // namespace

WordProcessorFile::WordProcessorFile(OutputFile& file, WordProcessorProfile profile,
                                     std::uint8_t wordProcessor, const FormatState& state)
    : file_(file),
      profile_(std::move(profile)),
      wordPerfect_(wordProcessor == WP_WORDPERFECT),
      state_(state) {}

void WordProcessorFile::writePrefix() { file_.write(profile_.prefix); }

void WordProcessorFile::beginPage(int) {
  file_.write(profile_.headingOn);
  file_.write(profile_.centre);
  // The title is text like any other: a byte from 0x80 up written raw would be read by
  // WordPerfect as the start of a function code.
  writeText(state_.currentLayout.bibliographyTitle());
  file_.write(profile_.headingOff);
  file_.write(profile_.endCentre);
  file_.write("\n\n\n");
}

void WordProcessorFile::beginLine() {
  on_.fill(false);
  if (indented()) file_.write(profile_.indent);
}

void WordProcessorFile::writeRun(std::string_view text) { writeText(text); }

void WordProcessorFile::writeText(std::string_view ansi) {
  // Going through code page 437's round trip would turn every character it lacks into the
  // box-drawing character it is paired with: WordPerfect has its own for nearly all of them, and
  // a PC-Write or Word file gets the nearest readable text 437 has.
  if (allAscii(ansi)) {
    file_.write(ansi);  // the same in every profile's character set
    return;
  }
  buffer_.clear();
  if (wordPerfect_) {
    appendWordPerfectText(buffer_, ansi);
  } else {
    appendAnsiAsReadableOem(buffer_, ansi);
  }
  file_.write(buffer_);
}

void WordProcessorFile::toggleAttribute(AttributeKind kind) {
  bool& on = on_[kind];
  on = !on;
  file_.write(on ? onCode(profile_, kind) : offCode(profile_, kind));
}

void WordProcessorFile::endLine() {
  if (indented()) file_.write(profile_.endIndent);
  file_.write(profile_.lineEnd);
}

}  // namespace quorvex
