/*
 * Shows one person record and writes its edits through dsetPerson. ShowCurrentObject reopens that
 * data set on the current key; the text fields follow through m_links, while the nationality box
 * and the organisation check box are filled by showNationalityAndFlag and write to the record in
 * their own handlers. InitForTable builds the SQL from the model's table name, so it must run
 * before ConnectToDatabase opens the data sets. New ids come from the server package object, which
 * is made on first use.
 */
#include "OXAV_KunsthistoriePerson.h"

#include "ui_OXAV_KunsthistoriePerson.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_ReferanseTabellRedigering.h"
#include "L1SqlNames.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SessionPool.h"
#include "U_Package_Kunsthistorie.h"
#include "db/DataSet.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

namespace oxa {

TOXAV_KunsthistoriePerson::TOXAV_KunsthistoriePerson(QWidget* parent)
    : TOxaBasicEditViewer(parent, QStringLiteral("OXAV_KunsthistoriePerson")),
      ui(std::make_unique<Ui::TOXAV_KunsthistoriePerson>()) {
  ui->setupUi(this);
  dsetPerson = new db::DataSet(this);
  dsetPerson->setObjectName(QStringLiteral("dsetPerson"));
  // Committing is the viewer's: "Lagre" commits, "Angre" rolls back.
  dsetPerson->setCommitOnPost(false);
  dsetPerson->setKeyFields(QStringLiteral("PERSON_ID"));
  dsetPerson->declareVariable(QStringLiteral("person_id"), db::DataType::Integer);
  dsetNasjonalitet = new db::DataSet(this);
  dsetNasjonalitet->setObjectName(QStringLiteral("dsetNasjonalitet"));
  dsetNasjonalitet->setReadOnly(true);
  m_links = new TOxaFieldLinks(dsetPerson, this);
  ui->edtPersonID->setReadOnly(true);
  m_links->link(ui->edtPersonID, QStringLiteral("PERSON_ID"));
  m_links->link(ui->edtNavn, QStringLiteral("NAVN"));
  m_links->link(ui->edtPeriode, QStringLiteral("PERIODE"));
  SetUpActions(ui->ActionNew, ui->ActionCommit, ui->ActionRollback, ui->ActionDelete, ui->ActionPrevious,
               ui->ActionNext);
  // QComboBox::activated comes only from a user's choice, not from setCurrentIndex, so showing a
  // record does not start an edit.
  connect(ui->cboNasjonalitet, &QComboBox::activated, this, [this](int index) {
    const QVariant id = ui->cboNasjonalitet->itemData(index);
    RunCommand([&] {
      dsetPerson->edit();
      dsetPerson->fieldByName(QStringLiteral("NASJONALITET_ID")).setValue(id);
    });
    // The edit can fire stateChanged, which sets the box back to the nationality stored so far.
    // Showing the record once more after the command brings the box in line with what the field
    // now holds.
    showNationalityAndFlag();
  });
  // QCheckBox::clicked is not emitted by setChecked, so loading a record does not write the flag
  // back. The column holds text, "1" or "0", and showNationalityAndFlag compares with the same
  // "1".
  connect(ui->chkOrganisasjon, &QCheckBox::clicked, this, [this](bool checked) {
    RunCommand([&] {
      dsetPerson->edit();
      dsetPerson->fieldByName(QStringLiteral("ER_ORGANISASJON"))
          .setValue(checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    showNationalityAndFlag();
  });
  connect(ui->btnReferansetabellredigering, &QPushButton::clicked, this,
          [this] { RunCommand([this] { OpenReferenceTableEditor(); }); });
  // The combo box and the check box follow the record as the edits do.
  connect(dsetPerson, &db::DataSet::reset, this, &TOXAV_KunsthistoriePerson::showNationalityAndFlag);
  connect(dsetPerson, &db::DataSet::stateChanged, this, &TOXAV_KunsthistoriePerson::showNationalityAndFlag);
}

TOXAV_KunsthistoriePerson::~TOXAV_KunsthistoriePerson() = default;

void TOXAV_KunsthistoriePerson::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaBasicEditViewer::InitForTable(metaController, tableID);
  OXA_ASSERT_MSG(MetaTable() != nullptr, QStringLiteral("Fremviseren har ingen tabell"));
  // The table the model names, never whichever the session's current schema holds.
  const QString schema = MetaTable()->SKJEMA().toLower();
  const QString table = MetaTable()->GetSchemaQualifiedName().toLower();
  // A table name cannot be bound as a variable and goes into the SQL as text, so each part between
  // the dots must be a plain name. For "skjema.tabell" both "skjema" and "tabell" are checked, and
  // one bad part stops the set-up before any SQL is set.
  for (const QString& part : table.split(QLatin1Char('.')))
    if (!IsPlainSqlName(part)) throw Exception(QStringLiteral("Ugyldig tabellnavn i modellen: ") + table);
  dsetPerson->setSql(
      QStringLiteral("select person_id::text rowid, person_id, navn, periode, er_organisasjon, nasjonalitet_id "
                     "from %1\nwhere person_id=:person_id")
          .arg(table));
  dsetPerson->setUpdatingTable(table);
  dsetNasjonalitet->setSql(
      QStringLiteral("SELECT nasjonalitet_id, nasjonalitet from %1.nasjonalitet order by nasjonalitet").arg(schema));
}

void TOXAV_KunsthistoriePerson::ConnectToDatabase() {
  TOxaBasicEditViewer::ConnectToDatabase();
  if (!GetDBServices()) return;
  SetActionTexts();
  // The data sets need their connection before they are opened below.
  GetDBServices()->AssignConnectionToAll(this);
  dsetNasjonalitet->close();
  dsetNasjonalitet->open();
  loadNationalities();
  dsetPerson->close();
  // In SQL a comparison with null is never true, so this opens the data set without a row;
  // ShowCurrentObject sets the real id later.
  dsetPerson->setVariable(QStringLiteral("person_id"), QVariant());
  dsetPerson->open();
  m_links->load();
  UpdateActions();
}

void TOXAV_KunsthistoriePerson::loadNationalities() {
  const QSignalBlocker block(ui->cboNasjonalitet);
  ui->cboNasjonalitet->clear();
  // All rows are fetched before the loop, which relies on recordCount for the whole list. The
  // columns follow the select: 0 is the id, kept as item data, and 1 is the name shown.
  dsetNasjonalitet->fetchAll();
  for (int r = 0; r < dsetNasjonalitet->recordCount(); ++r)
    ui->cboNasjonalitet->addItem(dsetNasjonalitet->textAt(r, 1), dsetNasjonalitet->valueAt(r, 0));
}

// Brings both controls in line with the record. It runs on the data set's reset and stateChanged
// signals, after each handler's edit and from ShowCurrentObject. Without a record the box is
// blank, the check box is cleared and both are disabled.
void TOXAV_KunsthistoriePerson::showNationalityAndFlag() {
  const bool has = dsetPerson->active() && !dsetPerson->isEmpty();
  {
    const QSignalBlocker block(ui->cboNasjonalitet);
    const QVariant id = has ? dsetPerson->fieldByName(QStringLiteral("NASJONALITET_ID")).value() : QVariant();
    ui->cboNasjonalitet->setCurrentIndex(id.isNull() ? -1 : ui->cboNasjonalitet->findData(id.toLongLong()));
    // findData gives -1 when nothing matches. The id is sought as a 64-bit integer first and then
    // in the type the field delivered, in case the item data is held in another type. An id found
    // neither way leaves the box blank.
    if (!id.isNull() && ui->cboNasjonalitet->currentIndex() < 0)
      ui->cboNasjonalitet->setCurrentIndex(ui->cboNasjonalitet->findData(id));
    ui->cboNasjonalitet->setEnabled(has);
  }
  const QSignalBlocker block(ui->chkOrganisasjon);
  ui->chkOrganisasjon->setChecked(has && dsetPerson->fieldByName(QStringLiteral("ER_ORGANISASJON")).asString() ==
                                             QStringLiteral("1"));
  ui->chkOrganisasjon->setEnabled(has);
}

void TOXAV_KunsthistoriePerson::ShowCurrentObject() {
  dsetPerson->close();
  // With an empty key the data set stays closed, and the calls below then show an empty, disabled
  // viewer.
  if (!CurrentKey().isEmpty()) {
    dsetPerson->setVariable(QStringLiteral("person_id"), CurrentKey().toLongLong());
    dsetPerson->open();
  }
  m_links->load();
  showNationalityAndFlag();
  UpdateActions();
}

// Made at the first call and then kept; the viewer owns it as its QObject parent. MustGetDBSession
// supplies the session at that moment.
kunsthistorie::TKunsthistorie* TOXAV_KunsthistoriePerson::Package() {
  if (!m_package) {
    m_package = new kunsthistorie::TKunsthistorie(this);
    m_package->SetSession(MustGetDBSession(GetDBServices().get()));
  }
  return m_package;
}

QString TOXAV_KunsthistoriePerson::CreateNewObject() { return QString::number(Package()->NyPerson()); }

void TOXAV_KunsthistoriePerson::ClearObject(bool newObject) {
  // Taken before the base class runs, because the key may be empty by the time an error is caught.
  // The handler below reloads the old person only in that case, and the bare throw then passes on
  // the original error.
  const QString shown = GetCurrentKey();
  try {
    TOxaBasicEditViewer::ClearObject(newObject);
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    // A refused NY_PERSON: the person shown before stays shown (its changes were saved or
    // discarded at the question), and the error is told.
    if (newObject && GetCurrentKey().isEmpty() && !shown.isEmpty()) ViewObject(shown, nullptr);
    throw;
  }
}

void TOXAV_KunsthistoriePerson::DeleteConfirmed() {
  // Without an open data set holding a row there is nothing to delete, and the call does nothing.
  if (!dsetPerson->active() || dsetPerson->isEmpty()) return;
  dsetPerson->deleteRecord();
}

QWidget* TOXAV_KunsthistoriePerson::OpenReferenceTableEditor() {
  OXA_ASSERT(MetaTable() != nullptr && GetDBServices() != nullptr);
  // A ready window session, as the search windows take theirs: the editor commits on its own.
  auto args = std::make_shared<TOxaBrowseTableArguments>(MetaTable(), TakeWindowConnection(*GetDBServices()));
  return TfrmReferanseTabellRedigering::CreateBrowseForm(MetaController(), args);
}

}  // namespace oxa
