/*
 * Shows and edits one case of the case log and makes new ones. The constructor ties each input to
 * its column through the base class's Links, so there is no loading or saving code per field here.
 * ConnectToDatabase lets the base connect, fills labels and pick lists, and then opens the data
 * set. CreateNewObject inserts a row that holds only today's date and returns the number the
 * server gave it as the new object's key.
 */
#include "OXAV_SystemSak.h"

#include "L1basis.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "ui_OXAV_SystemSak.h"

#include <QtCore/QDate>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace oxa {

TOXAV_SystemSak::TOXAV_SystemSak(QWidget* parent)
    : TOxaSystemSakViewerBase(parent, QStringLiteral("OXAV_SystemSak")), ui(std::make_unique<Ui::TOXAV_SystemSak>()) {
  ui->setupUi(this);
  // The number is given out by the server and is the case's key, so it can be read but not typed.
  ui->edtSaksnr->setReadOnly(true);
  Links->link(ui->edtSaksnr, QStringLiteral("SAKSNR"));
  Links->link(ui->dteInnmeldtdato, QStringLiteral("INNMELDTDATO"));
  Links->link(ui->memObjekter, QStringLiteral("OBJEKTER"));
  Links->link(ui->cboAnsvarlig, QStringLiteral("ANSVARLIG"));
  Links->link(ui->edtPrioritering, QStringLiteral("PRIORITERING"));
  Links->link(ui->cboStatus, QStringLiteral("STATUS"));
  Links->link(ui->dteStatusdato, QStringLiteral("STATUSDATO"));
  Links->link(ui->edtVariantAv, QStringLiteral("VARIANT_AV"));
  Links->link(ui->cboKategori, QStringLiteral("KATEGORI"));
  Links->link(ui->memBeskrivelse, QStringLiteral("BESKRIVELSE"));
  Links->link(ui->memForslag, QStringLiteral("FORSLAG"));
  Links->link(ui->memLosning, QStringLiteral("LOSNING"));
  Links->link(ui->dteLosningsdato, QStringLiteral("LOSNINGSDATO"));
  Links->link(ui->memKommentarBruker, QStringLiteral("KOMMENTAR_BRUKER"));
  Links->link(ui->dteKommentarBrukerDato, QStringLiteral("KOMMENTAR_BRUKER_DATO"));
  Links->link(ui->memKommentarFaglig, QStringLiteral("KOMMENTAR_FAGLIG"));
  Links->link(ui->dteKommentarFagligDato, QStringLiteral("KOMMENTAR_FAGLIG_DATO"));
  Links->link(ui->memKommentarUtvikler, QStringLiteral("KOMMENTAR_UTVIKLER"));
  Links->link(ui->dteKommentarUtviklerDato, QStringLiteral("KOMMENTAR_UTVIKLER_DATO"));
  SetUpActions(ui->actNy, ui->actLagre, ui->actRollback, ui->actSlett, ui->actForrige, ui->actNeste);
}

TOXAV_SystemSak::~TOXAV_SystemSak() = default;

