/*
 * Writes dates and times in the form shown to the user and reads such text back, trying the
 * longest form first.
 */
#include "DisplayFormats.h"

namespace oxa {

namespace {
const QString kDateForm = QStringLiteral("dd.MM.yyyy");
const QString kDateTimeForm = QStringLiteral("dd.MM.yyyy HH:mm:ss");
}  // namespace

QString DisplayDateForm() { return kDateForm; }

QString DisplayDate(const QDate& date) { return date.isValid() ? date.toString(kDateForm) : QString(); }

QString DisplayDateTime(const QDateTime& time) {
  if (!time.isValid()) return {};
  if (time.time() == QTime(0, 0)) return DisplayDate(time.date());
  return time.toString(kDateTimeForm);
}

QDateTime ParseDisplayDateTime(const QString& text) {
  const QString t = text.trimmed();
  QDateTime d = QDateTime::fromString(t, kDateTimeForm);
  if (!d.isValid()) d = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm"));
  if (!d.isValid()) {
    // A date alone becomes midnight of that day, which DisplayDateTime shows as the date alone
    // again.
    const QDate date = QDate::fromString(t, kDateForm);
    if (date.isValid()) d = QDateTime(date, QTime(0, 0));
  }
  return d;
}

}  // namespace oxa
