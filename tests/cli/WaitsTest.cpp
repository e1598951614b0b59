// Real qrvex programs on one database: a stopped writer, or a reader whose output nobody takes,
// keeps no other command waiting beyond its --wait, and every wait says who it waits for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace quorvex {
namespace {

constexpr unsigned kImported = 60000;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Waits : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream ris(dir.file("big.ris"));
    for (unsigned i = 1; i <= kImported; ++i) {
      ris << "TY  - JOUR\nTI  - Imported title " << i << "\nAU  - Smith, John\nPY  - 1999\n"
          << "JO  - Journal of Waiting\nVL  - 12\nSP  - 1\nER  - \n\n";
    }
  }

  // Runs a shell script in the folder, $Q naming qrvex; its exit status.
  int sh(const std::string& script) {
    std::string command =
        "cd '" + dir.path().string() + "' || exit 99; Q='" + QRVEX_BINARY + "'; " + script;
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const std::string& name) { return test::readFile(dir.file(name)); }

  // Starts qrvex with these arguments in the folder, its standard output going to out (a
  // descriptor) and its standard error to the file err.
  pid_t start(const std::vector<std::string>& args, int out, const std::string& err) {
    pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
      ::dup2(out, STDOUT_FILENO);
      int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(error, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(QRVEX_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(QRVEX_BINARY, argv.data());
      ::_exit(98);
    }
    return child;
  }

  // Whether another program holds an exclusive lock on the file.
  bool writtenElsewhere(const std::string& name) {
    int fd = ::open(dir.file(name).c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return busy;
  }

  // A real import into d.Qrv, stopped (as Ctrl+Z stops it) while it holds the database.
  pid_t stoppedImport() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      EXPECT_EQ(sh("rm -f d.Qr? && $Q create d.Qrv && $Q add d.Qrv 'T=first' >/dev/null"), 0);
      int out = ::open(dir.file("import.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      pid_t importer =
          start({"import", "d.Qrv", "big.ris", "--format", "ris"}, out, dir.file("import.err"));
      ::close(out);
      for (;;) {
        int status = 0;
        if (::waitpid(importer, &status, WNOHANG) == importer) break;  // done too soon
        if (!writtenElsewhere("d.Qrv")) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        ::kill(importer, SIGSTOP);
        ::waitpid(importer, &status, WUNTRACED);
        if (writtenElsewhere("d.Qrv")) return importer;
        ::kill(importer, SIGCONT);  // it let go just then: try again
      }
    }
    ADD_FAILURE() << "the import never held the database";
    return -1;
  }

  test::TempDir dir;
};

TEST_F(Waits, AStoppedImportMakesEveryOtherCommandGiveUpInItsTimeAndSayWhy) {
  const pid_t importer = stoppedImport();
  ASSERT_GT(importer, 0);
  const std::string who = "d.Qrv is being written by another program (qrvex import, process " +
                          std::to_string(importer) + ", stopped)";
  const std::vector<std::string> commands = {"info d.Qrv",
                                             "show d.Qrv 1",
                                             "list d.Qrv",
                                             "check d.Qrv",
                                             "search d.Qrv --in title --text first",
                                             "export d.Qrv out.ris --format ris",
                                             "add d.Qrv T=second",
                                             "replace d.Qrv 1 T=changed",
                                             "repair d.Qrv"};
  // All at once; each gives up after its second and a half.
  std::string script;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string n = std::to_string(i);
    script += "(timeout 60 $Q " + commands[i] + " --wait 1.5 >" + n + ".out 2>" + n +
              ".err; echo $? >" + n + ".status) & ";
  }
  sh(script + "wait");
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i]);
    const std::string n = std::to_string(i);
    EXPECT_EQ(read(n + ".status"), "1\n");
    const std::string err = read(n + ".err");
    EXPECT_TRUE(contains(err, "qrvex: " + who + "; waiting up to 1.5 seconds (--wait SECONDS)\n"))
        << err;
    EXPECT_TRUE(contains(err, "qrvex: gave up waiting for d.Qrv after 1.5 seconds\n")) << err;
  }
  EXPECT_EQ(sh("$Q info d.Qrv --wait 0 2>now.err"), 1);
  EXPECT_TRUE(contains(read("now.err"), "qrvex: " + who + "; not waiting (--wait 0)\n"))
      << read("now.err");
  EXPECT_EQ(sh("$Q --wait 1 info d.Qrv 2>second.err"), 1);
  EXPECT_TRUE(contains(read("second.err"), "qrvex: " + who + "; gave up after 1 second"))
      << read("second.err");

  // A command that waits long enough goes on once the import does, and the import has all of
  // its references and counts only them.
  int out = ::open(dir.file("patient.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t patient =
      start({"add", "d.Qrv", "T=patient", "--wait", "60"}, out, dir.file("patient.err"));
  ::close(out);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(importer, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(patient, &status, 0), patient);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read("patient.err");
  ASSERT_EQ(::waitpid(importer, &status, 0), importer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read("import.err");
  EXPECT_TRUE(contains(read("import.out"), "added: " + std::to_string(kImported) + "\n"))
      << read("import.out");
  EXPECT_EQ(sh("$Q check d.Qrv >check.out"), 0) << read("check.out");
  EXPECT_TRUE(contains(read("check.out"),
                       "d.Qrv: " + std::to_string(kImported + 2) + " references, 0 replacements"))
      << read("check.out");
}

// A reader whose standard output is a pipe that nobody reads (a pager not yet scrolled) holds
// no lock while it waits to write: a writer goes ahead.
TEST_F(Waits, AReaderBlockedOnAFullPipeKeepsNoWriterWaiting) {
  ASSERT_EQ(sh("$Q create d.Qrv && $Q import d.Qrv big.ris --format ris >/dev/null && "
               "$Q init lib >/dev/null && seq 1 " +
               std::to_string(kImported) + " >all.txt"),
            0);
  struct Case {
    std::vector<std::string> args;
    std::string lastLine;  // what the whole output ends with
  };
  const Case cases[] = {
      {{"list", "d.Qrv"}, "Imported title 60000"},
      {{"search", "d.Qrv", "--in", "title", "--text", "imported"}, "Imported title 60000"},
      {{"export", "d.Qrv", "/dev/stdout", "--format", "ris"}, "ER  - "},
      {{"bib", "d.Qrv", "--config", "lib/qrvex.cfg", "--numbers", "all.txt", "--text",
        "/dev/stdout", "--force"},
       "Imported title 60000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t reader = start(c.args, pipe[1], dir.file("reader.err"));
    ::close(pipe[1]);
    const int capacity = ::fcntl(pipe[0], F_GETPIPE_SZ);
    int waiting = 0, status = 0;
    for (int i = 0; i < 20000 && waiting < capacity; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ::ioctl(pipe[0], FIONREAD, &waiting);
      if (waiting < capacity && ::waitpid(reader, &status, WNOHANG) == reader) {
        FAIL() << "the reader ended before the pipe was full: " << read("reader.err");
      }
    }
    ASSERT_EQ(waiting, capacity) << "the pipe never filled";
    EXPECT_EQ(sh("timeout 60 $Q add d.Qrv 'T=while the pipe is full' --wait 5 >/dev/null "
                 "2>add.err"),
              0)
        << read("add.err");
    std::string output;
    char block[65536];
    for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) > 0;) {
      output.append(block, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read("reader.err");
    EXPECT_GT(output.size(), static_cast<std::size_t>(capacity));
    if (!c.lastLine.empty()) {
      EXPECT_TRUE(contains(output, c.lastLine)) << output.substr(0, 200);
    }
  }
}

}  // namespace
}  // namespace quorvex
