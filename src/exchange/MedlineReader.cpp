#include "exchange/MedlineReader.h"

#include <algorithm>
#include <cstdint>

#include "core/CodePage.h"
#include "core/FieldText.h"

namespace quorvex {
namespace {

constexpr std::size_t kTitleMost = 222;
constexpr std::size_t kAuthorsMost = 144;
constexpr std::size_t kJournalMost = 145;
constexpr std::size_t kPartMost = 13;  // volume and pages
constexpr std::size_t kYearMost = 4;
constexpr std::size_t kKeywordsFill = 368;  // keywords are filled to here, then "; " follows
constexpr std::size_t kReviewRoom = 363;    // "Review; " is added below this
// A source wrapped over more lines than this is read as far as here; the journal, year, volume
// and pages stand at its start.
constexpr std::size_t kSourceMost = 4096;

// A blank, tab, carriage return, vertical tab or form feed.
bool isBlank(char c) {
  constexpr std::uint64_t kBlanks =
      (1ull << ' ') | (1ull << '\t') | (1ull << '\r') | (1ull << '\v') | (1ull << '\f');
  const auto u = static_cast<unsigned char>(c);
  return u <= ' ' && ((kBlanks >> u) & 1) != 0;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) {
  auto u = static_cast<unsigned char>(c);
  return ansiToUpper(u) != u;
}

// The value of a tagged or indented line: what follows its first two characters once the blanks
// and hyphens after them are skipped ("AU  - Smith J" and "AU  Smith J" both give "Smith J").
std::string_view valueOf(std::string_view line) {
  if (line.size() <= 2) return {};
  std::size_t i = 2;
  while (i < line.size() && (isBlank(line[i]) || line[i] == '-')) ++i;
  return line.substr(i);
}

// Appends as much of text as keeps target within most characters.
void appendWithin(std::string& target, std::string_view text, std::size_t most) {
  if (target.size() >= most) return;
  target.append(text.substr(0, most - target.size()));
}

bool isOneOf(char c, std::string_view characters) {
  for (char k : characters) {
    if (c == k) return true;
  }
  return false;
}

void trimTrailing(std::string& text, std::string_view characters) {
  while (!text.empty() && isOneOf(text.back(), characters)) text.pop_back();
}

// A year at i: four digits followed by a character that is not a digit. The original layouts
// knew only years of the 1900s; any year from 1000 to 2999 ends the journal here.
bool yearAt(std::string_view value, std::size_t i) {
  if (i + 4 >= value.size()) return false;
  if (value[i] != '1' && value[i] != '2') return false;
  for (std::size_t k = 1; k < 4; ++k) {
    if (!isDigit(value[i + k])) return false;
  }
  return !isDigit(value[i + 4]);
}

// A period that ends a part of a PubMed source: one followed by a blank, or the last character
// ("...:1759-1764.e6. doi: ..." ends its pages at the second period).
bool periodEnds(std::string_view value, std::size_t i) {
  return value[i] == '.' && (i + 1 == value.size() || isBlank(value[i + 1]));
}

// The year of a PubMed date ("2019 Jan 23", "1999 Dec-2000 Jan", "2005 Spring"): its first
// four-digit number; a date without one is taken as it stands, up to four characters.
std::string_view yearOfDate(std::string_view date) {
  for (std::size_t i = 0; i + 4 <= date.size(); ++i) {
    if (i > 0 && isDigit(date[i - 1])) continue;
    if (std::all_of(date.begin() + static_cast<std::ptrdiff_t>(i),
                    date.begin() + static_cast<std::ptrdiff_t>(i + 4), isDigit) &&
        (i + 4 == date.size() || !isDigit(date[i + 4]))) {
      return date.substr(i, 4);
    }
  }
  date = date.substr(0, kYearMost);
  while (!date.empty() && isBlank(date.back())) date.remove_suffix(1);
  return date;
}

// The line begins with the three characters of tag (two letters and a blank).
bool startsWith(std::string_view line, const char (&tag)[4]) {
  return line.size() >= 3 && line[0] == tag[0] && line[1] == tag[1] && line[2] == tag[2];
}

}  // namespace

MedlineReader::MedlineReader(ReferenceRecord& citation, MedlineOptions options)
    : citation_(citation), options_(options), pubmed_(options.variant == 4) {
  citation_.clearReference();
}

void MedlineReader::clear() {
  for (std::string* field :
       {&title_, &authors_, &journal_, &volume_, &pages_, &year_, &keywords_, &source_}) {
    field->clear();
  }
  authorsFull_ = false;
  firstAuthor_.clear();
  for (PubMedField* field : {&ta_, &jt_, &vi_, &ip_, &pg_, &dp_}) {
    field->text.clear();
    field->seen = false;
  }
  field_ = nullptr;
  mayHoldControls_ = false;
}

std::string_view MedlineReader::ansi(std::string_view line) {
  bool controls;
  std::string_view converted = decoder_.toAnsi(line, scratch_, controls);
  mayHoldControls_ |= controls;
  return converted;
}

void MedlineReader::takeTaggedLine(Tag tag, std::string_view line) {
  std::size_t end = line.size();
  while (line[end - 1] == ' ' || line[end - 1] == '\t') --end;
  if (end < 3) {
    continuation_ = NONE;
    return;
  }
  takeTagged(tag, line.substr(0, end));
}

void MedlineReader::takeTagged(Tag tag, std::string_view line) {
  hasContent_ = true;
  switch (tag) {
    case Tag::Author: continuation_ = takeAuthorLine(ansi(line)); break;
    case Tag::Title: continuation_ = takeTitleLine(ansi(line)); break;
    case Tag::Keyword: continuation_ = takeKeywordLine(ansi(line)); break;
    case Tag::Source: continuation_ = takeSourceLine(ansi(line)); break;
    case Tag::Journal:
    case Tag::JournalTitle:
    case Tag::Volume:
    case Tag::Issue:
    case Tag::Pages:
    case Tag::Date: {
      PubMedField* fields[] = {&ta_, &jt_, &vi_, &ip_, &pg_, &dp_};
      field_ = fields[static_cast<int>(tag) - static_cast<int>(Tag::Journal)];
      field_->seen = true;
      field_->text.clear();  // a second such line stands for the first
      takeFieldLine(ansi(line));
      continuation_ = FIELD;
      break;
    }
    case Tag::Other: break;
  }
}

void MedlineReader::takeFieldLine(std::string_view line) {
  std::string& text = field_->text;
  std::string_view value = valueOf(line);
  if (value.empty()) return;
  if (!text.empty()) appendWithin(text, " ", kJournalMost);
  appendWithin(text, value, kJournalMost);
}

void MedlineReader::takeAnyLine(std::string_view raw) {
  if (firstLine_) {
    if (raw.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      raw.remove_prefix(kUtf8ByteOrderMark.size());
    }
    firstLine_ = false;
  }
  if (!raw.empty() && raw[0] != ' ' && raw[0] != '\t' &&
      (options_.variant != 3 || raw.find('*') == std::string_view::npos)) {
    if (blankSeen_ && hasContent_) {
      hasContent_ = false;
      finishCitation();
    }
    blankSeen_ = false;
    if (const Tag tag = tagOf(raw); tag != Tag::Other) {
      takeTaggedLine(tag, raw);
    } else {
      continuation_ = NONE;
    }
    return;
  }

  // Trailing blanks and tabs go; a line of nothing else is blank.
  std::size_t end = raw.size();
  while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\t')) --end;
  std::string_view trimmed = raw.substr(0, end);
  if (trimmed.empty()) {
    blankSeen_ = true;
    return;
  }
  if (blankSeen_ && hasContent_) {
    hasContent_ = false;
    finishCitation();
  }

  std::string_view line = trimmed;
  // A "*" is a byte of its own in either character set.
  if (options_.variant == 3 && line.find('*') != std::string_view::npos) {
    starless_.clear();
    for (char c : line) {
      if (c != '*') starless_.push_back(c);
    }
    line = starless_;
  }

  if (const Tag tag = tagOf(line); tag != Tag::Other) {
    takeTagged(tag, line);
  } else if (hasContent_ && startsWith(line, "   ")) {
    switch (continuation_) {
      case AUTHORS: continuation_ = takeAuthorLine(ansi(line)); break;
      case TITLE: continuation_ = takeTitleLine(ansi(line)); break;
      case SOURCE: continueSource(ansi(line)); break;
      case FIELD: takeFieldLine(ansi(line)); break;
      case KEYWORDS:
      case NONE: break;
    }
  } else {
    continuation_ = NONE;
  }
  blankSeen_ = line.empty();
}

void MedlineReader::endOfFile() {
  if (hasContent_) finishCitation();
  decoder_ = MedlineDecoder();
  firstLine_ = true;
  hasContent_ = false;
  blankSeen_ = true;
  continuation_ = NONE;
  clear();
  citation_.clearReference();
}

MedlineReader::Continuation MedlineReader::takeAuthorLine(std::string_view line) {
  std::string_view value = valueOf(line);
  const int variant = options_.variant;
  if (variant == 2 || variant == 3) {
    // "Smith JA. Jones B." becomes "Smith JA,Jones B,": each period and the character after it
    // make one comma.
    std::string& names = work_;
    names.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '.') {
        names.push_back(',');
        ++i;
      } else {
        names.push_back(value[i]);
      }
    }
    std::string_view list = names;
    if (variant == 3) {
      // "Smith-JA" is Smith JA; a hyphen after anything but a small letter joins.
      std::string& joined = work2_;
      joined.clear();
      for (char c : names) {
        if (c != '-') {
          joined.push_back(c);
        } else if (!joined.empty() && isLower(joined.back())) {
          joined.push_back(' ');
        }
      }
      list = joined;
    }
    // Name by name, each ended by its comma; the last piece of a line may be a name that goes
    // on on the next.
    for (std::size_t i = 0; i < list.size() && !authorsFull_;) {
      const std::size_t comma = list.find(',', i);
      const std::string_view name =
          list.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
      if (authors_.size() + name.size() <= kAuthorsMost) {
        authors_.append(name);
        if (comma != std::string_view::npos) appendWithin(authors_, ",", kAuthorsMost);
      } else {
        // The start of this name, from the line before, goes with it.
        const std::size_t begun = authors_.rfind(',');
        std::size_t keep = begun == std::string::npos ? 0 : begun + 1;
        if (keep == 0 && firstAuthor_.empty()) {
          firstAuthor_ = authors_;
          appendWithin(firstAuthor_, name, kAuthorsMost);
        }
        authors_.resize(keep);
        authorsFull_ = true;
      }
      i = comma == std::string_view::npos ? list.size() : comma + 1;
    }
  } else if ((variant == 1 || variant == 4) && !authorsFull_) {
    // One author a line. Once one does not fit, the list ends there.
    if (authors_.size() + value.size() <= kAuthorsMost) {
      authors_.append(value);
      appendWithin(authors_, ", ", kAuthorsMost);
    } else {
      if (authors_.empty()) firstAuthor_.assign(value.substr(0, kAuthorsMost));
      authorsFull_ = true;
    }
  }
  return AUTHORS;
}

