/*
 * Converts each run from Windows-1252 to DOS bytes while writing it.
 */
#include "output/TextFileDestination.h"

#include "core/CodePage.h"

namespace quorvex {

void TextFileDestination::writeRun(std::string_view text) {
  file_.writeConverted(text, kAnsiToOemBytes);
}

}  // namespace quorvex
