// The data set as its callers see it: fields, settings, values and the order in which its parts
// act. The parts themselves are in DataSet_Imp*.cpp.
#include "db/DataSet.h"
#include "DisplayFormats.h"
#include "db/DataSet_Imp.h"
#include "db/Session_Imp.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <QtCore/QLocale>

#include <algorithm>

namespace oxa::db {

namespace {

// Picks a variable's type from the value it is given. Types not listed, strings among them, count
// as Text, and callers leave null values out because they tell nothing.
DataType typeOfVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return DataType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return DataType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime: return DataType::Date;
    case QMetaType::QByteArray: return DataType::Blob;
    case QMetaType::Bool: return DataType::Boolean;
    case QMetaType::QVariantList: return DataType::IntegerArray;
    default: return DataType::Text;
  }
}

// PostgreSQL's type id for a date without a time of day. Such columns and those with a time are
// both DataType::Date, so the id decides whether a time is written and how wide the field is.
constexpr unsigned int DateOid = 1082;

}  // namespace

// Lets callers write a variable with or without its colon: " :id " and "ID" both become "ID".
QString normalisedName(QString name) {
  name = name.trimmed();
  if (name.startsWith(u':')) name.remove(0, 1);
  return name.toUpper();
}

QStringList splitNames(const QString& names) {
  // Read for every lookup value a grid shows, so no pattern is compiled for it.
  QStringList out;
  qsizetype start = 0;
  // The loop runs one step past the last character, so that the end of the text closes the last
  // name as a separator would. "A; B,,C" gives A, B and C, the empty name between the commas being
  // dropped.
  for (qsizetype i = 0; i <= names.size(); ++i) {
    if (i < names.size() && names[i] != u';' && names[i] != u',') continue;
    const QString t = names.mid(start, i - start).trimmed();
    if (!t.isEmpty()) out << t;
    start = i + 1;
  }
  return out;
}

// A quote inside the name is doubled, so ab"c becomes "ab""c". PostgreSQL takes a quoted name
// letter for letter, so it must be given in the case the server has it in.
QByteArray quotedIdentifier(const QString& name) {
  QString n = name;
  n.replace(u'"', QStringLiteral("\"\""));
  return '"' + n.toUtf8() + '"';
}

BoundValue bindVariant(const QVariant& value, DataType type) {
  // The shortest text that reads back as the same double, so a numeric column gets 0.1 and not
  // 0.1000000000000000055...
  if (type == DataType::Float && !value.isNull() && value.isValid() &&
      (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)) {
    BoundValue b;
    b.type = type;
    b.isNull = false;
    b.bytes = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return b;
  }
  // Null and invalid floats come this way too, as do values of a Float variable that are not
  // themselves floating point.
  return bindValue(value, type == DataType::Clob ? DataType::Text : type);
}

