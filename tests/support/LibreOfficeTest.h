// A test that drives programs in a folder of its own as a user would: qrvex, and headless
// LibreOffice Writer to read back what qrvex wrote. LibreOffice runs with a profile of its own in
// the test's folder, so that it neither meets nor changes the user's and runs beside another
// LibreOffice. Without soffice (Debian's libreoffice-writer-nogui) the test is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/ReadBack.h"
#include "support/TempDir.h"

namespace quorvex::test {

inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class LibreOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTool("soffice")) GTEST_SKIP() << "soffice is missing (libreoffice-writer-nogui)";
  }

  // Runs a command in the test's folder; its output, or a failure.
  std::string run(const std::string& command) {
    std::optional<std::string> out =
        capture("cd " + shellQuoted(dir.path().string()) + " && " + command + " 2>&1");
    EXPECT_TRUE(out.has_value()) << command;
    return out.value_or("");
  }
  std::string qrvex(const std::string& args) { return run(shellQuoted(QRVEX_BINARY) + " " + args); }
  std::string soffice(const std::string& args) {
    return run("HOME=" + shellQuoted(dir.path().string()) +
               " soffice -env:UserInstallation=file://" + dir.file("profile") +
               " --headless --norestore " + args);
  }

  TempDir dir;
};

}  // namespace quorvex::test
