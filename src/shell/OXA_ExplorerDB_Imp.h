#pragma once
// The classes of the explorer's database objects (see OXA_ExplorerDB.h).

#include "OXA_DBList_Imp.h"
#include "OXA_ExplorerDB.h"
#include "OXA_Explorer_Imp.h"

#include <QtCore/QDateTime>

#include <vector>

namespace oxa {

class TOxaMetaData_TableCategory;
class TOxaDBSelectionObject;
class TOxaDBSelectionDirectoryObject;
class TOxaDBSelectionRootDirectoryObject;

// The nodes of a drag of explorer objects, and the table objects of a drag from another window.
std::vector<TOxaDirectoryContentObject*> DraggedExplorerNodes(QObject* source);
// The drag object when it carries table objects with at least one id; else null.
class TOxaTableObjectsDragObject;
TOxaTableObjectsDragObject* TableObjectsDrag(QObject* source);
int CommonTableIdOf(TOxaTableObjectsDragObject* drag);

// The columns "Navn", "Type", "Eier" and, for a writeable catalogue, the menu of its empty area.
class TOxaDBDirectoryContentController : public TOxaDirectoryContentController {
 public:
  TOxaDBDirectoryContentController();
  void SetDirectory(TOxaDirectoryObject* directory) override;
  bool CanEdit(TOxaDirectoryContentObject* node) override;
  void ExecuteOperation(QObject* viewer, TOxaDirectoryOperation* operation) override;

 private:
  void BuildMenu();
  bool m_menuBuilt = false;
};

// An operation with a number (a table id, an operation's internal id).
class TOxaNumberedOperation : public TOxaDirectoryOperation {
 public:
  TOxaNumberedOperation(const QString& name, const QString& caption, int number)
      : TOxaDirectoryOperation(name, caption), Number(number) {}
  int Number;
  std::unique_ptr<TOxaDirectoryOperation> Clone() const override;
};
int NumberOf(TOxaDirectoryOperation* operation);

// One catalogue of lister__katalog.
class TOxaDBSelectionDirectoryObject : public TOxaDirectoryObject {
 public:
  TOxaDBSelectionDirectoryObject();
  ~TOxaDBSelectionDirectoryObject() override;

  virtual TOXA_MetaController* GetMetaController();
  virtual db::Session* GetSession();

  bool CanEdit() override { return IsWriteable(); }
  void Rename(const QString& newName) override { SetCatalogueName(newName); }
  bool Delete() override;
  void ExecuteOperation(QObject* sender, TOxaDirectoryOperation* operation) override;
  void DropObjects(QObject* sender, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped) override;
  bool CanAcceptDrop(QObject* source, TShiftState shift) override;
  void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                           TShiftState shift) override;
  bool LoadSubDirectories() override;
  bool LoadContents() override;

  bool IsWriteable();
  int CreateSubCatalogue();
  TOxaDBSelectionObject* CreateNewList(int tableID, const QStringList* ids);
  // A new empty list of the table (0: none) with the given name, made and committed at once; the
  // server's refusal (a catalogue the user may not write, a name it does not take) passes on and
  // leaves nothing made.
  TOxaDBSelectionObject* CreateNamedList(int tableID, const QString& name);
  // Copies the shortcuts of the standard navigator catalogues that this one lacks (all of them
  // for a new navigator; for an existing one those changed since it was, and those of groups the
  // user did not belong to at the last synchronisation).
  void SynchronizeNavigator(bool newNavigator);

  // Setters: stored while loading; otherwise written through lister__pakke and committed.
  void SetLoading(bool loading) { m_loading = loading; }
  bool Loading() const { return m_loading; }
  int CatalogueId() const { return m_id; }
  void SetCatalogueId(int id) { m_id = id; }
  void SetCatalogueName(const QString& name);
  int ParentId() const { return m_parentID; }
  void SetParentId(int parentID);
  QString Owner() const { return m_owner; }
  void SetOwner(const QString& owner);
  int GroupId() const { return m_groupID; }
  void SetGroupId(int groupID);
  int Mode() const { return m_mode; }
  void SetMode(int mode);
  QString CatalogueType() const { return m_type; }
  void SetCatalogueType(const QString& type);
  bool Expanded = false;
  QDateTime Created() const { return m_created; }
  QDateTime Changed() const { return m_changed; }
  void SetCreated(const QDateTime& time);
  void SetChanged(const QDateTime& time);
  TOxaDBSelectionRootDirectoryObject* Root();

