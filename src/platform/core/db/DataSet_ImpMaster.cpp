// Master and detail data sets: a detail's variables follow the fields of its master's current
// record, and it opens again when the master moves to a row of other values.
#include "db/DataSet_Imp.h"
#include "db/DbError.h"

namespace oxa::db {

void DataSet::setMaster(DataSet* master, const QStringList& masterFields, const QStringList& detailVariables) {
  d->link.set(master, masterFields, detailVariables);
}

DataSet* DataSet::master() const { return d->link.master.data(); }

QList<DataSet*> DataSet::details() const { return d->link.details(); }

QList<DataSet*> DataSet::allDetails() const {
  QList<DataSet*> out;
  QList<const DataSet*> todo{this};
  while (!todo.isEmpty()) {
    const DataSet* ds = todo.takeFirst();
    for (DataSet* detail : ds->details())
      if (!out.contains(detail)) {
        out << detail;
        todo << detail;
      }
  }
  return out;
}

void DataSetImp::MasterLink::set(DataSet* newMaster, const QStringList& fields, const QStringList& variables) {
  if (fields.size() != variables.size()) throw DbError(QStringLiteral("Ulikt antall masterfelt og detaljvariabler"));
  for (DataSet* m = newMaster; m; m = m->master())
    if (m == &s.ds) throw DbError(QStringLiteral("Et datasett kan ikke være sin egen master"));
  detach();
  master = newMaster;
  masterFields = fields;
  detailVariables = variables;
  followedOnce = false;
  if (newMaster) newMaster->d->link.detailList.append(QPointer<DataSet>(&s.ds));
}

void DataSetImp::MasterLink::detach() {
  if (master) master->d->link.detailList.removeAll(QPointer<DataSet>(&s.ds));
}

QList<DataSet*> DataSetImp::MasterLink::details() const {
  QList<DataSet*> out;
  for (const QPointer<DataSet>& detail : detailList)
    if (detail) out << detail.data();
  return out;
}

bool DataSetImp::MasterLink::masterHasRow() const {
  const DataSet* m = master.data();
  return m && m->active() && m->recNo() >= 0;
}

QVariantList DataSetImp::MasterLink::masterValues() const {
  QVariantList out;
  DataSet* m = master.data();
  for (const QString& name : masterFields) {
    if (!m || !m->active() || m->recNo() < 0) {
      out << QVariant();
      continue;
    }
    out << m->fieldByName(name).value();
  }
  return out;
}

void DataSetImp::MasterLink::applyMasterValues(const QVariantList& values) {
  DataSet* m = master.data();
  for (int i = 0; i < detailVariables.size(); ++i) {
    const Field* mf = m ? m->findField(masterFields[i]) : nullptr;
    const QString n = normalisedName(detailVariables[i]);
    if (!s.ds.hasVariable(n)) s.ds.declareVariable(n, mf ? mf->dataType() : DataType::Unknown);
    for (Variable& v : s.vars)
      if (v.name == n && v.type == DataType::Unknown && mf) v.type = mf->dataType();
    s.ds.setVariable(n, values.value(i));
  }
  lastMasterValues = values;
  followedOnce = true;
}

bool DataSetImp::MasterLink::wouldReopen() const {
  if (!master || s.background.opening || !s.active()) return false;
  return !followedOnce || masterValues() != lastMasterValues;
}

void DataSetImp::MasterLink::follow() {
  if (!master || s.background.opening) return;
  const QVariantList values = masterValues();
  if (followedOnce && values == lastMasterValues) return;
  if (!s.active()) {
    applyMasterValues(values);
    return;
  }
  // Open again for the master's new row, without passing through an empty state of our own
  // details in between.
  if (s.editing()) s.ds.cancel();
  if (s.hooks.beforeOpen) s.hooks.beforeOpen(s.ds);
  if (!masterHasRow()) {
    // Without a master row there is nothing to follow: no rows, and no read to learn it. A viewer
    // closes its master before it reads the next record, and every detail would read in between.
    applyMasterValues(values);
    s.showNoRows();
    return;
  }
  s.openNow(false);
}

void DataSetImp::MasterLink::refreshDetails() {
  // The details that open again for the master's new row read together.
  std::vector<DataSetImp*> reopen;
  for (DataSet* detail : details()) {
    if (detail->d->link.wouldReopen() && detail->d->link.masterHasRow()) {
      reopen.push_back(detail->d.get());
    } else {
      detail->d->link.follow();
    }
  }
  if (reopen.size() == 1) {
    reopen.front()->link.follow();
    return;
  }
  for (DataSetImp* detail : reopen) {
    if (detail->editing()) detail->ds.cancel();
    if (detail->hooks.beforeOpen) detail->hooks.beforeOpen(detail->ds);
  }
  openAll(reopen, false);
}

void DataSetImp::MasterLink::forgetFollowed() {
  for (DataSet* detail : details()) {
    detail->d->link.followedOnce = false;
    detail->d->link.forgetFollowed();
  }
}

void DataSetImp::MasterLink::setDetailDefaults() {
  if (!master) return;
  const QVariantList values = masterValues();
  for (int i = 0; i < detailVariables.size(); ++i) {
    Field* f = s.fields.find(normalisedName(detailVariables[i]));
    if (f && f->m_kind == FieldKind::Data) s.setFieldValue(*f, values.value(i), true);
  }
}

}  // namespace oxa::db
