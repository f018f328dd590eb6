/*
 * Collects the parameters of one routine call, renders them as a single SQL statement and runs it.
 * The parameter methods append to m_params through add; buildSql turns that list into text and
 * execute binds the same list, both asking bindName so that placeholder and variable agree. The
 * answers come from the query that execute leaves in m_query, so settings belong before execute
 * and reading after it.
 */
#include "L1PackageCall.h"

#include "OXA_Basis.h"
#include "L1SqlNames.h"
#include "db/Query.h"

#include <QtCore/QStringList>

namespace oxa {

namespace {
constexpr QLatin1StringView kResult("function_result");

QString checkedName(const QString& name, const char* what) {
  if (!IsPlainSqlName(name))
    throw Exception(QStringLiteral("Ugyldig navn på %1 i pakkekall: «%2»").arg(QLatin1String(what), name));
  // buildSql puts package and routine in double quotes, where the server does not fold case, so
  // they must already be lower case here.
  return name.toLower();
}

// A named parameter is bound under its own name, as the call reads in a trace; a value by
// position under a name of the program's own.
QString positionalBind(qsizetype i) { return QStringLiteral("oxa_p%1").arg(i + 1); }

// For other types the cast is empty and the placeholder goes out bare.
QString castOf(db::DataType type) {
  switch (type) {
    case db::DataType::Integer: return QStringLiteral("::integer");
    case db::DataType::Boolean: return QStringLiteral("::boolean");
    case db::DataType::Float: return QStringLiteral("::numeric");
    case db::DataType::Text: return QStringLiteral("::text");
    case db::DataType::TextArray: return QStringLiteral("::text[]");
    default: return {};
  }
}
}  // namespace

// The variant's type decides, not its content: a null int still gives Integer, while an invalid
// variant falls through to Text.
db::DataType TPackageCall::BindTypeOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return db::DataType::Integer;
    case QMetaType::Bool: return db::DataType::Boolean;
    case QMetaType::Double: return db::DataType::Float;
    case QMetaType::QStringList: return db::DataType::TextArray;
    default: return db::DataType::Text;
  }
}

// Section -1 is the text after the last dot, so "OWNER.PAKKE" gives "pakke" and the owner never
// reaches the statement.
TPackageCall::TPackageCall(db::Session* session, const QString& package, const QString& routine)
    : m_session(session),
      m_schema(checkedName(package.section(QLatin1Char('.'), -1), "pakke")),
      m_routine(checkedName(routine, "rutine")) {}

// Defined here because the header only forward-declares db::Query, and unique_ptr needs the
// complete type to delete it.
TPackageCall::~TPackageCall() = default;

TPackageCall& TPackageCall::add(Param p) {
  // The parameter keeps the caller's spelling: the server folds it as it folds the routine's own.
  if (!p.name.isEmpty()) checkedName(p.name, "parameter");
  m_params.push_back(std::move(p));
  return *this;
}

TPackageCall& TPackageCall::arg(const QVariant& value, db::DataType type) {
  // Positional values thus fill the front of m_params, so a value's index there is also its place
  // in the routine's argument list.
  for (const Param& p : m_params)
    if (!p.name.isEmpty()) throw Exception(QStringLiteral("Posisjonsverdier må stå før navngitte i pakkekall"));
  return add({QString(), type, db::Direction::In, value});
}
TPackageCall& TPackageCall::in(const QString& name, const QVariant& value, db::DataType type) {
  return add({name, type, db::Direction::In, value});
}
TPackageCall& TPackageCall::out(const QString& name, db::DataType type) {
  return add({name, type, db::Direction::Out, QVariant()});
}
TPackageCall& TPackageCall::inOut(const QString& name, const QVariant& value, db::DataType type) {
  return add({name, type, db::Direction::InOut, value});
}
// Without this call result() answers an invalid variant, whatever the routine returned.
TPackageCall& TPackageCall::returns(db::DataType type) {
  m_function = true;
  m_resultType = type;
  return *this;
}
TPackageCall& TPackageCall::inSessionSchema(bool on) {
  m_inSessionSchema = on;
  return *this;
}
TPackageCall& TPackageCall::layout(Layout l) {
  m_layout = l;
  return *this;
}
TPackageCall& TPackageCall::readOnly(bool on) {
  m_readOnly = on;
  return *this;
}