// The authors that fitted, and "et al" after them when there is room (the last of them gives
// way to it if need be; a single one stays alone). When not even the first fitted: it, cut.
std::string_view MedlineReader::finishedAuthors() {
  authorsShortened_ = authorsFull_;
  if (!authorsFull_) return authors_;
  static constexpr std::string_view kEtAl = "et al";
  const std::string_view separator = options_.variant == 2 || options_.variant == 3 ? "," : ", ";
  trimTrailing(authors_, " ,");
  if (authors_.empty()) {
    authors_ = firstAuthor_;
    return authors_;
  }
  while (authors_.size() + separator.size() + kEtAl.size() > kAuthorsMost) {
    const std::size_t comma = authors_.rfind(',');
    if (comma == std::string::npos) return authors_;
    authors_.resize(comma);
    trimTrailing(authors_, " ,");
  }
  authors_.append(separator);
  authors_.append(kEtAl);
  return authors_;
}

MedlineReader::Continuation MedlineReader::takeTitleLine(std::string_view line) {
  appendWithin(title_, valueOf(line), kTitleMost);
  if (title_.size() < kTitleMost) title_.push_back(' ');
  return TITLE;
}

MedlineReader::Continuation MedlineReader::takeKeywordLine(std::string_view line) {
  if (options_.variant == 3) {
    work_.assign(line);
    std::replace(work_.begin(), work_.end(), '-', ' ');
    line = work_;
  }
  std::string_view value = valueOf(line);
  if (options_.removeSubheadings) {
    static constexpr std::string_view kSupport = "SUPPORT";
    if (value.size() >= kSupport.size() &&
        std::equal(kSupport.begin(), kSupport.end(), value.begin(), [](char s, char c) {
          return s == static_cast<char>(ansiToUpper(static_cast<unsigned char>(c)));
        })) {
      return KEYWORDS;
    }
    if (options_.variant != 3) {
      if (std::size_t slash = value.find('/'); slash != std::string_view::npos) {
        value = value.substr(0, slash);
      } else if (value.find(':') != std::string_view::npos) {
        std::string& cut = work2_;
        cut.assign(value);
        for (std::size_t colon = cut.find(':'); colon != std::string::npos;
             colon = cut.find(':', colon)) {
          cut.erase(colon, 4);
        }
        value = cut;
      }
    }
  }
  if (options_.variant == 3) {
    std::string& collapsed = work2_;
    collapsed.clear();
    for (char c : value) {
      if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
      collapsed.push_back(c == '.' ? ';' : c);
    }
    trimTrailing(collapsed, " ;");
    value = collapsed;
  }
  appendWithin(keywords_, value, kKeywordsFill);
  keywords_.append("; ");
  return KEYWORDS;
}

