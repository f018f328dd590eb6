#pragma once
// The names the program writes into SQL unquoted: table, field, schema, sequence and alias names
// of the metadata model, and the few names callers hand to the statement builders. Only a plain
// name may shape a statement; anything else could end it or start another.

#include "oxa_foundation_core_export.h"
#include <QtCore/QStringView>

namespace oxa {

// A letter or "_", then letters, digits, "_" and "$" (ASCII), at most 63 bytes: the longest name
// the server keeps, which cuts a longer one short.
OXA_FOUNDATION_CORE_EXPORT bool IsPlainSqlName(QStringView name);
// One to maxParts plain names separated by dots ("schema.table", "alias.field").
OXA_FOUNDATION_CORE_EXPORT bool IsQualifiedSqlName(QStringView name, int maxParts = 2);

}  // namespace oxa
