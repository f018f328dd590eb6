// Cached updates: posts and deletes are kept in the client, in the order they were made, until
// they are applied together (all or nothing) or cancelled.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"

#include <QtCore/QSet>

#include <algorithm>

namespace oxa::db {

// Keeps posted and deleted changes on the client and writes them to the server when asked. A log
// of record ids gives the order of the writes, the new values lie beside the records, and deleted
// records are kept in a list of their own. Applying turns the posted values into the base values
// and remembers the earlier state, from which restoreApplied can make the changes pending again.
// Cancelling drops the posted values and puts the deleted records back. An open edit has to be
// settled before either.
bool DataSet::updatesPending() const { return d->cache.pending(); }

UpdateStatus DataSet::updateStatus() const {
  return d->nav.cur >= 0 ? d->rows.at(d->nav.cur).status : UpdateStatus::Unmodified;
}

void DataSet::applyUpdates() {
  d->checkActive();
  d->checkNotOpening();
  // This may post the open edit and so add to the log, which is why it comes before apply().
  checkBrowseMode();
  d->cache.apply();
}

void DataSet::cancelUpdates() {
  if (!active()) return;
  // The edit buffer refers to its record by position, and the cache's cancel moves records, so the
  // edit has to end first.
  if (d->editing()) cancel();
  d->cache.cancel();
}

void DataSetImp::Cache::clear() {
  // Asked before the lists are emptied, since the answer decides whether there is a change to
  // tell.
  const bool was = pending();
  changeLog.clear();
  deleted.clear();
  applied.clear();
  if (was) s.tellWork();
}

// An id keeps its first place in the log: posting A, B and then A again leaves A, B, and A is
// written with its latest values.
void DataSetImp::Cache::logChange(quint64 id) {
  if (std::find(changeLog.begin(), changeLog.end(), id) != changeLog.end()) return;
  changeLog.push_back(id);
  s.tellWork();
}

void DataSetImp::Cache::forget(quint64 id) {
  const auto end = std::remove(changeLog.begin(), changeLog.end(), id);
  if (end == changeLog.end()) return;
  changeLog.erase(end, changeLog.end());
  s.tellWork();
}

// Copies the record's values now, because the caller goes on to remove the record and release its
// data.
void DataSetImp::Cache::keepDeleted(const Record& rec, int position) {
  DeletedRecord del{rec, rec.data >= 0 ? s.rows.rowData[size_t(rec.data)] : RowData(), position};
  del.record.status = UpdateStatus::Deleted;
  // The index would point at a slot that is released; the values live on in del.data.
  del.record.data = -1;
  deleted.push_back(std::move(del));
  logChange(Rows::idOf(rec));
}

// Writes one logged change. What the server gives back is collected in fresh and rowIds rather
// than put into the records, so that a later failure leaves them as they were.
void DataSetImp::Cache::applyOne(quint64 id, QHash<quint64, QVariantList>& fresh, QHash<quint64, QString>& rowIds) {
  const int dataFields = s.fields.dataFields;
  // Looked through first: a record modified and then deleted is written as a deletion alone.
  for (const DeletedRecord& del : deleted) {
    if (Rows::idOf(del.record) != id) continue;
    QVariantList values;
    for (int i = 0; i < dataFields; ++i) values << s.rows.original(del.record, &del.data, i);
    // Points at a local list, so it must be reset before the list goes; apply() does that when an
    // exception skips the reset here.
    applyValues = &values;
    if (!s.callApply(ApplyAction::Delete) && !(del.record.flags & ClientOnly)) s.writer.remove(del.record, &del.data);
    applyValues = nullptr;
    return;
  }
  for (const Record& rec : s.rows.records) {
    if (Rows::idOf(rec) != id) continue;
    const RowData* d = s.rows.dataOf(rec);
    if (!d || d->pending.isEmpty()) return;
    const QVariantList values = d->pending;
    const int fieldCount = s.fields.count();
    std::vector<bool> assigned(size_t(fieldCount), false);
    std::vector<BoundValue> keys;
    QString newRowId;
    applyValues = &values;
    if (rec.status == UpdateStatus::Inserted) {
      // Null values count as not assigned: 7, null, 'x' gives true, false, true.
      for (int i = 0; i < dataFields; ++i) assigned[size_t(i)] = !values[i].isNull() && values[i].isValid();
      if (s.callApply(ApplyAction::Insert, newRowId)) {
        keys = s.writer.keyAfterWrite(rec, d, values, std::vector<bool>(size_t(fieldCount), true));
      } else {
        newRowId.clear();  // the row is the data set's own
        keys = s.writer.insert(values, assigned);
      }
    } else {
      // The cache does not keep which fields were assigned, so they are found by comparing with
      // the original values: null to 5 is a change, null to null is not.
      for (int i = 0; i < dataFields; ++i) {
        const QVariant was = s.rows.original(rec, d, i);
        const bool wasNull = was.isNull() || !was.isValid();
        const bool isNull = values[i].isNull() || !values[i].isValid();
        const Field& f = s.fields.at(i);
        assigned[size_t(i)] = wasNull != isNull || (!isNull && matchText(was, f) != matchText(values[i], f));
      }
      if (!s.callApply(ApplyAction::Update)) s.writer.update(rec, d, values, assigned);
      keys = s.writer.keyAfterWrite(rec, d, values, assigned);
    }
    QVariantList row;
    if (!newRowId.isEmpty()) rowIds.insert(id, newRowId);
    if (s.refreshAfterPost && !s.callApply(ApplyAction::Refresh) && s.writer.readBackNew(newRowId, keys, &row))
      fresh.insert(id, row);
    applyValues = nullptr;
    return;
  }
}

void DataSetImp::Cache::apply() {
  if (changeLog.empty()) return;
  Session* session = s.session;
  const QByteArray savepoint = session->uniqueName("oxa_apply");
  // Lets a failure undo these writes without losing earlier work in the same transaction.
  session->savepoint(QString::fromLatin1(savepoint));
  QHash<quint64, QVariantList> fresh;
  QHash<quint64, QString> rowIds;
  try {
    for (quint64 id : changeLog) applyOne(id, fresh, rowIds);
  } catch (...) {
    applyValues = nullptr;
    // All or nothing: what went in before the failure goes out again, and every change stays
    // pending for the next try. A transaction the failure ended took the savepoint with it, and
    // the failure says so; should going back to the savepoint fail, that is what the caller hears.
    if (session->transactionBlockOpen()) {
      session->rollbackToSavepoint(QString::fromLatin1(savepoint));
      // Going back to a savepoint leaves it standing, so it is released as well.
      session->releaseSavepoint(QString::fromLatin1(savepoint));
    }
    throw;
  }
  session->releaseSavepoint(QString::fromLatin1(savepoint));
  // Kept until the transaction ends: a commit the server refuses saves none of it.
  Applied done{changeLog, {}, std::move(deleted)};
  deleted.clear();
  for (Record& rec : s.rows.records) {
    if (rec.status == UpdateStatus::Unmodified || rec.data < 0) continue;
    RowData& d = s.rows.rowData[size_t(rec.data)];
    // Copied before base and pending are changed below, since restoreApplied() needs both as they
    // were.
    done.records.push_back({Rows::idOf(rec), rec.status, rec.flags, d});
    const auto it = fresh.constFind(Rows::idOf(rec));
    // The values read back from the server win; without them the posted values become the base.
    d.base = it != fresh.constEnd() ? *it : d.pending;
    if (rec.status == UpdateStatus::Inserted) d.rowId = rowIds.value(Rows::idOf(rec));
    d.pending.clear();
    rec.status = UpdateStatus::Unmodified;
    rec.flags &= quint8(~ClientOnly);
  }
  changeLog.clear();
  applied.push_back(std::move(done));
  s.tellWork();
  s.lookups.invalidate();
  s.notifyReset();
  if (!s.disabled) Q_EMIT s.ds.currentChanged(s.nav.cur);
}

// Makes applied changes pending again, oldest first, followed by those logged since: logs 1, 2 and
// 2, 3 with 4, 1 logged now give 1, 2, 3, 4.
void DataSetImp::Cache::restoreApplied() {
  if (applied.empty()) return;
  std::vector<quint64> log;
  auto logOnce = [&log](quint64 id) {
    if (std::find(log.begin(), log.end(), id) == log.end()) log.push_back(id);
  };
  std::vector<DeletedRecord> deletedBefore;
  // A record goes back to its values before it was first applied in the transaction, with its
  // last applied change pending again, unless it has been changed since.
  QSet<quint64> restored;
  for (const Applied& a : applied) {
    for (quint64 id : a.changeLog) logOnce(id);
    for (const DeletedRecord& del : a.deleted) deletedBefore.push_back(del);
    for (const AppliedRecord& was : a.records) {
      const auto rec = std::find_if(s.rows.records.begin(), s.rows.records.end(),
                                    [&](const Record& r) { return Rows::idOf(r) == was.id; });
      if (rec == s.rows.records.end()) continue;
      RowData& d = s.rows.dataFor(*rec);
      // The first application sets base and status, the last one pending: a value applied as 10 to
      // 11 and then 11 to 12 comes back as base 10, pending 12.
      if (!restored.contains(was.id)) {
        restored.insert(was.id);
        d.base = was.data.base;
        d.rowId = was.data.rowId;
        rec->status = was.status;
        rec->flags = was.flags;
      }
      if (std::find(changeLog.begin(), changeLog.end(), was.id) == changeLog.end()) d.pending = was.data.pending;
    }
  }
  applied.clear();
  for (quint64 id : changeLog) logOnce(id);
  changeLog = std::move(log);
  s.tellWork();
  // Older deletions go first, because cancel() undoes the list from its end.
  deletedBefore.insert(deletedBefore.end(), std::make_move_iterator(deleted.begin()),
                       std::make_move_iterator(deleted.end()));
  deleted = std::move(deletedBefore);
  s.lookups.invalidate();
  s.notifyReset();
  if (!s.disabled) Q_EMIT s.ds.currentChanged(s.nav.cur);
}

void DataSetImp::Cache::cancel() {
  if (changeLog.empty()) return;
  Rows& rows = s.rows;
  // Runs backwards, so that erasing a record does not shift those still to be visited.
  for (int r = rows.count() - 1; r >= 0; --r) {
    Record& rec = rows.at(r);
    if (rec.status == UpdateStatus::Inserted) {
      rows.releaseData(rec);
      rows.records.erase(rows.records.begin() + r);
    } else if (rec.status == UpdateStatus::Modified) {
      if (rec.data >= 0) rows.rowData[size_t(rec.data)].pending.clear();
      rec.status = UpdateStatus::Unmodified;
    }
  }
  // A position holds for the moment of its deletion, so the newest is undone first. From A B C D,
  // deleting B and then C notes position 1 twice; putting back C and then B restores the order.
  for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) {
    Record rec = it->record;
    rec.status = UpdateStatus::Unmodified;
    rec.data = -1;
    // The list may be shorter than it was at the deletion, as inserted records are gone by now.
    const int pos = std::min(it->position, rows.count());
    rows.records.insert(rows.records.begin() + pos, rec);
    if (!it->data.base.isEmpty() || !it->data.extra.isEmpty()) {
      RowData& d = rows.dataFor(rows.at(pos));
      d = it->data;
      d.pending.clear();
    }
  }
  deleted.clear();
  changeLog.clear();
  s.tellWork();
  Navigation& nav = s.nav;
  if (rows.empty()) nav.cur = -1;
  else nav.cur = std::clamp(nav.cur, 0, rows.count() - 1);
  s.lookups.invalidate();
  s.notifyReset();
  s.scrolled();
}

}  // namespace oxa::db
