/*
 * Decides which explorer nodes an open or save dialog shows, and lets the object search window
 * save rows into lists through the explorer's save actions. Each filter supplies a callable that
 * sets `accept` for one node; table ids are checked against the meta model, and a list shortcut is
 * judged by the list it points at. InitOXA_ExplorerDBFilters registers faceOf, which turns an
 * explorer action into a TOxaListSaveActionFace with callbacks. Through them the window narrows
 * the dialog to its own table, and a name typed for a new list goes to ChooseOrMakeNamedList.
 */
#include "OXA_ExplorerDBFilters.h"

#include "F_NyObjektRedigering.h"
#include "OXA_Explorer_ImpDrop.h"
#include "OXA_ExplorerDB_Imp.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"

namespace oxa {

namespace {

bool knownTable(TOXA_MetaController* controller, int tableID) {
  // The tests run from left to right, so a missing controller or model gives false instead of a
  // null access, and table id 0 is never looked up.
  return controller && controller->GetMetaData() && tableID > 0 && controller->GetMetaData()->FindTableByID(tableID);
}

// A list object's table: its own, or for a list shortcut that of the list it points at.
int listTableOf(TOxaDBSelectionObject* list, quint8* kind = nullptr) {
  if (kind) *kind = list->Kind();
  if (list->ShortcutType() != u"LISTE") return list->TableId();
  // FindListObject asks the server for the target's catalogue and may load catalogues on the way,
  // so judging a list shortcut costs more than judging a plain list.
  auto* root = list->FindAncestorOfClass<TOxaDBSelectionRootDirectoryObject>();
  TOxaDBSelectionObject* target = root ? root->FindListObject(list->ShortcutListId()) : nullptr;
  // A target that cannot be found gives table 0, which knownTable refuses; `kind` then still holds
  // the shortcut's own kind.
  if (!target) return 0;
  if (kind) *kind = target->Kind();
  return target->TableId();
}

}  // namespace

TOxaDirectoryFilterDisplayAllObjects::TOxaDirectoryFilterDisplayAllObjects()
    : TOxaDirectoryFilter(QStringLiteral("All objekter"),
                          [](QObject*, TOxaDirectoryContentObject*, bool& accept) { accept = true; }) {}

TOxaDirectoryFilterDisplayKnownLists::TOxaDirectoryFilterDisplayKnownLists(TOXA_MetaController* controller)
    : TOxaDirectoryFilter(QStringLiteral("Kjente listetyper"),
                          [controller](QObject*, TOxaDirectoryContentObject* node, bool& accept) {
                            auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
                            // A catalogue shortcut passes before any table lookup, since it leads
                            // to a place and not to rows. A search-form shortcut fails both
                            // branches.
                            accept = list && (list->ShortcutType() == u"KATALOG" ||
                                              ((!list->IsShortcut() || list->ShortcutType() == u"LISTE") &&
                                               knownTable(controller, listTableOf(list))));
                          }) {}

TOxaDirectoryFilterDisplayAllSearchObjects::TOxaDirectoryFilterDisplayAllSearchObjects(TOXA_MetaController* controller)
    : TOxaDirectoryFilter(QStringLiteral("Kjente søkeskjema"), [controller](QObject*, TOxaDirectoryContentObject* node,
                                                                            bool& accept) {
        if (auto* table = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node)) {
          accept = knownTable(controller, table->TableId());
          return;
        }
        auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
        // Plain lists and list shortcuts are refused here: of the selection objects only catalogue
        // shortcuts, and search-form shortcuts whose own table is known, pass.
        accept = list && (list->ShortcutType() == u"KATALOG" ||
                          (list->ShortcutType() == u"SOKJESKJEMA" && knownTable(controller, list->TableId())));
      }) {}

