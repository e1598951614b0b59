// What the benchmarks share: a platform that says nothing, and a full database built once per
// run in the temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DbNums.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex::bench {

// Says nothing and asks nothing: every question gets `answer`, and a progress dialog never
// stops the work.
class SilentPlatform final : public Platform {
 public:
  class Progress final : public ProgressDialog {
   public:
    explicit Progress(bool handlesMessages) : handlesMessages_(handlesMessages) {}
    void update(int, int, std::int32_t) override {}
    bool isRunning() const override { return true; }
    void finish() override {}
    void waitForOk() override {}
    void close() override {}
    bool handlesMessages() const override { return handlesMessages_; }

   private:
    bool handlesMessages_;
  };

  MessageAnswer answer = MessageAnswer::Ok;
  // Whether the progress stands for a window's dialog, which handles messages as it updates, or
  // for qrvex's progress line, which does not.
  bool progressHandlesMessages = false;

  MessageAnswer messageBox(const MessageBoxRequest& request) override {
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : answer;
  }
  std::optional<std::string> openFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> saveFileDialog(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> inputDialog(const InputDialogRequest&) override { return {}; }
  void beep(BeepKind) override {}
  void help(HelpCommand, int) override {}
  std::unique_ptr<ProgressDialog> createProgress(const ProgressRequest&) override {
    return std::make_unique<Progress>(progressHandlesMessages);
  }
  void showSplash(std::string_view) override {}
  void closeSplash() override {}
  void setWaitCursor(bool) override {}
  void putOnClipboard(const ClipboardReference&) override {}
  bool clipboardHasReference() override { return false; }
  std::optional<std::vector<std::uint8_t>> clipboardReference() override { return {}; }
  void processMessages() override {}
  // Another program's lock is waited for as qrvex waits by default.
  bool waitForLock(const LockWaitRequest& request) override {
    return request.waitFor(std::chrono::seconds(30));
  }
};

// The machine's file system with commits that do not wait for the disk: for building test
// databases quickly, never for the program.
FileSystem& unsyncedFileSystem();

// The numbers 1 to count, every one marked: a window with all its references marked.
DbNums allMarked(unsigned count);

// The sample library of `count` references (65,535 by default, about 18 MB), made on first use
// in the temporary folder and removed when the benchmark ends; its reference file name.
const std::string& fullDatabase(unsigned count = 65535);

// `count` realistic PubMed records in MEDLINE form (abstracts, affiliations, a dozen subject
// headings, wrapped lines, accents and Greek letters), about 2 KB each, the same for a seed.
std::string makeCitations(unsigned count, unsigned seed = 7);
// A folder in the temporary folder for this run's files, removed when the benchmark ends.
std::filesystem::path benchFolder();
// The file of `count` citations (makeCitations); the 10,000 one where QUORVEX_MEDLINE_FILE says:
// written there when missing and read from there otherwise.
std::string citationFile(unsigned count);

// The qrvex paths, for the benchmarks that measure the program beside them.
// qrvex list DB: the pair opened for reading, every reference's line made and written out in
// UTF-8, as qrvex's printer takes them; nullopt when the pair does not open.
std::optional<std::string> qrvexList(Platform& platform, const std::string& database);
// qrvex search DB --in any --text TEXT (TEXT in Windows-1252): the same with only the lines of
// the references that match.
std::optional<std::string> qrvexSearch(Platform& platform, const std::string& database,
                                       std::string_view text);
// qrvex import DB FILE of a MEDLINE file into a new pair made at database, its files reached
// through databaseFiles: the number of references added, nullopt when the import failed.
std::optional<unsigned> qrvexImport(Platform& platform, FileSystem& databaseFiles,
                                    const std::string& database, const std::string& medlineFile);

// The two files of a pair mapped into memory, as a program that did nothing but read them would
// see them: the floor the program's own reading is measured against.
class MappedPair {
 public:
  explicit MappedPair(const std::string& referenceFile);
  ~MappedPair();
  MappedPair(const MappedPair&) = delete;
  MappedPair& operator=(const MappedPair&) = delete;

  bool ok() const { return reference_ && key_; }
  unsigned count() const { return count_; }
  // The ten stored texts of reference n (code page 437), by index in fieldLetters; false when
  // its record is not whole.
  bool texts(unsigned n, std::string_view (&out)[10]) const;

 private:
  const std::uint8_t* reference_ = nullptr;
  std::size_t referenceSize_ = 0;
  const std::uint8_t* key_ = nullptr;
  std::size_t keySize_ = 0;
  unsigned count_ = 0;
};

// Writes at p the line qrvex list shows for reference n from its stored texts, the way a small C
// program would: number, author, year, journal and title cut and padded into their columns, code
// page 437 turned into UTF-8 through a table, a line feed at the end. Returns the end of what was
// written, at most kFloorListLineMost bytes on.
inline constexpr std::size_t kFloorListLineMost = 76 * 3;
char* writeFloorListLine(char* p, unsigned n, const std::string_view (&texts)[10]);

// A program's benchmarks, run as Google Benchmark runs them, and then each measured operation
// printed beside its floor: "list: 12.3 ms against a floor of 6.1 ms: 2.0 x (goal: at most 2 x)".
struct FloorGoal {
  std::string what;
  std::string measured;  // the benchmark names, as Google Benchmark prints them
  std::string floor;
  double most;  // the goal: measured / floor at most this
};
int runAgainstFloors(int argc, char** argv, const std::vector<FloorGoal>& goals);
// The same with each measured operation printed under `heading`, the time of the other one
// after the words `against`: "desktop open 12.3 ms beside qrvex's 10.1 ms: 1.2 x (goal: ...)".
int runComparisons(int argc, char** argv, const std::vector<FloorGoal>& goals,
                   std::string_view heading, std::string_view against);

// The same with goals of time: "65,535 references to .docx: 412.0 ms (goal: under 1000 ms)".
struct TimeGoal {
  std::string what;
  std::string measured;  // the benchmark's name, as Google Benchmark prints it
  double milliseconds;   // the goal: under this
};
int runAgainstTimes(int argc, char** argv, const std::vector<TimeGoal>& goals);

}  // namespace quorvex::bench
