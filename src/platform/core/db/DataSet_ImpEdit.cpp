// Editing a data set: the edit buffer of the record being edited or inserted, and edit, insert,
// post, cancel and delete in the order of their hooks. What is written, and how, is the writer's
// and the cache's business.
#include "db/AccessTexts.h"
#include "db/DataSet_Imp.h"
#include "db/DbError.h"

#include <algorithm>

namespace oxa::db {

// ---------------------------------------------------------------------------------------------
// The edit buffer

void DataSetImp::EditBuffer::begin(int rec, QVariantList initial, int fieldCount) {
  values = std::move(initial);
  assigned.assign(size_t(fieldCount), false);
  record = rec;
  modified = false;
}

void DataSetImp::EditBuffer::clear() {
  record = -1;
  values.clear();
  assigned.clear();
  modified = false;
  locked = false;
  lockLost = false;
}

void DataSetImp::EditBuffer::set(int field, const QVariant& v) {
  values[field] = v;
  assigned[size_t(field)] = true;
  modified = true;
}

void DataSetImp::EditBuffer::addField() {
  values.append(QVariant());
  assigned.push_back(false);
}

bool DataSet::modified() const { return d->edit.modified; }

void DataSetImp::setFieldValue(Field& f, const QVariant& v, bool internal) {
  if (!editing()) throw DbError(QStringLiteral("Datasettet er ikke i redigeringsmodus"));
  if (!internal && (f.m_readOnly || (f.m_kind == FieldKind::Calculated && f.m_calc)))
    throw DbError(QStringLiteral("Feltet %1 kan ikke endres").arg(f.displayLabel()));
  if (f.m_kind == FieldKind::Lookup) {
    lookups.setValue(f, v, internal);
    return;
  }
  edit.set(f.m_index, normalise(v, f));
  if (disabled) pendingNotify = true;
  else Q_EMIT ds.recordChanged(edit.record);
}

bool DataSetImp::inDatabase(int record) const {
  if (record < 0 || record >= rows.count()) return false;
  if (state == DataSetState::Insert && record == edit.record) return false;
  const Record& r = rows.at(record);
  return r.status != UpdateStatus::Inserted && !(r.flags & ClientOnly);
}

// ---------------------------------------------------------------------------------------------
// Edit and insert

void DataSet::edit() {
  d->checkActive();
  d->checkNotOpening();
  if (d->editing()) return;
  if (d->readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  if (d->rows.empty()) {
    insert();
    return;
  }
  if (d->hooks.beforeEdit) d->hooks.beforeEdit(*this);
  const int r = d->nav.cur;
  const bool locked = d->locking == LockingMode::CheckImmediate && d->inDatabase(r) && d->locker.lockAndCheck(r);
  QVariantList values;
  values.reserve(fieldCount());
  for (int i = 0; i < fieldCount(); ++i) values << d->rows.stored(r, i);
  d->edit.begin(r, std::move(values), fieldCount());
  d->edit.locked = locked;
  d->unsaved.watch();
  d->setState(DataSetState::Edit);
  if (d->hooks.afterEdit) d->hooks.afterEdit(*this);
}

void DataSet::insert() { d->newRecord(false); }
void DataSet::append() { d->newRecord(true); }

void DataSetImp::newRecord(bool atEnd) {
  checkActive();
  checkNotOpening();
  if (readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  ds.checkBrowseMode();
  if (hooks.beforeInsert) hooks.beforeInsert(ds);
  const int pos = atEnd || nav.cur < 0 ? rows.count() : nav.cur;
  if (!disabled) Q_EMIT ds.recordsAboutToBeInserted(pos, pos);
  rows.insertClientRecord(pos);
  if (!disabled) Q_EMIT ds.recordsInserted(pos, pos);
  else pendingNotify = true;
  nav.cur = pos;
  QVariantList values;
  for (int i = 0; i < fields.count(); ++i) values << QVariant();
  edit.begin(pos, std::move(values), fields.count());
  unsaved.watch();
  setState(DataSetState::Insert);
  try {
    applyNewRecordDefaults();
    if (hooks.onNewRecord) hooks.onNewRecord(ds);
  } catch (...) {
    ds.cancel();
    throw;
  }
  // Defaults alone do not make a record worth posting.
  edit.modified = false;
  nav.bof = nav.eof = false;
  if (hooks.afterInsert) hooks.afterInsert(ds);
  scrolled();
}

void DataSetImp::applyNewRecordDefaults() {
  link.setDetailDefaults();
  if (!sequenceField.isEmpty()) {
    Field& f = fields.byName(sequenceField);
    setFieldValue(f, QVariant(writer.nextValue(sequenceName)), true);
  }
}

// ---------------------------------------------------------------------------------------------
// Post and cancel

void DataSet::checkBrowseMode() {
  if (!active()) return;
  for (DataSet* detail : details()) detail->checkBrowseMode();
  if (d->editing()) {
    if (d->edit.modified) post();
    else cancel();
  }
}

namespace {
// The server's refusal of a record's values, in the words the program speaks for the server's
// errors, with the field named by its label in the data set: the server names the column where it
// can, and the data set finds the value too long, which the server does not name. The state and
// code stay as the server gave them. A commit the server refused passes unchanged: what the user
// must hear first then is that the changes were not saved.
[[noreturn]] void rethrowRefusal(const DbError& e, const DataSet& ds, int record) {
  if (e.transactionLost() || e.server().sqlState.isEmpty()) throw e;
  ServerDiagnostics server = e.server();
  if (server.sqlState == u"22001" && server.column.isEmpty()) {
    for (int i = 0; i < ds.fieldCount(); ++i) {
      const Field& f = *ds.field(i);
      if (f.dataType() == DataType::Text && f.size() > 0 && ds.textAt(record, i).size() > f.size()) {
        server.column = f.fieldName();
        break;
      }
    }
  }
  const QString words = DbError::wordsFor(server, [&ds](const QString& column) {
    const Field* f = ds.findField(column);
    return f ? f->displayLabel() : QString();
  });
  if (words.isEmpty()) throw e;
  throw DbError(words + QStringLiteral(".\n\n") + DbError::serverText(e.server()), e.server());
}
}  // namespace

void DataSet::post() {
  d->checkActive();
  d->checkNotOpening();
  if (!d->editing()) return;
  if (d->hooks.beforePost) d->hooks.beforePost(*this);
  DataSetImp::EditBuffer& edit = d->edit;
  for (int i = 0; i < fieldCount(); ++i) {
    const Field& f = d->fields.at(i);
    if (!f.m_required || (f.m_kind == FieldKind::Calculated && f.m_calc)) continue;
    const QVariant v = valueAt(edit.record, i);
    if (v.isNull() || !v.isValid()) throw DbError(QStringLiteral("Feltet %1 må ha en verdi").arg(f.displayLabel()));
  }
  const bool inserting = d->state == DataSetState::Insert;
  const int r = edit.record;
  const int dataFields = d->fields.dataFields;
  const QVariantList data = edit.values.mid(0, dataFields);
  const QVariantList extra = edit.values.mid(dataFields);
  DataSetImp::Rows& rows = d->rows;
  if (d->cached) {
    DataSetImp::Record& rec = rows.at(r);
    DataSetImp::RowData& rd = rows.dataFor(rec);
    rd.pending = data;
    rd.extra = extra;
    if (inserting) rec.status = UpdateStatus::Inserted;
    else if (rec.status == UpdateStatus::Unmodified) rec.status = UpdateStatus::Modified;
    d->cache.logChange(DataSetImp::Rows::idOf(rec));
  } else {
    if (!inserting) d->recheckLostLock();
    d->unsaved.beforeWrite();
    DataSetImp::Writer& writer = d->writer;
    const DataSetImp::Record rec = rows.at(r);
    const DataSetImp::RowData* rd = rows.dataOf(rec);
    QVariantList fresh;
    bool haveFresh = false;
    bool committed = false;
    QString newRowId;
    try {
      if (inserting) {
        std::vector<BoundValue> keys;
        if (d->callApply(ApplyAction::Insert, newRowId)) {
          // The handler wrote the row; its key is what the record holds now, or its ROWID.
          keys = writer.keyAfterWrite(rec, rd, edit.values, std::vector<bool>(size_t(fieldCount()), true));
        } else {
          newRowId.clear();  // the row is the data set's own
          keys = writer.insert(edit.values, edit.assigned);
        }
        if (d->refreshAfterPost && !d->callApply(ApplyAction::Refresh))
          haveFresh = writer.readBackNew(newRowId, keys, &fresh);
      } else if (!d->applyHandler && d->refreshAfterPost) {
        haveFresh = writer.update(rec, rd, edit.values, edit.assigned, &fresh, d->commitOnPost ? &committed : nullptr);
      } else {
        if (!d->callApply(ApplyAction::Update)) writer.update(rec, rd, edit.values, edit.assigned);
        if (d->refreshAfterPost && !d->callApply(ApplyAction::Refresh))
          haveFresh = writer.readBack(writer.keyAfterWrite(rec, rd, edit.values, edit.assigned), &fresh);
      }
      if (!committed) writer.commitIfAsked();
    } catch (const DbError& e) {
      rethrowRefusal(e, *this, r);
    }
    DataSetImp::Record& stored = rows.at(r);
    DataSetImp::RowData& sd = rows.dataFor(stored);
    sd.base = haveFresh ? fresh : data;
    sd.pending.clear();
    sd.extra = extra;
    if (inserting) sd.rowId = newRowId;
    stored.status = UpdateStatus::Unmodified;
    stored.flags &= quint8(~DataSetImp::ClientOnly);
    d->unsaved.remember(sd.base);
  }
  edit.clear();
  d->setState(DataSetState::Browse);
  d->valuesChanged(r);
  if (d->hooks.afterPost) d->hooks.afterPost(*this);
}

void DataSet::cancel() {
  if (!d->editing()) return;
  const int r = d->edit.record;
  const bool inserting = d->state == DataSetState::Insert;
  const bool locked = d->edit.locked;
  d->edit.clear();
  if (inserting) d->removeRecordAt(r);
  d->setState(DataSetState::Browse);
  if (!inserting) d->valuesChanged(r);
  if (locked) d->releaseRowLock();
  if (d->hooks.afterCancel) d->hooks.afterCancel(*this);
  if (inserting) d->scrolled();
}

// The row lock an edit took holds the row as the user started from it only while the transaction
// it was taken in lasts. A commit or rollback since (of this data set's session, by any window), or
// a connection the server ended and a new logon, let go of it, and another user may have changed
// the row meanwhile: before the edit is written the row is locked and compared again, and a row
// that is no longer what the user started from is not written over. The edit is then given up, so
// that the user sees the other user's row, and the refusal says why.
void DataSetImp::recheckLostLock() {
  if (!edit.locked || !edit.lockLost || !session) return;
  const int r = edit.record;
  try {
    edit.locked = locker.lockAndCheck(r);
    edit.lockLost = false;
  } catch (const DbError& e) {
    const AccessTexts& texts = currentAccessTexts();
    if (e.message() == texts.recordChanged || e.message() == texts.recordDeleted) {
      // Held no longer: the lock check has let go of the row already.
      edit.locked = false;
      ds.cancel();
    }
    throw;
  }
}

// A cancelled or refused edit lets go of its row, so that other users may edit it at once. Only
// when the row lock opened the session's transaction and is all it holds: with other changes
// pending the lock stays until they are saved or undone, for it cannot be given up without them.
void DataSetImp::releaseRowLock() noexcept {
  if (!session) return;
  try {
    session->releaseLoneLock();
  } catch (const std::exception&) {
    // The session cannot answer (its connection is gone, say): the next statement tells the user,
    // and a connection that is gone holds no lock.
  }
}

// ---------------------------------------------------------------------------------------------
// Delete

void DataSetImp::removeRecordAt(int record) {
  if (!disabled) Q_EMIT ds.recordsAboutToBeRemoved(record, record);
  rows.releaseData(rows.at(record));
  rows.records.erase(rows.records.begin() + record);
  if (nav.cur > record) --nav.cur;
  if (nav.cur >= rows.count()) nav.cur = rows.count() - 1;
  if (rows.empty()) {
    nav.cur = -1;
    nav.eof = nav.bof = true;
  }
  lookups.invalidate();
  if (!disabled) Q_EMIT ds.recordsRemoved(record, record);
  else pendingNotify = true;
}

namespace {
// Deleting the record being inserted only drops it, and an edit is given up before its record goes.
// True when that left nothing to delete.
bool endEditForDelete(DataSet& ds, const DataSetImp& d) {
  if (d.state == DataSetState::Insert) {
    ds.cancel();
    return true;
  }
  if (d.state == DataSetState::Edit) ds.cancel();
  if (d.rows.empty()) throw DbError(QStringLiteral("Datasettet er tomt"));
  return false;
}
}  // namespace

void DataSet::deleteRecord() {
  d->checkActive();
  d->checkNotOpening();
  if (endEditForDelete(*this, *d)) return;
  if (d->readOnly) throw DbError(QStringLiteral("Datasettet kan ikke endres"));
  if (d->hooks.beforeDelete) d->hooks.beforeDelete(*this);
  const int r = d->nav.cur;
  const DataSetImp::Record rec = d->rows.at(r);
  const bool lockFirst = d->locking == LockingMode::CheckImmediate && d->inDatabase(r);
  if (d->cached) {
    if (rec.status == UpdateStatus::Inserted) {
      d->cache.forget(DataSetImp::Rows::idOf(rec));
    } else {
      if (lockFirst) d->locker.lockAndCheck(r);
      d->cache.keepDeleted(rec, r);
    }
  } else {
    d->unsaved.beforeWrite();
    QVariantList values;
    for (int i = 0; i < d->fields.dataFields; ++i) values << d->rows.stored(r, i);
    const bool locked = lockFirst && d->locker.lockAndCheck(r);
    try {
      if (!d->callApply(ApplyAction::Delete) && d->inDatabase(r)) d->writer.remove(rec, d->rows.dataOf(rec));
    } catch (...) {
      // A refused deletion leaves the row to others again.
      if (locked) d->releaseRowLock();
      throw;
    }
    d->writer.commitIfAsked();
    d->unsaved.remember(values);
  }
  d->removeRecordAt(r);
  if (d->hooks.afterDelete) d->hooks.afterDelete(*this);
  d->scrolled();
}

// ---------------------------------------------------------------------------------------------
// Client-only rows, and reading a record again

void DataSet::postLocally() {
  d->checkActive();
  if (!d->editing()) return;
  const int r = d->edit.record;
  DataSetImp::Record& rec = d->rows.at(r);
  DataSetImp::RowData& rd = d->rows.dataFor(rec);
  rd.base = d->edit.values.mid(0, d->fields.dataFields);
  rd.extra = d->edit.values.mid(d->fields.dataFields);
  rd.pending.clear();
  if (d->state == DataSetState::Insert) rec.flags |= DataSetImp::ClientOnly;
  d->edit.clear();
  d->setState(DataSetState::Browse);
  d->valuesChanged(r);
}

void DataSet::deleteLocally() {
  d->checkActive();
  if (endEditForDelete(*this, *d)) return;
  d->cache.forget(DataSetImp::Rows::idOf(d->rows.at(d->nav.cur)));
  d->removeRecordAt(d->nav.cur);
  d->scrolled();
}

void DataSet::refreshRecord() {
  d->checkActive();
  checkBrowseMode();
  const int cur = d->nav.cur;
  if (cur < 0 || d->callApply(ApplyAction::Refresh) || !d->inDatabase(cur)) return;
  const DataSetImp::TableInfo& t = d->writer.table();
  if (!t.valid || t.key.empty()) return;
  const DataSetImp::Record rec = d->rows.at(cur);
  std::vector<BoundValue> keys;
  for (int k : t.key) keys.push_back(d->rows.originalBind(rec, k));
  QVariantList fresh;
  if (d->writer.readBack(keys, &fresh)) {
    d->rows.dataFor(d->rows.at(cur)).base = fresh;
    d->valuesChanged(cur);
  }
}

}  // namespace oxa::db
