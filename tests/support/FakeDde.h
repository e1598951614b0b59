// A stand-in for the link to a running word processor: it records the steps of the run and
// logs the citation events it receives.
#pragma once

#include <string>
#include <vector>

#include "format/EventLog.h"
#include "output/DdeDestination.h"

namespace quorvex::test {

class FakeDde final : public DdeDestination {
 public:
  bool connects = true;
  std::vector<std::string> steps;
  EventLog log{true};

  bool connect() override {
    steps.push_back("connect");
    open = connects;
    return connects;
  }
  bool isOpen() const override { return open; }
  void beginBibliography() override { steps.push_back("begin"); }
  void endBibliography() override { steps.push_back("end"); }
  void close() override {
    steps.push_back("close");
    open = false;
  }
  void beginPage(int n) override { log.beginPage(n); }
  void beginLine() override { log.beginLine(); }
  void writeRun(std::string_view t) override { log.writeRun(t); }
  void toggleAttribute(AttributeKind k) override { log.toggleAttribute(k); }
  void endLine() override { log.endLine(); }

 private:
  bool open = false;
};

}  // namespace quorvex::test
