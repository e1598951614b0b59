// The list half of a file or search window: the window's reference numbers with their marks
// (dbNums), its ordering, its selection and the 75-character lines it shows, built from the
// stored references. No window system is needed: the desktop program shows the lines through a
// ListView, and qrvex prints them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CoreState.h"
#include "core/Database.h"
#include "core/DbNums.h"
#include "core/RecordTexts.h"
#include "platform/Platform.h"

namespace quorvex {

// A window's ordering: which column comes first in its lines. The lines always follow dbNums,
// that is ascending reference number. The values are the View menu's command numbers.
enum ListOrder : int {
  CM_VIEWNUMBER = 130,
  CM_VIEWAUTHOR = 131,
  CM_VIEWJOURNAL = 132,
  CM_VIEWYEAR = 133,
};

// The modes and the build flag of ViewReferencesBy.
inline constexpr int VR_BUILD = 1035;
inline constexpr int VR_SEARCH = 1124;  // only the references the window's search matches
inline constexpr int VR_GIVEN = 1125;   // dbNums as someone else filled it

inline constexpr std::size_t kListLineLength = 75;

// The line of a reference: mark column, then number, authors, year, journal and title in the
// order the ordering gives, each cut and padded to its width, separated by bars.
std::string formatListLine(const ReferenceRecord& ref, unsigned number, ListOrder order,
                           bool marked);
// The same from a reference's texts, converting only what the line shows, written to out (room
// for kListLineLength characters, and more for a number past 99999); its length.
std::size_t formatListLine(const RecordTexts& texts, unsigned number, ListOrder order, bool marked,
                           char* out);

// The reference number of a line: the number at column 1 (by number) or column 70 (the others).
unsigned lineRefNumber(std::string_view line, ListOrder order);

// What shows a list's lines. Bulk changes (a fill, a mark rebuild) end in one linesReset(); the
// single changes are reported one by one.
class ListView {
 public:
  virtual ~ListView() = default;
  virtual void linesReset() {}
  virtual void lineAppended(std::size_t /*index*/) {}
  virtual void lineReplaced(std::size_t /*index*/) {}
  virtual void selectionChanged(int /*index*/) {}
  virtual void countChanged() {}
  virtual void focusList() {}
};

class ReferenceList {
 public:
  // A list over database, speaking through platform; its fills set state.listFilled.
  ReferenceList(CoreState& state, Platform& platform, Database& database);

  void setView(ListView* view) { view_ = view; }
  Database& database() const { return database_; }

  // The window's numbers and marks; absent until the first fill.
  std::unique_ptr<DbNums> dbNums;
  ListOrder order = CM_VIEWNUMBER;
  int selIndex = 0;  // the line last worked on; -1 none

  // The search test for VR_SEARCH: true when reference n matches (it reads n itself).
  std::function<bool(unsigned)> matchesSearch;
  // A search test on a reference's texts, which the list reads for it; used instead of
  // matchesSearch when set.
  std::function<bool(const RecordTexts&)> matchesTexts;
  // When set, every line the list builds goes to it as it is made, and the list keeps none
  // (qrvex prints a fill's lines as they come, without holding them all).
  std::function<void(std::string_view)> lineSink;

  // Fills (with build) and shows the list in an ordering. Without VR_GIVEN a build takes every
  // reference, or with VR_SEARCH those matchesSearch accepts. Sets state.listFilled: false when
  // a search found nothing or a reference could not be read (after telling the user).
  void ViewReferencesBy(ListOrder ordering, int mode, bool build);

  // Frees every line (the entries and their marks stay).
  void clearList();

  void markSelected();
  void markAll();
  void unmarkAll();
  void invertMarks();

  // Appends reference n, as ref holds it (just read or written), as an unmarked entry and line;
  // nothing when n is listed already.
  void addListEntry(unsigned n, const ReferenceRecord& ref);
  // Takes out the entries of references numbered above n, and their lines: the references a
  // failed write took back. The selection moves to the last line left, if it was beyond.
  void removeEntriesAbove(unsigned n);
  // Builds line i anew from ref, the reference of entry i, with the entry's mark and puts it in
  // place.
  void replaceLine(std::size_t i, const ReferenceRecord& ref);
  // The count label: "%i References" with the number of entries.
  void showReferenceCount();
  const std::string& countLabel() const { return countLabel_; }

  std::size_t lineCount() const { return lines_.size(); }
  std::string_view line(std::size_t i) const;
  // Lines first to end - 1 (at most lineCount() - 1) added to out in UTF-8, each ended by '\n'.
  void appendLinesAsUtf8(std::string& out, std::size_t first, std::size_t end) const;

  // The selected line, -1 for none; select() with an index outside the lines selects none.
  int selectedLine() const { return selected_; }
  void select(int i);
  // The reference number of the selected line; 0 when none is selected.
  unsigned selectedReference() const;

  // How many lines the display takes; a line beyond it is refused (as a full list box would).
  std::size_t lineCapacity = std::numeric_limits<std::size_t>::max();

 private:
  // A line and its NUL; made without filling it, since it is written whole at once.
  struct Line {
    Line() {}  // NOLINT: left unfilled on purpose
    char text[kListLineLength + 1];
    char* data() { return text; }
    const char* data() const { return text; }
    char& operator[](std::size_t i) { return text[i]; }
  };
  bool appendLine(std::string_view text);
  bool appendLine(const RecordTexts& texts, const dbNumsClass& entry);
  void rebuildMarks(std::string_view caption, int flavour);
  void notifyReset();

  CoreState& state_;
  Platform& platform_;
  Database& database_;
  ListView* view_ = nullptr;
  std::vector<Line> lines_;
  int selected_ = -1;
  std::string countLabel_;
};

}  // namespace quorvex
