// Every byte that qrvex list, search and bib produce over a sample library of a few thousand
// references (accents, particles, quotes, attribute codes in titles, replaced references,
// references that cross the key file's blocks), and over a copy of it with three records
// spoiled, compared with the outputs recorded when they were known to be right. Any change in
// what a command prints, writes or says -- a line, a citation, a code of a word-processor file,
// a message -- shows here as the case whose digest moved.
//
// QUORVEX_RECORD_OUTPUTS=1 prints the table anew instead of comparing (for a change of output
// that is meant).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/LittleEndian.h"
#include "support/FakePlatform.h"
#include "support/MemFileSystem.h"
#include "support/QrvexRunner.h"
#include "support/SampleLibrary.h"
#include "support/TempDir.h"

namespace quorvex {
namespace {

constexpr unsigned kReferences = 2600;

struct Case {
  std::string name;
  std::vector<std::string> args;   // "@" stands for the folder of the library
  std::vector<std::string> files;  // the files the command writes, in the folder
};

// FNV-1a, 64 bits: enough to tell one output from another.
std::uint64_t digest(std::string_view bytes, std::uint64_t h = 0xCBF29CE484222325ull) {
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class WholeOutputsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    // Built in memory, where commits cost nothing, then put on the disk.
    test::MemFileSystem memory;
    test::FakePlatform platform;
    ASSERT_EQ(writeSampleLibrary(platform, memory, "/lib/sample.Qrv", kReferences),
              static_cast<int>(kReferences));
    auto put = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
      test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    };
    std::vector<std::uint8_t> ref = memory.bytes("/lib/sample.Qrv");
    std::vector<std::uint8_t> key = memory.bytes("/lib/sample.Qrk");
    put(dir_->file("sample.Qrv"), ref);
    put(dir_->file("sample.Qrk"), key);

    // The damaged copy: no marker, a title longer than its field, a publisher without its NUL.
    auto position = [&](unsigned n) { return le::get32(key.data() + 100 + 4 * (n - 1)); };
    ref[position(10)] = 0;
    ref[position(500) + 4] = 250;
    const std::uint32_t spoiled = position(2000);
    std::size_t start = spoiled + 15;
    for (int i = 0; i < 9; ++i) start += ref[spoiled + 4 + i];
    ref[start - 1] = 'x';
    put(dir_->file("bad.Qrv"), ref);
    put(dir_->file("bad.Qrk"), key);

