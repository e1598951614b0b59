// Taking a lock that another program may hold. How long to wait, and what the user hears
// meanwhile, is the platform's to say: a terminal waits as long as its --wait says and tells
// the user after a second; the desktop program keeps its windows alive and lets the user give
// up. Nothing here ever waits without end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

// What the user is told of a lock held elsewhere on the file they know as name:
// "d.Qrv is being written by another program (qrvex import, process 1234, stopped)".
std::string lockBusyText(std::string_view name, const std::optional<LockHolder>& holder);

// Takes a lock on file, which the user knows as name. When a lock held elsewhere stands in the
// way, the platform waits for it (Platform::waitForLock). Busy when it gave up, with nothing
// held; the other results as File::lock gives them.
LockResult lockWaiting(File& file, LockKind kind, Platform& platform, std::string_view name);

}  // namespace quorvex
