/*
 * Scans the SQL once from left to right and rewrites bind names to numbered parameters. At each
 * position one branch recognises what starts there, copies it whole or replaces it, and moves the
 * index past it, so a colon inside a copied span is not taken for a bind. For example, "select :a,
 * :B, :A" becomes "select $1, $2, $1" with names A and B.
 */
#include "db/SqlBinds.h"

namespace oxa::db {

namespace {
bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
}  // namespace

ParsedSql parseNamedBinds(const QString& sql) {
  ParsedSql out;
  QString result;
  result.reserve(sql.size() + 8);
  const qsizetype n = sql.size();
  qsizetype i = 0;
  // Appends the source from i up to end and moves i there, so text and index stay in step.
  auto copyUntil = [&](qsizetype end) {
    result += QStringView(sql).mid(i, end - i);
    i = end;
  };
  while (i < n) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      // Literal or quoted identifier; a doubled quote stays inside.
      qsizetype j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      copyUntil(std::min(j, n));
      continue;
    }
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      qsizetype j = sql.indexOf(u'\n', i);
      // The newline itself is left for the next pass; a comment without one runs to the end of the
      // text.
      copyUntil(j < 0 ? n : j);
      continue;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
      copyUntil(j < 0 ? n : j + 2);
      continue;
    }
    if (c == u'$') {
      // Dollar quote $tag$ ... $tag$; a bare $1 is a positional parameter and passes unchanged.
      qsizetype j = i + 1;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
      // An empty tag ($$) is accepted, but a tag may not begin with a digit, so $1$ does not open
      // a quote.
      if (j < n && sql[j] == u'$' && !(j > i + 1 && sql[i + 1].isDigit())) {
        const QString tag = sql.mid(i, j - i + 1);
        qsizetype end = sql.indexOf(tag, j + 1);
        copyUntil(end < 0 ? n : end + tag.size());
        continue;
      }
      copyUntil(j);
      continue;
    }
    if (c == u':') {
      if (i + 1 < n && (sql[i + 1] == u':' || sql[i + 1] == u'=')) {
        copyUntil(i + 2);
        continue;
      }
      if (i > 0 && sql[i - 1] == u':') {  // second colon of a cast already copied
        copyUntil(i + 1);
        continue;
      }
      if (i + 1 < n && isNameStart(sql[i + 1])) {
        qsizetype j = i + 2;
        while (j < n && isNameChar(sql[j])) ++j;
        const QString name = sql.mid(i + 1, j - i - 1).toUpper();
        qsizetype idx = out.names.indexOf(name);
        if (idx < 0) {
          out.names.append(name);
          idx = out.names.size() - 1;
        }
        // Positions count from 1 while the list counts from 0, hence idx + 1.
        result += u'$' + QString::number(idx + 1);
        i = j;
        continue;
      }
    }
    copyUntil(i + 1);
  }
  out.text = result.toUtf8();
  return out;
}

}  // namespace oxa::db
