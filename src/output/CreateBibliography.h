// What Create Bibliography does, apart from the dialog's widgets: the choice of source and
// destinations the dialog starts with, OK, and the run over the active window that follows.
//
// Two parts of a run come from elsewhere and are handed in as BibliographyLinks: the manuscript
// source and the link to a running word processor over DDE. While a link is missing, its choice
// stays in the dialog and OK explains that it is not available.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Database.h"
#include "core/DbNums.h"
#include "output/BibliographyRun.h"
#include "output/DdeDestination.h"
#include "output/OutputState.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"

namespace quorvex {

struct BibliographyLinks {
  // Gives a run over database its manuscript source ('W', through setManuscriptSource); what it
  // returns is kept until the run has ended. Empty while that source is not available.
  std::function<std::shared_ptr<void>(BibliographyRun& run, OutputState& state,
                                      Platform& platform, FileSystem& fileSystem,
                                      Database& database)>
      manuscriptSource;
  // Makes the link to the chosen word processor for one run, not yet connected; null when it
  // cannot be made. Empty while DDE is not available.
  std::function<std::unique_ptr<DdeDestination>(OutputState& state, Platform& platform)> ddeLink;
};

// What OK says of a choice whose link is missing (caption "Generate Bibliography").
inline constexpr std::string_view kManuscriptUnavailable =
    "Bibliographies from a manuscript are not available in this version of Quorvex.\nChoose "
    "Current window or Number file as the source of references.";
inline constexpr std::string_view kDdeUnavailable =
    "Sending a bibliography to a word processor over DDE is not available in this version of "
    "Quorvex.\nTurn off DDE with Word Processor and choose Word processor file or Text file.";
inline constexpr std::string_view kBibliographyCaption = "Generate Bibliography";

class CreateBibliography {
 public:
  enum class Outcome {
    Stay,   // the dialog stays open (a choice that is not available; the user has been told)
    Close,  // the dialog closes and nothing follows (no destination ticked)
    Run,    // the dialog closes and run() follows
  };

  // The dialog's controls; every dialog starts with these values, whatever was chosen before.
  struct Form {
    char source = 'R';  // 'R' the current window's marked references, 'N' number file,
                        // 'W' manuscript
    bool wordProcessorFile = false;
    bool textFile = false;
    bool dde = true;
    // A manuscript's new version (an OpenDocument text or a Word document) also gets the
    // bibliography at its end; with source 'W' it is a destination of its own.
    bool appendBibliography = false;
    // With DDE: at the cursor of the document the user works in, not a new document.
    bool atCursor = false;
    // What the word-processor file is written as: the word processor's own format (nullopt),
    // or a new document of that kind named as the word-processor file with the kind's extension
    // (BIBLIO.docx for BIBLIO.WP). The one chosen last is offered again.
    std::optional<DocumentFormat> wordProcessorFormat = std::nullopt;
  };

  CreateBibliography(OutputState& state, Platform& platform, FileSystem& fileSystem,
                     BibliographyLinks links = {});

  Form form;

  // The name of the current style, as the dialog shows it (UTF-8).
  std::string styleName() const;

  // OK: the form becomes the settings bibliographySource, toWordProcessorFile (or
  // documentFiles, for a word-processor file of another kind), toTextFile, toDde, ddeAtCursor
  // (with DDE only) and appendBibliography (with source 'W' only). Stay, with nothing changed,
  // when a run would need a link that is missing.
  Outcome ok();

  // The run of the settings over database, with marks as the window's list (source 'R'). DDE
  // that cannot be set up gives "DDE Initialization Failed" and NotStarted; a missing link, the
  // message ok() gives and NotStarted.
  BibliographyResult run(Database& database, const DbNums& marks);

 private:
  // True (after telling the user) when the run of these choices needs a link that is missing.
  bool unavailable(char source, bool dde);

  OutputState& state_;
  Platform& platform_;
  FileSystem& fileSystem_;
  BibliographyLinks links_;
};

}  // namespace quorvex
