#pragma once
// Iterators over table objects, object lists grouped by table, the drag objects that carry table
// objects or a query between windows, and the atom of a path expression.

#include "oxa_foundation_core_export.h"
#include "OXA_DragObject.h"
#include "OXA_ObjectLists.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>

#include <memory>
#include <vector>

class QObject;

namespace oxa {

namespace db {
class DataSet;
class Field;
}  // namespace db

class TOxaMetaData_Field;
class TOxaMetaData_ForeignKey;
class TOxaTableObjectsDragObject;

// Objects added one by one; ids may repeat.
class OXA_FOUNDATION_CORE_EXPORT TOxaSimpleTableObjectIterator final : public IOxaTableObjectIterator,
                                                                       public IOxaSimpleTableObjectIterator {
 public:
  TOxaSimpleTableObjectIterator() = default;
  // A new iterator holding every entry of the source, whose position ends at its end.
  static std::shared_ptr<TOxaSimpleTableObjectIterator> CreateCopy(IOxaTableObjectIterator& source);

  TOxaMetaData_Table* CurrentTable() override;
  TOxaMetaData_Table* CommonTable() override { return m_commonTable; }
  QString CurrentObjectID() override;
  bool First() override;
  bool Next() override;
  bool Eof() override { return m_position >= int(m_entries.size()); }
  int Add(TOxaMetaData_Table* table, const QString& objectID) override;

  int Count() const { return int(m_entries.size()); }

 private:
  QList<QPair<QString, TOxaMetaData_Table*>> m_entries;
  int m_position = 0;
  TOxaMetaData_Table* m_commonTable = nullptr;
};

// The objects of a table-objects drag object, read from it at each call. The drag object must
// outlive the iterator.
class OXA_FOUNDATION_CORE_EXPORT TOxaTableObjectIterator_DragObjectWrapper final : public IOxaTableObjectIterator {
 public:
  explicit TOxaTableObjectIterator_DragObjectWrapper(TOxaTableObjectsDragObject* dragObject);

  TOxaMetaData_Table* CurrentTable() override;
  TOxaMetaData_Table* CommonTable() override;
  QString CurrentObjectID() override;
  bool First() override;
  bool Next() override;
  bool Eof() override;

 private:
  int m_position = 0;
  TOxaTableObjectsDragObject* m_dragObject;
  TOxaMetaData_Table* m_commonTable = nullptr;
  bool m_commonTableCached = false;
};

// The rows of a data set opened on a table, with the table's key column as the object id. The
// data set must outlive the iterator.
// The walk moves the data set from row to row, so that the current row is the object's; the views
// of the data set hear nothing of it, and once the walk is over (its end reached, or the iterator
// let go) the data set stands on its row again: a report or an operation on every row of a
// result leaves the user's row and the grid as they were.
class OXA_FOUNDATION_CORE_EXPORT TOxaDatasetTableObjectIterator final : public IOxaTableObjectIterator {
 public:
  TOxaDatasetTableObjectIterator(db::DataSet* dataSet, TOxaMetaData_Table* table);
  ~TOxaDatasetTableObjectIterator() override;
  TOxaDatasetTableObjectIterator(const TOxaDatasetTableObjectIterator&) = delete;
  TOxaDatasetTableObjectIterator& operator=(const TOxaDatasetTableObjectIterator&) = delete;

  TOxaMetaData_Table* CurrentTable() override { return m_table; }
  TOxaMetaData_Table* CommonTable() override { return m_table; }
  QString CurrentObjectID() override;
  bool First() override;
  bool Next() override;
  bool Eof() override;

 private:
  void endWalk();

  db::DataSet* m_dataSet;
  TOxaMetaData_Table* m_table;
  db::Field* m_keyField;
  int m_home = -1;  // the row the data set stood on when the walk began
  bool m_walking = false;
  bool m_walked = false;
};

// Ids grouped by table, each table once, in the order the tables came.
class OXA_FOUNDATION_CORE_EXPORT TOxaCombinedSingleAndMultiTypeObjectList final : public IOxaMultiTypeObjectList,
                                                                                  public IOxaSingleTypeObjectList {
 public:
  TOxaCombinedSingleAndMultiTypeObjectList() = default;

  int TableCount() override { return int(m_tables.size()); }
  TOxaMetaData_Table* GetTableAt(int index) override;
  int AddObject(TOxaMetaData_Table* table, const QString& objectID) override;
  QStringList* FindObjectIDsFor(TOxaMetaData_Table* table, bool mustExist) override;
  // The single-type face: only for a list of exactly one table.
  QStringList* GetObjectIDs() override;
  TOxaMetaData_Table* GetTable() override;

 private:
  int IndexOf(TOxaMetaData_Table* table) const;

  std::vector<TOxaMetaData_Table*> m_tables;
  std::vector<std::unique_ptr<QStringList>> m_ids;
};

// Table objects dragged from a window: a source table and the ids the source fills in.
// Made with new; the drag framework frees it (see TOxaDragControlObject).
class OXA_FOUNDATION_CORE_EXPORT TOxaTableObjectsDragObject : public TOxaDragControlObject {
  Q_OBJECT
 public:
  TOxaTableObjectsDragObject(QObject* control, TOxaMetaData_Table* sourceTable);

