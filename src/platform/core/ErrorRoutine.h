#pragma once
// The program's error routine: where an error goes that reached an edge it must not cross (a slot
// or a model's callback; Qt's event loop must never see an exception thrown through it). The
// program sets its own, which shows the error to the user; until then the text goes to the log.

#include "oxa_platform_core_export.h"
#include <exception>
#include <functional>

namespace oxa {

using ErrorRoutine = std::function<void(const std::exception&)>;
OXA_PLATFORM_CORE_EXPORT void SetErrorRoutine(ErrorRoutine routine);
// Hands the error to the routine; the silent abort goes nowhere when no routine is set.
OXA_PLATFORM_CORE_EXPORT void ReportError(const std::exception& error);

}  // namespace oxa