 protected:
  // Adds a catalogue object for the row (the columns of lister__katalog) while loading.
  TOxaDBSelectionDirectoryObject* addCatalogueFromRow(const class db::Query& q, int image, int selectedImage);
  void write(const QString& procedure, const QVariant& value);
  int m_id = 0;

 private:
  QString m_catalogueName;
  int m_parentID = 0;
  QString m_owner;
  int m_groupID = 0;
  int m_mode = 0;
  QString m_type;
  QDateTime m_created;
  QDateTime m_changed;
  bool m_loading = false;
  int m_writeable = -1;
};

// "Utvalg": the top of the catalogue tree (id 0); finds catalogues and lists by id and keeps the
// user's special catalogues.
class TOxaDBSelectionRootDirectoryObject : public TOxaDBSelectionDirectoryObject {
 public:
  TOxaDBSelectionRootDirectoryObject();
  TOXA_MetaController* GetMetaController() override { return m_controller; }
  db::Session* GetSession() override { return m_session; }
  void SetMetaController(TOXA_MetaController* controller) { m_controller = controller; }
  void SetSession(db::Session* session) { m_session = session; }
  bool LoadSubDirectories() override;
  bool CanEdit() override { return false; }
  // The root is never deleted; nothing is asked of the database.
  bool Delete() override { return false; }

  TOxaDBSelectionDirectoryObject* FindCatalogue(int id);
  TOxaDBSelectionDirectoryObject* FindUserRootCatalogue();
  TOxaDBSelectionDirectoryObject* GetLastAccessedCatalogue();
  TOxaDBSelectionDirectoryObject* GetNavigatorCatalogue();
  TOxaDBSelectionObject* FindListObject(int listID);

 private:
  TOXA_MetaController* m_controller = nullptr;
  db::Session* m_session = nullptr;
};

// One row of lister__liste in a catalogue: a list or a shortcut.
class TOxaDBSelectionObject : public TOxaDirectoryContentObject {
 public:
  TOxaDBSelectionObject();
  ~TOxaDBSelectionObject() override;

  TOXA_MetaController* GetMetaController();
  db::Session* GetSession();
  TOxaDBSelectionDirectoryObject* Catalogue() const;

  bool CanEdit() override { return GetSession() && IsWriteable(); }
  void Rename(const QString& newName) override { SetListName(newName); }
  void UpdateOperations() override;
  void ExecuteOperation(QObject* sender, TOxaDirectoryOperation* operation) override;
  bool Delete() override;
  bool CanAcceptDrop(QObject* source, TShiftState shift) override;
  void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                           TShiftState shift) override;
  void DropObjects(QObject* sender, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped) override;

  bool IsWriteable();
  // Every error passes on.
  void AddObjects(int tableID, const QStringList& ids, QStringList* added);
  // One transaction step: all leave the list and it commits, or none does.
  void RemoveObjects(int tableID, const QStringList& ids);
  void MarkModified();
  // The shared list interface of this object; calls through it raise once the object is gone.
  std::shared_ptr<IOxaDBList> GetDBList() const { return m_list; }

  // Setters: stored while loading; otherwise written through lister__pakke and committed at once.
  void SetLoading(bool loading) { m_loading = loading; }
  bool Loading() const { return m_loading; }
  int ListId() const { return m_id; }
  void SetListId(int id);
  int CatalogueId() const { return m_catalogueID; }
  void SetCatalogueId(int id);
  QString ListName() const { return m_listName; }
  void SetListName(const QString& name);
  QString Owner() const { return m_owner; }
  void SetOwner(const QString& owner);
  int GroupId() const { return m_groupID; }
  void SetGroupId(int groupID);
  int Mode() const { return m_mode; }
  void SetMode(int mode);
  int TableId() const { return m_tableID; }
  void SetTableId(int tableID);
  QString Query() const { return m_query; }
  void SetQuery(const QString& query);
  QString Comment() const { return m_comment; }
  void SetComment(const QString& comment);
  quint8 Kind() const { return m_kind; }
  QString ShortcutType() const { return m_shortcutType; }
  int ShortcutListId() const { return m_shortcutList; }
  int ShortcutCatalogueId() const { return m_shortcutCatalogue; }
  void SetShortcut(const QString& type, int listID, int catalogueID);
  QDateTime Created() const { return m_created; }
  QDateTime Changed() const { return m_changed; }
  void SetTimes(const QDateTime& created, const QDateTime& changed);
  QString UserData() const { return m_userData; }
  void SetUserData(const QString& data);
  bool IsShortcut() const { return !m_shortcutType.isEmpty(); }
  void UpdateImages();

 private:
  void write(const QString& procedure, const QVariant& value);
  TOxaListsPackage package();

  int m_id = 0;
  int m_catalogueID = 0;
  QString m_listName;
  QString m_owner;
  int m_groupID = 0;
  int m_mode = 0;
  int m_tableID = 0;
  QString m_query;
  QString m_comment;
  quint8 m_kind = 0;
  QString m_shortcutType;
  int m_shortcutList = 0;
  int m_shortcutCatalogue = 0;
  QDateTime m_created;
  QDateTime m_changed;
  QString m_userData;
  bool m_loading = false;
  int m_writeable = -1;
  std::shared_ptr<IOxaDBList> m_list;
};