QString textOfValue(const QVariant& v, DataType type, unsigned int typeOid) {
  if (v.isNull() || !v.isValid()) return {};
  switch (type) {
    case DataType::Integer: return QString::number(v.toLongLong());
    case DataType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case DataType::Date: {
      QDateTime d = v.toDateTime();
      // A value that gives no valid point in time is tried as a plain date and set to midnight.
      if (!d.isValid()) d = QDateTime(v.toDate(), QTime(0, 0));
      return d.toString(typeOid == DateOid ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case DataType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case DataType::Blob: return QString::fromUtf8(v.toByteArray());
    case DataType::IntegerArray: {
      QStringList parts;
      for (const QVariant& item : v.toList()) parts << QString::number(item.toLongLong());
      // PostgreSQL's own way of writing an array: 1, 2 and 3 become "{1,2,3}", and an empty list
      // "{}".
      return u'{' + parts.join(u',') + u'}';
    }
    default: return v.toString();
  }
}

// ---------------------------------------------------------------------------------------------
// Field

int Field::displayWidth() const {
  // A width set on the field wins over those worked out from its type.
  if (m_width > 0) return m_width;
  switch (m_type) {
    case DataType::Integer: return 10;
    case DataType::Float: return 15;
    // 10 characters hold a date, 19 a date with hours, minutes and seconds.
    case DataType::Date: return m_typeOid == DateOid ? 10 : 19;
    case DataType::Boolean: return 5;
    case DataType::Blob:
    case DataType::Clob: return 10;
    // varchar(40) gives 40 and varchar(4000) is held at 255. Text without a declared length has
    // size 0 and gets 30.
    default: return m_size > 0 ? std::min(m_size, 255) : 30;
  }
}

bool Field::isNull() const {
  const QVariant v = value();
  return v.isNull() || !v.isValid();
}

QVariant Field::value() const { return m_ds->d->currentValue(m_index); }

void Field::setValue(const QVariant& v) { m_ds->d->setFieldValue(*this, v, false); }

QString Field::asString() const {
  const DataSetImp& s = *m_ds->d;
  // While a cached update is applied, the value comes from the row being applied, which need not
  // be the current record, so the shorter way through textAt is closed. Computed fields and a data
  // set without a current record go through value() as well.
  if (s.cache.applyValues || m_kind != FieldKind::Data || s.nav.cur < 0) return textOfValue(value(), m_type, m_typeOid);
  return m_ds->textAt(s.nav.cur, m_index);
}

qint64 Field::asInteger() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return 0;
  if (m_type == DataType::Integer) return v.toLongLong();
  bool ok = false;
  // Other types are read through their text, first as a whole number and then as a decimal one
  // with its fraction cut off: "12.7" gives 12 and "abc" raises. Null has already given 0.
  const QString s = v.toString().trimmed();
  qint64 n = s.toLongLong(&ok);
  if (ok) return n;
  const double d = s.toDouble(&ok);
  if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig heltall").arg(s));
  return qint64(d);
}

double Field::asFloat() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return 0.0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig tall").arg(v.toString()));
  return d;
}

QDateTime Field::asDate() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return {};
  if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
  return v.toDateTime();
}

QByteArray Field::asBytes() const {
  const QVariant v = value();
  if (v.isNull() || !v.isValid()) return {};
  if (m_type == DataType::Blob) return v.toByteArray();
  // A field that is not a Blob gives the UTF-8 bytes of the same text asString returns.
  return asString().toUtf8();
}

QVariant Field::oldValue() const {
  const DataSetImp& s = *m_ds->d;
  // Lookup and calculated fields have no original of their own, so they answer with their value
  // now.
  if (m_kind != FieldKind::Data || s.nav.cur < 0) return value();
  return s.rows.original(s.rows.at(s.nav.cur), m_index);
}

// ---------------------------------------------------------------------------------------------
// Construction, session, SQL, variables, settings

DataSet::DataSet(QObject* parent) : QObject(parent), d(std::make_unique<DataSetImp>(*this)) {}

DataSet::DataSet(Session* session, QObject* parent) : DataSet(parent) { setSession(session); }

DataSet::~DataSet() {
  // The session is left last, after the background work, the cursor and the links have been shut
  // down. It must drop its entry for this data set before the object is gone.
  d->background.stop();
  d->cursor.close();
  d->link.detach();
  if (d->session) d->session->d->removeDataSet(this);
}

void DataSet::setSession(Session* session) {
  // Setting the same session again changes nothing, so an open data set stays open.
  if (d->session == session) return;
  d->checkNotOpening();
  close();
  if (d->session) {
    // Cuts the old session's signals, so that the end of one of its transactions no longer touches
    // the cached updates here.
    disconnect(d->session, nullptr, this, nullptr);
    d->session->d->removeDataSet(this);
  }
  d->session = session;
  if (!session) return;
  session->d->addDataSet(this);
  // Cached updates applied in a transaction are settled when it ends, and pending again when the
  // server saved none of it.
  connect(session, &Session::transactionLost, this, [this] { d->cache.restoreApplied(); });
  connect(session, &Session::transactionEnded, this, [this] { d->cache.forgetApplied(); });
}

