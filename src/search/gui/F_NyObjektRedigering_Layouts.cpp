// The search-and-browse window's two kinds of stored set-up: result layouts (which columns, "Vis
// alle" and the sorting) and search layouts (which fields the search form offers).
#include "F_NyObjektRedigering.h"
#include "F_NyObjektRedigering_Opening.h"
#include "OXA_BasisDialogs.h"

#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_DOABasis.h"
#include "OXA_FieldLayout.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Layouts.h"
#include "OXA_QuerySystem.h"
#include "OXA_SearchTreeLayout.h"
#include "widgets/PropertyGrid.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTreeWidget>

#include "L1misc.h"

namespace oxa {

namespace {

// These two entries are first in every sorting list. ApplySorting knows them by their positions 0
// and 1, LoadLayout and StoreLayoutFromEditor by their text, so order and wording must stay in
// step with all three.
const QString kNoSorting = QStringLiteral("...ingen...");
const QString kKeySorting = QStringLiteral("...primærnøkkel...");
constexpr int kIncludeColumn = 1;

// One opener shared by all the windows, empty until SetSearchTreeLayoutEditorOpener is called.
TfrmObjektRedigering::TSearchTreeLayoutEditorOpener& searchLayoutEditorOpener() {
  static TfrmObjektRedigering::TSearchTreeLayoutEditorOpener opener;
  return opener;
}

// -1 stands for no selection, which keeps it apart from ID 0, the full search tree.
int SelectedId(QComboBox* combo) { return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt(); }

}  // namespace

void TfrmObjektRedigering::SetSearchTreeLayoutEditorOpener(TSearchTreeLayoutEditorOpener opener) {
  searchLayoutEditorOpener() = std::move(opener);
  // Windows that are already open get their command switched on or off at once.
  for (TfrmObjektRedigering* window : OpenWindows())
    window->acEditSearchTreeLayouts->setEnabled(bool(searchLayoutEditorOpener()));
}

bool TfrmObjektRedigering::HasSearchTreeLayoutEditorOpener() { return bool(searchLayoutEditorOpener()); }

// ---- Result layouts -----------------------------------------------------------------------------------

void TfrmObjektRedigering::FillLayoutCombo() {
  QStringList names;
  QList<int> ids;
  // Clearing and filling change the current index, so the callers block the combo's signals around
  // this method.
  cboLayout->clear();
  OXA_ASSERT(cboLayout->currentIndex() < 0);
  // What was read for the opening of the window is used when it is there, and saves a round trip
  // to the database.
  if (m_openingRead) {
    names = m_openingRead->layoutNames;
    ids = m_openingRead->layoutIDs;
  } else {
    m_metaController->GetFieldLayoutManager()->ListLayouts(m_tableID, names, ids);
  }
  for (int i = 0; i < names.size(); ++i) cboLayout->addItem(names[i], ids[i]);
}

// Fills the list again and keeps the selected layout by its ID. With nothing selected before, it
// takes the table's default, or the first layout when there is no default or it is not in the
// list.
void TfrmObjektRedigering::RefreshLayoutList(bool load) {
  OXA_ASSERT(m_metaController);
  const int remembered = cboLayout->count() == 0 ? -1 : SelectedId(cboLayout);
  {
    const QSignalBlocker block(cboLayout);
    FillLayoutCombo();
    int selected = -1;
    if (remembered == -1) {
      const int preferred = GetTable()->DEFAULT_FELT_OPPSETT_ID();
      if (preferred != 0) selected = cboLayout->findData(preferred);
      if (selected < 0 && cboLayout->count() > 0) selected = 0;
    } else {
      // A layout that has gone from the list gives -1: nothing is selected, and nothing is loaded
      // below.
      selected = cboLayout->findData(remembered);
    }
    cboLayout->setCurrentIndex(selected);
  }
  // The signals were blocked while the selection was set, so the loading has to be started here.
  if (load && cboLayout->currentIndex() >= 0) {
    const int id = cboLayout->currentData().toInt();
    OXA_ASSERT(id != 0);
    LoadLayout(id);
  }
}

// Makes a stored layout the current one: fields, "Vis alle" and sorting. It is looked for first in
// the read-ahead layout, then in the opening's data and last in the database. If none of them has
// it, the window keeps what it shows.
void TfrmObjektRedigering::LoadLayout(int layoutID) {
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> info;
  // The layout read for the statement sent ahead is this very one, read moments ago.
  if (m_layoutReadAhead && m_layoutReadAhead->GetID() == layoutID) info = std::move(m_layoutReadAhead);
  // Dropped even when it was for another layout, so that an old copy cannot answer a later load.
  m_layoutReadAhead.reset();
  if (!info && m_openingRead) info = m_openingRead->FindLayout(layoutID);
  if (!info) m_metaController->GetFieldLayoutManager()->LoadLayoutInfo(layoutID, info);
  if (!info) return;
  OXA_ASSERT(m_fieldLayout);
  try {
    // Blank content is a valid layout without fields, and is not given to the XML reader.
    if (!info->GetContent().trimmed().isEmpty()) m_fieldLayout->LoadFromXML(info->GetContent());
    else m_fieldLayout->GetFields()->Clear();
    m_fieldLayout->SetShowAll(info->GetShowAll());
    m_fieldLayout->SetSorting(info->GetSorting());
  } catch (const std::exception& error) {
    ShowMessage(QStringLiteral("Problemer under lasting av layout: \r\n\r\n") + QString::fromUtf8(error.what()));
    // Content that cannot be read costs only the field selection: the user is told, the layout is
    // emptied and tied to the query's root again, and the loading goes on.
    m_fieldLayout->GetFields()->Clear();
    OXA_ASSERT(m_queryBuilder);
    m_fieldLayout->SetRootNode(m_queryBuilder->GetRootNode());
  }
  DebugWindow().Print(QStringLiteral("Layout før innlasting i treet: ") + m_fieldLayout->SaveToXML());
  OXA_ASSERT(m_fieldLayoutEditor);
  m_fieldLayoutEditor->LoadFromLayout(m_fieldLayout.get());
  // From here SaveLayout writes to this layout.
  m_currentLayout = info;
  // The box is only ever checked here. A layout without "Vis alle" leaves it as it was.
  if (m_fieldLayout->GetShowAll()) chkUseOuterJoins->setChecked(true);

  // For the two fixed entries, which the sorting list must contain; a missing one is an error and
  // not something to fall back from.
  auto select = [this](const QString& text) {
    const int index = cboSortering->findText(text, Qt::MatchExactly);
    if (index < 0) throw Exception(QStringLiteral("Klarte ikke sette Sortering til: ") + text);
    cboSortering->setCurrentIndex(index);
  };
  switch (m_fieldLayout->GetSortingKind()) {
    case 0: select(kNoSorting); break;
    case 1: select(kKeySorting); break;
    // A field is stored by its display name, so a renamed or ignored field is no longer found. The
    // user is told, and the sorting falls back to the primary key.
    case 2: {
      const QString sorting = m_fieldLayout->GetSorting();
      const int index = cboSortering->findText(sorting, Qt::MatchExactly);
      if (index >= 0) {
        cboSortering->setCurrentIndex(index);
      } else {
        QString quoted = sorting;
        // Doubles the quotes inside the quoted name, so that Eier's navn is shown as 'Eier''s
        // navn'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        ShowMessage(QStringLiteral("Problemer med å sette Sortering til: '") + quoted +
                    QStringLiteral("'\r\n\r\nSetter istedet sortering til å være på primærnøkkelen."));
        select(kKeySorting);
      }
      break;
    }
    default: OXA_ASSERT(false);
  }
}

