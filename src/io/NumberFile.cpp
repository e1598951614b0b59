#include "io/NumberFile.h"

namespace quorvex {
std::uint16_t numberLineValue(std::string_view line) { return leadingNumber16(line); }

std::optional<std::uint16_t> NumberFile::readNumberLine() {
  std::string line;
  if (!readLine(line, kNumberLineMost + 1, reader_)) return std::nullopt;
  return numberLineValue(line);
}

std::optional<NumberFile> openNumberFile(Platform& platform, FileSystem& fileSystem,
                                         std::string_view name) {
  // Read only: the program never writes a number file, and a read-only one must still do.
  std::unique_ptr<File> file =
      fileSystem.exists(name) ? fileSystem.open(name, OpenMode::Read) : nullptr;
  if (!file) {
    platform.message("Number file not found", name);
    return std::nullopt;
  }
  return NumberFile(std::move(file));
}

}  // namespace quorvex