// The list object as the shared list interface: each call goes to the object, which must still be
// there ("Objektet eksisterer ikke lenger").
class TOxaDBSelectionObjectImp final : public IOxaDBList {
 public:
  explicit TOxaDBSelectionObjectImp(TOxaDBSelectionObject* node) : m_node(node) {}
  void Detach() { m_node = nullptr; }
  QString GetComment() override { return node()->Comment(); }
  int GetListID() override { return node()->ListId(); }
  QString GetName() override { return node()->ListName(); }
  QString GetQueryText() override { return node()->Query(); }
  int GetTableID() override { return node()->TableId(); }
  quint8 GetListKind() override { return node()->Kind(); }
  bool IsWritable() override { return node()->IsWriteable(); }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override;
  QString GetObjectIDsSQLQuery() override;
  void SetQueryText(const QString& text) override { node()->SetQuery(text); }
  void RemoveObjects(int tableID, const QStringList& ids) override { node()->RemoveObjects(tableID, ids); }
  void AddObjects(int tableID, const QStringList& ids, QStringList* added) override {
    node()->AddObjects(tableID, ids, added);
  }

 private:
  TOxaDBSelectionObject* node() const;
  TOxaDBSelectionObject* m_node;
};

// Reads list objects into the catalogue with the SELECT on lister__liste; answers the first made.
TOxaDBSelectionObject* ReadListObjects(TOxaDBSelectionDirectoryObject* catalogue, const QString& sql);
// The shortcut makers: a new row in the catalogue pointing at the target; answer its object.
TOxaDBSelectionObject* CreateCatalogueShortcut(TOxaDBSelectionDirectoryObject* catalogue, int catalogueID,
                                               const QString& name = {});
TOxaDBSelectionObject* CreateListShortcut(TOxaDBSelectionDirectoryObject* catalogue, int listID,
                                          const QString& name = {});
TOxaDBSelectionObject* CreateSearchFormShortcut(TOxaDBSelectionDirectoryObject* catalogue, int tableID,
                                                const QString& name = {});
// The SELECT whose first column is the list's object ids.
QString GetListSelectSQL(TOxaDBSelectionObject* list);

// The explorer root: "Datakilder", "Utvalg", "Verktøy".
class TOxaDBRootDirectoryObject : public TOxaDirectoryObject {
 public:
  TOxaDBRootDirectoryObject(TOXA_MetaController* controller, db::Session* listSession, const QString& title);
  ~TOxaDBRootDirectoryObject() override;
  bool LoadSubDirectories() override;
  bool LoadContents() override { return false; }
  TOXA_MetaController* MetaController() const { return m_controller; }
  db::Session* ListSession() const { return m_session; }