// Brings the editor's fields into m_fieldLayout and, when info is given, copies fields, "Vis alle"
// and sorting into it. Nothing reaches the database here; the callers save afterwards.
void TfrmObjektRedigering::StoreLayoutFromEditor(IOxaMetaData_FieldLayoutInfo* info) {
  OXA_ASSERT(m_fieldLayoutEditor);
  OXA_ASSERT(m_fieldLayout);
  m_fieldLayoutEditor->SaveToLayout(m_fieldLayout.get());
  const QString xml = m_fieldLayout->SaveToXML();
  DebugWindow().Print(QStringLiteral("Layout: ") + xml);
  if (!info) return;
  info->SetContent(xml);
  info->SetShowAll(chkUseOuterJoins->isChecked());
  // The two fixed entries are stored as marks of their own, independent of the words shown in the
  // list. Any other choice is stored as its display name, which LoadLayout looks up by exact text.
  if (cboSortering->currentText() == kNoSorting) info->SetSorting(QStringLiteral(".NONE."));
  else if (cboSortering->currentText() == kKeySorting) info->SetSorting(QStringLiteral(".PK."));
  else info->SetSorting(cboSortering->currentText());
}

void TfrmObjektRedigering::SaveLayout() {
  // With no current layout there is nothing to overwrite, so the user is asked for a name.
  if (!m_currentLayout) {
    SaveLayoutAsAsked();
    return;
  }
  StoreLayoutFromEditor(m_currentLayout.get());
  m_metaController->GetFieldLayoutManager()->SaveLayoutInfo(m_currentLayout);
}

