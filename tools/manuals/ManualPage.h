// The manual pages qrvex(1) and quorvex(1) in roff, made from the texts the two programs print
// for --help, so that the pages say what the programs say.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "HelpText.h"

namespace quorvex::manuals {

struct PageDate {
  std::string month;    // "December 2026"
  std::string version;  // "0.1.0"
};

// qrvex(1): the overview, every command of qrvex's table with its usage, summary and help, the
// exit statuses, the files. False (and nothing written) when the overview cannot be read.
bool writeQrvexPage(std::ostream& out, const PageDate& date);

// quorvex(1) from the desktop program's --help text. False when that cannot be read.
bool writeQuorvexPage(std::ostream& out, const PageDate& date, std::string_view help);

// Text for a roff text line: backslashes, hyphens, quotes, carets, tildes and letters beyond
// ASCII as roff's escapes, so that the page shows the characters typed (a leading period is
// not guarded; see roffLine).
std::string roffText(std::string_view text);

}  // namespace quorvex::manuals
