// One MEDLINE import: reads the file named by importFileName and appends every citation it
// recognises to the database as a new journal reference, listed at the end of the window. The
// layout and the options come from the configuration (medlineVariant, removeSubheadings,
// editBeforeImport). The same run imports a RIS, BibTeX or CSL JSON file when `format` says
// so: its references, as the format's reader makes them (ExchangeFormat.h), go through the
// same editor, progress dialog, batches and closing box, and the box also counts the records
// skipped, the characters changed and the fields shortened, and names the first of them. Unless
// each citation is to be checked in the editor first, a progress dialog shows how much of the file
// has been read, and its Cancel stops the import after the citation in hand. The references added
// stay added.
//
// Typical use, after the import dialog has set the options:
//
//   MedlineImport import(state, platform, fileSystem, database, window.list());
//   import.editImportedReference = [&](const ReferenceRecord& citation) {
//     return runImportedReferenceEditor(window, citation);
//   };
//   import.importMedlineFile();
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Database.h"
#include "core/ReferenceEditor.h"
#include "core/ReferenceList.h"
#include "exchange/ExchangeFormat.h"
#include "exchange/MedlineReader.h"
#include "exchange/MedlineText.h"
#include "format/FormatState.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

enum class ImportResult {
  Finished,     // the whole file was read
  Cancelled,    // the user stopped it (progress dialog, or Cancel All Importing)
  NotOpened,    // the file could not be opened; the user has been told
  NotStarted,   // the database is read-only, or the progress dialog could not be made
  ReadFailed,   // reading the file failed part way; the user has been told
  WriteFailed,  // a reference could not be stored; the database has told the user
};

class MedlineImport {
 public:
  MedlineImport(FormatState& state, Platform& platform, FileSystem& fileSystem, Database& database,
                ReferenceList& window);

  // What the imported-reference editor did with a citation: its outcome, and for Close (the
  // editor saved it) the number it was stored under and the reference as stored.
  struct Edited {
    ReferenceEditor::Outcome outcome = ReferenceEditor::Outcome::Skip;
    unsigned number = 0;
    ReferenceRecord stored;
  };
  // With editBeforeImport: shows the citation, numbered count + 1, in the imported-reference
  // editor. Without it set, every citation is stored as it was read.
  std::function<Edited(const ReferenceRecord& citation)> editImportedReference;

  // The format of the file; MEDLINE unless told.
  ExchangeFormat format = ExchangeFormat::Medline;

  // The whole import, ending with the box that says how many references were read and added.
  ImportResult importMedlineFile();
  // The same without the closing box.
  ImportResult run();

  unsigned referencesRead() const { return read_; }
  // How many references this import stored: whatever other programs add to the database at the
  // same time counts for them, not here.
  unsigned referencesAdded() const { return added_; }
  // What the reader of a RIS, BibTeX or CSL JSON file skipped and changed; of a MEDLINE file,
  // only the count of the author lists shortened (fieldsShortened).
  const ImportReport& report() const { return report_; }

 private:
  ImportResult readMedlineRecords(File& file, std::uint64_t length);
  ImportResult readAndStoreAhead(File& file, std::uint64_t length);
  ImportResult readExchangeRecords(File& file, std::uint64_t length);
  void storeImportedReference();
  void storeCitation();
  bool editing() const;
  void updateProgress();
  // After a failed write: the references of this import that the database took back (those
  // numbered beyond its count now) no longer count as added.
  void forgetTakenBack();

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  Database& database_;
  ReferenceList& window_;
  ReferenceRecord citation_;  // the citation in hand, as read
  std::unique_ptr<ProgressDialog> progress_;
  std::uint64_t position_ = 0;
  int scale_ = 0;  // positions are shifted right by this to fit the dialog's 32 bits
  unsigned read_ = 0;
  unsigned added_ = 0;
  std::vector<std::uint16_t> stored_;  // the numbers this import appended, in order
  bool stop_ = false;
  bool cancelled_ = false;  // the user stopped the progress dialog
  bool cancelAll_ = false;
  bool writeFailed_ = false;
  ImportReport report_;
};

// The closing box's text: the two counts, then (those that happened) the records skipped, the
// characters changed and the fields shortened, and the first notes.
std::string importResultText(unsigned read, unsigned added, const ImportReport& report);

}  // namespace quorvex
