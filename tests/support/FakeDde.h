// A stand-in for the link to a running word processor: it records the steps of the run and
// logs the citation events it receives. It reports every reference delivered, unless a test
// says how many were lost.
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
  unsigned references = 0;  // beginReference() calls
  unsigned lost = 0;        // of them, the ones endConversation() reports lost

  bool connect() override {
    steps.push_back("connect");
    open = connects;
    return connects;
  }
  bool isOpen() const override { return open; }
  void beginBibliography() override { steps.push_back("begin"); }
  void endBibliography() override { steps.push_back("end"); }
  void beginReference() override { ++references; }
  DdeDelivery endConversation() override {
    steps.push_back("ended");
    return {references, references - lost, lost == 0};
  }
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

// A link that hands every step on to a FakeDde the test keeps, for code that owns the links
// it is given.
class BorrowedDde final : public DdeDestination {
 public:
  explicit BorrowedDde(FakeDde& to) : to_(to) {}
  bool connect() override { return to_.connect(); }
  bool isOpen() const override { return to_.isOpen(); }
  void beginBibliography() override { to_.beginBibliography(); }
  void endBibliography() override { to_.endBibliography(); }
  void beginReference() override { to_.beginReference(); }
  DdeDelivery endConversation() override { return to_.endConversation(); }
  void close() override { to_.close(); }
  void beginPage(int n) override { to_.beginPage(n); }
  void beginLine() override { to_.beginLine(); }
  void writeRun(std::string_view t) override { to_.writeRun(t); }
  void toggleAttribute(AttributeKind k) override { to_.toggleAttribute(k); }
  void endLine() override { to_.endLine(); }

 private:
  FakeDde& to_;
};

}  // namespace quorvex::test
