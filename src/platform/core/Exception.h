#pragma once
// The program's general error: every error it raises derives from this one base, carrying the text
// the user is shown. The silent abort derives from it too; top-level handlers swallow that one.

#include "oxa_platform_core_export.h"
#include <QtCore/QString>
#include <exception>

namespace oxa {

class OXA_PLATFORM_CORE_EXPORT Exception : public std::exception {
 public:
  explicit Exception(QString message);
  const QString& message() const { return m_message; }
  const char* what() const noexcept override { return m_utf8.constData(); }

 private:
  QString m_message;
  QByteArray m_utf8;
};

// Ends the current user action without a message ("Operasjon avbrutt.").
class OXA_PLATFORM_CORE_EXPORT EAbort : public Exception {
 public:
  EAbort();
};

// A failed precondition: "<text> (<file>, line <n>)".
class EAssertionFailed : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace oxa
