// What a bibliography run needs of a link to a running word processor: a destination for the
// citation lines, plus the steps around them (connect, the start and the end of the bibliography,
// closing). The run is handed one when DDE is among its destinations; none means DDE is off.
#pragma once

#include "format/OutputDestination.h"

namespace quorvex {

class DdeDestination : public OutputDestination {
 public:
  bool wantsParagraphs() const override { return true; }

  // Sets up the link and connects to the word processor; false when that fails (the link has
  // told the user why).
  virtual bool connect() = 0;
  // Whether the link is still open (connected and not yet closed). It stays open when the word
  // processor ends the conversation; its commands then go nowhere.
  virtual bool isOpen() const = 0;
  // The commands that open and close the bibliography in the word processor.
  virtual void beginBibliography() = 0;
  virtual void endBibliography() = 0;
  // Ends the conversation and releases the link's resources.
  virtual void close() = 0;
};

}  // namespace quorvex
