#include "exchange/MedlineImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

ImportResult MedlineImport::readMedlineRecords(File& file, std::uint64_t length) {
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
    if (!editing()) updateProgress();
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
    if (!editing()) updateProgress();
  }
  if (writeFailed_) return ImportResult::WriteFailed;
  return cancelAll_ || cancelled_ ? ImportResult::Cancelled : ImportResult::Finished;
}

void MedlineImport::storeImportedReference() {
  ReferenceRecord& ref = state_.currentRef;
  ++read_;
  if (writeFailed_) return;
  if (editing()) {
    state_.currentRefNum = static_cast<std::uint16_t>(database_.count() + 1);
    switch (editImportedReference()) {
      case ReferenceEditor::Outcome::CancelAll: cancelAll_ = true; break;
      case ReferenceEditor::Outcome::Skip:
      case ReferenceEditor::Outcome::Stay: break;
      case ReferenceEditor::Outcome::Close: window_.addListEntry(state_.currentRefNum); break;
    }
    return;
  }
  for (char letter : std::string_view("TAJVYGEPK")) trimTrailingBlanks(ref, letter);
  if (database_.writeRecord(WRITE_APPEND) != WriteResult::Written) {
    writeFailed_ = true;
    stop_ = true;
    return;
  }
  window_.addListEntry(state_.currentRefNum);
}

}  // namespace quorvex
