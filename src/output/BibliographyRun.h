// One bibliography run: collects the references of the chosen source (the marked references of
// a window, a number file, or the citation codes of a manuscript), sorts them by the current
// style's sort order, formats each one with the formatting engine and sends it to every chosen
// destination (the text file, the word-processor file, a word processor over DDE, whole new
// documents), showing its progress and letting the user stop it. The choices come from the
// process-wide settings bibliographySource, toTextFile, toWordProcessorFile, toDde and
// documentFiles, and the file names textFileName, wordProcessorFileName and numberFileName
// (manuscriptFileName for the manuscript step).
//
// Typical use, after the Create Bibliography dialog has set the choices:
//
//   BibliographyRun run(state, platform, fileSystem, database, *window.dbNums);
//   run.runBibliography();
//
// Every failure is told to the user through the platform; the result says how the run ended.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/Database.h"
#include "core/DbNums.h"
#include "core/StoredTextsReader.h"
#include "format/FormattingEngine.h"
#include "io/NumberFile.h"
#include "io/OutputFile.h"
#include "io/RunFiles.h"
#include "output/BibliographyList.h"
#include "output/DdeDestination.h"
#include "output/DocumentFile.h"
#include "output/OutputState.h"
#include "output/TextFileDestination.h"
#include "output/WordProcessorFile.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

enum class BibliographyResult {
  Finished,       // every collected reference was formatted and written
  Cancelled,      // the user stopped the run; the files hold what was formatted until then
  NothingMarked,  // no reference of the window was marked
  NoNumberFile,   // the number file could not be opened
  NoManuscript,   // the manuscript was not found, not of the chosen kind, or unreadable
  NotStarted,     // two of the run's files are one file, or DDE, the progress dialog or an
                  // output file could not be set up
  WriteFailed,    // an output file could not be written to the end; it is incomplete
  // The word processor did not carry out every command (the link was lost, or a command failed
  // or was skipped); the files were written, and the user was told how many references reached
  // the word processor.
  WordProcessorIncomplete,
};

// What the messages say when a window has no marked reference.
inline constexpr std::string_view kNothingMarkedText = "You forgot to Mark the desired references.";
inline constexpr std::string_view kNothingMarkedCaption = "Ooops!";

// The files of the run the settings describe: the database pair, the configuration and the
// source's file (the number file, or the manuscript) as inputs; the manuscript's new version,
// the text file, the word-processor file and the documents as outputs, each of which must be a
// file of its own (RunFiles).
RunFiles bibliographyFiles(const OutputState& state, FileSystem& fileSystem,
                           const Database& database);

class BibliographyRun {
 public:
  // A run over database; marks is the window's list of numbers with marks (used by source 'R').
  // All of them must outlive the run.
  BibliographyRun(OutputState& state, Platform& platform, FileSystem& fileSystem,
                  Database& database, const DbNums& marks);
  ~BibliographyRun();

  // The link to a running word processor, used when toDde is on; null (the default) means DDE
  // is off whatever toDde says.
  void setDdeLink(DdeDestination* link) { ddeLink_ = link; }

  // The source step for a manuscript ('W', see ManuscriptSource): it collects with
  // collectReference() and then calls formatList(), or reports NoManuscript through
  // setOutcome().
  using SourceStep = std::function<void(BibliographyRun&)>;
  void setManuscriptSource(SourceStep step) { manuscriptSource_ = std::move(step); }
  // A look at the manuscript before anything of the run happens (source 'W'): false, after it
  // has told the user, when the manuscript is refused; the run then ends with NoManuscript and
  // no file is opened. It may add a destination of its own with addDestination().
  using SourceCheck = std::function<bool(BibliographyRun&)>;
  void setManuscriptCheck(SourceCheck check) { manuscriptCheck_ = std::move(check); }
  // The manuscript's closing step ('W'): called at the very end of a run that got as far as its
  // source step, once the progress dialog has gone and the files are closed, with how the run
  // ended (see ManuscriptSource, which says there what the run found and wrote).
  using ClosingStep = std::function<void(BibliographyRun&, BibliographyResult)>;
  void setManuscriptClosing(ClosingStep step) { manuscriptClosing_ = std::move(step); }
  // One more destination for this run, after the chosen ones (the bibliography a manuscript's
  // new version gets); it must outlive the run. A run with only such destinations still runs.
  void addDestination(OutputDestination* destination) { extraDestinations_.push_back(destination); }

