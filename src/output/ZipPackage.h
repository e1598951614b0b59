// A ZIP package -- an OpenDocument text or a Word (.docx) document -- read through the file
// interface with libzip, and written anew with some of its parts replaced.
//
// A package is outside input, so it is checked before any part of it is unpacked: a name that
// leads out of the package (".." or an absolute name), a name that appears twice, too many
// entries, entries whose packed data together are larger than the file (they overlap: the trick
// of the smallest ZIP bombs), or declared sizes beyond the limits below refuse it. A part that is unpacked must stay within the part
// limit, must not unpack to many times its packed size (a ZIP bomb), and must unpack to exactly
// the size its entry declares, with the right checksum.
//
// A new package (a bibliography as a document) is made whole in memory from its parts.
//
// Writing keeps the package as it was: every entry in its place with its name, times and
// attributes, the unchanged ones copied packed as they are (an OpenDocument text's "mimetype"
// stays first and stored), and only the replaced parts compressed anew.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

struct zip;  // libzip's archive

namespace quorvex {

struct PackageLimits {
  // Entries of one package: far more than any document has.
  std::uint64_t entries = 20000;
  // What all the entries together may unpack to, as their headers declare.
  std::uint64_t packageSize = std::uint64_t{4} << 30;
  // What one part read by Quorvex (an XML part) may unpack to.
  std::uint64_t partSize = std::uint64_t{64} << 20;
  // What the parts read by Quorvex may unpack to together.
  std::uint64_t partsSize = std::uint64_t{256} << 20;
  // How many times its packed size a part read may unpack to, once it is larger than
  // ratioFrom. Text compresses 5 to 30 times; deflate's limit is about 1,000, which a bomb
  // reaches.
  std::uint64_t ratio = 250;
  std::uint64_t ratioFrom = std::uint64_t{1} << 20;
};

// The first four bytes of every ZIP file that starts with an entry ("PK\3\4").
bool startsLikeZip(std::string_view head);

// A part's name in double quotes, as the messages about a package name its parts.
std::string quotedPartName(std::string_view name);

// One part of a new package: its name, its bytes, and whether it is stored as it is (an
// OpenDocument's "mimetype", which must come first and uncompressed) or compressed.
struct NewPart {
  std::string name;
  std::string_view bytes;
  bool stored = false;
};

// The bytes of a new ZIP package of the parts, in their order, each dated now; nullopt, with
// problem set, when libzip cannot make it (out of memory, say).
std::optional<std::string> packNewPackage(const std::vector<NewPart>& parts, std::string& problem);

class ZipPackage {
 public:
  // Opens the package in file, which must outlive it and stay unchanged while it is open. Null
  // when it is no ZIP package or breaks a rule above; problem then says why, in words for the
  // user ("the part "../x" lies outside the package").
  static std::unique_ptr<ZipPackage> open(File& file, std::string& problem,
                                          const PackageLimits& limits = {});
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The names of the entries, in the package's order.
  const std::vector<std::string>& names() const { return names_; }
  bool has(std::string_view name) const;

  // The unpacked bytes of the part; nullopt, with problem set, when it is missing, too large,
  // a bomb, damaged or encrypted.
  std::optional<std::string> read(std::string_view name, std::string& problem);
  // The same, or nullopt with no problem when the package has no such part.
  std::optional<std::string> readIfThere(std::string_view name, std::string& problem);

  // Writes the whole package to out (empty, open for writing), with the parts named in
  // `replaced` holding their new bytes; every other entry as it was. False, with problem set,
  // when the package cannot be read or out cannot be written; out then holds no usable
  // package. The package is closed afterwards, whatever the outcome.
  bool writeTo(File& out, const std::map<std::string, std::string>& replaced,
               std::string& problem);

 private:
  struct Source;
  ZipPackage() = default;

  std::unique_ptr<Source> source_;
  ::zip* archive_ = nullptr;
  PackageLimits limits_;
  std::vector<std::string> names_;
  std::map<std::string, std::uint64_t, std::less<>> index_;
  std::uint64_t read_ = 0;  // what the parts read so far unpacked to
  std::uint64_t fileSize_ = 0;
};

}  // namespace quorvex
