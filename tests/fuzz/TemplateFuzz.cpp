// A format style's template and a reference's fields through the formatting engine to every
// destination: wrapped lines to the text file, and whole paragraphs to the event log, the text
// file and the word-processor file of WordPerfect, PC-Write and Word. Each run formats the
// reference twice, as a bibliography of two citations.
//
// Input: options #QF# connector #QF# template #QF# the fields T A J V G Y C E P K, one part each
// #QF# the bibliography title.
//   byte 0     hanging indent (signed)
//   word 1     line width (signed; below 1 no wrapping)
//   byte 3     addPeriods
//   word 4     quoteCharacter
//   byte 6     lines per page (signed)
//   bit 56     a page header
//   bit 57     all three heads empty (the built-in template)
//   byte 8     the first citation number, less one
//   word 9     the reference's number
// The program's edges refuse control characters in fields and titles; they are dropped here too.
//
// Properties: every line switches off what it switched on; a wrapped line is no wider than the
// width; no text is lost or made up on the way (what every destination shows is the citation's
// text less its codes and the spaces at the line breaks); a page holds no more lines than it
// has room for; the text file is the log's text; each word-processor file is well formed in its
// own codes and holds the same text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/CodePage.h"
#include "core/FieldText.h"
#include "format/EventLog.h"
#include "format/FormattingEngine.h"
#include "io/OutputFile.h"
#include "output/TextFileDestination.h"
#include "output/WordProcessorFile.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;

