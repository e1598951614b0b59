// The manuscript source of a bibliography run: the references cited in a manuscript by citation
// codes (CitationCodes.h), and the manuscript's new version, in which every code is replaced by
// its citation (ManuscriptCitation.h): the author and year of the reference, or its number in
// the bibliography, as the current style's citation mode says.
//
// The manuscript is named by manuscriptFileName; an OpenDocument text or a Word (.docx) document
// is told by its content, any other file is of the kind the chosen word processor writes
// (ManuscriptKind.h). It is only ever read. Its new version has the same name with the
// extension ".NEW" (NAME.new.odt or NAME.new.docx for the two packages); it is written under a
// temporary name and takes its own name only when complete, so a failure never leaves half a
// new version behind. With appendBibliography, a package's new version also gets the
// bibliography at its end.
//
// Typical use, for a run whose bibliographySource is 'W':
//
//   ManuscriptSource manuscript(state, platform, fileSystem, database);
//   manuscript.attachTo(run);
//   run.runBibliography();
//   if (manuscript.replacement() == ReplaceResult::Written) ... manuscript.newVersionName() ...
//
// At the end of the run the source can say what it found and wrote (closingText(), shown in a
// box of its own with setClosingMessage): the number of codes, the invalid ones with their
// numbers, and the files that got the bibliography and the new version.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Database.h"
#include "io/FileReplacement.h"
#include "output/BibliographyParagraphs.h"
#include "output/BibliographyRun.h"
#include "output/ManuscriptKind.h"
#include "output/OutputState.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

enum class ReplaceResult {
  Written,   // the new version is complete under its name
  NotFound,  // the manuscript is no longer there
  Refused,   // not a manuscript whose codes can be replaced (wrong kind, Word, named .NEW)
  Kept,      // a new version was there already and the user kept it; nothing was written
  Failed,    // the manuscript could not be read or the new version not written; nothing of it
             // was left behind
};

// The name of a manuscript's new version: the same folder and name, and the extension ".NEW"
// in place of the name's own (PAPER.WP5 gives PAPER.NEW, PAPER gives PAPER.NEW). Folders may be
// separated by "/" or "\"; a dot that begins a name starts no extension.
std::string newVersionName(std::string_view manuscript);
// The same for a manuscript of the given kind: for an OpenDocument text or a Word document, the
// name without its extension, then ".new.odt" or ".new.docx" (paper.docx gives
// paper.new.docx).
std::string newVersionName(std::string_view manuscript, ManuscriptKind kind);

// The kind of the manuscript file name: a package's own kind when it is an OpenDocument text or
// a Word document, otherwise (and when it cannot be read) chosen.
ManuscriptKind manuscriptKindOfFile(FileSystem& fileSystem, std::string_view name,
                                    ManuscriptKind chosen);

enum class ManuscriptCheck { Accepted, Refused, Unreadable };

// Reads the start of an open manuscript into head (kManuscriptHeadSize bytes, fewer for a short
// file) and checks its kind's signature. Refused: the refusal message was shown (caption
// "wpInputFilename"); Unreadable: "Could not read the manuscript." (caption: name). A file that
// starts as a ZIP package does is accepted whatever the kind: it is checked as a package. When
// it is accepted, the file is at its start again.
ManuscriptCheck checkManuscriptType(File& file, ManuscriptKind kind, Platform& platform,
                                    std::string_view name, std::string& head);

class ManuscriptSource {
 public:
  // All of them must outlive the source.
  ManuscriptSource(OutputState& state, Platform& platform, FileSystem& fileSystem,
                   Database& database);

  // Makes scanManuscript the run's manuscript step, checkManuscript its check, and the closing
  // message (when it is on) its closing step.
  void attachTo(BibliographyRun& run);

  // With on, the end of a run whose manuscript was scanned shows closingText() in a box whose
  // caption is the manuscript's name (the information icon; the exclamation icon when a code
  // was invalid or nothing was written). Off until set: qrvex prints the same facts as lines.
  void setClosingMessage(bool on) { closingMessage_ = on; }

  // The check before the run: the manuscript must be there ("Manuscript can't be found.",
  // caption its name), readable and of the chosen kind (the signature messages); one that is a
  // ZIP package must be an OpenDocument text or a Word document within the limits of
  // ZipPackage.h with well-formed text parts ("This manuscript cannot be read: ...", caption
  // its name). Otherwise the user is told why and the run does not start. With
  // appendBibliography the run gets the destination that keeps the bibliography for the new
  // version; when the manuscript is no package and that is the only destination, the user is
  // told that only a package takes it, and the run does not start.
  bool checkManuscript(BibliographyRun& run);

