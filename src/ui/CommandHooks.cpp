#include "ui/CommandHooks.h"

#include "output/ManuscriptSource.h"
#include "ui/BibliographyCommands.h"
#include "ui/ExchangeCommands.h"
#include "ui/SearchCommands.h"
#include "ui/TEditRefDialog.h"
#include "ui/WordProcessorLink.h"

namespace quorvex::ui {

// Each subsystem with commands of its own sets its hooks here; a command whose hook stays empty
// is greyed.
void installCommandHooks(CommandHooks& hooks) {
  hooks.editReference = runReferenceEditor;
  hooks.searchReferences = searchReferences;
  hooks.combineSearches = combineSearches;
  hooks.createBibliography = createBibliography;
  hooks.citeInWordProcessor = citeInWordProcessor;
  hooks.bibliographyLinks.manuscriptSource = attachManuscriptSource;
  // The link to a running word processor, over the session bus.
  hooks.bibliographyLinks.ddeLink = makeWordProcessorLink;
  hooks.selectFormatStyle = selectFormatStyle;
  hooks.fileNames = editFileNames;
  installExchangeCommands(hooks);
}

}  // namespace quorvex::ui
