// The row store of a data set: the fetched rows stay in the result batches libpq returns (text
// form, no copy per cell); only rows that were edited, inserted or read back hold values of their
// own.
#include "db/DataSet_Imp.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <algorithm>

namespace oxa::db {

// Maps a record number to a small Record that names a batch, a row in it and, by index, an
// optional RowData. Reading a data field looks through layers: the pending values of an edit, then
// the base values, then the text in the batch, decoded anew on each read. original() and
// originalBind() pass over the pending values and give what the row held before the edit. Records
// refer to batches and row data by index, so all of these are emptied together.
void DataSetImp::Rows::clear() {
  batches.clear();
  records.clear();
  rowData.clear();
  freeRowData.clear();
}

void DataSetImp::Rows::append(Result&& batch) {
  const int n = batch.rowCount();
  if (n == 0) return;
  const auto b = quint32(batches.size());
  batches.push_back(std::move(batch));
  reserveMore(size_t(n));
  for (int i = 0; i < n; ++i) records.push_back({b, quint32(i), -1, UpdateStatus::Unmodified, 0});
}

void DataSetImp::Rows::reserveMore(size_t more) {
  const size_t need = records.size() + more;
  // Doubling keeps many small batches from moving all the records each time: with 1000 records
  // filling the capacity, 100 more reserve 2000, not 1100.
  if (records.capacity() < need) records.reserve(std::max(need, records.capacity() * 2));
}

void DataSetImp::Rows::insertClientRecord(int pos) {
  // The counter stands where fetched records keep their row number; clear() does not reset it, so
  // numbers given before are not handed out again.
  records.insert(records.begin() + pos, Record{NoBatch, ++clientCounter, -1, UpdateStatus::Unmodified, 0});
}

DataSetImp::RowData& DataSetImp::Rows::dataFor(Record& rec) {
  if (rec.data < 0) {
    if (!freeRowData.empty()) {
      rec.data = freeRowData.back();
      freeRowData.pop_back();
    } else {
      rec.data = qint32(rowData.size());
      rowData.emplace_back();
    }
  }
  return rowData[size_t(rec.data)];
}

void DataSetImp::Rows::releaseData(Record& rec) {
  if (rec.data < 0) return;
  // Blanked, not erased: the indices held by other records stay right, and dataFor() hands the
  // slot out empty.
  rowData[size_t(rec.data)] = RowData();
  freeRowData.push_back(rec.data);
  rec.data = -1;
}

QVariant DataSetImp::Rows::decoded(const Record& rec, int field) const {
  if (rec.batch == NoBatch) return {};
  const Field& f = s.fields.at(field);
  PGresult* res = batchOf(rec);
  const int row = int(rec.row);
  if (PQgetisnull(res, row, f.m_column)) return {};
  const DataType t = f.m_type == DataType::Clob ? DataType::Text : f.m_type;
  return valueFromText(PQgetvalue(res, row, f.m_column), PQgetlength(res, row, f.m_column), t);
}

QVariant DataSetImp::Rows::original(const Record& rec, const RowData* d, int field) const {
  if (d && !d->base.isEmpty()) return d->base[field];
  return decoded(rec, field);
}

BoundValue DataSetImp::Rows::originalBind(const Record& rec, const RowData* d, int field) const {
  const Field& f = s.fields.at(field);
  if (d && !d->base.isEmpty()) return bindFor(d->base[field], f);
  BoundValue b;
  b.type = DataType::Unknown;  // the server's own text of the value, typed by the column it meets
  if (rec.batch == NoBatch) return b;
  PGresult* res = batchOf(rec);
  if (PQgetisnull(res, int(rec.row), f.m_column)) return b;
  b.isNull = false;
  // A copy of the bytes, so the parameter does not depend on the batch staying alive.
  b.bytes = QByteArray(PQgetvalue(res, int(rec.row), f.m_column), PQgetlength(res, int(rec.row), f.m_column));
  return b;
}

QVariant DataSetImp::Rows::stored(int record, int field) const {
  const Record& rec = records[size_t(record)];
  const int dataFields = s.fields.dataFields;
  // Fields from dataFields on are not read from the batch: with 5 data fields, field 7 is
  // extra[2], and null while extra is shorter than that.
  if (field >= dataFields) {
    if (rec.data < 0) return {};
    const QVariantList& extra = rowData[size_t(rec.data)].extra;
    const int i = field - dataFields;
    return i < extra.size() ? extra[i] : QVariant();
  }
  if (rec.data >= 0) {
    const RowData& d = rowData[size_t(rec.data)];
    if (!d.pending.isEmpty()) return d.pending[field];
    if (!d.base.isEmpty()) return d.base[field];
  }
  return decoded(rec, field);
}

// Reads the batch alone, past pending and base values, so rec must be a fetched record, not one
// from insertClientRecord().
QString DataSetImp::Rows::fetchedText(const Record& rec, const Field& f) const {
  PGresult* res = batchOf(rec);
  const int row = int(rec.row);
  if (PQgetisnull(res, row, f.m_column)) return {};
  const char* text = PQgetvalue(res, row, f.m_column);
  const int len = PQgetlength(res, row, f.m_column);
  switch (f.m_type) {
    case DataType::Boolean: return len > 0 && text[0] == 't' ? QStringLiteral("1") : QStringLiteral("0");
    // Bytes arrive in an escaped text form, so they are decoded before being read as UTF-8.
    case DataType::Blob: return QString::fromUtf8(valueFromText(text, len, DataType::Blob).toByteArray());
    default: return QString::fromUtf8(text, len);
  }
}

bool DataSetImp::Rows::fetchedNull(const Record& rec, const Field& f) const {
  return PQgetisnull(batchOf(rec), int(rec.row), f.m_column);
}

QString DataSetImp::Rows::rowId(const Record& rec, int column) const {
  // A row that a handler inserted is known by the ROWID the handler gave.
  if (const RowData* d = dataOf(rec); d && !d->rowId.isEmpty()) return d->rowId;
  if (rec.batch == NoBatch || column < 0) return {};
  // A null here gives an empty string too, as PQgetvalue returns empty text for it.
  return QString::fromUtf8(PQgetvalue(batchOf(rec), int(rec.row), column));
}

}  // namespace oxa::db
