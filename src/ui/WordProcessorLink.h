// The desktop program's link to a running word processor for one bibliography run: the link of
// the chosen word processor over the session bus, for Create Bibliography's "DDE with Word
// Processor".
#pragma once

#include <memory>

#include "output/DdeDestination.h"
#include "output/OutputState.h"
#include "platform/Platform.h"

namespace quorvex::ui {

// The link for state's word processor, not yet connected.
std::unique_ptr<DdeDestination> makeWordProcessorLink(OutputState& state, Platform& platform);

}  // namespace quorvex::ui
