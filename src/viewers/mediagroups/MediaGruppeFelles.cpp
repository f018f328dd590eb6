/*
 * Builds the data sets behind the media-group frames, lets the user choose persons for their rows,
 * and settles unsaved work. The data sets do not commit when a row is posted, and the controller
 * writes its choices and new persons to the same session without committing. Everything therefore
 * stays open until SpoerOmLagring posts and commits it or cancels and rolls it back. The frame has
 * to set the master parameters declared here before a person can be added to a new row.
 */
#include "MediaGruppeFelles.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_SearchDialog.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QTreeView>

namespace oxa {

// Only services that offer the database session interface will do; others fail the assertion.
db::Session* MediagruppeSession(IOxaDBServices& services) {
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(&services);
  OXA_ASSERT(doa != nullptr);
  return doa->GetSession();
}

// The program's own exceptions carry a QString; the text of other exceptions is read in the local
// 8-bit encoding.
QString MediagruppeFeiltekst(const std::exception& e) {
  const auto* own = dynamic_cast<const Exception*>(&e);
  return own ? own->message() : QString::fromLocal8Bit(e.what());
}

db::DataSet* LagMediagruppeDataSet(QObject* owner, const QString& name, const QString& sql) {
  auto* ds = new db::DataSet(owner);
  ds->setObjectName(name);
  ds->setSql(sql);
  // Everything waits in the session's transaction for a save.
  ds->setCommitOnPost(false);
  return ds;
}

// The grid, the universe provider and the data set are kept as plain pointers and are not deleted
// here, so they must live as long as the controller is used.
TOxaPersonGridDatasetAndSearchDialogController::TOxaPersonGridDatasetAndSearchDialogController(
    std::shared_ptr<IOxaDBServices> services, widgets::DataGrid* grid, IPersonuniversProvider* univers,
    const QString& nameField, const QString& personIdField, db::DataSet* dataSet, const QString& masterVariable,
    QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_grid(grid),
      m_univers(univers),
      m_nameField(nameField),
      m_personIdField(personIdField),
      m_ds(dataSet),
      m_masterVariable(masterVariable) {
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_grid != nullptr);
  OXA_ASSERT(m_univers != nullptr);
  OXA_ASSERT(m_ds != nullptr);
  m_connection = connect(m_grid->view(), &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    // Double clicks in other columns, such as the role, are left alone. Case is ignored, so "navn"
    // and "NAVN" name the same column.
    if (m_grid->columnFieldName(index.column()).compare(m_nameField, Qt::CaseInsensitive) != 0) return;
    try {
      Pick(false);
    } catch (const std::exception& e) {
      // An exception must not escape into Qt's event handling, so it ends here and is reported.
      ReportError(e);
    }
  });
}
TOxaPersonGridDatasetAndSearchDialogController::~TOxaPersonGridDatasetAndSearchDialogController() {
  disconnect(m_connection);
}

