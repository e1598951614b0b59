// qrvex init, config show, config set, style show and style set: making a library folder with
// the bundled configuration, and reading and changing a configuration file's settings and
// styles.
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>

#include "cli/CliDatabase.h"
#include "cli/Json.h"
#include "core/CodePage.h"
#include "core/FieldText.h"
#include "format/BundledDefaults.h"
#include "format/Configuration.h"
#include "format/DemoLibrary.h"
#include "format/CslStyleImport.h"
#include "format/StyleEditor.h"

namespace quorvex {
namespace {

// The options of the options block that `config set` changes, with their ranges. quoteCharacter,
// wordProcessor and textEncoding have their own parsing.
struct OptionSetting {
  // Compared letter for letter with the NAME of config set, and printed as the key by config show,
  // in the text and in the JSON form.
  std::string_view name;
  // Pointers to the getter and the setter, so that one row serves both config show and config set
  // without a branch for each option.
  std::uint16_t (OptionsBlock::*get)() const;
  void (OptionsBlock::*set)(std::uint16_t);
  // Both ends belong to the range. assignSetting() hands them to parseNumber() and names them in
  // its message when a value is refused.
  std::uint16_t low, high;
  // False for an option that config show prints but config set refuses; its low and high are then
  // not looked at.
  bool settable;
};

// The order of the rows is the order in which config show prints them. A new settable row works in
// both commands at once, but kSettingsHelp lists names and ranges by hand and has to be changed
// with it.
const OptionSetting kOptionSettings[] = {
    {"beepOption", &OptionsBlock::beepOption, &OptionsBlock::setBeepOption, 0, 1, true},
    {"pageLayoutNumber", &OptionsBlock::pageLayoutNumber, &OptionsBlock::setPageLayoutNumber, 1, 5,
     true},
    {"textPageFormatting", &OptionsBlock::textPageFormatting, &OptionsBlock::setTextPageFormatting,
     0, 0, false},
    {"currentStyleNumber", &OptionsBlock::currentStyleNumber, &OptionsBlock::setCurrentStyleNumber,
     1, 30, true},
    {"legacyFlag", &OptionsBlock::legacyFlag, &OptionsBlock::setLegacyFlag, 0, 0, false},
    {"quoteCharacter", &OptionsBlock::quoteCharacter, &OptionsBlock::setQuoteCharacter, 1, 255,
     true},
    {"removeSubheadings", &OptionsBlock::removeSubheadings, &OptionsBlock::setRemoveSubheadings, 0,
     1, true},
    {"editBeforeImport", &OptionsBlock::editBeforeImport, &OptionsBlock::setEditBeforeImport, 0, 1,
     true},
    {"medlineVariant", &OptionsBlock::medlineVariant, &OptionsBlock::setMedlineVariant, 1, 4, true},
    {"exportRemoveCodes", &OptionsBlock::exportRemoveCodes, &OptionsBlock::setExportRemoveCodes, 0,
     1, true},
    {"exportKeywordsAllCaps", &OptionsBlock::exportKeywordsAllCaps,
     &OptionsBlock::setExportKeywordsAllCaps, 0, 1, true},
};

// The index is the number the options block stores, so the order must stay. wordProcessorName()
// and assignSetting() both count to 4 on their own; a further name needs both changed.
constexpr std::string_view kWordProcessorNames[] = {"WordPerfect", "PC-Write", "Word", "Ami Pro"};

// The index is the sortOrder a style stores. The names must stay in lower case, because
// runStyleSet() lowers what the user typed and compares it with these as they stand.
// runStyleShow() and runStyleSet() both count to 4.
constexpr std::string_view kSortNames[] = {"input", "authors", "year", "journal"};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char comes first because a byte from 0x80 up is negative where char is
  // signed, and would reach ansiToLower() as a different number.
  for (char& c : out) c = static_cast<char>(ansiToLower(static_cast<unsigned char>(c)));
  return out;
}

// Takes decimal digits only, with low and high both allowed. The limit of five characters keeps
// the sum at 99999 or less, so it cannot overflow before the range is checked. With the range 1 to
// 30, "30" and "00030" give 30, while "31", "0", "-1", "" and "000030" give nullopt.
std::optional<unsigned> parseNumber(std::string_view text, unsigned low, unsigned high) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Tells UTF-8 by the bit patterns of its lead and continuation bytes. Plain ASCII and the empty
// text pass as well, and for them it makes no difference which way nameForTerminal() goes.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length of the sequence; 0 marks a byte that cannot
    // start one. In C3 A9, C3 >> 5 is 6, so two bytes are expected. A lone Windows-1252 E9 gives
    // E9 >> 4 = 14, which asks for three bytes, and at the end of a name it fails the size test.
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // Each continuation byte must start with the bits 10, which leaves 2 after the shift: A9 >>
      // 6 is 2, while an ASCII letter such as 61 gives 1.
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// A file name as the terminal shows it: names are the file system's own bytes, so UTF-8 on this
// system; a name written on Windows is taken as Windows-1252.
std::string nameForTerminal(std::string_view name) {
  return isUtf8(name) ? std::string(name) : ansiToUtf8(name);
}

std::string wordProcessorName(unsigned value) {
  // The number comes out of the file, so it can be one that has no name; the test keeps it from
  // indexing past the array.
  return value < 4 ? std::string(kWordProcessorNames[value]) : "unknown";
}

// Reads the general part of the file named by invocation.positional[0]; kExitOk when it was read.
int readGeneral(Invocation& invocation, Configuration& configuration) {
  // The configuration works on the same state object, so the path has to be there before the first
  // section is read.
  invocation.state.configPath = invocation.positional[0];
  // The number picks the part of the file: 0 is the general part, -1 down to -kPageLayouts are the
  // page layouts, and 1 to kStyleSlots the format styles. What is read lands in state.
  if (configuration.readConfigSection(0)) return kExitOk;
  // Looked at only once the read has failed. A style count that is too high gets its message here;
  // for other failures this function adds none of its own.
  if (invocation.state.styleCount > kStyleSlots) {
    return invocation.fail(invocation.state.configPath + " gives a style count of " +
                           std::to_string(invocation.state.styleCount) +
                           "; a configuration holds at most 30 styles");
  }
  return kExitFailed;  // the configuration has said why
}

// For a change: finds the file and reads its general part, then holds the file until the change
// is written and reads it again, so that a change another program makes in between is kept.
int readUnderLock(Invocation& invocation, Configuration& configuration) {
  if (int status = readGeneral(invocation, configuration); status != kExitOk) return status;
  if (!configuration.lockForUpdate()) return kExitFailed;
  // The second read replaces what the first put into state, so the caller changes and writes back
  // the values found while the file is held. A caller must therefore make its changes after this
  // function returns.
  return readGeneral(invocation, configuration);
}

// ---- qrvex init ----

int runInit(Invocation& invocation) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Made absolute because the name is stored in the configuration as the start-up directory and
  // must not depend on where the tool is run next. lexically_normal() drops "." and ".." by the
  // text alone: in /home/u, "x/../lib" becomes /home/u/lib.
  fs::path folder = fs::absolute(fs::path(invocation.positional[0]), error).lexically_normal();
  if (error) return invocation.fail("cannot make " + invocation.positional[0] + " absolute");
  std::string directory = folder.string();
  // A name typed as "lib/" keeps its slash through lexically_normal(), while "lib" has none. With
  // exactly one at the end, the file names can simply be appended below.
  if (directory.empty() || directory.back() != '/') directory += '/';
  // The length counts the final slash: /home/u/lib/ is 12. A name as long as kDirectorySize itself
  // is refused too, so the longest one accepted is one character shorter, as the message says.
  if (directory.size() >= config_layout::kDirectorySize) {
    return invocation.fail("the folder " + directory + " is " + std::to_string(directory.size()) +
                           " characters long; a configuration's start-up directory holds at "
                           "most " +
                           std::to_string(config_layout::kDirectorySize - 1));
  }
  const std::string configPath = directory + "qrvex.cfg";
  const std::string libraryPath = directory + std::string(kDemoDatabaseName);
  std::string keyPath = libraryPath;
  // The key file has the name of the reference file with the last letter replaced: demo.Qrv goes
  // with demo.Qrk.
  keyPath.back() = 'k';

