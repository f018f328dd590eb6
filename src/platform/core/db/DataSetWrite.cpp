// Editing a data set and writing its changes: the updating table and its key from the catalogue,
// locking on edit, INSERT / UPDATE / DELETE by key with binds, read-back, cached updates.
#include "db/AccessTexts.h"
#include "db/DataSet.h"
#include "db/DataSetPrivate.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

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
      ++i;
      while (i < n) {
        if (escapes && sql[i] == u'\\') {
          i += 2;
          continue;
        }
        if (sql[i] == u'\'') {
          if (i + 1 < n && sql[i + 1] == u'\'') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      continue;
    }
    if (c == u'"') {
      ++i;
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

const DataSet::TableInfo& DataSet::tableInfo() {
  if (!m_table.resolved) resolveTable();
  return m_table;
}

unsigned int DataSet::tableOidFromSql() {
  const QString name = firstFromTable(m_sql);
  if (name.isEmpty()) return 0;
  try {
    Result r = m_session->execute("select to_regclass($1)::oid", {textBind(name)});
    if (r.rowCount() == 1 && !PQgetisnull(r.get(), 0, 0)) return unsigned(strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
  } catch (const DbError&) {
    // Not a name the server takes for a relation (a CTE, say): the row description decides.
  }
  return 0;
}

void DataSet::resolveTable() {
  m_table = TableInfo();
  m_table.resolved = true;
  if (!m_session || !active()) {
    m_table.problem = QStringLiteral("Datasettet er ikke åpnet");
    return;
  }
  unsigned int oid = 0;
  if (!m_updatingTable.isEmpty()) {
    try {
      Result r = m_session->execute("select to_regclass($1)::oid", {textBind(m_updatingTable)});
      if (r.rowCount() == 1 && !PQgetisnull(r.get(), 0, 0)) oid = unsigned(strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    } catch (const DbError&) {
    }
    if (!oid) {
      m_table.problem = QStringLiteral("Fant ikke tabellen %1").arg(m_updatingTable);
      return;
    }
  } else {
    oid = tableOidFromSql();
    for (int i = 0; !oid && i < m_dataFields; ++i) oid = m_fields[size_t(i)]->m_tableOid;
  }
  if (!oid) {
    m_table.problem = QStringLiteral("Fant ikke tabellen som endringene skal skrives til");
    return;
  }
  Result r = m_session->execute(
      "select n.nspname, c.relname, a.attnum, a.attname,"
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
    columns.push_back({atoi(PQgetvalue(res, row, 2)), QString::fromUtf8(PQgetvalue(res, row, 3)),
                       atoi(PQgetvalue(res, row, 4))});
  const QString schema = QString::fromUtf8(PQgetvalue(res, 0, 0));
  const QString relation = QString::fromUtf8(PQgetvalue(res, 0, 1));
  m_table.oid = oid;
  m_table.qualifiedName = quotedIdentifier(schema) + '.' + quotedIdentifier(relation);
  m_table.name = schema + u'.' + relation;

  // Columns by their origin in the row description; a named table the statement does not read
  // directly (a view's base table) is matched by column name.
  bool byOrigin = false;
  for (int i = 0; i < m_dataFields; ++i) byOrigin = byOrigin || m_fields[size_t(i)]->m_tableOid == oid;
  m_table.columns.assign(size_t(m_dataFields), QByteArray());
  std::vector<QString> columnName(static_cast<size_t>(m_dataFields));
  for (int i = 0; i < m_dataFields; ++i) {
    const Field& f = *m_fields[size_t(i)];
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
  if (!m_keyFieldNames.isEmpty()) {
    for (const QString& name : splitNames(m_keyFieldNames)) {
      const Field* f = findField(name);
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
    for (int i = 0; i < m_dataFields && found < 0; ++i)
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
// Row data

DataSet::RowData& DataSet::rowDataFor(Record& rec) {
  if (rec.data < 0) {
    if (!m_freeRowData.empty()) {
      rec.data = m_freeRowData.back();
      m_freeRowData.pop_back();
    } else {
      rec.data = qint32(m_rowData.size());
      m_rowData.emplace_back();
    }
  }
  return m_rowData[size_t(rec.data)];
}

void DataSet::releaseRowData(Record& rec) {
  if (rec.data < 0) return;
  m_rowData[size_t(rec.data)] = RowData();
  m_freeRowData.push_back(rec.data);
  rec.data = -1;
}

bool DataSet::inDatabase(int record) const {
  if (record < 0 || record >= recordCount()) return false;
  if (m_state == DataSetState::Insert && record == m_editRecord) return false;
  const Record& r = m_records[size_t(record)];
  return r.status != UpdateStatus::Inserted && !(r.flags & ClientOnly);
}

bool DataSet::callApply(ApplyAction action) { return m_applyHandler && m_applyHandler(*this, action); }

void DataSet::commitIfAsked() {
  if (m_commitOnPost) m_session->commit();
}

// ---------------------------------------------------------------------------------------------
// Locking on edit

void DataSet::lockAndCheck(int record) {
  const bool lockDone = callApply(ApplyAction::Lock);
  const bool checkDone = callApply(ApplyAction::Check);
  if (lockDone && checkDone) return;
  const TableInfo& t = tableInfo();
  if (!t.valid || t.key.empty()) return;  // nothing to lock the row by
  const Record rec = m_records[size_t(record)];
  const RowData* d = rowDataOf(rec);

  // Pictures and other bytes are left out of the comparison: reading them again costs more
  // than the rare change it would find.
  std::vector<int> compare;
  if (!checkDone)
    for (int i = 0; i < m_dataFields; ++i)
      if (!t.columns[size_t(i)].isEmpty() && m_fields[size_t(i)]->m_type != DataType::Blob) compare.push_back(i);
  QByteArray sql = "SELECT ";
  if (compare.empty()) sql += "1";
  for (size_t j = 0; j < compare.size(); ++j) {
    if (j) sql += ", ";
    sql += t.columns[size_t(compare[j])];
  }
  sql += " FROM " + t.qualifiedName + " WHERE ";
  std::vector<BoundValue> params;
  for (size_t j = 0; j < t.key.size(); ++j) {
    BoundValue b = originalBind(rec, d, t.key[j]);
    if (b.isNull) return;  // a row without its key cannot be found again
    if (j) sql += " AND ";
    sql += t.columns[size_t(t.key[j])] + " = $" + QByteArray::number(qulonglong(j + 1));
    params.push_back(std::move(b));
  }
  if (!lockDone) sql += " FOR UPDATE NOWAIT";

  const AccessTexts& texts = currentAccessTexts();
  Result r;
  try {
    // A row lock is a change: it opens the transaction at once instead of first meeting the
    // connection's read-only mode.
    r = lockDone ? m_session->execute(sql, params) : m_session->executeChange(sql, params);
  } catch (const DbError& e) {
    if (e.code() == ErrorCode::LockNotAvailable) throw DbError(texts.recordLocked, e.sqlState(), e.code());
    throw;
  }
  if (r.rowCount() == 0) throw DbError(texts.recordDeleted, QString(), ErrorCode::NoDataFound);

  PGresult* res = r.get();
  const bool raw = rec.batch != NoBatch && !(d && !d->base.isEmpty());
  bool changed = false;
  for (size_t j = 0; j < compare.size() && !changed; ++j) {
    const Field& f = *m_fields[size_t(compare[j])];
    const int col = int(j);
    const bool nowNull = PQgetisnull(res, 0, col);
    if (raw) {
      // Both texts come from the same output functions of the same session: compare them as
      // they are.
      PGresult* batch = m_batches[rec.batch].get();
      const int row = int(rec.row);
      const bool wasNull = PQgetisnull(batch, row, f.m_column);
      if (nowNull != wasNull) {
        changed = true;
      } else if (!nowNull) {
        const int len = PQgetlength(res, 0, col);
        changed = len != PQgetlength(batch, row, f.m_column) ||
                  memcmp(PQgetvalue(res, 0, col), PQgetvalue(batch, row, f.m_column), size_t(len)) != 0;
      }
    } else {
      const QVariant was = originalValue(rec, d, f.m_index);
      const DataType type = f.m_type == DataType::Clob ? DataType::Text : f.m_type;
      const QVariant now = nowNull ? QVariant() : valueFromText(PQgetvalue(res, 0, col), PQgetlength(res, 0, col), type);
      const bool wasNull = was.isNull() || !was.isValid();
      changed = wasNull != nowNull || (!nowNull && matchText(was, f) != matchText(now, f));
    }
  }
  if (changed) {
    // Show the other user's values, so the next try starts from them.
    std::vector<BoundValue> keys;
    for (int k : t.key) keys.push_back(originalBind(rec, d, k));
    QVariantList fresh;
    if (readBack(keys, &fresh)) {
      rowDataFor(m_records[size_t(record)]).base = fresh;
      valuesChanged(record);
    }
    throw DbError(texts.recordChanged);
  }
}

// ---------------------------------------------------------------------------------------------
// Statements

std::vector<BoundValue> DataSet::writeInsert(const QVariantList& values, const std::vector<bool>& assigned) {
  const TableInfo& t = tableInfo();
  if (!t.valid) throw DbError(t.problem);
  QByteArray columns, binds;
  std::vector<BoundValue> params;
  for (int i = 0; i < m_dataFields; ++i) {
    if (!assigned[size_t(i)] || t.columns[size_t(i)].isEmpty()) continue;
    if (!params.empty()) {
      columns += ", ";
      binds += ", ";
    }
    params.push_back(bindFor(values[i], *m_fields[size_t(i)]));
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
  Result r = m_session->execute(sql, params);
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

void DataSet::writeUpdate(const Record& rec, const RowData* d, const QVariantList& values,
                          const std::vector<bool>& assigned) {
  const TableInfo& t = tableInfo();
  if (!t.valid || t.key.empty()) throw DbError(t.problem);
  QByteArray sql = "UPDATE " + t.qualifiedName + " SET ";
  std::vector<BoundValue> params;
  for (int i = 0; i < m_dataFields; ++i) {
    if (!assigned[size_t(i)] || t.columns[size_t(i)].isEmpty()) continue;
    if (!params.empty()) sql += ", ";
    params.push_back(bindFor(values[i], *m_fields[size_t(i)]));
    sql += t.columns[size_t(i)] + " = $" + QByteArray::number(qulonglong(params.size()));
  }
  if (params.empty()) return;  // nothing of the table changed
  sql += " WHERE ";
  for (size_t j = 0; j < t.key.size(); ++j) {
    BoundValue b = originalBind(rec, d, t.key[j]);
    if (b.isNull) throw DbError(QStringLiteral("Posten mangler verdi i nøkkelfeltet %1").arg(m_fields[size_t(t.key[j])]->m_name));
    if (j) sql += " AND ";
    params.push_back(std::move(b));
    sql += t.columns[size_t(t.key[j])] + " = $" + QByteArray::number(qulonglong(params.size()));
  }
  Result r = m_session->execute(sql, params);
  if (r.rowsProcessed() == 0) throw DbError(currentAccessTexts().recordDeleted, QString(), ErrorCode::NoDataFound);
}

void DataSet::writeDelete(const Record& rec, const RowData* d) {
  const TableInfo& t = tableInfo();
  if (!t.valid || t.key.empty()) throw DbError(t.problem);
  QByteArray sql = "DELETE FROM " + t.qualifiedName + " WHERE ";
  std::vector<BoundValue> params;
  for (size_t j = 0; j < t.key.size(); ++j) {
    BoundValue b = originalBind(rec, d, t.key[j]);
    if (b.isNull) throw DbError(QStringLiteral("Posten mangler verdi i nøkkelfeltet %1").arg(m_fields[size_t(t.key[j])]->m_name));
    if (j) sql += " AND ";
    params.push_back(std::move(b));
    sql += t.columns[size_t(t.key[j])] + " = $" + QByteArray::number(qulonglong(params.size()));
  }
  Result r = m_session->execute(sql, params);
  if (r.rowsProcessed() == 0) throw DbError(currentAccessTexts().recordDeleted, QString(), ErrorCode::NoDataFound);
}

std::vector<BoundValue> DataSet::keyBindsAfterWrite(const Record& rec, const RowData* d, const QVariantList& values,
                                                    const std::vector<bool>& assigned) {
  std::vector<BoundValue> keys;
  const TableInfo& t = tableInfo();
  for (int k : t.key)
    keys.push_back(assigned[size_t(k)] || rec.batch == NoBatch ? bindFor(values[k], *m_fields[size_t(k)])
                                                               : originalBind(rec, d, k));
  return keys;
}

bool DataSet::readBack(const std::vector<BoundValue>& keyBinds, QVariantList* out) {
  // The statement itself, narrowed to the row: joined columns come back as fresh as the rest.
  const TableInfo& t = tableInfo();
  if (!t.valid || t.key.empty() || keyBinds.size() != t.key.size() || m_openText.isEmpty()) return false;
  std::vector<BoundValue> params = m_openParams;
  QByteArray sql = "SELECT * FROM (" + m_openText + ") oxa_r WHERE ";
  for (size_t j = 0; j < t.key.size(); ++j) {
    if (keyBinds[j].isNull) return false;
    if (j) sql += " AND ";
    params.push_back(keyBinds[j]);
    sql += "oxa_r." + quotedIdentifier(QString::fromUtf8(m_fields[size_t(t.key[j])]->m_resultName)) + " = $" +
           QByteArray::number(qulonglong(params.size()));
  }
  Result r;
  try {
    r = m_session->execute(sql, params);
  } catch (const DbError&) {
    return false;  // the values as posted stand in for the row
  }
  if (r.rowCount() != 1) return false;
  PGresult* res = r.get();
  QVariantList values;
  values.reserve(m_dataFields);
  for (int i = 0; i < m_dataFields; ++i) {
    const Field& f = *m_fields[size_t(i)];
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

// ---------------------------------------------------------------------------------------------
// Editing

void DataSet::setFieldValue(Field& f, const QVariant& v, bool internal) {
  if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
    throw DbError(QStringLiteral("Datasettet er ikke i redigeringsmodus"));
  if (!internal && (f.m_readOnly || (f.m_kind == FieldKind::Calculated && f.m_calc)))
    throw DbError(QStringLiteral("Feltet %1 kan ikke endres").arg(f.displayLabel()));
  if (f.m_kind == FieldKind::Lookup) {
    setLookupValue(f, v, internal);
    return;
  }
  m_buffer[f.m_index] = normalise(v, f);
  m_assigned[size_t(f.m_index)] = true;
  m_modified = true;
  if (m_disabled) m_pendingNotify = true;
  else Q_EMIT recordChanged(m_editRecord);
}

void DataSet::setLookupValue(Field& f, const QVariant& v, bool internal) {
  DataSet* other = f.m_lookupDs.data();
  const QStringList keys = splitNames(f.m_keyFields);
  const QStringList otherKeys = splitNames(f.m_lookupKeys);
  if (v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
    for (const QString& k : keys) setFieldValue(fieldByName(k), QVariant(), internal);
    return;
  }
  const int r = other ? other->findRecord(f.m_lookupResult, {v}) : -1;
  if (r < 0) throw DbError(QStringLiteral("'%1' finnes ikke i listen for %2").arg(v.toString(), f.displayLabel()));
  for (int i = 0; i < keys.size(); ++i)
    setFieldValue(fieldByName(keys[i]), other->valueAt(r, other->fieldByName(otherKeys[i]).index()), internal);
}

void DataSet::edit() {
  checkActive();
  checkNotOpening();
  if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return;
  if (m_readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  if (m_records.empty()) {
    insert();
    return;
  }
  if (m_hooks.beforeEdit) m_hooks.beforeEdit(*this);
  const int r = m_cur;
  if (m_locking == LockingMode::CheckImmediate && inDatabase(r)) lockAndCheck(r);
  m_buffer.clear();
  m_buffer.reserve(fieldCount());
  for (int i = 0; i < fieldCount(); ++i) m_buffer << storedValue(r, i);
  m_assigned.assign(size_t(fieldCount()), false);
  m_editRecord = r;
  m_modified = false;
  setState(DataSetState::Edit);
  if (m_hooks.afterEdit) m_hooks.afterEdit(*this);
}

void DataSet::insert() { newRecord(false); }
void DataSet::append() { newRecord(true); }

void DataSet::newRecord(bool atEnd) {
  checkActive();
  checkNotOpening();
  if (m_readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  checkBrowseMode();
  if (m_hooks.beforeInsert) m_hooks.beforeInsert(*this);
  const int pos = atEnd || m_cur < 0 ? recordCount() : m_cur;
  if (!m_disabled) Q_EMIT recordsAboutToBeInserted(pos, pos);
  m_records.insert(m_records.begin() + pos, Record{NoBatch, ++m_clientCounter, -1, UpdateStatus::Unmodified, 0});
  if (!m_disabled) Q_EMIT recordsInserted(pos, pos);
  else m_pendingNotify = true;
  m_cur = pos;
  m_editRecord = pos;
  m_buffer = QVariantList();
  for (int i = 0; i < fieldCount(); ++i) m_buffer << QVariant();
  m_assigned.assign(size_t(fieldCount()), false);
  setState(DataSetState::Insert);
  try {
    applyNewRecordDefaults();
    if (m_hooks.onNewRecord) m_hooks.onNewRecord(*this);
  } catch (...) {
    cancel();
    throw;
  }
  // Defaults alone do not make a record worth posting.
  m_modified = false;
  m_bof = m_eof = false;
  if (m_hooks.afterInsert) m_hooks.afterInsert(*this);
  scrolled();
}

void DataSet::applyNewRecordDefaults() {
  setDetailDefaults();
  if (!m_sequenceField.isEmpty()) {
    Field& f = fieldByName(m_sequenceField);
    Result r = m_session->execute("select nextval($1::regclass)", {textBind(m_sequenceName)});
    if (r.rowCount() != 1 || PQgetisnull(r.get(), 0, 0))
      throw DbError(QStringLiteral("Klarte ikke finne verdi for sekvens: %1").arg(m_sequenceName));
    setFieldValue(f, QVariant(QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong()), true);
  }
}

void DataSet::post() {
  checkActive();
  checkNotOpening();
  if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return;
  if (m_hooks.beforePost) m_hooks.beforePost(*this);
  for (int i = 0; i < fieldCount(); ++i) {
    const Field& f = *m_fields[size_t(i)];
    if (!f.m_required || (f.m_kind == FieldKind::Calculated && f.m_calc)) continue;
    const QVariant v = valueAt(m_editRecord, i);
    if (v.isNull() || !v.isValid()) throw DbError(QStringLiteral("Feltet %1 må ha en verdi").arg(f.displayLabel()));
  }
  const bool inserting = m_state == DataSetState::Insert;
  const int r = m_editRecord;
  const QVariantList data = m_buffer.mid(0, m_dataFields);
  const QVariantList extra = m_buffer.mid(m_dataFields);
  if (m_cached) {
    Record& rec = m_records[size_t(r)];
    RowData& d = rowDataFor(rec);
    d.pending = data;
    d.extra = extra;
    if (inserting) rec.status = UpdateStatus::Inserted;
    else if (rec.status == UpdateStatus::Unmodified) rec.status = UpdateStatus::Modified;
    const quint64 id = recordId(rec);
    if (std::find(m_changeLog.begin(), m_changeLog.end(), id) == m_changeLog.end()) m_changeLog.push_back(id);
  } else {
    const Record rec = m_records[size_t(r)];
    const RowData* d = rowDataOf(rec);
    QVariantList fresh;
    bool haveFresh = false;
    if (inserting) {
      std::vector<BoundValue> keys;
      if (callApply(ApplyAction::Insert)) {
        // The handler wrote the row; its key is what the record holds now.
        keys = keyBindsAfterWrite(rec, d, m_buffer, std::vector<bool>(size_t(fieldCount()), true));
      } else {
        keys = writeInsert(m_buffer, m_assigned);
      }
      if (m_refreshAfterPost && !callApply(ApplyAction::Refresh)) haveFresh = readBack(keys, &fresh);
    } else {
      if (!callApply(ApplyAction::Update)) writeUpdate(rec, d, m_buffer, m_assigned);
      if (m_refreshAfterPost && !callApply(ApplyAction::Refresh))
        haveFresh = readBack(keyBindsAfterWrite(rec, d, m_buffer, m_assigned), &fresh);
    }
    commitIfAsked();
    Record& stored = m_records[size_t(r)];
    RowData& rd = rowDataFor(stored);
    rd.base = haveFresh ? fresh : data;
    rd.pending.clear();
    rd.extra = extra;
    stored.status = UpdateStatus::Unmodified;
    stored.flags &= quint8(~ClientOnly);
  }
  m_editRecord = -1;
  m_buffer.clear();
  m_assigned.clear();
  m_modified = false;
  setState(DataSetState::Browse);
  valuesChanged(r);
  if (m_hooks.afterPost) m_hooks.afterPost(*this);
}

void DataSet::cancel() {
  if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return;
  const int r = m_editRecord;
  const bool inserting = m_state == DataSetState::Insert;
  m_editRecord = -1;
  m_buffer.clear();
  m_assigned.clear();
  m_modified = false;
  if (inserting) removeRecordAt(r);
  setState(DataSetState::Browse);
  if (!inserting) valuesChanged(r);
  if (m_hooks.afterCancel) m_hooks.afterCancel(*this);
  if (inserting) scrolled();
}

void DataSet::removeRecordAt(int record) {
  if (!m_disabled) Q_EMIT recordsAboutToBeRemoved(record, record);
  releaseRowData(m_records[size_t(record)]);
  m_records.erase(m_records.begin() + record);
  if (m_cur > record) --m_cur;
  if (m_cur >= recordCount()) m_cur = recordCount() - 1;
  if (m_records.empty()) {
    m_cur = -1;
    m_eof = m_bof = true;
  }
  invalidateLookups();
  if (!m_disabled) Q_EMIT recordsRemoved(record, record);
  else m_pendingNotify = true;
}

void DataSet::deleteRecord() {
  checkActive();
  checkNotOpening();
  if (m_state == DataSetState::Insert) {
    cancel();
    return;
  }
  if (m_state == DataSetState::Edit) cancel();
  if (m_records.empty()) throw DbError(QStringLiteral("Datasettet er tomt"));
  if (m_readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  if (m_hooks.beforeDelete) m_hooks.beforeDelete(*this);
  const int r = m_cur;
  const Record rec = m_records[size_t(r)];
  const quint64 id = recordId(rec);
  if (m_cached) {
    if (rec.status == UpdateStatus::Inserted) {
      m_changeLog.erase(std::remove(m_changeLog.begin(), m_changeLog.end(), id), m_changeLog.end());
    } else {
      if (m_locking == LockingMode::CheckImmediate && inDatabase(r)) lockAndCheck(r);
      DeletedRecord del{rec, rec.data >= 0 ? m_rowData[size_t(rec.data)] : RowData(), r};
      del.record.status = UpdateStatus::Deleted;
      del.record.data = -1;
      m_deleted.push_back(std::move(del));
      if (std::find(m_changeLog.begin(), m_changeLog.end(), id) == m_changeLog.end()) m_changeLog.push_back(id);
    }
  } else {
    if (m_locking == LockingMode::CheckImmediate && inDatabase(r)) lockAndCheck(r);
    if (!callApply(ApplyAction::Delete) && inDatabase(r)) writeDelete(rec, rowDataOf(rec));
    commitIfAsked();
  }
  removeRecordAt(r);
  if (m_hooks.afterDelete) m_hooks.afterDelete(*this);
  scrolled();
}

void DataSet::postLocally() {
  checkActive();
  if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return;
  const int r = m_editRecord;
  Record& rec = m_records[size_t(r)];
  RowData& d = rowDataFor(rec);
  d.base = m_buffer.mid(0, m_dataFields);
  d.extra = m_buffer.mid(m_dataFields);
  d.pending.clear();
  if (m_state == DataSetState::Insert) rec.flags |= ClientOnly;
  m_editRecord = -1;
  m_buffer.clear();
  m_assigned.clear();
  m_modified = false;
  setState(DataSetState::Browse);
  valuesChanged(r);
}

void DataSet::deleteLocally() {
  checkActive();
  if (m_state == DataSetState::Insert) {
    cancel();
    return;
  }
  if (m_state == DataSetState::Edit) cancel();
  if (m_records.empty()) throw DbError(QStringLiteral("Datasettet er tomt"));
  const quint64 id = recordId(m_records[size_t(m_cur)]);
  m_changeLog.erase(std::remove(m_changeLog.begin(), m_changeLog.end(), id), m_changeLog.end());
  removeRecordAt(m_cur);
  scrolled();
}

void DataSet::refreshRecord() {
  checkActive();
  checkBrowseMode();
  if (m_cur < 0 || callApply(ApplyAction::Refresh) || !inDatabase(m_cur)) return;
  const TableInfo& t = tableInfo();
  if (!t.valid || t.key.empty()) return;
  const Record rec = m_records[size_t(m_cur)];
  std::vector<BoundValue> keys;
  for (int k : t.key) keys.push_back(originalBind(rec, rowDataOf(rec), k));
  QVariantList fresh;
  if (readBack(keys, &fresh)) {
    rowDataFor(m_records[size_t(m_cur)]).base = fresh;
    valuesChanged(m_cur);
  }
}

// ---------------------------------------------------------------------------------------------
// Cached updates

UpdateStatus DataSet::updateStatus() const {
  return m_cur >= 0 ? m_records[size_t(m_cur)].status : UpdateStatus::Unmodified;
}

void DataSet::applyOne(quint64 id, QHash<quint64, QVariantList>& fresh) {
  for (const DeletedRecord& del : m_deleted) {
    if (recordId(del.record) != id) continue;
    QVariantList values;
    for (int i = 0; i < m_dataFields; ++i) values << originalValue(del.record, &del.data, i);
    m_applyValues = &values;
    if (!callApply(ApplyAction::Delete) && !(del.record.flags & ClientOnly)) writeDelete(del.record, &del.data);
    m_applyValues = nullptr;
    return;
  }
  for (const Record& rec : m_records) {
    if (recordId(rec) != id) continue;
    const RowData* d = rowDataOf(rec);
    if (!d || d->pending.isEmpty()) return;
    const QVariantList values = d->pending;
    std::vector<bool> assigned(size_t(fieldCount()), false);
    std::vector<BoundValue> keys;
    m_applyValues = &values;
    if (rec.status == UpdateStatus::Inserted) {
      for (int i = 0; i < m_dataFields; ++i) assigned[size_t(i)] = !values[i].isNull() && values[i].isValid();
      if (callApply(ApplyAction::Insert)) keys = keyBindsAfterWrite(rec, d, values, std::vector<bool>(size_t(fieldCount()), true));
      else keys = writeInsert(values, assigned);
    } else {
      for (int i = 0; i < m_dataFields; ++i) {
        const QVariant was = originalValue(rec, d, i);
        const bool wasNull = was.isNull() || !was.isValid();
        const bool isNull = values[i].isNull() || !values[i].isValid();
        assigned[size_t(i)] = wasNull != isNull ||
                              (!isNull && matchText(was, *m_fields[size_t(i)]) != matchText(values[i], *m_fields[size_t(i)]));
      }
      if (!callApply(ApplyAction::Update)) writeUpdate(rec, d, values, assigned);
      keys = keyBindsAfterWrite(rec, d, values, assigned);
    }
    QVariantList row;
    if (m_refreshAfterPost && !callApply(ApplyAction::Refresh) && readBack(keys, &row)) fresh.insert(id, row);
    m_applyValues = nullptr;
    return;
  }
}

void DataSet::applyUpdates() {
  checkActive();
  checkNotOpening();
  checkBrowseMode();
  if (m_changeLog.empty()) return;
  const QByteArray savepoint = m_session->uniqueName("oxa_apply");
  m_session->savepoint(QString::fromLatin1(savepoint));
  QHash<quint64, QVariantList> fresh;
  try {
    for (quint64 id : m_changeLog) applyOne(id, fresh);
  } catch (...) {
    m_applyValues = nullptr;
    // All or nothing: what went in before the failure goes out again, and every change stays
    // pending for the next try.
    try {
      m_session->rollbackToSavepoint(QString::fromLatin1(savepoint));
    } catch (const DbError&) {
    }
    throw;
  }
  m_session->executeRaw("RELEASE SAVEPOINT " + quotedIdentifier(QString::fromLatin1(savepoint).toLower()));
  m_deleted.clear();
  for (Record& rec : m_records) {
    if (rec.status == UpdateStatus::Unmodified || rec.data < 0) continue;
    RowData& d = m_rowData[size_t(rec.data)];
    const auto it = fresh.constFind(recordId(rec));
    d.base = it != fresh.constEnd() ? *it : d.pending;
    d.pending.clear();
    rec.status = UpdateStatus::Unmodified;
    rec.flags &= quint8(~ClientOnly);
  }
  m_changeLog.clear();
  invalidateLookups();
  notifyReset();
  if (!m_disabled) Q_EMIT currentChanged(m_cur);
}

void DataSet::cancelUpdates() {
  if (!active()) return;
  if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) cancel();
  if (m_changeLog.empty()) return;
  for (int r = recordCount() - 1; r >= 0; --r) {
    Record& rec = m_records[size_t(r)];
    if (rec.status == UpdateStatus::Inserted) {
      releaseRowData(rec);
      m_records.erase(m_records.begin() + r);
    } else if (rec.status == UpdateStatus::Modified) {
      if (rec.data >= 0) m_rowData[size_t(rec.data)].pending.clear();
      rec.status = UpdateStatus::Unmodified;
    }
  }
  for (auto it = m_deleted.rbegin(); it != m_deleted.rend(); ++it) {
    Record rec = it->record;
    rec.status = UpdateStatus::Unmodified;
    rec.data = -1;
    const int pos = std::min(it->position, recordCount());
    m_records.insert(m_records.begin() + pos, rec);
    if (!it->data.base.isEmpty() || !it->data.extra.isEmpty()) {
      RowData& d = rowDataFor(m_records[size_t(pos)]);
      d = it->data;
      d.pending.clear();
    }
  }
  m_deleted.clear();
  m_changeLog.clear();
  if (m_records.empty()) m_cur = -1;
  else m_cur = std::clamp(m_cur, 0, recordCount() - 1);
  invalidateLookups();
  notifyReset();
  scrolled();
}

}  // namespace oxa::db
