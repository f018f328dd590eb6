// Writing a data set's changes by key: the updating table and its key from the catalogue (the
// first table of the FROM clause unless one is named), INSERT, UPDATE and DELETE with binds, and
// the row read back through the data set's own statement.
#include "db/AccessTexts.h"
#include "db/DataSet_Imp.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace oxa::db {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

void skipSpaceAndComments(const QString& sql, qsizetype& i) {
  const qsizetype n = sql.size();
  for (;;) {
    while (i < n && sql[i].isSpace()) ++i;
    if (i + 1 < n && sql[i] == u'-' && sql[i + 1] == u'-') {
      while (i < n && sql[i] != u'\n') ++i;
      continue;
    }
    if (i + 1 < n && sql[i] == u'/' && sql[i + 1] == u'*') {
      int nest = 1;
      i += 2;
      while (i < n && nest > 0) {
        if (i + 1 < n && sql[i] == u'/' && sql[i + 1] == u'*') {
          ++nest;
          i += 2;
        } else if (i + 1 < n && sql[i] == u'*' && sql[i + 1] == u'/') {
          --nest;
          i += 2;
        } else {
          ++i;
        }
      }
      continue;
    }
    return;
  }
}

// The (possibly qualified, possibly quoted) name that follows FROM at position i; empty for a
// subquery, a function or anything else that is no plain table.
QString tableNameAt(const QString& sql, qsizetype i) {
  const qsizetype n = sql.size();
  skipSpaceAndComments(sql, i);
  auto wordAt = [&](qsizetype k) {
    qsizetype j = k;
    while (j < n && isIdentChar(sql[j])) ++j;
    return sql.mid(k, j - k);
  };
  if (i < n && isIdentStart(sql[i]) && wordAt(i).compare(u"only", Qt::CaseInsensitive) == 0) {
    i += 4;
    skipSpaceAndComments(sql, i);
  }
  if (i < n && isIdentStart(sql[i]) && wordAt(i).compare(u"lateral", Qt::CaseInsensitive) == 0) return {};
  QString name;
  for (;;) {
    skipSpaceAndComments(sql, i);
    if (i >= n) return {};
    if (sql[i] == u'"') {
      const qsizetype start = i++;
      while (i < n) {
        if (sql[i] == u'"') {
          if (i + 1 < n && sql[i + 1] == u'"') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      name += sql.mid(start, i - start);
    } else if (isIdentStart(sql[i])) {
      const QString w = wordAt(i);
      i += w.size();
      name += w;
    } else {
      return {};
    }
    qsizetype k = i;
    skipSpaceAndComments(sql, k);
    if (k < n && sql[k] == u'.') {
      name += u'.';
      i = k + 1;
      continue;
    }
    i = k;
    break;
  }
  if (i < n && sql[i] == u'(') return {};  // a function in the FROM clause
  return name;
}

// The position after the string or quoted name that starts at i; a doubled quote stands for
// itself, and with escapes a backslash takes the next character along.
qsizetype endOfQuoted(const QString& sql, qsizetype i, QChar quote, bool escapes) {
  const qsizetype n = sql.size();
  ++i;
  while (i < n) {
    if (escapes && sql[i] == u'\\') {
      i += 2;
      continue;
    }
    if (sql[i] == quote) {
      if (i + 1 < n && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return n;
}

// The first table named in the FROM clause of the outermost query.
QString firstFromTable(const QString& sql) {
  const qsizetype n = sql.size();
  qsizetype i = 0;
  int depth = 0;
  while (i < n) {
    skipSpaceAndComments(sql, i);
    if (i >= n) break;
    const QChar c = sql[i];
    if (c == u'\'') {
      const bool escapes = i > 0 && (sql[i - 1] == u'e' || sql[i - 1] == u'E') && (i < 2 || !isIdentChar(sql[i - 2]));
      i = endOfQuoted(sql, i, u'\'', escapes);
      continue;
    }
    if (c == u'"') {
      i = endOfQuoted(sql, i, u'"', false);
      continue;
    }
    if (c == u'$') {
      qsizetype j = i + 1;
      if (j < n && (sql[j] == u'$' || isIdentStart(sql[j]))) {
        while (j < n && sql[j] != u'$' && isIdentChar(sql[j])) ++j;
        if (j < n && sql[j] == u'$') {
          const QString tag = sql.mid(i, j - i + 1);
          const qsizetype end = sql.indexOf(tag, j + 1);
          i = end < 0 ? n : end + tag.size();
          continue;
        }
      }
      ++i;
      continue;
    }
    if (c == u'(') {
      ++depth;
      ++i;
      continue;
    }
    if (c == u')') {
      --depth;
      ++i;
      continue;
    }
    if (isIdentStart(c)) {
      qsizetype j = i;
      while (j < n && isIdentChar(sql[j])) ++j;
      const bool isFrom = depth == 0 && QStringView(sql).mid(i, j - i).compare(u"from", Qt::CaseInsensitive) == 0;
      i = j;
      if (isFrom) return tableNameAt(sql, i);
      continue;
    }
    ++i;
  }
  return {};
}

BoundValue textBind(const QString& s, DataType type = DataType::Text) {
  BoundValue b;
  b.type = type;
  b.isNull = false;
  b.bytes = s.toUtf8();
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The updating table

const DataSetImp::TableInfo& DataSetImp::Writer::table() {
  if (!m_table.resolved) resolve();
  return m_table;
}

unsigned int DataSetImp::Writer::tableOidFromSql() {
  const QString name = firstFromTable(s.sql);
  if (name.isEmpty()) return 0;
  try {
    Result r = s.session->execute("select to_regclass($1)::oid", {textBind(name)});
    if (r.rowCount() == 1 && !PQgetisnull(r.get(), 0, 0))
      return unsigned(strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
  } catch (const DbError&) {
    // Not a name the server takes for a relation (a CTE, say): the row description decides.
  }
  return 0;
}

void DataSetImp::Writer::resolve() {
  m_table = TableInfo();
  m_table.resolved = true;
  if (!s.session || !s.active()) {
    m_table.problem = QStringLiteral("Datasettet er ikke åpnet");
    return;
  }
  const int dataFields = s.fields.dataFields;
  unsigned int oid = 0;
  if (!s.updatingTable.isEmpty()) {
    try {
      Result r = s.session->execute("select to_regclass($1)::oid", {textBind(s.updatingTable)});
      if (r.rowCount() == 1 && !PQgetisnull(r.get(), 0, 0))
        oid = unsigned(strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    } catch (const DbError&) {
    }
    if (!oid) {
      m_table.problem = QStringLiteral("Fant ikke tabellen %1").arg(s.updatingTable);
      return;
    }
  } else {
    oid = tableOidFromSql();
    for (int i = 0; !oid && i < dataFields; ++i) oid = s.fields.at(i).m_tableOid;
  }
  if (!oid) {
    m_table.problem = QStringLiteral("Fant ikke tabellen som endringene skal skrives til");
    return;
  }
  Result r = s.session->execute("select n.nspname, c.relname, a.attnum, a.attname,"
                                " coalesce((select u.ord from pg_index i"
                                "            cross join lateral unnest(i.indkey::int2[]) with ordinality as u(k, ord)"
                                "           where i.indrelid = c.oid and i.indisprimary and u.k = a.attnum), 0)"
                                " from pg_class c"
                                " join pg_namespace n on n.oid = c.relnamespace"
                                " join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped"
                                " where c.oid = $1 order by a.attnum",
                                {textBind(QString::number(oid), DataType::Unknown)});
  if (r.rowCount() == 0) {
    m_table.problem = QStringLiteral("Fant ikke tabellen som endringene skal skrives til");
    return;
  }
  PGresult* res = r.get();
  struct Column {
    int attnum;
    QString name;
    int pkOrder;
  };
  std::vector<Column> columns;
  for (int row = 0; row < r.rowCount(); ++row)
    columns.push_back(
        {atoi(PQgetvalue(res, row, 2)), QString::fromUtf8(PQgetvalue(res, row, 3)), atoi(PQgetvalue(res, row, 4))});
  const QString schema = QString::fromUtf8(PQgetvalue(res, 0, 0));
  const QString relation = QString::fromUtf8(PQgetvalue(res, 0, 1));
  m_table.oid = oid;
  m_table.qualifiedName = quotedIdentifier(schema) + '.' + quotedIdentifier(relation);
  m_table.name = schema + u'.' + relation;

  // Columns by their origin in the row description; a named table the statement does not read
  // directly (a view's base table) is matched by column name.
  bool byOrigin = false;
  for (int i = 0; i < dataFields; ++i) byOrigin = byOrigin || s.fields.at(i).m_tableOid == oid;
  m_table.columns.assign(size_t(dataFields), QByteArray());
  std::vector<QString> columnName(static_cast<size_t>(dataFields));
  for (int i = 0; i < dataFields; ++i) {
    const Field& f = s.fields.at(i);
    const Column* match = nullptr;
    if (byOrigin) {
      if (f.m_tableOid == oid)
        for (const Column& c : columns)
          if (c.attnum == f.m_tableColumn) match = &c;
    } else {
      const QString name = QString::fromUtf8(f.m_resultName);
      for (const Column& c : columns)
        if (c.name == name) match = &c;
      for (const Column& c : columns)
        if (!match && c.name.compare(name, Qt::CaseInsensitive) == 0) match = &c;
    }
    if (match) {
      m_table.columns[size_t(i)] = quotedIdentifier(match->name);
      columnName[size_t(i)] = match->name;
    }
  }

  m_table.valid = true;
  if (!s.keyFieldNames.isEmpty()) {
    for (const QString& name : splitNames(s.keyFieldNames)) {
      const Field* f = s.fields.find(name);
      if (!f || f->m_kind != FieldKind::Data || m_table.columns[size_t(f->m_index)].isEmpty()) {
        m_table.key.clear();
        m_table.problem = QStringLiteral("Nøkkelfeltet %1 finnes ikke i tabellen %2").arg(name.toUpper(), m_table.name);
        return;
      }
      m_table.key.push_back(f->m_index);
    }
    return;
  }
  std::vector<const Column*> pk;
  for (const Column& c : columns)
    if (c.pkOrder > 0) pk.push_back(&c);
  std::sort(pk.begin(), pk.end(), [](const Column* a, const Column* b) { return a->pkOrder < b->pkOrder; });
  if (pk.empty()) {
    m_table.problem = QStringLiteral("Tabellen %1 har ingen primærnøkkel").arg(m_table.name);
    return;
  }
  for (const Column* c : pk) {
    int found = -1;
    for (int i = 0; i < dataFields && found < 0; ++i)
      if (columnName[size_t(i)] == c->name) found = i;
    if (found < 0) {
      m_table.key.clear();
      m_table.problem = QStringLiteral("Datasettet mangler primærnøkkelen til %1").arg(m_table.name);
      return;
    }
    m_table.key.push_back(found);
  }
}

// ---------------------------------------------------------------------------------------------
// Statements

std::vector<BoundValue> DataSetImp::Writer::insert(const QVariantList& values, const std::vector<bool>& assigned) {
  const TableInfo& t = table();
  if (!t.valid) throw DbError(t.problem);
  QByteArray columns, binds;
  std::vector<BoundValue> params;
  for (int i = 0; i < s.fields.dataFields; ++i) {
    if (!assigned[size_t(i)] || t.columns[size_t(i)].isEmpty()) continue;
    if (!params.empty()) {
      columns += ", ";
      binds += ", ";
    }
    params.push_back(bindFor(values[i], s.fields.at(i)));
    columns += t.columns[size_t(i)];
    binds += '$' + QByteArray::number(qulonglong(params.size()));
  }
  QByteArray sql = "INSERT INTO " + t.qualifiedName;
  sql += params.empty() ? QByteArray(" DEFAULT VALUES") : " (" + columns + ") VALUES (" + binds + ")";
  if (!t.key.empty()) {
    sql += " RETURNING ";
    for (size_t j = 0; j < t.key.size(); ++j) {
      if (j) sql += ", ";
      sql += t.columns[size_t(t.key[j])];
    }
  }
  Result r = s.session->execute(sql, params);
  std::vector<BoundValue> keys;
  if (!t.key.empty() && r.rowCount() == 1) {
    for (int j = 0; j < int(t.key.size()); ++j) {
      BoundValue b;
      b.type = DataType::Unknown;
      if (!PQgetisnull(r.get(), 0, j)) {
        b.isNull = false;
        b.bytes = QByteArray(PQgetvalue(r.get(), 0, j), PQgetlength(r.get(), 0, j));
      }
      keys.push_back(std::move(b));
    }
  }
  return keys;
}

// " WHERE key = $n AND ..." with the record's key as read, its binds appended to params.
QByteArray DataSetImp::Writer::whereKey(const Record& rec, const RowData* d, std::vector<BoundValue>& params) {
  const TableInfo& t = table();
  QByteArray sql = " WHERE ";
  for (size_t j = 0; j < t.key.size(); ++j) {
    BoundValue b = s.rows.originalBind(rec, d, t.key[j]);
    if (b.isNull)
      throw DbError(QStringLiteral("Posten mangler verdi i nøkkelfeltet %1").arg(s.fields.at(t.key[j]).m_name));
    if (j) sql += " AND ";
    params.push_back(std::move(b));
    sql += t.columns[size_t(t.key[j])] + " = $" + QByteArray::number(qulonglong(params.size()));
  }
  return sql;
}

bool DataSetImp::Writer::update(const Record& rec, const RowData* d, const QVariantList& values,
                                const std::vector<bool>& assigned, QVariantList* fresh, bool* committed) {
  const TableInfo& t = table();
  if (!t.valid || t.key.empty()) throw DbError(t.problem);
  QByteArray sql = "UPDATE " + t.qualifiedName + " SET ";
  std::vector<BoundValue> params;
  for (int i = 0; i < s.fields.dataFields; ++i) {
    if (!assigned[size_t(i)] || t.columns[size_t(i)].isEmpty()) continue;
    if (!params.empty()) sql += ", ";
    params.push_back(bindFor(values[i], s.fields.at(i)));
    sql += t.columns[size_t(i)] + " = $" + QByteArray::number(qulonglong(params.size()));
  }
  if (params.empty()) return fresh && readBack(keyAfterWrite(rec, d, values, assigned), fresh);  // nothing changed
  sql += whereKey(rec, d, params);
  // The row is read back in the same round trip as it is written.
  QByteArray readSql;
  std::vector<BoundValue> readParams;
  Result r, read;
  if (fresh && readBackStatement(keyAfterWrite(rec, d, values, assigned), &readSql, &readParams))
    r = s.session->executeThenRead(sql, params, readSql, readParams, &read, committed);
  else r = s.session->execute(sql, params);
  if (r.rowsProcessed() == 0) throw DbError(currentAccessTexts().recordDeleted, QString(), ErrorCode::NoDataFound);
  return read && rowFrom(read, fresh);
}

void DataSetImp::Writer::remove(const Record& rec, const RowData* d) {
  const TableInfo& t = table();
  if (!t.valid || t.key.empty()) throw DbError(t.problem);
  std::vector<BoundValue> params;
  const QByteArray sql = "DELETE FROM " + t.qualifiedName + whereKey(rec, d, params);
  Result r = s.session->execute(sql, params);
  if (r.rowsProcessed() == 0) throw DbError(currentAccessTexts().recordDeleted, QString(), ErrorCode::NoDataFound);
}

std::vector<BoundValue> DataSetImp::Writer::keyAfterWrite(const Record& rec, const RowData* d,
                                                          const QVariantList& values,
                                                          const std::vector<bool>& assigned) {
  std::vector<BoundValue> keys;
  for (int k : table().key)
    keys.push_back(assigned[size_t(k)] || rec.batch == NoBatch ? bindFor(values[k], s.fields.at(k))
                                                               : s.rows.originalBind(rec, d, k));
  return keys;
}

bool DataSetImp::Writer::readBackStatement(const std::vector<BoundValue>& keyBinds, QByteArray* sql,
                                           std::vector<BoundValue>* params) {
  // The statement itself, narrowed to the row: joined columns come back as fresh as the rest.
  const TableInfo& t = table();
  const QByteArray& openText = s.cursor.openText;
  if (!t.valid || t.key.empty() || keyBinds.size() != t.key.size() || openText.isEmpty()) return false;
  *params = s.cursor.openParams;
  *sql = "SELECT * FROM (" + openText + ") oxa_r WHERE ";
  for (size_t j = 0; j < t.key.size(); ++j) {
    if (keyBinds[j].isNull) return false;
    if (j) *sql += " AND ";
    params->push_back(keyBinds[j]);
    *sql += "oxa_r." + quotedIdentifier(QString::fromUtf8(s.fields.at(t.key[j]).m_resultName)) + " = $" +
            QByteArray::number(qulonglong(params->size()));
  }
  return true;
}

bool DataSetImp::Writer::readBack(const std::vector<BoundValue>& keyBinds, QVariantList* out) {
  QByteArray sql;
  std::vector<BoundValue> params;
  if (!readBackStatement(keyBinds, &sql, &params)) return false;
  return readRow(sql, params, out);
}

bool DataSetImp::Writer::readRow(const QByteArray& sql, const std::vector<BoundValue>& params, QVariantList* out) {
  Result r;
  try {
    // A statement that may never write (a user's search) may not when its row is read again
    // either: a routine it calls that writes fails the read instead of opening a transaction.
    r = s.statementReadOnly ? s.session->executeReadOnly(sql, params) : s.session->execute(sql, params);
  } catch (const DbError&) {
    return false;  // the values as posted stand in for the row
  }
  return rowFrom(r, out);
}

bool DataSetImp::Writer::readBackNew(const QString& rowId, const std::vector<BoundValue>& keyBinds, QVariantList* out) {
  if (rowId.isEmpty()) return readBack(keyBinds, out);
  // By the statement's ROWID column; without one, by the key fields as a ROWID writes them.
  QByteArray id;
  if (s.fields.rowIdColumn >= 0) {
    id = "oxa_r." + quotedIdentifier(QString::fromUtf8(s.fields.rowIdName)) + "::text";
  } else {
    const TableInfo& t = table();
    if (!t.valid || t.key.empty()) return false;
    id = "concat_ws(','";
    for (int k : t.key) id += ", oxa_r." + quotedIdentifier(QString::fromUtf8(s.fields.at(k).m_resultName)) + "::text";
    id += ')';
  }
  const QByteArray& openText = s.cursor.openText;
  if (openText.isEmpty()) return false;
  std::vector<BoundValue> params = s.cursor.openParams;
  params.push_back(textBind(rowId));
  return readRow("SELECT * FROM (" + openText + ") oxa_r WHERE " + id + " = $" +
                     QByteArray::number(qulonglong(params.size())),
                 params, out);
}

bool DataSetImp::Writer::rowFrom(const Result& r, QVariantList* out) {
  if (r.rowCount() != 1) return false;
  PGresult* res = r.get();
  QVariantList values;
  values.reserve(s.fields.dataFields);
  for (int i = 0; i < s.fields.dataFields; ++i) {
    const Field& f = s.fields.at(i);
    if (f.m_column >= r.columnCount()) return false;
    if (PQgetisnull(res, 0, f.m_column)) {
      values << QVariant();
      continue;
    }
    const DataType type = f.m_type == DataType::Clob ? DataType::Text : f.m_type;
    values << valueFromText(PQgetvalue(res, 0, f.m_column), PQgetlength(res, 0, f.m_column), type);
  }
  *out = values;
  return true;
}

qint64 DataSetImp::Writer::nextValue(const QString& sequence) {
  Result r = s.session->execute("select nextval($1::regclass)", {textBind(sequence)});
  if (r.rowCount() != 1 || PQgetisnull(r.get(), 0, 0))
    throw DbError(QStringLiteral("Klarte ikke finne verdi for sekvens: %1").arg(sequence));
  return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

void DataSetImp::Writer::commitIfAsked() {
  if (s.commitOnPost) s.session->commit();
}

// ---------------------------------------------------------------------------------------------
// Rows written and not yet committed

void DataSetImp::Unsaved::beforeWrite() {
  // A transaction can end without a word to the data set (a commit that failed and rolled back).
  if (!rows.isEmpty() && (!s.session || !s.session->transactionBlockOpen())) rows.clear();
}

void DataSetImp::Unsaved::remember(const QVariantList& values) {
  if (!s.session || !s.session->transactionBlockOpen()) return;  // committed with the write
  follow();
  const QString name = nameOf(values);
  if (!rows.contains(name)) rows << name;
}

QString DataSetImp::Unsaved::nameOf(const QVariantList& values) {
  auto text = [&](int i) {
    const Field& f = s.fields.at(i);
    return textOfValue(values.value(i), f.m_type, f.m_typeOid).simplified();
  };
  const TableInfo& t = s.writer.table();
  QStringList key;
  for (int k : t.key) key << text(k);
  // The first text besides the key tells the row to a person, where a number alone seldom does.
  QString label;
  for (int i = 0; i < s.fields.dataFields && label.isEmpty(); ++i) {
    const Field& f = s.fields.at(i);
    const bool isKey = std::find(t.key.begin(), t.key.end(), i) != t.key.end();
    if ((f.m_type == DataType::Text || f.m_type == DataType::Clob) && !isKey) label = text(i);
  }
  if (label.size() > 60) label = label.left(57) + QStringLiteral("...");
  const QString id = key.join(u'/');
  if (id.isEmpty()) return label;
  return label.isEmpty() ? id : id + QStringLiteral(" (") + label + u')';
}

void DataSetImp::Unsaved::follow() {
  if (m_followed == s.session) return;
  QObject::disconnect(m_ended);
  QObject::disconnect(m_reconnected);
  m_followed = s.session;
  // Saved or undone, the rows are the transaction's no longer; nor is an edit's row lock.
  m_ended = QObject::connect(s.session, &Session::transactionEnded, &s.ds, [this] {
    rows.clear();
    if (s.edit.locked) s.edit.lockLost = true;
  });
  m_reconnected = QObject::connect(s.session, &Session::reconnected, &s.ds, [this] { reconnected(); });
}

// The server ended the session with the rows' changes in its transaction: they are gone. What the
// data set shows of them is what was written, not what the server holds, so the rows are read
// again, and the user is told which ones lost their changes.
//
// An edit typed before the loss goes too, posted or not: its row lock went with the session, so
// the row it started from may have been changed by another user since, and a later save would
// write over that change. The user is told, and starts again from what the server holds.
void DataSetImp::Unsaved::reconnected() {
  QStringList lost = rows;
  rows.clear();
  const bool editLost = s.editing() && (s.edit.modified || s.edit.locked);
  if (lost.isEmpty() && !editLost) return;
  QString failure;
  try {
    if (s.editing()) {
      if (s.edit.modified) {
        const QString name = nameOf(s.edit.values);
        if (!lost.contains(name)) lost << name;
      }
      // The lock went with the connection: nothing to let go of.
      s.edit.locked = false;
      s.ds.cancel();
    }
    if (lost.isEmpty()) return;  // an edit begun, nothing typed: nothing was lost
    if (s.active() && !s.background.opening) s.ds.refresh();
  } catch (const DbError& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  constexpr int shown = 10;
  QString names = lost.mid(0, shown).join(QStringLiteral("; "));
  if (lost.size() > shown) names += QStringLiteral(" og %1 til").arg(lost.size() - shown);
  QString message = lost.size() == 1 ? QStringLiteral("Endringene i posten %1 ble ikke lagret før forbindelsen til "
                                                      "databasen ble brutt, og gikk tapt.")
                                           .arg(names)
                                     : QStringLiteral("Endringene i disse postene ble ikke lagret før forbindelsen til "
                                                      "databasen ble brutt, og gikk tapt: %1.")
                                           .arg(names);
  const QString rowsWord = lost.size() == 1 ? QStringLiteral("Posten") : QStringLiteral("Postene");
  message += failure.isEmpty() ? QStringLiteral("\n%1 viser nå det som er lagret i databasen.").arg(rowsWord)
                               : QStringLiteral("\n%1 kunne ikke leses på nytt: ").arg(rowsWord) + failure;
  Q_EMIT s.ds.changesLost(message);
}

}  // namespace oxa::db
