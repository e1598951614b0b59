#include "exchange/MedlineImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exchange/CitationPipeline.h"

namespace quorvex {
namespace {

constexpr std::size_t kReadBlock = 256 * 1024;

void trimTrailingBlanks(ReferenceRecord& ref, char letter) {
  FieldSlot field = ref.referenceField(letter);
  const std::size_t length = ::strnlen(field.data, field.capacity - 1);
  std::size_t end = length;
  while (end > 0 && field.data[end - 1] == ' ') --end;
  if (end != length) field.data[end] = '\0';
}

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
  // A MEDLINE import says the two counts, and the author lists it ended with "et al".
  platform_.message(importResultText(read_, added_, report_), "Import File Results",
                    MessageIcon::Information);
  return result;
}

ImportResult MedlineImport::run() {
  read_ = added_ = 0;
  stored_.clear();
  stop_ = cancelled_ = cancelAll_ = writeFailed_ = false;
  report_ = {};
  if (database_.isReadOnly()) {
    platform_.message("This database is Read-Only.\nYou cannot import references",
                      database_.fileName(), MessageIcon::Exclamation);
    return ImportResult::NotStarted;
  }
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
  if (format != ExchangeFormat::Medline) {
    result = readExchangeRecords(*file, *length);
  } else {
    result = readMedlineRecords(*file, *length);
  }
  file.reset();
  if (batched && !database_.endBatch().ok()) {
    result = ImportResult::WriteFailed;
    forgetTakenBack();
  }
  // A failed commit took back the references appended since the one before: so go their lines.
  window_.removeEntriesAbove(database_.count());

  if (progress_) {
    progress_->finish();
    progress_->waitForOk();
    progress_->close();
    progress_.reset();
  }
  added_ = static_cast<unsigned>(stored_.size());
  return result;
}

void MedlineImport::forgetTakenBack() {
  while (!stored_.empty() && stored_.back() > database_.count()) stored_.pop_back();
}

void MedlineImport::updateProgress() {
  if (!database_.commitBatchIfDue().ok()) {
    writeFailed_ = stop_ = true;
    forgetTakenBack();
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
  ReferenceRecord& ref = citation_;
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
      if (reader.authorsShortened()) ++report_.fieldsShortened;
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
  ReferenceRecord& ref = citation_;
  MedlineReader reader(ref,
                       {state_.options.medlineVariant(), state_.options.removeSubheadings() != 0});
  LineSplitter lines;
  bool atEnd = false;
  reader.onCitation = [&] {
    if (reader.authorsShortened()) ++report_.fieldsShortened;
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

ImportResult MedlineImport::readExchangeRecords(File& file, std::uint64_t length) {
  // The whole file at once: BibTeX's abbreviations and cross-references, and JSON, are read
  // whole; references are still stored one by one as they come.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30)));
  std::vector<char> block(kReadBlock);
  while (true) {
    std::ptrdiff_t got = file.read(block.data(), block.size());
    if (got < 0) {
      platform_.message("Reading the import file failed.\nNothing was imported.",
                        state_.importFileName, MessageIcon::Exclamation);
      return ImportResult::ReadFailed;
    }
    if (got == 0) break;
    bytes.append(block.data(), static_cast<std::size_t>(got));
  }
  ReferenceRecord& ref = citation_;
  report_ = exchangeFormatReader(format)(bytes, [&](const ReferenceRecord& read,
                                                    const ReadPosition& at) {
    ref = read;
    storeImportedReference();
    window_.showReferenceCount();
    position_ = at.total == 0 ? length : length * at.done / at.total;
    if (!editing()) updateProgress();
    return !stop_ && !cancelAll_;
  });
  ref.clearReference();
  if (!stop_ && !cancelAll_) {
    position_ = length;
    window_.showReferenceCount();
    if (!editing()) updateProgress();
  }
  if (writeFailed_) return ImportResult::WriteFailed;
  return cancelAll_ || cancelled_ ? ImportResult::Cancelled : ImportResult::Finished;
}

std::string importResultText(unsigned read, unsigned added, const ImportReport& report) {
  std::string text = std::to_string(read) + " references were read from the Import File.\n" +
                     std::to_string(added) + " references were added to your database.";
  auto count = [](std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  if (report.skipped > 0) {
    text += '\n';
    text += count(report.skipped, "record could not be read and was skipped.",
                  "records could not be read and were skipped.");
  }
  if (report.charactersChanged > 0) {
    text += '\n';
    text += count(report.charactersChanged, "character Windows-1252 lacks was changed.",
                  "characters Windows-1252 lacks were changed.");
  }
  if (report.fieldsShortened > 0) {
    text += '\n';
    text += count(report.fieldsShortened, "field too long was shortened.",
                  "fields too long were shortened.");
  }
  // The first notes, so that the user can find them in the file.
  constexpr std::size_t kShown = 8;
  std::vector<std::string> lines = report.describe();
  // The fields no reference keeps come first: they are the same for every record.
  if (!report.unplaced.empty()) std::rotate(lines.begin(), lines.end() - 1, lines.end());
  if (!lines.empty()) text += "\n";
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n" + lines[i];
  if (lines.size() > kShown) {
    text += "\n(and " + std::to_string(lines.size() - kShown) + " more; qrvex import lists all)";
  }
  return text;
}

// The citation in hand: shown in the editor, which stores it or not, or stored as it is
// without its trailing blanks.
void MedlineImport::storeImportedReference() {
  if (!editing()) {
    for (char letter : std::string_view("TAJVYGEPK")) trimTrailingBlanks(citation_, letter);
    storeCitation();
    return;
  }
  ++read_;
  if (writeFailed_) return;
  const Edited edited = editImportedReference(citation_);
  switch (edited.outcome) {
    case ReferenceEditor::Outcome::CancelAll: cancelAll_ = true; break;
    case ReferenceEditor::Outcome::Skip:
    case ReferenceEditor::Outcome::Stay: break;
    case ReferenceEditor::Outcome::Close:
      stored_.push_back(static_cast<std::uint16_t>(edited.number));
      window_.addListEntry(edited.number, edited.stored);
      break;
  }
}

// The citation in hand, its fields as they are to be stored, appended and listed.
void MedlineImport::storeCitation() {
  ++read_;
  if (writeFailed_) return;
  const Status stored = database_.append(citation_);
  if (!stored.ok()) {
    writeFailed_ = true;
    stop_ = true;
    forgetTakenBack();
    return;
  }
  stored_.push_back(static_cast<std::uint16_t>(stored.number()));
  window_.addListEntry(stored.number(), citation_);
}

}  // namespace quorvex