Session* DataSet::session() const { return d->session; }

void DataSet::setSql(const QString& sql) {
  d->checkNotOpening();
  close();
  d->sql = sql;
  // The new statement may read another table, so what the writer has worked out about the old one
  // is dropped. The setters for the updating table and the key fields do the same.
  d->writer.forgetTable();
}

const QString& DataSet::sql() const { return d->sql; }

void DataSet::declareVariable(const QString& name, DataType type) {
  const QString n = normalisedName(name);
  for (DataSetImp::Variable& v : d->vars)
    if (v.name == n) {
      // Declaring a variable again changes its type but keeps its value.
      v.type = type;
      return;
    }
  d->vars.push_back({n, type, {}});
}

void DataSet::setVariable(const QString& name, const QVariant& value) {
  const QString n = normalisedName(name);
  for (DataSetImp::Variable& v : d->vars)
    if (v.name == n) {
      // Only an unknown type is settled by the value. A variable declared Integer stays Integer
      // when it is given a text.
      if (v.type == DataType::Unknown && value.isValid() && !value.isNull()) v.type = typeOfVariant(value);
      v.value = value;
      return;
    }
  // An undeclared variable is added on the spot. If its first value is null the type stays
  // unknown, and the first real value settles it.
  d->vars.push_back({n, value.isValid() && !value.isNull() ? typeOfVariant(value) : DataType::Unknown, value});
}

QVariant DataSet::getVariable(const QString& name) const {
  const QString n = normalisedName(name);
  for (const DataSetImp::Variable& v : d->vars)
    if (v.name == n) return v.value;
  // Reading is stricter than setting: a name that was neither declared nor set raises. hasVariable
  // asks without that risk.
  throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(n));
}

bool DataSet::hasVariable(const QString& name) const {
  const QString n = normalisedName(name);
  return std::any_of(d->vars.begin(), d->vars.end(), [&](const DataSetImp::Variable& v) { return v.name == n; });
}

void DataSet::deleteVariables() { d->vars.clear(); }

// Zero or a negative count falls back to 25 rows.
void DataSet::setReadBuffer(int rows) { d->readBuffer = rows > 0 ? rows : 25; }
int DataSet::readBuffer() const { return d->readBuffer; }
void DataSet::setQueryAllRecords(bool on) { d->queryAll = on; }
bool DataSet::queryAllRecords() const { return d->queryAll; }
void DataSet::setStatementReadOnly(bool on) { d->statementReadOnly = on; }
bool DataSet::statementReadOnly() const { return d->statementReadOnly; }
void DataSet::setReadOnly(bool on) { d->readOnly = on; }
bool DataSet::readOnly() const { return d->readOnly; }
void DataSet::setCommitOnPost(bool on) { d->commitOnPost = on; }
bool DataSet::commitOnPost() const { return d->commitOnPost; }
void DataSet::setRefreshAfterPost(bool on) { d->refreshAfterPost = on; }
bool DataSet::refreshAfterPost() const { return d->refreshAfterPost; }
void DataSet::setLockingMode(LockingMode mode) { d->locking = mode; }
LockingMode DataSet::lockingMode() const { return d->locking; }
bool DataSet::cachedUpdates() const { return d->cached; }
const QString& DataSet::updatingTable() const { return d->updatingTable; }
const QString& DataSet::keyFields() const { return d->keyFieldNames; }
DataSet::Hooks& DataSet::hooks() { return d->hooks; }
void DataSet::setApplyRecordHandler(ApplyRecordHandler h) {
  // Must be tested before wrapping, because a lambda around an empty handler would itself count as
  // a handler and fail when called.
  if (!h) {
    d->applyHandler = nullptr;
    return;
  }
  // Handlers of both forms are kept as the one with a row id. The short form never sees that
  // argument, so the row id is left as the caller passed it.
  d->applyHandler = [h = std::move(h)](DataSet& ds, ApplyAction action, QString&) { return h(ds, action); };
}
void DataSet::setApplyRecordHandler(ApplyRecordRowIdHandler h) { d->applyHandler = std::move(h); }
bool DataSet::active() const { return d->active(); }
DataSetState DataSet::state() const { return d->state; }

