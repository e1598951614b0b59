/*
 * Takes printed help apart into structures for the manual pages and the shell completion.
 * readOverview cuts the program's overview by its line layout and gives an empty Overview as soon
 * as a needed part is not found. readCommand starts from the option table, reads the synopsis word
 * by word for placeholders and arguments, and turns to the help text for option placeholders the
 * synopsis leaves out. What a shell can offer for a placeholder comes first from its spelling and
 * then from a number range in the help. Nothing is kept between calls.
 */
#include "HelpText.h"

#include <cctype>
#include <sstream>

namespace quorvex::manuals {
namespace {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "0 success, 1 the operation failed (...),\n2 the command line is wrong." as its statuses.
std::vector<Overview::ExitStatus> readExitStatuses(std::string_view text) {
  // The list may be wrapped over lines; with the breaks made spaces, a ", 2 " across a break is
  // found like the rest.
  std::string rest = squeezeSpaces(text);
  if (!rest.empty() && rest.back() == '.') rest.pop_back();
  std::vector<Overview::ExitStatus> statuses;
  std::size_t at = 0;
  while (at < rest.size()) {
    std::size_t space = rest.find(' ', at);
    // One entry without a leading number voids the whole list, and readOverview then gives up the
    // overview.
    if (space == std::string::npos || !isDigits(std::string_view(rest).substr(at, space - at))) {
      return {};
    }
    // The meaning runs to the next ", N " or to the end.
    std::size_t end = space;
    for (;;) {
      // A comma inside a meaning does not end it when no number follows. In "0 success, 1 failed,
      // badly, 2 wrong" the first search stops at 9, where "1" follows, so "success" is cut from 2
      // to 9; the comma before "badly" is passed over, and status 1 means "failed, badly".
      end = rest.find(", ", end + 1);
      if (end == std::string::npos) break;
      std::size_t next = rest.find(' ', end + 2);
      if (next != std::string::npos &&
          isDigits(std::string_view(rest).substr(end + 2, next - end - 2))) {
        break;
      }
    }
    statuses.push_back({rest.substr(at, space - at),
                        rest.substr(space + 1, (end == std::string::npos ? rest.size() : end) -
                                                   space - 1)});
    at = end == std::string::npos ? rest.size() : end + 2;
  }
  return statuses;
}

// What a shell offers for a placeholder, without its ranges (see rangeAfter).
Completion completionOf(const std::string& placeholder) {
  Completion completion;
  // The bar is tested first, so that a word list holding periods or digits is not taken for a file
  // name.
  if (placeholder.find('|') != std::string::npos) {
    completion.kind = Completion::Kind::Words;
    std::size_t start = 0;
    for (;;) {
      std::size_t bar = placeholder.find('|', start);
      completion.words.push_back(placeholder.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return completion;
  }
  // The stem ends at the first period and then loses its trailing digits, so that numbered
  // placeholders share one rule: "FILE2.RIS" gives the stem "FILE" and the extension "ris", and
  // "DB1" counts as "DB".
  std::string stem = placeholder;
  std::string extension;
  if (auto dot = placeholder.find('.'); dot != std::string::npos) {
    stem = placeholder.substr(0, dot);
    extension = placeholder.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
  if (stem == "DB" && extension.empty()) {
    completion.kind = Completion::Kind::Files;
    completion.extension = "qrv";
  } else if (stem == "CFG" && extension.empty()) {
    completion.kind = Completion::Kind::Files;
    completion.extension = "cfg";
  } else if (stem == "DIR" && extension.empty()) {
    completion.kind = Completion::Kind::Directories;
  } else if (stem == "FILE") {
    completion.kind = Completion::Kind::Files;
    completion.extension = extension;
  }
  return completion;
}

// The numbers of "PLACEHOLDER (FIRST-LAST)" in the help, where the word before the placeholder
// is `before` (an option), or, when `before` is empty, is not an option at all; none when the
// help gives no range.
std::vector<std::string> rangeAfter(const std::string& help, const std::string& before,
                                    const std::string& placeholder) {
  std::vector<std::string> words;
  std::istringstream in(help);
  for (std::string word; in >> word;) {
    while (!word.empty() && (word.front() == '[' || word.front() == '(' || word.front() == '\'')) {
      word.erase(0, 1);
    }
    words.push_back(word);
  }
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i] != placeholder) continue;
    const std::string& previous = words[i - 1];
    // Without an option to look for, a placeholder right behind one is that option's value and
    // says nothing of the argument. A failed test here or below moves on to the placeholder's next
    // occurrence.
    if (before.empty() ? previous.rfind("--", 0) == 0 : previous != before) continue;
    // The next word lost its parenthesis above: "1-30)", "1-30).", "1-30),".
    const std::string& range = words[i + 1];
    std::size_t dash = range.find('-');
    std::size_t close = range.find(')');
    if (dash == std::string::npos || close == std::string::npos || close < dash) continue;
    // For "1-30)." the dash is at 1 and the parenthesis at 4, so the numbers are "1" and, two
    // characters from 2, "30".
    std::string first = range.substr(0, dash);
    std::string last = range.substr(dash + 1, close - dash - 1);
    // Five digits at most keep std::stoi within an int.
    if (!isDigits(first) || !isDigits(last) || first.size() > 5 || last.size() > 5) continue;
    int from = std::stoi(first);
    int to = std::stoi(last);
    // Caps the list at 1001 words and drops ranges that run backwards.
    if (from > to || to - from > 1000) continue;
    std::vector<std::string> numbers;
    for (int n = from; n <= to; ++n) numbers.push_back(std::to_string(n));
    return numbers;
  }
  return {};
}

Completion completionIn(const std::string& help, const std::string& before,
                        const std::string& placeholder) {
  Completion completion = completionOf(placeholder);
  // The spelling wins over a range: DB stays a reference file whatever follows it. An empty
  // placeholder is kept out because a lone "(" in the help becomes an empty word, which it would
  // match.
  if (completion.kind == Completion::Kind::Nothing && !placeholder.empty()) {
    std::vector<std::string> numbers = rangeAfter(help, before, placeholder);
    if (!numbers.empty()) {
      completion.kind = Completion::Kind::Words;
      completion.words = std::move(numbers);
    }
  }
  return completion;
}

bool looksLikePlaceholder(std::string_view word) {
  if (word.empty()) return false;
  if (word.find('|') != std::string_view::npos) return word.front() != '-';
  if (!std::isupper(static_cast<unsigned char>(word.front()))) return false;
  for (char c : word) {
    if (!std::isupper(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '=') {
      return false;
    }
  }
  return true;
}

// The placeholder the help gives an option's value, "--journal T" (one space between them);
// empty when it gives none.
std::string placeholderInHelp(const std::string& help, const std::string& option) {
  const std::string needle = option + " ";
  for (std::size_t at = help.find(needle); at != std::string::npos;
       at = help.find(needle, at + 1)) {
    // The option must stand at the start of a word, behind white space or an opening mark, not in
    // the tail of a longer one.
    if (at > 0 && !std::isspace(static_cast<unsigned char>(help[at - 1])) &&
        help[at - 1] != '[' && help[at - 1] != '(' && help[at - 1] != '\'') {
      continue;
    }
    std::size_t start = at + needle.size();
    std::size_t end = start;
    while (end < help.size() && !std::isspace(static_cast<unsigned char>(help[end])) &&
           help[end] != ',' && help[end] != ';' && help[end] != ')' && help[end] != ']') {
      ++end;
    }
    std::string word = help.substr(start, end - start);
    // Two spaces after the option, as before a description in a column, leave the word empty, and
    // the search goes on.
    if (looksLikePlaceholder(word)) return word;
  }
  return {};
}

}  // namespace

std::string squeezeSpaces(std::string_view text) {
  std::string squeezed;
  bool space = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !squeezed.empty();
      continue;
    }
    if (space) squeezed += ' ';
    space = false;
    squeezed += c;
  }
  return squeezed;
}

