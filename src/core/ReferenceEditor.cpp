#include "core/ReferenceEditor.h"

#include <algorithm>
#include <cstdint>

#include "core/ReferenceDatabase.h"

namespace quorvex {
namespace {

// The fields the form edits as text; the citation type is the list's choice.
constexpr std::string_view kTextFields = "TAJVGYEPK";

// The number typed into Go to: leading blanks, a sign and the digits that follow; anything else
// ends it, and no digits at all is 0. Large values saturate instead of wrapping, so that a
// number past 32767 in a big database is still that reference, not a negative one.
long long typedNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), 1'000'000'000LL);
  }
  return negative ? -value : value;
}

}  // namespace

int citationTypeEntryOf(std::string_view citationType) {
  char first = citationType.empty() ? '\0' : citationType[0];
  if (first == 'A' || first == 'a') return 0;
  if (first == 'B' || first == 'b') return 1;
  return 2;
}

bool tellIfDatabaseFull(const Database& database, Platform& platform) {
  if (database.count() < db_layout::kMaxReferences) return false;
  platform.message("The database is full (65,535 references).", database.fileName(),
                   MessageIcon::Exclamation);
  return true;
}

std::string& ReferenceEditor::Form::field(char letter) { return fields[fieldLetters.find(letter)]; }

const std::string& ReferenceEditor::Form::field(char letter) const {
  return fields[fieldLetters.find(letter)];
}

ReferenceEditor::ReferenceEditor(CoreState& state, Platform& platform, Database& database,
                                 ReferenceList& window, Variant variant, bool inSearchWindow)
    : state_(state),
      platform_(platform),
      database_(database),
      window_(window),
      variant_(variant),
      inSearchWindow_(inSearchWindow) {
  fillForm();
}

std::string ReferenceEditor::caption() const {
  switch (variant_) {
    case ADD: return "Add Reference";
    case IMPORTED: return "Edit Imported Reference";
    case VIEW_AND_EDIT: break;
  }
  return "View & Edit Reference";
}

int ReferenceEditor::helpContext() const {
  return variant_ == ADD ? 2201 : variant_ == IMPORTED ? 2202 : 2200;
}

bool ReferenceEditor::saveOffered() const {
  return variant_ == VIEW_AND_EDIT || database_.count() < db_layout::kMaxReferences;
}

void ReferenceEditor::fillForm() {
  for (char letter : kTextFields) form.field(letter) = std::string(state_.currentRef.text(letter));
  form.citationType = citationTypeEntryOf(state_.currentRef.text('C'));
  // A new reference in a full database has no number to show.
  form.number = state_.currentRefNum == 0 ? std::string() : std::to_string(state_.currentRefNum);
}

bool ReferenceEditor::formEmpty() const {
  return std::all_of(kTextFields.begin(), kTextFields.end(),
                     [&](char letter) { return form.field(letter).empty(); });
}

bool ReferenceEditor::edited() const {
  // A new reference with no text is nothing to lose, whatever type it shows.
  if (variant_ == ADD && formEmpty()) return false;
  for (char letter : kTextFields) {
    if (form.field(letter) != state_.currentRef.text(letter)) return true;
  }
  // The type counts as changed when another entry is chosen than the one the reference shows;
  // a stored type the list has no entry for (none, or a lower-case letter) is no change by
  // itself.
  return form.citationType != citationTypeEntryOf(state_.currentRef.text('C'));
}

bool ReferenceEditor::checkUnsaved() {
  if (!edited()) return true;
  MessageAnswer answer = askToSave();
  if (answer == MessageAnswer::Cancel) return false;
  return answer == MessageAnswer::No || saveVariant();
}

MessageAnswer ReferenceEditor::askToSave() {
  return platform_.message("You edited this reference.\nDo you want to save it?", "Important Note",
                           MessageIcon::Question, MessageButtons::YesNoCancel);
}

bool ReferenceEditor::storeForm() {
  if (!saveOffered()) {
    tellIfDatabaseFull(database_, platform_);
    return false;
  }
  // An empty reference could never be taken out again.
  if (variant_ == ADD && formEmpty()) {
    platform_.message("The form is empty.\nType the reference first; nothing was saved.", caption(),
                      MessageIcon::Information);
    return false;
  }
  for (char letter : kTextFields) {
    const FieldInfo* info = fieldInfo(letter);
    if (form.field(letter).size() >= info->capacity ||
        form.field(letter).find('\0') != std::string::npos) {
      platform_.message("The " + std::string(info->name) + " is longer than " +
                            std::to_string(info->capacity - 1) +
                            " characters.\nShorten it and save again.",
                        "Reference Not Saved", MessageIcon::Exclamation);
      return false;
    }
  }
  // Until the write has succeeded, currentRef keeps the stored version: the form still differs
  // from it, so nothing typed can slip away unasked.
  ReferenceRecord edited = state_.currentRef;
  for (char letter : kTextFields) edited.setText(letter, form.field(letter));
  edited.setText('C',
                 kCitationTypeEntries[static_cast<std::size_t>(form.citationType)].substr(0, 1));
  const unsigned n = state_.currentRefNum;
  const Status result =
      n <= database_.count() ? database_.replace(n, edited) : database_.append(edited);
  if (result.ok()) {
    // An append gives the reference its number: the one the pair had next.
    state_.currentRef = edited;
    state_.currentRefNum = static_cast<std::uint16_t>(result.number());
    return true;
  }
  if (result.code() == Status::Code::ReadOnly) {
    platform_.message("This database is Read-Only.\nYou cannot save changes", database_.fileName(),
                      MessageIcon::Exclamation);
  }
  return false;
}

