#pragma once
// How values a user typed, or a stored query holds, reach generated SQL: always as a quoted literal,
// a checked number or a date literal, never as SQL text. Nothing here depends on session settings
// (date style, decimal sign, standard_conforming_strings).

#include "oxa_search_core_export.h"
#include <QtCore/QString>

namespace oxa {

class TOxaMetaData_Field;

// A string literal: single quotes, inner quotes doubled; with a backslash in the value the escape
// form E'...' with backslashes doubled. NUL characters, which no text column can hold, are dropped.
OXA_SEARCH_CORE_EXPORT QString OxaSQLString(const QString& value);
// " ESCAPE ''" when the LIKE pattern holds a backslash, so that only % and _ are special, as users
// of the program have always typed them; else empty.
QString OxaSQLLikeEscape(const QString& pattern);

// A number typed with a point or a decimal comma (1,5), an optional sign and no exponent; answers
// false for anything else. The SQL text uses the point.
bool OxaParseSQLNumber(const QString& text, QString& sql);
// A date as users type it (01.01.2001, 1.1.2001, 2001-01-01, optionally with a time hh:mm or
// hh:mm:ss); the SQL text is DATE 'yyyy-mm-dd' or TIMESTAMP 'yyyy-mm-dd hh:mm:ss'.
bool OxaParseSQLDate(const QString& text, QString& sql);

// The value as the field's type compares it: dates as date literals, numbers as checked numbers,
// everything else as a string literal. A value that is no date or number for such a field raises
// the plain error "Ugyldig dato: ..." or "Ugyldig tall: ...".
OXA_SEARCH_CORE_EXPORT QString OxaSQLValueForField(TOxaMetaData_Field* field, const QString& value);

bool OxaIsNumberField(TOxaMetaData_Field* field);
bool OxaIsDateField(TOxaMetaData_Field* field);

}  // namespace oxa
