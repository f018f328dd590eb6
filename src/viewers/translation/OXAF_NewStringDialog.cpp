/*
 * Lets the user enter a new text string; the caller may refill the two pick lists, and the answers
 * are read straight from the controls, untrimmed.
 */
#include "OXAF_NewStringDialog.h"

#include "ui_TfrmNewStringDialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace oxa {

TfrmNewStringDialog::TfrmNewStringDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNewStringDialog>()) {
  ui->setupUi(this);
  ui->cboSpraak->setCurrentText(QStringLiteral("NOR"));
  // Centred on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Must precede the move, which uses the final size: screen centre (960, 520) minus a dialog
    // centre of (200, 150) puts the corner at (760, 370).
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
  }
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TfrmNewStringDialog::~TfrmNewStringDialog() = default;

void TfrmNewStringDialog::SetCategories(const QStringList& categories) {
  const QString text = ui->cboKategori->currentText();
  ui->cboKategori->clear();
  ui->cboKategori->addItems(categories);
  ui->cboKategori->setCurrentText(text);
}

void TfrmNewStringDialog::SetLanguages(const QStringList& languages) {
  // Taken before clear(), since refilling an empty combo box selects its first item.
  const QString text = ui->cboSpraak->currentText();
  ui->cboSpraak->clear();
  ui->cboSpraak->addItems(languages);
  ui->cboSpraak->setCurrentText(text);
}

QString TfrmNewStringDialog::ID() const { return ui->edtID->text(); }
QString TfrmNewStringDialog::Category() const { return ui->cboKategori->currentText(); }
QString TfrmNewStringDialog::Language() const { return ui->cboSpraak->currentText(); }
QString TfrmNewStringDialog::Text() const { return ui->memTekst->toPlainText(); }

}  // namespace oxa