 private:
  TOXA_MetaController* m_controller;
  db::Session* m_session;
  std::unique_ptr<TOxaImageListImages> m_small;
  std::unique_ptr<TOxaImageListImages> m_large;
};

// A category of searchable tables.
class TOxaDBSearchSystemDirectoryObject : public TOxaDirectoryObject {
 public:
  TOxaDBSearchSystemDirectoryObject();
  void SetMetaController(TOXA_MetaController* controller) { m_controller = controller; }
  TOXA_MetaController* GetMetaController();
  void SetCategory(TOxaMetaData_TableCategory* category);
  TOxaMetaData_TableCategory* Category() const { return m_category; }
  bool LoadSubDirectories() override;
  bool LoadContents() override;

 private:
  TOXA_MetaController* m_controller = nullptr;
  TOxaMetaData_TableCategory* m_category = nullptr;
};

// A searchable table.
class TOxaDBSearchSystemDirectoryContentObject : public TOxaDirectoryContentObject {
 public:
  explicit TOxaDBSearchSystemDirectoryContentObject(int tableID);
  int TableId() const { return m_tableID; }
  TOXA_MetaController* GetMetaController();
  bool CanAcceptDrop(QObject* source, TShiftState shift) override;
  void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                           TShiftState shift) override;
  void DropObjects(QObject* sender, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped) override;

 private:
  int m_tableID;
};

class TOxaDBToolsDirectoryObject : public TOxaDirectoryObject {
 public:
  TOxaDBToolsDirectoryObject();
  TOXA_MetaController* MetaController = nullptr;
  bool LoadSubDirectories() override { return true; }
  bool LoadContents() override;
};

class TOxaDBToolsObject : public TOxaDirectoryContentObject {
 public:
  TOxaDBToolsObject(const QString& name, int image, const QString& operation);
};

// A report kept in a catalogue (rapporter__rapport).
class TOxaDBReportObject : public TOxaDirectoryContentObject {
 public:
  TOxaDBReportObject();
  void SetLoading(bool loading) { m_loading = loading; }
  int ReportId() const { return m_id; }
  void SetReportId(int id);
  int FolderId() const { return m_folderID; }
  void SetFolderId(int folderID);
  QString ReportName() const { return m_reportName; }
  void SetReportName(const QString& name);
  int TableId() const { return m_tableID; }
  void SetTableId(int tableID);
  TOXA_MetaController* GetMetaController();

  void ExecuteOperation(QObject* sender, TOxaDirectoryOperation* operation) override;
  bool Delete() override;
  bool CanAcceptDrop(QObject* source, TShiftState shift) override;
  void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                           TShiftState shift) override;
  void DropObjects(QObject* sender, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped) override;
  void OpenReport();

 private:
  // Runs the delete or move of this report's row (binds :item_id and, when named, :folder_id) and
  // commits it alone; one that does not touch exactly one row raises failure and leaves nothing.
  void changeRow(const QString& sql, int folderID, const QString& failure);
  int m_id = 0;
  int m_folderID = 0;
  QString m_reportName;
  int m_tableID = -1;
  bool m_loading = false;
};

// What report objects call to open or run a report. No part of the program sets one; without it
// every report operation says "Rapporter er ikke tilgjengelig i denne versjonen".
class TOxaReportsImplementation {
 public:
  virtual ~TOxaReportsImplementation() = default;
  virtual void OpenReport(const QString& name, int folderID, TOXA_MetaController* controller,
                          TOxaMetaData_Table* table) = 0;
  virtual void RunReport(const QString& name, int folderID, TOXA_MetaController* controller, const QString& input,
                         TOxaMetaData_Table* table) = 0;
};
std::shared_ptr<TOxaReportsImplementation>& ReportsImplementation();
TOxaDBReportObject* ReadReportObjects(TOxaDBSelectionDirectoryObject* catalogue, const QString& sql);

// The properties dialogs of a list object and of a catalogue.
void ShowListProperties(TOxaDBSelectionObject* list);
void ShowCatalogueProperties(TOxaDBSelectionDirectoryObject* catalogue);

}  // namespace oxa
