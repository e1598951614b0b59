#include "format/FormattingEngine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <new>

#include "core/FieldText.h"
#include "format/AuthorList.h"

namespace quorvex {
namespace {

constexpr char kQuote = '"';
constexpr std::array<char, kAttributeKinds> kAttributeCodes = {'_', 'B', '~', 'S', '^'};

bool isBreakCharacter(char c) { return c == ' ' || c == '-' || c == ';'; }

bool isLineBreakAt(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i] == '\\' && text[i + 1] == '/';
}

// The position after the attribute and other codes that start at i; a line break or a pair of
// backslashes, which prints, ends them.
std::size_t afterCodes(std::string_view text, std::size_t i) {
  while (i + 1 < text.size() && text[i] == '\\' && text[i + 1] != '/' && text[i + 1] != '\\') {
    i += 2;
  }
  return i;
}

// Whether the text's last backslash is one that no character follows: backslashes pair with the
// character after them from the start.
bool endsInLoneBackslash(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      ++i;
    } else if (i + 1 == text.size()) {
      return true;
    } else {
      i += 2;
    }
  }
  return false;
}

// The character that stands in for double quotes in field texts, or 0 for none. A control
// character (a low byte of 0 among them) means no replacement, as 34 does: it would put a NUL,
// a page break or a word processor's function code into every citation with a quote.
char quoteReplacement(const OptionsBlock& options) {
  auto c = static_cast<char>(options.quoteCharacter() & 0xFF);
  return c == kQuote || isControlCharacter(static_cast<unsigned char>(c)) ? '\0' : c;
}

void replaceQuotes(std::string& text, char replacement) {
  if (replacement == '\0') return;
  std::replace(text.begin(), text.end(), kQuote, replacement);
}

}  // namespace

FormattingEngine::FormattingEngine(FormatState& state, Platform& platform)
    : state_(state), platform_(platform) {}

void FormattingEngine::doActualFormatting(Database& database) {
  database.readRecord(fieldLetters);
  formatCurrentReference();
}

void FormattingEngine::formatCurrentReference() {
  try {
    layoutLines(buildCitation());
  } catch (const std::bad_alloc&) {
    platform_.message("Out of Memory in doActualFormatting", "Memory Error", MessageIcon::Stop);
  }
}

std::string FormattingEngine::buildCitation() const {
  const ReferenceRecord& ref = state_.currentRef;
  const FormatStyle& style = state_.currentStyle;
  const StyleTemplate chosen = effectiveTemplate(style, citationTypeOf(ref.text('C')));
  const std::string_view t = chosen.text;
  const std::string connector = " " + chosen.connector;
  const char quote = quoteReplacement(state_.options);

  std::string citation;
  citation.reserve(256);
  std::string leadIn;
  bool inSection = false;
  bool suppress = false;

  auto fieldText = [&](std::string_view stored) {
    std::string text(stored);
    replaceQuotes(text, quote);
    return text;
  };
  // Every non-empty field of a section brings the lead-in with it, even while the section is
  // suppressed; an empty one suppresses the literal text that follows it in the section.
  auto appendField = [&](std::string_view stored) {
    std::string text = fieldText(stored);
    if (text.empty()) {
      if (inSection) suppress = true;
      return;
    }
    citation += leadIn;
    citation += text;
  };

  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c != '\\') {
      if (!suppress) citation += c;
      continue;
    }
    if (i + 1 >= t.size()) break;  // a backslash that ends the template
    const char code = t[++i];
    switch (code) {
      case '#': {
        char digits[16];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, state_.citationNumber);
        citation.append(digits, end);
        break;
      }
      case '/': citation += "\\/"; break;
      case 'A':
      case 'F':
      case 'L':
      case '1': {
        std::string authors = fieldText(ref.text('A'));
        citation += formatAuthors(code, authors, connector, style.addPeriods());
        if (authors.empty() && !leadIn.empty()) suppress = true;
        break;
      }
      case '<': {
        std::size_t end = t.find('\\', i + 1);
        if (end == std::string_view::npos) end = t.size();
        std::size_t length = std::min(end - (i + 1), kLeadInMost);
        leadIn.assign(t.substr(i + 1, length));
        inSection = true;
        i += length;
        break;
      }
      case '>':
        suppress = false;
        leadIn.clear();
        inSection = false;
        break;
      case 'B':
      case 'S':
      case '^':
      case '_':
      case '~':
        citation += '\\';
        citation += code;
        break;
      case 'T':
      case 'J':
      case 'V':
      case 'Y':
      case 'E':
      case 'K':
      case 'N': appendField(ref.text(code)); break;
      case 'C': appendField(citationTypeName(ref.text('C'))); break;
      case 'P':
        if (i + 1 < t.size() && (t[i + 1] == 'a' || t[i + 1] == 'u')) {
          appendField(ref.text(t[i + 1] == 'a' ? 'G' : 'P'));
          ++i;
        } else if (!suppress) {
          citation += 'P';
        }
        break;
      default:
        if (!suppress) citation += code;
        break;
    }
  }
  return citation;
}

int FormattingEngine::lineWidth() const {
  bool paragraphs = std::any_of(destinations_.begin(), destinations_.end(),
                                [](const OutputDestination* d) { return d->wantsParagraphs(); });
  int width = state_.currentLayout.lineWidth();
  return paragraphs || width < 1 ? kWidestLine : width;
}

