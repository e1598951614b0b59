// A small library for the bibliography tests: a database in memory, the files of a run in a
// second in-memory file system (so that faults injected there leave the database alone), the
// scripted platform and the window's marks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "core/ReferenceDatabase.h"
#include "output/BibliographyRun.h"
#include "support/FakePlatform.h"
#include "support/Hex.h"
#include "support/MemFileSystem.h"

namespace quorvex::test {

class Library {
 public:
  Library() {
    EXPECT_EQ(db.makeForNew("lib.Qrv"), 0);
    state.options.setQuoteCharacter(34);
    state.textFileName = "bib.txt";
    state.wordProcessorFileName = "bib.wp";
    state.numberFileName = "numbers.txt";
    state.toDde = false;
  }

  // Appends a reference with the fields given ("A=Smith JA"...) and gives its number.
  unsigned add(std::initializer_list<std::string> fields) {
    ReferenceRecord ref;
    for (const std::string& f : fields) EXPECT_TRUE(ref.setText(f[0], f.substr(2))) << f;
    const Status added = db.append(ref);
    EXPECT_TRUE(added.ok());
    marks.add(static_cast<std::int32_t>(added.number()));
    return added.number();
  }

  void mark(std::initializer_list<unsigned> numbers) {
    for (unsigned n : numbers) marks[static_cast<std::size_t>(marks.indexOf(n))].mark = 1;
  }

  void useTemplate(std::string_view text, std::string_view connector = "and") {
    storeTemplate(state.currentStyle, CitationType::Journal, connector, text);
    storeTemplate(state.currentStyle, CitationType::Book, connector, text);
    storeTemplate(state.currentStyle, CitationType::Abstract, connector, text);
  }

  void useWordProcessor(std::uint8_t type) {
    state.options.setWordProcessor(type);
    applyWordProcessor(state);
  }

  BibliographyResult run() {
    BibliographyRun bibliography(state, platform, files, db, marks);
    BibliographyResult result = bibliography.runBibliography();
    formatted = bibliography.formattedCount();
    refused = bibliography.wordProcessorFileRefused();
    return result;
  }

  // Runs the bibliography with file operation 1, 2, ... of the run failing (and every later one,
  // as at a full disk or a crash) until a run gets through: before each run every file in `old`
  // gets its old bytes (and every question the answer Yes), after it `check` looks at the files,
  // and each run that failed must not say it finished, nor leave a temporary file. False when no
  // run got through within `most` tries.
  bool failEachOperation(const std::map<std::string, std::string>& old,
                         const std::function<void()>& check, long most = 100) {
    bool completed = false;
    for (long failAt = 1; !completed && failAt < most; ++failAt) {
      SCOPED_TRACE(failAt);
      for (const auto& [name, bytes] : old) setFile(name, bytes);
      platform.clear();
      platform.messageAnswers.assign(old.size(), MessageAnswer::Yes);
      files.failAt = files.operations + failAt;  // that operation and every later one
      const BibliographyResult result = run();
      completed = files.operations < files.failAt;
      files.heal();
      check();
      for (const auto& entry : old) EXPECT_FALSE(files.exists(entry.first + ".quorvex-part"));
      if (completed) {
        EXPECT_EQ(result, BibliographyResult::Finished);
      } else {
        EXPECT_NE(result, BibliographyResult::Finished);
      }
    }
    return completed;
  }

  std::string file(const std::string& name) const {
    auto bytes = files.bytes(name);
    return std::string(bytes.begin(), bytes.end());
  }
  void setFile(const std::string& name, const std::string& bytes) {
    files.setBytes(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  MemFileSystem dbFiles;
  MemFileSystem files;
  FakePlatform platform;
  OutputState state;
  ReferenceDatabase db{platform, dbFiles};
  DbNums marks;
  unsigned formatted = 0;
  bool refused = false;
};

}  // namespace quorvex::test