  FileSystem& files = invocation.io.fileSystem;
  if (!invocation.has("--force")) {
    // All three files are looked for before the folder is made or anything is written, so a
    // refusal leaves the disk as it was.
    for (const std::string& path : {configPath, libraryPath, keyPath}) {
      if (files.exists(path)) {
        return invocation.fail(path + " already exists; give --force to replace it");
      }
    }
  }
  // The file interface knows no folders; on the real disk the folder is made here.
  if (&files == &systemFileSystem()) {
    // Makes missing parent folders as well. A folder that is already there is no error, which is
    // what lets init work in an existing one.
    fs::create_directories(folder, error);
    if (error)
      return invocation.fail("cannot make the folder " + directory + ": " + error.message());
  }

  QuorvexState& state = invocation.state;
  if (!writeBundledConfiguration(state, invocation.platform, files, configPath, directory)) {
    return invocation.fail("cannot write " + configPath);
  }
  // Gives the number of references written, and a negative number on failure; it is printed below
  // as the size of the library.
  int written = writeDemoLibrary(invocation.platform, files, libraryPath);
  if (written < 0) return invocation.fail("cannot write the demo library " + libraryPath);
  invocation.io.out << "configuration: " << configPath << '\n'
                    << "library: " << libraryPath << " (" << written << " references)\n";
  return kExitOk;
}

// ---- qrvex config show ----