    std::string all, third;
    for (unsigned n = 1; n <= kReferences; ++n) {
      all += std::to_string(n) + "\n";
      if (n % 3 == 1) third += std::to_string(n) + "\n";
    }
    test::writeFile(dir_->file("all.txt"), all);
    test::writeFile(dir_->file("third.txt"), third);
    test::writeFile(dir_->file("mixed.txt"), "12\n\nx7\n0012\n5\n99999\n3\n2600\n");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static test::TempDir* dir_;
};

test::TempDir* WholeOutputsTest::dir_ = nullptr;

std::vector<Case> cases() {
  std::vector<Case> all;
  const std::string db = "@/sample.Qrv", bad = "@/bad.Qrv", cfg = "@/cfg/qrvex.cfg";
  for (const char* order : {"number", "author", "journal", "year"}) {
    all.push_back({"list", {"list", db, "--order", order}, {}});
  }
  all.push_back({"list marked", {"list", db, "--marked", "1,7,1001,2000"}, {}});

  const std::vector<std::vector<std::string>> searches = {{"title", "cell"},
                                                          {"title", "Cell", "--case"},
                                                          {"author", "m\xC3\xBCller"},
                                                          {"author", "M\xC3\x9CLLER"},
                                                          {"author", "van der", "--case"},
                                                          {"any",
                                                           "\xC3\xA9"
                                                           "ditions"},
                                                          {"any",
                                                           "\xC3\x89"
                                                           "DITIONS m\xC3\xA9"
                                                           "dicales"},
                                                          {"journal", "j biol"},
                                                          {"any", "hypoxia", "--numbers"},
                                                          {"keywords", "calcium"},
                                                          {"year", "1990-1995"},
                                                          {"year", "199"},
                                                          {"year", "-1960"},
                                                          {"type", "book"},
                                                          {"type", "a", "--numbers"},
                                                          {"any", ""},
                                                          {"any", "zzzz"},
                                                          {"title", "\""},
                                                          {"title", "\\B"},
                                                          {"author", "gro\xC3\x9F"},
                                                          {"author",
                                                           "Nu\xC3\xB1"
                                                           "ez",
                                                           "--case"}};
  for (const auto& s : searches) {
    Case c{"search", {"search", db, "--in", s[0], "--text", s[1]}, {}};
    if (s.size() > 2) c.args.push_back(s[2]);
    all.push_back(c);
  }

  auto bib = [&](std::string name, std::vector<std::string> args, std::vector<std::string> files) {
    std::vector<std::string> line = {"bib", db, "--config", cfg, "--force"};
    line.insert(line.end(), args.begin(), args.end());
    all.push_back({"bib " + name, line, files});
  };
  for (const char* style : {"1", "5", "9", "10", "11"}) {
    for (const char* layout : {"1", "3", "5"}) {
      bib("text",
          {"--style", style, "--layout", layout, "--numbers", "@/all.txt", "--text", "@/b.txt"},
          {"b.txt"});
    }
  }
  for (const char* style : {"1", "5", "8", "10"}) {
    for (const char* type : {"wordperfect", "pcwrite", "word"}) {
      bib("wp",
          {"--style", style, "--layout", "3", "--wp-type", type, "--numbers", "@/all.txt", "--wp",
           "@/b.wp"},
          {"b.wp"});
    }
  }
  bib("both",
      {"--style", "7", "--layout", "4", "--numbers", "@/third.txt", "--text", "@/b.txt", "--wp",
       "@/b.wp"},
      {"b.txt", "b.wp"});
  bib("mixed", {"--style", "2", "--numbers", "@/mixed.txt", "--text", "@/b.txt"}, {"b.txt"});
  bib("refs",
      {"--style", "6", "--refs", "3,7,9,1000,1001,2,48", "--text", "@/b.txt", "--wp", "@/b.wp"},
      {"b.txt", "b.wp"});
  all.push_back({"bib quotes",
                 {"bib", db, "--config", "@/quote.cfg", "--force", "--style", "3", "--numbers",
                  "@/third.txt", "--text", "@/b.txt"},
                 {"b.txt"}});
  all.push_back({"format", {"format", db, "7", "--config", cfg, "--style", "5", "--events"}, {}});

  all.push_back({"damaged list", {"list", bad}, {}});
  all.push_back({"damaged list", {"list", bad, "--order", "year"}, {}});
  all.push_back({"damaged search", {"search", bad, "--in", "any", "--text", "cell"}, {}});
  all.push_back({"damaged search", {"search", bad, "--in", "title", "--text", ""}, {}});
  all.push_back({"damaged bib",
                 {"bib", bad, "--config", cfg, "--force", "--style", "1", "--numbers", "@/all.txt",
                  "--text", "@/b.txt"},
                 {"b.txt"}});
  all.push_back({"damaged bib",
                 {"bib", bad, "--config", cfg, "--force", "--style", "5", "--numbers", "@/all.txt",
                  "--text", "@/b.txt", "--wp", "@/b.wp"},
                 {"b.txt", "b.wp"}});
  return all;
}

// The recorded digests, one per case in the order of cases().
const std::vector<std::uint64_t> kRecorded = {
    0xA0E215CFD2837938ull,  // list
    0xE9B93D108746DD1Cull,  // list
    0x3B53A135B0C3943Aull,  // list
    0x95C4F601D256F666ull,  // list
    0x0FBA6375B71FC2E8ull,  // list marked
    0xAD3B03932536AEBAull,  // search
    0x152E05D65858C01Full,  // search
    0xA8BBBC7E8B0DE440ull,  // search
    0xA8BBBC7E8B0DE440ull,  // search
    0xCE95ECD92C2BD43Bull,  // search
    0xC607D14B1F8E2D06ull,  // search
    0xC607D14B1F8E2D06ull,  // search
    0xCF0C183C7E245947ull,  // search
    0x60F9C0D7BE485B3Aull,  // search
    0x0A20FEC1EEF420D9ull,  // search
    0x4CBEA45D6BB206D0ull,  // search
    0x2756BB4552EFF90Aull,  // search
    0x216D5D70857FABECull,  // search
    0x0D85F2B238FE943Cull,  // search
    0x1350ED81283C356Cull,  // search
    0xA0E215CFD2837938ull,  // search
    0xC66FB81BDD51042Dull,  // search
    0x0DE4C2CB253055D2ull,  // search
    0x3EC33B8D501E7648ull,  // search
    0x1AC015EE80B7F05Full,  // search
    0xC09A8E95309AF63Aull,  // search
    0xA977771F0D3F756Cull,  // bib text
    0xA977771F0D3F756Cull,  // bib text
    0xA40EB67F0707A19Eull,  // bib text
    0x074DA38DB8462208ull,  // bib text
    0x074DA38DB8462208ull,  // bib text
    0x85E66100FA3D2575ull,  // bib text
    0xB1D573F7B415B81Cull,  // bib text
    0xB1D573F7B415B81Cull,  // bib text
    0x9C0D58BEB21723FAull,  // bib text
    0xFFF1F12284034467ull,  // bib text
    0xFFF1F12284034467ull,  // bib text
    0xE4F0EFD1CDCF7BD2ull,  // bib text
    0xA692B5A90DA5E1C7ull,  // bib text
    0xA692B5A90DA5E1C7ull,  // bib text
    0x218402CDFFABCC57ull,  // bib text
    0x9A2CB19ADEAC5C1Dull,  // bib wp
    0x671F37EA822AF100ull,  // bib wp
    0x3D01A4A7544D1212ull,  // bib wp
    0x4A4E131BD1A0D4FCull,  // bib wp
    0x59642C8B9773C24Full,  // bib wp
    0x429D8F43F6E2E69Full,  // bib wp
    0x7922138D4BF4683Dull,  // bib wp
    0x5B373CD901839F68ull,  // bib wp
    0xD25CED2AED806CBEull,  // bib wp
    0xF3A7BEC26BBF7E1Full,  // bib wp
    0x50EE2891D05B32AEull,  // bib wp
    0x7FEF074D4093D788ull,  // bib wp
    0xF3886D8F1EBE5DDAull,  // bib both
    0x78147AA5191295FEull,  // bib mixed
    0x9971FC9B067F2E15ull,  // bib refs
    0x550B12B3CD01B1D8ull,  // bib quotes
    0x56F3B576019CEE15ull,  // format
    0x272F96F62451B098ull,  // damaged list
    0x1AF2372908AAA5CEull,  // damaged list
    0xAEB5067981026093ull,  // damaged search
    0xEE69D56DE2981A59ull,  // damaged search
    0xC9DC6175ED0C5F75ull,  // damaged bib
    0xDF9DA24162DB0EA9ull,  // damaged bib
};

TEST_F(WholeOutputsTest, EveryCommandGivesTheRecordedBytes) {
  const std::string folder = dir_->path().string();
  FileSystem& files = systemFileSystem();
  ASSERT_EQ(test::runQrvexWith(files, {"init", folder + "/cfg"}).status, 0);
  ASSERT_EQ(test::runQrvexWith(files, {"init", folder + "/quote"}).status, 0);
  std::rename((folder + "/quote/qrvex.cfg").c_str(), (folder + "/quote.cfg").c_str());
  ASSERT_EQ(test::runQrvexWith(files, {"config", "set", folder + "/quote.cfg", "quoteCharacter=39"})
                .status,
            0);

  const bool record = std::getenv("QUORVEX_RECORD_OUTPUTS") != nullptr;
  const std::vector<Case> all = cases();
  if (!record) {
    ASSERT_EQ(kRecorded.size(), all.size()) << "record the table anew";
  }
  std::string table;
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<std::string> args;
    for (const std::string& arg : all[i].args) args.push_back(replaceAll(arg, "@", folder));
    for (const std::string& name : all[i].files) std::remove((folder + "/" + name).c_str());
    test::Outcome outcome = test::runQrvexWith(files, args);
    std::uint64_t h = digest(std::to_string(outcome.status));
    h = digest(outcome.out, h);
    h = digest(replaceAll(outcome.err, folder, "@"), h);
    for (const std::string& name : all[i].files) h = digest(test::readFile(folder + "/" + name), h);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%016llXull", static_cast<unsigned long long>(h));
    table += std::string("    ") + hex + ",  // " + all[i].name + "\n";
    if (!record) {
      std::string line;
      for (const std::string& arg : all[i].args) line += " " + arg;
      EXPECT_EQ(h, kRecorded[i]) << "case " << i << ":" << line << "\nstatus " << outcome.status
                                 << "\n"
                                 << outcome.err.substr(0, 500);
    }
  }
  if (record) std::printf("%s", table.c_str());
}

}  // namespace
}  // namespace quorvex
