/*
 * Runs SQL text with named bind variables on a session and gives the rows back as Qt values. On
 * execution the text is parsed into the server's form, the declared variables are turned into
 * parameters in the order the parser names them, and the session picks the read-only, changing or
 * plain route. The result is then held with a current row, which the field accessors read through
 * one conversion path for text and one for binary form. Free functions convert between server
 * values and QVariant in both directions. Setting new SQL or running again drops the held result,
 * while the variables stay declared.
 */
#include "db/Query.h"
#include "db/DbError.h"
#include "db/SqlBinds.h"

#include <libpq-fe.h>

#include <QtCore/QBuffer>
#include <QtCore/QtEndian>

#include <optional>

namespace oxa::db {

namespace {
// Type oids of the server's catalogue that the layer distinguishes.
enum : Oid {
  BoolOid = 16,
  ByteaOid = 17,
  Int8Oid = 20,
  Int2Oid = 21,
  Int4Oid = 23,
  TextOid = 25,
  OidOid = 26,
  Float4Oid = 700,
  Float8Oid = 701,
  Int2ArrayOid = 1005,
  Int4ArrayOid = 1007,
  Int8ArrayOid = 1016,
  BpcharOid = 1042,
  VarcharOid = 1043,
  DateOid = 1082,
  TimestampOid = 1114,
  TimestampTzOid = 1184,
  NumericOid = 1700,
};

// A value the server sent in binary form: network byte order for numbers, the bytes themselves
// for bytea and texts.
QVariant valueFromBinary(Oid oid, const char* data, int length) {
  // Integers of every width become qint64 and both float sizes become double, so callers need not
  // tell the server's widths apart.
  const auto* p = reinterpret_cast<const uchar*>(data);
  switch (oid) {
    case ByteaOid: return QVariant(QByteArray(data, length));
    case BoolOid: return QVariant(length > 0 && data[0] != 0);
    case Int2Oid: return QVariant(qint64(qFromBigEndian<qint16>(p)));
    case Int4Oid: return QVariant(qint64(qFromBigEndian<qint32>(p)));
    case OidOid: return QVariant(qint64(qFromBigEndian<quint32>(p)));
    case Int8Oid: return QVariant(qint64(qFromBigEndian<qint64>(p)));
    case Float4Oid: return QVariant(double(qFromBigEndian<float>(p)));
    case Float8Oid: return QVariant(qFromBigEndian<double>(p));
    case TextOid:
    case VarcharOid:
    case BpcharOid: return QVariant(QString::fromUtf8(data, length));
    // Dates, numerics and arrays have no binary reading here, so a statement that returns them
    // must get its result in text form.
    default: throw DbError(QStringLiteral("Verdier av typen %1 kan ikke leses i binær form").arg(oid));
  }
}

// Gives each variable one spelling, so " :pipe" and "PIPE" both find the variable stored as PIPE.
QString normalisedName(QString name) {
  name = name.trimmed();
  if (name.startsWith(u':')) name.remove(0, 1);
  return name.toUpper();
}

// A date or time stamp in the server's text, to the second, in local time. Making a local time
// asks the C library, which looks the zone file up on disk each time, and a form and its grids
// read the same few dates again and again as they are shown: the last ones made are kept, for
// each thread, as data sets are read on worker threads too.
QDateTime dateFromText(const char* text, int length) {
  const int n = qMin(length, 19);  // neither fractions of a second nor a zone offset are kept
  thread_local QHash<QByteArray, QDateTime> made;
  // The lookup key only borrows the result's memory and copies nothing. The insert below makes a
  // real copy, because the key kept in the cache outlives that result.
  const auto it = made.constFind(QByteArray::fromRawData(text, n));
  if (it != made.constEnd()) return *it;
  const QString s = QString::fromLatin1(text, n);
  QDateTime d = QDateTime::fromString(s, Qt::ISODate);
  // If the text does not read as a date with time, its first ten characters are tried as a date at
  // midnight. Text that fails both ways gives an invalid QDateTime, which is cached as well.
  if (!d.isValid()) d = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
  // Emptying the whole cache at 512 entries bounds its size in each thread without tracking which
  // dates were used last.
  if (made.size() >= 512) made.clear();
  made.insert(QByteArray(text, n), d);
  return d;
}
}  // namespace

// Numerics count as Float, so reading one as a value goes through double; fieldAsString keeps the
// server's own digits. A type not listed is treated as text.
DataType dataTypeForOid(unsigned int oid) {
  switch (oid) {
    case BoolOid: return DataType::Boolean;
    case ByteaOid: return DataType::Blob;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: return DataType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid: return DataType::Float;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid: return DataType::Date;
    case Int2ArrayOid:
    case Int4ArrayOid:
    case Int8ArrayOid: return DataType::IntegerArray;
    case TextOid: return DataType::Text;  // long texts come whole, so CLOB needs no kind of its own here
    default: return DataType::Text;
  }
}

// Expects a value that is not null. Integer and Float text that does not parse gives 0 rather than
// an error.
QVariant valueFromText(const char* text, int length, DataType type) {
  switch (type) {
    case DataType::Integer: return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case DataType::Float: return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case DataType::Boolean: return QVariant(length > 0 && text[0] == 't');
    case DataType::Date: return QVariant(dateFromText(text, length));
    case DataType::Blob: {
      size_t n = 0;
      // PQunescapeBytea takes no length and reads up to the terminating zero, which libpq puts
      // after each text value. The bytes are copied out before the buffer is given back with
      // PQfreemem.
      unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
      QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
      PQfreemem(raw);
      return QVariant(bytes);
    }
    case DataType::IntegerArray: {
      QVariantList list;
      const QByteArray s = QByteArray::fromRawData(text, length);
      // The braces are cut off and the rest split at commas: "{1,NULL,3}" gives 1 and 3. NULL
      // elements are left out, so positions in the list can differ from those in the array. "{}"
      // gives one empty part, which is skipped, and so an empty list.
      for (const QByteArray& part : s.mid(1, s.size() - 2).split(','))
        if (!part.isEmpty() && part != "NULL") list << QVariant(part.toLongLong());
      return QVariant(list);
    }
    default: return QVariant(QString::fromUtf8(text, length));
  }
}

BoundValue bindValue(const QVariant& value, DataType type) {
  BoundValue b;
  b.type = type;
  if (value.isNull() || !value.isValid()) return b;
  switch (type) {
    case DataType::Blob:
      b.bytes = value.toByteArray();
      b.isNull = false;  // an empty picture is still a value
      return b;
    case DataType::Date: {
      QDateTime d = value.toDateTime();
      if (!d.isValid()) d = QDateTime(value.toDate(), QTime(0, 0));
      if (!d.isValid()) return b;
      // Sent to the second and without a zone, the same precision dateFromText keeps when reading.
      b.bytes = d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
      break;
    }
    case DataType::Boolean: b.bytes = value.toBool() ? "t" : "f"; break;
    // Seventeen significant digits are enough for any double to come back from its text unchanged.
    case DataType::Float: b.bytes = QByteArray::number(value.toDouble(), 'g', 17); break;
    case DataType::Integer:
      // Blanks around the text are dropped, so " 42 " is sent as 42. A text of blanks alone ends
      // up empty and is bound as NULL by the rule at the end.
      if (value.typeId() == QMetaType::QString) {
        // A text that is no integer reaches the server unchanged, which reports it.
        b.bytes = value.toString().trimmed().toUtf8();
      } else {
        b.bytes = QByteArray::number(value.toLongLong());
      }
      break;
    case DataType::TextArray: {
      // Every element quoted, so that no comma, brace, blank or quote in a text splits or changes it.
      QByteArray s = "{";
      const QStringList items = value.toStringList();
      for (qsizetype i = 0; i < items.size(); ++i) {
        if (i) s += ',';
        QByteArray item = items[i].toUtf8();
        // Backslashes must be doubled before quotes are escaped, or the backslashes added for the
        // quotes would be doubled too. The text a"b\c becomes a\"b\\c.
        item.replace('\\', "\\\\").replace('"', "\\\"");
        s += '"' + item + '"';
      }
      b.bytes = s + '}';
      // An empty list is sent as the array {} and not as NULL.
      b.isNull = false;
      return b;
    }
    case DataType::IntegerArray: {
      QByteArray s = "{";
      const QVariantList items = value.toList();
      for (qsizetype i = 0; i < items.size(); ++i) {
        if (i) s += ',';
        s += QByteArray::number(items[i].toLongLong());
      }
      b.bytes = s + '}';
      break;
    }
    default: b.bytes = value.toString().toUtf8(); break;
  }
  // The old server stored an empty string as NULL; the program relies on it.
  b.isNull = b.bytes.isEmpty() && type != DataType::IntegerArray;
  return b;
}

// The server folds unquoted names to lower case, so ordre_id is reported as ORDRE_ID, while
// OrdreId, which has an upper-case letter, is returned as it is.
QString reportedColumnName(const char* name) {
  const QString n = QString::fromUtf8(name);
  for (const QChar c : n)
    if (c.isUpper()) return n;  // a quoted name keeps its case
  return n.toUpper();
}

// ---------------------------------------------------------------------------------------------
Query::Query(Session* session) : m_session(session) {}
Query::~Query() = default;

void Query::setSql(const QString& sql) {
  m_sql = sql;
  close();
}

// Declaring a name again changes its type and direction but keeps the value it holds.
void Query::declareVariable(const QString& name, DataType type, Direction dir) {
  const QString n = normalisedName(name);
  for (Variable& v : m_vars)
    if (v.name == n) {
      v.type = type;
      v.dir = dir;
      return;
    }
  m_vars.push_back({n, type, dir, {}});
}

void Query::deleteVariables() { m_vars.clear(); }

bool Query::hasVariable(const QString& name) const { return findVariable(name) != nullptr; }

// The pointer leads into m_vars, so it must not be kept across a declaration or deleteVariables.
const Query::Variable* Query::findVariable(const QString& name) const {
  const QString n = normalisedName(name);
  for (const Variable& v : m_vars)
    if (v.name == n) return &v;
  return nullptr;
}

Query::Variable& Query::mustVariable(const QString& name) {
  // The cast only takes off the const that findVariable adds; this method is itself non-const.
  if (auto* v = findVariable(name)) return const_cast<Variable&>(*v);
  throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(normalisedName(name)));
}

