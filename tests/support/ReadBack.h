// Reading WordPerfect documents back with libwpd's converters (Debian's libwpd-tools), the way a
// WordPerfect 5.x reader sees them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::test {

// What a command prints on standard output; nullopt when it cannot be run or fails.
inline std::optional<std::string> capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  int status = ::pclose(pipe.release());
  if (status != 0) return std::nullopt;
  return out;
}

// The class of the HTML's style sheet whose rule holds the property; empty when none does.
inline std::string classWith(const std::string& html, const std::string& property) {
  std::size_t at = html.find(property);
  if (at == std::string::npos) return {};
  std::size_t dot = html.rfind('.', html.rfind('{', at));
  std::size_t end = html.find_first_of(" {", dot);
  return html.substr(dot + 1, end - dot - 1);
}

inline std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text with every occurrence of each pair's first text replaced by its second, in turn.
inline std::string replacedAll(std::string text,
                               const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [what, with] : pairs) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
      text.replace(at, what.size(), with);
      at += with.size();
    }
  }
  return text;
}

inline bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quorvex::test
