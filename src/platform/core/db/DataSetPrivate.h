#pragma once
// Internals shared by the parts of the data set's implementation.

#include "db/DataSet.h"

namespace oxa::db {

// One opening of a data set: prepared on the data set's thread, run on any thread, installed on
// the data set's thread again.
struct DataSet::OpenJob {
  QByteArray text;  // the statement with $n binds
  std::vector<BoundValue> params;
  bool onDemand = true;  // false: the statement runs as it is and every row comes at once
  bool readOnly = false;
  int cursor = 0;        // the session's cursor, 0 when every row came
  int firstFetch = 25;
  Result first;
  bool allFetched = false;
  // outcome of a run on a worker thread
  bool failed = false;
  bool databaseError = false;
  QString message;
  int code = 0;
  BackgroundOpenDone done;
};

// A value as a bind of the given type (floats in their shortest exact text).
BoundValue bindVariant(const QVariant& value, DataType type);
// A value as text the way fields show it: integers and floats plainly, dates as yyyy-MM-dd
// (HH:mm:ss), booleans as 1 and 0.
QString textOfValue(const QVariant& v, DataType type, unsigned int typeOid);
// Field names given as one text, separated by ';' or ','.
QStringList splitNames(const QString& names);
// Variable names as the data set keeps them: upper case, no colon.
QString normalisedName(QString name);

}  // namespace oxa::db