QString TPackageCall::bindName(qsizetype i) const {
  const Param& p = m_params[size_t(i)];
  return p.name.isEmpty() ? positionalBind(i) : p.name;
}

// With arg(7) and out("b"), a procedure gets two arguments, :oxa_p1::integer and b => null, each
// on its own line; a function gets only the first, on the routine's line.
QString TPackageCall::buildSql() const {
  // A procedure takes an argument for each OUT parameter, which the server does not read; a
  // function leaves them out. Named notation lets the wrapper name only what it passes.
  QStringList args;
  for (qsizetype i = 0; i < qsizetype(m_params.size()); ++i) {
    const Param& p = m_params[size_t(i)];
    if (p.dir == db::Direction::Out && m_function) continue;
    if (p.name.isEmpty()) {
      args << u':' + bindName(i) + castOf(p.type);
      continue;
    }
    args << p.name + QStringLiteral(" => ") +
                (p.dir == db::Direction::Out ? QStringLiteral("null") : u':' + bindName(i));
  }
  // Names go between the quotes unescaped, which relies on the constructor's check: a plain name
  // holds no quote. For pakke and rutine this gives "pakke"."rutine", or "pakke__rutine" in the
  // session's schema.
  QString sql =
      (m_function ? QStringLiteral("select * from ") : QStringLiteral("call ")) +
      (m_inSessionSchema ? QStringLiteral("\"%1__%2\"(") : QStringLiteral("\"%1\".\"%2\"(")).arg(m_schema, m_routine);
  // Counts the arguments written, not the parameters declared, so a function's OUT parameters do
  // not cause line breaks.
  const bool perLine = m_layout == Layout::OneParameterALine || (m_layout == Layout::Auto && args.size() > 1);
  sql += perLine && !args.isEmpty() ? QStringLiteral("\n    ") + args.join(QStringLiteral(",\n    "))
                                    : args.join(QStringLiteral(", "));
  sql += u')';
  // A function without OUT parameters answers one column, named by the alias; one with them
  // answers its OUT parameters, function_result among them.
  if (m_function) sql += QStringLiteral(" as ") + kResult;
  return sql;
}

QString TPackageCall::sql() const { return buildSql(); }

TPackageCall& TPackageCall::execute() {
  OXA_ASSERT(m_session);
  // A repeated call starts a new query; references obtained from rows() earlier then dangle.
  m_query = std::make_unique<db::Query>(m_session);
  db::Query& q = *m_query;
  q.setSql(buildSql());
  for (qsizetype i = 0; i < qsizetype(m_params.size()); ++i) {
    const Param& p = m_params[size_t(i)];
    // An OUT parameter has no placeholder in the statement, so there is nothing to bind.
    if (p.dir == db::Direction::Out) continue;
    q.declareVariable(bindName(i), p.type);
    q.setVariable(bindName(i), p.value);
  }
  q.setMayWrite(!m_readOnly);
  q.execute();
  return *this;
}

// An invalid variant stands for several cases alike: a procedure, no execute yet, no row, no such
// column, or a null result.
QVariant TPackageCall::result() const {
  if (!m_function || !m_query || m_query->eof()) return {};
  const int col = m_query->fieldIndex(kResult);
  if (col < 0 || m_query->fieldIsNull(col)) return {};
  return m_query->field(col);
}

// No row gives an invalid variant, as a null does, but a row without the named column raises, so a
// misspelt name shows itself.
QVariant TPackageCall::value(const QString& name) const {
  if (!m_query || m_query->eof()) return {};
  const int col = m_query->fieldIndex(name);
  if (col < 0) throw Exception(QStringLiteral("Pakkekallet %1.%2 svarte ikke med «%3»").arg(m_schema, m_routine, name));
  if (m_query->fieldIsNull(col)) return {};
  return m_query->field(col);
}

// The query stays owned by this object, so the reference must not outlive it.
db::Query& TPackageCall::rows() {
  OXA_ASSERT(m_query);
  return *m_query;
}

}  // namespace oxa
