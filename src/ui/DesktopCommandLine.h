// The command line of the desktop program: the configuration file to start on, or a database to
// open (a double-click on NAME.Qrv), or a file to import (RIS, BibTeX, PubMed's .nbib, ...).
// Qt-free, so that the manual page is made from the same text that quorvex --help prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex::ui {

inline constexpr std::string_view kDesktopHelp =
    "quorvex - the Quorvex reference manager on the desktop\n"
    "\n"
    "Usage: quorvex [CONFIG]\n"
    "       quorvex [--config CONFIG] DB.Qrv\n"
    "       quorvex [--config CONFIG] --import FILE\n"
    "       quorvex --help | --version\n"
    "\n"
    "Starts on the configuration file CONFIG, else on qrvex.cfg in the current folder\n"
    "(whatever the case of its name), else on the one you pick. It makes the\n"
    "configuration's start-up directory current and opens its start-up database.\n"
    "\n"
    "  DB.Qrv           open this database in place of the start-up database; the\n"
    "                   configuration is CONFIG, else qrvex.cfg beside DB, else as\n"
    "                   above, and DB opens even when none is loaded\n"
    "  --config CONFIG  the configuration file, beside DB.Qrv or --import\n"
    "  --import FILE    then open the Import dialog on FILE, in the format its\n"
    "                   extension names (.med or .nbib MEDLINE, .ris RIS, .bib\n"
    "                   BibTeX, .json CSL JSON), to import into the database that\n"
    "                   opened (or the one the Open dialog asks for, when none did)\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "\n"
    "Exit status: 0 when the program ends, 2 the command line is wrong.\n";

struct DesktopCommandLine {
  std::string config;      // the configuration file; empty for none named
  std::string database;    // a database to open in place of the start-up database
  std::string importFile;  // a file to open the Import dialog on
  bool help = false;
  bool version = false;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// Reads the arguments after the program's name (Qt's own options already taken out). An
// argument that ends in .Qrv (in any case) names the database; the others name the
// configuration, joined with spaces as one name. Unknown options, a second database or a
// configuration named twice are errors.
DesktopCommandLine readDesktopCommandLine(const std::vector<std::string>& arguments);

}  // namespace quorvex::ui
