// Running another program from a test: what it prints, and whether it is there at all.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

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

// True when a program of that name is on the path.
inline bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace quorvex::test
