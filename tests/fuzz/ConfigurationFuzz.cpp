// The configuration file: loaded as at start-up, every section read, the styles' templates and
// comments taken apart as the style editor does, and then the general part, a style slot and a
// page layout written back.
//
// Input: options #QF# the configuration file. Option bits: 0 answers Yes to the question whether
// to convert a version 2.0 file, 1 makes the file read-only. Byte 1 picks the style slot written
// (1-30), byte 2 the page layout (1-5).
//
// Properties: nothing read exceeds its field; a read that fails with a message leaves the state
// alone; a template or
// comment saved unchanged a second time is stored as the first time; a write changes no byte
// outside its section, and what it wrote reads back; a read-only file is never changed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "format/Configuration.h"
#include "support/ConfigSnapshot.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"

using namespace quorvex;
using namespace config_layout;

namespace {

constexpr const char* kPath = "refs/q.cfg";

struct Region {
  std::size_t start, end;
};

void checkLimits(const FormatState& state) {
  for (const ConfigNameField& field : kConfigNameFields) {
    const std::string& value = state.*field.member;
    FUZZ_CHECK(value.size() < field.size);
    FUZZ_CHECK(value.find('\0') == std::string::npos);
  }
  for (const std::string& name : state.styleNames) FUZZ_CHECK(name.size() <= 40);
  for (const std::string& name : state.layoutNames) FUZZ_CHECK(name.size() <= 35);
  FUZZ_CHECK(state.currentStyle.styleName().size() <= 40);
  FUZZ_CHECK(state.currentLayout.bibliographyTitle().size() <= 68);
}

// Opening the style editor on a style and saving it unchanged normalises it at most once.
void checkStyleRoundTrip(const FormatStyle& style) {
  for (CitationType type : {CitationType::Journal, CitationType::Book, CitationType::Abstract}) {
    const StyleTemplate stored = templateOf(style, type);
    FUZZ_CHECK(stored.connector.size() <= 10);
    FUZZ_CHECK(stored.connector.find(' ') == std::string::npos);
    const StyleTemplate effective = effectiveTemplate(style, type);
    FUZZ_CHECK(!effective.text.empty() || !style.headsEmpty());
    FormatStyle once;
    storeTemplate(once, type, stored.connector, stored.text);
    const StyleTemplate first = templateOf(once, type);
    FormatStyle twice;
    storeTemplate(twice, type, first.connector, first.text);
    const StyleTemplate second = templateOf(twice, type);
    FUZZ_CHECK(second.connector == first.connector && second.text == first.text);
  }
  FormatStyle once;
  storeComments(once, styleComments(style));
  FormatStyle twice;
  storeComments(twice, styleComments(once));
  FUZZ_CHECK(styleComments(twice) == styleComments(once));
}

std::vector<std::uint8_t> withoutRegions(std::vector<std::uint8_t> bytes, std::size_t length,
                                         const std::vector<Region>& regions) {
  bytes.resize(std::min(bytes.size(), length));
  for (const Region& r : regions) {
    for (std::size_t i = r.start; i < r.end && i < bytes.size(); ++i) bytes[i] = 0;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::splitInput(data, size, 2);
  const fuzz::Options options(parts[0]);
  const std::vector<std::uint8_t> original = fuzz::bytesOf(parts[1]);
  const bool yes = options.bit(0);
  const bool readOnly = options.bit(1);
  const int slot = 1 + options.byte(1) % kStyleSlots;
  const int layout = 1 + options.byte(2) % kPageLayouts;

  test::MemFileSystem files;
  files.setBytes(kPath, original);
  files.setReadOnly(kPath, readOnly);
  test::FakePlatform platform;
  FormatState state;
  state.configPath = kPath;

  loadConfiguration(state, platform, files);
  checkLimits(state);

  Configuration configuration(state, platform, files);
  FUZZ_CHECK(!configuration.readConfigSection(kStyleSlots + 1));
  FUZZ_CHECK(!configuration.readConfigSection(-kPageLayouts - 1));
  for (int n = -kPageLayouts; n <= kStyleSlots; ++n) {
    const test::Snapshot settings = test::snapshot(state);
    const std::size_t messages = platform.messages().size();
    const bool read = configuration.readConfigSection(n);
    // A read that fails with a message (the file does not open, or is too short) takes nothing;
    // only a general part with too many styles fails quietly after taking what comes before them.
    if (!read && platform.messages().size() > messages) FUZZ_CHECK(test::snapshot(state) == settings);
    if (!read && n != 0) FUZZ_CHECK(test::snapshot(state) == settings);
    if (read && n > 0) checkStyleRoundTrip(state.currentStyle);
    checkLimits(state);
    state.configPath = kPath;  // a failed open may have turned to the name rebuilt from the folder
  }

  // Write back what was read: the general part, one style slot, one page layout.
  configuration.readConfigSection(0);
  configuration.readConfigSection(slot);
  configuration.readConfigSection(-layout);
  state.configPath = kPath;
  platform.messageAnswers = {yes ? MessageAnswer::Yes : MessageAnswer::No};
  std::vector<Region> written;
  std::size_t writtenEnd = 0;  // the end of the furthest section written
  std::size_t triedEnd = 0;    // the end of the furthest section a write was tried on
  auto write = [&](int n, std::vector<Region> regions) {
    state.configPath = kPath;
    const bool ok = configuration.writeConfigSection(n);
    FUZZ_CHECK(!ok || !readOnly);
    for (const Region& r : regions) {
      triedEnd = std::max(triedEnd, r.end);
      if (ok) writtenEnd = std::max(writtenEnd, r.end);
    }
    written.insert(written.end(), regions.begin(), regions.end());
    return ok;
  };
  const Region version{kVersion, kVersion + 2};
  const Region general{kGeneral, kGeneral + kGeneralSize};

  if (write(0, {version, general})) {
    FormatState again;
    again.configPath = kPath;
    Configuration reader(again, platform, files);
    if (reader.readConfigSection(0)) {
      for (std::size_t i = 0; i < std::size(kConfigNameFields); ++i) {
        FUZZ_CHECK(again.*kConfigNameFields[i].member == state.*kConfigNameFields[i].member);
      }
    }
  }

  // Whichever write asks the conversion question writes the general part first.
  written.push_back(version);
  written.push_back(general);
  triedEnd = std::max(triedEnd, general.end);
  const FormatStyle style = state.currentStyle;
  if (write(slot, {{kStyleCount, kStyleCount + 2},
                   {styleOffset(slot), styleOffset(slot) + kStyleStride}})) {
    FormatState again;
    again.configPath = kPath;
    Configuration reader(again, platform, files);
    FUZZ_CHECK(reader.readConfigSection(slot));
    FormatStyle expected = style;
    expected.setStyleNumber(static_cast<std::uint16_t>(slot));
    FUZZ_CHECK(again.currentStyle == expected);
  }
  const PageLayout pageLayout = state.currentLayout;
  if (write(-layout, {{layoutOffset(layout), layoutOffset(layout) + kLayoutStride}})) {
    FormatState again;
    again.configPath = kPath;
    Configuration reader(again, platform, files);
    FUZZ_CHECK(reader.readConfigSection(-layout));
    PageLayout expected = pageLayout;
    expected.setLayoutNumber(static_cast<std::uint16_t>(layout));
    FUZZ_CHECK(again.currentLayout == expected);
  }

  const std::vector<std::uint8_t> after = files.bytes(kPath);
  if (readOnly) FUZZ_CHECK(after == original);
  FUZZ_CHECK(after.size() >= std::max(original.size(), writtenEnd));
  FUZZ_CHECK(after.size() <= std::max(original.size(), triedEnd));
  FUZZ_CHECK(withoutRegions(after, original.size(), written) ==
             withoutRegions(original, original.size(), written));
  return 0;
}
