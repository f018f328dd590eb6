#pragma once
// Types shared by the session, queries and data sets of the database access layer.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace oxa::db {

// The value kinds a bind variable or result column can have.
enum class DataType {
  Unknown,
  Text,
  Integer,
  Float,
  Date,          // a date with time of day, like the server's DATE of old
  Clob,          // long text, read whole or as a stream
  Blob,          // bytes, read whole or as a stream
  IntegerArray,  // a list of integers, bound as one array value
  Boolean,
  TextArray,  // a list of texts, bound as one array value; a value of it is a QStringList
};

enum class Direction { In, Out, InOut };

QString dataTypeName(DataType t);

}  // namespace oxa::db
