// The process-wide values of bibliography production: the choices of the last confirmed Create
// Bibliography dialog.
#pragma once

#include <optional>
#include <vector>

#include "format/FormatState.h"
#include "output/DocumentFormat.h"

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
  // The bibliography as whole new documents (a Word document, an OpenDocument text, RTF,
  // HTML), each a file of its own.
  std::vector<DocumentOutput> documentFiles;
  // The kind of document Create Bibliography last wrote the word-processor file as; nullopt for
  // the word processor's own format. The dialog offers it again.
  std::optional<DocumentFormat> wordProcessorFileFormat;
};

}  // namespace quorvex