// Runs the search dialog and hands the outcome to write. The person comes either from the search
// result or from the custom button, which registers a new one.
void TOxaPersonGridDatasetAndSearchDialogController::Pick(bool newRow) {
  if (!newRow && (!m_ds->active() || m_ds->isEmpty())) return;
  // A new row needs a master to belong to, so a missing one is told to the user. Having no current
  // row to change, above, is simply ignored.
  if (newRow && (!m_ds->active() || m_ds->getVariable(m_masterVariable).isNull()))
    throw Exception(QStringLiteral("Velg først en versjon å knytte personen til."));
  // Fetched before the dialog is built, because it can raise. The same value limits the search and
  // is stored on a new person.
  const QVariant univers = m_univers->GetPersonuniversFormgruppe();
  TOxaSearchDialog search(m_grid->window());
  search.SetSession(MediagruppeSession(*m_services));
  search.SetCaption(QStringLiteral("Velg person"));
  search.SetKeyField(QStringLiteral("PERSON_ID"));
  search.Headers = {{QStringLiteral("NAVN"), QStringLiteral("Navn")},
                    {QStringLiteral("ADRESSE"), QStringLiteral("Adresse")}};
  search.AutoSearch = true;
  // Changing a row starts from its present name; a new row starts with an empty search text.
  if (!newRow) search.SetSearchText(m_ds->fieldByName(m_nameField).asString());
  search.OnQueryRequest = [univers](QString& text, QString& sql, QVariantMap& binds) {
    // Both statements use :univers, but only the one with a search text has :tekst, so that is
    // bound further down. Persons without a MUSEUMS_ID are found from every universe.
    binds.insert(QStringLiteral("univers"), univers);
    if (text.isEmpty()) {
      sql = QStringLiteral("SELECT person_id, Navn, Adresse FROM "
                           "FELLES__PERSON PERSON WHERE MUSEUMS_ID=:univers "
                           "OR MUSEUMS_ID IS NULL ORDER BY NAVN");
      return;
    }
    sql = QStringLiteral("SELECT person_id, Navn, Adresse FROM FELLES__PERSON PERSON WHERE "
                         "Upper(NAVN) LIKE :tekst "
                         "AND (MUSEUMS_ID=:univers OR MUSEUMS_ID IS NULL) ORDER BY NAVN");
    // "ola" becomes "%OLA%" and matches anywhere in the upper-cased name. A wildcard typed inside
    // stays in force: "o%n" becomes "%O%N%".
    binds.insert(QStringLiteral("tekst"), QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%')));
  };
  // Filled by the button handler while the dialog runs. An invalid newID afterwards means that no
  // person was added.
  QVariant newID;
  QString newName;
  TOxaSearchDialogCustomButton* ny = search.AddCustomButton();
  ny->SetCaption(QStringLiteral("Ny Person"));
  search.OnCustomButtonClick = [&](TOxaSearchDialog* sender, TOxaSearchDialogCustomButton*,
                                   TOxaSearchDialogAction& action) {
    QInputDialog input(sender->Window());
    input.setWindowTitle(QStringLiteral("Legge til ny person i referansetabellen"));
    input.setLabelText(QStringLiteral("Navn"));
    input.setTextValue(sender->SearchText());
    // A cancelled or blank name inserts nothing and leaves newID invalid.
    if (ExecModalDialog(input) != QDialog::Accepted || input.textValue().trimmed().isEmpty()) {
      action = daNone;
      return;
    }
    // Stored on the window's session, and saved with the row that names the
    // person.
    const int id = m_services->SelectInteger(QStringLiteral("select nextval('oxa_felles.person_seq')"), 0);
    db::Query insert(MediagruppeSession(*m_services));
    insert.setSql(QStringLiteral("INSERT INTO FELLES__PERSON (PERSON_ID, NAVN, MUSEUMS_ID) "
                                 "VALUES (:id, :navn, :univers)"));
    insert.declareVariable(QStringLiteral("id"), db::DataType::Integer);
    insert.declareVariable(QStringLiteral("navn"), db::DataType::Text);
    insert.declareVariable(QStringLiteral("univers"), db::DataType::Integer);
    insert.setVariable(QStringLiteral("id"), id);
    insert.setVariable(QStringLiteral("navn"), input.textValue().trimmed());
    insert.setVariable(QStringLiteral("univers"), univers);
    insert.execute();
    newID = id;
    newName = input.textValue().trimmed();
    // Closes the search without a chosen row, so Pick goes on to the branch that uses newID.
    action = daCancel;
  };
  // A chosen search row goes first; a person added by the button is used only when Execute returns
  // false.
  if (search.Execute()) {
    write(newRow, search.GetKeyValue(QStringLiteral("PERSON_ID")),
          search.GetKeyValue(QStringLiteral("NAVN")).toString());
  } else if (newID.isValid()) {
    write(newRow, newID, newName);
  }
}

void TOxaPersonGridDatasetAndSearchDialogController::Remove() {
  if (!m_ds->active() || m_ds->isEmpty()) return;
  RunWithRefusalInWords([this] { m_ds->deleteRecord(); });
}

// Sets the id that links the row to the person together with the name the grid shows, so the two
// agree without a new fetch. The row is not posted here.
void TOxaPersonGridDatasetAndSearchDialogController::write(bool newRow, const QVariant& id, const QString& name) {
  RunWithRefusalInWords([&] {
    // Edit is called only from browse state; a row already being edited or inserted keeps its
    // other unsaved values.
    if (newRow) m_ds->append();
    else if (m_ds->state() == db::DataSetState::Browse) m_ds->edit();
    m_ds->fieldByName(m_personIdField).setValue(id);
    m_ds->fieldByName(m_nameField).setValue(name);
  });
}

// The sets are only set up here; the frame gives the parameters their values. The roles come first
// because the lookups at the end refer to them.
TMediagruppePersonData LagMediagruppePersonData(QObject* owner) {
  TMediagruppePersonData d;
  d.roller = LagMediagruppeDataSet(owner, QStringLiteral("dsetRoller"),
                                   QStringLiteral("SELECT * FROM FELLES__PERSONROLLE order by navn"));
  d.roller->setReadOnly(true);

  // Name and address are joined in for display, while changes go to the link table set below,
  // found by its own key. Ordering by that key after the name keeps persons with equal names in a
  // fixed order.
  d.opptakPerson = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetOpptakPerson"),
      QStringLiteral("SELECT p.navn, p.adresse, op.* FROM FELLES__PERSON p, FELLES__OPPTAK_PERSON op WHERE "
                     "op.OPPTAKS_ID=:OPPTAKS_ID AND\nop.PERSON_ID = p.PERSON_ID order by p.navn, op.opptak_person_id"));
  d.opptakPerson->declareVariable(QStringLiteral("OPPTAKS_ID"), db::DataType::Integer);
  d.opptakPerson->setUpdatingTable(QStringLiteral("felles__opptak_person"));
  d.opptakPerson->setKeyFields(QStringLiteral("OPPTAK_PERSON_ID"));

  d.mediaObjekt = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetMediaObjekt"),
      QStringLiteral("select m.* from felles__media_objekt m where m.MEDIA_OBJEKT_ID=:MEDIA_OBJEKT_ID"));
  d.mediaObjekt->declareVariable(QStringLiteral("MEDIA_OBJEKT_ID"), db::DataType::Integer);
  d.mediaObjekt->setUpdatingTable(QStringLiteral("felles__media_objekt"));
  d.mediaObjekt->setKeyFields(QStringLiteral("MEDIA_OBJEKT_ID"));

  // Built like the set for recordings, but linking persons to a version.
  d.mediaObjektPerson = LagMediagruppeDataSet(
      owner, QStringLiteral("dsetMediaObjektPerson"),
      QStringLiteral("SELECT p.navn, p.adresse, op.* FROM FELLES__PERSON p, FELLES__objekt_person op WHERE "
                     "op.MEDIA_OBJEKT_ID=:MEDIA_OBJEKT_ID AND\nop.PERSON_ID = p.PERSON_ID order by p.navn, "
                     "op.objekt_person_id"));
  d.mediaObjektPerson->declareVariable(QStringLiteral("MEDIA_OBJEKT_ID"), db::DataType::Integer);
  d.mediaObjektPerson->setUpdatingTable(QStringLiteral("felles__objekt_person"));
  d.mediaObjektPerson->setKeyFields(QStringLiteral("OBJEKT_PERSON_ID"));

  d.mediagruppePerson = LagMediagruppeDataSet(owner, QStringLiteral("dsetMediagruppePerson"),
                                              QStringLiteral("SELECT *  FROM OXA_FELLES.V_MEDIAGRUPPE_PERSON "
                                                             "WHERE MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID"));
  d.mediagruppePerson->setReadOnly(true);
  d.mediagruppePerson->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);

  // RolleNavn is looked up, not stored: a row with PERSONROLLE_ID 3 shows the NAVN of the role
  // with that id. The read-only set does not get this field.
  for (db::DataSet* persons : {d.opptakPerson, d.mediaObjektPerson})
    persons->addLookupField(QStringLiteral("RolleNavn"), QStringLiteral("PERSONROLLE_ID"), d.roller,
                            QStringLiteral("PERSONROLLE_ID"), QStringLiteral("NAVN"));
  return d;
}