int runConfigShow(Invocation& invocation) {
  QuorvexState& state = invocation.state;
  Configuration configuration(state, invocation.platform, invocation.io.fileSystem);
  if (int status = readGeneral(invocation, configuration); status != kExitOk) return status;
  // Every layout is read before the first byte is printed, so that a section that cannot be read
  // does not leave half a JSON object on standard output.
  std::array<PageLayout, kPageLayouts> layouts;
  for (int k = 1; k <= kPageLayouts; ++k) {
    if (!configuration.readConfigSection(-k)) return kExitFailed;
    // Each read puts its layout into the same state.currentLayout, so it has to be copied out
    // before the next turn of the loop. Layouts count from 1 in the file and from 0 in the array.
    layouts[k - 1] = state.currentLayout;
  }
  const OptionsBlock& options = state.options;
  std::ostream& out = invocation.io.out;
  const bool json = invocation.has("--json");
  // Empty before the first item and ", " after it, so that no comma leads or trails. It is set
  // back to empty before each new list below.
  const char* separator = "";
  if (json) {
    out << "{\"configuration\": " << jsonString(nameForTerminal(state.configPath))
        << ", \"version\": " << configuration.version() << ", \"files\": {";
    for (const ConfigNameField& field : kConfigNameFields) {
      // field.member is a pointer to the state's member for this file name, so the loop prints the
      // names without knowing them one by one. They go through nameForTerminal() rather than
      // ansiToUtf8(), because a name that is already UTF-8 must not be converted a second time.
      out << separator << '"' << field.name
          << "\": " << jsonString(nameForTerminal(state.*field.member));
      separator = ", ";
    }
    out << "}, \"options\": {";
    separator = "";
    for (const OptionSetting& option : kOptionSettings) {
      out << separator << '"' << option.name << "\": " << (options.*option.get)();
      separator = ", ";
    }
    // These two are not in kOptionSettings and are added by hand, in the text form below as well.
    // unsigned() makes the value print as a number; a byte type sent to a stream would come out as
    // a character.
    out << ", \"wordProcessor\": " << unsigned(options.wordProcessor())
        << ", \"textEncoding\": " << options.textEncoding() << "}, \"layouts\": [";
    separator = "";
    for (const PageLayout& layout : layouts) {
      out << separator << "{\"layoutNumber\": " << layout.layoutNumber()
          << ", \"layoutName\": " << jsonString(ansiToUtf8(layout.layoutName()))
          << ", \"lineWidth\": " << layout.lineWidth()
          << ", \"linesPerPage\": " << layout.linesPerPage()
          << ", \"bibliographyTitle\": " << jsonString(ansiToUtf8(layout.bibliographyTitle()))
          << ", \"pageHeader\": " << jsonString(ansiToUtf8(layout.pageHeader())) << '}';
      separator = ", ";
    }
    out << "], \"styleCount\": " << state.styleCount << ", \"styleNames\": [";
    // Only the first styleCount names are shown. The count is within the slots here, because
    // readGeneral() has accepted the general part.
    for (int n = 0; n < state.styleCount; ++n) {
      out << (n ? ", " : "") << jsonString(ansiToUtf8(state.styleNames[n]));
    }
    out << "]}\n";
    return kExitOk;
  }
  out << "configuration: " << nameForTerminal(state.configPath) << '\n'
      << "version: " << configuration.version() << '\n';
  for (const ConfigNameField& field : kConfigNameFields) {
    out << field.name << ": " << nameForTerminal(state.*field.member) << '\n';
  }
  for (const OptionSetting& option : kOptionSettings) {
    out << option.name << ": " << (options.*option.get)() << '\n';
  }
  out << "wordProcessor: " << unsigned(options.wordProcessor()) << " ("
      << wordProcessorName(options.wordProcessor()) << ")\n"
      << "textEncoding: " << options.textEncoding() << " ("
      << textEncodingName(options.textEncoding()) << ")\n";
  for (const PageLayout& layout : layouts) {
    out << "layout " << layout.layoutNumber() << ": " << ansiToUtf8(layout.layoutName()) << '\n'
        << "  lineWidth: " << layout.lineWidth() << '\n'
        << "  linesPerPage: " << layout.linesPerPage() << '\n'
        << "  bibliographyTitle: " << ansiToUtf8(layout.bibliographyTitle()) << '\n'
        << "  pageHeader: " << ansiToUtf8(layout.pageHeader()) << '\n';
  }
  out << "styleCount: " << state.styleCount << '\n';
  for (int n = 0; n < state.styleCount; ++n) {
    // The array counts from 0 and the slots from 1, so the number printed is the one that style
    // show and style set take.
    out << "style " << n + 1 << ": " << ansiToUtf8(state.styleNames[n]) << '\n';
  }
  return kExitOk;
}

// ---- qrvex config set ----