void Query::setVariable(const QString& name, const QVariant& value) { mustVariable(name).value = value; }

// Reads from the device's current position to its end. Only a Clob variable is decoded from UTF-8
// here; other types hold the raw bytes.
void Query::setVariableFromStream(const QString& name, QIODevice& device) {
  Variable& v = mustVariable(name);
  const QByteArray bytes = device.readAll();
  v.value = v.type == DataType::Clob ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
}

QVariant Query::getVariable(const QString& name) const {
  const Variable* v = findVariable(name);
  if (!v) throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(normalisedName(name)));
  return v->value;
}

QString Query::getVariableText(const QString& name) const { return getVariable(name).toString(); }

void Query::close() {
  m_result = Result();
  m_row = 0;
  m_rowsProcessed = 0;
  // The index maps names to columns of the dropped result, and fieldIndex rebuilds it only when it
  // is empty.
  m_nameIndex.clear();
}

// Adopts a result obtained elsewhere, as if this query had run it, but leaves Out variables
// untouched.
void Query::takeResult(Result result) {
  close();
  m_result = std::move(result);
  m_rowsProcessed = m_result.rowsProcessed();
}

// The values must stand in the order of names, since the parsed text refers to them by position.
// An undeclared name raises an error before anything is sent.
std::vector<BoundValue> Query::boundValues(const QStringList& names) const {
  std::vector<BoundValue> params;
  params.reserve(names.size());
  for (const QString& n : names) {
    const Variable* v = findVariable(n);
    if (!v) throw DbError(QStringLiteral("Variabelen :%1 er ikke deklarert").arg(n));
    params.push_back(bindValue(v->value, v->type));
  }
  return params;
}

