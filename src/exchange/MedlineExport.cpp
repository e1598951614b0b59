#include "exchange/MedlineExport.h"

#include <algorithm>

#include "core/CodePage.h"
#include "io/FileReplacement.h"
#include "io/NumberFile.h"
#include "io/OutputFile.h"

namespace quorvex {

MedlineExport::MedlineExport(FormatState& state, Platform& platform, FileSystem& fileSystem,
                             Database& database, const DbNums* marks)
    : state_(state),
      platform_(platform),
      fileSystem_(fileSystem),
      database_(database),
      marks_(marks) {}

ExportResult MedlineExport::exportMedlineFile(ExportSource source) {
  ExportResult result = run(source);
  switch (result) {
    case ExportResult::Finished:
    case ExportResult::Cancelled:
    case ExportResult::NoNumberFile:
      platform_.message(std::to_string(exported_) + " references were exported.",
                        "Export File Results", MessageIcon::Information);
      break;
    default: break;
  }
  return result;
}

bool MedlineExport::chooseNumberFile() {
  if (askForNumberFile) {
    do {
      FileDialogRequest request;
      request.title = "Open Number File";
      request.initialName = state_.numberFileName.empty() ? "*.Med" : state_.numberFileName;
      std::optional<std::string> name = platform_.openFileDialog(request);
      if (!name) return false;
      state_.numberFileName = *name;
    } while (!fileSystem_.exists(state_.numberFileName));
  }
  // Read only: the program never writes a number file, and a read-only one must still do.
  numberFile_ = fileSystem_.exists(state_.numberFileName)
                    ? fileSystem_.open(state_.numberFileName, OpenMode::Read)
                    : nullptr;
  return numberFile_ != nullptr;
}

ExportResult MedlineExport::run(ExportSource source) {
  exported_ = 0;
  abort_ = false;
  options_ = {state_.options.exportKeywordsAllCaps() != 0, state_.options.exportRemoveCodes() != 0};
  const std::string name = state_.exportFileName;

  // The export never lands on a file it reads: checked before the question, and again once the
  // number file is known.
  RunFiles files;
  files.addDatabase(database_);
  files.addInput("configuration file", state_.configPath);
  const bool numberFileKnown = source == ExportSource::NumberFile && !askForNumberFile;
  if (numberFileKnown) files.addInput("number file", state_.numberFileName);
  files.addOutput("export file", name);
  if (files.refuseClash(platform_, fileSystem_)) return ExportResult::NotOpened;

  if (!mayReplace(platform_, fileSystem_, name,
                  {"This export file already exists.\nChoose 'OK' to delete it, or 'Cancel' to "
                   "stop.",
                   name, MessageIcon::Stop, MessageButtons::OkCancel, 1})) {
    return ExportResult::Declined;
  }
  // Asked before the file is made, so that giving up here leaves an existing file alone.
  if (source == ExportSource::NumberFile && !chooseNumberFile()) return ExportResult::NoNumberFile;
  if (source == ExportSource::NumberFile && !numberFileKnown) {
    RunFiles chosen = files;
    chosen.addInput("number file", state_.numberFileName);
    if (chosen.refuseClash(platform_, fileSystem_)) {
      numberFile_.reset();
      return ExportResult::NotOpened;
    }
    files = std::move(chosen);
  }

  // The new version is written beside the old file, which stays until it is complete.
  std::string failure;
  std::unique_ptr<FileReplacement> replacement =
      FileReplacement::begin(fileSystem_, name, "export file", files, failure);
  if (!replacement) {
    numberFile_.reset();
    platform_.message(name.empty() || failure.empty() ? name + failure : name + "\n" + failure,
                      "Error Opening Export File", MessageIcon::Exclamation);
    return ExportResult::NotOpened;
  }
  // MEDLINE is a DOS text file; the other formats are written with the line ends they choose.
  file_ = std::make_unique<OutputFile>(std::move(replacement), keyed() ? 'b' : 't');
  keys_ = CitationKeys();

  progress_ = platform_.createProgress({"Quorvex Export In Progress", 0, "Current Reference",
                                        "References Exported", "Press Abort Button to Cancel"});
  if (!progress_) {
    file_.reset();
    numberFile_.reset();
    return ExportResult::NotStarted;
  }

  if (keyed()) {
    record_.clear();
    writeExchangeStart(format, record_);
    file_->write(record_);
  }
  if (source == ExportSource::NumberFile) {
    exportNumberFileReferences();
  } else {
    exportMarkedReferences();
  }
  numberFile_.reset();
  if (keyed()) {
    record_.clear();
    writeExchangeEnd(format, record_);
    file_->write(record_);
  }

  bool written = file_->close();
  file_.reset();
  if (!written) {
    progress_->close();
    progress_.reset();
    exported_ = 0;
    platform_.message(
        "Writing the export file failed.\nNothing was exported; a file of this name "
        "was left as it was.",
        name, MessageIcon::Stop);
    return ExportResult::WriteFailed;
  }
  progress_->finish();
  progress_->waitForOk();
  progress_->close();
  progress_.reset();
  return abort_ ? ExportResult::Cancelled : ExportResult::Finished;
}

// The references go in runs: a run is read while the pair is held steady once for all of it
// (not once a reference), and then written, the progress dialog handling messages between
// references as usual, never while the pair is held.
void MedlineExport::exportRun(std::span<const unsigned> numbers) {
  run_.clear();
  {
    ReadingScope reading(database_);
    ReferenceRecord ref;
    for (unsigned number : numbers) {
      // A reference that cannot be read has been reported by the database; the others go.
      if (database_.read(number, ref).ok()) run_.push_back({number, ref});
    }
  }
  for (const Read& read : run_) {
    if (abort_) return;
    record_.clear();
    if (keyed()) {
      writeExchangeReference(format, read.ref, keys_.key(static_cast<std::uint16_t>(read.number)),
                             options_, exported_ == 0, record_);
    } else {
      writeMedlineReference(read.ref, exported_ + 1, options_, record_);
      ansiToOemInPlace(record_);
    }
    file_->write(record_);
    if (file_->failed()) {
      abort_ = true;
      return;
    }
    ++exported_;
    progress_->update(static_cast<int>(read.number), static_cast<int>(exported_), 1);
    if (!progress_->isRunning()) abort_ = true;
  }
}

void MedlineExport::exportKeyed(std::vector<unsigned> numbers) {
  // Each reference once: a key names one entry of a bibliography.
  std::vector<unsigned> once;
  once.reserve(numbers.size());
  std::vector<bool> seen(database_.count() + 1u, false);
  for (unsigned number : numbers) {
    if (number < seen.size() && !seen[number]) {
      seen[number] = true;
      once.push_back(number);
    }
  }
  // The keys depend on the whole set: the authors, years and titles are read first.
  for (std::size_t start = 0; start < once.size(); start += kRunLength) {
    ReadingScope reading(database_);
    ReferenceRecord ref;
    for (std::size_t i = start; i < once.size() && i < start + kRunLength; ++i) {
      if (database_.readFields(once[i], ref, "AYT").ok()) {
        keys_.add(static_cast<std::uint16_t>(once[i]), ref);
      }
    }
  }
  keys_.assign();
  exportInRuns(once);
}

void MedlineExport::exportInRuns(const std::vector<unsigned>& numbers) {
  const std::span<const unsigned> all(numbers);
  for (std::size_t start = 0; start < all.size() && !abort_; start += kRunLength) {
    exportRun(all.subspan(start, std::min(kRunLength, all.size() - start)));
  }
}

void MedlineExport::exportNumbers(std::vector<unsigned> numbers) {
  if (keyed()) {
    exportKeyed(std::move(numbers));
  } else {
    exportInRuns(numbers);
  }
}

void MedlineExport::exportMarkedReferences() {
  if (!marks_) return;
  std::vector<unsigned> numbers;
  for (const dbNumsClass& entry : *marks_) {
    if (entry.mark) numbers.push_back(static_cast<unsigned>(entry.number));
  }
  exportNumbers(std::move(numbers));
}

void MedlineExport::exportNumberFileReferences() {
  NumberFile file(std::move(numberFile_));
  std::vector<unsigned> numbers;
  while (std::optional<std::uint16_t> number = file.readNumberLine()) {
    if (*number != 0 && *number <= database_.count()) numbers.push_back(*number);
  }
  exportNumbers(std::move(numbers));
}

}  // namespace quorvex
