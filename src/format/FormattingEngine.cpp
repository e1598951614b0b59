#include "format/FormattingEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/FieldText.h"
#include "core/TextHelpers.h"
#include "format/AuthorList.h"
#include "format/FieldOptions.h"

namespace quorvex {
namespace {

constexpr char kQuote = '"';
constexpr std::array<char, kAttributeKinds> kAttributeCodes = {'_', 'B', '~', 'S', '^'};
// How many codes of a line are noted as the line is cut; a line with more is looked through.
constexpr std::size_t kPairsKept = 64;

bool isBreakCharacter(char c) { return c == ' ' || c == '-' || c == ';'; }

// The position of the last break character in [begin, end) of text; npos when there is none.
std::size_t lastBreakIn(std::string_view text, std::size_t begin, std::size_t end) {
#if defined(__SSE2__)
  if (text.size() >= 16) {
    // Sixteen at a time from the end back.
    const __m128i space = _mm_set1_epi8(' '), hyphen = _mm_set1_epi8('-'),
                  semicolon = _mm_set1_epi8(';');
    while (end > begin) {
      const std::size_t base = end >= 16 ? end - 16 : 0;
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base));
      const __m128i breaks =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, hyphen)),
                       _mm_cmpeq_epi8(chunk, semicolon));
      auto found = static_cast<unsigned>(_mm_movemask_epi8(breaks));
      if (end - base < 16) found &= (1u << (end - base)) - 1;
      if (base < begin) found &= ~((1u << (begin - base)) - 1);
      if (found) return base + 31 - static_cast<std::size_t>(std::countl_zero(found));
      end = base;
    }
    return std::string_view::npos;
  }
#endif
  for (std::size_t j = end; j > begin;) {
    if (isBreakCharacter(text[--j])) return j;
  }
  return std::string_view::npos;
}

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
  for (std::size_t i = findChar(text, 0, '\\'); i < text.size(); i = findChar(text, i + 2, '\\')) {
    if (i + 1 == text.size()) return true;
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

}  // namespace

FormattingEngine::FormattingEngine(FormatState& state, Platform& platform)
    : state_(state), platform_(platform) {}

void FormattingEngine::doActualFormatting(Database& database, unsigned n, ReferenceRecord& ref) {
  database.read(n, ref);
  formatReference(ref);
}

void FormattingEngine::formatReference(const ReferenceRecord& ref) {
  try {
    buildCitation(ref, citation_);
    layoutLines(citation_);
  } catch (const std::bad_alloc&) {
    platform_.message("Out of Memory in doActualFormatting", "Memory Error", MessageIcon::Stop);
  }
}

const StyleTemplate& FormattingEngine::templateFor(CitationType type) const {
  // A style's templates are joined from their stored parts once, not for every citation.
  const FormatStyle& style = state_.currentStyle;
  if (!templatesKnown_ || !(templatesOf_ == style)) {
    for (CitationType each : {CitationType::Abstract, CitationType::Book, CitationType::Journal}) {
      templates_[static_cast<std::size_t>(each)] = effectiveTemplate(style, each);
    }
    templatesOf_ = style;
    templatesKnown_ = true;
  }
  return templates_[static_cast<std::size_t>(type)];
}

std::string FormattingEngine::buildCitation(const ReferenceRecord& ref) const {
  std::string citation;
  buildCitation(ref, citation);
  return citation;
}