TOxaDirectoryFilterDisplayKnownObjects::TOxaDirectoryFilterDisplayKnownObjects(TOXA_MetaController* controller)
    : TOxaDirectoryFilter(QStringLiteral("Kjente objekter"), [controller](QObject*, TOxaDirectoryContentObject* node,
                                                                          bool& accept) {
        if (auto* table = dynamic_cast<TOxaDBSearchSystemDirectoryContentObject*>(node)) {
          accept = knownTable(controller, table->TableId());
          return;
        }
        auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
        if (!list) {
          accept = false;
          return;
        }
        const QString type = list->ShortcutType();
        // For a search-form shortcut listTableOf returns the shortcut's own table, so one call
        // serves all three types. An unlisted shortcut type is refused without a lookup.
        accept = type == u"KATALOG" || ((type.isEmpty() || type == u"LISTE" || type == u"SOKJESKJEMA") &&
                                        knownTable(controller, listTableOf(list)));
      }) {}

TOxaDirectoryFilterSaveInListOfTableType::TOxaDirectoryFilterSaveInListOfTableType()
    : TOxaDirectoryFilter(QStringLiteral("Plukkliste"), nullptr) {
  // Set in the body because the lambda needs `this`: it reads the table and kind at each call, so
  // SetTableId and SetListKind take effect at the next refresh. A copied filter would still test
  // against the original object's values.
  Filter = [this](QObject*, TOxaDirectoryContentObject* node, bool& accept) {
    auto* list = dynamic_cast<TOxaDBSelectionObject*>(node);
    if (!list) {
      accept = false;
      return;
    }
    if (list->ShortcutType() == u"KATALOG") {
      accept = true;
      return;
    }
    if (list->IsShortcut() && list->ShortcutType() != u"LISTE") {
      accept = false;
      return;
    }
    quint8 kind = 0;
    const int table = listTableOf(list, &kind);
    // Both must match exactly. With table 12 and kind 2, a shortcut to a query list of table 12
    // passes, while one whose target is gone yields table 0 and is left out.
    accept = table == m_tableID && kind == m_kind;
  };
}

void TOxaDirectoryFilterSaveInListOfTableType::SetListKind(quint8 kind) {
  // Only kinds 0 and 2 have a caption; another kind leaves the former caption standing.
  m_kind = kind;
  if (kind == 0) Caption = QStringLiteral("Plukkliste");
  if (kind == 2) Caption = QStringLiteral("Søkeliste");
}

// ---- The search window's save actions ---------------------------------------------------------------

namespace {

std::shared_ptr<IOxaDBList> listOfHandle(const IOxaDirectoryContentObjectPtr& handle) {
  TOxaDirectoryContentObject* node = handle ? handle->FindObject() : nullptr;
  return node ? ListOfNode(node) : nullptr;
}

// The save dialog's list filter: the current one, else the first.
TOxaDirectoryFilterSaveInListOfTableType* listFilterOf(TOxaDirectorySaveDialog* dialog) {
  if (auto* current = dynamic_cast<TOxaDirectoryFilterSaveInListOfTableType*>(dialog->CurrentFilter())) return current;
  for (int i = 0; i < dialog->FilterCount(); ++i)
    if (auto* filter = dynamic_cast<TOxaDirectoryFilterSaveInListOfTableType*>(dialog->Filter(i))) return filter;
  return nullptr;
}

}  // namespace

