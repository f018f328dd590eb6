/*
 * Keeps field layouts as rows of SKJEMA__FELT_OPPSETT and turns them into layout info objects and
 * back. Listing and loading read through the model's connection, while the existence check and the
 * drawing of new IDs use the controller's Session directly. Each write runs on a cloned connection
 * and is committed there at once, so undoing work on the user's session does not take back a saved
 * or deleted layout. Controllers get this manager through the maker that
 * InitOXA_DOAMetaControllerLayouts registers.
 */
#include "OXA_DOAMetaController_Layouts.h"

#include "L1DBBasis.h"
#include "L1DBMisc.h"
#include "L1DOA.h"
#include "OXA_Basis.h"
#include "OXA_DBServicesSupport.h"
#include "OXA_DOABasis.h"
#include "OXA_DOAMetaController.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Session.h"

namespace oxa {

namespace {

// Reads through the model's connection, the session the metadata is read on.
std::shared_ptr<IL1QueryDataset> openOnModel(TOXA_DOAMetaController* controller, const QString& sql,
                                             const QVariantList& ids) {
  auto qd = controller->GetDatabaseConnection()->CreateQueryDataset();
  qd->SetSQL(sql);
  // The bind name comes from the position in the list: ids[0] fills :id0, ids[1] would fill :id1.
  // The SQL passed in must number its placeholders the same way.
  for (int i = 0; i < ids.size(); ++i) qd->GetDataset()->setVariable(QStringLiteral("id%1").arg(i), ids[i]);
  qd->Open();
  return qd;
}

// Writes on a connection of its own, so that its commit commits nothing else the user has done.
void writeOnClone(TOXA_DOAMetaController* controller, const QString& sql,
                  const QList<std::pair<QString, QVariant>>& values) {
  auto services = controller->GetDBServices();
  OXA_ASSERT(services != nullptr);
  const std::shared_ptr<IOxaDBServices> clone = services->CloneConnection();
  // The session is a bare pointer got from the clone, so the clone is held in a local until the
  // commit is done.
  db::Session* session = MustGetDBSession(clone.get());
  {
    // The inner block ends the query and the wait cursor before the commit. If the execution
    // throws, the commit is skipped.
    WaitCursor wait(true);
    db::Query q(session);
    q.setSql(sql);
    for (const auto& [name, value] : values) {
      // Only a QVariant holding an int is bound as Integer; every other type goes as Text. A
      // qint64 or a bool added to the list would therefore travel as text.
      q.declareVariable(name, value.typeId() == QMetaType::Int ? db::DataType::Integer : db::DataType::Text);
      q.setVariable(name, value);
    }
    q.execute();
  }
  clone->Commit();
}

QString showAllText(bool showAll) { return showAll ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// Only the pointer is kept, so the controller must outlive this manager.
TOxaMetaData_OracleFieldLayoutManager::TOxaMetaData_OracleFieldLayoutManager(TOXA_DOAMetaController* controller)
    : m_controller(controller) {
  OXA_ASSERT(controller != nullptr);
}

// Appends to both lists without clearing them, and returns the number of rows added, not the
// length of the lists: with 2 names already present and 3 rows found it returns 3 and leaves 5
// names. A name and its ID share an index only if the lists were equally long before. The query
// has no ORDER BY, so the order is not fixed.
int TOxaMetaData_OracleFieldLayoutManager::ListLayouts(int tableID, QStringList& names, QList<int>& ids) {
  OXA_ASSERT(tableID != 0);
  auto wait = TOxaWaitManager::CreateWait();
  auto qd = openOnModel(m_controller,
                        QStringLiteral("SELECT FELT_OPPSETT_ID, NAVN FROM SKJEMA__FELT_OPPSETT WHERE TABELL_ID=:id0"),
                        {tableID});
  db::DataSet* ds = qd->GetDataset();
  ds->fetchAll();
  int added = 0;
  for (ds->first(); !ds->eof(); ds->next(), ++added) {
    names << ds->fieldByName(QStringLiteral("NAVN")).asString();
    ids << int(ds->fieldByName(QStringLiteral("FELT_OPPSETT_ID")).asInteger());
  }
  qd->Close();
  return added;
}

void TOxaMetaData_OracleFieldLayoutManager::LoadLayoutInfo(int layoutID,
                                                           std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) {
  // Cleared first, so that a read that throws leaves the caller with no layout instead of the
  // previous one.
  info.reset();
  auto wait = TOxaWaitManager::CreateWait();
  auto qd = openOnModel(m_controller, QStringLiteral("SELECT * FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=:id0"),
                        {layoutID});
  db::DataSet* ds = qd->GetDataset();
  // No row is no error: the info then tells of an empty layout.
  if (ds->isEmpty()) {
    // The requested ID is kept. Loading ID 57 without a row gives an info with ID 57, table 0 and
    // sorting ".PK.", and saving it later inserts a row under 57.
    info = LayoutFromRow(layoutID, 0, QString(), QString(), true, std::nullopt);
  } else {
    // NULL is kept apart from empty text: only NULL becomes ".PK." in LayoutFromRow, while a
    // non-null value is taken over as it is.
    const db::Field& sorting = ds->fieldByName(QStringLiteral("SORTERING"));
    info = LayoutFromRow(layoutID, int(ds->fieldByName(QStringLiteral("TABELL_ID")).asInteger()),
                         ds->fieldByName(QStringLiteral("NAVN")).asString(),
                         ds->fieldByName(QStringLiteral("FELT_OPPSETT_INNHOLD")).asString(),
                         L1dbmisc::FieldAsBoolean(&ds->fieldByName(QStringLiteral("VIS_ALLE")), true),
                         sorting.isNull() ? std::nullopt : std::optional<QString>(sorting.asString()));
  }
  qd->Close();
}

std::shared_ptr<TOxaMetaData_FieldLayoutInfo> TOxaMetaData_OracleFieldLayoutManager::LayoutFromRow(
    int layoutID, int tableID, const QString& name, const QString& content, bool showAll,
    const std::optional<QString>& sorting) {
  auto info = std::make_shared<TOxaMetaData_FieldLayoutInfo>();
  info->SetID(layoutID);
  info->SetTableID(tableID);
  info->SetName(name);
  info->SetContent(content);
  info->SetShowAll(showAll);
  info->SetSorting(sorting.value_or(QStringLiteral(".PK.")));
  return info;
}

bool TOxaMetaData_OracleFieldLayoutManager::LayoutExists(int layoutID) {
  OXA_ASSERT(m_controller->Session != nullptr);
  db::Query q(m_controller->Session);
  q.setSql(QStringLiteral("select Count(*) from SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=:id"));
  q.declareVariable(QStringLiteral("id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("id"), layoutID);
  WaitCursor wait(true);
  q.execute();
  // The count is compared as text, so only "0" means that the layout is missing.
  return q.eof() || q.fieldAsString(0) != QStringLiteral("0");
}

// The ID decides what happens. With 0, a new ID is drawn and a row inserted; with the ID of a
// stored row, that row is updated; with an ID that has no row, a row is inserted under that same
// ID.
void TOxaMetaData_OracleFieldLayoutManager::SaveLayoutInfo(const std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) {
  OXA_ASSERT(info != nullptr);
  OXA_ASSERT(m_controller->GetMetaData() != nullptr);
  OXA_ASSERT(m_controller->GetDBServices() != nullptr);
  // Every value travels as a bind variable, so no name or layout text can change the statement.
  const QList<std::pair<QString, QVariant>> values = {
      {QStringLiteral("navn"), info->GetName()},
      {QStringLiteral("tabell_id"), info->GetTableID()},
      {QStringLiteral("vis_alle"), showAllText(info->GetShowAll())},
      {QStringLiteral("sortering"), info->GetSorting()},
      {QStringLiteral("innhold"), info->GetContent()},
  };
  if (info->GetID() != 0 && LayoutExists(info->GetID())) {
    auto withId = values;
    withId.append({QStringLiteral("id"), info->GetID()});
    writeOnClone(m_controller,
                 QStringLiteral("UPDATE SKJEMA__FELT_OPPSETT SET NAVN=:navn, TABELL_ID=:tabell_id, VIS_ALLE=:vis_alle, "
                                "SORTERING=:sortering, FELT_OPPSETT_INNHOLD=:innhold WHERE felt_oppsett_ID=:id"),
                 withId);
    return;
  }
  // The new ID is put into the caller's object before the insert. If the insert fails the ID stays
  // there, and the next save finds no such row and inserts under it.
  if (info->GetID() == 0)
    info->SetID(GetNextSequenceValue(m_controller->Session, QStringLiteral("SKJEMA__FELT_OPPSETT_SEQ")));
  auto withId = values;
  withId.append({QStringLiteral("id"), info->GetID()});
  writeOnClone(m_controller,
               QStringLiteral(
                   "INSERT INTO SKJEMA__FELT_OPPSETT (FELT_OPPSETT_ID, NAVN, TABELL_ID, FELT_OPPSETT_INNHOLD, "
                   "VIS_ALLE, SORTERING) VALUES(:id, :navn, :tabell_id, :innhold, :vis_alle, :sortering)"),
               withId);
}

void TOxaMetaData_OracleFieldLayoutManager::DeleteLayout(int layoutID) {
  OXA_ASSERT(m_controller->GetDBServices() != nullptr);
  // A DELETE that matches no row is no error in SQL, and writeOnClone does not look at the row
  // count, so a missing layout has to be found here.
  if (!LayoutExists(layoutID))
    throw Exception(Format(QStringLiteral("Ble bedt om å slette layout med ID=%d, men ingen slik layout finnes i "
                                          "databasen. Derfor ingenting slettet."),
                           {layoutID}));
  auto wait = TOxaWaitManager::CreateWait();
  writeOnClone(m_controller, QStringLiteral("DELETE FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=:id"),
               {{QStringLiteral("id"), layoutID}});
}

void InitOXA_DOAMetaControllerLayouts() {
  SetFieldLayoutManagerMaker([](TOXA_MetaController* controller) -> std::shared_ptr<IOxaMetaData_FieldLayoutManager> {
    // The maker is handed the base type. A controller that is not a TOXA_DOAMetaController gives
    // null here and fails the assertion below.
    auto* doa = qobject_cast<TOXA_DOAMetaController*>(controller);
    OXA_ASSERT(doa != nullptr);
    return std::make_shared<TOxaMetaData_OracleFieldLayoutManager>(doa);
  });
}

}  // namespace oxa
