// The process-wide values of bibliography production: the choices of the last confirmed Create
// Bibliography dialog.
#pragma once

#include "format/FormatState.h"

namespace quorvex {

struct OutputState : FormatState {
  char bibliographySource = 'R';  // 'R' marked references, 'N' number file, 'W' manuscript
  bool toWordProcessorFile = false;
  bool toTextFile = false;
  bool toDde = true;
  // Whether a manuscript's new version (an OpenDocument text or a Word document) also gets the
  // bibliography appended at its end.
  bool appendBibliography = false;
  // Whether the bibliography over DDE goes to the cursor of the document the user works in,
  // instead of a new document.
  bool ddeAtCursor = false;
  // Whether Cite in Word Processor types the citations themselves instead of their codes.
  bool citeFormatted = false;
};

}  // namespace quorvex
