// The real qrvex importing files made to blow up a reader: @string abbreviations that double
// forty times, macros that do, a crossref that a few hundred entries share. Each import ends, says
// what it shortened, and its whole process stays small (its peak resident memory, as the kernel
// counts it for the finished child). A watchdog stops a run that grows past a gigabyte, so that a
// fault found here cannot take the machine with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace quorvex {
namespace {

struct Ran {
  int status = -1;
  long peakKb = 0;
  std::string out;
};

// Resident memory of a running process in kilobytes; 0 once it is gone.
long residentKb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

Ran runQrvex(const test::TempDir& dir, const std::vector<std::string>& args) {
  Ran run;
  const std::string out = dir.file("stdout");
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
      ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(QRVEX_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(QRVEX_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (residentKb(pid) > 1024 * 1024 || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      ADD_FAILURE() << "qrvex was stopped: past a gigabyte or a minute";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKb = usage.ru_maxrss;
  run.out = test::readFile(out);
  return run;
}

TEST(ImportMemory, FilesMadeToExplodeAreReadInLittleMemory) {
  const std::string corpus = std::string(QUORVEX_TEST_DATA_DIR) + "/../fuzz/corpus/BibTex/";
  struct Case {
    const char* file;
    const char* shortened;  // what qrvex import counts
  };
  const Case cases[] = {
      {"string-abbreviations-doubling-forty-times", "shortened: 8\n"},
      {"preamble-macros-doubling-forty-times", "shortened: 3\n"},
      {"crossref-children-of-a-parent-with-many-fields", "shortened: 0\n"},
  };
  // The sanitizers' shadow memory and quarantine add tens of megabytes to any process: there the
  // limit is on what an import grows past a run that reads an entry or two.
  long allowanceKb = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
  {
    test::TempDir dir;
    const std::string db = dir.file("t.Qrv");
    const std::string small = dir.file("small.bib");
    std::ofstream(small) << "@article{a, title = {A title}, author = {Smith, John}, year = 1990}\n";
    ASSERT_EQ(runQrvex(dir, {"create", db}).status, 0);
    Ran base = runQrvex(dir, {"import", db, small, "--format", "bibtex"});
    ASSERT_EQ(base.status, 0) << base.out;
    allowanceKb += base.peakKb - 8 * 1024;
  }
#endif
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string db = dir.file("t.Qrv");
    ASSERT_EQ(runQrvex(dir, {"create", db}).status, 0);
    Ran run = runQrvex(dir, {"import", db, corpus + c.file, "--format", "bibtex"});
    EXPECT_EQ(run.status, 0) << c.file;
    EXPECT_NE(run.out.find(c.shortened), std::string::npos) << c.file << "\n" << run.out;
    EXPECT_LT(run.peakKb, allowanceKb) << c.file;
  }
}

}  // namespace
}  // namespace quorvex