void FormattingEngine::layoutLines(std::string_view citation) {
  const int firstWidth = lineWidth();
  const int laterWidth = firstWidth - state_.currentStyle.hangingIndent();
  // A backslash that ends the citation (a field ending in one) starts no code: dropped here, it
  // cannot join the closing codes a line gets and leave an attribute on for the rest of a
  // document.
  if (endsInLoneBackslash(citation)) citation.remove_suffix(1);
  std::string rest(citation);  // what is still to cut, with reopened attributes in front
  std::string line;
  std::size_t pos = 0;
  std::size_t reopened = 0;  // how many characters at pos are codes the previous line reopened
  bool firstLine = true;

  while (pos < rest.size()) {
    // A hanging indent wider than the line leaves no room; one character a line still gets
    // through.
    const long width = std::max(1, firstLine ? firstWidth : laterWidth);
    firstLine = false;

    // Codes take no room on the line, except "\\", which counts as two characters. A break
    // character needs two characters of text before it on the line, so that every line carries
    // text and the cutting always moves on.
    std::size_t q = pos;
    long count = 0;
    std::size_t firstText = std::string::npos;  // the end of the line's first character of text
    std::size_t lastBreak = std::string::npos;
    while (q < rest.size() && count < width) {
      if (rest[q] == '\\') {
        if (rest[q + 1] == '/') break;
        if (rest[q + 1] == '\\') {
          count += 2;
          if (firstText == std::string::npos) firstText = q + 2;
        }
        q += 2;
        continue;
      }
      if (isBreakCharacter(rest[q]) && count >= 2) lastBreak = q;
      ++count;
      ++q;
      if (firstText == std::string::npos) firstText = q;
    }
    // Codes right after the last character that fits belong to its line: closing codes there
    // would otherwise make a line of their own, without any text.
    if (count >= width) q = afterCodes(rest, q);

    bool hasBreak = false;
    char breakCharacter = ' ';
    std::size_t next;
    if (q >= rest.size()) {
      line.assign(rest, pos, std::string::npos);
      next = rest.size();
    } else if (isLineBreakAt(rest, q)) {
      line.assign(rest, pos, q - pos);
      hasBreak = true;
      next = q + 2;
    } else {
      // A hyphen or semicolon is part of the text (Hypoxia-inducible, 1994;269): it ends its
      // line instead of vanishing at the cut as a space does. One just past the width would make
      // the line too long, so an earlier break is taken then, if there is one.
      std::size_t k = isBreakCharacter(rest[q]) && count >= 2 ? q : lastBreak;
      if (k == q && rest[q] != ' ' && lastBreak != std::string::npos) k = lastBreak;
      if (k != std::string::npos && rest[k] == ' ') {
        line.assign(rest, pos, k - pos);
        hasBreak = true;
        next = k + 1;
      } else if (k != std::string::npos) {
        bool fits = k < q;
        line.assign(rest, pos, k - pos + (fits ? 1 : 0));
        next = fits ? k + 1 : k;
      } else {
        // No place to break: cut after width characters of the text (the codes reopened in
        // front of it take none of them), never between a backslash and the character it goes
        // with, and never before the first character of text.
        const std::size_t textStart = pos + reopened;
        std::size_t cut = std::min(rest.size(), textStart + static_cast<std::size_t>(width));
        std::size_t i = pos;
        while (i < cut) i += rest[i] == '\\' ? 2 : 1;
        cut = std::clamp(i, firstText, q);
        if (afterCodes(rest, cut) == q) cut = q;
        line.assign(rest, pos, cut - pos);
        next = cut;
      }
    }

    // Close what the line leaves open; the next line opens it again.
    std::array<bool, kAttributeKinds> open{};
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 >= line.size()) continue;
      int kind = attributeOfCode(line[++i]);
      if (kind >= 0) open[kind] = !open[kind];
    }
    std::string reopen;
    bool closing = false;
    for (int kind = 0; kind < kAttributeKinds; ++kind) {
      if (!open[kind]) continue;
      if (!closing && hasBreak) line += breakCharacter;
      closing = true;
      line += '\\';
      line += kAttributeCodes[kind];
      reopen.insert(reopen.begin(), kAttributeCodes[kind]);
      reopen.insert(reopen.begin(), '\\');
    }

    outputLine(line);
    countLine();

    if (!reopen.empty() && next < rest.size()) {
      rest.replace(0, next, reopen);
      pos = 0;
      reopened = reopen.size();
    } else {
      pos = next;
      reopened = 0;
    }
  }
}

void FormattingEngine::outputLine(std::string_view line) {
  for (OutputDestination* d : destinations_) d->beginLine();
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    if (end <= runStart) return;
    std::string_view run = line.substr(runStart, end - runStart);
    for (OutputDestination* d : destinations_) d->writeRun(run);
  };
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '\\') {
      ++i;
      continue;
    }
    flushRun(i);
    if (i + 1 < line.size()) {
      int kind = attributeOfCode(line[i + 1]);
      if (kind >= 0) {
        for (OutputDestination* d : destinations_) {
          d->toggleAttribute(static_cast<AttributeKind>(kind));
        }
      }
    }
    i += 2;
    runStart = std::min(i, line.size());
  }
  flushRun(line.size());
  for (OutputDestination* d : destinations_) d->endLine();
}

void FormattingEngine::countLine() {
  const int linesPerPage = state_.currentLayout.linesPerPage();
  if (linesPerPage <= 0) return;
  if (++state_.lineCount > linesPerPage) beginPage(++state_.pageNumber);
}

void FormattingEngine::beginPage(int pageNumber) {
  // The page header and, on the first page, the bibliography's title take three lines each.
  state_.lineCount = 0;
  if (!state_.currentLayout.pageHeader().empty()) state_.lineCount += 3;
  if (pageNumber == 1) state_.lineCount += 3;
  for (OutputDestination* d : destinations_) d->beginPage(pageNumber);
}

}  // namespace quorvex
