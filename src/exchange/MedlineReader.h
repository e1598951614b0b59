// The reader of MEDLINE text files: tagged lines, one field per tagged line, continuation lines
// indented, blank lines between citations. It is fed the file's lines one by one, as they are in
// the file, and takes each line it uses into Windows-1252 (see MedlineText.h for the character
// sets); the lines it ignores cost only a look at their start. It fills a reference with each
// citation it
// recognises: title (TI), authors (AU), keywords (MH, and in layout 3 also MJ and MN) and the
// source (SO), from which the journal, year, volume and pages are taken. Lines with any other
// tag, and lines before a citation's first recognised tag, are ignored.
//
// Four layouts are understood, chosen by medlineVariant:
//   1  one author per AU line; the journal ends one character before the year ("J Biol Chem
//      1994;269(14):1-9"); Quorvex's own export reads back this way
//   2  all authors on one line, each followed by a period; the journal ends two characters
//      before the year
//   3  as 2, with hyphens inside names and words ("Smith-JA."), "*" marks dropped, MJ and MN
//      heading lines, and a source of periods: "J-Biol-Chem. 1994. 269(14). P 1-9."
//   4  PubMed's "MEDLINE" text layout (.nbib, .txt) of today: authors as 1, the journal from
//      TA (else JT), the volume from VI and its issue from IP ("20(3)"), the pages from PG,
//      the year from DP, keywords from MH and OT; the source (SO) gives only what those lines
//      do not ("J Neurosurg. 2018 Nov 1:1-7. doi: ...", "... 2019;20(3). pii: ijms200304.")
// Any other value reads like 1 but takes no authors.
//
// An author list longer than the field ends at the last author that fits, followed by "et al"
// (", et al" in layouts 1 and 4, ",et al" in 2 and 3); no author after one that did not fit is
// taken. authorsShortened() says so while the citation is handed on.
//
// Nothing the reader stores exceeds a field's capacity or holds a control character: tabs become
// blanks and other control characters are left out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReferenceRecord.h"
#include "exchange/MedlineText.h"

namespace quorvex {

struct MedlineOptions {
  int variant = 1;                 // medlineVariant
  bool removeSubheadings = false;  // strip subheadings, drop "SUPPORT..." headings
};

class MedlineReader {
 public:
  // What the last tagged line leaves for the indented lines that follow it; FIELD, in layout 4,
  // the journal, volume, issue, pages or date line above.
  enum Continuation { NONE = -1, AUTHORS = 0, TITLE = 1, KEYWORDS = 2, SOURCE = 3, FIELD = 4 };

  // Fills `citation` (the program's current reference) with each citation in turn.
  MedlineReader(ReferenceRecord& citation, MedlineOptions options);

  // Called with each complete citation in the reference: its fields filled, trailing blanks and
  // periods gone from the title, blanks and commas from the authors, blanks and semicolons from
  // the keywords, and the citation type 'J'. The reference is emptied when it returns.
  std::function<void()> onCitation;

  // Takes the next line of the file, without its line end. A citation ends when the first line
  // that is not blank after a blank line arrives; it is handed on before that line is examined.
  void takeLine(std::string_view line) {
    // Most lines are done with here: lines with a tag, and the indented lines after a tag the
    // reader ignores, of layouts 1 and 2, when no citation is to end before them.
    if (!line.empty() && !firstLine_ && options_.variant != 3 && !(blankSeen_ && hasContent_)) {
      const char first = line[0];
      if (first != ' ' && first != '\t') {
        blankSeen_ = false;
        if (const Tag tag = tagOf(line); tag != Tag::Other) {
          takeTaggedLine(tag, line);
        } else {
          continuation_ = NONE;
        }
        return;
      }
      // Not blank: its last character is not.
      if (continuation_ == NONE && line.back() != ' ' && line.back() != '\t') {
        blankSeen_ = false;
        return;
      }
    }
    takeAnyLine(line);
  }
  // The end of the file: hands on the citation in hand, if there is one. The reader is then
  // ready for another file.
  //
  // The file's character set is decided as its lines arrive (MedlineText.h).
  void endOfFile();

  // For a reader that starts in the middle of a file, right after a blank line: the lines
  // before it were read as encoding. The same as the reader that read them would be there, once
  // that one has handed on the citation in hand.
  void startAfterBlankLine(MedlineEncoding encoding) {
    decoder_ = MedlineDecoder(encoding);
    firstLine_ = false;
  }
  // Right after a blank line, before a line that is not blank: hands on the citation in hand, as
  // that line would.
  void endBeforeNextLine() {
    if (hasContent_) {
      hasContent_ = false;
      finishCitation();
    }
  }
  MedlineEncoding encoding() const { return decoder_.encoding(); }

