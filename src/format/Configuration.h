// The configuration file: one file of fixed binary layout (26,602 bytes, "qrvex.cfg" by default)
// that holds the start-up directory and database, the file names of the commands, the options
// block, five page layouts and thirty format style slots.
//
// The file is opened, positioned, transferred and closed within each section operation; the
// settings live in a FormatState between reads. A read holds a shared lock on the file, a write
// an exclusive one, so that no read sees half a write of another program; a lock that another
// program holds is waited for as the platform says. Every read goes into temporaries first and
// reaches the state only when the whole section was read, so a damaged or short file never
// leaves half its settings in memory. Every write is committed before it counts as done.
//
// A file of the older version 2.0 (versions 200 to 219) is read as it stands; the first update
// offers to convert it to version 3.0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/FormatState.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

namespace config_layout {
inline constexpr std::size_t kFileSize = 26602;
inline constexpr std::size_t kHeader = 0, kHeaderSize = 17;  // the text, without a terminator
inline constexpr std::string_view kHeaderText = "QRVEX Config File";
inline constexpr std::size_t kHeaderZero = 17;  // 8-bit 0
inline constexpr std::size_t kMagic = 18;       // 16-bit, read and not interpreted
inline constexpr std::uint16_t kMagicValue = 6666;
inline constexpr std::size_t kVersion = 20;  // 16-bit
inline constexpr std::size_t kCheckedSize = 22;

// The general part: the directory, the seven file names and the options block.
inline constexpr std::size_t kGeneral = 100, kGeneralSize = 1000;
inline constexpr std::size_t kStartupDirectory = 100, kDirectorySize = 69;
inline constexpr std::size_t kStartupDatabaseName = 169, kFileNameSize = 80;
inline constexpr std::size_t kManuscriptFileName = 249;
inline constexpr std::size_t kTextFileName = 329;
inline constexpr std::size_t kNumberFileName = 409;
inline constexpr std::size_t kWordProcessorFileName = 489;
inline constexpr std::size_t kImportFileName = 569;
inline constexpr std::size_t kExportFileName = 649;
inline constexpr std::size_t kOptions = 729;

// Layout k (1-5) at kLayouts + (k - 1) * kLayoutStride: the 588-byte image, then zero bytes.
inline constexpr std::size_t kLayouts = 1100, kLayoutStride = 600;
inline constexpr std::size_t kStyleCount = 4100;  // 16-bit
// Slot n (1-30) at kStyles + (n - 1) * kStyleStride: the 624-byte image, then zero bytes.
inline constexpr std::size_t kStyles = 4102, kStyleStride = 750;

inline constexpr std::uint16_t kVersion30 = 281;
inline constexpr std::uint16_t kOldestVersion = 200;     // below: refused
inline constexpr std::uint16_t kVersion20Below = 220;    // 200-219: version 2.0
inline constexpr std::uint16_t kLegacyWriteBelow = 250;  // legacyFlag stored inverted

constexpr std::size_t layoutOffset(int k) {
  return kLayouts + static_cast<std::size_t>(k - 1) * kLayoutStride;
}
constexpr std::size_t styleOffset(int n) {
  return kStyles + static_cast<std::size_t>(n - 1) * kStyleStride;
}
}  // namespace config_layout

// The eight file names of the general part, in file order, with the members that hold them.
// Names are kept as the file system's own bytes; each holds at most size - 1 of them.
struct ConfigNameField {
  std::string_view name;  // "startupDirectory", "startupDatabaseName", ...
  std::string FormatState::*member;
  std::size_t offset;
  std::size_t size;  // with the NUL
};
extern const ConfigNameField kConfigNameFields[8];

// A path name split the way the configuration splits names: "C:" drive, directory up to and
// including the last "/" or "\", file name, and extension from the name's last "." on. Any part
// may be empty; joined in this order they give the name back.
struct PathParts {
  std::string drive, directory, name, extension;
};
PathParts splitPath(std::string_view path);

// The name a configuration file is looked for under when configPath does not open: the drive and
// directory of startupDirectory (each only when it has one; its last component counts as a file
// name and is not used) with the file name and extension of configPath. With startupDirectory
// C:\REFS\DATA and configPath qrvex.cfg this is C:\REFS\qrvex.cfg.
std::string rebuiltConfigPath(std::string_view configPath, std::string_view startupDirectory);

// The message boxes of the configuration file: the text is the file's name.
inline constexpr std::string_view kOpenErrorCaption = "Error Opening Config File";
inline constexpr std::string_view kWriteErrorCaption = "Error Writing Config File";
inline constexpr std::string_view kConvertQuestion =
    "This is a version 2.0 Config file.\nDo you wish to convert it to a\nversion 3.0 Config "
    "file?";
inline constexpr std::string_view kConvertCaption = "Old Config File Warning";

// The section operations on the configuration file named by state.configPath. It reads into
// and writes from the state's settings, asks and tells the user through platform, and reaches
// the file through fileSystem.
class Configuration {
 public:
  Configuration(FormatState& state, Platform& platform,
                FileSystem& fileSystem = systemFileSystem());

