/*
 * Builds the texts of the framework's general errors and throws them. None of these functions
 * returns, so callers need no code after them. The texts use CR LF between their parts, and the
 * abort carries no text from here.
 */
#include "OXA_Basis.h"

#include <QtCore/QFileInfo>

namespace oxa {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

void RaiseInternalError(const QString& message, const QString& where) {
  QString text = QStringLiteral("Intern feil: ") + kCrLf + kCrLf + message + kCrLf + kCrLf +
                 QStringLiteral("Vennligst kontakt support dersom dette er uventet.");
  // The place is added only when given; an empty one leaves the message ending with the support
  // line.
  if (!where.isEmpty()) text += kCrLf + QStringLiteral("Problemet oppstod i: ") + where;
  throw Exception(text);
}

void RaiseNotCompletelyImplemented(const QString& className, const QString& methodName) {
  throw Exception(QStringLiteral("The following class is not completely implemented: ") + className + kCrLf +
                  kCrLf +
                  QStringLiteral("The following method must be overriden to make the class function as expected:") +
                  kCrLf + methodName + kCrLf + kCrLf + QStringLiteral("This is a bug!") + kCrLf + kCrLf +
                  QStringLiteral("Contact support!"));
}

void RaiseNotImplementedYet(const QString& feature) {
  throw Exception(QStringLiteral("Beklager, denne funksjonen er ikke implementert ennå:") + kCrLf + kCrLf +
                  feature + kCrLf + kCrLf + QStringLiteral("Dersom det ser ut som om vi har glemt denne ") +
                  QStringLiteral("funksjonen fullstendig, kontakt support!"));
}

void RaiseAbort() { throw EAbort(); }

void RaiseAssertion(const QString& text, const char* file, int line) {
  throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)").arg(text, QFileInfo(QString::fromUtf8(file)).fileName()).arg(line));
}

}  // namespace oxa
