/*
 * Asks whether an operation should run, and keeps a list of the operations for which the user
 * ticked the box not to be asked again. ConfirmOperation looks in that list first and builds the
 * dialog only when the operation's id is not there. The list exists between InitF_BekreftOperasjon
 * and FinalizeF_BekreftOperasjon, so the question belongs between those two calls.
 */
#include "F_BekreftOperasjon.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MetaData.h"

#include <QtCore/QStringList>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {
// Internal ids (as text) of the operations the user asked not to be asked about again. Not saved:
// the next run of the program asks again.
std::unique_ptr<QStringList> g_dontAsk;
}  // namespace

// A second call replaces the list with an empty one, so earlier choices are forgotten.
void InitF_BekreftOperasjon() { g_dontAsk = std::make_unique<QStringList>(); }
void FinalizeF_BekreftOperasjon() { g_dontAsk.reset(); }

TfrmBekreftOperasjon::TfrmBekreftOperasjon(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBekreftOperasjon"));
  setWindowTitle(QStringLiteral("Bekreft operasjon"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Er du sikker på at du ønsker å utføre operasjonen:"), this));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setMaximumHeight(60);
  layout->addWidget(Memo1);
  chkIkkeSporIgjen = new QCheckBox(QStringLiteral("Ikke be om bekreftelse neste gang"), this);
  chkIkkeSporIgjen->setObjectName(QStringLiteral("chkIkkeSporIgjen"));
  layout->addWidget(chkIkkeSporIgjen);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool ConfirmOperation(IOxaOperation* operation) {
  OXA_ASSERT(operation);
  OXA_ASSERT(g_dontAsk);
  const QString id = QString::number(operation->GetInternalID());
  if (g_dontAsk->contains(id)) return true;
  TfrmBekreftOperasjon dialog;
  dialog.Memo1->setPlainText(operation->GetCaption());
  const bool ok = ExecModalDialog(dialog) == QDialog::Accepted;
  // Runs for both answers: after Avbryt with the box ticked this call returns false, and the next
  // one for the same id returns true without a dialog.
  if (dialog.chkIkkeSporIgjen->isChecked()) g_dontAsk->append(id);
  return ok;
}

}  // namespace oxa
