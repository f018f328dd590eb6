#pragma once
// Saved lists of collection objects as the database keeps them (the list schema, changed only
// through lister__pakke): the kind of a list, the statement that gives a list's objects, and a
// saved list read by its id on the list session.
//
// A list is static (its members are rows of lister__listedata), an SQL list (its text is a
// SELECT whose first column is the object id) or a stored query (its text is the query builder's
// XML). The kind follows from the text alone and is never stored.

#include "OXA_ObjectLists.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QTreeWidgetItem;

namespace oxa {

namespace db {
class Session;
}
class TOXA_MetaController;

enum TOxaDBListKind : quint8 { lkStatic = 0, lkSQL = 1, lkQuery = 2 };

// 0 for an empty text; 2 when the trimmed text begins with "<QUERY>" in any letter case; else 1.
quint8 OxaListKindOfQuery(const QString& queryText);
// "select objekt_id from lister__listedata where liste_id = " and the id.
QString OxaStaticListSQL(int listID);
// The SELECT whose first column is the object id, for a list of the given kind, table and text.
// A stored query needs the controller's model.
QString OxaListObjectIDsSQL(TOXA_MetaController* controller, int listID, int tableID, const QString& queryText);

// The text as exactly one SELECT: it goes into a statement as a sub-select, so a second statement
// behind it is a syntax error instead of being run. A trailing ";" is dropped first.
QString OxaAsSingleSelect(const QString& sql, const QString& alias);

// Everything of a saved list: its fields, the list-view item that shows it, and its writing
// operations. Each setter that changes a value writes it through lister__pakke and commits the
// list session, unless the list is loading (being filled from a row).
class IOxaDBListInternal : public IOxaDBList {
 public:
  virtual void SetLoading(bool loading) = 0;
  virtual bool GetLoading() = 0;
  virtual void SetId(int id) = 0;
  virtual void SetDirectoryId(int id) = 0;
  virtual int GetDirectoryId() = 0;
  virtual void SetName(const QString& name) = 0;
  virtual void SetTableId(int tableID) = 0;
  virtual void SetComment(const QString& comment) = 0;
  virtual void SetOwner(const QString& owner) = 0;
  virtual QString GetOwner() = 0;
  virtual void SetGroupId(int groupID) = 0;
  virtual int GetGroupId() = 0;
  virtual void SetMode(int mode) = 0;
  virtual int GetMode() = 0;
  virtual void SetSession(db::Session* session) = 0;
  virtual db::Session* GetSession() = 0;
  // The item shows the list (name, table, comment) and keeps it alive.
  virtual void SetListItem(QTreeWidgetItem* item) = 0;
  virtual QTreeWidgetItem* GetListItem() = 0;
  // The item of the catalogue the list lies in (its OxaCatalogueItemRole holds the catalogue id),
  // or none. A new one moves the list into that catalogue through liste_katalog and commits,
  // unless loading. The list does not own the item: whoever deletes it clears it here first.
  virtual void SetParentNode(QTreeWidgetItem* node) = 0;
  virtual QTreeWidgetItem* GetParentNode() = 0;
  virtual void RefreshListItem() = 0;
  virtual void SetWriteable(bool writeable) = 0;
  // Asks "Slett lista '%s'?"; on OK deletes the list and its item.
  virtual void DeleteWithConfirmation() = 0;
  virtual void Load(int listID) = 0;
  virtual void Refresh() = 0;
  // A new list in the catalogue, of the table when it is 1 or more; the list then shows it.
  virtual void CreateNew(int directoryID, int tableID) = 0;
  virtual void ShowProperties() = 0;
};
using IOxaDBListInternalPtr = std::shared_ptr<IOxaDBListInternal>;

// The item data of a list-view item that stands for a catalogue: the catalogue id.
constexpr int OxaCatalogueItemRole = Qt::UserRole + 2;

// A saved list on the session (the list session) with the controller (whose model names tables).
IOxaDBListInternalPtr CreateDBList(db::Session* session, TOXA_MetaController* controller);
// The list of the id, read at once.
IOxaDBListInternalPtr LoadDBList(db::Session* session, TOXA_MetaController* controller, int listID);

// The list a list-view item keeps; null for an item of something else.
IOxaDBListInternalPtr ListOfItem(QTreeWidgetItem* item);

}  // namespace oxa
