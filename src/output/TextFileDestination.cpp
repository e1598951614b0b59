#include "output/TextFileDestination.h"

#include "core/CodePage.h"

namespace quorvex {

void TextFileDestination::writeRun(std::string_view text) {
  // ASCII is the same in every character set, and most of a bibliography is ASCII.
  if (allAscii(text)) {
    file_.write(text);
    return;
  }
  buffer_.clear();
  if (utf8_) {
    appendAnsiAsUtf8(buffer_, text);
  } else {
    appendAnsiAsReadableOem(buffer_, text);
  }
  file_.write(buffer_);
}

}  // namespace quorvex
