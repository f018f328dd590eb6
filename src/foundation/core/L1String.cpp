/*
 * Helpers for comparing, splitting, converting and cutting text, and for reading or writing a
 * whole file. They share no state, so the order of calls is free. Case is treated in two ways:
 * SameTextCI folds A to Z alone, while EndsWithText and CaseFolded also cover letters beyond
 * ASCII.
 */
#include "L1String.h"

#include "Exception.h"

#include <QtCore/QFile>

namespace oxa::L1String {

bool EndsWithText(const QString& text, const QString& suffix) {
  if (suffix.size() > text.size()) return false;
  return text.endsWith(suffix, Qt::CaseInsensitive);
}

// " 12a3" gives "12"; "-5" gives an empty text, since a sign is no digit.
QString LeadingDigits(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].unicode() <= u' ') ++i;
  const int start = i;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  return text.mid(start, i - start);
}

QString LoadFileToString(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  return QString::fromUtf8(file.readAll());
}

void SaveStringToFile(const QString& text, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

int SplitString(QStringList& list, const QString& text, QChar separator) {
  list.clear();
  int start = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      list.append(text.mid(start, i - start));
      start = i + 1;
    }
  }
  // With ";" as separator, "a;;b" gives "a", "" and "b", while "a;" gives just "a".
  const QString rest = text.mid(start);
  if (!rest.trimmed().isEmpty()) list.append(rest);
  return int(list.size());
}

bool SplitAtFirst(const QString& text, const QString& charSet, QString& before, QString& after) {
  for (int i = 0; i < text.size(); ++i) {
    if (charSet.contains(text[i])) {
      // before is assigned while text is still needed for after, so the two must not be the same
      // string.
      before = text.left(i);
      after = text.mid(i + 1);
      return true;
    }
  }
  before = text;
  after.clear();
  return false;
}

// The text is not trimmed, so " YES" fails. A false answer means something only when ok is true.
bool TryStrToBool(const QString& text, bool& ok) {
  ok = true;
  const QString t = text.toUpper();
  if (t == u"YES" || t == u"TRUE" || t == u"1") return true;
  if (t == u"NO" || t == u"FALSE" || t == u"0") return false;
  ok = false;
  return false;
}

bool StrToBool(const QString& text) {
  bool ok = false;
  const bool value = TryStrToBool(text, ok);
  if (!ok) throw Exception(QStringLiteral("Couldn't cast ") + text + QStringLiteral(" to boolean."));
  return value;
}

bool SameTextCI(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  // Adding 32 turns an ASCII capital into its small letter; "Å" and "å" stay different.
  auto fold = [](QChar c) { return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c; };
  for (int i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

QString CaseFolded(const QString& text) {
  const qsizetype size = text.size();
  const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
  // Looks for the first capital before allocating anything.
  qsizetype first = 0;
  for (; first < size; ++first) {
    const char16_t c = from[first];
    if (c >= 0x80) return text.toCaseFolded();
    if (c >= u'A' && c <= u'Z') break;
  }
  // Already folded: the same text, shared.
  if (first == size) return text;
  QString folded(size, Qt::Uninitialized);
  char16_t* to = reinterpret_cast<char16_t*>(folded.data());
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = from[i];
    // The first scan stopped at a capital, so what follows it is checked only here; the
    // half-filled copy is dropped.
    if (c >= 0x80) return text.toCaseFolded();
    to[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  }
  return folded;
}

QString IncludeTrailingBackslash(const QString& text) { return text.endsWith(u'\\') ? text : text + u'\\'; }

// Only a space starts a new word: "anne-marie OLSEN" becomes "Anne-marie Olsen".
QString CapitalizeWords(const QString& text) {
  QString result = text.toLower();
  for (int i = 0; i < result.size(); ++i)
    if (i == 0 || result[i - 1] == u' ') result[i] = result[i].toUpper();
  return result;
}

// An index below 1 counts as 1; "abcd" from 3 gives "cd".
QString CopyFrom(const QString& text, int index) { return text.mid(std::max(index, 1) - 1); }

QString CopyBefore(const QString& text, const QString& substring) {
  // An empty substring occurs nowhere, as the callers count it.
  const int at = substring.isEmpty() ? -1 : int(text.indexOf(substring));
  return at < 0 ? text : text.left(at);
}

// QString::right answers the whole text for a negative count, hence the guard.
QString RightStr(const QString& text, int count) { return count <= 0 ? QString() : text.right(count); }

}  // namespace oxa::L1String
