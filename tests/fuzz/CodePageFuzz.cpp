// The character set conversions. The input is taken three ways: as Windows-1252 text, as code
// page 437 text and as UTF-8 from the terminal or a widget. No byte may be lost on a round trip,
// and UTF-8 is accepted only in the one form the program writes itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/CodePage.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // As Windows-1252 and as code page 437: the conversion is a bijection, one byte for one byte,
  // and leaves ASCII alone.
  const std::string oem = ansiToOem(input);
  FUZZ_CHECK(oem.size() == input.size());
  FUZZ_CHECK(oemToAnsi(oem) == input);
  FUZZ_CHECK(ansiToOem(oemToAnsi(input)) == input);
  std::string inPlace(input);
  ansiToOemInPlace(inPlace);
  FUZZ_CHECK(inPlace == oem);
  oemToAnsiInPlace(inPlace.data(), inPlace.size());
  FUZZ_CHECK(inPlace == input);
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (static_cast<unsigned char>(input[i]) < 0x80) FUZZ_CHECK(oem[i] == input[i]);
  }

  // Windows-1252 to UTF-8 always works, gives valid UTF-8 and comes back whole.
  const std::string utf8 = ansiToUtf8(input);
  FUZZ_CHECK(fuzz::isValidUtf8(utf8));
  const auto back = utf8ToAnsiExactly(utf8);
  FUZZ_CHECK(back && *back == input);

  // UTF-8 from outside: what is accepted is valid UTF-8 and converts back to the same bytes, so
  // nothing is replaced, dropped or accepted in a second spelling.
  if (const auto ansi = utf8ToAnsiExactly(input)) {
    FUZZ_CHECK(fuzz::isValidUtf8(input));
    FUZZ_CHECK(ansiToUtf8(*ansi) == input);
    FUZZ_CHECK(ansi->size() <= input.size());
  }

  // Case mapping: each direction is stable, and upper and lower case agree on what is a letter.
  for (unsigned char c : input) {
    const unsigned char lower = ansiToLower(c);
    const unsigned char upper = ansiToUpper(c);
    FUZZ_CHECK(ansiToLower(lower) == lower);
    FUZZ_CHECK(ansiToUpper(upper) == upper);
    FUZZ_CHECK(ansiToLower(upper) == lower || upper == c);
    FUZZ_CHECK(ansiToUpper(lower) == upper || lower == c);
    if (c < 0x80) FUZZ_CHECK((lower == c) == !(c >= 'A' && c <= 'Z'));
  }
  return 0;
}
