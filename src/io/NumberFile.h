// The number file: a text file that lists the references of a bibliography (or of an export),
// one reference number per line, in the order they are to be taken. The program only reads it.
//
// Each read takes at most 6 characters: a longer line is read as several lines. The value of a
// line is the decimal number at its start (blanks skipped, an optional sign, then digits up to
// the first other character; 0 when there are no digits), of which the low 16 bits are the
// reference number. Blank lines, comments and headers are lines of value 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/TextHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

inline constexpr std::size_t kNumberLineMost = 6;

class NumberFile {
 public:
  explicit NumberFile(std::unique_ptr<File> file) : reader_(std::move(file)) {}

  // The value of the next line; nullopt at the end of the file (or when it cannot be read on).
  std::optional<std::uint16_t> readNumberLine();

 private:
  TextFileReader reader_;
};

// The value of one line as read (without its line feed).
std::uint16_t numberLineValue(std::string_view line);

// Opens the number file for reading, at its start. When it does not exist or cannot be opened:
// "Number file not found" in a plain box whose caption is the name, and nullopt.
std::optional<NumberFile> openNumberFile(Platform& platform, FileSystem& fileSystem,
                                         std::string_view name);

}  // namespace quorvex
