#include "ui/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace quorvex::ui {

QBoxLayout* okCancelHelpRow(QDialog& dialog, Platform& platform, int helpContext,
                            const char* okText) {
  auto* ok = new QPushButton(okText, &dialog);
  ok->setObjectName(QString::number(ID_OK));
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &dialog);
  cancel->setObjectName(QString::number(ID_CANCEL));
  auto* help = new QPushButton("&Help", &dialog);
  help->setObjectName(QString::number(ID_HELP));
  help->setAutoDefault(false);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(help, &QPushButton::clicked, &dialog,
                   [&platform, helpContext] { platform.help(HelpCommand::Context, helpContext); });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  return row;
}

}  // namespace quorvex::ui
