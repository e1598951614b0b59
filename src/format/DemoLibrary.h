// The demo library that comes with the bundled configuration: some fifty references of the three
// citation types (journal articles, books, meeting abstracts), written to show what the styles
// do with particles (van der, de), accented names, editors, publishers, volumes with issues and
// keywords.
#pragma once

#include <span>
#include <string_view>

#include "core/ReferenceRecord.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

// One demo reference, its texts in UTF-8; every one of them fits its field in Windows-1252.
struct DemoReference {
  std::string_view citationType;  // "J", "B" or "A"
  std::string_view title;
  std::string_view authors;
  std::string_view journal;
  std::string_view volume;
  std::string_view pages;
  std::string_view year;
  std::string_view editor;
  std::string_view publisher;
  std::string_view keywords;
};

std::span<const DemoReference> demoReferences();

// Creates the database pair named by path (replacing one that is there) and appends the demo
// references in order, so reference n is demoReferences()[n - 1]. The number written on success;
// -1 when the pair cannot be made or a write fails (the database has told the user through
// platform when it had anything to say; the caller names the file).
int writeDemoLibrary(Platform& platform, FileSystem& fileSystem, std::string_view path);

}  // namespace quorvex
