#pragma once
// The filters of the explorer's open and save dialogs over the database objects: which nodes a
// dialog shows. The main window gives its dialogs these; the search window narrows the save
// filter to its own table when the user saves a list.

#include "OXA_Explorer_ImpWindow.h"

namespace oxa {

class TOXA_MetaController;

// "All objekter": every object.
class TOxaDirectoryFilterDisplayAllObjects : public TOxaDirectoryFilter {
 public:
  TOxaDirectoryFilterDisplayAllObjects();
};

// "Kjente listetypar": lists and list shortcuts of a table the model knows, and catalogue
// shortcuts; no other shortcut.
class TOxaDirectoryFilterDisplayKnownLists : public TOxaDirectoryFilter {
 public:
  explicit TOxaDirectoryFilterDisplayKnownLists(TOXA_MetaController* controller);
};

// "Kjente søkeskjema": searchable tables and search-form shortcuts the model knows, and catalogue
// shortcuts.
class TOxaDirectoryFilterDisplayAllSearchObjects : public TOxaDirectoryFilter {
 public:
  explicit TOxaDirectoryFilterDisplayAllSearchObjects(TOXA_MetaController* controller);
};

// "Kjente objekter": searchable tables, lists, list and search-form shortcuts the model knows,
// and catalogue shortcuts.
class TOxaDirectoryFilterDisplayKnownObjects : public TOxaDirectoryFilter {
 public:
  explicit TOxaDirectoryFilterDisplayKnownObjects(TOXA_MetaController* controller);
};

// Lists (and list shortcuts) of one table and one kind, and catalogue shortcuts: where objects of
// a search window may be saved. "Plukkliste" for kind 0, "Søkeliste" for kind 2.
class TOxaDirectoryFilterSaveInListOfTableType : public TOxaDirectoryFilter {
 public:
  TOxaDirectoryFilterSaveInListOfTableType();
  int TableId() const { return m_tableID; }
  void SetTableId(int tableID) { m_tableID = tableID; }
  quint8 ListKind() const { return m_kind; }
  void SetListKind(quint8 kind);

 private:
  int m_tableID = 0;
  quint8 m_kind = 0;
};

// A name typed in a save dialog that names no list chosen there: the list of that name in the
// catalogue shown, of the table and kind the dialog offers, becomes the selection; without one
// the list is made. Throws when the catalogue holds no lists or the server refuses the list.
void ChooseOrMakeNamedList(TOxaDirectorySaveDialog* dialog);

// Lets the search window handle the explorer's save-as-list and save-into-list actions.
void InitOXA_ExplorerDBFilters();
void FinalizeOXA_ExplorerDBFilters();

}  // namespace oxa
