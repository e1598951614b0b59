#include "ui/CommandHooks.h"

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
  installExchangeCommands(hooks);
}

}  // namespace quorvex::ui
