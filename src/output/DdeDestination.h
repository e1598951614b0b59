// What a bibliography run needs of a link to a running word processor: a destination for the
// citation lines, plus the steps around them (connect, the start and the end of the bibliography,
// the end of the conversation, closing). The run is handed one when DDE is among its
// destinations; none means DDE is off.
#pragma once

#include "format/OutputDestination.h"

namespace quorvex {

// How much of what was sent over the link the word processor carried out.
struct DdeDelivery {
  unsigned references = 0;  // the references whose commands were sent (or tried)
  unsigned delivered = 0;   // those of them every command of which was carried out
  // Every command sent was carried out, the references' and those around them (the start and
  // the end), and none was skipped or lost with the conversation.
  bool whole = true;
  bool operator==(const DdeDelivery&) const = default;
};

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
  // The commands that follow, until the next call or endBibliography(), are one reference's.
  virtual void beginReference() = 0;
  // Ends the conversation once the word processor has answered what was sent (it waits a
  // bounded time), and says how much of it the word processor carried out. Nothing more can be
  // sent afterwards.
  virtual DdeDelivery endConversation() = 0;
  // Ends the conversation, if it is still open, and releases the link's resources.
  virtual void close() = 0;
};

}  // namespace quorvex
