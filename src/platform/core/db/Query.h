#pragma once
// A statement with named bind variables on a session, and its result rows.
//
// Variables are declared by name and type. IN variables are bound wherever :name appears in the
// SQL; OUT variables take the value of the result column of the same name from the first row
// (statements that answered with OUT parameters of old now select those values under the names).

#include "oxa_platform_core_export.h"
#include "db/DbTypes.h"
#include "db/Session.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <string_view>

namespace oxa::db {

class OXA_PLATFORM_CORE_EXPORT Query {
 public:
  explicit Query(Session* session = nullptr);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void setSession(Session* s) { m_session = s; }
  Session* session() const { return m_session; }

  void setSql(const QString& sql);
  const QString& sql() const { return m_sql; }

  // Variables. Names are case-insensitive, with or without the leading colon.
  void declareVariable(const QString& name, DataType type, Direction dir = Direction::In);
  void deleteVariables();
  bool hasVariable(const QString& name) const;
  void setVariable(const QString& name, const QVariant& value);
  // Reads the device to its end as the value of a BLOB or CLOB variable.
  void setVariableFromStream(const QString& name, QIODevice& device);
  QVariant getVariable(const QString& name) const;
  QString getVariableText(const QString& name) const;

  // Runs the statement. Database errors raise DbError; the query then holds no result.
  void execute();
  // Runs the statement as execute() does, calling onRow for each row as it arrives from the
  // server (see Session::readRowByRow), the query standing on that row; an error of onRow stops
  // the statement and is raised. Afterwards the query stands after its last row and keeps the
  // columns but no rows; OUT variables are not filled. Should the read start over, onRestart is
  // told before the rows come again.
  void executeRowByRow(const std::function<void(Query& row)>& onRow, const std::function<void()>& onRestart = {});
  // The statement calls a routine that may write: it runs as a change from the start.
  void setMayWrite(bool on) { m_mayWrite = on; }
  // The statement runs read-only: it can never write, whatever routine it calls (a stored SQL
  // text run as the user who opens it).
  void setStatementReadOnly(bool on) { m_statementReadOnly = on; }
  // Rows come in binary form (see Session::BinaryResults): for a statement that reads large
  // bytea values. Its columns must be of the scalar types the layer decodes (numbers, texts,
  // truth values, bytea); another type raises DbError when read.
  void setBinaryResults(bool on) { m_binaryResults = on; }
  void close();
  // Shows rows the session read another way (sent ahead with others) as this query's result.
  void takeResult(Result result);
  int rowsProcessed() const { return m_rowsProcessed; }

  // Walking the result: the current row starts at the first.
  bool eof() const { return m_row >= rowCount(); }
  void next() { ++m_row; }
  int rowCount() const;
  int currentRow() const { return m_row; }
  void setCurrentRow(int row) { m_row = row; }

  int fieldCount() const;
  // Unquoted (lower-case) column names come out upper case, as the program has always seen them.
  QString fieldName(int col) const;
  // -1 when there is no such column; case-insensitive.
  int fieldIndex(const QString& name) const;
  DataType fieldType(int col) const;
  bool fieldIsNull(int col) const;
  bool fieldIsNull(const QString& name) const { return fieldIsNull(mustIndex(name)); }
  QVariant field(int col) const;
  QVariant field(const QString& name) const { return field(mustIndex(name)); }
  QString fieldAsString(int col) const;
  QString fieldAsString(const QString& name) const { return fieldAsString(mustIndex(name)); }
  qint64 fieldAsInteger(int col) const;
  qint64 fieldAsInteger(const QString& name) const { return fieldAsInteger(mustIndex(name)); }
  double fieldAsFloat(int col) const;
  QDateTime fieldAsDate(int col) const;
  QByteArray fieldAsBytes(int col) const;
  // A LOB value as a stream; the device owns a copy of the value.
  std::unique_ptr<QIODevice> fieldAsStream(int col) const;
  // The current row's value and a column's type as the result has them (see Result::text and
  // Result::typeOid).
  std::string_view fieldText(int col) const;
  unsigned int fieldTypeOid(int col) const;

  const Result& result() const { return m_result; }

 private:
  struct Variable {
    QString name;  // upper case, no colon
    DataType type = DataType::Text;
    Direction dir = Direction::In;
    QVariant value;
  };
  Variable& mustVariable(const QString& name);
  const Variable* findVariable(const QString& name) const;
  int mustIndex(const QString& name) const;
  // The values of the named variables, in order, for the server.
  std::vector<BoundValue> boundValues(const QStringList& names) const;
  void fillOutVariables();
  // The value of a cell, decoded by the form the server sent it in.
  QVariant cell(int row, int col, DataType type) const;

  Session* m_session;
  bool m_mayWrite = false;
  bool m_statementReadOnly = false;
  bool m_binaryResults = false;
  QString m_sql;
  std::vector<Variable> m_vars;
  Result m_result;
  int m_row = 0;
  int m_rowsProcessed = 0;
  mutable QHash<QString, int> m_nameIndex;
};

// Conversions shared with data sets.
DataType dataTypeForOid(unsigned int oid);
OXA_PLATFORM_CORE_EXPORT QVariant valueFromText(const char* text, int length, DataType type);
BoundValue bindValue(const QVariant& value, DataType type);
// The column name as the program sees it: upper case when the server folded it to lower case.
QString reportedColumnName(const char* name);

}  // namespace oxa::db
