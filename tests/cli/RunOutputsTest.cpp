// The real qrvex on the real file system, writing the files of a run -- a bibliography's text and
// word-processor files, an export, a manuscript's new version: never over a file the run reads,
// whatever name leads to it; never half, whether the run fails or is killed; with the old file's
// permissions and symbolic links; and, when a file cannot be written, with the reason.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/SampleLibrary.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status;
  std::string out;
  std::string err;
};

class RunOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run("init lib").status, 0);
    test::writeFile(dir.file("nums.txt"), "2\n1\n");
    test::writeFile(dir.file("paper.txt"), "See {Q#1} and {Q#2}.\n");
  }

  // Starts qrvex in the test's folder (as the user nobody when asked and the test runs as
  // root); its standard output and error go to files.
  pid_t start(const std::string& args, bool asNobody = false) {
    for (const char* log : {"stdout", "stderr"}) {
      test::writeFile(dir.file(log), "");
      fs::permissions(dir.file(log), fs::perms::all & ~fs::perms::others_exec);
    }
    const std::string command = "cd '" + dir.path().string() + "' && exec " + QRVEX_BINARY + " " +
                                args + " >stdout 2>stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (asNobody && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(126);
      }
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // Waits for it to end (20 seconds at most: then it is stopped, status 124).
  Ran finish(pid_t pid) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return {124, "", "timed out"};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, test::readFile(dir.file("stdout")),
            test::readFile(dir.file("stderr"))};
  }

  Ran run(const std::string& args, bool asNobody = false) { return finish(start(args, asNobody)); }

  std::string read(const std::string& name) { return test::readFile(dir.file(name)); }

  // The temporary files of new versions anywhere in the folder.
  std::vector<std::string> temporaries() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".quorvex-part") != std::string::npos) found.push_back(name);
    }
    return found;
  }

  fs::perms mode(const std::string& name) {
    return fs::status(dir.file(name)).permissions() & fs::perms::mask;
  }

  test::TempDir dir;
};

const std::string kBib = "bib lib/demo.Qrv --config lib/qrvex.cfg --force ";

// Every name that leads to a file the run reads: the same name, another spelling, a hard link, a
// symbolic link; to the database, its key file, the configuration, the number file and the
// manuscript, as the text file, the word-processor file, the export or the manuscript's new
// version. The run is refused with both names and nothing is written.
TEST_F(RunOutputsTest, AnOutputIsNeverAFileTheRunReads) {
  fs::create_hard_link(dir.file("lib/demo.Qrv"), dir.file("hard.Qrv"));
  fs::create_symlink("lib/demo.Qrv", dir.file("sym.txt"));
  fs::create_symlink(dir.file("lib/demo.Qrk"), dir.file("key.link"));
  fs::create_hard_link(dir.file("lib/qrvex.cfg"), dir.file("cfg.hard"));
  fs::create_symlink("nums.txt", dir.file("nums.link"));
  const std::vector<std::string> inputs = {"lib/demo.Qrv", "lib/demo.Qrk", "lib/qrvex.cfg",
                                           "nums.txt", "paper.txt"};
  std::vector<std::string> before;
  for (const std::string& name : inputs) before.push_back(read(name));

  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {kBib + "--refs 1 --text lib/demo.Qrv",
       "The database lib/demo.Qrv and the text file lib/demo.Qrv are the same file."},
      {kBib + "--refs 1 --text ./lib/../lib/demo.Qrv",
       "The database lib/demo.Qrv and the text file ./lib/../lib/demo.Qrv are the same file."},
      {kBib + "--refs 1 --wp-type word --wp hard.Qrv",
       "The database lib/demo.Qrv and the word processor file hard.Qrv are the same file."},
      {kBib + "--refs 1 --text sym.txt",
       "The database lib/demo.Qrv and the text file sym.txt are the same file."},
      {kBib + "--refs 1 --wp-type pcwrite --wp key.link",
       "The database's key file lib/demo.Qrk and the word processor file key.link are the same "
       "file."},
      {kBib + "--refs 1 --text cfg.hard",
       "The configuration file lib/qrvex.cfg and the text file cfg.hard are the same file."},
      {kBib + "--numbers nums.txt --text nums.link",
       "The number file nums.txt and the text file nums.link are the same file."},
      {kBib + "--wp-type pcwrite --manuscript paper.txt --replace yes --text ./paper.txt",
       "The manuscript paper.txt and the text file ./paper.txt are the same file."},
      {"export lib/demo.Qrv lib/demo.Qrv --force",
       "The database lib/demo.Qrv and the export file lib/demo.Qrv are the same file."},
      {"export lib/demo.Qrv lib//demo.Qrk --force",
       "The database's key file lib/demo.Qrk and the export file lib//demo.Qrk are the same "
       "file."},
      {"export lib/demo.Qrv hard.Qrv --format ris --force",
       "The database lib/demo.Qrv and the export file hard.Qrv are the same file."},
      {"export lib/demo.Qrv sym.txt --force",
       "The database lib/demo.Qrv and the export file sym.txt are the same file."},
      {"export lib/demo.Qrv nums.link --numbers nums.txt --force",
       "The number file nums.txt and the export file nums.link are the same file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = run(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message + "\nGive them different names."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(read(inputs[i]), before[i]);
    EXPECT_TRUE(temporaries().empty());
  }

  // The manuscript's new version leads to the database: refused before the bibliography too.
  fs::create_symlink("lib/demo.Qrv", dir.file("paper.NEW"));
  Ran r = run(kBib + "--wp-type pcwrite --manuscript paper.txt --replace yes --text b.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The database lib/demo.Qrv and the manuscript's new version paper.NEW "
                       "are the same file."),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.file("b.txt")));
  EXPECT_EQ(read("lib/demo.Qrv"), before[0]);

  EXPECT_TRUE(fs::is_symlink(dir.file("sym.txt")));
  EXPECT_EQ(fs::hard_link_count(dir.file("hard.Qrv")), 2u);
  EXPECT_EQ(run("check lib/demo.Qrv").status, 0);
}