  // Carries out the whole run; see BibliographyResult. A source 'W' without a manuscript step
  // gives NotStarted before anything is shown. So does a run one of whose outputs is another of
  // its files (bibliographyFiles), after saying which two are one. A source that is not there
  // (no marked reference, no number file, a manuscript that is missing or refused) ends the run
  // after its message, before the DDE link, the progress dialog or any output file is touched.
  BibliographyResult runBibliography();

  // For the source steps: empties the list and runs collect, which fills it. When memory runs
  // out, the user is told "Sort Abandoned: Insufficient Memory" (caption "Notice"), the list is
  // emptied again, and the result is false.
  bool collecting(const std::function<void()>& collect);
  // For the source steps: reads reference `number` and adds it to the list with the key for its
  // position in the input, unless it is already there.
  void collectReference(std::uint16_t number, unsigned position);
  // Formats the list from its first entry to its last, as long as no stop is requested.
  void formatList();
  // The list a source step collects into; emptied at the start of each step.
  BibliographyList& bibliographyList() { return list_; }
  const BibliographyList& bibliographyList() const { return list_; }
  bool stopRequested() const { return stop_; }
  void setOutcome(BibliographyResult outcome) { outcome_ = outcome; }

  // How many references were formatted.
  unsigned formattedCount() const { return formatted_; }
  // How many of the collected references could not be read (each told the user, and the run
  // says how many at its end); they are formatted from what the read left.
  unsigned unreadableCount() const { return unreadable_; }
  // True when a word-processor file was asked for but the chosen word processor has no file
  // format (Ami Pro); the user was told, and the other destinations were written.
  bool wordProcessorFileRefused() const { return wordProcessorFileRefused_; }
  // What the word processor carried out of a run with DDE (nothing before the run's end).
  const DdeDelivery& delivery() const { return delivery_; }
  // Which of the chosen destinations got the bibliography to its end: the text file, the
  // word-processor file and the documents written whole, the word processor still connected at
  // the end.
  struct Written {
    bool textFile = false;
    bool wordProcessorFile = false;
    bool dde = false;
    std::vector<DocumentOutput> documents;
  };
  const Written& written() const { return written_; }

 private:
  bool sourceReady();
  bool openFiles();
  void markedReferences();
  void numberFileReferences();
  bool checkWrites();
  bool anyFileFailed() const;
  void endConversation(DdeDestination& dde);
  void closeFiles();

  OutputState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  Database& database_;
  const DbNums& marks_;
  DdeDestination* ddeLink_ = nullptr;
  SourceStep manuscriptSource_;
  SourceCheck manuscriptCheck_;
  ClosingStep manuscriptClosing_;
  std::vector<OutputDestination*> extraDestinations_;

  FormattingEngine engine_;
  BibliographyList list_;
  // The run's reference: each one is read into it to be formatted, and a reference that cannot
  // be read is formatted from what the failed read left there.
  ReferenceRecord current_;
  // Collects without converting what the keys do not need; finished before the list is
  // formatted, so that current_ is then what reading each reference would have left.
  std::optional<StoredTextsReader> collector_;
  std::unique_ptr<ProgressDialog> progress_;
  RunFiles files_;
  std::optional<NumberFile> numberFile_;
  std::unique_ptr<OutputFile> textFile_;
  std::unique_ptr<OutputFile> wordProcessorFile_;
  std::optional<TextFileDestination> textDestination_;
  std::optional<WordProcessorFile> wordProcessorDestination_;
  // The documents, in the order of documentFiles.
  std::vector<std::unique_ptr<OutputFile>> documentFiles_;
  std::vector<std::unique_ptr<DocumentFile>> documentDestinations_;
  bool ddeInUse_ = false;
  bool stop_ = false;
  bool cancelled_ = false;
  bool writeFailed_ = false;
  bool wordProcessorFileRefused_ = false;
  unsigned formatted_ = 0;
  unsigned unreadable_ = 0;
  DdeDelivery delivery_;
  Written written_;
  BibliographyResult outcome_ = BibliographyResult::Finished;
};

}  // namespace quorvex
