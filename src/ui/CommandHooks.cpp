#include "ui/CommandHooks.h"

#include "ui/BibliographyCommands.h"
#include "ui/ExchangeCommands.h"
#include "ui/SearchCommands.h"
#include "ui/TEditRefDialog.h"

namespace quorvex::ui {

// Each subsystem with commands of its own sets its hooks here; a command whose hook stays empty
// is greyed.
void installCommandHooks(CommandHooks& hooks) {
  hooks.editReference = runReferenceEditor;
  hooks.searchReferences = searchReferences;
  hooks.combineSearches = combineSearches;
  hooks.createBibliography = createBibliography;
  // The manuscript source and the link to a running word processor plug in as
  // hooks.bibliographyLinks.manuscriptSource and hooks.bibliographyLinks.ddeLink; while they are
  // empty, the bibliography dialog says those choices are not available.
  hooks.selectFormatStyle = selectFormatStyle;
  hooks.fileNames = editFileNames;
  installExchangeCommands(hooks);
}

}  // namespace quorvex::ui
