/*
 * Implements the query data sets a connection hands out, and free functions that run SQL on a
 * session or post and cancel a group of data sets. The row-key functions build their column and
 * condition texts and end in rowIdOf(), which binds the values and reads one row; SelectString()
 * and ExecuteSQL() rest on OpenQuery(). Table and column names are checked before they enter a
 * row-key statement, while SQL given to OpenQuery() runs as it stands.
 */
#include "L1DOA_Imp.h"

#include "L1SqlNames.h"
#include "OXA_Basis.h"
#include "L1DebugWindow.h"
#include "OXA_DBServicesSupport.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtCore/QIODevice>

namespace oxa {

using db::DataSet;
using db::DataSetState;
using db::Query;
using db::Session;

namespace {

bool inEditOrInsert(const DataSet* ds) {
  return ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert;
}

// Table and column names come from the program and the metadata, never from the user; still,
// only a plain (optionally schema-qualified) name may shape the statement.
const QString& identifier(const QString& name) {
  if (!IsQualifiedSqlName(name, 2))
    RaiseInternalError(QStringLiteral("Ugyldig navn i SQL: ") + name, QStringLiteral("L1DOA"));
  return name;
}

// Item i of types belongs to item i of values, and the where text must name them :v1, :v2 in that
// same order. Just the first row of the result is read.
QString rowIdOf(Session* session, const QString& table, const QString& select, const QString& where,
                const QVariantList& values, const QList<db::DataType>& types) {
  OXA_ASSERT(session != nullptr);
  WaitCursor wait(true);
  Query q(session);
  // The three texts go in with one arg() call, so a percent sign inside one of them is not taken
  // as a placeholder for the next.
  q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(select, identifier(table), where));
  for (int i = 0; i < values.size(); ++i) {
    const QString name = QStringLiteral("v%1").arg(i + 1);
    q.declareVariable(name, types[i]);
    q.setVariable(name, values[i]);
  }
  q.execute();
  const QString id = q.eof() ? QString() : q.fieldAsString(0);
  // A missing row and an empty key end in the same error, so callers never get an empty identity
  // back.
  if (id.isEmpty()) throw Exception(QStringLiteral("Unable to get rowid for table: ") + table + u'.');
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TOXADatabaseConnection::TOXADatabaseConnection(Session* session, bool ownsSession)
    : TOXADOADBServices(session, ownsSession) {
  OXA_ASSERT(GetSession() != nullptr);
}

// Each call makes a new data set on the same session. It receives the plain session pointer and so
// does not keep the session alive.
std::shared_ptr<IL1QueryDataset> TOXADatabaseConnection::CreateQueryDataset() {
  OXA_ASSERT(GetSession() != nullptr);
  return std::make_shared<TL1DOAQueryDataset>(GetSession());
}

TL1BaseDOAQueryDataset::TL1BaseDOAQueryDataset(Session* session) : m_dataSet(std::make_unique<DataSet>(session)) {}
// Defaulted here, where DataSet is a complete type, as unique_ptr needs that to delete it.
TL1BaseDOAQueryDataset::~TL1BaseDOAQueryDataset() = default;

QString TL1BaseDOAQueryDataset::GetSQL() { return m_dataSet->sql().trimmed(); }
void TL1BaseDOAQueryDataset::SetSQL(const QString& sql) { m_dataSet->setSql(sql); }

// className() is virtual, so the message names the derived class, as in
// "TL1DOAQueryDataset.SetDataset is not meant to be called."
void TL1BaseDOAQueryDataset::SetDataset(DataSet*) {
  throw Exception(className() + QStringLiteral(".SetDataset is not meant to be called."));
}

void TL1BaseDOAQueryDataset::Open() { m_dataSet->open(); }
void TL1BaseDOAQueryDataset::Close() { m_dataSet->close(); }

// ---------------------------------------------------------------------------------------------
int ChangeKindFromChar(QChar c) {
  if (c == u'U') return 0;
  if (c == u'I') return 1;
  if (c == u'D') return 2;
  return 3;
}

// With cached updates, updatesPending() alone decides. Without them, a row in edit or insert state
// counts even before a value has changed.
bool AnyPendingChanges(const QList<DataSet*>& dataSets) {
  for (DataSet* ds : dataSets) {
    if (ds->cachedUpdates() ? ds->updatesPending() : (ds->modified() || inEditOrInsert(ds))) return true;
  }
  return false;
}

// The list order is the posting order, so a data set whose rows others refer to must stand before
// them. An exception ends the loop with the earlier data sets already posted.
void PostDataSets(const QList<DataSet*>& dataSets) {
  for (DataSet* ds : dataSets) {
    if (ds->cachedUpdates()) {
      ds->applyUpdates();
    } else {
      DebugWindow().Print(ds->objectName() + QStringLiteral(".CheckBrowseMode"));
      if (inEditOrInsert(ds)) ds->post();
    }
  }
}

void PostOrCancelDataSets(bool post, const QList<DataSet*>& dataSets) {
  if (post) {
    PostDataSets(dataSets);
    return;
  }
  // Runs backwards so that the data set that would be posted last is cancelled first, and
  // dependent rows go before those they rest on.
  for (auto it = dataSets.crbegin(); it != dataSets.crend(); ++it) {
    DataSet* ds = *it;
    if (ds->state() == DataSetState::Browse) continue;
    if (ds->cachedUpdates()) ds->cancelUpdates();
    else ds->cancel();
  }
}

// Table sted, column id and value 42 give SELECT cast(id as text) FROM sted WHERE id = :v1 and the
// answer "42". The condition can repeat keyColumn unchecked, because identifier() has tested the
// same name in the other argument before rowIdOf() runs.
QString GetRowID(Session* session, const QString& table, const QString& keyColumn, qint64 keyValue) {
  return rowIdOf(session, table, QStringLiteral("cast(%1 as text)").arg(identifier(keyColumn)),
                 QStringLiteral("%1 = :v1").arg(keyColumn), {keyValue}, {db::DataType::Integer});
}

// Both keys come back in one text, separated by a comma: values 7 and 3 give "7,3".
QString GetRowID2(Session* session, const QString& table, const QString& keyColumn1, qint64 value1,
                  const QString& keyColumn2, qint64 value2) {
  return rowIdOf(session, table,
                 QStringLiteral("concat_ws(',', %1, %2)").arg(identifier(keyColumn1), identifier(keyColumn2)),
                 QStringLiteral("%1 = :v1 AND %2 = :v2").arg(keyColumn1, keyColumn2), {value1, value2},
                 {db::DataType::Integer, db::DataType::Integer});
}

QString GetRowID2Str(Session* session, const QString& table, const QString& keyColumn1, qint64 value1,
                     const QString& keyColumn2, const QString& text2) {
  return rowIdOf(session, table,
                 QStringLiteral("concat_ws(',', %1, %2)").arg(identifier(keyColumn1), identifier(keyColumn2)),
                 QStringLiteral("%1 = :v1 AND %2 = :v2").arg(keyColumn1, keyColumn2), {value1, text2},
                 {db::DataType::Integer, db::DataType::Text});
}

// The sequence name is bound as a value and cast by the server, so it needs no identifier() check.
int GetNextSequenceValue(Session* session, const QString& sequence) {
  OXA_ASSERT(session != nullptr);
  Query q(session);
  q.setSql(QStringLiteral("select nextval(cast(:seq as regclass))"));
  q.declareVariable(QStringLiteral("seq"), db::DataType::Text);
  q.setVariable(QStringLiteral("seq"), sequence.trimmed());
  WaitCursor wait(true);
  q.execute();
  bool ok = false;
  // A value beyond the int range, such as 2147483648, fails the conversion and raises below; so
  // does a result without rows, since ok then stays false.
  const int value = q.eof() ? 0 : q.fieldAsString(0).toInt(&ok);
  if (!ok)
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(q.eof() ? QString() : q.fieldAsString(0)));
  return value;
}

// The query comes back already executed and belongs to the caller; the wait cursor ends on return.
std::unique_ptr<Query> OpenQuery(Session* session, const QString& sql) {
  OXA_ASSERT(session != nullptr);
  WaitCursor wait(true);
  auto q = std::make_unique<Query>(session);
  q->setSql(sql);
  q->execute();
  return q;
}

// An empty answer does not tell an empty value from a result without rows.
QString SelectString(Session* session, const QString& sql) {
  auto q = OpenQuery(session, sql);
  return q->eof() ? QString() : q->fieldAsString(0);
}

void ExecuteSQL(Session* session, const QString& sql) { OpenQuery(session, sql); }

// The query must already hold its SQL, since just the variable is set here. A result without rows,
// a null LOB and a LOB of size 0 all give false, and onData is not called.
bool ReadLobFromQuery(Query* query, const QString& variableName, qint64 key, const QString& lobColumn,
                      const std::function<void(QIODevice&)>& onData) {
  OXA_ASSERT(onData != nullptr);
  OXA_ASSERT(query != nullptr);
  query->setVariable(variableName, key);
  query->execute();
  bool delivered = false;
  try {
    if (!query->eof()) {
      const int col = query->fieldIndex(lobColumn);
      if (col < 0) throw db::DbError(QStringLiteral("Feltet %1 finnes ikke i resultatet").arg(lobColumn.toUpper()));
      if (!query->fieldIsNull(col)) {
        auto stream = query->fieldAsStream(col);
        if (stream->size() > 0) {
          stream->seek(0);
          // onData must finish with the stream before it returns, because the query is closed
          // right after.
          onData(*stream);
          delivered = true;
        }
      }
    }
  } catch (...) {
    // Closes the query when onData throws too, so it is not left open for its next user.
    query->close();
    throw;
  }
  query->close();
  return delivered;
}

}  // namespace oxa
