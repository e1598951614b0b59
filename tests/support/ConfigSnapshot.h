// What a configuration section read may change, taken from the state, for checking that a read
// that failed changed nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/Configuration.h"

namespace quorvex::test {

struct Snapshot {
  std::vector<std::string> names;
  OptionsBlock options;
  PageLayout layout;
  FormatStyle style;
  std::array<std::string, kStyleSlots> styleNames;
  std::array<std::string, kPageLayouts> layoutNames;
  std::uint16_t styleCount;
  bool hasProfile;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot(const FormatState& state) {
  Snapshot s{{},
             state.options,
             state.currentLayout,
             state.currentStyle,
             state.styleNames,
             state.layoutNames,
             state.styleCount,
             state.hasProfile};
  for (const ConfigNameField& field : kConfigNameFields) s.names.push_back(state.*field.member);
  return s;
}

}  // namespace quorvex::test