// A name typed in the save dialog that names no list chosen there: a list of that name in the
// catalogue shown, of the table and kind the dialog offers, is the choice; without one, the list
// is made. Either becomes the dialog's selection, which the action then saves into.
void ChooseOrMakeNamedList(TOxaDirectorySaveDialog* dialog) {
  if (!dialog) return;
  const QString name = dialog->GetFileName().trimmed();
  if (name.isEmpty()) return;
  auto* catalogue = dynamic_cast<TOxaDBSelectionDirectoryObject*>(dialog->GetDirectory());
  if (!catalogue) throw Exception(QStringLiteral("En ny liste kan bare lagres i en katalog under \"Lister\""));
  TOxaDirectoryFilterSaveInListOfTableType* filter = listFilterOf(dialog);
  catalogue->EnsureContents();
  for (int i = 0; i < catalogue->ContentCount(); ++i) {
    auto* list = dynamic_cast<TOxaDBSelectionObject*>(catalogue->Content(i));
    // Names are compared trimmed and with regard to case, so "Kunder " matches "Kunder" but
    // "kunder" does not.
    if (!list || list->IsDirectory() || list->GetName().trimmed() != name) continue;
    bool accept = true;
    if (filter) filter->Filter(nullptr, list, accept);
    // A match the dialog cannot select does not end the search; if no later one can be selected
    // either, a new list is made.
    if (accept && dialog->SelectObject(list)) return;
  }
  TOxaDBSelectionObject* made = catalogue->CreateNamedList(filter ? filter->TableId() : 0, name);
  if (!made) throw Exception(QStringLiteral("Lista \"%1\" ble ikke laget").arg(name));
  // A search list is one by its query, which the saving then writes.
  if (filter && filter->ListKind() == lkQuery) made->SetQuery(QStringLiteral("<Query></Query>"));
  // Taken before the refresh, after which `made` may no longer point at a living node.
  const int madeId = made->ListId();
  dialog->Refresh();
  // Showing the catalogue again may read its lists anew, as new objects: the new list is found by
  // its id, and the saving must not go on as if it had a target when it has none.
  TOxaDBSelectionObject* shown = nullptr;
  for (int i = 0; i < catalogue->ContentCount() && !shown; ++i) {
    auto* list = dynamic_cast<TOxaDBSelectionObject*>(catalogue->Content(i));
    if (list && !list->IsDirectory() && list->ListId() == madeId) shown = list;
  }
  if (!shown || !dialog->SelectObject(shown))
    throw Exception(
        QStringLiteral("Lista \"%1\" ble laget, men ble ikke funnet igjen; ingenting ble lagret i den").arg(name));
}

namespace {

TOxaListSaveActionFace faceOf(TOxaAction* action) {
  TOxaListSaveActionFace face;
  if (auto* saveAs = dynamic_cast<TOxaDirectoryContentObjectSaveAction*>(action)) {
    face.Kind = TOxaListSaveActionFace::SaveAs;
    // The face can outlive the dialog and the action, so its callbacks hold guarded pointers and
    // do nothing, or return null, once those are gone.
    QPointer<TOxaDirectorySaveDialog> dialog = saveAs->Dialog();
    face.HasDialog = dialog != nullptr;
    face.NarrowToTable = [dialog](int tableID) {
      if (!dialog) return;
      for (int i = 0; i < dialog->FilterCount(); ++i)
        if (auto* filter = dynamic_cast<TOxaDirectoryFilterSaveInListOfTableType*>(dialog->Filter(i)))
          filter->SetTableId(tableID);
      dialog->Refresh();
    };
    QPointer<TOxaDirectoryContentObjectSaveAction> guarded = saveAs;
    face.TargetList = [guarded] { return guarded ? listOfHandle(guarded->GetTargetObject()) : nullptr; };
    // A handler already set on the action is kept; only an action without one gets the typed-name
    // handling.
    if (!saveAs->HasOnNew())
      saveAs->SetOnNew([guarded](QObject*) {
        if (guarded) ChooseOrMakeNamedList(guarded->Dialog());
      });
  } else if (auto* saveInto = dynamic_cast<TOxaDirectoryContentObjectSaveInObjectAction*>(action)) {
    face.Kind = TOxaListSaveActionFace::SaveInto;
    // The target of a save-into action is taken once, here, whereas the save-as callback asks its
    // action at each call, because the choice in the dialog changes.
    const IOxaDirectoryContentObjectPtr target = saveInto->GetTargetObject();
    face.TargetList = [target] { return listOfHandle(target); };
  }
  return face;
}

}  // namespace

void InitOXA_ExplorerDBFilters() { TfrmObjektRedigering::SetListSaveActionResolver(faceOf); }
void FinalizeOXA_ExplorerDBFilters() { TfrmObjektRedigering::SetListSaveActionResolver({}); }

}  // namespace oxa