void Query::execute() {
  if (!m_session)
    throw DbError(QStringLiteral("Spørringen har ingen databasesesjon"), QStringLiteral("08003"),
                  ErrorCode::NotConnected);
  // Closed before parsing and binding, so that a failure leaves no rows of the previous run to be
  // read.
  close();
  const ParsedSql parsed = parseNamedBinds(m_sql);
  const std::vector<BoundValue> params = boundValues(parsed.names);
  // Lives until this method ends, so it spans the statement whichever route is taken and is also
  // released when the statement throws.
  std::optional<Session::BinaryResults> binary;
  if (m_binaryResults) binary.emplace();
  // Read-only takes precedence when both flags are set.
  m_result = m_statementReadOnly ? m_session->executeReadOnly(parsed.text, params)
             : m_mayWrite        ? m_session->executeChange(parsed.text, params)
                                 : m_session->execute(parsed.text, params);
  m_rowsProcessed = m_result.rowsProcessed();
  fillOutVariables();
}

void Query::executeRowByRow(const std::function<void(Query& row)>& onRow, const std::function<void()>& onRestart) {
  // A query without a session comes this way too, so that execute raises the error for it.
  if (!m_session || m_statementReadOnly || m_mayWrite) {
    // These run in round trips of their own around the statement: the rows come whole.
    execute();
    for (m_row = 0; m_row < rowCount(); ++m_row) onRow(*this);
    // PG_COPYRES_ATTRS copies the column descriptions without the rows, so field names and types
    // can still be asked for afterwards.
    m_result = Result(PQcopyResult(m_result.get(), PG_COPYRES_ATTRS));
    m_row = 0;
    return;
  }
  close();
  const ParsedSql parsed = parseNamedBinds(m_sql);
  const std::vector<BoundValue> params = boundValues(parsed.names);
  int rows = 0;
  m_session->readRowByRow(
      parsed.text, params,
      [&](Result&& part) {
        // Each part replaces the one before, so onRow must not keep references into a row. m_row
        // starts at 0 in each part while rows counts on: parts of 100 and 30 rows end with rows at
        // 130.
        m_result = std::move(part);
        for (m_row = 0; m_row < rowCount(); ++m_row, ++rows) onRow(*this);
      },
      onRestart ? std::function<void()>([&] {
        // The rows come again from the first one, so the count starts over and the caller must
        // discard what it has gathered.
        rows = 0;
        onRestart();
      })
                : std::function<void()>());
  // The columns stay; the rows have gone to onRow.
  if (rowCount() > 0) m_result = Result(PQcopyResult(m_result.get(), PG_COPYRES_ATTRS));
  m_row = 0;
  m_rowsProcessed = rows;
}

