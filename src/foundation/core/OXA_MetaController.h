#pragma once
// The meta controller: loads and holds the metadata model of one application, hands out its
// database services and table icons, and is where every part asks to browse a table, show one
// object, show a saved list or merge rows. It opens no window itself: browse and list requests go
// on to the GUI controller, and from there to the standard browse implementation that the
// search-and-browse module registers at start-up.

#include "oxa_foundation_core_export.h"
#include "OXA_Basis.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace oxa {

namespace db {
class DataSet;
class Session;
}  // namespace db

class IOXAMetaData;
class IOXADatabaseConnection;
class IOxaDBList;
class TOxaMetaData_Table;
class TOxaImageListImages;
class TdmOxaMetadata;
class TOXAGUIController;
class TOXA_MetaController;
class IOxaMetaData_FieldLayoutManager;

using TOxaNewRecordEvent = std::function<void(db::DataSet* dataSet)>;

class IOxaBrowseTableArguments {
 public:
  virtual ~IOxaBrowseTableArguments() = default;
  virtual TOxaMetaData_Table* GetTable() = 0;
  virtual std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() = 0;
  virtual void SetBrowser(const std::shared_ptr<IOXAObjectViewerBrowser>& browser) = 0;
  virtual TOxaNewRecordEvent GetOnNewRecord() = 0;
  virtual void SetOnNewRecord(const TOxaNewRecordEvent& handler) = 0;
  virtual void SetDBServices(const std::shared_ptr<IOxaDBServices>& services) = 0;
  virtual std::shared_ptr<IOxaDBServices> GetDBServices() = 0;
};

class OXA_FOUNDATION_CORE_EXPORT TOxaBrowseTableArguments final : public IOxaBrowseTableArguments {
 public:
  TOxaBrowseTableArguments(TOxaMetaData_Table* table, std::shared_ptr<IOxaDBServices> services);
  TOxaMetaData_Table* GetTable() override { return m_table; }
  std::shared_ptr<IOXAObjectViewerBrowser> GetBrowser() override { return m_browser; }
  void SetBrowser(const std::shared_ptr<IOXAObjectViewerBrowser>& browser) override { m_browser = browser; }
  TOxaNewRecordEvent GetOnNewRecord() override { return m_onNewRecord; }
  void SetOnNewRecord(const TOxaNewRecordEvent& handler) override { m_onNewRecord = handler; }
  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services) override { m_services = services; }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }

 private:
  TOxaMetaData_Table* m_table;
  std::shared_ptr<IOXAObjectViewerBrowser> m_browser;
  TOxaNewRecordEvent m_onNewRecord;
  std::shared_ptr<IOxaDBServices> m_services;
};

// What the search-and-browse module offers the GUI controller.
class IOxaStandardBrowseImplementation {
 public:
  virtual ~IOxaStandardBrowseImplementation() = default;
  virtual void BrowseTable(TOXA_MetaController* controller, const std::shared_ptr<IOxaBrowseTableArguments>& args) = 0;
  virtual void ShowList(TOXA_MetaController* controller, IOxaDBList* list) = 0;
};

// The most recently constructed meta controller; null once it is destroyed.
OXA_FOUNDATION_CORE_EXPORT TOXA_MetaController* GlobalMetaController();
// Set by the search-and-browse module at start-up, cleared at its and this module's end.
OXA_FOUNDATION_CORE_EXPORT std::shared_ptr<IOxaStandardBrowseImplementation>& StandardBrowseImplementation();
OXA_FOUNDATION_CORE_EXPORT void FinalizeOXA_MetaController();

class OXA_FOUNDATION_CORE_EXPORT TOXAGUIController : public QObject {
  Q_OBJECT
 public:
  explicit TOXAGUIController(QObject* owner = nullptr) : QObject(owner) {}
  TOXA_MetaController* MetaController = nullptr;

  virtual void BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args) = 0;
  virtual void ShowList(IOxaDBList* list) = 0;
  // The base makes no viewer.
  virtual IOXAObjectViewer* CreateViewer(TOxaMetaData_Table* table, TObjectViewerState state);
  void CheckMetaController();
};

class OXA_FOUNDATION_CORE_EXPORT TOXA_MetaController : public QObject {
  Q_OBJECT
 public:
  explicit TOXA_MetaController(QObject* owner = nullptr);
  ~TOXA_MetaController() override;

  int ApplicationID = 0;
  QStringList SessionInitializationStatements;
  QPointer<TOXAGUIController> GUIController;

  bool GetActive() const { return m_active; }
  void SetActive(bool value);

  virtual std::shared_ptr<IOxaMetaData_FieldLayoutManager> GetFieldLayoutManager();
  virtual std::shared_ptr<IOxaMetaData_FieldLayoutManager> CreateFieldLayoutManager() = 0;
  virtual void InitMetaDataModule(TdmOxaMetadata* module) = 0;
  virtual void InternalActivate() {}
  virtual std::shared_ptr<IOxaDBServices> GetDBServices();
  virtual void Open() { SetActive(true); }
  virtual void BrowseObject(TOxaMetaData_Table* table, const QString& objectID,
                            std::shared_ptr<IOXAObjectViewerArgument> argument);
  virtual void RunSessionInitializationStatements(db::Session* session) = 0;
  virtual db::DataSet* GetOpenDatasetFor(TOxaMetaData_Table* table, bool ownedByApplication);
  virtual void ExecuteMergeEntities(const std::shared_ptr<IOxaDBServices>& services, int tableID,
                                    const QStringList& keys, const QString& destination);
  virtual void AssignSessionTo(db::DataSet* dataSet) = 0;
  virtual void ExecuteSQL(const QString& sql);

  std::shared_ptr<IOXAMetaData> GetMetaData() const { return m_model; }
  void LoadMetaData(const std::shared_ptr<IOXADatabaseConnection>& connection);
  std::shared_ptr<IOXADatabaseConnection> GetDatabaseConnection();
  void CheckGUIController();
  void BrowseTable(const std::shared_ptr<IOxaBrowseTableArguments>& args);
  void BrowseTableByName(const QString& tableName, const QString& schemaName);
  std::shared_ptr<IOXAObjectViewerBrowser> BrowseTableAndGetBrowser(TOxaMetaData_Table* table);
  void ShowList(IOxaDBList* list);
  TOxaImageListImages* GetSmallTableImages();
  TOxaImageListImages* GetLargeTableImages();
  TOxaImageListImages* GetImageList() { return GetSmallTableImages(); }

 protected:
  virtual QString ClassName() const { return QStringLiteral("TOXA_MetaController"); }

 private:
  void EnsureImageLists();

  TOxaImageListImages* m_smallImages = nullptr;
  TOxaImageListImages* m_largeImages = nullptr;
  std::shared_ptr<IOXAMetaData> m_model;
  std::shared_ptr<IOxaMetaData_FieldLayoutManager> m_layoutManager;
  bool m_active = false;
};

}  // namespace oxa
