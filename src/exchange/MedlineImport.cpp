#include "exchange/MedlineImport.h"

#include <algorithm>
#include <vector>

#include "exchange/CitationPipeline.h"

namespace quorvex {
namespace {

constexpr std::size_t kReadBlock = 256 * 1024;
}  // namespace

MedlineImport::MedlineImport(FormatState& state, Platform& platform, FileSystem& fileSystem,
                             Database& database, ReferenceList& window)
    : state_(state),
      platform_(platform),
      fileSystem_(fileSystem),
      database_(database),
      window_(window) {}

bool MedlineImport::editing() const {
  return state_.options.editBeforeImport() != 0 && editImportedReference != nullptr;
}

ImportResult MedlineImport::importMedlineFile() {
  ImportResult result = run();
  if (result == ImportResult::NotOpened || result == ImportResult::NotStarted) return result;
  platform_.message(std::to_string(read_) + " references were read from the Import File.\n" +
                        std::to_string(added_) + " references were added to your database.",
                    "Import File Results", MessageIcon::Information);
  return result;
}

ImportResult MedlineImport::run() {
  read_ = added_ = 0;
  stop_ = cancelled_ = cancelAll_ = writeFailed_ = false;
  if (database_.isReadOnly()) {
    platform_.message("This database is Read-Only.\nYou cannot import references",
                      database_.fileName(), MessageIcon::Exclamation);
    return ImportResult::NotStarted;
  }
  const unsigned countBefore = database_.count();
  const std::string& name = state_.importFileName;
  std::unique_ptr<File> file = name.empty() ? nullptr : fileSystem_.open(name, OpenMode::Read);
  std::optional<std::uint64_t> length = file ? file->size() : std::nullopt;
  if (!file || !length) {
    platform_.message(name, "Error Opening Import File", MessageIcon::Exclamation);
    return ImportResult::NotOpened;
  }

  scale_ = 0;
  while ((*length >> scale_) > 0x7FFFFFFF) ++scale_;
  if (!editing()) {
    // An empty file still shows the part done, not two counters.
    auto total = static_cast<std::int32_t>(std::max<std::uint64_t>(*length >> scale_, 1));
    progress_ =
        platform_.createProgress({"Quorvex Import Progress", total, "", "", "% of File Imported:"});
    if (!progress_) return ImportResult::NotStarted;
  }

  // Stored in batches: durable at the end and at least every second, not citation by citation.
  const bool batched = !editing();
  if (batched) database_.beginBatch();
  ImportResult result = ImportResult::Finished;
  if (state_.options.medlineVariant() != 4) result = readMedlineRecords(*file, *length);
  file.reset();
  if (batched && !database_.endBatch()) result = ImportResult::WriteFailed;
  // A failed commit took back the references appended since the one before: so go their lines.
  window_.removeEntriesAbove(database_.count());

  if (progress_) {
    progress_->finish();
    progress_->waitForOk();
    progress_->close();
    progress_.reset();
  }
  added_ = database_.count() - countBefore;
  return result;
}

void MedlineImport::updateProgress() {
  if (!database_.commitBatchIfDue()) {
    writeFailed_ = stop_ = true;
    return;
  }
  if (!progress_) return;
  const int read = static_cast<int>(std::min(read_, 0x7FFFu));
  progress_->update(read, read, static_cast<std::int32_t>(position_ >> scale_));
  if (!progress_->isRunning()) stop_ = cancelled_ = true;
}

// Without the editor, the citations are read out of the file on other threads while the ones
// before are stored here: the file and the database are only ever touched from this thread.
ImportResult MedlineImport::readAndStoreAhead(File& file, std::uint64_t length) {
  CitationPipeline::Settings settings;
  settings.options = {state_.options.medlineVariant(), state_.options.removeSubheadings() != 0};
  CitationPipeline citations(settings);
  bool fileRead = false, readFailed = false;
  bool atEnd = false;  // the last line or the end of the file has been reached
  ReferenceRecord& ref = state_.currentRef;
  ref.clearReference();
  // The loop stops after the citation in hand once the user stops the import.
  while (!stop_ && !cancelAll_) {
    while (!fileRead && citations.wantsMore()) {
      const std::span<char> room = citations.room(kReadBlock);
      const std::ptrdiff_t got = file.read(room.data(), room.size());
      citations.added(got > 0 ? static_cast<std::size_t>(got) : 0);
      if (got < 0) {
        citations.endOfReading();
        readFailed = fileRead = true;
      } else if (got == 0) {
        citations.endOfFile();
        fileRead = true;
      }
    }
    CitationRun run;
    if (!citations.next(run)) break;  // reading failed, and every citation before is stored
    // Once the last line, or the end of the file, is reached with the import going on, the rest
    // is stored whatever the progress dialog says, and the end is reported once.
    CitationRun::Reader reader(run);
    std::uint64_t position;
    CitationEnd end;
    while ((atEnd || (!stop_ && !cancelAll_)) && reader.next(ref, position, end)) {
      if (end != CitationEnd::Line) atEnd = true;
      position_ = position;
      storeCitation();
      ref.clearReference();
      if (end != CitationEnd::FileEnd) {
        window_.showReferenceCount();
        updateProgress();
      }
    }
    if (run.fileEnd && (atEnd || (!stop_ && !cancelAll_))) {
      position_ = length;
      stop_ = true;
      window_.showReferenceCount();
      updateProgress();
    }
    citations.giveBack(std::move(run));
  }
  if (readFailed && !stop_ && !cancelAll_) {
    platform_.message(
        "Reading the import file failed part way.\nThe references read before "
        "that point were added.",
        state_.importFileName, MessageIcon::Exclamation);
    return ImportResult::ReadFailed;
  }
  if (writeFailed_) return ImportResult::WriteFailed;
  return cancelAll_ || cancelled_ ? ImportResult::Cancelled : ImportResult::Finished;
}

// With the editor, each citation is shown as soon as it has been read.
ImportResult MedlineImport::readMedlineRecords(File& file, std::uint64_t length) {
  if (!editing()) return readAndStoreAhead(file, length);
  std::vector<char> block(kReadBlock);
  auto readBlock = [&]() -> std::ptrdiff_t { return file.read(block.data(), block.size()); };

  bool readFailed = false;
  ReferenceRecord& ref = state_.currentRef;
  MedlineReader reader(ref,
                       {state_.options.medlineVariant(), state_.options.removeSubheadings() != 0});
  LineSplitter lines;
  bool atEnd = false;
  reader.onCitation = [&] {
    storeImportedReference();
    if (atEnd) return;  // the end of the file reports once, below
    window_.showReferenceCount();
  };

  // The loop stops after the line in hand once the user stops the import.
  while (!stop_ && !cancelAll_) {
    std::ptrdiff_t got = readBlock();
    if (got < 0) readFailed = true;
    if (got <= 0) break;
    lines.feed(std::string_view(block.data(), static_cast<std::size_t>(got)));
    for (std::string_view line; !stop_ && !cancelAll_ && lines.next(line);) {
      position_ = lines.position();
      reader.takeLine(line);
    }
  }
  if (readFailed) {
    platform_.message(
        "Reading the import file failed part way.\nThe references read before "
        "that point were added.",
        state_.importFileName, MessageIcon::Exclamation);
    return ImportResult::ReadFailed;
  }
  if (!stop_ && !cancelAll_) {
    if (std::string_view last; lines.finish(last)) reader.takeLine(last);
    position_ = length;
    atEnd = stop_ = true;
    reader.endOfFile();
    window_.showReferenceCount();
  }
  if (writeFailed_) return ImportResult::WriteFailed;
  return cancelAll_ || cancelled_ ? ImportResult::Cancelled : ImportResult::Finished;
}

// The citation in currentRef, shown in the editor, which stores it or not.
void MedlineImport::storeImportedReference() {
  ++read_;
  if (writeFailed_) return;
  state_.currentRefNum = static_cast<std::uint16_t>(database_.count() + 1);
  switch (editImportedReference()) {
    case ReferenceEditor::Outcome::CancelAll: cancelAll_ = true; break;
    case ReferenceEditor::Outcome::Skip:
    case ReferenceEditor::Outcome::Stay: break;
    case ReferenceEditor::Outcome::Close: window_.addListEntry(state_.currentRefNum); break;
  }
}

// The citation in currentRef, its fields as they are to be stored, appended and listed.
void MedlineImport::storeCitation() {
  ++read_;
  if (writeFailed_) return;
  if (database_.writeRecord(WRITE_APPEND) != WriteResult::Written) {
    writeFailed_ = true;
    stop_ = true;
    return;
  }
  window_.addListEntry(state_.currentRefNum);
}

}  // namespace quorvex