  virtual QStringList* GetObjectIDs();
  virtual TOxaMetaData_Table* GetSourceTable();
  virtual void SetSourceTable(TOxaMetaData_Table* table);

 private:
  TOxaMetaData_Table* m_sourceTable;
  QStringList m_objectIDs;
};

// Table objects of one table carried as a single-type list; the ids and the table are read from
// the list at each call.
class OXA_FOUNDATION_CORE_EXPORT TOxaTableObjectsDragObject_SingleType : public TOxaTableObjectsDragObject,
                                                                         public IOxaObjectListHolder {
  Q_OBJECT
 public:
  TOxaTableObjectsDragObject_SingleType(QObject* control, std::shared_ptr<IOxaSingleTypeObjectList> list);

  QStringList* GetObjectIDs() override;
  TOxaMetaData_Table* GetSourceTable() override;
  void SetSourceTable(TOxaMetaData_Table* table) override;

  std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjectList() override { return m_single; }
  std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjectList() override { return m_multi; }

 private:
  std::shared_ptr<IOxaSingleTypeObjectList> m_single;
  std::shared_ptr<IOxaMultiTypeObjectList> m_multi;
};

// Objects of any number of tables, or none; answers for the single-type list only when the list
// holds exactly one table.
class OXA_FOUNDATION_CORE_EXPORT TOxaObjectsDragObject_SingleOrMultiTypeOrNone : public TOxaDragControlObject,
                                                                                 public IOxaObjectListHolder {
  Q_OBJECT
 public:
  TOxaObjectsDragObject_SingleOrMultiTypeOrNone(QObject* control, std::shared_ptr<IOxaMultiTypeObjectList> list);

  std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjectList() override { return m_single; }
  std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjectList() override { return m_multi; }

 private:
  std::shared_ptr<IOxaSingleTypeObjectList> m_single;
  std::shared_ptr<IOxaMultiTypeObjectList> m_multi;
};

// A query dragged from a search window. It is no table-objects drag: it does not take part in the
// framework's one current drag object.
class OXA_FOUNDATION_CORE_EXPORT TOxaQueryDragObject : public QObject {
  Q_OBJECT
 public:
  explicit TOxaQueryDragObject(QObject* control);
  QObject* Control() const { return m_control; }
  // The id of the query's root table.
  virtual int GetTableID() = 0;
  virtual QString GetQueryText() = 0;

 private:
  QPointer<QObject> m_control;
};

// The query as its XML, with its root table.
class OXA_FOUNDATION_CORE_EXPORT TOxaStandardQueryDragObject final : public TOxaQueryDragObject {
  Q_OBJECT
 public:
  TOxaStandardQueryDragObject(QObject* control, const QString& queryText, int rootTableID);
  int GetTableID() override { return m_rootTableID; }
  QString GetQueryText() override { return m_queryText; }

 private:
  int m_rootTableID;
  QString m_queryText;
};

// One step of a path expression: a field to follow (kind 0) or a table (kind 1).
class OXA_FOUNDATION_CORE_EXPORT TOXAPathExpressionAtom {
 public:
  enum Kind : quint8 { FieldStep = 0, TableStep = 1 };

  explicit TOXAPathExpressionAtom(const QString& name) : m_name(name) {}

  const QString& GetName() const { return m_name; }
  Kind GetKind() const { return m_kind; }
  // For a table step the table itself, for a field step the table the field leads to.
  TOxaMetaData_Table* GetTable() const;
  TOxaMetaData_Field* GetField() const { return m_field; }
  TOxaMetaData_ForeignKey* GetForeignKey() const { return m_foreignKey; }
  void SetField(TOxaMetaData_Field* field, TOxaMetaData_Table* toTable);
  void SetTable(TOxaMetaData_Table* table);
  void SetForeignKey(TOxaMetaData_ForeignKey* key) { m_foreignKey = key; }

 private:
  QString m_name;
  Kind m_kind = FieldStep;
  TOxaMetaData_Table* m_table = nullptr;
  TOxaMetaData_Field* m_field = nullptr;
  TOxaMetaData_ForeignKey* m_foreignKey = nullptr;
};

}  // namespace oxa
