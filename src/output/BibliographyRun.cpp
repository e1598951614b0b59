#include "output/BibliographyRun.h"

#include <iterator>
#include <new>

#include "format/WordProcessorProfile.h"
#include "io/NumberFile.h"
#include "output/ManuscriptSource.h"
#include "output/TDMLClWnd.h"

namespace quorvex {
namespace {

// "Text file not ready.", with the reason on a line of its own when there is one (not for an
// answer of the user's).
std::string notReady(std::string_view text, const std::string& failure) {
  return failure.empty() ? std::string(text) : std::string(text) + "\n" + failure;
}

// "the package could not be made" as a sentence of a message.
std::string sentence(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text + ".";
}

}  // namespace

BibliographyRun::BibliographyRun(OutputState& state, Platform& platform, FileSystem& fileSystem,
                                 Database& database, const DbNums& marks)
    : state_(state),
      platform_(platform),
      fileSystem_(fileSystem),
      database_(database),
      marks_(marks),
      engine_(state, platform) {}

BibliographyRun::~BibliographyRun() { closeFiles(); }

BibliographyResult BibliographyRun::runBibliography() {
  if (state_.bibliographySource == 'W' && !manuscriptSource_) return BibliographyResult::NotStarted;
  files_ = bibliographyFiles(state_, fileSystem_, database_);
  if (files_.refuseClash(platform_, fileSystem_)) return BibliographyResult::NotStarted;
  extraDestinations_.clear();
  outcome_ = BibliographyResult::Finished;
  stop_ = cancelled_ = writeFailed_ = wordProcessorFileRefused_ = false;
  formatted_ = 0;
  unreadable_ = 0;
  delivery_ = {};
  written_ = {};
  // What the source needs is there before anything of the run happens: a run that cannot
  // start has then asked about no output file and sent nothing to a word processor.
  if (!sourceReady()) return outcome_;

  DdeDestination* dde = state_.toDde ? ddeLink_ : nullptr;
  ddeInUse_ = dde != nullptr;
  if (dde && !ddeNamesOf(state_.options.wordProcessor())) {
    // No word processor answers for PC-Write: say so before anything of the run happens.
    platform_.message(kNoDdeText, kNoDdeCaption, MessageIcon::Exclamation);
    dde->close();
    return BibliographyResult::NotStarted;
  }
  if (dde && !dde->connect()) {
    platform_.message("DDE Initialization Failed", "Error", MessageIcon::Stop);
    dde->close();
    return BibliographyResult::NotStarted;
  }

  progress_ = platform_.createProgress({"Bibliography Progress", 0, "Current Reference:",
                                        "Quantity Formatted:", "Formatting References"});
  if (!progress_) {
    if (dde) dde->close();
    return BibliographyResult::NotStarted;
  }

  state_.citationNumber = 1;
  state_.pageNumber = 1;
  state_.options.setTextPageFormatting(0);

  if (dde) dde->beginBibliography();

  bool opened = openFiles();
  OutputDestinations destinations;
  if (dde) destinations.push_back(dde);
  if (textDestination_) destinations.push_back(&*textDestination_);
  if (wordProcessorDestination_) destinations.push_back(&*wordProcessorDestination_);
  for (const auto& document : documentDestinations_) destinations.push_back(document.get());
  destinations.insert(destinations.end(), extraDestinations_.begin(), extraDestinations_.end());
  if (!opened || destinations.empty()) {
    progress_->close();
    progress_.reset();
    if (dde) dde->close();
    closeFiles();
    return BibliographyResult::NotStarted;
  }
  engine_.setDestinations(std::move(destinations));

  engine_.beginPage(1);

  {
    // The references are read twice, to collect them and to format them, in whatever order the
    // style sorts them; the pass lets the database read its files once for both.
    ReadingPass pass(database_);
    collector_.emplace(database_, current_);
    switch (state_.bibliographySource) {
      case 'N': numberFileReferences(); break;
      case 'W': manuscriptSource_(*this); break;
      default: markedReferences(); break;
    }
    collector_.reset();
  }
  // The files must be known to be whole before the run offers its OK.
  checkWrites();
  written_.textFile = textFile_ && !textFile_->failed();
  written_.wordProcessorFile = wordProcessorFile_ && !wordProcessorFile_->failed();
  written_.dde = dde && dde->isOpen();
  for (std::size_t i = 0; i < documentFiles_.size(); ++i) {
    if (documentFiles_[i] && !documentFiles_[i]->failed()) {
      written_.documents.push_back(state_.documentFiles[i]);
    }
  }
  if (unreadable_ > 0) {
    platform_.message(unreadable_ == 1 ? "1 reference could not be read.\nIts entry in the "
                                         "bibliography is empty or incomplete."
                                       : std::to_string(unreadable_) +
                                             " references could not be read.\nTheir entries in "
                                             "the bibliography are empty or incomplete.",
                      database_.fileName(), MessageIcon::Exclamation);
  }

  if (dde && dde->isOpen()) {
    dde->endBibliography();
    endConversation(*dde);
    // The word processor has the bibliography only when it carried out all of it.
    written_.dde = written_.dde && delivery_.whole;
  }
  if (!writeFailed_) {
    progress_->finish();
    progress_->waitForOk();
  }
  progress_->close();
  progress_.reset();
  closeFiles();
  if (dde && dde->isOpen()) dde->close();
  engine_.setDestinations({});

  const BibliographyResult result = writeFailed_       ? BibliographyResult::WriteFailed
                                    : !delivery_.whole ? BibliographyResult::WordProcessorIncomplete
                                    : outcome_ != BibliographyResult::Finished ? outcome_
                                    : cancelled_ ? BibliographyResult::Cancelled
                                                 : BibliographyResult::Finished;
  if (state_.bibliographySource == 'W' && manuscriptClosing_) manuscriptClosing_(*this, result);
  return result;
}

RunFiles bibliographyFiles(const OutputState& state, FileSystem& fileSystem,
                           const Database& database) {
  RunFiles files;
  files.addDatabase(database);
  files.addInput("configuration file", state.configPath);
  const bool manuscript = state.bibliographySource == 'W';
  if (state.bibliographySource == 'N') files.addInput("number file", state.numberFileName);
  if (manuscript) {
    files.addInput("manuscript", state.manuscriptFileName);
    // The manuscript is only read, but an output file of its name would empty it, and one of
    // its new version's name would be replaced by that new version. (A manuscript named as its
    // own new version still gives its bibliography; the manuscript step refuses the new
    // version.)
    const ManuscriptKind kind = manuscriptKindOfFile(
        fileSystem, state.manuscriptFileName, manuscriptKindOf(state.options.wordProcessor()));
    const std::string newVersion = newVersionName(state.manuscriptFileName, kind);
    if (replacesCodes(kind) && !fileSystem.sameFile(newVersion, state.manuscriptFileName)) {
      files.addOutput("manuscript's new version", newVersion);
    }
  }
  if (state.toTextFile) files.addOutput("text file", state.textFileName);
  // A word-processor file that cannot be written for the word processor is never opened.
  if (state.toWordProcessorFile && profileOf(state.options.wordProcessor())) {
    files.addOutput("word processor file", state.wordProcessorFileName);
  }
  for (const DocumentOutput& document : state.documentFiles) {
    files.addOutput(std::string(documentRole(document.format)), document.name);
  }
  return files;
}

bool BibliographyRun::sourceReady() {
  switch (state_.bibliographySource) {
    case 'N':
      numberFile_ = openNumberFile(platform_, fileSystem_, state_.numberFileName);
      if (!numberFile_) outcome_ = BibliographyResult::NoNumberFile;
      return numberFile_.has_value();
    case 'W':
      if (manuscriptCheck_ && !manuscriptCheck_(*this)) {
        outcome_ = BibliographyResult::NoManuscript;
        return false;
      }
      return true;
    default:
      for (const dbNumsClass& entry : marks_) {
        if (entry.mark) return true;
      }
      platform_.message(kNothingMarkedText, kNothingMarkedCaption, MessageIcon::Exclamation);
      outcome_ = BibliographyResult::NothingMarked;
      return false;
  }
}

bool BibliographyRun::openFiles() {
  std::string failure;
  if (state_.toTextFile) {
    textFile_ = openOutputFile(platform_, fileSystem_, state_.textFileName, "text file", files_,
                               't', failure);
    if (!textFile_) {
      platform_.message(notReady("Text file not ready.", failure), state_.textFileName,
                        MessageIcon::Exclamation);
      // Opening the word-processor file would only empty it for a run that does not start.
      return false;
    }
    textDestination_.emplace(*textFile_, state_.options.textEncoding() == kTextUtf8);
  }
  if (state_.toWordProcessorFile) {
    const std::uint8_t type = state_.options.wordProcessor();
    const std::optional<WordProcessorProfile> own = profileOf(type);
    if (!own) {
      // Ami Pro has no file format of its own here; the other destinations still get the
      // bibliography.
      platform_.message(
          "A word processor file cannot be written for Ami Pro.\nChoose WordPerfect, PC-Write "
          "or Word as the word processor for a word processor file.",
          state_.wordProcessorFileName, MessageIcon::Exclamation);
      wordProcessorFileRefused_ = true;
      return true;
    }
    const WordProcessorProfile& profile = state_.hasProfile ? state_.currentProfile : *own;
    wordProcessorFile_ = openOutputFile(platform_, fileSystem_, state_.wordProcessorFileName,
                                        "word processor file", files_, profile.fileMode, failure);
    if (!wordProcessorFile_) {
      platform_.message(notReady("Word processor file not ready.", failure),
                        state_.wordProcessorFileName, MessageIcon::Exclamation);
      return false;
    }
    wordProcessorDestination_.emplace(*wordProcessorFile_, profile, type, state_);
    wordProcessorDestination_->writePrefix();
  }
  for (const DocumentOutput& document : state_.documentFiles) {
    const std::string role(documentRole(document.format));
    std::unique_ptr<OutputFile> file =
        openOutputFile(platform_, fileSystem_, document.name, role, files_, 'b', failure);
    if (!file) {
      platform_.message(notReady(role + " not ready.", failure), document.name,
                        MessageIcon::Exclamation);
      return false;
    }
    documentDestinations_.push_back(
        std::make_unique<DocumentFile>(*file, document.format, state_));
    documentFiles_.push_back(std::move(file));
  }
  return true;
}

bool BibliographyRun::collecting(const std::function<void()>& collect) {
  list_ = BibliographyList();
  try {
    collect();
    return true;
  } catch (const std::bad_alloc&) {
    list_ = BibliographyList();
    platform_.message("Sort Abandoned: Insufficient Memory", "Notice");
    return false;
  }
}

void BibliographyRun::markedReferences() {
  unsigned marked = 0;
  if (!collecting([&] {
        ReadingScope reading(database_);
        for (const dbNumsClass& entry : marks_) {
          if (stop_) break;
          if (!entry.mark) continue;
          collectReference(static_cast<std::uint16_t>(entry.number), marked++);
        }
      })) {
    return;
  }
  formatList();
}

void BibliographyRun::numberFileReferences() {
  // Opened before the run started.
  std::optional<NumberFile> file = std::move(numberFile_);
  numberFile_.reset();
  if (!file) {
    outcome_ = BibliographyResult::NoNumberFile;
    return;
  }
  const unsigned count = database_.count();
  if (!collecting([&] {
        ReadingScope reading(database_);
        // One line more than the database has references is enough to name each of them.
        for (unsigned lines = 0; lines <= count && !stop_; ++lines) {
          std::optional<std::uint16_t> value = file->readNumberLine();
          if (!value) break;
          if (*value >= 1 && *value <= count) collectReference(*value, lines);
        }
      })) {
    return;
  }
  formatList();
}

void BibliographyRun::collectReference(std::uint16_t number, unsigned position) {
  if (!collector_) collector_.emplace(database_, current_);
  RecordTexts texts;
  const bool read = collector_->read(number, texts).ok();
  if (list_.contains(number)) return;
  // It is still formatted, from what the read left, as it always was; the run says how many.
  if (!read) ++unreadable_;
  list_.add(sortKey(state_.currentStyle.sortOrder(), texts, position), number);
}

void BibliographyRun::formatList() {
  // When nothing in the loop waits on anybody -- the progress shown handles no messages, no word
  // processor is on the other end, and no output is a pipe or a device, which may take its time
  // to take what is written -- the pair is held steady for the whole loop, as for collecting.
  // Otherwise each read holds it on its own (in the run's pass, a look at the reference file's
  // size).
  auto mayBlock = [this](const std::unique_ptr<OutputFile>& file) {
    return file && fileSystem_.isSpecialFile(file->name());
  };
  std::optional<ReadingScope> steady;
  if (!ddeInUse_ && (!progress_ || !progress_->handlesMessages()) && !mayBlock(textFile_) &&
      !mayBlock(wordProcessorFile_)) {
    steady.emplace(database_);
  }
  if (collector_) collector_->finish();
  const std::vector<referenceSortClass>& entries = list_.entries();
  // Out of order, each read would wait on memory: the reads a few places ahead are announced.
  constexpr std::size_t kAhead = 4;
  const bool sorted = state_.currentStyle.sortOrder() >= 1 && state_.currentStyle.sortOrder() <= 3;
  for (std::size_t i = 0; i < entries.size() && !stop_; ++i) {
    if (sorted && i + kAhead < entries.size()) database_.prefetch(entries[i + kAhead].number);
    const std::uint16_t number = entries[i].number;
    if (progress_) {
      progress_->update(number, static_cast<int>(i + 1), 1);
      // The reference in hand is still formatted; nothing after it.
      if (!progress_->isRunning()) stop_ = cancelled_ = true;
    }
    if (ddeInUse_) ddeLink_->beginReference();
    engine_.doActualFormatting(database_, number, current_);
    ++state_.citationNumber;
    ++formatted_;
    if (anyFileFailed()) stop_ = true;
  }
}

bool BibliographyRun::anyFileFailed() const {
  if ((textFile_ && textFile_->failed()) || (wordProcessorFile_ && wordProcessorFile_->failed())) {
    return true;
  }
  for (const auto& file : documentFiles_) {
    if (file && file->failed()) return true;
  }
  return false;
}

bool BibliographyRun::checkWrites() {
  auto failed = [&](const std::string& name, const std::string& problem) {
    platform_.message("Could not write the file " + name + ".\nThe bibliography in it is " +
                          "incomplete." + (problem.empty() ? "" : "\n" + sentence(problem)),
                      "Write Error", MessageIcon::Stop);
    writeFailed_ = true;
  };
  // Each file is put in place of the old one when all of it was written; otherwise the old
  // file stays as it was.
  for (OutputFile* file : {textFile_.get(), wordProcessorFile_.get()}) {
    if (file && !file->close()) failed(file->name(), {});
  }
  for (std::size_t i = 0; i < documentFiles_.size(); ++i) {
    // A document is ended, and a package packed, before its file is closed; one that cannot be
    // is never put in place.
    std::string problem;
    if (!documentDestinations_[i]->finish(problem)) {
      failed(documentFiles_[i]->name(), problem);
      documentFiles_[i].reset();
    } else if (!documentFiles_[i]->close()) {
      failed(documentFiles_[i]->name(), {});
    }
  }
  return !writeFailed_;
}

void BibliographyRun::endConversation(DdeDestination& dde) {
  // Before the OK: the count is what the user must know of the bibliography in the word
  // processor (a lost link, a refused or skipped command), as of a file that is incomplete.
  delivery_ = dde.endConversation();
  if (delivery_.whole) return;
  const std::string text =
      delivery_.delivered < delivery_.references
          ? std::to_string(delivery_.delivered) + " of " + std::to_string(delivery_.references) +
                " references reached the word processor.\nThe bibliography in it is incomplete."
          : "The word processor did not carry out every command of the bibliography.\nThe "
            "bibliography in it may be incomplete.";
  platform_.message(text, kNoDdeCaption, MessageIcon::Exclamation);
}

void BibliographyRun::closeFiles() {
  numberFile_.reset();
  textDestination_.reset();
  wordProcessorDestination_.reset();
  textFile_.reset();
  wordProcessorFile_.reset();
  documentDestinations_.clear();
  documentFiles_.clear();
}

}  // namespace quorvex
