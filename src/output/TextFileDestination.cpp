#include "output/TextFileDestination.h"

#include "core/CodePage.h"

namespace quorvex {

void TextFileDestination::writeRun(std::string_view text) {
  // ASCII is the same in both character sets.
  if (isAscii(text)) {
    file_.write(text);
    return;
  }
  oem_.assign(text);
  ansiToOemInPlace(oem_);
  file_.write(oem_);
}

}  // namespace quorvex
