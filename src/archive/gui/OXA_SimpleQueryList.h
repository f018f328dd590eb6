#pragma once
// A list of objects that lives only in memory: a name, a table and an SQL statement that answers
// the ids of the list's objects (values of the table's key). Code hands a computed set of objects
// to the meta controller with it, which shows it in a search-and-browse window as it shows a saved
// list (ShowList). It can be neither stored, iterated nor changed: a window showing it keeps the
// commands that change a list disabled (IsWritable answers false), and the operations that would
// need a stored list raise the internal error.

#include "oxa_archive_gui_export.h"
#include "OXA_ObjectLists.h"

#include <QtCore/QString>

namespace oxa {

class OXA_ARCHIVE_GUI_EXPORT TOxaSimpleQueryDBList final : public IOxaDBList {
 public:
  TOxaSimpleQueryDBList(int tableID, const QString& query, const QString& name);

  QString GetComment() override { return {}; }
  // The list has no stored id.
  int GetListID() override { return -1; }
  QString GetName() override { return m_name; }
  QString GetQueryText() override { return m_query; }
  int GetTableID() override { return m_tableID; }
  // Always 1, a list given by SQL.
  quint8 GetListKind() override { return m_kind; }
  bool IsWritable() override { return false; }
  // "Ikkje implementert" (the internal error).
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override;
  QString GetObjectIDsSQLQuery() override;
  void SetQueryText(const QString& text) override { m_query = text; }
  // "Ikke ment å kalles" (the internal error); nothing changes.
  void RemoveObjects(int tableID, const QStringList& objectIDs) override;
  void AddObjects(int tableID, const QStringList& objectIDs, QStringList* addedIDs) override;

 private:
  quint8 m_kind = 1;
  QString m_query;
  int m_tableID;
  QString m_name;
};

}  // namespace oxa
