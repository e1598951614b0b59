// What the qrvex commands share for working on a database: opening it with a message that says
// why it did not open, reading reference numbers, and converting field texts at the terminal's
// edge.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"
#include "cli/TerminalPlatform.h"
#include "core/ReferenceDatabase.h"
#include "core/ReferenceList.h"

namespace quorvex {

// Opens the pair named by path; null after telling the user why it did not open. A command that
// only reads opens with Access::Read, so that it never writes a byte of the pair.
std::unique_ptr<ReferenceDatabase> openDatabase(Invocation& invocation, const std::string& path,
                                                Access access);

// "NAME is not a regular file ..." when a directory, a FIFO or a device is at path, which no
// command takes as a database or an input; empty otherwise.
std::string specialFileProblem(FileSystem& files, const std::string& path);

// Why a name cannot name a database, in words.
std::string nameFailure(std::string_view path);
// Why open() gave this result, in words.
std::string openFailure(int result, std::string_view path);

// A reference number 1..65535 written in decimal digits; nullopt for anything else.
std::optional<unsigned> parseReferenceNumber(std::string_view text);

// A list of reference numbers separated by commas ("3,7,9"); nullopt when an item is not a
// reference number.
std::optional<std::vector<unsigned>> parseNumberList(std::string_view text);

// A text file's character set as the user names it: "437" (also "cp437", "0") or "utf-8"
// (also "utf8", "1"), in any case; nullopt for anything else. Gives kTextCodePage437 or kTextUtf8.
std::optional<std::uint16_t> parseTextEncoding(std::string_view text);
// "code page 437" or "UTF-8", for a value of textEncoding.
std::string_view textEncodingName(std::uint16_t value);

// Prints a list's lines in UTF-8, one a line.
void printLines(const ReferenceList& list, std::ostream& out);

// Prints the lines of a list's fills in UTF-8, one a line; the list keeps none of them. They are
// gathered as the fill makes them and printed when the printer goes (or flush() is called)
// after the fill, never during it: the fill holds the pair's lock, and a pipe that nobody reads
// (qrvex list d.Qrv | less) must not keep every writer of the pair waiting.
class LinePrinter {
 public:
  LinePrinter(ReferenceList& list, std::ostream& out);
  ~LinePrinter();
  LinePrinter(const LinePrinter&) = delete;
  LinePrinter& operator=(const LinePrinter&) = delete;

  void flush();

 private:
  ReferenceList& list_;
  std::ostream& out_;
  std::string buffer_;
};

// Puts a UTF-8 text into field letter of record. Empty on success; otherwise the reason,
// naming the field, with the field unchanged.
std::string setFieldFromUtf8(ReferenceRecord& record, char letter, std::string_view utf8);

}  // namespace quorvex