// Out and InOut variables take their values from the first row, from the column with the
// variable's name. Without a row, or with a null there, the variable becomes null; without such a
// column it keeps its value.
void Query::fillOutVariables() {
  bool anyOut = false;
  for (const Variable& v : m_vars) anyOut = anyOut || v.dir != Direction::In;
  if (!anyOut) return;
  const bool hasRow = rowCount() > 0;
  for (Variable& v : m_vars) {
    if (v.dir == Direction::In) continue;
    const int col = fieldIndex(v.name);
    if (col < 0) continue;
    if (!hasRow || PQgetisnull(m_result.get(), 0, col)) {
      v.value = QVariant();
      continue;
    }
    v.value = cell(0, col, v.type == DataType::Clob ? DataType::Text : v.type);
  }
}

int Query::rowCount() const { return m_result.rowCount(); }
int Query::fieldCount() const { return m_result.columnCount(); }

QString Query::fieldName(int col) const {
  if (col < 0 || col >= fieldCount()) return {};
  return reportedColumnName(PQfname(m_result.get(), col));
}

int Query::fieldIndex(const QString& name) const {
  // Built on first use, from the last column to the first, so that the first of several equal
  // names wins: with ID, NAVN, ID the entry for ID is set to 2 and then overwritten with 0.
  if (m_nameIndex.isEmpty())
    for (int i = fieldCount() - 1; i >= 0; --i) m_nameIndex.insert(fieldName(i).toUpper(), i);
  return m_nameIndex.value(name.toUpper(), -1);
}

