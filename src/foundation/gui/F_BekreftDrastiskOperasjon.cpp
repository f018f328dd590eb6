/*
 * Asks for a yes before an operation runs, in a modal dialog that shows a red heading and the
 * operation's caption in a read-only box. The constructor builds the widgets and ties the two
 * buttons to accept and reject; ConfirmDrastic fills in the caption, runs the dialog through
 * ExecModalDialog and turns its result into a bool. No answer is kept from one call to the next.
 */
#include "F_BekreftDrastiskOperasjon.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MetaData.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

TfrmBekreftDrastiskOperasjon::TfrmBekreftDrastiskOperasjon(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBekreftDrastiskOperasjon"));
  setWindowTitle(QStringLiteral("Bekreft *DRASTISK* operasjon"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Drastisk operasjon!"), this);
  heading->setObjectName(QStringLiteral("lblDrastisk"));
  heading->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Er du sikker på at du ønsker å utføre operasjonen:"), this));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setMaximumHeight(60);
  layout->addWidget(Memo1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The operation must not be null. Results other than Accepted, such as the one Escape gives, count
// as a no.
bool ConfirmDrastic(IOxaOperation* operation) {
  OXA_ASSERT(operation);
  TfrmBekreftDrastiskOperasjon dialog;
  dialog.Memo1->setPlainText(operation->GetCaption());
  return ExecModalDialog(dialog) == QDialog::Accepted;
}

}  // namespace oxa