void TfrmObjektRedigering::SaveLayoutAsAsked() {
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Lagre layout"));
  dialog.setLabelText(QStringLiteral("Navn for layout:"));
  dialog.setTextValue(QString());
  if (ExecModalDialog(dialog) != QDialog::Accepted) return;
  SaveLayoutAs(dialog.textValue());
}

void TfrmObjektRedigering::SaveLayoutAs(const QString& name) {
  auto info = std::make_shared<TOxaMetaData_FieldLayoutInfo>();
  info->SetName(name);
  info->SetTableID(m_tableID);
  StoreLayoutFromEditor(info.get());
  // The order matters: the layout is saved before the list is read again, and it must be the
  // current one before the combo can be set to its ID. The list is refreshed without loading,
  // since the editor already holds these fields.
  m_metaController->GetFieldLayoutManager()->SaveLayoutInfo(info);
  m_currentLayout = info;
  RefreshLayoutList(false);
  UpdateComboBoxLayoutSelection();
}

void TfrmObjektRedigering::UpdateComboBoxLayoutSelection() {
  const QString where = QStringLiteral("TfrmObjektRedigering.UpdateComboBoxLayoutSelection");
  // Needs a current layout that is in the combo; either one missing is an internal error.
  if (!m_currentLayout) RaiseInternalError(QStringLiteral("fCurrentLayoutInfo=nil"), where);
  const int index = cboLayout->findData(m_currentLayout->GetID());
  if (index < 0) RaiseInternalError(QStringLiteral("Fant ikke gjeldende layout i comboboksen"), where);
  // Without the block, the new selection would be taken as the user's choice of a layout to load.
  const QSignalBlocker block(cboLayout);
  cboLayout->setCurrentIndex(index);
}

void TfrmObjektRedigering::DeleteLayout() {
  if (!m_currentLayout) throw Exception(QStringLiteral("Ingen layout valgt, slettet derfor ingen."));
  if (!L1misc::ConfirmYesNoCancel(QStringLiteral("Er du sikker på at du ønsker å slette dette oppsettet?"))) return;
  // Deletes the current layout and then loads the first of those that remain.
  m_metaController->GetFieldLayoutManager()->DeleteLayout(m_currentLayout->GetID());
  {
    const QSignalBlocker block(cboLayout);
    FillLayoutCombo();
    if (cboLayout->count() > 0) cboLayout->setCurrentIndex(0);
  }
  if (cboLayout->count() == 0) {
    // With no layouts left the deleted one must not stay current; the next save then asks for a
    // name.
    m_currentLayout.reset();
    return;
  }
  const int id = cboLayout->currentData().toInt();
  OXA_ASSERT(id != 0);
  LoadLayout(id);
}

// Runs the given write and commits it. The write must go through the connection it is handed,
// because only that session is committed here.
void TfrmObjektRedigering::WriteTableDefault(const std::function<void(IOxaMetaDataConnection&)>& write) {
  // The default is committed at once, on the window's own session; when that session holds
  // changes of its own (a viewer's unsaved edits), on a clone of it, so that none of them is
  // committed with it.
  std::shared_ptr<IOxaDBServices> writer = m_dbServices;
  if (MustGetDBSession(writer.get())->inTransaction()) writer = writer->CloneConnection();
  write(*CreateMetaDataConnection(MustGetDBSession(writer.get())));
  writer->Commit();
}

