#include "platform/LockWait.h"

namespace quorvex {

std::string lockBusyText(std::string_view name, const std::optional<LockHolder>& holder) {
  std::string text(name);
  if (!holder) return text + " is in use by another program";
  text += holder->writing ? " is being written" : " is being read";
  if (holder->thisProgram) return text + " elsewhere in this program";
  text += " by another program";
  std::string who = holder->program;
  if (holder->process > 0) {
    who += (who.empty() ? "" : ", ") + std::string("process ") + std::to_string(holder->process);
  }
  if (holder->stopped) who += (who.empty() ? "" : ", ") + std::string("stopped");
  return who.empty() ? text : text + " (" + who + ")";
}

LockResult lockWaiting(File& file, LockKind kind, Platform& platform, std::string_view name) {
  LockResult result = file.lock(kind, std::chrono::milliseconds::zero());
  if (result != LockResult::Busy) return result;
  LockWaitRequest request;
  request.name = std::string(name);
  request.describe = [&file, name] { return lockBusyText(name, file.lockHolder()); };
  request.waitFor = [&file, kind](std::chrono::milliseconds wait) {
    return file.lock(kind, wait) == LockResult::Locked;
  };
  if (!platform.waitForLock(request)) return LockResult::Busy;
  // Taken again on this thread, which holds it from now on (the wait may have run on another);
  // the open file has it already, so this asks nobody.
  return file.lock(kind, std::chrono::milliseconds::zero());
}

}  // namespace quorvex
