#include "ui/ExchangeCommands.h"

#include <memory>

#include "exchange/MedlineExport.h"
#include "exchange/MedlineImport.h"
#include "exchange/ReferenceClipboard.h"
#include "ui/TEditRefDialog.h"
#include "ui/TExportDialog.h"
#include "ui/TImportDialog.h"
#include "ui/TMyMDIChild.h"
#include "ui/TMyMDIFrame.h"

namespace quorvex::ui {

ReferenceEditor::Outcome runImportedReferenceEditor(TMyMDIChild& window) {
  TEditImportedRefDialog dialog(window, window.database());
  return dialog.run();
}

void installExchangeCommands(CommandHooks& hooks) {
  hooks.importDialog = [](TMyMDIFrame& frame, TMyMDIChild&) {
    TImportDialog dialog(&frame, frame.state(), frame.platform());
    return dialog.exec() == QDialog::Accepted;
  };
  hooks.importFile = [](TMyMDIFrame& frame, TMyMDIChild& window) {
    MedlineImport import(frame.state(), frame.platform(), frame.fileSystem(), window.database(),
                         window.list());
    import.editImportedReference = [&window] { return runImportedReferenceEditor(window);
  };
  import.importMedlineFile();
};

// The source the export dialog chose, for the export that follows it.
auto source = std::make_shared<ExportSource>(ExportSource::MarkedReferences);
hooks.exportDialog = [source](TMyMDIFrame& frame, TMyMDIChild&) {
  TExportDialog dialog(&frame, frame.state(), frame.platform());
  if (dialog.exec() != QDialog::Accepted) return false;
  *source = dialog.source();
  return true;
};
hooks.exportFile = [source](TMyMDIFrame& frame, TMyMDIChild& window) {
  MedlineExport exporter(frame.state(), frame.platform(), frame.fileSystem(), window.database(),
                         window.list().dbNums.get());
  exporter.exportMedlineFile(*source);
};

hooks.copyReference = [](TMyMDIFrame& frame, TMyMDIChild& window) {
  copyReference(frame.state(), frame.platform(), window.list());
};
hooks.pasteReference = [](TMyMDIFrame& frame, TMyMDIChild& window) {
  pasteReference(frame.state(), frame.platform(), window.list(), window.isSearchWindow());
};
}

}  // namespace quorvex::ui
