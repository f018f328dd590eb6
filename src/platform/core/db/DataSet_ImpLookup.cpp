// Lookups into a data set: records found by the values of some fields through an index built on
// first use, and the lookup fields of other data sets that show a value found that way.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"

namespace oxa::db {

// Turns a list of field values into a record number through a hash of their texts, and reads one
// field of that record. A lookup field is read by passing its own key values to the other data
// set's lookup(). It is written the opposite way: the shown value is searched for there, and the
// keys of the record found are copied back. Both directions end in find(), where -1 stands for no
// match.
QVariant DataSet::lookup(const QString& fields, const QVariantList& values, const QString& resultField) {
  const int r = d->lookups.find(fields, values);
  if (r < 0) return {};
  return valueAt(r, fieldByName(resultField).index());
}

int DataSetImp::Lookups::find(const QString& fieldNames, const QVariantList& values) {
  if (!s.active()) return -1;
  const QStringList names = splitNames(fieldNames);
  if (names.isEmpty() || names.size() != values.size()) return -1;
  std::vector<const Field*> fs;
  for (const QString& n : names) fs.push_back(&s.fields.byName(n));
  s.fetchMore(0);
  const QString key = names.join(u';').toUpper();
  auto it = m_index.find(key);
  if (it == m_index.end()) {
    QHash<QString, int> index;
    // Built from the last record to the first, so that the lowest record wins among equal keys:
    // with records 2 and 5 alike, 5 is inserted and then replaced by 2.
    for (int r = s.rows.count() - 1; r >= 0; --r) {
      QStringList parts;
      for (const Field* f : fs) parts << matchText(s.valueAt(r, f->index()), *f);
      // The separator keeps the field borders: without it 'ab', 'c' and 'a', 'bc' would give the
      // same key.
      index.insert(parts.join(QChar(0x1f)), r);
    }
    it = m_index.insert(key, index);
  }
  QStringList parts;
  for (size_t i = 0; i < fs.size(); ++i) {
    QVariant v = values[int(i)];
    try {
      v = normalise(v, *fs[i]);
    } catch (const DbError&) {
      return -1;
    }
    parts << matchText(v, *fs[i]);
  }
  return it->value(parts.join(QChar(0x1f)), -1);
}

QVariant DataSetImp::Lookups::valueAt(int record, const Field& f) const {
  DataSet* other = f.m_lookupDs.data();
  if (!other) return {};
  QVariantList keys;
  for (const QString& k : splitNames(f.m_keyFields)) {
    const Field* kf = s.fields.find(k);
    if (!kf) return {};
    const QVariant v = s.valueAt(record, kf->index());
    if (v.isNull() || !v.isValid()) return {};
    keys << v;
  }
  try {
    return other->lookup(f.m_lookupKeys, keys, f.m_lookupResult);
  } catch (const DbError&) {
    return {};  // shown empty, as a key without a match is
  }
}

void DataSetImp::Lookups::setValue(Field& f, const QVariant& v, bool internal) {
  DataSet* other = f.m_lookupDs.data();
  const QStringList keys = splitNames(f.m_keyFields);
  const QStringList otherKeys = splitNames(f.m_lookupKeys);
  if (v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
    for (const QString& k : keys) s.setFieldValue(s.fields.byName(k), QVariant(), internal);
    return;
  }
  // Searched before any key is written, so a value that is not found throws with the key fields as
  // they were.
  const int r = other ? other->d->lookups.find(f.m_lookupResult, {v}) : -1;
  if (r < 0) throw DbError(QStringLiteral("'%1' finnes ikke i listen for %2").arg(v.toString(), f.displayLabel()));
  for (int i = 0; i < keys.size(); ++i)
    s.setFieldValue(s.fields.byName(keys[i]), other->valueAt(r, other->fieldByName(otherKeys[i]).index()), internal);
}

}  // namespace oxa::db
