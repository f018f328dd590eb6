/*
 * Finds the viewer that shows a table and loads the package, a shared library, that the viewer
 * lives in. Connections tie a table's number to a viewer name and a package name; a lookup asks
 * the connections of that table, which load their packages through the package list when first
 * needed, and the chosen connection then has the package make the viewer.
 * InitializeViewerDefinitions comes first, as both lists and the host are missing without it.
 * Preloading is an optional head start on a thread, which registration waits for. A package that
 * cannot be loaded is reported once by name and not tried again through the list until
 * finalisation clears the record.
 */
#include "OXAF_UViewerDefinitions_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Application.h"
#include "OXA_DynamicLoadViewers.h"
#include "OXA_DynamicModuleVersionControl.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLibrary>
#include <QtCore/QSet>

#include <cstdio>
#include <thread>

namespace oxa {

namespace {

IOXAApplication* g_host = nullptr;
std::unique_ptr<TOxaTableViewerConnectionList> g_connections;
std::unique_ptr<TOxaLoadablePackageList> g_packages;
bool g_staticRegistered = false;
TOxaPackageReportSink g_reportSink;
// Packages reported in this run: each is reported once, and not looked for again.
QSet<QString> g_reported;

// The first message for a name wins, and later ones are dropped. The name is recorded before the
// sink is called, so a sink that leads back here with the same name returns at once. A sink
// replaces both the debug window and stderr.
void report(const QString& name, const QString& message) {
  if (g_reported.contains(name)) return;
  g_reported.insert(name);
  if (g_reportSink) {
    g_reportSink(name, message);
    return;
  }
  DebugWindow().Warning(message);
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Both paths are resolved through links before they are compared, and a path that does not exist
// gives false. With the folder /opt/oxa, /opt/oxa/A.so passes, /opt/oxa/sub/A.so does not, and
// neither does a link /opt/oxa/B.so that leads to /usr/lib/B.so, whose real folder is /usr/lib.
bool isInsideFolder(const QString& path, const QString& folder) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || canonicalFolder.isEmpty()) return false;
  return QFileInfo(canonical).absolutePath() == canonicalFolder;
}

// The files of the package folder by their names in upper case.
QHash<QString, QString> packageFiles() {
  // The key keeps the extension: OXAFotoark1.so is found under OXAFOTOARK1.SO.
  QHash<QString, QString> files;
  for (const QFileInfo& file : QDir(OxaPackageDirectory()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
    if (const QString key = file.fileName().toUpper(); !files.contains(key))  // the first of a name
      files.insert(key, file.absoluteFilePath());
  return files;
}

// The file in the package folder whose name in upper case is the key; empty when none.
QString findPackageFile(const QString& key) { return packageFiles().value(key); }

// The known packages' libraries opened ahead (see PreloadStaticPackages). The thread alone uses
// the libraries until it is joined; a program that ends by another way than its end of run waits
// for it as it ends (before the libraries' list goes).
std::vector<std::unique_ptr<QLibrary>> g_preloaded;
// Destroying a std::thread that is still joinable ends the program, hence the wait in the
// destructor. g_preload is declared after g_preloaded and is therefore destroyed before it.
// await() does nothing when no thread was started or it is already joined, so it can be called
// repeatedly.
struct Preload {
  std::thread thread;
  ~Preload() { await(); }
  void await() {
    if (thread.joinable()) thread.join();
  }
} g_preload;

void awaitPreloadedPackages() { g_preload.await(); }

}  // namespace

// ---- Module ------------------------------------------------------------------------------------------

void InitializeViewerDefinitions(IOXAApplication* host) {
  DebugWindow().Print(QStringLiteral("Kjører InitializeViewerDefinitions"));
  // The host must be in place before a package is loaded: Load asserts it and hands it to the
  // package's register procedure.
  g_host = host;
  g_connections = std::make_unique<TOxaTableViewerConnectionList>();
  g_packages = std::make_unique<TOxaLoadablePackageList>();
}

void InitOXAF_UViewerDefinitions() { DebugWindow().Print(QStringLiteral("Initaliserer OXAF_UViewerDefinitions")); }

void FinalizeOXAF_UViewerDefinitions() {
  const QString mark = QStringLiteral("finalization OXAF_UViewerDefinitions");
  DebugWindow().Print(mark);
  g_connections.reset();
  // Cleared before the pointer is reset, so that code run while packages unregister can still
  // reach the list through OxaLoadablePackageList(). The host, too, is let go after the packages.
  if (g_packages) g_packages->Clear();
  g_packages.reset();
  g_host = nullptr;
  g_staticRegistered = false;
  // After a new initialisation, packages that failed before are tried and reported again. The
  // report sink is kept.
  g_reported.clear();
}

TOxaTableViewerConnectionList* OxaTableViewerConnectionList() { return g_connections.get(); }
TOxaLoadablePackageList* OxaLoadablePackageList() { return g_packages.get(); }
IOXAApplication* ViewerDefinitionsHost() { return g_host; }
bool StaticPackagesRegistered() { return g_staticRegistered; }

// An empty sink brings back the debug window and stderr.
void SetPackageReportSink(TOxaPackageReportSink sink) { g_reportSink = std::move(sink); }

// Packages lie beside the program file. Load also uses this folder as the limit for what it
// accepts.
QString OxaPackageDirectory() { return QCoreApplication::applicationDirPath(); }

const QStringList& OxaKnownPackageFiles() {
  // Three register themselves first; the sixteen others follow in the order of their registration.
  static const QStringList files = {
      QStringLiteral("OXAFellesViewer.so"),
      QStringLiteral("OXATranslationPackage.so"),
      QStringLiteral("OXASystemSakPackage.so"),
      QStringLiteral("OXAFelles_Mediagrupper.so"),
      QStringLiteral("OXAWEKINFO.so"),
      QStringLiteral("OXAFotoark1.so"),
      QStringLiteral("OXAKirkesamlingen.so"),
      QStringLiteral("OXABygdesamlingen.so"),
      QStringLiteral("OXATEKSTILSAMLINGEN.so"),
      QStringLiteral("OXAENKELETNOGRAFI.so"),
      QStringLiteral("OXATOPARK.so"),
      QStringLiteral("OXATOPARK2.so"),
      QStringLiteral("OXAMuseumSystemSakPackage.so"),
      QStringLiteral("OXAOdontologi.so"),
      QStringLiteral("OXAARKIV.so"),
      QStringLiteral("OXAKunsthistorie.so"),
      QStringLiteral("OXAKunsthistoriePerson.so"),
      QStringLiteral("OXAKunstsamling.so"),
      QStringLiteral("OXAHISTKUNSTSKU.so"),
  };
  return files;
}

void PreloadStaticPackages() {
  // A thread from an earlier call may still be walking g_preloaded, which is extended below, and
  // assigning to a thread that is still joinable would end the program.
  awaitPreloadedPackages();
  const QString folder = OxaPackageDirectory();
  const QHash<QString, QString> files = packageFiles();
  for (const QString& file : OxaKnownPackageFiles()) {
    const QString path = files.value(file.toUpper());
    // The same files the registration will load, checked as it checks them.
    if (path.isEmpty() || !isInsideFolder(path, folder)) continue;
    g_preloaded.push_back(std::make_unique<QLibrary>(QFileInfo(path).canonicalFilePath()));
  }
  if (g_preloaded.empty()) return;
  // The list is complete before the thread starts and is left alone until the thread is joined.
  g_preload.thread = std::thread([libraries = &g_preloaded] {
    // A library that fails to open here fails again where it is registered, which tells why.
    for (const auto& library : *libraries) library->load();
  });
}

void ReleasePreloadedPackages() {
  // The thread must be done first, since clearing destroys the QLibrary objects it works on.
  // Destroying a QLibrary does not unload its library.
  awaitPreloadedPackages();
  // The libraries stay mapped: the registration's own handles, or nothing, keep them.
  g_preloaded.clear();
}

void RegisterStaticPackages() {
  OXA_ASSERT(g_packages && g_host);
  awaitPreloadedPackages();
  // Set before the first package is loaded, so the flag tells that registration has begun, not
  // that every package was taken. Code called by a package while it registers already sees it as
  // true.
  g_staticRegistered = true;
  // One listing of the folder serves the whole loop; without it FindOrLoad would read the folder
  // again for each package.
  const QHash<QString, QString> files = packageFiles();
  for (const QString& file : OxaKnownPackageFiles()) {
    const QString key = file.toUpper();
    if (g_packages->FindByName(key) >= 0) continue;
    // Packages of later versions of the program need not be here; only those present are taken.
    if (!files.contains(key)) continue;
    // Absent packages were skipped above and so are not reported here. A connection that names one
    // later does get it reported.
    g_packages->FindOrLoad(key, &files);
  }
}

// Registers the package just long enough to read its viewer names. An empty result may mean that
// the file did not load, that it has no register procedure, or that the package gave no names. A
// missing host throws, but not until the file has proved to have the register procedure, so other
// files give an empty result even without a host.
QString ReadPackageViewerNames(const QString& filePath, IOXAApplication* host) {
  QLibrary library(QFileInfo(filePath).absoluteFilePath());
  if (!library.load()) return {};
  auto reg = reinterpret_cast<TOxaRegisterPackageProc>(library.resolve(OxaRegisterPackageEntry));
  if (!reg) return {};
  if (!host)
    throw Exception(QStringLiteral("Kan ikke lese framvisarane i pakken [%1] uten programmets applikasjonsobjekt")
                        .arg(QFileInfo(filePath).fileName()));
  QString names;
  {
    // The inner block ends the hold on the package object before the unregister procedure is
    // called.
    std::shared_ptr<IOXADynamicLoadPackage> package;
    reg(host, &package);
    if (package) package->GetViewerNames(names);
  }
  // Nothing but the package's own library holds the package object now, unless the program's
  // package list does.
  if (auto unreg = reinterpret_cast<TOxaUnRegisterPackageProc>(library.resolve(OxaUnRegisterPackageEntry))) unreg();
  return names;
}

// ---- TOxaLoadablePackage -----------------------------------------------------------------------------

std::unique_ptr<TOxaLoadablePackage> TOxaLoadablePackage::CreateStatic(std::shared_ptr<IOXADynamicLoadPackage> package,
                                                                       const QString& fileName) {
  // For a package object that already exists. With m_package set, GetPackage returns it without
  // loading a file. The name is put in upper case because FindByName compares exactly.
  std::unique_ptr<TOxaLoadablePackage> p(new TOxaLoadablePackage);
  p->m_package = std::move(package);
  p->m_moduleFileName = fileName;
  p->m_name = fileName.toUpper();
  DebugWindow().Print(QStringLiteral("Oppretter pakke"));
  return p;
}

// Nothing is opened here; the first GetPackage loads the file. The name is the last part of the
// path in upper case: /opt/oxa/OXAWEKINFO.so becomes OXAWEKINFO.SO.
std::unique_ptr<TOxaLoadablePackage> TOxaLoadablePackage::CreateFromFile(const QString& filePath) {
  std::unique_ptr<TOxaLoadablePackage> p(new TOxaLoadablePackage);
  p->m_moduleFileName = filePath;
  p->m_name = QFileInfo(filePath).fileName().toUpper();
  return p;
}

TOxaLoadablePackage::~TOxaLoadablePackage() {
  // This hold is dropped first, so that it does not itself count as a use of the package when the
  // unregister procedure is asked.
  m_package.reset();
  // The library stays mapped for the rest of the run even when it lets go of its package object:
  // frames it made may still be shown, and their code must stay where it is.
  if (m_unregister) {
    // An exception that left the destructor would end the program, so it becomes a warning.
    try {
      // A viewer of the package still shown keeps it; the package's own end checks it again.
      if (!m_unregister())
        DebugWindow().Print(QStringLiteral("Pakken [%1] er framleis i bruk av ein framvisar").arg(m_name));
    } catch (const std::exception& e) {
      DebugWindow().Warning(
          QStringLiteral("Kan ikke avinstallere pakke [%1]: %2").arg(m_name, QString::fromUtf8(e.what())));
    }
  }
}

// Loads at the first call and passes on what Load throws. After a failure m_package is still
// empty, so another call tries again.
std::shared_ptr<IOXADynamicLoadPackage> TOxaLoadablePackage::GetPackage() {
  if (!m_package) Load();
  return m_package;
}

// Works on local variables and sets the members at the very end, so a failure at any step leaves
// the object as it was, unloaded. Both procedures are looked up before the package is registered,
// so that a package without a way to unregister is refused before its code is asked for an object.
void TOxaLoadablePackage::Load() {
  OXA_ASSERT(g_host);
  DebugWindow().Print(QStringLiteral("Laster pakke: ") + m_moduleFileName);
  const QString cannotLoad = QStringLiteral("Kan ikke laste pakke [%1]").arg(m_moduleFileName);
  // Only a file of the package folder itself, also when reached through a link.
  if (!isInsideFolder(m_moduleFileName, OxaPackageDirectory())) throw Exception(cannotLoad);
  auto library = std::make_unique<QLibrary>(QFileInfo(m_moduleFileName).canonicalFilePath());
  if (!library->load()) throw Exception(cannotLoad + QStringLiteral(": ") + library->errorString());
  const auto missing = [this](const char* entry) {
    return Exception(
        QStringLiteral("Kan ikke finne prosedyre [%1] i pakke [%2]").arg(QString::fromLatin1(entry), m_moduleFileName));
  };
  auto reg = reinterpret_cast<TOxaRegisterPackageProc>(library->resolve(OxaRegisterPackageEntry));
  if (!reg) throw missing(OxaRegisterPackageEntry);
  auto unreg = reinterpret_cast<TOxaUnRegisterPackageProc>(library->resolve(OxaUnRegisterPackageEntry));
  if (!unreg) throw missing(OxaUnRegisterPackageEntry);
  std::shared_ptr<IOXADynamicLoadPackage> package;
  reg(g_host, &package);
  if (!package) throw Exception(cannotLoad);
  m_library = std::move(library);
  m_register = reg;
  m_unregister = unreg;
  m_package = std::move(package);
}

// ---- TOxaLoadablePackageList -------------------------------------------------------------------------

void TOxaLoadablePackageList::Add(std::unique_ptr<TOxaLoadablePackage> package) {
  OXA_ASSERT(package);
  m_items.push_back(std::move(package));
}

// Compares exactly, case included. Packages made by CreateStatic or CreateFromFile carry
// upper-case names, so the name asked for must be in upper case too. Gives -1 when none matches;
// with duplicates the first added is found.
int TOxaLoadablePackageList::FindByName(const QString& name) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->Name() == name) return int(i);
  return -1;
}