// The set must have the RolleNavn lookup, as opptakPerson and mediaObjektPerson do. The columns
// are added between beginUpdate and endUpdate as one change.
void SettOppPersonGrid(widgets::DataGrid* grid, db::DataSet* persons) {
  grid->setDataSet(persons);
  grid->beginUpdate();
  int c = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("NAVN"));
  grid->setColumnCaption(c, QStringLiteral("Navn"));
  grid->setColumnWidth(c, 180);
  c = grid->addColumn(widgets::GridColumnKind::Lookup, QStringLiteral("RolleNavn"));
  grid->setColumnCaption(c, QStringLiteral("Rolle"));
  grid->setColumnWidth(c, 140);
  grid->endUpdate();
}

// Yes and No both return true, since either way the pending work is settled. The abort raised on
// Cancel passes through before anything is posted or undone.
bool SpoerOmLagring(IOxaDBServices& services, QObject* owner) {
  if (!SaveHasWork(services, owner)) return false;
  if (ConfirmYesNoCancel(QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"))) {
    // Posting comes first, or edits still held in the data sets would miss the commit.
    services.PostPendingEdits(owner);
    services.Commit();
    return true;
  }
  // Drops the edits not yet posted; the rollback then takes back what was posted earlier,
  // including persons added through the search dialog.
  services.CancelPendingEdits(owner);
  services.Rollback();
  return true;
}

void SpoerOmLagringVedLukking(IOxaDBServices* services, QObject* owner, TCloseAction& action) {
  if (!services) return;
  try {
    SpoerOmLagring(*services, owner);
  } catch (const EAbort&) {
    // Cancel keeps the window open silently, while the handler below also reports the error.
    // Without services there is nothing to ask about and the action is left as it was.
    action = TCloseAction::caNone;
  } catch (const std::exception& e) {
    action = TCloseAction::caNone;
    ReportError(e);
  }
}

// The package answers with a set of rows, and each becomes one text: TABELL "X" with RAD_ID 12
// gives "X 12". No rows give an empty list.
QStringList MediagruppeAndreKoblinger(IOxaDBServices& services, qint64 enhet, int tabellID, qint64 radID) {
  TPackageCall andre(MediagruppeSession(services), QStringLiteral("oxa_felles"), QStringLiteral("andre_koblinger"));
  andre.arg(enhet, db::DataType::Integer)
      .arg(tabellID, db::DataType::Integer)
      .arg(radID, db::DataType::Integer)
      .returns(db::DataType::Unknown)
      .readOnly()
      .execute();
  QStringList links;
  // The rows are read through a reference obtained from the call object, so that object has to
  // stay in scope during the loop.
  for (db::Query& rows = andre.rows(); !rows.eof(); rows.next())
    links << rows.fieldAsString(QStringLiteral("TABELL")) + QLatin1Char(' ') +
                 rows.fieldAsString(QStringLiteral("RAD_ID"));
  return links;
}

}  // namespace oxa
