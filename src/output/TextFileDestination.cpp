#include "output/TextFileDestination.h"

#include "core/CodePage.h"

namespace quorvex {

void TextFileDestination::writeRun(std::string_view text) {
  // ASCII is the same in every character set, and most of a bibliography is ASCII.
  const std::size_t ascii = asciiPrefix(text.data(), text.size());
  if (ascii == text.size()) {
    file_.write(text);
    return;
  }
  buffer_.assign(text.data(), ascii);
  if (utf8_) {
    appendAnsiAsUtf8(buffer_, text.substr(ascii));
  } else {
    appendAnsiAsReadableOem(buffer_, text.substr(ascii));
  }
  file_.write(buffer_);
}

}  // namespace quorvex
