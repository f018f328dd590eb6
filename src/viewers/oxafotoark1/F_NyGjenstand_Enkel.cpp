/*
 * Asks for three texts in a modal dialog laid out by its form and, only when the user accepts,
 * copies them back into the caller's own strings.
 */
#include "F_NyGjenstand_Enkel.h"

#include "ui_F_NyGjenstand_Enkel.h"

#include "L1misc.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace oxa {

TfrmNyGjenstand_Enkel::TfrmNyGjenstand_Enkel(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNyGjenstand_Enkel>()) {
  ui->setupUi(this);
  ui->btnOK->setDefault(true);
  connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
}

// Stays in this file, where the Ui class is complete: unique_ptr cannot delete the type the header
// merely declares.
TfrmNyGjenstand_Enkel::~TfrmNyGjenstand_Enkel() = default;

bool TfrmNyGjenstand_Enkel::Execute(QString& museumsnr, QString& unr, QString& gjenstand, QWidget* parent) {
  TfrmNyGjenstand_Enkel dialog(parent);
  dialog.ui->edtMuseumsnr->setText(museumsnr);
  dialog.ui->edtUNr->setText(unr);
  dialog.ui->edtGjenstand->setText(gjenstand);
  dialog.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  // Any answer but OK returns before the strings are touched, so the caller keeps what it passed
  // in.
  if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
  museumsnr = dialog.ui->edtMuseumsnr->text();
  unr = dialog.ui->edtUNr->text();
  gjenstand = dialog.ui->edtGjenstand->text();
  return true;
}

}  // namespace oxa