bool ReferenceEditor::saveVariant() {
  if (!storeForm()) return false;
  switch (variant_) {
    case VIEW_AND_EDIT:
      database_.read(state_.currentRefNum, state_.currentRef);
      fillForm();
      if (window_.selIndex >= 0) {
        window_.replaceLine(static_cast<std::size_t>(window_.selIndex), state_.currentRef);
      }
      break;
    case ADD:
      state_.currentRef.clearReference();
      // The next number, unless that was the last one the database takes.
      if (saveOffered()) {
        state_.currentRefNum = static_cast<std::uint16_t>(database_.count() + 1);
      } else {
        state_.currentRefNum = 0;
        tellIfDatabaseFull(database_, platform_);
      }
      fillForm();
      break;
    case IMPORTED: break;
  }
  return true;
}

ReferenceEditor::Outcome ReferenceEditor::save() {
  if (!saveVariant()) return Outcome::Stay;
  return variant_ == IMPORTED ? Outcome::Close : Outcome::Stay;
}

ReferenceEditor::Outcome ReferenceEditor::close() {
  if (variant_ != IMPORTED) return checkUnsaved() ? Outcome::Close : Outcome::Stay;
  // An imported citation is only ever listed when it was stored: closing without saving skips
  // it.
  if (!edited()) return Outcome::Skip;
  switch (askToSave()) {
    case MessageAnswer::Yes: return saveVariant() ? Outcome::Close : Outcome::Stay;
    case MessageAnswer::No: return Outcome::Skip;
    default: return Outcome::Stay;
  }
}

ReferenceEditor::Outcome ReferenceEditor::moveTo(int index) {
  const DbNums* numbers = window_.dbNums.get();
  if (!numbers || numbers->empty()) return Outcome::Stay;
  int last = static_cast<int>(numbers->size()) - 1;
  index = std::clamp(index, 0, last);
  window_.selIndex = index;
  state_.currentRefNum =
      static_cast<std::uint16_t>((*numbers)[static_cast<std::size_t>(index)].number);
  database_.read(state_.currentRefNum, state_.currentRef);
  fillForm();
  return Outcome::Stay;
}

ReferenceEditor::Outcome ReferenceEditor::first() {
  if (!navigationEnabled() || !checkUnsaved()) return Outcome::Stay;
  return moveTo(0);
}

ReferenceEditor::Outcome ReferenceEditor::prev() {
  if (!navigationEnabled() || !checkUnsaved()) return Outcome::Stay;
  return moveTo(window_.selIndex > 0 ? window_.selIndex - 1 : window_.selIndex);
}

ReferenceEditor::Outcome ReferenceEditor::next() {
  if (!navigationEnabled() || !checkUnsaved()) return Outcome::Stay;
  int size = window_.dbNums ? static_cast<int>(window_.dbNums->size()) : 0;
  return moveTo(window_.selIndex < size - 1 ? window_.selIndex + 1 : window_.selIndex);
}

ReferenceEditor::Outcome ReferenceEditor::last() {
  if (!navigationEnabled() || !checkUnsaved()) return Outcome::Stay;
  return moveTo(window_.dbNums ? static_cast<int>(window_.dbNums->size()) - 1 : 0);
}

ReferenceEditor::Outcome ReferenceEditor::goTo() {
  if (!navigationEnabled() || !goToVisible() || !checkUnsaved()) return Outcome::Stay;
  auto text = platform_.inputDialog({"Go To Reference...", "Number of reference to view:", "", 9});
  if (!text) return Outcome::Stay;
  const int count = static_cast<int>(database_.count());
  if (count == 0) return Outcome::Stay;
  const int number = static_cast<int>(std::clamp<long long>(typedNumber(*text), 1, count));
  state_.currentRefNum = static_cast<std::uint16_t>(number);
  database_.read(state_.currentRefNum, state_.currentRef);
  window_.selIndex = number - 1;
  fillForm();
  return Outcome::Stay;
}

}  // namespace quorvex