// A minimal OpenDocument text citing references 1 and 2.
std::string odtManuscript() {
  return test::makeZip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                        {"content.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                         "<office:body><office:text><text:p>See {Q#1} and {Q#2}.</text:p>"
                         "</office:text></office:body></office:document-content>"},
                        {"META-INF/manifest.xml", "<manifest:manifest/>"}});
}

// An output that exists keeps its permission bits, and one named by a symbolic link keeps the
// link: the file it leads to gets the new version.
TEST_F(RunOutputsTest, ReplacedFilesKeepTheirModeAndLinks) {
  test::writeFile(dir.file("paper.odt"), odtManuscript());
  struct Case {
    std::string output;  // the name the run writes
    std::string args;
  };
  const Case cases[] = {
      {"out.txt", kBib + "--refs 1,2 --text out.txt"},
      {"out.wp", kBib + "--refs 1,2 --wp-type wordperfect --wp out.wp"},
      {"out.med", "export lib/demo.Qrv out.med --force"},
      {"out.bib", "export lib/demo.Qrv out.bib --format bibtex --force"},
      {"paper.NEW", kBib + "--wp-type pcwrite --manuscript paper.txt --replace yes --text b.txt"},
      {"paper.new.odt", kBib + "--manuscript paper.odt --replace yes --text b.txt"},
  };
  fs::create_directory(dir.file("real"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A file of its own, readable by its group only.
    test::writeFile(dir.file(c.output), "old");
    fs::permissions(dir.file(c.output),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Ran r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read(c.output), "old");
    EXPECT_EQ(mode(c.output),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string written = read(c.output);

    // A symbolic link to a file elsewhere, readable by its owner only.
    fs::remove(dir.file(c.output));
    const std::string target = "real/" + c.output;
    test::writeFile(dir.file(target), "old");
    fs::permissions(dir.file(target), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target, dir.file(c.output));
    r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file(c.output)));
    EXPECT_EQ(fs::read_symlink(dir.file(c.output)), target);
    EXPECT_EQ(read(target), written);
    EXPECT_EQ(mode(target), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(dir.file(c.output));
    EXPECT_TRUE(temporaries().empty());
  }
  // A new file gets the usual permissions.
  ASSERT_EQ(run(kBib + "--refs 1 --text new.txt").status, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode("new.txt"), static_cast<fs::perms>(0666 & ~mask));
}

// A file that may not be written, or whose folder may not be, is refused with the reason, and
// stays as it was. (As root, qrvex runs as nobody for this, whom nothing here lets write.)
TEST_F(RunOutputsTest, AFileThatMayNotBeWrittenSaysWhy) {
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(dir.file("locked"));
  fs::copy(dir.file("paper.txt"), dir.file("locked/paper.txt"));
  test::writeFile(dir.file("kept.txt"), "kept");
  fs::permissions(dir.file("kept.txt"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  // Writable again at the end, whatever happens, so that the folder can go.
  struct Unlock {
    std::string folder;
    ~Unlock() { fs::permissions(folder, fs::perms::owner_all); }
  } unlock{dir.file("locked")};
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {kBib + "--refs 1 --text kept.txt",
       "kept.txt: Text file not ready.\nThe file cannot be written: Permission denied.\n"},
      {kBib + "--refs 1 --wp-type word --wp locked/b.wp",
       "locked/b.wp: Word processor file not ready.\nNo file can be made in its folder locked: "
       "Permission denied.\n"},
      {"export lib/demo.Qrv kept.txt --force",
       "Error Opening Export File: kept.txt\nThe file cannot be written: Permission denied.\n"},
      {"export lib/demo.Qrv locked/out.med",
       "Error Opening Export File: locked/out.med\nNo file can be made in its folder locked: "
       "Permission denied.\n"},
      // The manuscript's new version goes beside it, in a folder nobody may write.
      {kBib + "--wp-type pcwrite --manuscript locked/paper.txt --replace yes --text /dev/null",
       "No new version of the manuscript was made.\nNo file can be made in its folder locked: "
       "Permission denied.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = run(c.args, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(read("kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(dir.file("locked/b.wp")));
  EXPECT_FALSE(fs::exists(dir.file("locked/paper.NEW")));
}

// Killed in the middle of a bibliography -- here while it waits on a pipe nobody reads, the
// other of its two files half written: the file it was replacing is as it was, and the
// temporary file it left is removed by the next run, so kills never pile them up.
TEST_F(RunOutputsTest, AKillDuringABibliographyLeavesTheOldFile) {
  {
    test::MemFileSystem memory;
    test::FakePlatform platform;
    ASSERT_EQ(writeSampleLibrary(platform, memory, "big.Qrv", 2600), 2600);
    for (const char* name : {"big.Qrv", "big.Qrk"}) {
      std::vector<std::uint8_t> bytes = memory.bytes(name);
      test::writeFile(dir.file(name), std::string(bytes.begin(), bytes.end()));
    }
    std::string all;
    for (int n = 1; n <= 2600; ++n) all += std::to_string(n) + "\n";
    test::writeFile(dir.file("all.txt"), all);
  }
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const std::string bib =
      "bib big.Qrv --config lib/qrvex.cfg --force --style 1 --numbers all.txt --wp-type word ";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool text = round % 2 == 0;  // the text file is replaced, the word-processor file waits
    const std::string output = text ? "out.txt" : "out.wp";
    test::writeFile(dir.file(output), "old");
    // Read by nobody: the run stops once the pipe is full.
    const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 256 * 1024);
    const pid_t pid = start(bib + (text ? "--text out.txt --wp pipe" : "--text pipe --wp out.wp"));
    const std::string temporary = dir.file(output + ".quorvex-part");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    while (!(fs::exists(temporary) && fs::file_size(temporary, error) > 0) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(fs::file_size(temporary, error), 0u) << read("stderr");
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(reader);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read(output), "old");
    EXPECT_LE(temporaries().size(), 2u);  // at most one for each of the two files
  }
  Ran whole = run(bib + "--text out.txt --wp out.wp");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.out, "formatted: 2600\n");
  EXPECT_GT(read("out.txt").size(), 300000u);
  EXPECT_GT(read("out.wp").size(), 300000u);
  EXPECT_TRUE(temporaries().empty());
}

}  // namespace
}  // namespace quorvex
