// A small package as the program loads them at run time: a shared library of its own that links the
// foundation and registers itself through the foundation's registries when told to.
#include "OXA_Application.h"
#include "OXA_Basis.h"
#include "OXA_MetaController.h"

#include <QtCore/QtGlobal>

namespace {
oxa::TOxaHandlerId g_idleHandler = 0;
int g_idleCalls = 0;
}  // namespace

extern "C" Q_DECL_EXPORT void RegisterPackage() {
  g_idleHandler = oxa::GetApplication()->GetEventHandlers()->AddIdleHandler([](QObject*, bool& done) {
    ++g_idleCalls;
    done = true;
  });
}

extern "C" Q_DECL_EXPORT void UnRegisterPackage() {
  oxa::GetApplication()->GetEventHandlers()->RemoveIdleHandler(g_idleHandler);
  g_idleHandler = 0;
}

// What the package sees of the process-wide state, for the host to compare with its own.
extern "C" Q_DECL_EXPORT const void* PackageApplication() { return oxa::GetApplication().get(); }
extern "C" Q_DECL_EXPORT const void* PackageWaitManager() { return oxa::TOxaWaitManager::Instance(); }
extern "C" Q_DECL_EXPORT const void* PackageMetaController() { return oxa::GlobalMetaController(); }
extern "C" Q_DECL_EXPORT int PackageIdleCalls() { return g_idleCalls; }
