// qrvex search: the references of a database that a search finds, as a search window lists them.
#include <ostream>

#include "cli/CliDatabase.h"
#include "core/CodePage.h"
#include "core/ReferenceList.h"
#include "io/NumberFile.h"
#include "search/CombineSearches.h"
#include "search/ReferenceSearch.h"

namespace quorvex {
namespace {

// The name must match exactly, lower case included; an unknown one gives nullopt, which runSearch
// turns into a usage message.
std::optional<int> parseField(const std::string& name) {
  // A field added here also needs its name in the usage message of runSearch and in the help text,
  // since both spell the list out.
  static const std::pair<const char*, int> kFields[] = {
      {"title", SEARCH_TITLE},      {"author", SEARCH_AUTHOR}, {"journal", SEARCH_JOURNAL},
      {"any", SEARCH_ANY_FIELD},    {"year", SEARCH_YEAR},     {"type", SEARCH_TYPE},
      {"keywords", SEARCH_KEYWORDS}};
  for (auto [text, field] : kFields) {
    if (name == text) return field;
  }
  return std::nullopt;
}

// Counted in Windows-1252 bytes, one a character, so it is checked after the conversion from
// UTF-8. The message in runSearch spells out 100 and has to change with it.
constexpr std::size_t kSearchTextMost = 100;

// Checks the options and the text before the database is opened, so that a mistyped command never
// touches it. An empty result ends with kExitFailed, which lets a script test for matches.
int runSearch(Invocation& invocation) {
  if (!invocation.has("--in")) return invocation.usage("--in is needed");
  if (!invocation.has("--text")) return invocation.usage("--text is needed");
  auto field = parseField(invocation.value("--in"));
  if (!field) {
    return invocation.usage("--in is one of title, author, journal, any, year, type, keywords");
  }
  auto text = utf8ToAnsiExactly(invocation.value("--text"));
  if (!text)
    return invocation.fail("the search text holds a character that Windows-1252 cannot hold");
  // An "é" is two bytes in the argument but one here, so 100 accented letters still pass.
  if (text->size() > kSearchTextMost) {
    return invocation.fail("the search text is longer than 100 characters");
  }
  auto database = openDatabase(invocation, invocation.positional[0], Access::Read);
  if (!database) return kExitFailed;

  QuorvexState& state = invocation.state;
  // The three settings go into the state before the window and the matcher are built from it.
  state.searchText = *text;
  state.searchField = *field;
  state.caseSensitive = invocation.has("--case");
  ReferenceList window(state, invocation.platform, *database);
  window.matchesTexts = SearchMatcher(state);
  std::ostream& out = invocation.io.out;
  const bool numbers = invocation.has("--numbers");
  {
    // The lines are printed once the fill is done; with --numbers they are not wanted at all.
    std::optional<LinePrinter> printer;
    if (numbers) {
      // An empty sink takes the lines, and no printer is made, so that only numbers reach the
      // output.
      window.lineSink = [](std::string_view) {};
    } else {
      printer.emplace(window, out);
    }
    // Fills the window's list; dbNums and listFilled are read only after this call. The printer's
    // life ends with the enclosing block, before anything below writes.
    window.ViewReferencesBy(CM_VIEWNUMBER, VR_SEARCH, true);
  }
  if (numbers) {
    for (const dbNumsClass& entry : *window.dbNums) out << entry.number << '\n';
  }
  // With --numbers an empty result writes nothing to the output, because the notice goes through
  // the platform.
  if (window.dbNums->empty()) {
    invocation.platform.message("No matching references were found.", "Search Results",
                                MessageIcon::Information);
    return kExitFailed;
  }
  // Matches alone are not enough: if listFilled is false the command fails, even though lines or
  // numbers were already written.
  return state.listFilled ? kExitOk : kExitFailed;
}

// A number file's numbers as a search window holds them: ascending, each once (0 names none).
std::optional<DbNums> readNumbers(Invocation& invocation, const std::string& path) {
  // An empty string means no problem was found; the check comes before the file is opened.
  if (std::string problem = specialFileProblem(invocation.io.fileSystem, path); !problem.empty()) {
    invocation.fail("the number file " + problem);
    return std::nullopt;
  }
  auto file = openNumberFile(invocation.platform, invocation.io.fileSystem, path);
  if (!file) return std::nullopt;
  DbNums numbers;
  // The loop tests whether a value came back, not the number itself, so a 0 does not end the
  // reading; it is dropped in the body.
  while (auto value = file->readNumberLine()) {
    if (*value != 0) numbers.add(*value);
  }
  return numbers;
}

// Both files are read completely before anything is printed, so a failure in the second leaves no
// partial output. Unlike runSearch, an empty result still counts as success.
int runCombine(Invocation& invocation) {
  static const std::pair<const char*, CombineOperation> kOperations[] = {
      {"and", COMBINE_AND}, {"or", COMBINE_OR}, {"butnot", COMBINE_BUT_NOT}};
  std::optional<CombineOperation> operation;
  for (auto [name, op] : kOperations) {
    if (invocation.positional[0] == name) operation = op;
  }
  if (!operation) return invocation.usage("the operation is one of and, or, butnot");
  auto first = readNumbers(invocation, invocation.positional[1]);
  if (!first) return kExitFailed;
  auto second = readNumbers(invocation, invocation.positional[2]);
  if (!second) return kExitFailed;
  DbNums result;
  // The order of the lists matters for butnot: 1, 2, 3 and then 2 leave 1 and 3, while the reverse
  // order leaves nothing.
  combineLists(*operation, *first, *second, result);
  for (const dbNumsClass& entry : result) invocation.io.out << entry.number << '\n';
  return kExitOk;
}

}  // namespace

void addSearchCommands(std::vector<CommandSpec>& commands) {
  // The options marked true are the ones whose value runSearch reads; the others are only tested
  // for presence.
  commands.push_back(
      {"search",
       "DB --in FIELD --text TEXT [--case] [--numbers]",
       "list the references whose field contains a text",
       "FIELD is one of\n"
       "  title, author, journal, keywords   the field contains TEXT\n"
       "  any       title, authors, journal, editor, publisher or keywords contains TEXT\n"
       "  year      with a hyphen, a range of years: 1990-1995, -1995 (up to 1995);\n"
       "            without one, the year contains TEXT\n"
       "  type      the citation type is TEXT's first letter (A abstract, B book, J journal)\n"
       "Upper and lower case match each other, accented letters included, unless --case.\n"
       "An empty TEXT finds every reference.\n"
       "Prints the matches as the lines of a search window, or with --numbers one number a\n"
       "line (a number file for 'qrvex bib --numbers'). Exit status 1 when nothing matches.\n",
       {{"--in", true}, {"--text", true}, {"--case"}, {"--numbers"}},
       1,
       1,
       runSearch});
  // The two threes match the operation and the two file names that runCombine takes from
  // positional[0] to positional[2].
  commands.push_back(
      {"combine",
       "and|or|butnot FILE1 FILE2",
       "combine two number files as two search windows are combined",
       "Reads two number files (one reference number a line, as 'qrvex search --numbers'\n"
       "writes them) and prints, one number a line in ascending order, the numbers\n"
       "  and     in both files\n"
       "  or      in either file\n"
       "  butnot  in FILE1 but not in FILE2\n"
       "Each number is printed once; lines without a number are skipped.\n",
       {},
       3,
       3,
       runCombine});
}

}  // namespace quorvex
