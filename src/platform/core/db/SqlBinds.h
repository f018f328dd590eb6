#pragma once
// Named bind variables (:name) in SQL text, turned into PostgreSQL's positional parameters.

#include "oxa_platform_core_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace oxa::db {

struct ParsedSql {
  QByteArray text;    // the SQL with every :name replaced by $n, UTF-8
  QStringList names;  // upper-cased bind names; names[n-1] belongs to $n
};

// Finds :name outside string literals, quoted identifiers, dollar quotes and comments; `::` casts
// and `:=` are left alone. Names are case-insensitive and a name used twice is one parameter.
OXA_PLATFORM_CORE_EXPORT ParsedSql parseNamedBinds(const QString& sql);

}  // namespace oxa::db