void DataSet::setCachedUpdates(bool on) {
  if (on == d->cached) return;
  // Caching can be switched on freely but off only when nothing is pending. The test comes before
  // the change, so a refused call leaves the mode as it was.
  if (!on && updatesPending()) throw DbError(QStringLiteral("Datasettet har endringer som ikke er lagret"));
  d->cached = on;
}

void DataSet::setUpdatingTable(const QString& table) {
  d->updatingTable = table.trimmed();
  d->writer.forgetTable();
}

void DataSet::setKeyFields(const QString& fields) {
  d->keyFieldNames = fields.trimmed();
  d->writer.forgetTable();
}

void DataSet::setSequenceField(const QString& field, const QString& sequence) {
  d->sequenceField = field.trimmed();
  d->sequenceName = sequence.trimmed();
}

void DataSetImp::checkActive() const {
  if (!active()) throw DbError(QStringLiteral("Datasettet er ikke åpnet"));
}

void DataSetImp::checkNotOpening() const {
  // Called before a change to the session or the statement, so that a refused call has not yet
  // closed or altered anything.
  if (background.opening) throw DbError(QStringLiteral("Datasettet åpnes i bakgrunnen"));
}

// ---------------------------------------------------------------------------------------------
// Notifying views

void DataSet::disableControls() { ++d->disabled; }

bool DataSet::controlsDisabled() const { return d->disabled > 0; }

void DataSet::enableControls() {
  // Calls nest: after two calls of disableControls only the second enableControls sends what was
  // held back. A surplus call is ignored and does not take the count below zero.
  if (d->disabled > 0) --d->disabled;
  if (d->disabled > 0) return;
  if (d->pendingNotify) {
    // One full reset stands for everything missed, a move included, so both marks go together.
    // They are cleared before the signals, so that a slot which disables the controls again starts
    // with clean marks.
    d->pendingNotify = d->pendingMove = false;
    Q_EMIT aboutToBeReset();
    Q_EMIT reset();
    Q_EMIT stateChanged(d->state);
    Q_EMIT currentChanged(d->nav.cur);
    d->link.refreshDetails();
  } else if (d->pendingMove) {
    // Only the position changed, so views are spared the reset.
    d->pendingMove = false;
    Q_EMIT currentChanged(d->nav.cur);
    d->link.refreshDetails();
  }
}

void DataSetImp::notifyReset() {
  if (disabled) {
    pendingNotify = true;
    return;
  }
  Q_EMIT ds.aboutToBeReset();
  Q_EMIT ds.reset();
}

void DataSetImp::scrolled() {
  if (disabled) {
    pendingMove = true;
  } else {
    Q_EMIT ds.currentChanged(nav.cur);
    link.refreshDetails();
  }
  // The hook runs even while the controls are disabled, as it belongs to the program's logic and
  // not to the views.
  if (hooks.afterScroll) hooks.afterScroll(ds);
}

void DataSetImp::setState(DataSetState st) {
  if (state == st) return;
  state = st;
  // The session hears of each change of state at once, also while the controls are disabled.
  tellWork();
  // Marked as a full reset because enableControls sends stateChanged only in that case.
  if (disabled) pendingNotify = true;
  else Q_EMIT ds.stateChanged(st);
}

void DataSetImp::tellWork() {
  if (session) session->d->dataSetWorkChanged();
}

void DataSetImp::valuesChanged(int record) {
  // Done before the test for disabled controls, since values can be read at any time and a lookup
  // may depend on the one just changed.
  lookups.invalidate();
  if (disabled) {
    // The record's number is not kept, so a single changed value later reaches the views as a full
    // reset.
    pendingNotify = true;
    return;
  }
  // A record outside the rows sends no signal, but the details are still refreshed when it equals
  // the current position, as -1 does when there is no current record.
  if (record >= 0 && record < rows.count()) Q_EMIT ds.recordChanged(record);
  if (record == nav.cur) link.refreshDetails();
}