  // True while the lines taken since the last citation ended hold a recognised tag.
  bool hasContent() const { return hasContent_; }
  // While a citation is handed on: its author list was longer than the field and ends with
  // "et al" (or, when not even the first author fitted, is that author cut to the field).
  bool authorsShortened() const { return authorsShortened_; }

  // The field handlers, each given a whole line (tag and value) in Windows-1252; each returns
  // the continuation state it leaves.
  Continuation takeAuthorLine(std::string_view line);
  Continuation takeTitleLine(std::string_view line);
  Continuation takeKeywordLine(std::string_view line);
  Continuation takeSourceLine(std::string_view line);

 private:
  void takeAnyLine(std::string_view line);
  // The tags that take a line; those after Source only in layout 4.
  enum class Tag {
    Other,
    Author,
    Title,
    Keyword,
    Source,
    Journal,
    JournalTitle,
    Volume,
    Issue,
    Pages,
    Date
  };
  // The tag a line begins with, of those that take it.
  Tag tagOf(std::string_view line) const {
    if (line.size() < 3 || line[2] != ' ') return Tag::Other;
    switch (line[0]) {
      case 'A': return line[1] == 'U' ? Tag::Author : Tag::Other;
      case 'T':
        if (line[1] == 'I') return Tag::Title;
        return pubmed_ && line[1] == 'A' ? Tag::Journal : Tag::Other;
      case 'S': return line[1] == 'O' ? Tag::Source : Tag::Other;
      case 'M':
        if (line[1] == 'H') return Tag::Keyword;
        if (options_.variant == 3 && (line[1] == 'J' || line[1] == 'N')) return Tag::Keyword;
        return Tag::Other;
      default: break;
    }
    if (!pubmed_) return Tag::Other;
    switch (line[0]) {
      case 'J': return line[1] == 'T' ? Tag::JournalTitle : Tag::Other;
      case 'V': return line[1] == 'I' ? Tag::Volume : Tag::Other;
      case 'I': return line[1] == 'P' ? Tag::Issue : Tag::Other;
      case 'P': return line[1] == 'G' ? Tag::Pages : Tag::Other;
      case 'D': return line[1] == 'P' ? Tag::Date : Tag::Other;
      case 'O': return line[1] == 'T' ? Tag::Keyword : Tag::Other;
      default: return Tag::Other;
    }
  }
  // A line that begins with tag, with its trailing blanks and tabs; "AU " alone is no tag.
  void takeTaggedLine(Tag tag, std::string_view line);
  void takeTagged(Tag tag, std::string_view line);
  // A line taken into Windows-1252 (in scratch_ unless it is ASCII).
  std::string_view ansi(std::string_view line);
  void parseSource(std::string_view value);
  void continueSource(std::string_view line);
  // A line of layout 4's journal, volume, issue, pages or date (tagged, or indented after one).
  void takeFieldLine(std::string_view line);
  // The authors as they are stored: "et al" after the last that fitted, when one did not.
  std::string_view finishedAuthors();
  void finishCitation();
  void clear();

  ReferenceRecord& citation_;
  MedlineOptions options_;
  const bool pubmed_;  // layout 4
  // The fields as they are read, each within its field's capacity.
  std::string title_, authors_, journal_, volume_, pages_, year_, keywords_;
  // An author did not fit: no later one is taken. The first one, when it was that one.
  bool authorsFull_ = false;
  bool authorsShortened_ = false;
  std::string firstAuthor_;
  // Layout 4's lines, as read (joined with their indented lines), and whether each was there.
  struct PubMedField {
    std::string text;
    bool seen = false;
  };
  PubMedField ta_, jt_, vi_, ip_, pg_, dp_;
  PubMedField* field_ = nullptr;  // the one indented lines continue
  // The source as read so far (its SO line and continuation lines joined by blanks), and the
  // fields as they were before its SO line, so that a wrapped source is read as one line.
  std::string source_;
  std::string sourceYear_, sourceVolume_, sourcePages_, sourceKeywords_;
  MedlineDecoder decoder_;
  bool firstLine_ = true;
  std::string scratch_;                 // a line taken into Windows-1252
  std::string starless_;                // a line without its "*"s
  std::string work_, work2_, cleaned_;  // a line or field on its way
  // A line that went into the fields since they were last emptied may hold a control character.
  bool mayHoldControls_ = false;
  Continuation continuation_ = NONE;
  bool hasContent_ = false;
  bool blankSeen_ = true;
};

// Every citation of a whole MEDLINE file, read as the import reads it.
std::vector<ReferenceRecord> readMedlineText(std::string_view bytes, MedlineOptions options);

}  // namespace quorvex