// Reads one NAME=VALUE into state; kExitOk, or the status of the message given.
int assignSetting(Invocation& invocation, std::string_view name, std::string_view value) {
  // Changes only the state in memory. runConfigSet() writes the file after every assignment has
  // succeeded, so an error in the third NAME=VALUE also discards the first two.
  QuorvexState& state = invocation.state;
  for (const ConfigNameField& field : kConfigNameFields) {
    if (field.name != name) continue;
    // The value is checked before it is stored and is stored byte for byte, without conversion to
    // Windows-1252: file names keep the file system's own bytes.
    std::string problem = configNameProblem(field, value);
    if (!problem.empty()) return invocation.fail(problem + "; nothing was written");
    state.*field.member = std::string(value);
    return kExitOk;
  }
  if (name == "wordProcessor") {
    std::string wanted = lower(value);
    for (unsigned type = 0; type < 4; ++type) {
      std::string known = lower(kWordProcessorNames[type]);
      std::string squeezed;
      // Spaces and hyphens are dropped so that a name can be typed without quotes. For type 1 the
      // accepted forms are "1", "pc-write" and "pcwrite", for type 3 "3", "ami pro" and "amipro",
      // all in either case.
      for (char c : known) {
        if (c != ' ' && c != '-') squeezed += c;
      }
      if (wanted == std::to_string(type) || wanted == known || wanted == squeezed) {
        state.options.setWordProcessor(static_cast<std::uint8_t>(type));
        return kExitOk;
      }
    }
    return invocation.usage("wordProcessor is 0 WordPerfect, 1 PC-Write, 2 Word or 3 Ami Pro");
  }
  if (name == "textEncoding") {
    // The same parser that reads a character set elsewhere on the command line, so "437", "cp437",
    // "0", "utf-8", "utf8" and "1" all work here too.
    auto encoding = parseTextEncoding(value);
    if (!encoding) return invocation.usage("textEncoding is 437 or utf-8 (0 or 1)");
    state.options.setTextEncoding(*encoding);
    return kExitOk;
  }
  // Every path through this block returns, so the option's row in kOptionSettings, with its range
  // of 1 to 255, serves config show only. The value is tried as a code first and as a character
  // second: "39" and a typed apostrophe both store 39.
  if (name == "quoteCharacter") {
    // A control character would go into every citation that holds a double quote.
    if (auto number = parseNumber(value, 1, 255);
        number && !isControlCharacter(static_cast<unsigned char>(*number))) {
      state.options.setQuoteCharacter(static_cast<std::uint16_t>(*number));
      return kExitOk;
    }
    auto ansi = utf8ToAnsiExactly(value);
    // The character must be a single one after conversion, so an accented letter of two UTF-8
    // bytes counts as one. A lone digit is refused: "7" has just failed as the code of a control
    // character and must not turn into the character '7', code 55.
    if (ansi && ansi->size() == 1 && !(ansi->front() >= '0' && ansi->front() <= '9') &&
        !isControlCharacter(static_cast<unsigned char>(ansi->front()))) {
      // Cast to unsigned char before it widens. Where char is signed, the byte E9 is -23 and would
      // be stored as 65513 instead of 233.
      state.options.setQuoteCharacter(static_cast<unsigned char>(ansi->front()));
      return kExitOk;
    }
    return invocation.usage(
        "quoteCharacter is one printable character of Windows-1252 or its code 32-255 (34, the "
        "double quote, for none)");
  }
  for (const OptionSetting& option : kOptionSettings) {
    if (option.name != name) continue;
    if (!option.settable) {
      return invocation.usage(std::string(name) + " is kept as the file has it and not set here");
    }
    // For example medlineVariant=5 fails against the range 1 to 4 and gives the message
    // "medlineVariant is a number from 1 to 4".
    auto number = parseNumber(value, option.low, option.high);
    if (!number) {
      return invocation.usage(std::string(name) + " is a number from " +
                              std::to_string(option.low) + " to " + std::to_string(option.high));
    }
    (state.options.*option.set)(static_cast<std::uint16_t>(*number));
    return kExitOk;
  }
  // Reached only when neither the file names, the three options with their own parsing nor the
  // table know the name. Upper and lower case count, so "beepoption" ends here.
  return invocation.usage("unknown setting " + std::string(name) +
                          "; see 'qrvex config set --help'");
}

int runConfigSet(Invocation& invocation) {
  // Syntax first, so that a mistyped command touches nothing.
  std::vector<std::pair<std::string, std::string>> assignments;
  // Only the names, kept to find duplicates, and used again after the read to see whether one of
  // two particular file names was given.
  std::set<std::string> given;
  for (std::size_t i = 1; i < invocation.positional.size(); ++i) {
    const std::string& arg = invocation.positional[i];
    std::size_t eq = arg.find('=');
    // The first '=' divides the argument, so a value may hold more of them: "a=b=c" is the name
    // "a" with the value "b=c". "NAME=" gives an empty value, while "=x" has no name and is
    // refused.
    if (eq == std::string::npos || eq == 0) {
      return invocation.usage("'" + arg + "' is not of the form NAME=VALUE");
    }
    std::string name = arg.substr(0, eq);
    // insert() gives false when the name is there already. Without this, the later of two values
    // would win without a word.
    if (!given.insert(name).second) return invocation.usage(name + " is given twice");
    assignments.emplace_back(name, arg.substr(eq + 1));
  }

  QuorvexState& state = invocation.state;
  Configuration configuration(state, invocation.platform, invocation.io.fileSystem);
  if (int status = readUnderLock(invocation, configuration); status != kExitOk) return status;
  // The assignments wait until the general part has been read, because the read fills the same
  // members of state and would overwrite them. They are made in the order given.
  for (const auto& [name, value] : assignments) {
    if (int status = assignSetting(invocation, name, value); status != kExitOk) return status;
  }
  // The version is known only once the file has been read, so this check cannot stand with the
  // syntax checks. It comes before the write, since the conversion would empty the very names the
  // user has just set.
  if (configuration.version() < config_layout::kVersion20Below &&
      (given.count("manuscriptFileName") || given.count("wordProcessorFileName"))) {
    return invocation.fail(state.configPath +
                           " is a version 2.0 file, whose conversion empties "
                           "manuscriptFileName and wordProcessorFileName; convert it first with "
                           "'qrvex config set " +
                           state.configPath + " --yes', then set them");
  }
  // Runs with no NAME=VALUE at all too: the general part is then written back without a change by
  // this function, which is how 'qrvex config set CFG --yes' converts an old file.
  return configuration.writeConfigSection(0) ? kExitOk : kExitFailed;
}

// ---- qrvex style show and style set ----