// ---------------------------------------------------------------------------------------------
// Fields

int DataSet::fieldCount() const { return d->fields.count(); }

// An index out of range gives null. By name there is a choice: findField gives null for an unknown
// field, fieldByName raises.
Field* DataSet::field(int index) const {
  return index >= 0 && index < fieldCount() ? d->fields.list[size_t(index)].get() : nullptr;
}

Field* DataSet::findField(const QString& name) const { return d->fields.find(name); }

Field& DataSet::fieldByName(const QString& name) const { return d->fields.byName(name); }

QStringList DataSet::fieldNames() const {
  QStringList out;
  for (const auto& f : d->fields.list) out << f->m_name;
  return out;
}

Field* DataSet::addLookupField(const QString& name, const QString& keyFields, DataSet* lookupDataSet,
                               const QString& lookupKeyFields, const QString& resultField, DataType type) {
  if (!lookupDataSet) throw DbError(QStringLiteral("Oppslagsfeltet %1 mangler datasett").arg(name.toUpper()));
  // The number of key fields must agree on both sides: "A;B" against "X" raises. Both checks come
  // before the field is added, so a refused call leaves the fields as they were.
  if (splitNames(keyFields).size() != splitNames(lookupKeyFields).size())
    throw DbError(QStringLiteral("Oppslagsfeltet %1 har ulikt antall nøkkelfelt").arg(name.toUpper()));
  Field* f = d->fields.addExtra(name, FieldKind::Lookup, type);
  f->m_keyFields = keyFields;
  f->m_lookupKeys = lookupKeyFields;
  f->m_lookupResult = resultField;
  f->m_lookupDs = lookupDataSet;
  return f;
}

Field* DataSet::addCalculatedField(const QString& name, DataType type, Field::Calculation calc) {
  Field* f = d->fields.addExtra(name, FieldKind::Calculated, type);
  f->m_calc = std::move(calc);
  // With a calculation the value is worked out on each read, so it cannot be set. Without one the
  // field holds values like a data field does and stays writable.
  f->m_readOnly = bool(f->m_calc);
  return f;
}

int DataSet::resultColumnOfField(int field) const { return d->fields.resultColumnOf(field); }

QString DataSet::rowId() const {
  if (d->nav.cur < 0) return {};
  return d->rows.rowId(d->rows.at(d->nav.cur), d->fields.rowIdColumn);
}