// Reads the metadata table and the database services, so it runs after the base has connected. An
// error part of the way leaves the remaining labels and lists as the form had them.
void TOXAV_SystemSak::setUpLabelsAndPickLists() {
  // A field's display name from the model, where it says more than the field's name.
  const std::pair<const char*, QWidget*> pairs[] = {{"kommentar_bruker", ui->grpKommentarBruker},
                                                    {"kommentar_faglig", ui->grpKommentarFaglig},
                                                    {"kommentar_utvikler", ui->grpKommentarUtvikler},
                                                    {"objekter", ui->lblObjekter},
                                                    {"saksnr", ui->lblSaksnr},
                                                    {"beskrivelse", ui->lblBeskrivelse},
                                                    {"forslag", ui->lblForslag},
                                                    {"losning", ui->lblLosning},
                                                    {"prioritering", ui->lblPrioritering},
                                                    {"status", ui->lblStatus},
                                                    {"innmeldtdato", ui->lblInnmeldtdato},
                                                    {"losningsdato", ui->lblLosningsdato},
                                                    {"statusdato", ui->lblStatusdato},
                                                    {"kategori", ui->lblKategori},
                                                    {"ansvarlig", ui->lblAnsvarlig},
                                                    {"variant_av", ui->lblVariantAv}};
  for (const auto& [name, control] : pairs) {
    const QString fieldName = QString::fromLatin1(name);
    const QString display = MetaTable()->MustFindFieldByName(fieldName)->GetDisplayName();
    // Case is ignored: for the field status the display name "Status" says nothing new and the
    // form's own text stays, while "Saksnummer" for saksnr would replace it.
    if (display.isEmpty() || display.compare(fieldName, Qt::CaseInsensitive) == 0) continue;
    // A group box carries its text as a title and a label as plain text, and QWidget has no setter
    // common to both, hence the two casts.
    if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(display);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(display);
  }
  SetActionTexts();
  // Every pick list reads the viewer's own table.
  const QString table = QualifiedTableName();
  const auto services = GetDBServices();
  // Rows without a value would give an empty entry, which is removed. A combo box selects its
  // first item when an empty list is filled, so the index is set back to -1; otherwise the first
  // value would look like the case's own.
  const auto fill = [&](QComboBox* combo, const QString& sql) {
    QStringList values;
    services->FillStrings(sql, values, false, 0);
    values.removeAll(QString());
    combo->clear();
    combo->addItems(values);
    combo->setCurrentIndex(-1);
  };
  fill(ui->cboKategori, QStringLiteral("select distinct(kategori) from %1 order by 1").arg(table));
  // Bug and OK are offered even when no case has them yet. The union drops duplicates: with OK and
  // Ny in the table the list is Bug, Ny, OK.
  fill(ui->cboStatus, QStringLiteral("select distinct(status) from %1 union (select 'Bug' from dual) "
                                     "union (select 'OK' from dual ) order by 1")
                          .arg(table));
  fill(ui->cboAnsvarlig, QStringLiteral("select distinct(ansvarlig) from %1 order by 1").arg(table));
}

void TOXAV_SystemSak::ConnectToDatabase() {
  TOxaSystemSakViewerBase::ConnectToDatabase();
  if (!GetDBServices()) return;
  try {
    setUpLabelsAndPickLists();
  } catch (const EAbort&) {
    // An abort goes on to the caller without a message. The first matching handler wins, so this
    // one must stay ahead of the general one.
    throw;
  } catch (const std::exception& e) {
    // The viewer works on without them.
    ShowMessage(QStringLiteral("Problem under init: #13#10#13#10") + QString::fromUtf8(e.what()));
  }
  // Opened also when labels or lists failed, so the case can still be shown and edited.
  OpenDataSet();
  UpdateActions();
}

// Returns the new case number as text, which is the form a key has here. A failed insert raises
// and no key is returned.
QString TOXAV_SystemSak::CreateNewObject() {
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("TOXAV_SystemSak.CreateNewObject: ingen tabell"));
  db::Session* session = MustGetDBSession(GetDBServices().get());
  QString key;
  {
    // The block limits the wait cursor and the query, so both are gone before the method goes on.
    auto wait = TL1WaitCursor::CreateProcess();
    // The server numbers the case as it inserts it (the column's sequence), so two users making
    // a case at the same moment get two numbers; the date travels as a date.
    db::Query insert(session);
    insert.setSql(QStringLiteral("INSERT INTO %1 (innmeldtdato) VALUES (:innmeldtdato) RETURNING saksnr")
                      .arg(QualifiedTableName()));
    insert.declareVariable(QStringLiteral("innmeldtdato"), db::DataType::Date);
    // The time is set to midnight so that the column holds the day alone.
    insert.setVariable(QStringLiteral("innmeldtdato"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    insert.execute();
    // Field 0 is saksnr, the only column the statement returns.
    key = QString::number(insert.fieldAsInteger(0));
  }
  // Number and date are already filled in, so the user starts at the objects.
  FocusAfterShow = ui->memObjekter;
  return key;
}

}  // namespace oxa
