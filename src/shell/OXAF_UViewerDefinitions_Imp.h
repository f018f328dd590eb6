#pragma once
// The viewer registry's classes: the table-to-viewer connections and the loaded packages.

#include "OXAF_UViewerDefinitions.h"
#include "OXA_DynamicLoadViewers.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>
#include <vector>

class QLibrary;

namespace oxa {

class TOXA_MetaController;
class TOxaLoadablePackageList;

// One loaded package: its library (none for a package object handed over directly) and its
// package object, keyed by its file name in upper case.
class TOxaLoadablePackage {
 public:
  // A package whose package object exists already (no library of its own to load).
  static std::unique_ptr<TOxaLoadablePackage> CreateStatic(std::shared_ptr<IOXADynamicLoadPackage> package,
                                                           const QString& fileName);
  // A package to load from its file in the package folder on first use.
  static std::unique_ptr<TOxaLoadablePackage> CreateFromFile(const QString& filePath);
  // Lets go of the package object, then asks the library to let go of its own.
  ~TOxaLoadablePackage();

  QString Name() const { return m_name; }
  QString ModuleFileName() const { return m_moduleFileName; }
  bool IsLoadedFromFile() const { return m_library != nullptr; }
  // The package object; loads the library first when there is none ("Kan ikke laste pakke [%s]",
  // "Kan ikke finne prosedyre [%s] i pakke [%s]").
  std::shared_ptr<IOXADynamicLoadPackage> GetPackage();

 private:
  TOxaLoadablePackage() = default;
  void Load();

  QString m_name;
  QString m_moduleFileName;
  std::shared_ptr<IOXADynamicLoadPackage> m_package;
  std::unique_ptr<QLibrary> m_library;
  TOxaRegisterPackageProc m_register = nullptr;
  TOxaUnRegisterPackageProc m_unregister = nullptr;
};

class TOxaLoadablePackageList {
 public:
  void Add(std::unique_ptr<TOxaLoadablePackage> package);
  // Exact comparison with the stored upper-case name; -1 when absent.
  int FindByName(const QString& name) const;
  TOxaLoadablePackage* Item(int index) const { return m_items[size_t(index)].get(); }
  int Count() const { return int(m_items.size()); }
  // Lets go of the packages, last added first.
  void Clear();
  // The package of that name: the listed one, else the one found in the package folder, loaded
  // and listed now; null (reported once) when it is missing, outside the folder or fails to load.
  // folder: the package folder's files by their names in upper case, when the caller has listed
  // them already; otherwise the folder is listed for this one name.
  TOxaLoadablePackage* FindOrLoad(const QString& name, const QHash<QString, QString>* folder = nullptr);

 private:
  std::vector<std::unique_ptr<TOxaLoadablePackage>> m_items;
};

// One row of app__tabell_viewer.
class TOxaTableViewerConnection {
 public:
  // With a package filter (the "p" switch), the viewer, package and priority are taken only for
  // rows of that package (any case); other rows stay unusable.
  TOxaTableViewerConnection(int priority, const QString& packageName, const QString& viewerName, int tableID,
                            const QString& packageFilter = {});
  int TableID() const { return m_tableID; }
  QString ViewerName() const { return m_viewerName; }
  QString PackageName() const { return m_packageName; }
  int Priority() const { return m_priority; }
  // The package is listed (or found and loaded now) and has a viewer class of the name.
  bool HasViewer();
  // The viewer from the package; null when the package is not listed.
  IOXAObjectViewer* CreateViewer(QObject* owner, TOXA_MetaController* metaController, int tableID);

 private:
  int m_tableID;
  QString m_viewerName;
  QString m_packageName;
  int m_priority = -1;
};

class TOxaTableViewerConnectionList {
 public:
  void Add(std::unique_ptr<TOxaTableViewerConnection> connection);
  int Count() const { return int(m_items.size()); }
  TOxaTableViewerConnection* Item(int index) const { return m_items[size_t(index)].get(); }
  void Clear() { m_items.clear(); }
  bool HasConnectionsFor(int tableID) const;
  // The usable connection of the table with the smallest priority (the first of equals); -1.
  int FindBest(int tableID);
  // The same among the connections of that viewer (any case).
  int FindByViewerName(int tableID, const QString& viewerName);
  // FindByViewerName with a viewer name, else FindBest; null when none.
  TOxaTableViewerConnection* FindConnection(int tableID, const QString& viewerName);

 private:
  std::vector<std::unique_ptr<TOxaTableViewerConnection>> m_items;
};

// The module's lists; null outside InitializeViewerDefinitions..FinalizeOXAF_UViewerDefinitions.
TOxaTableViewerConnectionList* OxaTableViewerConnectionList();
TOxaLoadablePackageList* OxaLoadablePackageList();
// The host kept by InitializeViewerDefinitions.
IOXAApplication* ViewerDefinitionsHost();
// Whether the start-up registration of the packages has run in this run.
bool StaticPackagesRegistered();

}  // namespace oxa
