// The operations on a metadata table beyond its loaded row: its names, its key column, the two
// defaults a user may change, and the values read from the metadata schema on first use.
#include "OXA_MetaDataModel.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"

#include "db/DataSet.h"
#include "db/Session.h"

#include <QtCore/QSet>

namespace oxa {

QString TOxaMetaData_Table::GetNameWithoutSchema() const {
  const int dot = int(m_name.indexOf(QLatin1Char('.')));
  return dot < 0 ? m_name : m_name.mid(dot + 1);
}

QString TOxaMetaData_Table::GetSchemaQualifiedName() const {
  if (m_schema.isEmpty()) throw Exception(QStringLiteral("Mangler skjema-prefiks på tabellen: ") + m_name);
  return m_schema + QLatin1Char('.') + GetNameWithoutSchema();
}

QString TOxaMetaData_Table::GetFullName() const {
  return m_schema.isEmpty() ? m_name : m_schema + QLatin1Char('.') + GetNameWithoutSchema();
}

QString TOxaMetaData_Table::PrimaryKeyFieldName() const {
  return MustGetSinglePrimaryKeyField(QStringLiteral("TOxaMetaData_Table.PrimaryKeyFieldName"))->NAVN();
}

const QString& TOxaMetaData_Table::GetGraphicSymbolKey() const {
  if (m_symbolKey.isEmpty()) m_symbolKey = QStringLiteral("ObjectType:") + GetFullName();
  return m_symbolKey;
}

void TOxaMetaData_Table::SetDefaultLayoutID(const QString& column, int id, int& held,
                                            IOxaMetaDataConnection& connection) {
  if (id == held) return;
  connection.ExecuteSQL(QStringLiteral("UPDATE %1 SET %2=%3 WHERE %4=%5")
                            .arg(QStringLiteral("MA_SKJEMA__TABELL"), column)
                            .arg(id)
                            .arg(QStringLiteral("TABELL_ID"))
                            .arg(m_id));
  held = id;
}

void TOxaMetaData_Table::SetDefaultFieldLayoutID(int id) { SetDefaultFieldLayoutID(id, GetConnection()); }

void TOxaMetaData_Table::SetDefaultSearchLayoutID(int id) { SetDefaultSearchLayoutID(id, GetConnection()); }

void TOxaMetaData_Table::SetDefaultFieldLayoutID(int id, IOxaMetaDataConnection& connection) {
  SetDefaultLayoutID(QStringLiteral("DEFAULT_FELT_OPPSETT_ID"), id, m_defaultFieldLayoutID, connection);
}

void TOxaMetaData_Table::SetDefaultSearchLayoutID(int id, IOxaMetaDataConnection& connection) {
  SetDefaultLayoutID(QStringLiteral("DEFAULT_SOEKE_OPPSETT_ID"), id, m_defaultSearchLayoutID, connection);
}

int TOxaMetaData_Table::ReadLayoutList(const QString& sql, QList<QPair<QString, int>>& list) {
  auto rows = GetConnection().OpenRows(sql);
  int count = 0;
  for (; !rows->Eof(); rows->Next(), ++count)
    list.append(
        qMakePair(rows->AsString(QStringLiteral("NAVN")), int(rows->AsInteger(QStringLiteral("SOEKE_OPPSETT_ID")))));
  return count;
}

int TOxaMetaData_Table::GetSearchLayouts(QList<QPair<QString, int>>& list) {
  return ReadLayoutList(QStringLiteral("SELECT SOEKE_OPPSETT_ID, NAVN FROM SKJEMA__SOEKE_OPPSETT WHERE TYPE_ID=") +
                            QString::number(m_id),
                        list);
}

int TOxaMetaData_Table::GetInitObjectLayouts(QList<QPair<QString, int>>& list) {
  return ReadLayoutList(
      QStringLiteral("SELECT SOEKE_OPPSETT_ID, NAVN FROM OXA_METADATA.V_SKJEMA__INIT_OPPSETT__SOM_SO WHERE TYPE_ID=") +
          QString::number(m_id),
      list);
}

TOxaMetaData_Field* TOxaMetaData_Table::GetPrimarySearchField() const {
  if (m_primarySearchField.isEmpty()) return nullptr;
  return MustFindFieldByName(m_primarySearchField);
}

int TOxaMetaData_Table::GetPersonUniverseForMediaCard() {
  if (m_personUniverse == -2)
    m_personUniverse = int(GetConnection().SelectInteger(
        QStringLiteral("select media_base.get_personuniversForMediakort(%1) from dual").arg(m_id), -1));
  return m_personUniverse;
}

TOxaMetaData_Table* TOxaMetaData_Table::GetRepresentedTable() {
  if (!m_representedTable) {
    const int id = int(GetConnection().SelectInteger(
        QStringLiteral("select representerer_tabell_id from oxa_metadata.skjema__tabell where tabell_id=") +
            QString::number(m_id),
        0));
    m_representedTable = id != 0 ? m_model->FindTableByID(id) : this;
  }
  // A table outside the model is not held: the next call reads again.
  OXA_ASSERT(m_representedTable);
  return m_representedTable;
}

TOxaMetaData_Table* TOxaMetaData_Table::GetFinalRepresentedTable() {
  if (m_finalRepresentedTable) return m_finalRepresentedTable;
  // Walk the chain until a table that represents itself; a table met twice means the metadata
  // holds a loop, which has no end to find.
  QList<TOxaMetaData_Table*> chain;
  QSet<TOxaMetaData_Table*> seen;
  TOxaMetaData_Table* table = this;
  TOxaMetaData_Table* last = nullptr;
  for (;;) {
    chain.append(table);
    seen.insert(table);
    TOxaMetaData_Table* represented = table->GetRepresentedTable();
    if (represented->TABELL_ID() == table->TABELL_ID()) {
      last = represented;
      break;
    }
    if (represented->m_finalRepresentedTable) {
      last = represented->m_finalRepresentedTable;
      break;
    }
    if (seen.contains(represented)) {
      QStringList names;
      for (TOxaMetaData_Table* t : chain) names.append(t->GetFullName());
      names.append(represented->GetFullName());
      RaiseInternalError(QStringLiteral("Tabellene i metadatabasen representerer hverandre i ring: ") +
                             names.join(QStringLiteral(" -> ")),
                         QStringLiteral("TOxaMetaData_Table.GetFinalRepresentedTable"));
    }
    table = represented;
  }
  for (TOxaMetaData_Table* t : chain) t->m_finalRepresentedTable = last;
  return last;
}

bool TOxaMetaData_Table::UsesInitLayout() {
  if (m_initLayoutFlag == 0) {
    const qint64 value = GetConnection().SelectInteger(
        QStringLiteral("select bruk_init_oppsett from oxa_metadata.skjema__tabell t where tabell_id=") +
            QString::number(m_id),
        0);
    m_initLayoutFlag = value == 1 ? 1 : 2;
  }
  return m_initLayoutFlag == 1;
}

std::shared_ptr<IOxaReportsForObjectType> TOxaMetaData_Table::GetReportsForObjectType() {
  if (!m_reports) {
    const auto& make = MetaDataPartMakers().CreateReportsForObjectType;
    if (!make) RaiseNotImplementedYet(QStringLiteral("Rapporter"));
    m_reports = make(*this);
    m_reports->Load();
  }
  return m_reports;
}

namespace {

QString rolesToEnableSQL(TOxaMetaData_Table* table) {
  return QStringLiteral("select oxa_role_admin.meta_table_roles_to_enable(%1) as roles from dual")
      .arg(table->TABELL_ID());
}

}  // namespace

void ReadRolesForMetaTableAhead(IOxaMetaDataConnection& connection, TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  connection.ReadAhead({rolesToEnableSQL(table)});
}

void EnableRolesForMetaTable(IOxaMetaDataConnection& connection, TOxaMetaData_Table* table) {
  OXA_ASSERT(table);
  // Most often they are on already (every window of the table's collection asks): one read, which
  // answers nothing then, and no role switch. Otherwise it answers the roles to enable: those on
  // now and the table's that the user holds.
  QString roles;
  {
    const std::unique_ptr<IOxaMetaDataRows> rows = connection.OpenRows(rolesToEnableSQL(table));
    if (!rows->Eof() && !rows->IsNull(QStringLiteral("ROLES"))) roles = rows->AsString(QStringLiteral("ROLES"));
  }
  if (roles.isEmpty()) return;
  DebugWindow().Print(roles);
  // The switch is a setting of the session, made by the session itself: what it writes on the
  // server (the session's role set) is committed at once and on its own, also while a change of
  // the user's is pending, which it neither commits nor joins. The package's routine would switch
  // inside the session's transaction and leave the set uncommitted, the session idle in it.
  if (db::Session* session = connection.GetSession()) {
    session->setRoles(roles);
    return;
  }
  connection.ExecuteSQL(QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(%1)").arg(table->TABELL_ID()));
}

void ApplyRequiredFlags(db::DataSet* dataSet, TOxaMetaData_Table* table) {
  OXA_ASSERT(dataSet);
  OXA_ASSERT(table);
  for (int i = 0; i < dataSet->fieldCount(); ++i) {
    db::Field* column = dataSet->field(i);
    if (TOxaMetaData_Field* field = table->FindFieldByName(column->fieldName()))
      column->setRequired(field->ER_OBLIGATORISK());
  }
}

void ApplyDisplayLabels(db::DataSet* dataSet, TOxaMetaData_Table* table) {
  OXA_ASSERT(dataSet);
  OXA_ASSERT(table);
  dataSet->disableControls();
  try {
    for (int i = 0; i < dataSet->fieldCount(); ++i) {
      db::Field* column = dataSet->field(i);
      if (TOxaMetaData_Field* field = table->FindFieldByName(column->fieldName()))
        column->setDisplayLabel(field->GetDisplayName());
    }
  } catch (...) {
    dataSet->enableControls();
    throw;
  }
  dataSet->enableControls();
}

}  // namespace oxa