  // The step: collects the references of the manuscript's valid codes into the run's list,
  // formats them, and then (not for Word) asks "Do you wish to replace codes in your
  // manuscript\nwith citations?" (caption "Replace Codes"); on Yes it writes the new version.
  // A missing manuscript ("Manuscript can't be found.", caption the name), one of the wrong
  // kind or one that cannot be read ends the step with the run's outcome NoManuscript.
  void scanManuscript(BibliographyRun& run);

  // Writes the new version, with the citations of the references in list; validCodes is the
  // number of valid codes the scan found. When the new version exists the user is asked "The
  // new version of the manuscript already exists;\n choose 'OK' to delete it" (OK and Cancel,
  // caption its name). Every failure is told to the user.
  ReplaceResult replaceCitationCodes(const BibliographyList& list, unsigned validCodes);

  // After a step: whether the manuscript was read through (its codes are then counted), the
  // codes found, the valid ones among them, the invalid ones, their numbers (each once, in the
  // order first met), and what became of the new version (nullopt when it was not offered or
  // the user said No).
  bool scanned() const { return scanned_; }
  unsigned codesFound() const { return codesFound_; }
  unsigned validCodes() const { return validCodes_; }
  unsigned invalidCodes() const { return codesFound_ - validCodes_; }
  const std::vector<std::uint16_t>& invalidNumbers() const { return invalidNumbers_; }
  bool replacementOffered() const { return offered_; }
  std::optional<ReplaceResult> replacement() const { return replacement_; }
  // The name of the manuscript's new version.
  std::string newVersionName() const;

  // What the run wrote, in order: the text file, the word-processor file, the word processor
  // over DDE, the new version (with the bibliography at its end when it was appended). Each is
  // {what, name}: {"text file", "biblio.txt"}, {"word processor", ""}, {"new version",
  // "paper.NEW"}, {"new version with the bibliography", "paper.new.docx"}.
  struct Output {
    std::string what;
    std::string name;
  };
  std::vector<Output> written(const BibliographyRun& run) const;
  // Why nothing at all was written, when that is so and the cause is the choice of destinations
  // (the appended bibliography alone, without a new version); empty otherwise.
  std::string nothingWrittenReason(const BibliographyRun& run) const;

  // The closing words of a run: "3 citation codes, naming 2 references.", then, with invalid
  // codes, "1 invalid code names no reference of the database: {Q#9999}." (and how the new
  // version marks them), a line that the run was stopped, then "Written: ..." or "Nothing was
  // written" with the reason.
  std::string closingText(const BibliographyRun& run, BibliographyResult result) const;

 private:
  // The manuscript, open for reading, with its first bytes in head; null, after telling the
  // user, with the reason in failure (NotFound, Refused or Failed).
  std::unique_ptr<File> openManuscript(ManuscriptKind kind, std::string& head,
                                       ReplaceResult& failure);
  void readFailed();
  void noteCode(std::uint16_t number, unsigned count);
  void showClosingMessage(BibliographyRun& run, BibliographyResult result);
  void packageRefused(const std::string& problem);
  void scanPackage(BibliographyRun& run, File& file);
  ReplaceResult replaceInPackage(const BibliographyList& list, unsigned validCodes,
                                 std::unique_ptr<File> manuscript);
  // How writing a new version went.
  enum class NewVersion { Written, WriteFailed, ReadFailed };
  // Writes the new version and, when all of it was written, puts it in place (finish()).
  using NewVersionWriter = std::function<NewVersion(std::unique_ptr<FileReplacement> file)>;
  // Writes target whole through write, after asking whether an existing new version may go, and
  // tells the user of every failure, which leaves the old version as it was and no temporary
  // file behind.
  ReplaceResult writeNewVersion(const std::string& target, const NewVersionWriter& write);

  OutputState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  Database& database_;
  BibliographyParagraphs appended_;
  ManuscriptKind kind_;
  unsigned validCodes_ = 0;
  unsigned codesFound_ = 0;
  std::vector<std::uint16_t> invalidNumbers_;
  bool scanned_ = false;
  bool closingMessage_ = false;
  bool offered_ = false;
  std::optional<ReplaceResult> replacement_;
};

// A manuscript source made for one run and attached to it, with its closing message on, for the
// Create Bibliography command (BibliographyLinks::manuscriptSource); the caller keeps it until
// the run has ended.
std::shared_ptr<ManuscriptSource> attachManuscriptSource(BibliographyRun& run, OutputState& state,
                                                         Platform& platform, FileSystem& fileSystem,
                                                         Database& database);

}  // namespace quorvex