void TfrmObjektRedigering::SetLayoutAsDefault() {
  if (!m_currentLayout) {
    L1misc::ShowInformation(QStringLiteral("Ingen feltutvalg/layout valgt. Kan derfor ikke sette som default."));
    return;
  }
  const int id = m_currentLayout->GetID();
  WriteTableDefault([&](IOxaMetaDataConnection& connection) { GetTable()->SetDefaultFieldLayoutID(id, connection); });
}

// Carries a check mark in the include column down to all fields below the row and up to its
// ancestors. A partly checked state is a result of the fields below and is not passed on.
void TfrmObjektRedigering::ColumnTreeIncludeToggled(QTreeWidgetItem* row, int column) {
  if (m_togglingColumns || column != kIncludeColumn || !row) return;
  const Qt::CheckState state = row->checkState(kIncludeColumn);
  if (state == Qt::PartiallyChecked) return;
  // Every setCheckState below reports a change of its own; the flag makes those calls return at
  // once. The guard resets it even if something throws.
  m_togglingColumns = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_togglingColumns};
  // The notice comes only for a row with fields below it. It has a single button, so it informs
  // and does not ask.
  if (row->childCount() > 0)
    ShowDialogWithMemory(QStringLiteral("Marker mange"), mtInformation,
                         QStringLiteral("Denne operasjonen %s alle felt under dette hovedfeltet"),
                         {state == Qt::Checked ? QStringLiteral("markerer") : QStringLiteral("fjerner markering på")},
                         {QStringLiteral("&Ok")}, 0, 0, kHiddenMessagesKey);
  std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
      parent->child(i)->setCheckState(kIncludeColumn, state);
      down(parent->child(i));
    }
  };
  down(row);
  // Upwards: a parent follows when all its children agree; from the first that does not, the
  // parent and every further ancestor are mixed.
  bool mixed = false;
  // With A, B and C checked under P, unchecking B finds A different and makes P partly checked,
  // and every ancestor above P as well. Checking B again finds all three alike and checks P. Once
  // mixed is set, the siblings further up need no look.
  for (QTreeWidgetItem* child = row; QTreeWidgetItem* parent = child->parent(); child = parent) {
    if (!mixed)
      for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->checkState(kIncludeColumn) != state) mixed = true;
    parent->setCheckState(kIncludeColumn, mixed ? Qt::PartiallyChecked : state);
  }
}

// ---- Sorting ------------------------------------------------------------------------------------------

void TfrmObjektRedigering::FillSortingCombo(QComboBox* items, TOxaMetaData_Table* table) {
  OXA_ASSERT(items);
  OXA_ASSERT(table);
  // Refilling moves the selection, and that must not be taken as a choice by the user.
  const QSignalBlocker block(items);
  items->setUpdatesEnabled(false);
  items->clear();
  items->addItem(kNoSorting);
  items->addItem(kKeySorting);
  for (int i = 0; i < table->FieldCount(); ++i) {
    TOxaMetaData_Field* field = table->GetField(i);
    // Because ignored fields are skipped, an entry's position does not tell the field's number in
    // the table. The field ID is therefore stored with each entry.
    if (field->IsIgnored()) continue;
    items->addItem(field->GetDisplayName(), field->FELT_ID());
  }
  items->setUpdatesEnabled(true);
}

// Turns the selected entry into the builder's order mode: 0 and 1 for the fixed entries, 2 for a
// field. The combo must have been filled by FillSortingCombo, as both the positions and the stored
// IDs are relied on.
void TfrmObjektRedigering::ApplySorting(QComboBox* comboBox, IOxaQueryBuilder* builder) {
  OXA_ASSERT(comboBox);
  OXA_ASSERT(builder);
  OXA_ASSERT(m_metaController && m_metaController->GetMetaData());
  const int index = comboBox->currentIndex();
  if (index == 0) {
    builder->SetOrderByMode(0);
  } else if (index == 1) {
    builder->SetOrderByMode(1);
  } else {
    builder->SetOrderByMode(2);
    TOxaMetaData_Field* field = m_metaController->GetMetaData()->FindFieldByID(comboBox->itemData(index).toInt());
    OXA_ASSERT(field);
    // The builder gets the field's NAVN, not the display name shown in the list.
    builder->SetOrderByField(field->NAVN());
  }
}