// Takes packages from the end, so those added last go first and the shared ones registered at the
// start go last.
void TOxaLoadablePackageList::Clear() {
  while (!m_items.empty()) m_items.pop_back();
}

// Gives the listed package, or loads it and adds it, or gives null after a report. The folder
// listing, when given, must have upper-case keys; without one the folder is read for this call. A
// name reported before gives null at once, without touching the disk.
TOxaLoadablePackage* TOxaLoadablePackageList::FindOrLoad(const QString& name, const QHash<QString, QString>* folder) {
  const int index = FindByName(name);
  if (index >= 0) return Item(index);
  if (name.isEmpty() || g_reported.contains(name)) return nullptr;
  if (!IsBareFileName(name)) {
    report(name, QStringLiteral("Pakken [%1] ligger ikke i programmets pakkekatalog og blir ikke lastet").arg(name));
    return nullptr;
  }
  const QString file = folder ? folder->value(name) : findPackageFile(name);
  if (file.isEmpty()) {
    report(name,
           QStringLiteral("Fant ikke pakken [%1] i programmets pakkekatalog (%2)").arg(name, OxaPackageDirectory()));
    return nullptr;
  }
  auto package = TOxaLoadablePackage::CreateFromFile(file);
  try {
    package->GetPackage();
  } catch (const std::exception& e) {
    report(name, QString::fromUtf8(e.what()));
    return nullptr;
  }
  // Added once its package object exists, so a failed load leaves no entry in the list.
  m_items.push_back(std::move(package));
  return m_items.back().get();
}