Overview readOverview(std::string_view text) {
  Overview overview;
  std::vector<std::string> lines = splitLines(text);
  std::size_t i = 0;
  if (lines.empty()) return {};
  std::size_t dash = lines[0].find(" - ");
  if (dash == std::string::npos) return {};
  const std::string name = lines[0].substr(0, dash);
  overview.description = lines[0].substr(dash + 3);
  for (i = 1; i < lines.size() && trim(lines[i]).empty(); ++i) {
  }
  const std::string usage = "Usage: ";
  if (i == lines.size() || lines[i].rfind(usage, 0) != 0) return {};
  overview.usage.push_back(lines[i].substr(usage.size()));
  // Indented lines continue the usage. The blank test comes first, so that lines[i][0] exists.
  for (++i; i < lines.size() && !trim(lines[i]).empty() && lines[i][0] == ' '; ++i) {
    overview.usage.push_back(trim(lines[i]));
  }
  std::string paragraph;
  auto endParagraph = [&] {
    if (!paragraph.empty()) overview.paragraphs.push_back(paragraph);
    paragraph.clear();
  };
  for (; i < lines.size() && lines[i] != "Commands:"; ++i) {
    if (trim(lines[i]).empty()) {
      endParagraph();
    } else {
      // The indent and the line break are kept, since they tell tables from running text when the
      // page is laid out.
      paragraph += lines[i] + '\n';
    }
  }
  endParagraph();
  const std::string statusMark = "Exit status:";
  for (const std::string& each : overview.paragraphs) {
    if (std::size_t at = each.find(statusMark); at != std::string::npos) {
      overview.exitStatuses = readExitStatuses(std::string_view(each).substr(at + statusMark.size()));
    }
  }
  if (overview.exitStatuses.empty()) return {};
  overview.name = name;
  return overview;
}

