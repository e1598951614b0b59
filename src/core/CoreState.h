// The process-wide values of the reference store and the lists: the current reference -- the one
// the editor shows and the window last worked on for a command (edit, copy, paste), set by those
// from what a read gave; no read or write of the store goes through it -- its number, and the
// outcome of the last list fill.
//
// The program holds one state object made of this and the slices of the layers above it; each
// test makes a fresh one. Nothing else in the program is mutable and global.
#pragma once

#include <cstdint>

#include "core/ReferenceRecord.h"

namespace quorvex {

struct CoreState {
  ReferenceRecord currentRef;
  std::uint16_t currentRefNum = 0;  // 0: no reference
  bool listFilled = false;          // the last list fill built and read every line
};

}  // namespace quorvex
