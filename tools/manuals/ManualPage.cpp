/*
 * Writes the two manual pages as roff. Both writers have readOverview take the program's help text
 * apart, return false before any output when that fails, and then share writeHead for the start of
 * the page and writeExitStatus for the statuses, with their own sections around it. Help text
 * reaches the page escaped by roffText, while the fixed sections are written with their escapes
 * already in place. writeBody carries the layout over by switching roff's filling off for indented
 * lines and on again after them.
 */
#include "ManualPage.h"

#include <cctype>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace quorvex::manuals {
namespace {

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

bool blank(std::string_view line) {
  for (char c : line) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A text line of the page: a line that would begin with a period or an apostrophe is a request
// to roff, unless guarded.
std::string roffLine(std::string_view text) {
  std::string line = roffText(text);
  // The \& takes no room on the page but keeps the period from being the line's first character:
  // ".cfg files" becomes "\&.cfg files".
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
  return line;
}

// A help text as the body of a section: its blank lines part paragraphs, lines that begin with
// a space (tables, examples, option lists) keep their layout, and the rest is filled to the
// reader's width.
void writeBody(std::ostream& out, std::string_view text) {
  // verbatim is true between .nf and .fi, paragraph after a blank line that still awaits its .PP,
  // and written once a line is out.
  bool verbatim = false;
  bool paragraph = false;
  bool written = false;
  for (const std::string& line : lines(text)) {
    if (blank(line)) {
      // Blank lines at the start ask for no paragraph, several in a row ask for one, and those at
      // the end leave nothing behind.
      paragraph = written;
      continue;
    }
    const bool indented = line[0] == ' ';
    // No-fill mode must end before a .PP or an unindented line, or the running text after it would
    // keep its line breaks. A table with a blank line inside is thus closed and opened again.
    if (paragraph || (verbatim && !indented)) {
      if (verbatim) out << ".fi\n";
      verbatim = false;
    }
    if (paragraph) out << ".PP\n";
    paragraph = false;
    if (indented && !verbatim) {
      out << ".nf\n";
      verbatim = true;
    }
    out << roffLine(line) << '\n';
    written = true;
  }
  // A text that ends in a table would otherwise leave filling off for what the caller writes next.
  if (verbatim) out << ".fi\n";
}

bool startsWord(std::string_view text, std::size_t at) {
  return at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                      text[at - 1] == '-' || text[at - 1] == '_');
}

// A usage line with its options in bold and its placeholders in italics.
std::string usageRoff(std::string_view usage) {
  std::string out;
  std::size_t i = 0;
  while (i < usage.size()) {
    const char c = usage[i];
    // The small letter after the hyphens leaves a bare "--" to the last branch. "--journal T"
    // comes out as "\fB\-\-journal\fR \fIT\fR".
    if (c == '-' && startsWord(usage, i) && usage.substr(i).rfind("--", 0) == 0 &&
        i + 2 < usage.size() && std::islower(static_cast<unsigned char>(usage[i + 2]))) {
      std::size_t end = i + 2;
      while (end < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[end])) ||
                                    usage[end] == '-')) {
        ++end;
      }
      out += "\\fB" + roffText(usage.substr(i, end - i)) + "\\fR";
      i = end;
    } else if (std::isupper(static_cast<unsigned char>(c)) && startsWord(usage, i)) {
      std::size_t end = i;
      // A period or an equals sign ends the placeholder, and capitals behind it start another: in
      // "FILE.EXT" both parts are italic and the period is not.
      while (end < usage.size() && (std::isupper(static_cast<unsigned char>(usage[end])) ||
                                    std::isdigit(static_cast<unsigned char>(usage[end])) ||
                                    usage[end] == '_')) {
        ++end;
      }
      out += "\\fI" + roffText(usage.substr(i, end - i)) + "\\fR";
      i = end;
    } else {
      out += roffText(usage.substr(i, 1));
      ++i;
    }
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Ends inside DESCRIPTION, so that a caller can add paragraphs before it opens its next section.
void writeHead(std::ostream& out, const Overview& overview, const PageDate& date,
               const char* from) {
  out << ".\\\" Made by quorvex-manuals from " << from << "; edit those, not this page.\n"
      << ".TH " << upper(overview.name) << " 1 \"" << date.month << "\" \"Quorvex "
      << date.version << "\" \"User Commands\"\n"
      // Words are never hyphenated or spread, so that options and names read as typed.
      << ".nh\n.ad l\n"
      << ".SH NAME\n"
      << roffText(overview.name) << " \\- " << roffText(overview.description) << '\n'
      << ".SH SYNOPSIS\n.nf\n";
  for (const std::string& usage : overview.usage) out << usageRoff(usage) << '\n';
  out << ".fi\n.SH DESCRIPTION\n";
  bool first = true;
  for (const std::string& paragraph : overview.paragraphs) {
    if (!first) out << ".PP\n";
    writeBody(out, paragraph);
    first = false;
  }
}

