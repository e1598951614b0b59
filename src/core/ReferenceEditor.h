// What the reference editor does, apart from its widgets: the form it shows, walking the
// window's list, going to a number, the question about unsaved changes, and saving in each of
// its three variants (view and edit, add, edit before import). The dialog copies its controls
// into `form` before every command and shows `form` again after it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/CoreState.h"
#include "core/Database.h"
#include "core/ReferenceList.h"
#include "platform/Platform.h"

namespace quorvex {

// The citation type list of the editor: the first letter of the chosen entry is stored.
inline constexpr std::array<std::string_view, 3> kCitationTypeEntries = {"Abstract", "Book    ",
                                                                         "Journal "};
// The entry a stored citation type shows: A abstract, B book, anything else journal (case
// does not matter).
int citationTypeEntryOf(std::string_view citationType);

// True when the database holds as many references as it can, so that nothing more can be added
// to it; then the user has been told "The database is full (65,535 references)." (caption: the
// database's file name).
bool tellIfDatabaseFull(const Database& database, Platform& platform);

class ReferenceEditor {
 public:
  enum Variant { VIEW_AND_EDIT = 1, ADD = 2, IMPORTED = 3 };
  // What the dialog does after a command.
  enum class Outcome {
    Stay,       // the dialog stays open
    Close,      // closes; for the imported variant, the normal end (the citation was saved)
    Skip,       // imported variant: go on without this citation
    CancelAll,  // imported variant: end the import
  };

  struct Form {
    std::array<std::string, 10> fields;  // by index in fieldLetters; the entry for C is unused
    int citationType = 2;                // index into kCitationTypeEntries
    std::string number;                  // the reference number shown
    std::string& field(char letter);
    const std::string& field(char letter) const;
  };

  // An editor over window's list and database; currentRef and currentRefNum are already set
  // (read for view and edit, emptied with the number count + 1 for the other two).
  ReferenceEditor(CoreState& state, Platform& platform, Database& database, ReferenceList& window,
                  Variant variant, bool inSearchWindow);

  Form form;

  Variant variant() const { return variant_; }
  std::string caption() const;
  bool navigationEnabled() const { return variant_ == VIEW_AND_EDIT; }
  bool navigationVisible() const { return variant_ != IMPORTED; }
  bool goToVisible() const {
    return variant_ == VIEW_AND_EDIT ? !inSearchWindow_ : variant_ == ADD;
  }
  bool importButtonsVisible() const { return variant_ == IMPORTED; }
  int helpContext() const;
  // Whether Save can store anything: not in the add and imported variants once the database is
  // full (the form then shows no number).
  bool saveOffered() const;

  // Fills the form from currentRef and currentRefNum.
  void fillForm();
  // True when the form differs from currentRef; in the add variant, never while every text of
  // the form is empty. Save refuses such a form there (saying so): an empty reference appended
  // could not be taken out again.
  bool edited() const;
  bool formEmpty() const;

  Outcome first();
  Outcome prev();
  Outcome next();
  Outcome last();
  Outcome goTo();
  Outcome save();
  Outcome close();
  Outcome skip() { return Outcome::Skip; }
  Outcome cancelAll() { return Outcome::CancelAll; }

 private:
  // The unsaved-changes question; false when the command that asked is not to go on (the
  // user cancelled, or said Yes and the save failed).
  bool checkUnsaved();
  MessageAnswer askToSave();
  // Stores the form through the database; false (the form kept) when nothing was stored.
  bool storeForm();
  // The variant's Save: store, then what the variant does after it. False when nothing was
  // stored.
  bool saveVariant();
  Outcome moveTo(int index);

  CoreState& state_;
  Platform& platform_;
  Database& database_;
  ReferenceList& window_;
  Variant variant_;
  bool inSearchWindow_;
};

}  // namespace quorvex
