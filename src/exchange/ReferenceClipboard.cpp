#include "exchange/ReferenceClipboard.h"

#include "core/CodePage.h"
#include "core/FieldText.h"

namespace quorvex {
namespace {

constexpr const char* kPasteCaption = "Paste Reference Here";

// Checks one NUL-terminated area of the block.
std::optional<std::string> areaProblem(std::span<const std::uint8_t> block, std::size_t offset,
                                       std::size_t size, const std::string& name) {
  std::string_view area(reinterpret_cast<const char*>(block.data() + offset), size);
  std::size_t nul = area.find('\0');
  if (nul == std::string_view::npos) {
    return "the " + name + " does not end within its " + std::to_string(size) + " bytes";
  }
  if (hasControlCharacter(area.substr(0, nul))) return "the " + name + " holds a control character";
  return std::nullopt;
}

}  // namespace

std::string clipboardDisplayText(unsigned number) { return "[Q#" + std::to_string(number) + "]"; }

std::string clipboardPlainText(const ReferenceRecord& ref, unsigned number) {
  std::string text = "\n" + std::to_string(number) + "\n";
  for (char letter : std::string_view("TAJVGYEPKC")) {
    text.append(ref.text(letter));
    text.push_back('\n');
  }
  text.push_back('\n');
  return text;
}

ClipboardReference clipboardForms(const ReferenceRecord& ref, unsigned number) {
  const ReferenceRecord::Block& block = ref.recordBlock();
  return {{block.begin(), block.end()},
          clipboardDisplayText(number),
          ansiToUtf8(clipboardPlainText(ref, number))};
}

std::optional<std::string> recordBlockProblem(std::span<const std::uint8_t> block) {
  if (block.size() != ReferenceRecord::kBlockSize) {
    return "it is " + std::to_string(block.size()) + " bytes long instead of " +
           std::to_string(ReferenceRecord::kBlockSize);
  }
  for (const FieldInfo& info : kFields) {
    if (auto problem = areaProblem(block, info.offset, info.capacity, std::string(info.name))) {
      return problem;
    }
  }
  for (const record_layout::Area& area : record_layout::kReserved) {
    if (auto problem = areaProblem(block, area.offset, area.size,
                                   "reserved area at " + std::to_string(area.offset))) {
      return problem;
    }
  }
  return std::nullopt;
}

void copyReference(CoreState& state, Platform& platform, ReferenceList& window) {
  window.selIndex = window.selectedLine();
  if (window.selIndex >= 0) {
    state.currentRefNum = static_cast<std::uint16_t>(window.selectedReference());
    // A reference that cannot be read has been reported; nothing half-read is copied.
    if (window.database().readRecord(fieldLetters) != READ_OK) return;
  }
  platform.putOnClipboard(clipboardForms(state.currentRef, state.currentRefNum));
}

PasteResult pasteReference(CoreState& state, Platform& platform, ReferenceList& window,
                           bool inSearchWindow) {
  Database& database = window.database();
  if (inSearchWindow) {
    platform.message("You cannot Paste into a Search Window. Try pasting into a File Window.",
                     "Quorvex", MessageIcon::Information);
    return PasteResult::Refused;
  }
  if (database.isReadOnly()) {
    platform.message("This database is Read-Only.\nYou cannot paste references",
                     database.fileName(), MessageIcon::Exclamation);
    return PasteResult::Refused;
  }
  MessageAnswer answer = platform.message(
      "Yes: Replace current reference.\nNo: Add to end of database.\nCancel: Don't paste.",
      kPasteCaption, MessageIcon::Exclamation, MessageButtons::YesNoCancel);
  if (answer != MessageAnswer::Yes && answer != MessageAnswer::No) return PasteResult::NotPasted;

  std::optional<std::vector<std::uint8_t>> block = platform.clipboardReference();
  if (!block) return PasteResult::NotPasted;
  if (auto problem = recordBlockProblem(*block)) {
    platform.message(
        "The reference on the clipboard is damaged: " + *problem + ".\nNothing was pasted.",
        kPasteCaption, MessageIcon::Exclamation);
    return PasteResult::Refused;
  }

  PasteResult result;
  if (answer == MessageAnswer::Yes) {
    window.selIndex = window.selectedLine();
    // Only the line the user chose is replaced; without one, the process's last reference
    // number may belong to another database altogether.
    if (window.selIndex < 0) {
      platform.message(
          "No reference is selected to be replaced.\nChoose No to add the "
          "reference at the end of the database.",
          kPasteCaption, MessageIcon::Exclamation);
      return PasteResult::Refused;
    }
    state.currentRefNum = static_cast<std::uint16_t>(window.selectedReference());
    state.currentRef.setRecordBlock(std::span<const std::uint8_t, ReferenceRecord::kBlockSize>(
        block->data(), ReferenceRecord::kBlockSize));
    if (database.writeRecord(WRITE_REPLACE) != WriteResult::Written)
      return PasteResult::WriteFailed;
    window.replaceLine(static_cast<std::size_t>(window.selIndex));
    result = PasteResult::Replaced;
  } else {
    state.currentRef.setRecordBlock(std::span<const std::uint8_t, ReferenceRecord::kBlockSize>(
        block->data(), ReferenceRecord::kBlockSize));
    state.currentRefNum = static_cast<std::uint16_t>(database.count() + 1);
    if (database.writeRecord(WRITE_APPEND) != WriteResult::Written) return PasteResult::WriteFailed;
    window.addListEntry(state.currentRefNum);
    result = PasteResult::Appended;
  }
  // The current reference is now this database's reference of that number.
  state.currentRef.setText('N', std::to_string(state.currentRefNum));
  window.showReferenceCount();
  return result;
}

}  // namespace quorvex
