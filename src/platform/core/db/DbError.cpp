/*
 * Turns a PostgreSQL failure into an exception that carries Norwegian words for the user and a
 * numeric code for the program. The server's diagnostics take two separate paths from the
 * SQLSTATE: one picks a sentence, filled in from the column, message and detail, and the other
 * picks the code. The sentence comes first and the server's own text follows it; a state without a
 * sentence shows the server's text alone. A caller can pass a label lookup so that fields appear
 * under the names in its window. Names without a label are shown in upper case.
 */
#include "db/DbError.h"
#include "db/DbTypes.h"

#include <QtCore/QRegularExpression>

namespace oxa::db {

// An explicit code wins; 0 means none was given, and the code then follows from the SQLSTATE, so
// "23505" alone gives UniqueViolation.
DbError::DbError(const QString& message, const QString& sqlState, int code)
    : oxa::Exception(message), m_sqlState(sqlState), m_code(code != 0 ? code : codeForSqlState(sqlState)) {}

DbError::DbError(const ServerDiagnostics& server) : DbError(textFor(server), server) {}

// The caller's message replaces the composed text, while the diagnostics are kept whole and the
// code still comes from their SQLSTATE.
DbError::DbError(const QString& message, const ServerDiagnostics& server)
    : oxa::Exception(message),
      m_server(server),
      m_sqlState(server.sqlState),
      m_code(codeForSqlState(server.sqlState)) {}

namespace {

// Column and table names as the program shows them everywhere else: unquoted names in upper case.
QString shown(const QString& name) { return name.toUpper(); }

// A column as the user knows it: by the caller's label, else by its name.
QString columnShown(QString column, const DbError::LabelOf& labelOf) {
  // A quoted name loses its quotes before the lookup, so labelOf gets the bare column name. The
  // size test keeps a lone quote character from counting as both the opening and the closing one.
  if (column.size() > 1 && column.startsWith(u'"') && column.endsWith(u'"')) column = column.mid(1, column.size() - 2);
  if (labelOf) {
    const QString label = labelOf(column);
    if (!label.isEmpty()) return label;
  }
  return shown(column);
}

QString columnsShown(const QString& list, const DbError::LabelOf& labelOf) {
  QStringList names = list.split(QStringLiteral(", "));
  for (QString& n : names) n = columnShown(n, labelOf);
  return names.join(QStringLiteral(", "));
}

// The key a constraint's detail names: "Key (a, b)=(1, x) already exists." and its kin.
struct KeyInDetail {
  // The columns are already in display form, the values stand as the server wrote them, and rest
  // is what follows the values, where a foreign key detail names the other table.
  QString columns, values, rest;
  bool several = false;
};
// On false the key is left untouched, so callers must test the result before they read it.
bool keyInDetail(const QString& detail, const DbError::LabelOf& labelOf, KeyInDetail* key) {
  // "Key (a, b)=(1, x) already exists." splits into "a, b", "1, x" and "already exists.". The
  // columns stop at the first ")=(", while the values run to the last ") ", so a value with
  // parentheses of its own stays whole. The dot also matches line breaks, because a value may
  // contain them.
  static const QRegularExpression re(QStringLiteral(R"(^Key \((.+?)\)=\((.*)\) (.*)$)"),
                                     QRegularExpression::DotMatchesEverythingOption);
  // Only a key of plain columns: one of expressions says nothing a user knows by name.
  static const QRegularExpression columns(QStringLiteral(R"re(^(\w+|"[^"]+")(, (\w+|"[^"]+"))*$)re"));
  const QRegularExpressionMatch m = re.match(detail);
  if (!m.hasMatch() || !columns.match(m.captured(1)).hasMatch()) return false;
  key->columns = columnsShown(m.captured(1), labelOf);
  key->values = m.captured(2);
  key->rest = m.captured(3);
  // Counted on the server's list and not on the display text, where a label with a comma in it
  // would look like two columns.
  key->several = m.captured(1).contains(QStringLiteral(", "));
  return true;
}

// A table named in a detail: '... in table "sted".'
QString tableInDetail(const QString& rest) {
  static const QRegularExpression re(QStringLiteral(R"re(table "([^"]+)")re"));
  const QRegularExpressionMatch m = re.match(rest);
  return m.hasMatch() ? shown(m.captured(1)) : QString();
}

// "feltet TITTEL (tabellen TING)"; a field named by its label needs no table: the caller's
// window shows it.
QString fieldAndTable(const ServerDiagnostics& s, const DbError::LabelOf& labelOf) {
  // The lookup is optional, and calling an empty one would throw, hence the test first.
  const QString label = labelOf ? labelOf(s.column) : QString();
  if (!label.isEmpty()) return QStringLiteral("feltet ") + label;
  QString words = QStringLiteral("feltet ") + shown(s.column);
  if (!s.table.isEmpty()) words += QStringLiteral(" (tabellen ") + shown(s.table) + u')';
  return words;
}

bool connectionState(const QString& s) { return s.startsWith(u"08") || s == u"57P01" || s == u"57P02"; }

}  // namespace

// Gives an empty string for a state without words, which textFor relies on. The sentences have no
// final full stop, since textFor adds it.
QString DbError::wordsFor(const ServerDiagnostics& server, const LabelOf& labelOf) {
  const bool named = !server.column.isEmpty();
  const QString& s = server.sqlState;
  const QString& message = server.message;
  if (s == u"57014") {
    // The server uses the same state for a timeout and a cancel request, so only the message text
    // tells them apart.
    if (message.contains(QLatin1String("statement timeout")))
      return QStringLiteral("Spørringen ble avbrutt fordi den tok for lang tid");
    return QStringLiteral("Spørringen ble avbrutt av brukeren");
  }
  if (s == u"55P03") return QStringLiteral("Dataene er låst av en annen bruker; prøv igjen senere");
  if (s == u"57P01") return QStringLiteral("Forbindelsen til databasen er brutt: databasen avsluttet den");
  if (s == u"57P02") return QStringLiteral("Forbindelsen til databasen er brutt: databasetjeneren stoppet uventet");
  if (s == u"57P03") return QStringLiteral("Databasen tar ikke imot forbindelser nå (den starter eller stopper)");
  // The states with words of their own have returned above, so what gets here is class 08, such as
  // 08006.
  if (connectionState(s)) return QStringLiteral("Forbindelsen til databasen er brutt");
  if (s == u"23502") {
    if (!named) return QStringLiteral("Et felt som må ha en verdi, er tomt");
    QString words = fieldAndTable(server, labelOf);
    // The phrase now opens the sentence: "feltet TITTEL" becomes "Feltet TITTEL må ha en verdi".
    words[0] = words[0].toUpper();
    return words + QStringLiteral(" må ha en verdi");
  }
  if (s == u"22001") {
    // Takes the limit from the type in the message: "character varying(40)" gives 40. Without a
    // match the capture is empty, and the sentence leaves the number out.
    static const QRegularExpression limitRe(QStringLiteral(R"(\((\d+)\))"));
    const QRegularExpressionMatch m = limitRe.match(message);
    const QString limit = m.captured(1);
    if (named && !limit.isEmpty())
      return QStringLiteral("Verdien i %1 er for lang: feltet har plass til %2 tegn")
          .arg(fieldAndTable(server, labelOf), limit);
    if (!limit.isEmpty()) return QStringLiteral("En verdi er for lang: feltet har plass til %1 tegn").arg(limit);
    return QStringLiteral("En verdi er for lang for feltet den står i");
  }
  if (s == u"23505") {
    KeyInDetail key;
    // Both texts go into a single arg call, which fills the places in one pass. With chained
    // calls, a value containing "%2" would have the column name put inside it.
    if (keyInDetail(server.detail, labelOf, &key))
      return key.several ? QStringLiteral("Verdiene «%1» i feltene %2 finnes allerede i en annen post")
                               .arg(key.values, key.columns)
                         : QStringLiteral("Verdien «%1» i feltet %2 finnes allerede i en annen post")
                               .arg(key.values, key.columns);
    return QStringLiteral("Verdien finnes allerede i en annen post");
  }
  if (s == u"23503") {
    KeyInDetail key;
    const bool keyed = keyInDetail(server.detail, labelOf, &key);
    // Searched only in the text after the key, so that a value is not taken for the table name.
    const QString table = keyed ? tableInDetail(key.rest) : QString();
    // One state covers both sides of a foreign key: a row that others still point to, and a value
    // that points to nothing. The detail or the start of the message shows which it is.
    if (server.detail.contains(QLatin1String("is still referenced")) ||
        message.startsWith(QLatin1String("update or delete"))) {
      if (table.isEmpty())
        return QStringLiteral("Posten kan ikke slettes eller endres fordi andre poster viser til den");
      return QStringLiteral("Posten kan ikke slettes eller endres fordi tabellen %1 viser til den").arg(table);
    }
    if (keyed && !table.isEmpty())
      return QStringLiteral("Verdien «%1» i %2 %3 viser til noe som ikke finnes i tabellen %4")
          .arg(key.values, key.several ? QStringLiteral("feltene") : QStringLiteral("feltet"), key.columns, table);
    return QStringLiteral("Verdien viser til noe som ikke finnes");
  }
  if (s == u"23514") {
    if (named) return QStringLiteral("Verdien i %1 er ikke tillatt").arg(fieldAndTable(server, labelOf));
    return QStringLiteral("Verdien er ikke tillatt i feltet");
  }
  if (s == u"22003") return QStringLiteral("Tallet er for stort for feltet");
  if (s == u"22P02" || s == u"22007" || s == u"22008") return QStringLiteral("Verdien passer ikke i feltet");
  if (s == u"22012") return QStringLiteral("Divisjon med null");
  if (s == u"40P01")
    return QStringLiteral(
        "Databasen avbrøt operasjonen fordi den og en annen brukers arbeid ventet på hverandre; prøv igjen");
  if (s == u"40001")
    return QStringLiteral(
        "Databasen avbrøt operasjonen fordi en annen bruker endret de samme dataene samtidig; prøv igjen");
  if (s == u"42501") return QStringLiteral("Du har ikke rettigheter til dette i databasen");
  if (s == u"53100") return QStringLiteral("Databasen har ikke mer plass på disken");
  if (s == u"53200") return QStringLiteral("Databasen har ikke nok minne");
  if (s == u"53300") return QStringLiteral("Databasen tar ikke imot flere forbindelser nå");
  return {};
}

QString DbError::serverText(const ServerDiagnostics& server) {
  return server.detail.isEmpty() ? server.message : server.message + u'\n' + server.detail;
}

QString DbError::textFor(const ServerDiagnostics& server) {
  const QString words = wordsFor(server);
  // With words the result is the sentence, a full stop, a blank line and then the server's text.
  return words.isEmpty() ? serverText(server) : words + QStringLiteral(".\n\n") + serverText(server);
}

int DbError::codeForSqlState(const QString& s) {
  if (s == u"23505") return ErrorCode::UniqueViolation;
  if (s == u"23502") return ErrorCode::NotNullViolation;
  if (s == u"P0002") return ErrorCode::NoDataFound;  // NO_DATA_FOUND raised in PL/pgSQL
  if (s == u"57014") return ErrorCode::Cancelled;
  if (s == u"55P03") return ErrorCode::LockNotAvailable;
  // 57P03, a server that is starting or stopping, has its own sentence in wordsFor but shares the
  // code of a lost connection.
  if (s.startsWith(u"08") || s == u"57P01" || s == u"57P02" || s == u"57P03") return ErrorCode::ConnectionLost;
  // 0 stands for no particular code; such an error is told apart by its SQLSTATE.
  return 0;
}

QString dataTypeName(DataType t) {
  switch (t) {
    case DataType::Unknown: return QStringLiteral("unknown");
    case DataType::Text: return QStringLiteral("text");
    case DataType::Integer: return QStringLiteral("integer");
    case DataType::Float: return QStringLiteral("float");
    case DataType::Date: return QStringLiteral("date");
    case DataType::Clob: return QStringLiteral("clob");
    case DataType::Blob: return QStringLiteral("blob");
    case DataType::IntegerArray: return QStringLiteral("integer array");
    case DataType::TextArray: return QStringLiteral("text array");
    case DataType::Boolean: return QStringLiteral("boolean");
  }
  // Reached only by a value that none of the cases names.
  return {};
}

}  // namespace oxa::db
