#pragma once
// The main window: the MDI frame of the program with its menus, tool bars, navigator, task bar
// of open windows and status bar, and the main routine that creates it once start-up is done and
// runs the program until it closes. The class is in OXAF_FMain_Imp.h.

#include <QtCore/QString>

#include <functional>
#include <memory>

class QMainWindow;
class QWidget;

namespace oxa {

namespace db {
class Session;
}
class IOxaDBServices;
class IOxa_DBregister;
class TOXA_MetaController;
class TOxaModuleVersionControl;
class TOxaDirectoryController;

// What the main window works with, handed over by the start-up. The meta controller must be
// active; the rest may be missing (their commands are then not offered).
struct TOxaMainWindowContext {
  TOXA_MetaController* MetaController = nullptr;
  // The main session's services; the meta controller's when missing.
  std::shared_ptr<IOxaDBServices> DBServices;
  // The session of catalogues and lists.
  db::Session* ListSession = nullptr;
  // The explorer's directory controller; without it no explorer window is offered.
  TOxaDirectoryController* DirectoryController = nullptr;
  // The module administration's version control.
  TOxaModuleVersionControl* ModuleVersionControl = nullptr;
  // Clears the table-to-viewer connections once every window is closed.
  std::function<void()> UnRegisterViewers;
  // Fills the navigator and opens explorer objects; set by the explorer once it is there.
  std::function<void(QMainWindow* mainWindow)> InitializeNavigator;
  // The settings register of the window's layout; when missing, one on a session of its own is
  // made from the meta controller's database services.
  std::shared_ptr<IOxa_DBregister> Settings;
  QString ApplicationTitle = QStringLiteral("OXA samlingsforvaltning");
};

// Creates the main window (not shown).
QMainWindow* CreateMainWindow(const TOxaMainWindowContext& context);

// Opens the explorer object named by its path from the explorer's root ("Datakilder/Eksempel/Ting")
// as a double-click in the explorer does: a directory in the explorer window, anything else by its
// default operation. A path that names nothing raises "Fann ikkje «...» i utforskaren".
void OpenExplorerPath(QMainWindow* mainWindow, const QString& path);

// Brings every search window of the main window to show its rows and its focused object at once:
// a window that has not searched blanks its form and searches ("Blank søk", "Utfør søk"), takes
// the display mode with the table and the object together (its "Visningsmodus" button) and shows
// the focused row's object (as a double-click on the row does). Calls done once every window is
// through, also when a search failed or ran out of time.
void ShowFocusedObjects(QMainWindow* mainWindow, const std::function<void()>& done);

// One line on what the main window shows: "hovudvindauge: vist; tittel=...; bruker=...;
// vindauge=<the children's captions, "|" between>; navigator=<the groups' captions>;
// maksimert=ja|nei; rader=<search window>=<rows found>|...; visar=<search window>=<the start of
// the text its viewer shows>|...; navigatorinnhald=<the entries of the first navigator group>".
QString DescribeMainWindow(QMainWindow* mainWindow);

// The main routine: creates the main window with the caption (the application title when empty),
// names the sessions in the database, shows the window and runs the event loop until it closes;
// answers the loop's exit code.
int MainRoutine(const TOxaMainWindowContext& context, const QString& caption = {});

}  // namespace oxa