// Fits the fields to the columns of a result and returns whether the data fields were built anew.
// Lookup and calculated fields are kept either way.
bool DataSetImp::Fields::setup(const Result& r) {
  PGresult* res = r.get();
  const int columns = r.columnCount();
  // The result's columns that make fields: the row identity column of old statements makes none.
  std::vector<int> cols;
  cols.reserve(size_t(columns));
  rowIdColumn = -1;
  rowIdName.clear();
  for (int c = 0; c < columns; ++c) {
    // The name is matched without regard to case, and only the first such column is set aside. A
    // second one becomes an ordinary field.
    if (rowIdColumn < 0 && qstricmp(PQfname(res, c), "ROWID") == 0) {
      rowIdColumn = c;
      rowIdName = PQfname(res, c);
      continue;
    }
    cols.push_back(c);
  }
  // A statement read again gives the columns it gave before: its fields, their names and the
  // index of the names stay.
  bool same = int(cols.size()) == dataFields;
  // Compares type and name column by column. The counts are known to agree when the loop runs, so
  // list[i] is always a data field.
  for (size_t i = 0; same && i < cols.size(); ++i)
    same = list[i]->m_typeOid == PQftype(res, cols[i]) && list[i]->m_resultName == PQfname(res, cols[i]);
  if (!same) {
    std::vector<std::unique_ptr<Field>> extras;
    // The added fields lie after the data fields and are moved over as they are, so pointers to
    // them stay valid. The old data fields are destroyed by the clear below, and pointers to those
    // must not be used afterwards.
    for (size_t i = size_t(dataFields); i < list.size(); ++i) extras.push_back(std::move(list[i]));
    list.clear();
    QHash<QString, int> seen;
    for (const int c : cols) {
      // Two columns of one name get distinct field names, the second with _1 and so on.
      const QString reported = reportedColumnName(PQfname(res, c));
      QString name = reported;
      // Counts by the reported name in capitals, since fields are found without regard to case.
      // Three columns reported as NAVN become NAVN, NAVN_1 and NAVN_2.
      const int n = seen.value(name.toUpper(), 0);
      seen[reported.toUpper()] = n + 1;
      if (n > 0) name = QStringLiteral("%1_%2").arg(reported).arg(n);
      list.push_back(std::unique_ptr<Field>(new Field(&s.ds, name, FieldKind::Data, dataTypeForOid(PQftype(res, c)))));
    }
    dataFields = int(cols.size());
    for (auto& e : extras) list.push_back(std::move(e));
  }
  for (size_t i = 0; i < cols.size(); ++i) {
    Field& f = *list[i];
    const int c = cols[i];
    // Filled in for kept fields as well, because the same names and types may come from another
    // table, have another length or lie beside a ROWID column that has moved.
    f.m_column = c;
    f.m_typeOid = PQftype(res, c);
    f.m_tableOid = PQftable(res, c);
    f.m_tableColumn = PQftablecol(res, c);
    if (!same) f.m_resultName = PQfname(res, c);
    const int mod = PQfmod(res, c);
    // PostgreSQL adds 4 to the declared length: varchar(40) comes as 44 and gives 40. For
    // numeric(10,2) it sends 655366; less 4 and shifted down 16 bits that leaves 10, the digits in
    // all, and the scale is dropped. A number below 4 means no declared limit and gives 0.
    switch (f.m_typeOid) {
      case 1042:
      case 1043: f.m_size = mod >= 4 ? mod - 4 : 0; break;                     // char(n), varchar(n)
      case 1700: f.m_size = mod >= 4 ? ((mod - 4) >> 16) & 0xffff : 0; break;  // numeric(p, s)
      // The size is negative for types of varying length, such as text, and becomes 0.
      default: f.m_size = PQfsize(res, c) > 0 ? PQfsize(res, c) : 0; break;
    }
  }
  if (!same) reindex();
  return !same;
}

void DataSetImp::Fields::reindex() {
  index.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    // Fields find their values by this position, so it has to be renewed whenever the list
    // changes.
    list[i]->m_index = int(i);
    const QString key = list[i]->m_name.toUpper();
    // When two fields share a name the first keeps it. Data fields lie first, so a column wins
    // over an added field of the same name.
    if (!index.contains(key)) index.insert(key, int(i));
  }
}

Field* DataSetImp::Fields::find(const QString& name) const {
  const int i = index.value(name.trimmed().toUpper(), -1);
  return i >= 0 ? list[size_t(i)].get() : nullptr;
}

Field& DataSetImp::Fields::byName(const QString& name) const {
  Field* f = find(name);
  if (!f) throw DbError(QStringLiteral("Feltet %1 finnes ikke i datasettet").arg(name.trimmed().toUpper()));
  return *f;
}

Field* DataSetImp::Fields::addExtra(const QString& name, FieldKind kind, DataType type) {
  // The check covers data fields only if the data set has been opened; before that there are none
  // to clash with.
  if (find(name)) throw DbError(QStringLiteral("Feltet %1 finnes fra før").arg(name.toUpper()));
  auto f = std::unique_ptr<Field>(new Field(&s.ds, name.trimmed(), kind, type));
  Field* raw = f.get();
  list.push_back(std::move(f));
  reindex();
  // A record being edited holds one value per field, so it needs a place for the new one before
  // anything reads it.
  if (s.edit.editing()) s.edit.addField();
  // An open data set has views that already know its columns, and they must take in the new one.
  if (s.active()) s.notifyReset();
  return raw;
}

