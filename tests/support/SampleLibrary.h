// A large made-up library for trying the program at scale (the benchmarks, and the tests that
// compare whole outputs): references built from the pieces of the demo library -- its people,
// titles, journals, publishers and keywords -- so that they have the lengths, the accented
// letters, the particles (van der, de), the editors and the quotes of real ones. Some titles
// carry attribute codes (\B, \~), a few fields are empty, and every so often a reference has
// been replaced, so that the reference file holds retired copies and the live ones are not in
// number order.
//
// Reference n depends on n alone: two libraries of different sizes agree on the references
// they share, and the same library is built on every machine.
#pragma once

#include <string_view>

#include "core/ReferenceRecord.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

// Reference n (from 1) of the sample library as it is first added, in Windows-1252.
void sampleReference(unsigned n, ReferenceRecord& ref);

// Reference n as it stands after its replacement, for the references that get one.
bool sampleReplacement(unsigned n, ReferenceRecord& ref);

// Creates the database pair named by path (replacing one that is there) with count references
// (at most 65,535), appended in one batch and then some of them replaced. The number of
// references written; -1 when the pair cannot be made or a write fails (the database has told
// the user through platform). Commits go through fileSystem: give it one that does not wait for
// the disk when speed matters more than a crash.
int writeSampleLibrary(Platform& platform, FileSystem& fileSystem, std::string_view path,
                       unsigned count);

}  // namespace quorvex
