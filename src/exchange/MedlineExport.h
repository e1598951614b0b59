// One MEDLINE export: writes references of a database to the file named by exportFileName in
// the layout of MedlineWriter.h, in the DOS character set (code page 437) with CR LF line ends.
// The references are the marked entries of a window's list, in list order, or those a number
// file lists. A progress dialog counts them; its Cancel stops the export after the reference in
// hand, and the file then holds the references written so far.
//
// The file is written under a temporary name beside it and put in place only when it is
// complete, so a failed or interrupted export leaves an existing file of that name as it was
// (FileReplacement). A write error is reported, and nothing counts as exported. An export file
// that is the database, the configuration or the number file is refused with both names before
// anything is written.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/Database.h"
#include "core/DbNums.h"
#include "exchange/CitationKeys.h"
#include "exchange/ExchangeFormat.h"
#include "exchange/MedlineWriter.h"
#include "format/FormatState.h"
#include "io/OutputFile.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

enum class ExportSource { MarkedReferences, NumberFile };

enum class ExportResult {
  Finished,      // every reference of the source was written and the file is in place
  Cancelled,     // the user stopped it; the file holds what was written until then
  Declined,      // the file exists and the user chose not to replace it
  NoNumberFile,  // no number file was chosen, or it could not be opened; nothing was written
  NotOpened,     // the file could not be made, or is one the export reads; the user has been
                 // told
  NotStarted,    // the progress dialog could not be made
  WriteFailed,   // writing failed; nothing was put in place and the user has been told
};

class MedlineExport {
 public:
  // An export from database; marks is the window's list (for the marked references).
  MedlineExport(FormatState& state, Platform& platform, FileSystem& fileSystem, Database& database,
                const DbNums* marks);

  // For the number-file source: ask for the number file with the open dialog, starting from
  // numberFileName (the desktop), or take numberFileName as it stands (qrvex).
  bool askForNumberFile = true;

  // The format of the file; MEDLINE unless told. A RIS, BibTeX or CSL JSON file is UTF-8 as its
  // writer makes it (ExchangeFormat.h), each reference once, with citation keys given over the
  // whole set of references exported.
  ExchangeFormat format = ExchangeFormat::Medline;

  // The whole export, ending with the box that says how many references were exported.
  ExportResult exportMedlineFile(ExportSource source);
  // The same without the closing box.
  ExportResult run(ExportSource source);

  unsigned exportedCount() const { return exported_; }

 private:
  // References read at once, and so held in memory, before they are written.
  static constexpr std::size_t kRunLength = 256;
  struct Read {
    unsigned number;
    ReferenceRecord ref;
  };

  bool chooseNumberFile();
  void exportRun(std::span<const unsigned> numbers);
  // The numbers in runs of kRunLength, until the export stops.
  void exportInRuns(const std::vector<unsigned>& numbers);
  // The numbers a source names, as the format takes them.
  void exportNumbers(std::vector<unsigned> numbers);
  void exportMarkedReferences();
  void exportNumberFileReferences();
  // For a keyed format: the numbers to export all at once (each once), their keys given.
  void exportKeyed(std::vector<unsigned> numbers);
  bool keyed() const { return format != ExchangeFormat::Medline; }

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  Database& database_;
  const DbNums* marks_;
  MedlineExportOptions options_;
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<ProgressDialog> progress_;
  std::vector<Read> run_;
  std::string record_;
  std::unique_ptr<File> numberFile_;
  unsigned exported_ = 0;
  bool abort_ = false;
  CitationKeys keys_;
};

}  // namespace quorvex