// With ROWID as result column 1, field 0 is column 0 and field 1 is column 2. Added fields come
// from no column and give -1.
int DataSetImp::Fields::resultColumnOf(int field) const {
  if (field < 0 || field >= dataFields) return -1;
  // The ROWID column is read but makes no field: the fields after it sit one column further on.
  return field + (rowIdColumn >= 0 && rowIdColumn <= field ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Values

QVariant DataSet::valueAt(int record, int field) const { return d->valueAt(record, field); }

QVariant DataSetImp::valueAt(int record, int field) const {
  if (record < 0 || record >= rows.count() || field < 0 || field >= fields.count()) return {};
  const Field& f = fields.at(field);
  // Computed fields are asked before the edited values, so during an edit they are still worked
  // out and not read from the buffer. Other fields of the record being edited show the unsaved
  // values, and the rest come from the stored rows.
  if (f.m_kind == FieldKind::Lookup) return lookups.valueAt(record, f);
  if (f.m_kind == FieldKind::Calculated && f.m_calc) return f.m_calc(ds, record);
  if (record == edit.record) return edit.values[field];
  return rows.stored(record, field);
}

QVariant DataSetImp::currentValue(int field) const {
  // While a cached update is applied, data fields answer with the values of the row being applied,
  // so a handler reads that row through the ordinary fields. Lookup and calculated fields still
  // follow the current record.
  if (cache.applyValues) {
    const Field& f = fields.at(field);
    if (f.m_kind == FieldKind::Data && field < cache.applyValues->size()) return (*cache.applyValues)[field];
  }
  return nav.cur >= 0 ? valueAt(nav.cur, field) : QVariant();
}

QString DataSet::textAt(int record, int field) const {
  if (record < 0 || record >= recordCount() || field < 0 || field >= fieldCount()) return {};
  const Field& f = d->fields.at(field);
  const DataSetImp::Record& rec = d->rows.at(record);
  // Only a data field of a record still as it was fetched is read straight from its batch. A
  // record being edited, holding data of its own or belonging to no batch goes through its value.
  if (f.m_kind != FieldKind::Data || record == d->edit.record || rec.data >= 0 || rec.batch == DataSetImp::NoBatch)
    return textOfValue(valueAt(record, field), f.m_type, f.m_typeOid);
  return d->rows.fetchedText(rec, f);
}

bool DataSet::isNullAt(int record, int field) const {
  // Out of range counts as null, in line with the invalid value valueAt gives there.
  if (record < 0 || record >= recordCount() || field < 0 || field >= fieldCount()) return true;
  const Field& f = d->fields.at(field);
  const DataSetImp::Record& rec = d->rows.at(record);
  // The same split as in textAt: a fetched record is asked directly, without building a value
  // first.
  if (f.m_kind == FieldKind::Data && record != d->edit.record && rec.data < 0 && rec.batch != DataSetImp::NoBatch)
    return d->rows.fetchedNull(rec, f);
  const QVariant v = valueAt(record, field);
  return v.isNull() || !v.isValid();
}

QString DataSetImp::matchText(const QVariant& v, const Field& f) {
  if (v.isNull() || !v.isValid()) return QString();
  return textOfValue(v, f.dataType() == DataType::Clob ? DataType::Text : f.dataType(), f.typeOid());
}

// Brings a value to the form its field holds, or raises with a message for the user when it cannot
// be read as that type. Null, and for every type an empty text, becomes an invalid value.
QVariant DataSetImp::normalise(const QVariant& v, const Field& f) {
  if (!v.isValid() || v.isNull()) return {};
  const bool isText = v.typeId() == QMetaType::QString;
  const QString s = isText ? v.toString() : QString();
  // The old server stored an empty string as NULL; the program relies on it.
  if (isText && s.isEmpty()) return {};
  switch (f.m_type) {
    case DataType::Integer: {
      // Values that are not text are converted directly, and are read as text only if that fails.
      if (!isText) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok) return QVariant(n);
      }
      bool ok = false;
      const QString t = (isText ? s : v.toString()).trimmed();
      const qlonglong n = t.toLongLong(&ok);
      if (ok) return QVariant(n);
      // Tried second, so that plain digits mean the same on every system, while digits grouped as
      // the user's system writes them are still accepted.
      const qlonglong m = QLocale::system().toLongLong(t, &ok);
      if (ok) return QVariant(m);
      throw DbError(QStringLiteral("'%1' er ikke et gyldig heltall").arg(t));
    }
    case DataType::Float: {
      bool ok = false;
      if (!isText) {
        const double d = v.toDouble(&ok);
        if (ok) return QVariant(d);
      }
      const QString t = (isText ? s : v.toString()).trimmed();
      double d = t.toDouble(&ok);
      // "3.5" is read the same everywhere. "3,5" fails that reading and becomes 3.5 only where the
      // system uses a decimal comma.
      if (!ok) d = QLocale::system().toDouble(t, &ok);
      if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig tall").arg(t));
      return QVariant(d);
    }
    case DataType::Date: {
      if (v.typeId() == QMetaType::QDateTime) return v;
      if (v.typeId() == QMetaType::QDate) return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
      const QString t = v.toString().trimmed();
      // 19 characters reach to the seconds, so "2024-05-17 14:05:00.123+02" is read as 14:05:00,
      // without fraction or offset. The ISO forms come before those of the user.
      QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
      if (!d.isValid()) d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      // A text that begins with an ISO date but has no readable time after it gives midnight of
      // that day.
      if (!d.isValid()) d = QDateTime(QDate::fromString(t.left(10), Qt::ISODate), QTime(0, 0));
      // As the grids show dates.
      if (!d.isValid()) d = ParseDisplayDateTime(t);
      if (!d.isValid()) d = QLocale::system().toDateTime(t, QLocale::ShortFormat);
      // The last attempt. Midnight on an invalid date is itself invalid, so the test below catches
      // a text that no form could read.
      if (!d.isValid()) d = QDateTime(QLocale::system().toDate(t, QLocale::ShortFormat), QTime(0, 0));
      if (!d.isValid()) throw DbError(QStringLiteral("'%1' er ikke en gyldig dato").arg(t));
      return QVariant(d);
    }
    case DataType::Boolean: {
      if (!isText) return QVariant(v.toBool());
      const QString t = s.trimmed().toLower();
      // The whole text must match, in either case: "J" is true, but "ja" raises.
      if (t == u"1" || t == u"t" || t == u"true" || t == u"j" || t == u"y") return QVariant(true);
      if (t == u"0" || t == u"f" || t == u"false" || t == u"n") return QVariant(false);
      throw DbError(QStringLiteral("'%1' er ikke en gyldig boolsk verdi").arg(s));
    }
    // A text becomes its UTF-8 bytes.
    case DataType::Blob: return QVariant(v.toByteArray());
    case DataType::IntegerArray: return QVariant(v.toList());
    default: return QVariant(isText ? s : v.toString());
  }
}

// The ids compared below are PostgreSQL's text (25), char(n) (1042) and varchar(n) (1043). A field
// with id 0 has no server type to defer to and is bound as Text.
BoundValue DataSetImp::bindFor(const QVariant& v, const Field& f) {
  // Columns shown as text that are of some other type (uuid, json, an enum...) take the value
  // untyped, so the server reads it as the column's own type.
  if (f.m_type == DataType::Text && f.m_typeOid != 25 && f.m_typeOid != 1042 && f.m_typeOid != 1043 && f.m_typeOid != 0)
    return bindVariant(v, DataType::Unknown);
  return bindVariant(v, f.m_type);
}

}  // namespace oxa::db
