#include "ErrorRoutine.h"

#include "Exception.h"

#include <QtCore/QtGlobal>

namespace oxa {

namespace {
// Kept in a function so that a routine set while libraries are still being loaded finds it.
ErrorRoutine& errorRoutine() {
  static ErrorRoutine routine;
  return routine;
}
}  // namespace

void SetErrorRoutine(ErrorRoutine routine) { errorRoutine() = std::move(routine); }

void ReportError(const std::exception& error) {
  if (const ErrorRoutine& routine = errorRoutine()) {
    routine(error);
    return;
  }
  if (dynamic_cast<const EAbort*>(&error)) return;
  qWarning("%s", error.what());
}

}  // namespace oxa
