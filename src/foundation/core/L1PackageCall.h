#pragma once
// Calls one routine of a database package by name, with named IN, OUT and IN OUT parameters and
// a function result. Every wrapper of a server package goes through here, so that a routine's or
// parameter's name is checked once before it shapes a statement, and values only ever travel as
// binds.
//
// On the server a package is a schema and its routines are functions and procedures of it. A
// function's result is the OUT parameter `function_result` when the function has OUT parameters
// of its own, and the value of the function otherwise; OUT and IN OUT parameters come back as the
// columns of the one result row.

#include "oxa_foundation_core_export.h"
#include "db/DbTypes.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa::db {
class Query;
class Session;
}  // namespace oxa::db

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TPackageCall {
 public:
  // Raises Exception when the package or routine is no plain SQL name. The package may carry an
  // owner ("OWNER.PAKKE"); only its last part names the schema.
  TPackageCall(db::Session* session, const QString& package, const QString& routine);
  ~TPackageCall();
  TPackageCall(const TPackageCall&) = delete;
  TPackageCall& operator=(const TPackageCall&) = delete;

  // A value by position, ahead of the named ones, for the wrappers that pass their values in the
  // routine's order. It is cast to its type in the statement, which picks among routines of one
  // name by their parameters' types as the names would; without a type, the value's own decides.
  TPackageCall& arg(const QVariant& value, db::DataType type);
  TPackageCall& arg(const QVariant& value) { return arg(value, BindTypeOf(value)); }
  // Integer for whole numbers, Boolean, Float for other numbers, TextArray for a list of texts,
  // Text for everything else.
  static db::DataType BindTypeOf(const QVariant& value);
  TPackageCall& in(const QString& name, const QVariant& value, db::DataType type);
  TPackageCall& out(const QString& name, db::DataType type);
  TPackageCall& inOut(const QString& name, const QVariant& value, db::DataType type);
  // The routine is a function; without this it is a procedure.
  TPackageCall& returns(db::DataType type);
  // A function that only reads runs as the session's reads do; every other call runs as a change
  // from its start (the default), since a package routine may write.
  TPackageCall& readOnly(bool on = true);
  // The package is the one of the session's current schema, as a call that names no schema finds
  // it: its routines are the schema's routines named <package>__<routine>, and the call names the
  // routine alone, for the session's search path (its current schema first) to resolve.
  TPackageCall& inSessionSchema(bool on = true);
  // How the statement is laid out: by default a lone parameter stands on the routine's line and
  // several stand one to a line, which is how traces and error reports show the calls.
  enum class Layout { Auto, OneLine, OneParameterALine };
  TPackageCall& layout(Layout l);

  // Runs the call once; database errors raise DbError.
  TPackageCall& execute();
  QVariant result() const;
  // The value of an OUT or IN OUT parameter after the call.
  QVariant value(const QString& name) const;
  // The statement as sent, for traces and error reports.
  QString sql() const;
  // The rows of a function that answers a table.
  db::Query& rows();

 private:
  struct Param {
    QString name;  // empty: positional
    db::DataType type;
    db::Direction dir;
    QVariant value;
  };
  TPackageCall& add(Param p);
  QString buildSql() const;
  QString bindName(qsizetype i) const;

  db::Session* m_session;
  QString m_schema;
  QString m_routine;
  std::vector<Param> m_params;
  bool m_function = false;
  db::DataType m_resultType = db::DataType::Unknown;
  bool m_readOnly = false;
  bool m_inSessionSchema = false;
  Layout m_layout = Layout::Auto;
  std::unique_ptr<db::Query> m_query;
};

}  // namespace oxa
