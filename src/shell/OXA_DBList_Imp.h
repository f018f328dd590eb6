#pragma once
// The saved list read from lister__liste, its object iterator, and the catalogue record the list
// open dialog shows. Everything runs on the list session, so that list work commits apart from
// the user's edits in viewers.

#include "OXA_DBList.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>

namespace oxa {

namespace db {
class Query;
}
class IOXAMetaData;
class TOxaMetaData_Table;

// Calls of lister__pakke on one session, the values bound by position (never in the text).
class TOxaListsPackage {
 public:
  explicit TOxaListsPackage(db::Session* session = nullptr) : Session(session) {}
  db::Session* Session;
  // call lister__pakke.<name>(:p1, ...); the values' own types, a null as the given type.
  void Call(const QString& name, const QVariantList& values);
  bool CallBoolean(const QString& name, const QVariantList& values);
  QString CallString(const QString& name, const QVariantList& values);
  int CallInteger(const QString& name, const QVariantList& values);
  // liste_ny: without a table id (tableID < 1) only the catalogue id; answers the new list id.
  int NewList(int directoryID, int tableID);
  // liste_ny with the twelve values of a shortcut or a named list; null texts and ids stay null.
  int NewListFull(int directoryID, const QVariant& tableID, const QVariant& name, const QVariant& owner,
                  const QVariant& shortcutType, const QVariant& shortcutList, const QVariant& shortcutDirectory);
  int NewDirectory(const QString& name, int parentID);
  // liste_sett_inn: answers the ids the database added, in the order given.
  QStringList InsertObjects(int listID, int tableID, const QStringList& ids);
  // liste_ta_ut for each id, as one transaction step: either all leave the list or, on an error,
  // none does (the error passes on).
  void RemoveObjects(int listID, int tableID, const QStringList& ids);
};

class TOxaDBList final : public IOxaDBListInternal, public std::enable_shared_from_this<TOxaDBList> {
 public:
  TOxaDBList(db::Session* session, TOXA_MetaController* controller);
  ~TOxaDBList() override;

  // IOxaDBList
  QString GetComment() override { return m_comment; }
  int GetListID() override { return m_id; }
  QString GetName() override { return m_name; }
  QString GetQueryText() override { return m_query; }
  int GetTableID() override { return m_tableID; }
  quint8 GetListKind() override { return OxaListKindOfQuery(m_query); }
  bool IsWritable() override { return m_writeable; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override;
  QString GetObjectIDsSQLQuery() override;
  void SetQueryText(const QString& text) override;
  void RemoveObjects(int tableID, const QStringList& objectIDs) override;
  void AddObjects(int tableID, const QStringList& objectIDs, QStringList* addedIDs) override;

  // IOxaDBListInternal
  void SetLoading(bool loading) override { m_loading = loading; }
  bool GetLoading() override { return m_loading; }
  void SetId(int id) override { m_id = id; }
  void SetDirectoryId(int id) override { m_directoryID = id; }
  int GetDirectoryId() override { return m_directoryID; }
  void SetName(const QString& name) override;
  void SetTableId(int tableID) override;
  void SetComment(const QString& comment) override;
  void SetOwner(const QString& owner) override;
  QString GetOwner() override { return m_owner; }
  void SetGroupId(int groupID) override;
  int GetGroupId() override { return m_groupID; }
  void SetMode(int mode) override;
  int GetMode() override { return m_mode; }
  void SetSession(db::Session* session) override;
  db::Session* GetSession() override { return m_session; }
  void SetListItem(QTreeWidgetItem* item) override;
  QTreeWidgetItem* GetListItem() override { return m_item; }
  void SetParentNode(QTreeWidgetItem* node) override;
  QTreeWidgetItem* GetParentNode() override { return m_parentNode; }
  void RefreshListItem() override;
  void SetWriteable(bool writeable) override { m_writeable = writeable; }
  void DeleteWithConfirmation() override;
  void Load(int listID) override;
  void Refresh() override;
  void CreateNew(int directoryID, int tableID) override;
  void ShowProperties() override;

  TOXA_MetaController* MetaController() const { return m_controller; }

 private:
  // Writes one value through the package and commits, unless loading.
  void write(const QString& procedure, const QVariant& value);

  int m_id = 0;
  int m_directoryID = 0;
  QString m_name;
  int m_tableID = 0;
  QString m_query;
  QString m_comment;
  QString m_owner;
  int m_groupID = 0;
  int m_mode = 0;
  db::Session* m_session;
  TOXA_MetaController* m_controller;
  TOxaListsPackage m_package;
  QTreeWidgetItem* m_item = nullptr;
  QTreeWidgetItem* m_parentNode = nullptr;
  bool m_loading = false;
  bool m_writeable = false;
};

// The objects of a saved list, read at once: the member rows of a static list, the rows of the
// list's statement (run read-only, as one statement) otherwise.
class TOxaDBListObjectIterator final : public IOxaTableObjectIterator {
 public:
  TOxaDBListObjectIterator(std::shared_ptr<IOxaDBList> list, db::Session* session, std::shared_ptr<IOXAMetaData> model);
  TOxaMetaData_Table* CurrentTable() override;
  TOxaMetaData_Table* CommonTable() override;
  QString CurrentObjectID() override;
  bool First() override;
  bool Next() override;
  bool Eof() override { return m_row >= m_ids.size(); }

 private:
  void run();
  std::shared_ptr<IOxaDBList> m_list;
  db::Session* m_session;
  std::shared_ptr<IOXAMetaData> m_model;
  QStringList m_ids;
  QList<int> m_tableIDs;
  int m_row = 0;
};

// One catalogue row for the list open dialog.
class TOxaDBDirectory {
 public:
  TOxaDBDirectory(db::Session* session, int directoryID);
  int DirId = 0;
  QString Name;
  int ParentId = 0;
  QString Owner;
  int GroupId = 0;
  int ProtMode = 0;
  bool Expanded = false;
  bool Writeable = false;
  db::Session* Session;
  // Renames through katalog_namn and commits.
  void SetName(const QString& name);
};

}  // namespace oxa
