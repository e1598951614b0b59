// A session bus of the test's own: a dbus-daemon started for the test and stopped with it, so
// that tests running side by side (and the user's own session) never see each other's names.
#pragma once

#include <string>
#include <sys/types.h>

namespace quorvex::test {

class SessionBus {
 public:
  // Starts the daemon; address() is empty when it could not be started (error() says why).
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
  std::string error_;
};

}  // namespace quorvex::test
