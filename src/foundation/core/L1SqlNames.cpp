#include "L1SqlNames.h"

namespace oxa {

namespace {
constexpr qsizetype kMaxNameBytes = 63;  // NAMEDATALEN - 1; the characters allowed are one byte each

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

bool IsPlainSqlName(QStringView name) {
  if (name.isEmpty() || name.size() > kMaxNameBytes || !isLetter(name.front().unicode())) return false;
  for (const QChar c : name)
    if (!isLetter(c.unicode()) && !isDigit(c.unicode()) && c != u'$') return false;
  return true;
}

bool IsQualifiedSqlName(QStringView name, int maxParts) {
  // A name of one part is the common case (every field of a model): no need to look for dots.
  if (maxParts == 1) return IsPlainSqlName(name);
  int parts = 0;
  for (const QStringView part : name.tokenize(u'.'))
    if (++parts > maxParts || !IsPlainSqlName(part)) return false;
  return parts > 0;
}

}  // namespace oxa
