// Locking a row before it is edited or deleted: the row is locked without waiting and compared
// with the values read, so another user's lock, change or deletion stops the edit before it
// starts, with the texts of AccessTexts.
#include "db/AccessTexts.h"
#include "db/DataSet_Imp.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <cstring>

namespace oxa::db {

bool DataSetImp::Locker::lockAndCheck(int record) {
  const bool lockDone = s.callApply(ApplyAction::Lock);
  const bool checkDone = s.callApply(ApplyAction::Check);
  if (lockDone && checkDone) return true;
  const TableInfo& t = s.writer.table();
  if (!t.valid || t.key.empty()) return lockDone;  // nothing to lock the row by
  const Record rec = s.rows.at(record);
  const RowData* d = s.rows.dataOf(rec);

  // Pictures and other bytes are left out of the comparison: reading them again costs more
  // than the rare change it would find.
  std::vector<int> compare;
  if (!checkDone)
    for (int i = 0; i < s.fields.dataFields; ++i)
      if (!t.columns[size_t(i)].isEmpty() && s.fields.at(i).m_type != DataType::Blob) compare.push_back(i);
  QByteArray sql = "SELECT ";
  if (compare.empty()) sql += "1";
  for (size_t j = 0; j < compare.size(); ++j) {
    if (j) sql += ", ";
    sql += t.columns[size_t(compare[j])];
  }
  sql += " FROM " + t.qualifiedName + " WHERE ";
  std::vector<BoundValue> params;
  for (size_t j = 0; j < t.key.size(); ++j) {
    BoundValue b = s.rows.originalBind(rec, d, t.key[j]);
    if (b.isNull) return lockDone;  // a row without its key cannot be found again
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
    r = lockDone ? s.session->execute(sql, params) : s.session->executeChange(sql, params);
  } catch (const DbError& e) {
    if (e.code() == ErrorCode::LockNotAvailable) throw DbError(texts.recordLocked, e.sqlState(), e.code());
    throw;
  }
  if (r.rowCount() == 0) throw DbError(texts.recordDeleted, QString(), ErrorCode::NoDataFound);

  PGresult* res = r.get();
  const bool raw = rec.batch != NoBatch && !(d && !d->base.isEmpty());
  bool changed = false;
  for (size_t j = 0; j < compare.size() && !changed; ++j) {
    const Field& f = s.fields.at(compare[j]);
    const int col = int(j);
    const bool nowNull = PQgetisnull(res, 0, col);
    if (raw) {
      // Both texts come from the same output functions of the same session: compare them as
      // they are.
      PGresult* batch = s.rows.batchOf(rec);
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
      const QVariant was = s.rows.original(rec, d, f.m_index);
      const DataType type = f.m_type == DataType::Clob ? DataType::Text : f.m_type;
      const QVariant now = nowNull ? QVariant()
                                   : valueFromText(PQgetvalue(res, 0, col), PQgetlength(res, 0, col), type);
      const bool wasNull = was.isNull() || !was.isValid();
      changed = wasNull != nowNull || (!nowNull && matchText(was, f) != matchText(now, f));
    }
  }
  if (changed) {
    // Show the other user's values, so the next try starts from them.
    std::vector<BoundValue> keys;
    for (int k : t.key) keys.push_back(s.rows.originalBind(rec, d, k));
    QVariantList fresh;
    if (s.writer.readBack(keys, &fresh)) {
      s.rows.dataFor(s.rows.at(record)).base = fresh;
      s.valuesChanged(record);
      Q_EMIT s.ds.recordReadAgain(record);
    }
    // The refused edit lets go of the row at once; otherwise others are locked out of it until
    // this session's transaction ends.
    if (!lockDone) s.releaseRowLock();
    throw DbError(texts.recordChanged);
  }
  return true;
}

}  // namespace oxa::db