int Query::mustIndex(const QString& name) const {
  const int i = fieldIndex(name);
  if (i < 0) throw DbError(QStringLiteral("Feltet %1 finnes ikke i resultatet").arg(name.toUpper()));
  return i;
}

DataType Query::fieldType(int col) const {
  return col >= 0 && col < fieldCount() ? dataTypeForOid(PQftype(m_result.get(), col)) : DataType::Unknown;
}

bool Query::fieldIsNull(int col) const {
  // Being past the last row or outside the columns counts as null, so the typed accessors answer
  // with an empty value or zero there.
  if (eof() || col < 0 || col >= fieldCount()) return true;
  return PQgetisnull(m_result.get(), m_row, col);
}

std::string_view Query::fieldText(int col) const { return m_result.text(m_row, col); }

unsigned int Query::fieldTypeOid(int col) const { return m_result.typeOid(col); }

QVariant Query::field(int col) const {
  if (fieldIsNull(col)) return {};
  DataType t = fieldType(col);
  if (t == DataType::Clob) t = DataType::Text;
  return cell(m_row, col, t);
}

// Callers check for null first, as libpq gives a null as an empty text. For a column in binary
// form (format 1) the server's type decides the conversion and the type argument is not used.
QVariant Query::cell(int row, int col, DataType type) const {
  const char* data = PQgetvalue(m_result.get(), row, col);
  const int length = PQgetlength(m_result.get(), row, col);
  if (PQfformat(m_result.get(), col) == 1) return valueFromBinary(PQftype(m_result.get(), col), data, length);
  return valueFromText(data, length, type);
}

QString Query::fieldAsString(int col) const {
  if (fieldIsNull(col)) return {};
  const DataType t = fieldType(col);
  if (t == DataType::Blob) return QString::fromUtf8(fieldAsBytes(col));
  // Booleans read as 1 or 0, not as the server's t or f.
  if (t == DataType::Boolean) return field(col).toBool() ? QStringLiteral("1") : QStringLiteral("0");
  if (PQfformat(m_result.get(), col) == 1) return field(col).toString();
  return QString::fromUtf8(PQgetvalue(m_result.get(), m_row, col), PQgetlength(m_result.get(), m_row, col));
}

qint64 Query::fieldAsInteger(int col) const {
  if (fieldIsNull(col)) return 0;
  if (PQfformat(m_result.get(), col) == 1) return field(col).toLongLong();
  const QByteArray s = QByteArray(PQgetvalue(m_result.get(), m_row, col)).trimmed();
  bool ok = false;
  qint64 v = s.toLongLong(&ok);
  if (!ok) {
    // Text with decimals is accepted and cut towards zero: "12.7" gives 12 and "-3.9" gives -3.
    // Text that is no number at all raises an error.
    const double d = s.toDouble(&ok);
    if (!ok) throw DbError(QStringLiteral("'%1' er ikke et gyldig heltall").arg(QString::fromUtf8(s)));
    v = qint64(d);
  }
  return v;
}

double Query::fieldAsFloat(int col) const { return fieldIsNull(col) ? 0.0 : field(col).toDouble(); }
QDateTime Query::fieldAsDate(int col) const { return fieldIsNull(col) ? QDateTime() : field(col).toDateTime(); }

QByteArray Query::fieldAsBytes(int col) const {
  if (fieldIsNull(col)) return {};
  // A blob in text form arrives escaped, so it goes through field to be decoded; other types give
  // their bytes as the server sent them.
  if (fieldType(col) == DataType::Blob) return field(col).toByteArray();
  return QByteArray(PQgetvalue(m_result.get(), m_row, col), PQgetlength(m_result.get(), m_row, col));
}

// The buffer holds its own bytes, so the stream stays readable after the query is closed or run
// again. A null field gives an empty stream.
std::unique_ptr<QIODevice> Query::fieldAsStream(int col) const {
  auto buf = std::make_unique<QBuffer>();
  buf->setData(fieldAsBytes(col));
  buf->open(QIODevice::ReadOnly);
  return buf;
}

}  // namespace oxa::db
