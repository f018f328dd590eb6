/*
 * Turns typed or stored values into SQL literal text. OxaSQLValueForField chooses the path by
 * field type: date and number fields go through the parsers, which rebuild the text from the parts
 * they recognised, and a failed parse becomes an exception; values for other fields are quoted by
 * OxaSQLString. The parsers write their sql argument only on success and otherwise answer false.
 */
#include "OXA_QuerySQLValues.h"

#include "Exception.h"
#include "OXA_MetaDataModel.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

namespace oxa {

QString OxaSQLString(const QString& value) {
  // The value O'Hara becomes 'O''Hara', and a\b becomes E'a\\b'.
  const bool escapeForm = value.contains(QLatin1Char('\\'));
  QString result;
  result.reserve(value.size() + 4);
  if (escapeForm) result += QLatin1Char('E');
  result += QLatin1Char('\'');
  for (const QChar c : value) {
    if (c.unicode() == 0) continue;
    if (c == QLatin1Char('\'')) result += QLatin1Char('\'');
    else if (escapeForm && c == QLatin1Char('\\')) result += QLatin1Char('\\');
    result += c;
  }
  result += QLatin1Char('\'');
  return result;
}

QString OxaSQLLikeEscape(const QString& pattern) {
  return pattern.contains(QLatin1Char('\\')) ? QStringLiteral(" ESCAPE ''") : QString();
}

bool OxaParseSQLNumber(const QString& text, QString& sql) {
  static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$"));
  const auto match = number.match(text.trimmed());
  if (!match.hasMatch()) return false;
  // The sign is captured apart from the digits so that the fill-in zero lands behind it: "-,5"
  // becomes "-0.5", "5," becomes "5", and a plus sign is dropped.
  QString digits = match.captured(2);
  digits.replace(QLatin1Char(','), QLatin1Char('.'));
  if (digits.startsWith(QLatin1Char('.'))) digits.prepend(QLatin1Char('0'));
  if (digits.endsWith(QLatin1Char('.'))) digits.chop(1);
  sql = match.captured(1) == QLatin1String("-") ? QLatin1Char('-') + digits : digits;
  return true;
}

bool OxaParseSQLDate(const QString& text, QString& sql) {
  const QString t = text.trimmed();
  static const QStringList dateFormats = {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-M-d")};
  static const QStringList timeFormats = {QStringLiteral("H:m:s"), QStringLiteral("H:m")};
  for (const auto& df : dateFormats) {
    const QDate date = QDate::fromString(t, df);
    if (date.isValid()) {
      sql = QStringLiteral("DATE '%1'").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
      return true;
    }
    // fromString must match the whole text, so a date followed by a time fails above and is tried
    // here: "1.2.2001 7:5" becomes TIMESTAMP '2001-02-01 07:05:00'.
    for (const auto& tf : timeFormats) {
      const QDateTime stamp = QDateTime::fromString(t, df + QLatin1Char(' ') + tf);
      if (stamp.isValid()) {
        sql = QStringLiteral("TIMESTAMP '%1'").arg(stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return true;
      }
    }
  }
  return false;
}

bool OxaIsNumberField(TOxaMetaData_Field* field) {
  const TFieldType type = field->GetFieldType();
  return type == ftFloat || type == ftInteger;
}

bool OxaIsDateField(TOxaMetaData_Field* field) { return field->GetFieldType() == ftDate; }

QString OxaSQLValueForField(TOxaMetaData_Field* field, const QString& value) {
  QString sql;
  if (OxaIsDateField(field)) {
    if (!OxaParseSQLDate(value, sql)) throw Exception(QStringLiteral("Ugyldig dato: %1").arg(value));
    return sql;
  }
  if (OxaIsNumberField(field)) {
    if (!OxaParseSQLNumber(value, sql)) throw Exception(QStringLiteral("Ugyldig tall: %1").arg(value));
    return sql;
  }
  return OxaSQLString(value);
}

}  // namespace oxa