MedlineReader::Continuation MedlineReader::takeSourceLine(std::string_view line) {
  sourceYear_ = year_;
  sourceVolume_ = volume_;
  sourcePages_ = pages_;
  sourceKeywords_ = keywords_;
  source_.assign(valueOf(line).substr(0, kSourceMost));
  parseSource(source_);
  return SOURCE;
}

// A source wrapped onto indented lines ("... 2010 Nov 19;285(47):36330-8. Epub" / "2010 Sep
// 14.") is one source: the lines are joined and read again from the start, with the year,
// volume and pages as they were before its SO line. Read line by line, the continuation would
// take the place of the journal.
void MedlineReader::continueSource(std::string_view line) {
  std::string_view value = valueOf(line);
  if (source_.size() + 1 + value.size() > kSourceMost) return;
  if (!source_.empty()) source_.push_back(' ');
  source_.append(value);
  year_ = sourceYear_;
  volume_ = sourceVolume_;
  pages_ = sourcePages_;
  keywords_ = sourceKeywords_;
  parseSource(source_);
}

// The journal is written from its start every time; the year, volume and pages only while they
// are empty.
void MedlineReader::parseSource(std::string_view value) {
  const bool third = options_.variant == 3;
  std::size_t i = 0;
  journal_.clear();
  if (third) {
    while (i < value.size() && value[i] != '.' && journal_.size() < kJournalMost) {
      journal_.push_back(value[i++]);
    }
    if (i < value.size()) ++i;
    // "J-Biol-Chem" is J Biol Chem; a hyphen between capitals or digits joins them.
    for (std::size_t k = 0; k < journal_.size(); ++k) {
      if (journal_[k] != '-') continue;
      bool lowerAround = (k + 2 < journal_.size() && isLower(journal_[k + 2])) ||
                         (k > 0 && isLower(journal_[k - 1]));
      if (lowerAround) {
        journal_[k] = ' ';
      } else {
        journal_.erase(k, 1);  // the character moving into its place is not looked at again
      }
    }
    while (i < value.size() && isBlank(value[i])) ++i;
  } else {
    // The blank (layout 2: the period and the blank) before the year is dropped: so a journal
    // of the field's whole 145 characters still finds its year after it.
    const std::size_t drop = options_.variant == 2 ? 2 : 1;
    const std::size_t reach = std::min(value.size(), kJournalMost + drop);
    while (i < reach && !yearAt(value, i)) ++i;
    if (i == reach && !yearAt(value, i)) i = std::min(value.size(), kJournalMost);
    journal_.assign(value.substr(0, i));
    if (i == value.size()) return;
    journal_.resize(journal_.size() - std::min(drop, journal_.size()));
    // PubMed writes "J Biol Chem. 2006 ...": that period ends the journal's name, not its
    // abbreviation, which the NLM writes without periods. A name in the dotted style
    // ("N. Engl. J. Med.") keeps its last period.
    if (options_.variant != 2 && !journal_.empty() && journal_.back() == '.' &&
        journal_.find('.') == journal_.size() - 1) {
      journal_.pop_back();
    }
  }

  if (year_.empty()) {
    while (i < value.size() && isDigit(value[i]) && year_.size() < kYearMost) {
      year_.push_back(value[i++]);
    }
  }
  if (pubmed_) {
    // PubMed's source: "Journal. 2019 Jan 23;20(3):100-9. doi: ...". The date runs to the ";"
    // before the volume, or to the ":" before the pages of an article that has no volume yet;
    // a "." that a blank follows ends what it stands in ("20(3). pii: ...", "1-7. doi: ...").
    while (i < value.size() && value[i] != ';' && value[i] != ':' && !periodEnds(value, i)) ++i;
    if (i < value.size() && value[i] == ';') {
      ++i;
      while (i < value.size() && isBlank(value[i])) ++i;
      const bool take = volume_.empty();
      for (; i < value.size() && value[i] != ':' && value[i] != ';' && !periodEnds(value, i); ++i) {
        if (take && volume_.size() < kPartMost) volume_.push_back(value[i]);
      }
    }
    if (i < value.size() && value[i] == ':') {
      ++i;
      while (i < value.size() && isBlank(value[i])) ++i;
      const bool take = pages_.empty();
      for (; i < value.size() && value[i] != ';' && !periodEnds(value, i); ++i) {
        if (take && pages_.size() < kPartMost) pages_.push_back(value[i]);
      }
    }
    return;
  }
  if (volume_.empty()) {
    const char before = third ? '.' : ';';
    const char after = third ? '.' : ':';
    std::size_t mark = value.find(before, i);
    i = mark == std::string_view::npos ? value.size() : mark + 1;
    while (i < value.size() && isBlank(value[i])) ++i;
    while (i < value.size() && value[i] != after && volume_.size() < kPartMost) {
      volume_.push_back(value[i++]);
    }
  }
  if (pages_.empty()) {
    if (i < value.size()) ++i;
    if (third) {
      while (i < value.size() && (isBlank(value[i]) || value[i] == 'P')) ++i;
    }
    while (i < value.size() && isBlank(value[i])) ++i;
    while (i < value.size() && value[i] != '.' && pages_.size() < kPartMost) {
      pages_.push_back(value[i++]);
    }
  }
  if (third && value.substr(i).find("(Review)") != std::string_view::npos &&
      keywords_.size() < kReviewRoom) {
    keywords_.append("Review; ");
  }
}