  struct OpenFile {
    std::unique_ptr<File> file;  // positioned after the version
    std::uint16_t version = 0;
  };

  // Opens configPath for reading (OpenMode::Read) or updating (OpenMode::ReadWrite) and checks
  // its header and version. When it does not open or is refused, configPath becomes the name
  // rebuilt from startupDirectory (rebuiltConfigPath) and that is tried once; when it fails too,
  // the user is shown the name in the "Error Opening Config File" box and the result is nullopt.
  // An update never looks elsewhere for a file that exists: one that cannot be opened for
  // writing gives the "Error Writing Config File" box with its name, one refused by its header
  // or version the "Error Opening Config File" box. Nor does anything look elsewhere when a
  // directory, a FIFO or a device has the name: it is refused ("Error Opening Config File").
  // Opening a version 2.0 file for updating empties manuscriptFileName and wordProcessorFileName
  // in memory and asks whether to convert it; on Yes the general part is written, the file is
  // version 3.0 from then on, and the version given is 281. nullopt also when that conversion's
  // write fails (the user has been told).
  std::optional<OpenFile> openConfigFile(OpenMode mode);

  // Reads section n into the state: 0 the general part (file names, options, the five layouts'
  // names, styleCount and the first styleCount style names; the current layout is left holding
  // layout 5 and the current style empty), 1-30 style slot n into currentStyle, -1 to -5 page
  // layout |n| into currentLayout. False for any other n (without a message); when the file
  // cannot be opened or is too short for the section (the "Error Opening Config File" box, state
  // unchanged); and, without a message, when styleCount is above 30 (the file names, options,
  // layouts and styleCount have then been taken).
  bool readConfigSection(int n);

  // Writes section n from the state: 0 the general part (with the version set to 281 in a file of
  // version 250 or more), 1-30 currentStyle into slot n (with styleCount), -1 to -5 currentLayout
  // into layout |n|. False for any other n (without a message); when the file cannot be opened
  // (the "Error Opening Config File" box) or a write or the commit fails, or a file name is too
  // long for its field (the "Error Writing Config File" box). Only a successful write changes
  // the state (styleNumber, layoutNumber, the legacyFlag of a pre-250 file).
  bool writeConfigSection(int n);

  // The version the last successful openConfigFile gave; 0 before one.
  std::uint16_t version() const { return version_; }

  // For a change made of a read and a write (qrvex config set): holds configPath against every
  // other reader and writer, in this program and others, until endUpdate() or the end of this
  // object, so that the read and the write that follow see no other change in between -- the
  // caller reads again after taking it. False when another program held the file as long as the
  // wait allowed (the user has been told); true, with nothing held, when the file does not open
  // for writing (the write says why).
  bool lockForUpdate();
  void endUpdate() { updateLock_.reset(); }

 private:
  // opened, when given, tells whether the file itself opened (whatever the check said); busy,
  // when the wait for another program's lock on it was given up.
  std::optional<OpenFile> openAndCheck(const std::string& path, OpenMode mode,
                                       bool* opened = nullptr, bool* busy = nullptr);
  bool readGeneral();
  bool readFailed();
  bool writeFailed();

  FormatState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  bool conversionUnderWay_ = false;
  std::uint16_t version_ = 0;
  std::unique_ptr<File> updateLock_;
  std::string busyText_;  // who held the file, when the last wait for it was given up
};

// Why a file name cannot be stored in its field: empty when it can, otherwise a sentence naming
// the field and its limit. Checks length and NUL bytes.
std::string configNameProblem(const ConfigNameField& field, std::string_view value);

// Loads the configuration the way the program does at start-up and on Load options, from the
// file state.configPath names (the caller chooses it):
//   1. readConfigSection(0): file names, options, style and layout names;
//   2. readConfigSection(currentStyleNumber): the current style;
//   3. readConfigSection(-pageLayoutNumber): the current page layout;
// stopping at the first failure (the configuration has already told the user why, when there
// is anything to tell), then applyWordProcessor. A currentStyleNumber or pageLayoutNumber of 0
// means none: that read is skipped (the current style stays empty, the current layout is layout
// 5 as the general read left it) rather than reading the general part a second time. Returns
// false when a read failed; what the reads before it took stays in the state. A
// currentStyleNumber above 30 or a pageLayoutNumber above 5 fails that read without a message, so
// a caller that talks to the user may want to check them. The caller then
// applies what follows from the settings (menu marks, start-up directory, start-up database).
bool loadConfiguration(FormatState& state, Platform& platform,
                       FileSystem& fileSystem = systemFileSystem());

// Writes a valid, empty version 3.0 configuration file of 26,602 bytes at path, replacing any
// file of that name: the header, the version 281, styleCount 30, no file names, the options all
// zero except currentStyleNumber 1, pageLayoutNumber 1 and quoteCharacter 34 (no replacement),
// and zeroed page layouts and style slots. False when it cannot be written in full and committed
// (no message; the caller tells the user).
bool writeEmptyConfiguration(FileSystem& fileSystem, std::string_view path);

}  // namespace quorvex