CommandInfo readCommand(const CommandSpec& command) {
  CommandInfo info;
  info.name = command.name;
  info.summary = command.summary;
  std::ostringstream printed;
  printCommandHelp(command, printed);
  const std::string help = printed.str();
  const std::string squeezed = squeezeSpaces(help);

  for (const OptionSpec& spec : command.options) {
    info.options.push_back({spec.name, spec.takesValue, spec.repeatable, {}, {}});
  }
  // The pointer leads into info.options, which must not grow while it is used; the options are all
  // added above.
  auto optionNamed = [&info](const std::string& name) -> OptionInfo* {
    for (OptionInfo& option : info.options) {
      if (option.name == name) return &option;
    }
    return nullptr;
  };

  // The synopsis, word by word: options with their values, and the arguments in their order.
  struct Word {
    std::string text;
    bool bracketed;
  };
  std::vector<Word> words;
  int depth = 0;
  std::istringstream synopsis(command.synopsis);
  for (std::string raw; synopsis >> raw;) {
    while (!raw.empty() && (raw.front() == '[' || raw.front() == '(')) {
      ++depth;
      raw.erase(0, 1);
    }
    // Closing marks are counted now but taken off depth after the word is stored, so that the last
    // word in brackets still counts as inside: in "[--style N]" depth is 1 for both words and 0
    // afterwards.
    int closing = 0;
    while (!raw.empty() && (raw.back() == ']' || raw.back() == ')')) {
      ++closing;
      raw.pop_back();
    }
    if (!raw.empty() && raw != "|") words.push_back({raw, depth > 0});
    depth -= closing;
  }
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w].text;
    if (word.rfind("--", 0) == 0) {
      OptionInfo* option = optionNamed(word);
      // An option that takes a value by the table uses up the next word; behind an option without
      // one, that word counts as an argument.
      if (option && option->takesValue && w + 1 < words.size() &&
          words[w + 1].text.rfind("--", 0) != 0) {
        option->placeholder = words[++w].text;
      }
    } else if (word == "...") {
      if (!info.arguments.empty()) info.arguments.back().repeats = true;
    } else if (word != "OPTIONS" && word != "ARGUMENTS") {
      ArgumentInfo argument;
      argument.placeholder = word;
      argument.optional = words[w].bracketed;
      argument.value = completionIn(squeezed, "", word);
      info.arguments.push_back(argument);
    }
  }
  for (OptionInfo& option : info.options) {
    if (!option.takesValue) continue;
    // Searches the help as printed, because placeholderInHelp tells a value from a column of
    // descriptions by the number of spaces, which squeezed has lost. A placeholder from the
    // synopsis is kept.
    if (option.placeholder.empty()) option.placeholder = placeholderInHelp(help, option.name);
    option.value = completionIn(squeezed, option.name, option.placeholder);
  }
  return info;
}

}  // namespace quorvex::manuals
