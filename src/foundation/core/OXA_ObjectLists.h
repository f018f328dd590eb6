#pragma once
// Objects of the collection database travel between windows as pairs of a metadata table and an
// object id (the table's single key column's value as text). These are the contracts of carrying
// them: iterators, lists grouped by table, the holders drag objects answer for, and saved lists.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace oxa {

class TOxaMetaData_Table;

// The usual walk: First, then while not Eof: CurrentTable and CurrentObjectID, Next.
class IOxaTableObjectIterator {
 public:
  virtual ~IOxaTableObjectIterator() = default;
  virtual TOxaMetaData_Table* CurrentTable() = 0;
  // The one table all entries share; null when they belong to several.
  virtual TOxaMetaData_Table* CommonTable() = 0;
  virtual QString CurrentObjectID() = 0;
  // Both answer whether there is a current entry.
  virtual bool First() = 0;
  virtual bool Next() = 0;
  // True when there is no current entry.
  virtual bool Eof() = 0;
};

// The adding side of an iterator filled by hand.
class IOxaSimpleTableObjectIterator {
 public:
  virtual ~IOxaSimpleTableObjectIterator() = default;
  virtual int Add(TOxaMetaData_Table* table, const QString& objectID) = 0;
};

// An iterator over all rows of a search result, or over the selected ones.
class IOxaTableObjectIteratorProvider {
 public:
  virtual ~IOxaTableObjectIteratorProvider() = default;
  virtual std::shared_ptr<IOxaTableObjectIterator> GetIterator(bool allRows) = 0;
};

class IOxaSingleTypeObjectList {
 public:
  virtual ~IOxaSingleTypeObjectList() = default;
  virtual QStringList* GetObjectIDs() = 0;
  virtual TOxaMetaData_Table* GetTable() = 0;
};

class IOxaMultiTypeObjectList {
 public:
  virtual ~IOxaMultiTypeObjectList() = default;
  virtual int TableCount() = 0;
  virtual TOxaMetaData_Table* GetTableAt(int index) = 0;
  // Answers the id's index in the table's id list.
  virtual int AddObject(TOxaMetaData_Table* table, const QString& objectID) = 0;
  // The table's id list; null when the table has none (with mustExist, the internal error).
  virtual QStringList* FindObjectIDsFor(TOxaMetaData_Table* table, bool mustExist) = 0;
};

// What a drag object that carries object lists answers for them. Drop targets ask the current drag
// object (TOxaDragControlObject::Current()) for this with dynamic_cast.
class IOxaObjectListHolder {
 public:
  virtual ~IOxaObjectListHolder() = default;
  virtual std::shared_ptr<IOxaSingleTypeObjectList> GetSingleTypeObjectList() = 0;
  virtual std::shared_ptr<IOxaMultiTypeObjectList> GetMultiTypeObjectList() = 0;
};

// A saved list of objects. The application shell's saved lists and the document archive's query
// lists implement it; an implementation may refuse an operation by raising an error.
class IOxaDBList {
 public:
  virtual ~IOxaDBList() = default;
  virtual QString GetComment() = 0;
  virtual int GetListID() = 0;
  virtual QString GetName() = 0;
  // Empty for stored ids, SQL for an SQL list, "<QUERY>" and the query XML for a stored query.
  virtual QString GetQueryText() = 0;
  // 0 for a list that mixes tables.
  virtual int GetTableID() = 0;
  // 0 stored ids, 1 an SQL list, 2 a stored query.
  virtual quint8 GetListKind() = 0;
  virtual bool IsWritable() = 0;
  virtual std::shared_ptr<IOxaTableObjectIterator> GetIterator() = 0;
  virtual QString GetObjectIDsSQLQuery() = 0;
  virtual void SetQueryText(const QString& text) = 0;
  virtual void RemoveObjects(int tableID, const QStringList& objectIDs) = 0;
  // When a list is given, it receives the ids that were added.
  virtual void AddObjects(int tableID, const QStringList& objectIDs, QStringList* addedIDs) = 0;
};

}  // namespace oxa
