#pragma once
// The operation system of a model, as the program reaches it: the model's operations through its
// contracts (IOxaOperationSystem, IOxaOperations in OXA_MetaData.h), the endings of the menu
// entries that offer an operation, and the module's start and end. The classes behind the
// contracts are in OXA_MetaData_Operations_Imp.h.

#include "oxa_foundation_gui_export.h"
#include <QtCore/QString>

namespace oxa {

// The menu captions' endings of an operation that may also run on all rows.
inline const QString kMarkedRowsSuffix = QStringLiteral("  (Markerte rader)");
inline const QString kAllRowsSuffix = QStringLiteral("  (Alle rader)");

// Registers the model's maker of its operation system and starts the confirmation list.
OXA_FOUNDATION_GUI_EXPORT void InitOXA_MetaData_Operations();
OXA_FOUNDATION_GUI_EXPORT void FinalizeOXA_MetaData_Operations();

}  // namespace oxa
