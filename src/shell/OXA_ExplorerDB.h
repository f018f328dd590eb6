#pragma once
// The explorer's database objects: the explorer root with the searchable tables ("Datakilder"),
// the catalogues of saved lists ("Utvalg") and the tools ("Verktøy"); catalogues, saved lists and
// shortcuts, report objects; and the filters of the explorer's open and save dialogs.
//
// Catalogues and lists are read and written on the list session through lister__pakke, whose
// routines decide what the logon user may do: a refused write reaches the caller as the server's
// message. Each writing operation commits its own change on the list session.

#include "OXA_Explorer.h"
#include "OXA_ObjectLists.h"

#include <QtCore/QString>

#include <memory>

namespace oxa {

namespace db {
class Session;
}
class TOXA_MetaController;
class TOxaDirectoryObject;
class TOxaDirectoryContentObject;
class TOxaMetaData_Table;

// Operation ids of the database objects.
inline const QString OxaExplorerMenuCreateDirectory = QStringLiteral("OxaExplorerMenuCreateDirectory");
inline const QString OxaExplorerMenuCreateNewList = QStringLiteral("OxaExplorerMenuCreateNewList");
inline const QString OxaExplorerMenuAddToList = QStringLiteral("OxaExplorerMenuAddToList");
inline const QString OxaExplorerMenuBrowseTableObjects = QStringLiteral("OxaExplorerMenuBrowseTableObjects");
inline const QString OxaExplorerMetaDataOperationPrefix = QStringLiteral("OxaExplorerMetaDataOperation_");
inline const QString OxaExplorerSetDBPassword = QStringLiteral("OxaExplorerSetDBPassword");
inline const QString OxaExplorerOpenSQLWindow = QStringLiteral("OxaExplorerOpenSQLWindow");
inline const QString OxaExplorerReportPrintPreview = QStringLiteral("OxaExplorerReportPrintPreview");
inline const QString OxaExplorerReportPrint = QStringLiteral("OxaExplorerReportPrint");

// The explorer root of the program: "Datakilder", "Utvalg" and "Verktøy" under a root named after
// the application. The caller owns it (usually a directory controller, through SetRoot).
TOxaDirectoryObject* CreateExplorerRoot(TOXA_MetaController* controller, db::Session* listSession,
                                        const QString& title);

// The saved list a node stands for (a list object, or a shortcut to a list, resolved), as the
// shared list interface; null for any other node.
std::shared_ptr<IOxaDBList> ListOfNode(TOxaDirectoryContentObject* node);

// What opening a node does: a searchable table or a search-form shortcut opens a search window
// on its table, a list or list shortcut a list window (always a new one; newWindow is for callers
// that keep windows), a catalogue shortcut answers the catalogue to show. Anything else: null
// and nothing happens.
TOxaDirectoryObject* OpenExplorerObject(TOxaDirectoryContentObject* node, bool newWindow);

// Opens a window on the saved list; the window keeps the list as long as it shows it, and carries
// the list's id in the property OxaShownListIDProperty. Lists that mix tables are refused.
inline constexpr const char* OxaShownListIDProperty = "OxaShownListID";
QObject* ShowListWindow(TOXA_MetaController* controller, std::shared_ptr<IOxaDBList> list);

}  // namespace oxa
