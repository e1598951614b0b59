// A reference copied in one running quorvex and pasted into another, on one X display: a
// virtual one (Xvfb), with the keys typed by xdotool, as a user at the keyboard would. The tools
// come with Debian's xvfb and xdotool packages; without them this test fails rather than passes
// unseen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace quorvex::ui::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints; nullopt when it fails.
std::optional<std::string> capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  if (::pclose(pipe.release()) != 0) return std::nullopt;
  return out;
}

// The programs this test starts, ended when it ends.
class Processes {
 public:
  ~Processes() {
    for (pid_t pid : pids_) ::kill(pid, SIGTERM);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  // Starts a program with extra environment variables, its output to `log`. Open descriptors
  // that are not close-on-exec (a pipe's) are inherited.
  pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return 0;
    pids_.push_back(pid);
    return pid;
  }

 private:
  std::vector<pid_t> pids_;
};

template <typename F>
bool waitFor(F ready, std::chrono::seconds limit = 30s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

class ClipboardBetweenPrograms : public ::testing::Test {
 protected:
  std::string xdotool(const std::string& args) {
    return capture("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null").value_or("");
  }
  // The first window of a process whose title matches.
  std::string windowOf(pid_t pid, const std::string& title) {
    std::string found = xdotool("search --all --onlyvisible --pid " + std::to_string(pid) +
                                " --name '" + title + "'");
    return found.substr(0, found.find('\n'));
  }
  std::string qrvex(const std::string& args) {
    return capture(std::string(QRVEX_BINARY) + " " + args + " 2>&1").value_or("");
  }

  quorvex::test::TempDir dir;
  Processes processes;
  std::string display;
};

TEST_F(ClipboardBetweenPrograms, CopyInOneQuorvexPasteInAnother) {
  ASSERT_TRUE(haveTool("Xvfb") && haveTool("xdotool"))
      << "Xvfb and xdotool are missing: install xvfb and xdotool (scripts/setup.sh does)";
  const std::string quorvex =
      (std::filesystem::path(QRVEX_BINARY).parent_path() / "quorvex").string();
  ASSERT_TRUE(std::filesystem::exists(quorvex)) << quorvex;

  // A display of its own: Xvfb picks a free number and writes it to the pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t server = processes.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  "1024x768x24", "-nolisten", "tcp"},
                                 {}, dir.file("xvfb.log"));
  ::close(fds[1]);
  ASSERT_NE(server, 0);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  ASSERT_FALSE(number.empty()) << quorvex::test::readFile(dir.file("xvfb.log"));
  display = ":" + number;

  const std::string a = dir.file("a"), b = dir.file("b");
  ASSERT_NE(qrvex("init " + a).find("demo.Qrv"), std::string::npos);
  ASSERT_NE(qrvex("init " + b).find("demo.Qrv"), std::string::npos);
  const std::string before = qrvex("info " + b + "/demo.Qrv");
  ASSERT_EQ(before.substr(0, 10), "count: 56\n");

  const std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                        "ASAN_OPTIONS=detect_leaks=0"};
  pid_t first = processes.start({quorvex, a + "/qrvex.cfg"}, env, dir.file("a.log"));
  pid_t second = processes.start({quorvex, b + "/qrvex.cfg"}, env, dir.file("b.log"));
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  std::string windowA, windowB;
  ASSERT_TRUE(waitFor([&] {
    windowA = windowOf(first, "demo.Qrv");
    windowB = windowOf(second, "demo.Qrv");
    return !windowA.empty() && !windowB.empty();
  })) << quorvex::test::readFile(dir.file("a.log"));

  // Copy the selected first reference in the first program...
  xdotool("windowraise " + windowA);
  xdotool("windowfocus --sync " + windowA);
  xdotool("key --clearmodifiers ctrl+Insert");
  // ... and paste it at the end of the other program's database.
  std::string question;
  ASSERT_TRUE(waitFor([&] {
    xdotool("windowraise " + windowB);
    xdotool("windowfocus --sync " + windowB);
    xdotool("key --clearmodifiers shift+Insert");
    return waitFor(
        [&] {
          question = windowOf(second, "Paste Reference Here");
          return !question.empty();
        },
        3s);
  })) << quorvex::test::readFile(dir.file("b.log"));
  xdotool("windowfocus --sync " + question);
  xdotool("key --clearmodifiers alt+n");

  ASSERT_TRUE(waitFor([&] {
    return qrvex("info " + b + "/demo.Qrv").substr(0, 10) == "count: 57\n";
  })) << qrvex("info " + b + "/demo.Qrv");
  std::string pasted = qrvex("show " + b + "/demo.Qrv 57");
  std::string copied = qrvex("show " + a + "/demo.Qrv 1");
  // Every field the same; only the number differs.
  EXPECT_EQ(pasted.substr(0, pasted.find("\nN: ")), copied.substr(0, copied.find("\nN: ")));
  EXPECT_NE(pasted.find("\nN: 57"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::ui::test
