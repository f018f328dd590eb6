#pragma once
// The framework basics every module uses: the internal error, preconditions, the silent abort.

#include "Exception.h"

#include <QtCore/QString>

namespace oxa {

// Raises the general error "Intern feil: ..." with the message and, when given, where it happened
// (by convention "Class.Routine").
[[noreturn]] void RaiseInternalError(const QString& message, const QString& where = {});

// What an operation a subclass must provide raises when it was not provided.
[[noreturn]] void RaiseNotCompletelyImplemented(const QString& className, const QString& methodName);

// Raises the general error saying the feature is not there yet.
[[noreturn]] void RaiseNotImplementedYet(const QString& feature);

// Raises the silent abort ("Operasjon avbrutt.").
[[noreturn]] void RaiseAbort();

// Fails a precondition: raises EAssertionFailed with "<text> (<file>, line <n>)".
[[noreturn]] void RaiseAssertion(const QString& text, const char* file, int line);

}  // namespace oxa

// A precondition, always evaluated. OXA_ASSERT(cond) uses the text "Assertion failure".
#define OXA_ASSERT_MSG(cond, text)                                   \
  do {                                                               \
    if (!(cond)) ::oxa::RaiseAssertion((text), __FILE__, __LINE__);  \
  } while (false)
#define OXA_ASSERT(cond) OXA_ASSERT_MSG(cond, QStringLiteral("Assertion failure"))
