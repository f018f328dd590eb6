/*
 * Takes in a new string and has it created before the dialog closes. The lists are filled from
 * outside, and the getters read the controls directly, so the creation callback sees what is on
 * the screen. Pressing OK passes three gates in accept: required fields, values found in the
 * lists, and the callback itself; a stop at one of them leaves the dialog open.
 */
#include "OXAF_NewStringDialog.h"

#include "ui_OXAF_NewStringDialog.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "OXA_Basis.h"
#include "db/DbError.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>

namespace oxa {

TfrmNewStringDialog::TfrmNewStringDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNewStringDialog>()) {
  ui->setupUi(this);
  ui->cboSpraak->setCurrentText(QStringLiteral("NOR"));
  // Centred on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The size must be settled first, since the centring uses half of it.
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
  }
}

TfrmNewStringDialog::~TfrmNewStringDialog() = default;

// Clearing and refilling change the current text, so it is kept and put back.
void TfrmNewStringDialog::SetCategories(const QStringList& categories) {
  const QString text = ui->cboKategori->currentText();
  ui->cboKategori->clear();
  ui->cboKategori->addItems(categories);
  ui->cboKategori->setCurrentText(text);
}

void TfrmNewStringDialog::SetLanguages(const QStringList& languages) {
  const QString text = ui->cboSpraak->currentText();
  ui->cboSpraak->clear();
  ui->cboSpraak->addItems(languages);
  ui->cboSpraak->setCurrentText(text);
}

QString TfrmNewStringDialog::ID() const { return ui->edtID->text(); }
QString TfrmNewStringDialog::Category() const { return ui->cboKategori->currentText(); }
QString TfrmNewStringDialog::Language() const { return ui->cboSpraak->currentText(); }
QString TfrmNewStringDialog::Text() const { return ui->memTekst->toPlainText(); }

void TfrmNewStringDialog::accept() {
  struct Required {
    QWidget* field;
    QString value;
    QString name;
  };
  // Values are trimmed, so blanks count as missing. The order here decides which field is named
  // first.
  const Required required[] = {{ui->edtID, ID().trimmed(), QStringLiteral("ID")},
                               {ui->cboKategori, Category().trimmed(), QStringLiteral("Kategori")},
                               {ui->cboSpraak, Language().trimmed(), QStringLiteral("Språk")}};
  for (const Required& r : required) {
    if (!r.value.isEmpty()) continue;
    r.field->setFocus();
    ReportError(Exception(QStringLiteral("Du må fylle ut «%1» før strengen kan opprettes.").arg(r.name)));
    return;
  }
  // The lists hold what the server knows; a value typed beside them is refused here, in words.
  for (QComboBox* list : {ui->cboKategori, ui->cboSpraak}) {
    // A list that was never filled can refuse nothing, so the typed value passes.
    if (list->count() == 0) continue;
    // The match ignores case: "nor" finds "NOR", and selecting the entry replaces what was typed
    // with the list's spelling.
    if (const int found = list->findText(list->currentText().trimmed(), Qt::MatchFixedString); found >= 0) {
      list->setCurrentIndex(found);
      continue;
    }
    list->setFocus();
    const bool category = list == ui->cboKategori;
    ReportError(Exception(
        QStringLiteral("%1 «%2» finnes ikke. Velg en av dem i listen.")
            .arg(category ? QStringLiteral("Kategorien") : QStringLiteral("Språket"), list->currentText().trimmed())));
    return;
  }
  const bool created = RunHandled([this] {
    if (!m_create) return;
    try {
      m_create();
    } catch (const db::DbError& e) {
      // Only a duplicate id gets its own message; other database errors go on unchanged.
      if (e.code() != db::ErrorCode::UniqueViolation) throw;
      ui->edtID->setFocus();
      throw Exception(
          QStringLiteral("Det finnes allerede en streng med ID «%1». Velg en annen ID.").arg(ID().trimmed()));
    }
  });
  // Refused: the dialog stays with what was typed.
  if (created) QDialog::accept();
}

}  // namespace oxa