void writeExitStatus(std::ostream& out, const Overview& overview) {
  out << ".SH \"EXIT STATUS\"\n";
  for (const Overview::ExitStatus& status : overview.exitStatuses) {
    out << ".TP\n.B " << status.value << '\n' << roffLine(status.meaning) << '\n';
  }
}

}  // namespace

std::string roffText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\e"; continue;
      case '-': out += "\\-"; continue;
      case '\'': out += "\\(aq"; continue;
      case '`': out += "\\(ga"; continue;
      case '^': out += "\\(ha"; continue;
      case '~': out += "\\(ti"; continue;
      default: break;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // UTF-8: the character by its code point.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out += "\\[uFFFD]";
      continue;
    }
    // The mask keeps the first byte's share of the code: five bits with one following byte, four
    // with two, three with three. For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xE9, written as
    // "\[u00E9]".
    unsigned code = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra);
    // Three bytes after the first give at most 21 bits, or six hexadecimal digits, so the longest
    // escape is 10 characters and the ending null.
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\[u%04X]", code);
    out += escape;
  }
  return out;
}

bool writeQrvexPage(std::ostream& out, const PageDate& date) {
  std::ostringstream printed;
  printOverview(printed);
  const Overview overview = readOverview(printed.str());
  if (overview.name.empty()) return false;
  writeHead(out, overview, date, "the help texts of qrvex");

  out << ".SH COMMANDS\n";
  for (const CommandSpec& command : qrvexCommands()) {
    out << ".SS \"" << roffText(command.name) << "\"\n";
    std::string usage = usageLine(command);
    for (char& c : usage) {
      if (c == '\n') c = ' ';
    }
    // Unlike the synopsis this line is filled, so the breaks and indents of the printed usage go
    // and the reader's width decides.
    out << usageRoff(squeezeSpaces(usage)) << "\n.PP\n";
    writeBody(out, command.summary);
    if (!command.help.empty()) {
      out << ".PP\n";
      writeBody(out, command.help);
    }
  }
  writeExitStatus(out, overview);
  // This text does not pass through roffText, so the hyphens of options are escaped by hand. .IR
  // sets its arguments in italic and roman by turns with no space between: NAME, then .Qrv.
  out << ".SH FILES\n"
         ".TP\n.IR NAME .Qrv\n"
         "A database's reference file (the \\fIDB\\fR of the commands): its references, numbered "
         "from 1 in the order they were added.\n"
         ".TP\n.IR NAME .Qrk\n"
         "The database's key file, beside its reference file: where each reference lies.\n"
         ".TP\n.I qrvex.cfg\n"
         "A configuration (the \\fICFG\\fR of the commands): the file names, the options, five "
         "page layouts and thirty format styles; \\fBqrvex init\\fR writes one with a demo "
         "library beside it.\n"
         ".TP\n.I number file\n"
         "Text with one reference number a line, as \\fBqrvex search \\-\\-numbers\\fR writes "
         "it and \\fBqrvex bib \\-\\-numbers\\fR reads it.\n"
         ".SH \"SEE ALSO\"\n"
         ".BR quorvex (1),\n"
         ".B quorvex\\-writer\\-bridge \\-\\-help\n"
         "(LibreOffice Writer as the word processor of \\fBqrvex bib \\-\\-dde\\fR),\n"
         "and /usr/share/doc/quorvex/README.md.\n";
  return true;
}

bool writeQuorvexPage(std::ostream& out, const PageDate& date, std::string_view help) {
  const Overview overview = readOverview(help);
  if (overview.name.empty()) return false;
  writeHead(out, overview, date, "the desktop program's --help text");
  // Still part of the DESCRIPTION that writeHead left open.
  out << ".PP\n"
         "Press F1 in the program for its help, and F1 or a dialog's Help button for that "
         "dialog's topic. The menus, the keys and the commands are described there and in "
         "/usr/share/doc/quorvex/README.md; everything the program does can also be done with "
         "\\fBqrvex\\fR(1).\n";
  writeExitStatus(out, overview);
  out << ".SH FILES\n"
         ".TP\n.I qrvex.cfg\n"
         "The configuration file looked for in the current folder (and beside a database named "
         "on the command line).\n"
         ".TP\n.I /usr/share/quorvex/QuorvexW.Hlp\n"
         "The help file (one beside the program comes first).\n"
         ".TP\n.I /usr/share/applications/quorvex.desktop\n"
         "The desktop entry: a double-click on a database (\\fINAME\\fR.Qrv, of the MIME type "
         "application/x\\-quorvex\\-references) opens it with \\fBquorvex \\fINAME\\fB.Qrv\\fR.\n"
         ".TP\n.I /usr/share/applications/quorvex\\-import.desktop\n"
         "\"Import into Quorvex\", which file managers offer for RIS, BibTeX and PubMed (.nbib) "
         "files: \\fBquorvex \\-\\-import \\fIFILE\\fR.\n"
         ".SH \"SEE ALSO\"\n"
         ".BR qrvex (1)\n";
  return true;
}

}  // namespace quorvex::manuals