void MedlineReader::finishCitation() {
  ReferenceRecord& ref = citation_;
  ref.clearReference();
  // A field holds control characters only when a line that went into it did.
  auto put = [&](char letter, std::string_view text, std::string_view trailing) {
    std::string_view clean = text;
    if (mayHoldControls_ && hasControlCharacter(clean)) {
      cleaned_ = withoutControlCharacters(clean);
      clean = cleaned_;
    }
    while (!clean.empty() && isOneOf(clean.back(), trailing)) {
      clean.remove_suffix(1);
    }
    ref.setText(letter, clean.substr(0, fieldInfo(letter)->capacity - 1));
  };
  put('T', title_, " .");
  put('A', finishedAuthors(), " ,");
  if (pubmed_) {
    // The lines of their own stand for what the source says.
    if (ta_.seen || jt_.seen) journal_ = ta_.seen ? ta_.text : jt_.text;
    if (vi_.seen || ip_.seen) {
      volume_ = vi_.text;
      // With its issue, "20(3)"; without it, when the two do not fit together.
      if (!ip_.text.empty() && vi_.text.size() + ip_.text.size() + 2 <= kPartMost) {
        volume_ += '(';
        volume_ += ip_.text;
        volume_ += ')';
      }
    }
    if (pg_.seen) pages_ = pg_.text;
    if (dp_.seen) year_ = yearOfDate(dp_.text);
  }
  put('J', journal_, "");
  put('V', volume_, "");
  put('G', pages_, "");
  put('Y', year_, "");
  put('K', keywords_, " ;");
  ref.setText('C', "J");
  clear();
  continuation_ = NONE;
  if (onCitation) onCitation();
  authorsShortened_ = false;
  ref.clearReference();
}

std::vector<ReferenceRecord> readMedlineText(std::string_view bytes, MedlineOptions options) {
  std::vector<ReferenceRecord> citations;
  ReferenceRecord citation;
  MedlineReader reader(citation, options);
  reader.onCitation = [&] { citations.push_back(citation); };
  LineSplitter lines;
  lines.feed(bytes);
  for (std::string_view line; lines.next(line);) reader.takeLine(line);
  if (std::string_view last; lines.finish(last)) reader.takeLine(last);
  reader.endOfFile();
  return citations;
}

}  // namespace quorvex