// ---- Search layouts -----------------------------------------------------------------------------------

void TfrmObjektRedigering::RefreshSearchLayoutList(bool apply) {
  auto wait = TOxaWaitManager::CreateWait();
  // As for the result layouts, -1 covers both an empty list and one with no selection.
  const int remembered = cboSearchLayout->count() == 0 ? -1 : SelectedId(cboSearchLayout);
  TOxaMetaData_Table* table = GetTable();
  {
    const QSignalBlocker block(cboSearchLayout);
    cboSearchLayout->clear();
    // The full tree is always the first entry and has ID 0, so the list is never empty.
    cboSearchLayout->addItem(QStringLiteral("..Fullt søketre.."), 0);
    QList<QPair<QString, int>> layouts;
    if (m_openingRead) layouts = m_openingRead->searchLayouts;
    else table->GetSearchLayouts(layouts);
    for (const auto& [name, id] : layouts) cboSearchLayout->addItem(name, id);
    int selected = -1;
    if (remembered == -1) {
      // 0 means that the table has no default. Then, or when the default is not in the list, the
      // full tree is selected.
      const int preferred = table->DEFAULT_SOEKE_OPPSETT_ID();
      if (preferred != 0) selected = cboSearchLayout->findData(preferred);
      if (selected < 0) selected = 0;
    } else {
      // A remembered layout that no longer exists leaves the combo without a selection, and the
      // search form is not changed.
      selected = cboSearchLayout->findData(remembered);
    }
    cboSearchLayout->setCurrentIndex(selected);
  }
  if (apply && cboSearchLayout->currentIndex() >= 0) ApplySearchTreeLayout(cboSearchLayout->currentData().toInt());
}

// Builds the search form from a stored layout, or from the root node alone when the ID is 0.
void TfrmObjektRedigering::ApplySearchTreeLayout(int searchLayoutID) {
  auto wait = TOxaWaitManager::CreateWait();
  OXA_ASSERT(m_queryInspector);
  OXA_ASSERT(m_queryBuilder);
  OXA_ASSERT(m_metaController && m_metaController->GetMetaData());
  std::unique_ptr<TOxaSearchTreeLayout> layout;
  if (searchLayoutID != 0) {
    layout = std::make_unique<TOxaSearchTreeLayout>(m_metaController->GetMetaData());
    // The opening's content is used only when it belongs to this very layout and is not empty;
    // otherwise the layout is read from the database.
    if (m_openingRead && m_openingRead->searchLayoutID == searchLayoutID &&
        !m_openingRead->searchLayoutContent.isEmpty())
      layout->LoadFromXML(m_queryBuilder->GetRootNode(), m_openingRead->searchLayoutContent);
    else layout->LoadFromDatabase(m_queryBuilder->GetRootNode(), searchLayoutID);
  } else {
    layout = std::make_unique<TOxaSearchTreeLayout>(m_queryBuilder->GetRootNode());
  }
  m_queryInspector->LoadFromSearchTreeLayout(layout.get());
  // Comes after the load, since the cells to paint belong to the rows just put in.
  PaintSearchFormValueCells();
  // A stored set-up shows all its groups; the full tree, with every related table, opens with its
  // groups closed so that the table's own fields come first.
  if (searchLayoutID != 0) dxInspector1->expandAll();
  else dxInspector1->collapseAll();
}

void TfrmObjektRedigering::SetSearchLayoutAsDefault() {
  TOxaMetaData_Table* table = GetTable();
  // No selection and the full tree both store 0, which RefreshSearchLayoutList reads as no default
  // and answers with the full tree.
  const int id = cboSearchLayout->currentIndex() < 0 ? 0 : cboSearchLayout->currentData().toInt();
  WriteTableDefault([&](IOxaMetaDataConnection& connection) { table->SetDefaultSearchLayoutID(id, connection); });
}

void TfrmObjektRedigering::EditSearchTreeLayouts() {
  // Without an opener the command does nothing.
  if (searchLayoutEditorOpener()) searchLayoutEditorOpener()(this);
}

}  // namespace oxa