void FormattingEngine::buildCitation(const ReferenceRecord& ref, std::string& citation) const {
  const FormatStyle& style = state_.currentStyle;
  const StyleTemplate& chosen = templateFor(citationTypeOf(ref.text('C')));
  const std::string_view t = chosen.text;
  char connectorBuffer[32];
  connectorBuffer[0] = ' ';
  const std::size_t connectorLength = std::min(chosen.connector.size(), sizeof connectorBuffer - 1);
  chosen.connector.copy(connectorBuffer + 1, connectorLength);
  const std::string_view connector(connectorBuffer, connectorLength + 1);
  const char quote = quoteReplacement(state_.options);

  citation.clear();
  std::string_view leadIn;  // part of the template
  bool inSection = false;
  bool suppress = false;

  // A field's text, its double quotes replaced when the options say so.
  auto fieldText = [&](std::string_view stored) -> std::string_view {
    if (quote == '\0' || stored.find(kQuote) == std::string_view::npos) return stored;
    quoted_.assign(stored);
    std::replace(quoted_.begin(), quoted_.end(), kQuote, quote);
    return quoted_;
  };
  // Every non-empty field of a section brings the lead-in with it, even while the section is
  // suppressed; an empty one suppresses the literal text that follows it in the section.
  auto appendField = [&](std::string_view stored) {
    std::string_view text = fieldText(stored);
    if (text.empty()) {
      if (inSection) suppress = true;
      return;
    }
    citation += leadIn;
    citation += text;
  };
  // A field written as its code's options say: the options are read from the template after
  // position i, which moves past them.
  std::string_view lastNames;  // the name list "\s" looks at
  // A styled field that ends in a period takes the place of a period the template puts after
  // it: "et al." or the initials "J. A." before "." end in one period.
  auto collapsePeriod = [&](std::size_t sizeBefore, std::size_t& at) {
    if (citation.size() > sizeBefore && citation.back() == '.' && at + 1 < t.size() &&
        t[at + 1] == '.') {
      ++at;
    }
  };
  auto appendStyledField = [&](char code, std::string_view stored, std::string_view options) {
    std::string_view text = fieldText(stored);
    styled_.clear();
    switch (code) {
      case 'E':
        appendNameList(styled_, text, readNameListOptions('E', options), chosen.connector,
                       style.addPeriods());
        lastNames = stored;
        break;
      case 'V': {
        std::string_view part = options.find('i') != std::string_view::npos ? issuePart(text)
                                : options.find('v') != std::string_view::npos ? volumePart(text)
                                                                              : text;
        appendCased(styled_, part, options);
        if (options.find('d') != std::string_view::npos) {
          std::replace(styled_.begin(), styled_.end(), '-', '\x96');
        }
        break;
      }
      case 'G': appendPages(styled_, text, options); break;
      default: appendCased(styled_, text, options); break;
    }
    if (options.find_first_of("qQ") != std::string_view::npos) {
      makeQuotesTypographic(styled_, 0, options.find('Q') != std::string_view::npos);
    }
    appendField(styled_);
  };

  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\') {
      // Literal text up to the next code, at once.
      const std::size_t end = findChar(t, i, '\\');
      if (!suppress) citation.append(t.substr(i, end - i));
      i = end - 1;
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
        std::string_view authors = fieldText(ref.text('A'));
        CodeOptions options = codeOptionsAt(t, i + 1);
        if (options.length > 0) {
          const std::size_t before = citation.size();
          appendNameList(citation, authors, readNameListOptions(code, options.text),
                         chosen.connector, style.addPeriods());
          if (options.text.find_first_of("qQ") != std::string_view::npos) {
            makeQuotesTypographic(citation, before, options.text.find('Q') != std::string_view::npos);
          }
          i += options.length;
          collapsePeriod(before, i);
        } else {
          appendAuthors(citation, code, authors, connector, style.addPeriods(), authorScratch_);
        }
        lastNames = ref.text('A');
        if (authors.empty() && !leadIn.empty()) suppress = true;
        break;
      }
      case 's': {
        // "\s{}" is the plural of the label after a name list: "Ed\s{}." is "Ed." or "Eds.";
        // "\s" alone is the letter, as any other character after a backslash.
        CodeOptions options = codeOptionsAt(t, i + 1);
        if (options.length > 0) {
          i += options.length;
          if (!suppress && splitNames(lastNames).size() > 1) citation += 's';
        } else if (!suppress) {
          citation += 's';
        }
        break;
      }
      case '<': {
        std::size_t end = t.find('\\', i + 1);
        if (end == std::string_view::npos) end = t.size();
        std::size_t length = std::min(end - (i + 1), kLeadInMost);
        leadIn = t.substr(i + 1, length);
        inSection = true;
        i += length;
        break;
      }
      case '>':
        suppress = false;
        leadIn = {};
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
      case 'N': {
        CodeOptions options = codeOptionsAt(t, i + 1);
        if (options.length > 0 && code != 'N') {
          const std::size_t before = citation.size();
          appendStyledField(code, ref.text(code), options.text);
          i += options.length;
          collapsePeriod(before, i);
        } else {
          if (code == 'E') lastNames = ref.text('E');
          appendField(ref.text(code));
        }
        break;
      }
      case 'C': appendField(citationTypeName(ref.text('C'))); break;
      case 'P':
        if (i + 1 < t.size() && (t[i + 1] == 'a' || t[i + 1] == 'u')) {
          const char field = t[i + 1] == 'a' ? 'G' : 'P';
          ++i;
          CodeOptions options = codeOptionsAt(t, i + 1);
          if (options.length > 0) {
            const std::size_t before = citation.size();
            appendStyledField(field, ref.text(field), options.text);
            i += options.length;
            collapsePeriod(before, i);
          } else {
            appendField(ref.text(field));
          }
        } else if (!suppress) {
          citation += 'P';
        }
        break;
      default:
        if (!suppress) citation += code;
        break;
    }
  }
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
  // What is still to cut: the citation itself until a line leaves attributes open, then a copy
  // with the reopened attributes in front.
  std::string_view rest = citation;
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
    bool codes = false;  // whether a backslash lies in what the line may take
    // Where the codes in what the line may take begin, as they are passed, so that the line is
    // not looked through for them again; all of them while allPairs.
    std::array<std::size_t, kPairsKept> pairs;
    std::size_t pairCount = 0;
    bool allPairs = true;
    auto notePair = [&](std::size_t at) {
      if (pairCount < pairs.size()) {
        pairs[pairCount++] = at;
      } else {
        allPairs = false;
      }
    };
    // The line's last break character is wanted only when it is cut at the width: the stretches
    // of text it may lie in are noted and searched then, from the last one back.
    struct Stretch {
      std::size_t begin, end;  // the break may lie in [begin, end)
    };
    std::array<Stretch, 16> stretches;
    std::size_t stretchCount = 0;
    std::size_t foldedBreak = std::string::npos;  // the last break of stretches no longer noted
    auto lastNotedBreak = [&]() {
      for (std::size_t i = stretchCount; i > 0; --i) {
        const Stretch& stretch = stretches[i - 1];
        if (std::size_t j = lastBreakIn(rest, stretch.begin, stretch.end);
            j != std::string_view::npos) {
          return j;
        }
      }
      return std::string::npos;
    };
    while (q < rest.size() && count < width) {
      if (rest[q] == '\\') {
        codes = true;
        notePair(q);
        const char coded = q + 1 < rest.size() ? rest[q + 1] : '\0';
        if (coded == '/') break;
        if (coded == '\\') {
          count += 2;
          if (firstText == std::string::npos) firstText = q + 2;
        }
        q += 2;
        continue;
      }
      // A stretch of text up to the next backslash, as much of it as fits: its last break
      // character that has two counted characters before it is the line's last so far.
      // Only as far as the line can reach is looked at, not the whole of the rest.
      const std::size_t room = static_cast<std::size_t>(width - count);
      const std::string_view reach = rest.substr(0, std::min(rest.size(), q + room));
      const std::size_t take = findChar(reach, q, '\\') - q;
      const std::size_t lowest = q + static_cast<std::size_t>(count >= 2 ? 0 : 2 - count);
      if (stretchCount == stretches.size()) {
        if (std::size_t found = lastNotedBreak(); found != std::string::npos) {
          foldedBreak = found;
        }
        stretchCount = 0;
      }
      stretches[stretchCount++] = {lowest, q + take};
      if (firstText == std::string::npos) firstText = q + 1;
      count += static_cast<long>(take);
      q += take;
    }
    // Codes right after the last character that fits belong to its line: closing codes there
    // would otherwise make a line of their own, without any text.
    if (count >= width) {
      // As afterCodes() does, noting each.
      std::size_t after = q;
      while (after + 1 < rest.size() && rest[after] == '\\' && rest[after + 1] != '/' &&
             rest[after + 1] != '\\') {
        notePair(after);
        after += 2;
      }
      codes |= after != q;
      q = after;
    }

    bool hasBreak = false;
    constexpr char breakCharacter = ' ';
    std::size_t lineEnd;
    std::size_t next;
    if (q >= rest.size()) {
      lineEnd = rest.size();
      next = rest.size();
    } else if (isLineBreakAt(rest, q)) {
      lineEnd = q;
      hasBreak = true;
      next = q + 2;
    } else {
      // A hyphen or semicolon is part of the text (Hypoxia-inducible, 1994;269): it ends its
      // line instead of vanishing at the cut as a space does. One just past the width would make
      // the line too long, so an earlier break is taken then, if there is one.
      std::size_t lastBreak = lastNotedBreak();
      if (lastBreak == std::string::npos) lastBreak = foldedBreak;
      std::size_t k = isBreakCharacter(rest[q]) && count >= 2 ? q : lastBreak;
      if (k == q && rest[q] != ' ' && lastBreak != std::string::npos) k = lastBreak;
      if (k != std::string::npos && rest[k] == ' ') {
        lineEnd = k;
        hasBreak = true;
        next = k + 1;
      } else if (k != std::string::npos) {
        bool fits = k < q;
        lineEnd = k + (fits ? 1 : 0);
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
        lineEnd = cut;
        next = cut;
      }
    }
    std::string_view line = rest.substr(pos, lineEnd - pos);

    // The line's codes by their place in it, when all of them are known and none is cut off at
    // its end.
    std::array<std::size_t, kPairsKept + kAttributeKinds> lineCodes;
    std::size_t lineCodeCount = 0;
    bool codesKnown = allPairs;
    for (std::size_t k = 0; k < pairCount && codesKnown && pairs[k] < lineEnd; ++k) {
      if (pairs[k] + 1 >= lineEnd) codesKnown = false;
      lineCodes[lineCodeCount++] = pairs[k] - pos;
    }

    // Close what the line leaves open; the next line opens it again.
    std::array<bool, kAttributeKinds> open{};
    bool anyOpen = false;
    auto toggle = [&](char code) {
      int kind = attributeOfCode(code);
      if (kind >= 0) {
        open[kind] = !open[kind];
        anyOpen = true;
      }
    };
    if (codesKnown) {
      for (std::size_t k = 0; k < lineCodeCount; ++k) toggle(line[lineCodes[k] + 1]);
    } else if (codes) {
      for (std::size_t i = findChar(line, 0, '\\'); i + 1 < line.size();
           i = findChar(line, i + 1, '\\')) {
        toggle(line[++i]);
      }
    }
    char reopen[2 * kAttributeKinds];
    std::size_t reopenLength = 0;
    if (anyOpen && std::find(open.begin(), open.end(), true) != open.end()) {
      line_.assign(line);
      if (hasBreak) line_ += breakCharacter;
      for (int kind = kAttributeKinds - 1; kind >= 0; --kind) {
        if (!open[kind]) continue;
        reopen[reopenLength++] = '\\';
        reopen[reopenLength++] = kAttributeCodes[kind];
      }
      for (int kind = 0; kind < kAttributeKinds; ++kind) {
        if (!open[kind]) continue;
        lineCodes[lineCodeCount++] = line_.size();
        line_ += '\\';
        line_ += kAttributeCodes[kind];
      }
      line = line_;
    }

    if (codesKnown) {
      outputLine(line, std::span<const std::size_t>(lineCodes.data(), lineCodeCount));
    } else {
      outputLine(line);
    }
    countLine();

    if (reopenLength > 0 && next < rest.size()) {
      nextRest_.assign(reopen, reopenLength);
      nextRest_.append(rest.substr(next));
      rest_.swap(nextRest_);
      rest = rest_;
      pos = 0;
      reopened = reopenLength;
    } else {
      pos = next;
      reopened = 0;
    }
  }
}

void FormattingEngine::outputLine(std::string_view line, std::span<const std::size_t> codes) {
  for (OutputDestination* d : destinations_) d->beginLine();
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    if (end <= runStart) return;
    std::string_view run = line.substr(runStart, end - runStart);
    for (OutputDestination* d : destinations_) d->writeRun(run);
  };
  for (std::size_t i : codes) {
    flushRun(i);
    if (i + 1 < line.size()) {
      int kind = attributeOfCode(line[i + 1]);
      if (kind >= 0) {
        for (OutputDestination* d : destinations_) {
          d->toggleAttribute(static_cast<AttributeKind>(kind));
        }
      }
    }
    runStart = std::min(i + 2, line.size());
  }
  flushRun(line.size());
  for (OutputDestination* d : destinations_) d->endLine();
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
  while ((i = findChar(line, i, '\\')) < line.size()) {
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
