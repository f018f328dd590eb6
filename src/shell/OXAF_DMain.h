#pragma once
// The main data module: the program's two database sessions (the main session and the list
// session), the logon, the meta controller with its GUI controller, module version control, the
// explorer's directory controller, the post office, the settings register and the main session's
// database services. It is the application object (OXA_Application.h) and the viewer registry.
// The class is in OXAF_DMain_Imp.h.

#include <functional>

namespace oxa {

namespace db {
class Session;
}
class TOXA_MetaController;
class TOxaDirectoryObject;
class TOXAFdmMain;

// The running program's data module; null before its module started and after it ended.
TOXAFdmMain* FdmMain();

// Makes the data module, starts the viewer registry with it and runs its start-up routine
// (logon, version check, roles, list session, model, explorer root, query plug-ins, viewer
// connections). Ends the program (EOxaProgramEnd) when the logon is cancelled (code 0). A logon
// given on the command line or by a restart that fails is said on the error output and to the
// user, who may log on in the logon dialog; cancelled, or with no screen to show it on, the program
// ends with code 1.
void InitOXAF_DMain();
// Lets go of the registry's host, then frees the data module (its sessions log off).
void FinalizeOXAF_DMain();

// Starts the logon the command line gives (the "u" switch) on a thread of its own, so that the
// server has checked it by the time the data module logs on (db/LogOnAhead.h): called as the
// program starts, before its first window. Nothing when the command line gives no logon, names a
// database the logon would refuse, or a restart hands the logon over.
void StartLogOnAhead(const QStringList& arguments);

// Makes the explorer's root directory over the meta controller and the list session. Registered by
// the module of the saved lists; without one the explorer keeps its empty root.
using TOxaExplorerRootMaker =
    std::function<TOxaDirectoryObject*(TOXA_MetaController* metaController, db::Session* listSession)>;
void SetExplorerRootMaker(TOxaExplorerRootMaker maker);

}  // namespace oxa
