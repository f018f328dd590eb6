/*
 * Collects a person's fields, stores them through TTopark on a cloned session and hands the new id
 * back to the caller. accept does the storing and closes the dialog only after the commit;
 * VisToparkPerson runs the dialog and turns its result into an id or an abort.
 */
#include "F_ToparkPerson.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "U_Topark.h"
#include "ui_F_ToparkPerson.h"

#include <QtWidgets/QPushButton>

namespace oxa {

TfrmToparkPerson::TfrmToparkPerson(const std::shared_ptr<IOxaDBServices>& services, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmToparkPerson>()), m_services(services) {
  OXA_ASSERT(services != nullptr);
  ui->setupUi(this);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
}

TfrmToparkPerson::~TfrmToparkPerson() = default;

QString TfrmToparkPerson::Navn() const { return ui->edtNavn->text().trimmed(); }

void TfrmToparkPerson::accept() {
  RunHandled([&] {
    if (Navn().isEmpty()) {
      ui->edtNavn->setFocus();
      throw Exception(QStringLiteral("Personen må ha et navn."));
    }
    // On a session of its own: committing the person commits nothing of the document's window.
    std::shared_ptr<IOxaDBServices> own = m_services->CloneConnection();
    OXA_ASSERT(own != nullptr);
    TTopark topark;
    topark.SetDBServices(own);
    // Text of blanks alone is stored as null, other text without its outer blanks.
    auto text = [](const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed()); };
    // Grey (not known) is no value at all, not an empty text.
    QVariant institutt;
    switch (ui->chkInstitutt->checkState()) {
      case Qt::Unchecked: institutt = QStringLiteral("0"); break;
      case Qt::Checked: institutt = QStringLiteral("1"); break;
      case Qt::PartiallyChecked: break;
    }
    QVariant id;
    try {
      topark.NewJuridiskPerson(id, text(ui->edtAdresse->text()), institutt, Navn(), text(ui->edtStilling->text()));
      own->Commit();
    } catch (...) {
      try {
        own->Rollback();
      } catch (const std::exception&) {
        // The failure that brought us here says more.
      }
      throw;
    }
    // Set only after the commit, so NyID stays -1 after a failed attempt.
    m_nyId = id.toInt();
    QDialog::accept();
  });
}

int VisToparkPerson(const std::shared_ptr<IOxaDBServices>& services, QString& navn, QWidget* parent) {
  OXA_ASSERT(services != nullptr);
  TfrmToparkPerson dialog(services, parent);
  dialog.ui->edtNavn->setText(navn);
  const int result = ExecModalDialog(dialog);
  // The abort leaves navn as the caller gave it; only a person made changes it.
  if (result == QDialog::Rejected) RaiseAbort();
  if (dialog.NyID() < 0) return -1;
  navn = dialog.Navn();
  return dialog.NyID();
}

}  // namespace oxa
