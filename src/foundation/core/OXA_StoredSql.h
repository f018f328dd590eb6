#pragma once
// SQL kept in the database (a tree's node queries, a pick list's query, a report's statement) is
// run as the user who opens it, with all the user's rights. It runs read-only: one that writes,
// itself or through a routine it calls, is refused by the server, writes nothing, and is never run
// again as a change, as the program's own reads are.

#include <QtCore/QString>

#include <memory>

namespace oxa {

namespace db {
class DataSet;
class Query;
}  // namespace db

class IOxaStoredSqlQueries {
 public:
  virtual ~IOxaStoredSqlQueries() = default;
  // An executed query without owner; the caller owns it.
  virtual std::unique_ptr<db::Query> OpenStoredQuery(const QString& sql, bool withWait = true) = 0;
  // A new, opened data set without owner; the caller owns it.
  virtual db::DataSet* OpenStoredDataSet(const QString& sql) = 0;
};

}  // namespace oxa