struct TypeOptions {
  // The type as the template functions take it; templateOf() and storeTemplate() use it to pick
  // the part of the style to work on.
  CitationType type;
  std::string_view name;  // "journal"
  // The options of style set that change this type. The names must match those registered in
  // addConfigCommands(), or has() will not find them.
  std::string templateOption, connectorOption;
};

// runStyleSet() keeps its changes in an array of three with the same indexes, so the two must grow
// together. The order is also the order of output in style show.
const TypeOptions kTypeOptions[] = {
    {CitationType::Journal, "journal", "--journal", "--journal-connector"},
    {CitationType::Book, "book", "--book", "--book-connector"},
    {CitationType::Abstract, "abstract", "--abstract", "--abstract-connector"},
};

// Slots count from 1, as in the file's sections, so the result can go straight to
// readConfigSection().
std::optional<int> parseSlot(const std::string& text) {
  auto number = parseNumber(text, 1, kStyleSlots);
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

int runStyleShow(Invocation& invocation) {
  auto slot = parseSlot(invocation.positional[1]);
  if (!slot) return invocation.usage("'" + invocation.positional[1] + "' is not a slot 1-30");
  QuorvexState& state = invocation.state;
  // Set here because this command skips readGeneral(): it needs one style slot and neither the
  // file names nor the style count.
  state.configPath = invocation.positional[0];
  Configuration configuration(state, invocation.platform, invocation.io.fileSystem);
  if (!configuration.readConfigSection(*slot)) return kExitFailed;
  const FormatStyle& style = state.currentStyle;
  std::ostream& out = invocation.io.out;
  // The number comes out of the file, so it is checked before it indexes kSortNames; one that has
  // no name is shown with "unknown" beside it.
  const unsigned sort = style.sortOrder();
  const std::string sortName = sort < 4 ? std::string(kSortNames[sort]) : "unknown";
  // Every value but 1 is worded as author and year; the number itself is printed beside the words
  // in both forms of output.
  const std::string modeName = style.citationMode() == 1 ? "sequential numbers" : "author and year";
  if (invocation.has("--json")) {
    out << "{\"slot\": " << *slot
        << ", \"styleName\": " << jsonString(ansiToUtf8(style.styleName()))
        << ", \"styleNumber\": " << style.styleNumber()
        << ", \"hangingIndent\": " << int(style.hangingIndent())
        << ", \"addPeriods\": " << unsigned(style.addPeriods()) << ", \"sortOrder\": " << sort
        << ", \"citationMode\": " << unsigned(style.citationMode());
    for (const TypeOptions& type : kTypeOptions) {
      // templateOf() gives the text as the slot keeps it, which can be shorter than what was once
      // given to style set.
      StyleTemplate kept = templateOf(style, type.type);
      out << ", \"" << type.name << "\": {\"connector\": " << jsonString(ansiToUtf8(kept.connector))
          << ", \"template\": " << jsonString(ansiToUtf8(kept.text)) << '}';
    }
    out << ", \"comments\": " << jsonString(ansiToUtf8(styleComments(style))) << "}\n";
    return kExitOk;
  }
  out << "slot: " << *slot << '\n'
      << "styleName: " << ansiToUtf8(style.styleName()) << '\n'
      << "styleNumber: " << style.styleNumber() << '\n'
      << "hangingIndent: " << int(style.hangingIndent()) << '\n'
      << "addPeriods: " << unsigned(style.addPeriods()) << '\n'
      << "sortOrder: " << sort << " (" << sortName << ")\n"
      << "citationMode: " << unsigned(style.citationMode()) << " (" << modeName << ")\n";
  for (const TypeOptions& type : kTypeOptions) {
    StyleTemplate kept = templateOf(style, type.type);
    out << type.name << " connector: " << ansiToUtf8(kept.connector) << '\n'
        << type.name << " template: " << ansiToUtf8(kept.text) << '\n';
  }
  out << "comments: " << ansiToUtf8(styleComments(style)) << '\n';
  return kExitOk;
}

// The Windows-1252 text of an option, or nullopt after saying why it cannot be stored.
std::optional<std::string> ansiOption(Invocation& invocation, const std::string& option,
                                      std::size_t most) {
  auto ansi = utf8ToAnsiExactly(invocation.value(option));
  if (!ansi) {
    invocation.fail(option +
                    " holds a character that Windows-1252 cannot hold; nothing was written");
    return std::nullopt;
  }
  // Counted after the conversion, in Windows-1252 characters of one byte each: an accented letter
  // counts once although it came as two bytes of UTF-8. kNoLimit is npos, the largest size there
  // is, so this test never holds for it.
  if (ansi->size() > most) {
    invocation.fail(option + " is " + std::to_string(ansi->size()) +
                    " characters long; it holds at most " + std::to_string(most) +
                    "; nothing was written");
    return std::nullopt;
  }
  return ansi;
}

int runStyleSet(Invocation& invocation) {
  auto slot = parseSlot(invocation.positional[1]);
  if (!slot) return invocation.usage("'" + invocation.positional[1] + "' is not a slot 1-30");

  // Every value is checked before the file is touched.
  std::optional<unsigned> sort, periods, indent, mode;
  if (invocation.has("--sort")) {
    std::string value = lower(invocation.value("--sort"));
    // Either the word or its number is taken: "--sort Year" and "--sort 2" both give 2. An empty
    // sort after the loop means that nothing matched.
    for (unsigned i = 0; i < 4; ++i) {
      if (value == kSortNames[i] || value == std::to_string(i)) sort = i;
    }
    if (!sort) return invocation.usage("--sort is 0 input, 1 authors, 2 year or 3 journal");
  }
  // The value is parsed inside the condition, and only when the option is there. Without the
  // option, periods stays empty, which further down means that the style keeps what it has; the
  // other options follow the same pattern.
  if (invocation.has("--periods") &&
      !(periods = parseNumber(invocation.value("--periods"), 0, 1))) {
    return invocation.usage("--periods is 0 or 1");
  }
  if (invocation.has("--indent")) {
    std::string value = invocation.value("--indent");
    // Only these two texts reach stoi(), so it cannot throw, and the result fits the signed byte
    // it is stored in.
    if (value == "0" || value == "10") indent = static_cast<unsigned>(std::stoi(value));
    if (!indent) return invocation.usage("--indent is 0 or 10");
  }
  if (invocation.has("--mode") && !(mode = parseNumber(invocation.value("--mode"), 0, 1))) {
    return invocation.usage("--mode is 0 (author and year) or 1 (sequential numbers)");
  }
  std::optional<std::string> name, comments;
  // The test asks whether the optional holds a text, not whether the text is empty. ansiOption()
  // has already printed the reason when it holds none, so only the status is returned.
  if (invocation.has("--name") && !(name = ansiOption(invocation, "--name", 40))) {
    return kExitFailed;
  }
  // The split keeps what fits and style show tells what that was; only a connector is too short
  // to cut silently.
  constexpr std::size_t kNoLimit = std::string::npos;
  if (invocation.has("--comments") &&
      !(comments = ansiOption(invocation, "--comments", kNoLimit))) {
    return kExitFailed;
  }
  struct TypeChange {
    std::optional<std::string> connector, text;
  };
  // One entry for each row of kTypeOptions, under the same index. Connector and text are kept
  // apart, because either can be given without the other.
  TypeChange changes[3];
  for (int i = 0; i < 3; ++i) {
    const TypeOptions& type = kTypeOptions[i];
    if (invocation.has(type.connectorOption) &&
        !(changes[i].connector = ansiOption(invocation, type.connectorOption, 10))) {
      return kExitFailed;
    }
    if (invocation.has(type.templateOption) &&
        !(changes[i].text = ansiOption(invocation, type.templateOption, kNoLimit))) {
      return kExitFailed;
    }
  }

  QuorvexState& state = invocation.state;
  Configuration configuration(state, invocation.platform, invocation.io.fileSystem);
  // The general part gives styleCount, which every style write stores again.
  if (int status = readUnderLock(invocation, configuration); status != kExitOk) return status;
  // Comes after the general part has been read under the lock, so the changes go on top of the
  // slot as it stands now and not as an earlier read found it.
  if (!configuration.readConfigSection(*slot)) return kExitFailed;
  // The changes are made on a copy and handed to saveStyleSlot() as a whole; state.currentStyle is
  // not edited in place.
  FormatStyle style = state.currentStyle;
  if (name) style.setStyleName(*name);
  if (sort) style.setSortOrder(static_cast<std::uint8_t>(*sort));
  if (periods) style.setAddPeriods(static_cast<std::uint8_t>(*periods));
  if (indent) style.setHangingIndent(static_cast<std::int8_t>(*indent));
  if (mode) style.setCitationMode(static_cast<std::uint8_t>(*mode));
  std::vector<std::string> notes;
  for (int i = 0; i < 3; ++i) {
    const TypeChange& change = changes[i];
    // A type for which nothing was given is skipped, so its template is not split and stored
    // again.
    if (!change.connector && !change.text) continue;
    const TypeOptions& type = kTypeOptions[i];
    // Connector and template are stored together, so the one that was not given is taken from the
    // slot. With only --book-connector "&", the connector becomes "&" and the text of the book
    // template is stored again as it was read.
    StyleTemplate before = templateOf(style, type.type);
    std::string connector = change.connector.value_or(before.connector);
    std::string text = change.text.value_or(before.text);
    storeTemplate(style, type.type, connector, text);
    // Read back to learn what the slot really holds. Any difference from what was handed in means
    // that something was dropped, and the note then quotes the stored form.
    StyleTemplate kept = templateOf(style, type.type);
    if (kept.connector != connector || kept.text != text) {
      notes.push_back("the " + std::string(type.name) +
                      " template does not fit its slot as given; it was stored as connector '" +
                      ansiToUtf8(kept.connector) + "' and template '" + ansiToUtf8(kept.text) +
                      "'");
    }
  }
  if (comments) {
    storeComments(style, *comments);
    // The same comparison after storing as for the templates: what comes back differs from what
    // went in when the comments did not fit.
    if (styleComments(style) != *comments) {
      notes.push_back("the comments do not fit; they were stored as '" +
                      ansiToUtf8(styleComments(style)) + "'");
    }
  }
  if (!saveStyleSlot(state, configuration, *slot, style)) return kExitFailed;
  // Printed only after the save has succeeded, since the notes say that something was stored. They
  // go to standard error and do not change the exit status.
  for (const std::string& note : notes)
    invocation.io.err << "qrvex style set: note: " << note << '\n';
  return kExitOk;
}

// ---- qrvex style import ----

int runStyleImport(Invocation& invocation) {
  auto slot = parseSlot(invocation.positional[1]);
  if (!slot) return invocation.usage("'" + invocation.positional[1] + "' is not a slot 1-30");
  std::optional<std::string> name;
  if (invocation.has("--name") && !(name = ansiOption(invocation, "--name", 40))) {
    return kExitFailed;
  }
  // The style is translated before the configuration is touched: a file that is no style
  // leaves the slot as it was.
  const std::string& file = invocation.positional[2];
  // An empty error means success. Otherwise the reason is printed behind the name of the file, and
  // the command ends before it has opened the configuration.
  CslImportResult imported = importCslStyleFile(file, invocation.io.fileSystem);
  if (!imported.error.empty()) return invocation.fail(file + ": " + imported.error);

  QuorvexState& state = invocation.state;
  Configuration configuration(state, invocation.platform, invocation.io.fileSystem);
  if (int status = readGeneral(invocation, configuration); status != kExitOk) return status;
  // The imported style replaces the whole slot. Unlike style set, nothing is read from the slot's
  // old content first.
  FormatStyle style = imported.style;
  // --name wins over the name the import gave the style, and its limit of 40 characters has been
  // checked above.
  if (name) style.setStyleName(*name);
  if (!saveStyleSlot(state, configuration, *slot, style)) return kExitFailed;
  invocation.io.out << "style " << *slot << ": " << ansiToUtf8(style.styleName()) << '\n';
  // The parent path is empty when no parent was read, and the line is then left out.
  if (!imported.parentPath.empty()) invocation.io.out << "parent: " << imported.parentPath << '\n';
  for (const CslImportNote& note : imported.notes) {
    invocation.io.out << "not carried: ";
    // A note without a place in the style file has no positive line number, and its text is then
    // printed alone.
    if (note.line > 0) invocation.io.out << "line " << note.line << ": ";
    invocation.io.out << note.text << '\n';
  }
  return kExitOk;
}

// Joined to the end of the help of config set. The names, ranges and lengths here are written by
// hand and must follow kOptionSettings and the parsing in assignSetting().
constexpr std::string_view kSettingsHelp =
    "File names (the file system's own bytes; the directory holds 68, the others 79):\n"
    "  startupDirectory startupDatabaseName manuscriptFileName textFileName\n"
    "  numberFileName wordProcessorFileName importFileName exportFileName\n"
    "Options:\n"
    "  beepOption 0|1            pageLayoutNumber 1-5      currentStyleNumber 1-30\n"
    "  quoteCharacter C or 32-255, a printable character (34, the double quote, means no\n"
    "                 replacement)\n"
    "  wordProcessor 0 WordPerfect, 1 PC-Write, 2 Word, 3 Ami Pro (number or name)\n"
    "  removeSubheadings 0|1     editBeforeImport 0|1      medlineVariant 1-4\n"
    "  exportRemoveCodes 0|1     exportKeywordsAllCaps 0|1\n"
    "  textEncoding 437|utf-8    the character set of a bibliography's text file: code\n"
    "                 page 437 (0, as DOS programs read it) or UTF-8 (1)\n";

}  // namespace

