// A bibliography written as a whole new document: a Word document (.docx), an OpenDocument text
// (.odt), an RTF file or an HTML page. The layout's bibliography title opens it once, centred
// and bold (a document pages itself, so the engine's page breaks leave no trace); every output
// line is a paragraph, with the style's hanging indent (a style's indent of N characters is N
// twentieths of an inch: the editor's 10 is the usual half inch, where a WordPerfect file's indent
// code puts it); attributes become the document's own bold, italic, underline, superscript and
// subscript. Text is Unicode: the Windows-1252 of the engine's runs is converted, and a run may
// hand over text that is Unicode already (writeUnicodeRun), such as a field's original text.
// Control characters, which no document can hold, are left out.
//
// An RTF file or an HTML page goes to the file line by line; a package (.docx, .odt) is kept
// in memory and packed when the run finishes it.
//
//   DocumentFile document(*file, DocumentFormat::Docx, state);
//   ... the run's events ...
//   if (!document.finish(problem) || !file->close()) ... the old file is as it was ...
#pragma once

#include <string>
#include <string_view>

#include "format/FormatState.h"
#include "format/OutputDestination.h"
#include "output/DocumentFormat.h"
#include "io/OutputFile.h"

namespace quorvex {

class DocumentFile final : public OutputDestination {
 public:
  // Writes into file (binary mode), which must outlive the destination; reads the title and the
  // hanging indent from state when the document starts (its first event).
  DocumentFile(OutputFile& file, DocumentFormat format, const FormatState& state);

  OutputFile& file() { return file_; }
  DocumentFormat format() const { return format_; }

  // The receiver wraps the paragraphs itself.
  bool wantsParagraphs() const override { return true; }
  void beginPage(int pageNumber) override;
  void beginLine() override;
  void writeRun(std::string_view ansi) override;
  // A piece of the line in UTF-8, written in the attributes that are on, like writeRun(); a
  // byte that is no part of a UTF-8 character becomes U+FFFD.
  void writeUnicodeRun(std::string_view utf8);
  void toggleAttribute(AttributeKind kind) override;
  void endLine() override;

  // Ends the document and hands the rest of it (a package: all of it) to the file; false, with
  // problem set, when the package could not be made, or when the file failed. The file is left
  // to the caller to close. Nothing is written after it.
  bool finish(std::string& problem);

 private:
  void start();
  void openRun();
  void closeRun();
  void appendAnsi(std::string_view ansi);
  void appendCharacter(char32_t c, std::string_view utf8);
  void flushLines();

  OutputFile& file_;
  const DocumentFormat format_;
  const FormatState& state_;
  bool started_ = false;
  bool finished_ = false;
  bool inParagraph_ = false;
  bool emptyParagraph_ = true;
  bool runOpen_ = false;
  bool lastWasSpace_ = true;  // blanks a reader would fold together are written as hard ones
  unsigned on_ = 0;           // bit (1 << AttributeKind) for each attribute on
  unsigned runBits_ = 0;
  int indentTwips_ = 0;
  std::string title_;  // Windows-1252, as the layout holds it
  // What is not yet in the file: a package's main part from its first byte, the current lines
  // of an RTF file or HTML page.
  std::string out_;
};

}  // namespace quorvex