// ---- TOxaTableViewerConnection -----------------------------------------------------------------------

TOxaTableViewerConnection::TOxaTableViewerConnection(int priority, const QString& packageName,
                                                     const QString& viewerName, int tableID,
                                                     const QString& packageFilter)
    : m_tableID(tableID) {
  // An empty filter lets every package through; otherwise the names must match, whatever their
  // case. With the filter OXAARKIV.SO, a connection to OXATOPARK.SO keeps its table number but no
  // package name. HasViewer is then false and lookups pass it by, while HasConnectionsFor still
  // counts it.
  if (packageFilter.isEmpty() || packageName.compare(packageFilter, Qt::CaseInsensitive) == 0) {
    m_viewerName = viewerName;
    m_packageName = packageName;
    m_priority = priority;
  }
}

// May load the package as a side effect. A package that cannot be loaded gives false, as does one
// that lacks the viewer.
bool TOxaTableViewerConnection::HasViewer() {
  if (m_packageName.isEmpty() || !g_packages) return false;
  TOxaLoadablePackage* package = g_packages->FindOrLoad(m_packageName);
  if (!package) return false;
  if (package->GetPackage()->HasViewer(m_viewerName)) return true;
  DebugWindow().Print(QStringLiteral("Kan ikkje finne viewer [") + m_viewerName + QStringLiteral("] i pakken [") +
                      m_packageName + QStringLiteral("]"));
  return false;
}

