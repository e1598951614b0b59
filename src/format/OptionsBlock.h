// The options block of the configuration file: 371 bytes read and written whole. Bytes that no
// setting names are carried unchanged.
//
// textEncoding lives in two bytes the block has always carried unused (offset 24, zero in every
// file written before): the file keeps its size and layout, and a program that does not know the
// setting reads the file as before and carries the value along.
#pragma once

#include <cstdint>

#include "core/FixedImage.h"

namespace quorvex {

namespace options_layout {
inline constexpr std::size_t kSize = 371;
inline constexpr std::size_t kBeepOption = 0;
inline constexpr std::size_t kPageLayoutNumber = 2;
inline constexpr std::size_t kTextPageFormatting = 4;
inline constexpr std::size_t kCurrentStyleNumber = 6;
inline constexpr std::size_t kLegacyFlag = 10;
inline constexpr std::size_t kQuoteCharacter = 12;
inline constexpr std::size_t kRemoveSubheadings = 14;
inline constexpr std::size_t kEditBeforeImport = 16;
inline constexpr std::size_t kMedlineVariant = 18;
inline constexpr std::size_t kExportRemoveCodes = 20;
inline constexpr std::size_t kExportKeywordsAllCaps = 22;
inline constexpr std::size_t kTextEncoding = 24;
inline constexpr std::size_t kWordProcessor = 30;  // 8-bit WordProcessorType
}  // namespace options_layout

// The character set of a bibliography's text file (textEncoding): code page 437, as DOS programs
// read it, or UTF-8, as today's editors do. Any value but kTextUtf8 is code page 437.
inline constexpr std::uint16_t kTextCodePage437 = 0;
inline constexpr std::uint16_t kTextUtf8 = 1;

class OptionsBlock : public FixedImage<options_layout::kSize> {
 public:
#define QUORVEX_OPTION16(name, setter, offset)                         \
  std::uint16_t name() const { return get16(options_layout::offset); } \
  void setter(std::uint16_t value) { set16(options_layout::offset, value); }
  QUORVEX_OPTION16(beepOption, setBeepOption, kBeepOption)
  QUORVEX_OPTION16(pageLayoutNumber, setPageLayoutNumber, kPageLayoutNumber)
  QUORVEX_OPTION16(textPageFormatting, setTextPageFormatting, kTextPageFormatting)
  QUORVEX_OPTION16(currentStyleNumber, setCurrentStyleNumber, kCurrentStyleNumber)
  QUORVEX_OPTION16(legacyFlag, setLegacyFlag, kLegacyFlag)
  QUORVEX_OPTION16(quoteCharacter, setQuoteCharacter, kQuoteCharacter)
  QUORVEX_OPTION16(removeSubheadings, setRemoveSubheadings, kRemoveSubheadings)
  QUORVEX_OPTION16(editBeforeImport, setEditBeforeImport, kEditBeforeImport)
  QUORVEX_OPTION16(medlineVariant, setMedlineVariant, kMedlineVariant)
  QUORVEX_OPTION16(exportRemoveCodes, setExportRemoveCodes, kExportRemoveCodes)
  QUORVEX_OPTION16(exportKeywordsAllCaps, setExportKeywordsAllCaps, kExportKeywordsAllCaps)
  QUORVEX_OPTION16(textEncoding, setTextEncoding, kTextEncoding)
#undef QUORVEX_OPTION16
  std::uint8_t wordProcessor() const { return get8(options_layout::kWordProcessor); }
  void setWordProcessor(std::uint8_t value) { set8(options_layout::kWordProcessor, value); }
};

}  // namespace quorvex