namespace {

constexpr std::string_view kWriteRun = "writeRun ";
constexpr std::string_view kBeginPage = "beginPage ";

// What a field may hold: the text without its control characters, cut to the most it takes.
std::string printable(std::string_view text, std::size_t most) {
  std::string out;
  for (char c : text) {
    if (out.size() == most) break;
    if (!isControlCharacter(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// Text compared without the spaces and line ends that the cutting into lines takes or adds.
std::string withoutSpaces(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
             text.end());
  return text;
}

// The text of a citation as the output shows it: every backslash and the character after it are
// codes, and a backslash at the very end is nothing.
std::string textOfCitation(std::string_view citation) {
  std::string out;
  for (std::size_t i = 0; i < citation.size(); ++i) {
    if (citation[i] == '\\') {
      ++i;
      continue;
    }
    out += citation[i];
  }
  return out;
}

struct Setting {
  int firstWidth = 0, laterWidth = 0;
  int linesPerPage = 0;
  bool pageHeader = false;
};

// Checks the events of one citation; pageLines carries the lines of the current page from one
// citation to the next. Gives the citation's text as the log shows it.
std::string checkEvents(const std::vector<std::string>& events, const Setting& setting,
                        bool wrapped, int& page, int& pageLines, std::size_t citationSize) {
  std::string text;
  bool inLine = false;
  std::array<int, kAttributeKinds> toggles{};
  std::size_t width = 0;
  int lines = 0;
  for (const std::string& event : events) {
    if (event.rfind(kBeginPage, 0) == 0) {
      FUZZ_CHECK(!inLine);
      FUZZ_CHECK(std::stoi(event.substr(kBeginPage.size())) == page + 1);
      if (setting.linesPerPage > 0 && page >= 1) {
        const int start = (setting.pageHeader ? 3 : 0) + (page == 1 ? 3 : 0);
        FUZZ_CHECK(pageLines <= std::max(1, setting.linesPerPage - start + 1));
      }
      ++page;
      pageLines = 0;
    } else if (event == "beginLine") {
      FUZZ_CHECK(!inLine);
      inLine = true;
      toggles.fill(0);
      width = 0;
    } else if (event == "endLine") {
      FUZZ_CHECK(inLine);
      inLine = false;
      for (int n : toggles) FUZZ_CHECK(n % 2 == 0);
      if (wrapped) {
        const auto most = static_cast<std::size_t>(
            std::max(1, lines == 0 ? setting.firstWidth : setting.laterWidth));
        // A space at the break stays at the end of a line that closes attributes.
        FUZZ_CHECK(width <= most || (width == most + 1 && !text.empty() && text.back() == ' '));
      }
      text += '\n';
      ++lines;
      ++pageLines;
    } else if (event.rfind(kWriteRun, 0) == 0) {
      FUZZ_CHECK(inLine);
      FUZZ_CHECK(event.size() > kWriteRun.size());
      FUZZ_CHECK(event.find('\\') == std::string::npos);  // codes never reach a destination
      text.append(event, kWriteRun.size());
      width += event.size() - kWriteRun.size();
    } else {
      FUZZ_CHECK(inLine);
      bool known = false;
      for (int kind = 0; kind < kAttributeKinds; ++kind) {
        if (event == "toggleAttribute " + std::string(attributeName(AttributeKind(kind)))) {
          ++toggles[static_cast<std::size_t>(kind)];
          known = true;
        }
      }
      FUZZ_CHECK(known);
    }
  }
  FUZZ_CHECK(!inLine);
  FUZZ_CHECK(static_cast<std::size_t>(lines) <= citationSize + 1);
  return text;
}

std::string fileText(const test::MemFileSystem& files, const std::string& name) {
  const auto bytes = files.bytes(name);
  return {bytes.begin(), bytes.end()};
}

std::string withCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What a word-processor file shows as text, built from the events: each page's title and three
// line feeds, each run in the DOS character set (as it is read), each line's end. In a WordPerfect file every
// character from 0x80 up is a WordPerfect character of its own, shown here as 0x80 (but for the
// broken bar, which WordPerfect lacks: it becomes a plain bar).
std::string expectedDocumentText(const std::vector<std::string>& events, std::string_view title,
                                 bool wordPerfect) {
  auto oem = [&](std::string_view ansi) {
    if (!wordPerfect) return ansiToReadableOem(ansi);
    std::string out(ansi);
    for (char& c : out) {
      if (c == '\xA6')
        c = '|';
      else if (static_cast<unsigned char>(c) >= 0x80)
        c = '\x80';
    }
    return out;
  };
  std::string out;
  for (const std::string& event : events) {
    if (event.rfind(kBeginPage, 0) == 0) out += oem(title) + "\n\n\n";
    if (event.rfind(kWriteRun, 0) == 0)
      out += oem(std::string_view(event).substr(kWriteRun.size()));
    if (event == "endLine") out += '\n';
  }
  return out;
}

// Reads a WordPerfect 5.x document as this program writes one: the prefix, then text, hard
// returns, hard spaces, soft hyphens, extended characters and the attribute, centring and indent
// functions. Every attribute
// switched on is switched off before the hard return. Gives the text.
std::string wordPerfectText(std::string_view file, const WordProcessorProfile& profile) {
  FUZZ_CHECK(file.substr(0, profile.prefix.size()) == profile.prefix);
  std::string text;
  std::array<bool, 256> on{};
  const std::string_view functions[] = {profile.centre, profile.endCentre, profile.indent,
                                        profile.endIndent};
  std::size_t i = profile.prefix.size();
  while (i < file.size()) {
    auto byte = static_cast<unsigned char>(file[i]);
    if (byte == 0x0A) {
      for (bool b : on) FUZZ_CHECK(!b);
      text += '\n';
      ++i;
      continue;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      text += file[i++];
      continue;
    }
    if (byte == 0xA0 || byte == 0xAC) {  // a hard space, a soft hyphen
      text += '\x80';
      ++i;
      continue;
    }
    // C0 number set C0: an extended character.
    if (byte == 0xC0 && i + 3 < file.size() && static_cast<unsigned char>(file[i + 3]) == 0xC0) {
      FUZZ_CHECK(static_cast<unsigned char>(file[i + 2]) <= 12);  // a character set
      text += '\x80';
      i += 4;
      continue;
    }
    // C3 n C3 switches attribute n on, C4 n C4 off.
    if ((byte == 0xC3 || byte == 0xC4) && i + 2 < file.size() &&
        static_cast<unsigned char>(file[i + 2]) == byte) {
      auto attribute = static_cast<unsigned char>(file[i + 1]);
      FUZZ_CHECK(attribute == 2 || attribute == 5 || attribute == 6 || attribute == 8 ||
                 attribute == 12 || attribute == 14);
      FUZZ_CHECK(on[attribute] == (byte == 0xC4));
      on[attribute] = byte == 0xC3;
      i += 3;
      continue;
    }
    bool known = false;
    for (std::string_view function : functions) {
      if (!function.empty() && file.substr(i, function.size()) == function) {
        i += function.size();
        known = true;
        break;
      }
    }
    FUZZ_CHECK(known);
  }
  for (bool b : on) FUZZ_CHECK(!b);
  return text;
}

// A PC-Write file: the prefix, then text in which one control byte switches each attribute on and
// off (every line switches it an even number of times), the heading's byte, and lines that end in
// 14 0D 0A. Gives the text.
std::string pcWriteText(std::string_view file) {
  const std::string_view prefix = "\x0D\x0D\x0A\x0C\x0F\x0D\x0D\x0A";
  FUZZ_CHECK(file.substr(0, prefix.size()) == prefix);
  std::string text;
  std::array<int, 32> switches{};
  for (std::size_t i = prefix.size(); i < file.size(); ++i) {
    auto byte = static_cast<unsigned char>(file[i]);
    if (byte >= 0x20 && byte != 0x7F) {
      text += file[i];
    } else if (byte == 0x0D) {
      FUZZ_CHECK(i + 1 < file.size() && file[i + 1] == '\x0A');
    } else if (byte == 0x0A) {
      FUZZ_CHECK(i > 0 && file[i - 1] == '\x0D');
      for (int n : switches) FUZZ_CHECK(n % 2 == 0);
      text += '\n';
    } else if (byte == 0x14) {
      FUZZ_CHECK(i + 1 < file.size() && file[i + 1] == '\x0D');
    } else {
      FUZZ_CHECK(byte == 0x02 || byte == 0x17 || byte == 0x15 || byte == 0x18 || byte == 0x19 ||
                 byte == 0x10);
      ++switches[byte];
    }
  }
  for (int n : switches) FUZZ_CHECK(n % 2 == 0);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 14);
  const fuzz::Options options(parts[0]);

  FormatState state;
  ReferenceRecord ref;
  const auto indent = static_cast<std::int8_t>(options.byte(0));
  state.currentStyle.setHangingIndent(indent);
  state.currentStyle.setAddPeriods(options.byte(3));
  // Any value, control characters too: the engine takes one of those for no replacement.
  state.options.setQuoteCharacter(options.word(4));
  if (!options.bit(57)) {
    const std::string connector = printable(parts[1], 10);
    const std::string text = printable(parts[2], 400);
    for (CitationType type : {CitationType::Journal, CitationType::Book, CitationType::Abstract}) {
      storeTemplate(state.currentStyle, type, connector, text);
    }
  }
  for (std::size_t i = 0; i < fieldLetters.size(); ++i) {
    const FieldInfo& field = kFields[i];
    FUZZ_CHECK(ref.setText(field.letter, printable(parts[3 + i], field.capacity - 1)));
  }
  const std::string title = printable(parts[13], 68);
  FUZZ_CHECK(state.currentLayout.setBibliographyTitle(title));
  if (options.bit(56)) state.currentLayout.setPageHeader("Page header");

  const int width = static_cast<std::int16_t>(options.word(1));
  state.currentLayout.setLineWidth(static_cast<std::int16_t>(width));
  const int linesPerPage = static_cast<std::int8_t>(options.byte(6));
  state.currentLayout.setLinesPerPage(static_cast<std::int16_t>(linesPerPage));

  ref.setText('N', std::to_string(options.word(9)));

  test::FakePlatform platform;
  FormattingEngine engine(state, platform);
  auto run = [&](OutputDestinations extra, bool paragraphs) {
    EventLog log(paragraphs);
    OutputDestinations destinations{&log};
    destinations.insert(destinations.end(), extra.begin(), extra.end());
    engine.setDestinations(destinations);
    Setting setting;
    setting.firstWidth = engine.lineWidth();
    setting.laterWidth = setting.firstWidth - state.currentStyle.hangingIndent();
    setting.linesPerPage = linesPerPage;
    setting.pageHeader = options.bit(56);
    FUZZ_CHECK(paragraphs || width < 1 || setting.firstWidth == width);

    state.citationNumber = 1 + options.byte(8);
    state.pageNumber = 1;
    std::vector<std::string> all;
    int page = 0, pageLines = 0;
    engine.beginPage(1);
    for (int citationNumber = 0; citationNumber < 2; ++citationNumber) {
      if (citationNumber == 1) {
        all.insert(all.end(), log.events.begin(), log.events.end());
        log.events.clear();
      }
      const std::string citation = engine.buildCitation(ref);
      engine.formatReference(ref);
      ++state.citationNumber;
      const std::string text =
          checkEvents(log.events, setting, !paragraphs, page, pageLines, citation.size());
      FUZZ_CHECK(withoutSpaces(text) == withoutSpaces(textOfCitation(citation)));
    }
    all.insert(all.end(), log.events.begin(), log.events.end());
    engine.setDestinations({});
    return all;
  };

  // Wrapped lines: the text file alone.
  {
    test::MemFileSystem files;
    std::string failure;
    auto file = openOutputFile(platform, files, "bib.txt", "text file", RunFiles(), 't', failure);
    FUZZ_CHECK(file != nullptr);
    TextFileDestination text(*file, false);
    const auto events = run({&text}, false);
    FUZZ_CHECK(file->close());
    EventLog log;
    log.events = events;
    FUZZ_CHECK(fileText(files, "bib.txt") == withCrLf(ansiToReadableOem(log.text())));
  }

  // Paragraphs: the text file beside the word-processor file of each word processor.
  for (std::uint8_t type : {WP_WORDPERFECT, WP_PCWRITE, WP_WORD}) {
    const WordProcessorProfile profile = *profileOf(type);
    test::MemFileSystem files;
    std::string failure;
    auto textFile =
        openOutputFile(platform, files, "bib.txt", "text file", RunFiles(), 't', failure);
    auto wpFile = openOutputFile(platform, files, "bib.wp", "word processor file", RunFiles(),
                                 profile.fileMode, failure);
    FUZZ_CHECK(textFile && wpFile);
    // The text file in UTF-8 beside Word's file, in code page 437 beside the others.
    const bool utf8 = type == WP_WORD;
    TextFileDestination text(*textFile, utf8);
    WordProcessorFile document(*wpFile, profile, type, state);
    document.writePrefix();
    const auto events = run({&text, &document}, true);
    FUZZ_CHECK(textFile->close() && wpFile->close());

    EventLog log;
    log.events = events;
    FUZZ_CHECK(fileText(files, "bib.txt") ==
               withCrLf(utf8 ? ansiToUtf8(log.text()) : ansiToReadableOem(log.text())));
    const std::string wp = fileText(files, "bib.wp");
    const std::string expected = expectedDocumentText(events, title, type == WP_WORDPERFECT);
    switch (type) {
      case WP_WORDPERFECT: FUZZ_CHECK(wordPerfectText(wp, profile) == expected); break;
      case WP_PCWRITE: FUZZ_CHECK(pcWriteText(wp) == expected); break;
      default: FUZZ_CHECK(wp == expected); break;
    }
  }
  return 0;
}