IOXAObjectViewer* TOxaTableViewerConnection::CreateViewer(QObject* owner, TOXA_MetaController* metaController,
                                                          int tableID) {
  if (!g_packages) return nullptr;
  // Looks among the loaded packages and does not load one itself, so HasViewer must have succeeded
  // first, as it has for a connection from FindConnection. Otherwise the result is null.
  const int index = g_packages->FindByName(m_packageName);
  if (index < 0) return nullptr;
  // The table number is the caller's argument, not the connection's own m_tableID. The data is
  // shared, so a viewer can hold on to it after this call.
  auto data = std::make_shared<TOxaLoadablePackageViewerData>(metaController, tableID, owner);
  IOXAObjectViewer* viewer = nullptr;
  g_packages->Item(index)->GetPackage()->CreateViewer(m_viewerName, data, viewer);
  return viewer;
}

// ---- TOxaTableViewerConnectionList -------------------------------------------------------------------

void TOxaTableViewerConnectionList::Add(std::unique_ptr<TOxaTableViewerConnection> connection) {
  OXA_ASSERT(connection);
  m_items.push_back(std::move(connection));
}

// Compares table numbers and loads nothing, so true does not promise that a viewer can be made.
bool TOxaTableViewerConnectionList::HasConnectionsFor(int tableID) const {
  for (const auto& c : m_items)
    if (c->TableID() == tableID) return true;
  return false;
}

