/*
 * Turns the dialog's choices into output settings and then runs a bibliography from them. ok()
 * copies form into the shared OutputState, and run() reads that state, not form, so ok() has to
 * come first for the choices to count. Both ask unavailable() about missing links, and run() makes
 * the link and the manuscript source it needs before it starts the BibliographyRun.
 */
#include "output/CreateBibliography.h"

#include "core/CodePage.h"

namespace quorvex {

CreateBibliography::CreateBibliography(OutputState& state, Platform& platform,
                                       FileSystem& fileSystem, BibliographyLinks links)
    : state_(state), platform_(platform), fileSystem_(fileSystem), links_(std::move(links)) {
  form.wordProcessorFormat = state_.wordProcessorFileFormat;
}

std::string CreateBibliography::styleName() const {
  return ansiToUtf8(state_.currentStyle.styleName());
}

bool CreateBibliography::unavailable(char source, bool dde) {
  if (source == 'W' && !links_.manuscriptSource) {
    platform_.message(kManuscriptUnavailable, kBibliographyCaption, MessageIcon::Information);
    return true;
  }
  if (dde && !links_.ddeLink) {
    platform_.message(kDdeUnavailable, kBibliographyCaption, MessageIcon::Information);
    return true;
  }
  return false;
}

CreateBibliography::Outcome CreateBibliography::ok() {
  const bool append = form.source == 'W' && form.appendBibliography;
  const bool destination = form.wordProcessorFile || form.textFile || form.dde || append;
  // Checked before the first setting is written, so that Stay leaves state_ as it was. Without a
  // destination no link is needed, and the check is skipped.
  if (destination && unavailable(form.source, form.dde)) return Outcome::Stay;
  // A source other than 'N' or 'W' counts as 'R'.
  state_.bibliographySource = form.source == 'N' || form.source == 'W' ? form.source : 'R';
  state_.wordProcessorFileFormat = form.wordProcessorFormat;
  state_.toWordProcessorFile = form.wordProcessorFile && !form.wordProcessorFormat;
  // Emptied on each OK that gets here; otherwise the document of an earlier OK would stay in the
  // list.
  state_.documentFiles.clear();
  if (form.wordProcessorFile && form.wordProcessorFormat) {
    state_.documentFiles.push_back(
        {*form.wordProcessorFormat,
         documentNameFor(state_.wordProcessorFileName, *form.wordProcessorFormat)});
  }
  state_.toTextFile = form.textFile;
  state_.toDde = form.dde;
  state_.ddeAtCursor = form.dde && form.atCursor;
  state_.appendBibliography = append;
  return destination ? Outcome::Run : Outcome::Close;
}

BibliographyResult CreateBibliography::run(Database& database, const DbNums& marks) {
  if (unavailable(state_.bibliographySource, state_.toDde)) return BibliographyResult::NotStarted;
  // Both outlive the run, which only borrows them.
  std::unique_ptr<DdeDestination> link;
  std::shared_ptr<void> manuscript;
  if (state_.toDde) {
    link = links_.ddeLink(state_, platform_);
    if (!link) {
      platform_.message("DDE Initialization Failed", "Error", MessageIcon::Stop);
      return BibliographyResult::NotStarted;
    }
  }
  // Declared after link and manuscript so that it is destroyed before them, while what it borrows
  // still exists.
  BibliographyRun run(state_, platform_, fileSystem_, database, marks);
  run.setDdeLink(link.get());
  if (state_.bibliographySource == 'W') {
    manuscript = links_.manuscriptSource(run, state_, platform_, fileSystem_, database);
  }
  return run.runBibliography();
}

}  // namespace quorvex
