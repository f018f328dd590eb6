/*
 * Keeps UTF-8 bytes beside the text, so what() has nothing to convert.
 */
#include "Exception.h"

namespace oxa {

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EAbort::EAbort() : Exception(QStringLiteral("Operasjon avbrutt.")) {}

}  // namespace oxa