// The order of the push_back() calls is the order of the list. Each entry fills CommandSpec by
// position: name, synopsis, summary, help, options, least and greatest number of positional
// arguments, function. The functions index invocation.positional without looking at its size, so
// the least number must cover the highest index they use.
void addConfigCommands(std::vector<CommandSpec>& commands) {
  commands.push_back(
      {"init",
       "DIR [--force]",
       "make a library folder with the bundled configuration and a demo library",
       "Writes DIR/qrvex.cfg, a version 3.0 configuration with ten format styles\n"
       "(Vancouver, AMA, Nature, IEEE, APA, Harvard, Chicago, MLA and two listing\n"
       "styles), five page layouts and file names inside DIR, and the demo library\n"
       "DIR/demo.Qrv (with its key file DIR/demo.Qrk), the start-up database.\n"
       "DIR is made if it does not exist. Its absolute name, with a final '/', is the\n"
       "start-up directory and may be at most 68 characters long. Existing files are\n"
       "only replaced with --force. Prints the lines 'configuration: NAME' and\n"
       "'library: NAME (N references)'.\n",
       {{"--force"}},
       1,
       1,
       runInit});
  commands.push_back(
      {"config show",
       "CFG [--json]",
       "print the file names, options, page layouts and style names of a configuration",
       "Prints 'NAME: value' lines: the configuration's name and version, the eight\n"
       "file names, the options (wordProcessor and textEncoding with their names), each\n"
       "page layout with its lineWidth, linesPerPage, bibliographyTitle and pageHeader,\n"
       "styleCount, and the names of the first styleCount style slots. With --json, one\n"
       "JSON object.\n",
       {{"--json"}},
       1,
       1,
       runConfigShow});
  // CFG alone is enough, since a call without settings is the documented way to convert a file.
  // The -1 lets any number of NAME=VALUE follow.
  commands.push_back(
      {"config set",
       "CFG [NAME=VALUE ...] [--yes]",
       "change file names and options of a configuration",
       std::string("Reads the general part of CFG, changes the settings given and writes the\n"
                   "general part back; styles and page layouts are not touched. A value out of\n"
                   "range or too long is refused and nothing is written.\n"
                   "A version 2.0 file asks whether to convert it to version 3.0: --yes answers\n"
                   "Yes. The conversion empties manuscriptFileName and wordProcessorFileName, so\n"
                   "convert first ('qrvex config set CFG --yes'), then set those two.\n\n") +
           std::string(kSettingsHelp),
       {{"--yes"}},
       1,
       -1,
       runConfigSet});
  commands.push_back(
      {"style show",
       "CFG N [--json]",
       "print format style N (1-30) of a configuration",
       "Prints the style's name, number, hangingIndent, addPeriods, sortOrder,\n"
       "citationMode, the connector and template of the journal, book and abstract\n"
       "types as the slot keeps them, and the comments. With --json, one JSON object.\n",
       {{"--json"}},
       2,
       2,
       runStyleShow});
  // An option with true takes a value; --yes leaves it out and is a plain switch. Each name here
  // must be spelled as runStyleSet() and kTypeOptions spell it, or the value given would not be
  // found.
  commands.push_back(
      {"style set",
       "CFG N [OPTIONS]",
       "change format style N (1-30) of a configuration",
       "Reads style N, changes what is given and writes the slot back. A template\n"
       "is kept in a head (66 characters for the journal, 69 book, 65 abstract, the\n"
       "connector and a space included) and a tail of 76, split at a space; what\n"
       "does not fit is dropped, with a note on standard error, and 'qrvex style\n"
       "show' prints what was kept. The comments are kept in 65 and 76 characters.\n"
       "Options (each changes only what it names):\n"
       "  --journal T, --book T, --abstract T   the template of the type\n"
       "  --journal-connector C, --book-connector C, --abstract-connector C\n"
       "                 the word before the last author (and, &), at most 10\n"
       "  --comments T   free text for the user\n"
       "  --name T       at most 40 characters\n"
       "  --sort         0 input, 1 authors, 2 year, 3 journal (or those words)\n"
       "  --periods 1    a period after every initial of the authors\n"
       "  --indent 10    continuation lines indented by 10 characters\n"
       "  --mode         manuscript codes become 1 sequential numbers, 0 author and year\n"
       "  --yes          convert a version 2.0 file when asked\n"
       "Templates are in the code language: \\T title, \\A \\L \\F \\1 authors, \\J journal,\n"
       "\\V volume, \\Pa pages, \\Pu publisher, \\Y year, \\E editor, \\K keywords,\n"
       "\\N number, \\C type, \\# citation number, \\B \\_ \\~ \\^ \\S bold, underline,\n"
       "italic, superscript, subscript, \\/ line break, \\< lead-in ... \\> optional.\n"
       "Options in braces right after a code change how it is written:\n"
       "  names (\\A \\L \\F \\1, and \\E with a form letter A L F 1): 0 . s initials JA,\n"
       "    J.A., J. A.; h no hyphen in initials; v particles after the initials;\n"
       "    a n c comma before the last name always, never, from three names; N/M from\n"
       "    N names the first M and et al.; , a comma before et al.\n"
       "  \\Pa: e m 2 c a range in full, short, two digits, Chicago; d an en dash;\n"
       "    p the label p. or pp.   \\V: v the volume, i the issue of 269(14)\n"
       "  \\T \\J \\Pu \\K: t title case, s sentence case, u upper, l lower, f first\n"
       "    letter capital.   \\s{} after a name list: s when it holds two names or more.\n"
       "Example: \\L{sa} (\\Y). \\T. \\~\\J\\~\\<, \\V\\>\\<, \\Pa{ed}\\>.\\/\\/\n",
       {{"--name", true},
        {"--journal", true},
        {"--journal-connector", true},
        {"--book", true},
        {"--book-connector", true},
        {"--abstract", true},
        {"--abstract-connector", true},
        {"--sort", true},
        {"--periods", true},
        {"--indent", true},
        {"--mode", true},
        {"--comments", true},
        {"--yes"}},
       2,
       2,
       runStyleSet});
  // Exactly three arguments, because runStyleImport() reads the style file's name from
  // positional[2].
  commands.push_back(
      {"style import",
       "CFG N FILE.csl [--name T] [--yes]",
       "translate a CSL style into format style N (1-30) of a configuration",
       "Reads a style of the Citation Style Language (CSL 1.0, as Zotero, Mendeley and\n"
       "pandoc use) and writes its bibliography format into style N: the journal, book\n"
       "and abstract templates, the word before the last author, the sort order, the\n"
       "citation mode, the hanging indent and the periods after initials. Names\n"
       "(order, initials, et al., the comma before the last name), the year, titles\n"
       "and their case, the journal, volume, issue and pages, the editor and the\n"
       "publisher are carried over as template codes with options (\\L{s7/6},\n"
       "\\Pa{ed}, \\T{t}, ...; see 'qrvex style set --help'). A dependent style is\n"
       "read through its parent, which must lie beside it or in the folder above it.\n"
       "Prints 'style N: NAME', then one 'not carried:' line, with the line of the\n"
       "style, for each thing a template cannot say (DOI, URL, places, substitutes\n"
       "for missing authors, ...). --name gives the style another name (at most 40\n"
       "characters; the CSL title is cut to that). A file that is not a CSL style\n"
       "writes nothing. --yes converts a version 2.0 file when asked.\n",
       {{"--name", true}, {"--yes"}},
       3,
       3,
       runStyleImport});
}

}  // namespace quorvex
