#include "ArchiveTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

namespace oxa::test {

int ownBase() { return 700000 + testNumber() * 100; }

int documentTableId() { return adminValue(QStringLiteral("select dokarkiv.dokument_tabell_id()")).toInt(); }

void removeDocuments(int from, int to) {
  adminExec(QStringLiteral("do $$ declare d integer; begin "
                           "for d in select doknr from dokarkiv.fysisk_dokument where doknr between %1 and %2 loop "
                           "call dokarkiv.topark__remove_fysisk_dokument_c(d); end loop; end $$")
                .arg(from)
                .arg(to));
}

void Questions::install() {
  SetDialogResponder([this](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box) {
      dialog.reject();
      return;
    }
    asked << box->text();
    const int answer = answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    if (QAbstractButton* b = box->button(QMessageBox::StandardButton(answer))) b->click();
    else dialog.reject();
  });
}

Questions::~Questions() { SetDialogResponder({}); }

}  // namespace oxa::test