// The lowest priority number wins, and the first added wins a tie: usable connections with 20, 10
// and 10 give index 1. The table number is tested before HasViewer, so packages of other tables
// are not loaded, but each package connected to this table is tried even after a good match.
int TOxaTableViewerConnectionList::FindBest(int tableID) {
  int best = -1;
  for (size_t i = 0; i < m_items.size(); ++i) {
    TOxaTableViewerConnection* c = m_items[i].get();
    if (c->TableID() != tableID || !c->HasViewer()) continue;
    if (best < 0 || c->Priority() < m_items[size_t(best)]->Priority()) best = int(i);
  }
  return best;
}

// Chooses as FindBest does among connections with this viewer name, whatever its case. The name is
// compared before HasViewer, so a package is not loaded for a viewer nobody asked for.
int TOxaTableViewerConnectionList::FindByViewerName(int tableID, const QString& viewerName) {
  int best = -1;
  for (size_t i = 0; i < m_items.size(); ++i) {
    TOxaTableViewerConnection* c = m_items[i].get();
    if (c->TableID() != tableID || c->ViewerName().compare(viewerName, Qt::CaseInsensitive) != 0 || !c->HasViewer())
      continue;
    if (best < 0 || c->Priority() < m_items[size_t(best)]->Priority()) best = int(i);
  }
  return best;
}

// An empty viewer name means the best viewer for the table. A named viewer that is not available
// gives null and does not fall back to the best one. The list keeps ownership of the connection
// returned.
TOxaTableViewerConnection* TOxaTableViewerConnectionList::FindConnection(int tableID, const QString& viewerName) {
  const int index = viewerName.isEmpty() ? FindBest(tableID) : FindByViewerName(tableID, viewerName);
  return index < 0 ? nullptr : Item(index);
}

}  // namespace oxa
