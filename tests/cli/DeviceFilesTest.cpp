// The real qrvex on the real file system, given names that are not regular files: FIFOs,
// folders and devices are refused as databases and inputs (at once: a FIFO makes nothing wait),
// while output goes to /dev/null and /dev/stdout as to any file, and a failed write of qrvex's
// own output is an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace quorvex {
namespace {

struct Ran {
  int status;
  std::string out;
  std::string err;
};

class DeviceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run("init lib").status, 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.Qrv"));
  }

  // Runs qrvex in the test's folder with a shell's redirection of its standard output (none:
  // a pipe to the test); a run that hangs is stopped after 20 seconds (status 124).
  Ran run(const std::string& args, const std::string& redirect = "") {
    const std::string err = dir.file("stderr");
    std::string command = "cd '" + dir.path().string() + "' && timeout 20 " + QRVEX_BINARY + " " +
                          args + " 2>'" + err + "' " + redirect;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    int status = ::pclose(pipe);
    return {WEXITSTATUS(status), out, test::readFile(err)};
  }

  test::TempDir dir;
};

TEST_F(DeviceFilesTest, FifosFoldersAndDevicesAreRefusedAsInputs) {
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"info fifo", "fifo is not a regular file"},
      {"info folder.Qrv", "folder.Qrv is not a regular file"},
      {"show /dev/null 1", "/dev/null is not a regular file"},
      {"add fifo T=x", "fifo is not a regular file"},
      {"create fifo --force", "fifo is not a regular file"},
      {"config show fifo", "Error Opening Config File: fifo"},
      {"config set folder.Qrv beepOption=1", "Error Opening Config File: folder.Qrv"},
      {"style show /dev/null 1", "Error Opening Config File: /dev/null"},
      {"bib lib/demo.Qrv --config fifo --refs 1 --text out.txt", "Error Opening Config File: fifo"},
      {"bib lib/demo.Qrv --config lib/qrvex.cfg --numbers fifo --text out.txt",
       "the number file fifo is not a regular file"},
      {"bib lib/demo.Qrv --config lib/qrvex.cfg --manuscript fifo --replace yes --text out.txt",
       "the manuscript fifo is not a regular file"},
      {"combine or fifo /dev/null", "the number file fifo is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = run(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("fifo")));
}

TEST_F(DeviceFilesTest, OutputGoesToDevNullAndStandardOutput) {
  const std::string bib = "bib lib/demo.Qrv --config lib/qrvex.cfg --style 1 --refs 1,2 ";
  Ran null = run(bib + "--text /dev/null --wp /dev/null");
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(null.out, "formatted: 2\n");

  // Through a pipe, and into a file the shell appends to: the bibliography alone, its count on
  // standard error, and nothing that was in the file before is lost.
  Ran piped = run(bib + "--text /dev/stdout");
  EXPECT_EQ(piped.status, 0) << piped.err;
  ASSERT_GT(piped.out.size(), 40u);
  EXPECT_EQ(piped.out.substr(0, 3), "1. ");
  EXPECT_EQ(piped.out.find("formatted"), std::string::npos);
  EXPECT_EQ(piped.err, "formatted: 2\n");

  test::writeFile(dir.file("kept.txt"), "before\n");
  Ran appended = run(bib + "--text /dev/stdout", ">> kept.txt");
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(test::readFile(dir.file("kept.txt")), "before\n" + piped.out);
  EXPECT_EQ(appended.err, "formatted: 2\n");

  // A document too: a .docx sent down a pipe is the package's bytes and nothing after them.
  Ran document = run(bib + "--docx /dev/stdout");
  EXPECT_EQ(document.status, 0) << document.err;
  ASSERT_GT(document.out.size(), 22u);
  EXPECT_EQ(document.out.substr(0, 2), "PK");
  EXPECT_EQ(document.out.substr(document.out.size() - 22, 4), std::string("PK\x05\x06"))
      << "the package ends with its central directory's end record";
  EXPECT_EQ(document.err, "formatted: 2\n");

  // A FIFO nobody reads is not ready; the run says so instead of waiting.
  Ran unread = run(bib + "--text fifo");
  EXPECT_EQ(unread.status, 1);
  EXPECT_NE(unread.err.find("fifo: Text file not ready.\nNo program reads from it."),
            std::string::npos)
      << unread.err;

  // An export too, without --force: there is nothing to replace.
  Ran exported = run("export lib/demo.Qrv /dev/stdout --refs 1,2");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "exported: 2\n");
  EXPECT_EQ(exported.out.substr(0, 14), "\r\n1\r\nAU  - van");
  EXPECT_EQ(exported.out.find("exported"), std::string::npos);
  Ran toFile = run("export lib/demo.Qrv out.Med --refs 1,2");
  EXPECT_EQ(toFile.out, "exported: 2\n") << "a count goes to standard output when no file does";
  EXPECT_EQ(run("export lib/demo.Qrv /dev/null").status, 0);
}

TEST_F(DeviceFilesTest, AFailedWriteOfTheOutputIsAnError) {
  Ran full = run("list lib/demo.Qrv", "> /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("qrvex: cannot write the output: No space left on device"),
            std::string::npos)
      << full.err;
  EXPECT_EQ(run("list lib/demo.Qrv", "> /dev/null").status, 0);
}

}  // namespace
}  // namespace quorvex
