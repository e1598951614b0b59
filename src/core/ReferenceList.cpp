/*
 * Builds and keeps the fixed-width text lines of a reference list, each showing an entry's mark,
 * four of its fields and its number. ViewReferencesBy chooses the entries in dbNums, reads them
 * from the database and formats them in the current order; later marking and editing rewrite lines
 * in place or rebuild them. Line i belongs to dbNums entry i, so a change to one has to be matched
 * in the other. The selected reference's number is parsed back out of its line, so formatting and
 * parsing must agree on the columns.
 */
#include "core/ReferenceList.h"

#include <cstring>

#include "core/StoredTextsReader.h"

namespace quorvex {
namespace {

// Where the number starts: right after the mark when it leads the line, otherwise after the mark
// (1), the four columns (18 + 4 + 13 + 30 = 65) and four bars, which makes 70. A changed column
// width has to be carried over here.
constexpr std::size_t kNumberColumnFirst = 1;
constexpr std::size_t kNumberColumnLast = 70;

// The widths of the columns.
constexpr std::size_t kAuthorsWidth = 18, kYearWidth = 4, kJournalWidth = 13, kTitleWidth = 30;
constexpr int kAuthors = fieldIndex('A'), kYear = fieldIndex('Y'), kJournal = fieldIndex('J'),
              kTitle = fieldIndex('T');

// Writes a field cut to width, then spaces up to it; the position after it.
char* putColumn(char* out, const RecordTexts& texts, int field, std::size_t width) {
  // n must not exceed width, or the unsigned width - n would wrap to a huge fill. The padding
  // keeps later columns at fixed positions even when a field is empty.
  std::size_t n = texts.ansi(field, out, width);
  std::memset(out + n, ' ', width - n);
  return out + width;
}

// At least five digits, zero-filled: "%05u".
char* putNumber(char* out, unsigned number) {
  // Ten digits hold the largest 32-bit value. Digits are collected lowest first and copied out
  // backwards: 42 is gathered as 2, 4, 0, 0, 0 and written as 00042.
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (n < 5) digits[n++] = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

std::size_t formatListLine(const RecordTexts& texts, unsigned number, ListOrder order, bool marked,
                           char* out) {
  char* p = out;
  *p++ = marked ? '*' : ' ';
  // Each of these writes at p and moves it on, and the comma operators below run them strictly
  // left to right, so the order of the calls is the order of the columns.
  auto authors = [&] { p = putColumn(p, texts, kAuthors, kAuthorsWidth); };
  auto year = [&] { p = putColumn(p, texts, kYear, kYearWidth); };
  auto journal = [&] { p = putColumn(p, texts, kJournal, kJournalWidth); };
  auto title = [&] { p = putColumn(p, texts, kTitle, kTitleWidth); };
  auto bar = [&] { *p++ = '|'; };
  auto numberColumn = [&] { p = putNumber(p, number); };
  switch (order) {
    case CM_VIEWAUTHOR:
      authors(), bar(), year(), bar(), journal(), bar(), title(), bar(), numberColumn();
      break;
    case CM_VIEWJOURNAL:
      journal(), bar(), authors(), bar(), year(), bar(), title(), bar(), numberColumn();
      break;
    case CM_VIEWYEAR:
      year(), bar(), authors(), bar(), journal(), bar(), title(), bar(), numberColumn();
      break;
    case CM_VIEWNUMBER:
    default:
      numberColumn(), bar(), authors(), bar(), year(), bar(), journal(), bar(), title();
      break;
  }
  return static_cast<std::size_t>(p - out);
}

std::string formatListLine(const ReferenceRecord& ref, unsigned number, ListOrder order,
                           bool marked) {
  // The 16 spare characters take numbers of more than five digits, which lengthen the line.
  char line[kListLineLength + 16];
  return std::string(line, formatListLine(RecordTexts::of(ref), number, order, marked, line));
}

// The order must be the one the line was formatted in, since it alone decides where the digits are
// looked for. A line too short or without digits there gives 0.
unsigned lineRefNumber(std::string_view line, ListOrder order) {
  std::size_t column = order == CM_VIEWNUMBER ? kNumberColumnFirst : kNumberColumnLast;
  unsigned value = 0;
  for (std::size_t i = column; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(line[i] - '0');
    // Ends the sum before it could overflow, however many digits follow. The mask then keeps the
    // low 16 bits, so 65535 comes back whole.
    if (value > 0xFFFFu) break;
  }
  return value & 0xFFFFu;
}

ReferenceList::ReferenceList(CoreState& state, Platform& platform, Database& database)
    : state_(state), platform_(platform), database_(database) {}

// The view points into lines_ and goes stale once lines are added, cleared or replaced.
std::string_view ReferenceList::line(std::size_t i) const {
  return {lines_[i].data(), ::strnlen(lines_[i].data(), kListLineLength)};
}

void ReferenceList::appendLinesAsUtf8(std::string& out, std::size_t first, std::size_t end) const {
  end = std::min(end, lines_.size());
  // Room for one byte per character plus the line feed; characters outside ASCII need more, and
  // the string then grows by itself.
  if (first < end) out.reserve(out.size() + (end - first) * (kListLineLength + 1));
  for (std::size_t i = first; i < end; ++i) {
    appendAnsiAsUtf8(out, line(i));
    out += '\n';
  }
}

bool ReferenceList::appendLine(std::string_view text) {
  std::size_t n = std::min(text.size(), kListLineLength);
  if (lineSink) {
    lineSink(text.substr(0, n));
    return true;
  }
  // False tells the caller that the list is full and nothing was stored.
  if (lines_.size() >= lineCapacity) return false;
  Line& line = lines_.emplace_back();
  std::memcpy(line.data(), text.data(), n);
  line[n] = '\0';
  return true;
}

bool ReferenceList::appendLine(const RecordTexts& texts, const dbNumsClass& entry) {
  const auto number = static_cast<unsigned>(entry.number);
  // Only a number of up to five digits fits the fixed line, so only then is the line formatted
  // straight into its slot.
  if (number > 99999 || lineSink) {
    // Made aside: handed on, or longer than a line and cut, as any text put into a line is.
    char longer[kListLineLength + 16];
    return appendLine(
        std::string_view(longer, formatListLine(texts, number, order, entry.mark != 0, longer)));
  }
  if (lines_.size() >= lineCapacity) return false;
  Line& line = lines_.emplace_back();
  formatListLine(texts, number, order, entry.mark != 0, line.data());
  line[kListLineLength] = '\0';
  return true;
}

void ReferenceList::notifyReset() {
  if (view_) view_->linesReset();
}

void ReferenceList::select(int i) {
  // An index without a line becomes -1, no selection, so callers may pass an old index after the
  // lines have changed.
  selected_ = i >= 0 && static_cast<std::size_t>(i) < lines_.size() ? i : -1;
  if (view_) view_->selectionChanged(selected_);
}

unsigned ReferenceList::selectedReference() const {
  return selected_ < 0 ? 0 : lineRefNumber(line(static_cast<std::size_t>(selected_)), order);
}

void ReferenceList::ViewReferencesBy(ListOrder ordering, int mode, bool build) {
  platform_.setWaitCursor(true);
  order = ordering;
  state_.listFilled = true;

  bool readFailed = false;
  {
    // One hold on the pair for the whole fill; the message about a failed read waits until after.
    ReadingScope reading(database_);
    // A reference that cannot be read is tested, and fails the fill, as the failed read left
    // this record.
    ReferenceRecord scratch;
    // One reader serves both the search and the line building below.
    StoredTextsReader reader(database_, scratch);
    RecordTexts texts;
    if (build) {
      // Entries already in dbNums are kept and added to; VR_GIVEN adds none and lists just what is
      // there.
      if (!dbNums) dbNums = std::make_unique<DbNums>();
      if (mode != VR_GIVEN) {
        const unsigned count = database_.count();
        // A search reserves nothing, as the number of hits is not known beforehand.
        if (mode != VR_SEARCH) dbNums->reserve(dbNums->size() + count);
        for (unsigned n = 1; n <= count; ++n) {
          if (mode == VR_SEARCH) {
            if (matchesTexts) {
              reader.read(n, texts);
              if (!matchesTexts(texts)) continue;
            } else if (!matchesSearch || !matchesSearch(n)) {
              continue;
            }
          }
          dbNums->add(static_cast<std::int32_t>(n));
        }
      }
    }
    if (mode == VR_SEARCH && dbNums && dbNums->empty()) state_.listFilled = false;

    if (state_.listFilled && dbNums && !dbNums->empty()) {
      // Lines go after those already held, so the list has to be cleared beforehand for line i to
      // match entry i.
      lines_.reserve(lines_.size() + dbNums->size());
      for (std::size_t i = 0; i < dbNums->size() && state_.listFilled; ++i) {
        const dbNumsClass& entry = (*dbNums)[i];
        if (!reader.read(static_cast<unsigned>(entry.number), texts).ok()) {
          state_.listFilled = false;
          readFailed = true;
          break;
        }
        // At the line capacity the filling stops but listFilled stays true; the remaining entries
        // keep their place in dbNums and still count in the label.
        if (!appendLine(texts, entry)) break;
      }
    }
  }
  if (readFailed) platform_.message(database_.fileName(), "Error reading file (ViewRefBy)");
  notifyReset();

  if (dbNums && !dbNums->empty()) select(0);
  if (dbNums) showReferenceCount();
  platform_.setWaitCursor(false);
}

void ReferenceList::clearList() {
  lines_.clear();
  selected_ = -1;
  notifyReset();
}

// flavour: 1 mark all, 0 unmark all, -1 invert.
void ReferenceList::rebuildMarks(std::string_view caption, int flavour) {
  platform_.showSplash(caption);
  // Remembered so that the same row can be selected again once the lines are rebuilt.
  selIndex = selected_;
  lines_.clear();
  if (dbNums) {
    ReadingScope reading(database_);
    ReferenceRecord scratch;
    StoredTextsReader reader(database_, scratch);
    RecordTexts texts;
    for (std::size_t i = 0; i < dbNums->size(); ++i) {
      dbNumsClass& entry = (*dbNums)[i];
      entry.mark = flavour < 0 ? static_cast<std::uint8_t>(entry.mark ? 0 : 1)
                               : static_cast<std::uint8_t>(flavour);
      // A failed read has told the user; the line is built from what the read left.
      reader.read(static_cast<unsigned>(entry.number), texts);
      // The result is ignored on purpose of the loop: entries beyond the line capacity get no
      // line, but their marks are still set.
      appendLine(texts, entry);
    }
  }
  notifyReset();
  select(selIndex);
  if (view_) view_->focusList();
  platform_.closeSplash();
}

void ReferenceList::markAll() { rebuildMarks("Marking All...", 1); }
void ReferenceList::unmarkAll() { rebuildMarks("UnMarking All...", 0); }
void ReferenceList::invertMarks() { rebuildMarks("Inverting Marks...", -1); }

void ReferenceList::markSelected() {
  selIndex = selected_;
  // Lines and entries can differ in number, so the row is checked against dbNums before its mark
  // is flipped.
  if (selIndex < 0 || !dbNums || static_cast<std::size_t>(selIndex) >= dbNums->size()) return;
  dbNumsClass& entry = (*dbNums)[static_cast<std::size_t>(selIndex)];
  entry.mark = entry.mark ? 0 : 1;
  // A failed read has told the user; the line is built from what it left.
  ReferenceRecord ref;
  database_.read(static_cast<unsigned>(entry.number), ref);
  replaceLine(static_cast<std::size_t>(selIndex), ref);
  select(selIndex);
  if (view_) view_->focusList();
}

void ReferenceList::addListEntry(unsigned n, const ReferenceRecord& ref) {
  if (!dbNums) dbNums = std::make_unique<DbNums>();
  // A reference already listed keeps its one line: the lines follow dbNums one for one.
  if (!dbNums->add(static_cast<std::int32_t>(n))) return;
  if (appendLine(formatListLine(ref, n, order, false)) && view_) {
    view_->lineAppended(lines_.size() - 1);
  }
}

void ReferenceList::removeEntriesAbove(unsigned n) {
  if (!dbNums) return;
  std::size_t keep = dbNums->size();
  while (keep > 0 && static_cast<unsigned>((*dbNums)[keep - 1].number) > n) --keep;
  // The scan runs from the end and stops at the first number not above n, so it relies on the
  // higher numbers standing last. With entries 1 to 10 and n = 8, keep is 8.
  if (keep == dbNums->size()) return;
  dbNums->truncate(keep);
  if (lines_.size() > keep) lines_.resize(keep);
  // A selection past the end moves to the last line, or to -1 when no lines remain.
  if (selected_ >= static_cast<int>(lines_.size())) selected_ = static_cast<int>(lines_.size()) - 1;
  notifyReset();
  showReferenceCount();
}

void ReferenceList::replaceLine(std::size_t i, const ReferenceRecord& ref) {
  if (!dbNums || i >= dbNums->size() || i >= lines_.size()) return;
  const dbNumsClass& entry = (*dbNums)[i];
  std::string text =
      formatListLine(ref, static_cast<unsigned>(entry.number), order, entry.mark != 0);
  // Copies a full line's length without checking the text, which holds because the columns are
  // padded and the number has at least five digits.
  std::memcpy(lines_[i].data(), text.data(), kListLineLength);
  lines_[i][kListLineLength] = '\0';
  if (view_) view_->lineReplaced(i);
}

void ReferenceList::showReferenceCount() {
  countLabel_ = std::to_string(dbNums ? dbNums->size() : 0) + " References";
  if (view_) view_->countChanged();
}

}  // namespace quorvex
