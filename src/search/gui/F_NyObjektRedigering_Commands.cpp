// The search window's commands on the objects of its result: the clipboard and list commands of
// the edit actions, the exports of the grid, and the grid's own commands.
#include "F_NyObjektRedigering.h"
#include "OXA_BasisDialogs.h"

#include "ErrorRoutine.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "OXA_Application.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaDataModel.h"
#include "Oxa_Actions.h"
#include "Oxa_ClipBrd.h"
#include "OXA_QuerySystem.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/D_L1ExpressGridExport.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <optional>

namespace oxa {

namespace {

const QString kNoKeyForClipboard = QStringLiteral(
    "Tabellen må ha primærnøkkel bestående av nøyaktig ett felt for klipp og lim");

}  // namespace

// ---- Clipboard and list ----------------------------------------------------------------------------

QStringList TfrmObjektRedigering::SelectedKeys() {
  QStringList keys;
  OxaExpressGrid_AddIDsOfSelectedRecords(grid1, m_keyField->fieldName(), &keys);
  return keys;
}

QString TfrmObjektRedigering::SelectedRowsAsText() {
  QStringList lines;
  for (int record : grid1->selectedRecords()) {
    QStringList cells;
    for (int column = 0; column < grid1->columnCount(); ++column) cells << grid1->cellText(column, record);
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QStringLiteral("\r\n"));
}

void TfrmObjektRedigering::CopyToClipboard() {
  if (!m_keyField) throw Exception(kNoKeyForClipboard);
  TOxaTableObjectsClipboardObject objects;
  objects.AddObjects(m_tableID, SelectedKeys());
  // One clipboard content carries both: the objects for windows of ours, the rows as text for
  // anything else.
  auto* data = new QMimeData;
  data->setData(OxaTableObjectsClipboardMimeType(), objects.ToBytes());
  data->setText(SelectedRowsAsText());
  QGuiApplication::clipboard()->setMimeData(data);
}

void TfrmObjektRedigering::PasteFromClipboard() {
  TOxaTableObjectsClipboardObject objects;
  objects.LoadFromClipboard();
  QStringList keys;
  objects.GetObjectIDs(m_tableID, keys);
  AddObjectsToList(keys);
}

void TfrmObjektRedigering::AddObjectsToList(const QStringList& keys) {
  OXA_ASSERT(m_list);
  db::DataSet* ds = OracleDataSet1;
  OXA_ASSERT(ds && ds->active());
  QStringList added;
  m_list->AddObjects(m_tableID, keys, &added);
  if (added.isEmpty()) return;
  const QHash<QString, QVariantList> rows = ReadResultRows(added);
  ds->disableControls();
  struct Enable {
    db::DataSet* ds;
    ~Enable() { ds->enableControls(); }
  } enable{ds};
  for (const QString& key : added) {
    if (!rows.contains(key)) continue;
    InsertResultRow(false, key, key, rows.value(key));
  }
}

void TfrmObjektRedigering::AddSelectedToList(IOxaDBList* list) {
  OXA_ASSERT(list);
  if (!m_keyField) throw Exception(kNoKeyForClipboard);
  list->AddObjects(list->GetTableID(), SelectedKeys(), nullptr);
}

void TfrmObjektRedigering::DeleteSelectedFromList() {
  OXA_ASSERT(m_list);
  const int answer = ShowDialogWithMemory(QStringLiteral("Slett fra liste"), mtConfirmation,
                                          QStringLiteral(
                                              "Denne operasjonen vil slette markerte objekter fra listen '%s'"),
                                          {m_list->GetName()}, {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0,
                                          1, kHiddenMessagesKey);
  if (answer != 0) return;
  CopyToClipboard();
  // Each row taken out leaves the list too (the result data set's delete).
  const QList<int> records = grid1->selectedRecords();
  QList<int> sorted = records;
  std::sort(sorted.begin(), sorted.end(), std::greater<int>());
  for (int record : sorted) {
    OracleDataSet1->setRecNo(record);
    OracleDataSet1->deleteRecord();
  }
}

namespace {
TOxaListSaveActionResolver& listSaveActionResolver() {
  static TOxaListSaveActionResolver resolver;
  return resolver;
}
TOxaListSaveActionFace saveActionFace(TOxaAction* action) {
  const TOxaListSaveActionResolver& resolver = listSaveActionResolver();
  return resolver ? resolver(action) : TOxaListSaveActionFace{};
}
}  // namespace

void TfrmObjektRedigering::SetListSaveActionResolver(TOxaListSaveActionResolver resolver) {
  listSaveActionResolver() = std::move(resolver);
}

void TfrmObjektRedigering::SaveIntoList(const std::shared_ptr<IOxaDBList>& list) {
  if (!list) return;
  switch (list->GetListKind()) {
    case 0: AddSelectedToList(list.get()); break;
    case 2:
      OXA_ASSERT(m_queryBuilder);
      list->SetQueryText(m_queryBuilder->SaveToXML());
      break;
    default: break;  // an SQL list keeps its own text
  }
}

namespace {

// The edit commands the window takes while the grid has the focus.
std::optional<TfrmObjektRedigering::TGridEditCommand> gridEditCommandOf(TOxaAction* action) {
  using C = TfrmObjektRedigering::TGridEditCommand;
  if (dynamic_cast<TOxaActionCopy*>(action)) return C::Copy;
  if (dynamic_cast<TOxaActionPaste*>(action)) return C::Paste;
  if (dynamic_cast<TOxaActionCut*>(action)) return C::Cut;
  if (dynamic_cast<TOxaActionSelectAll*>(action)) return C::SelectAll;
  return std::nullopt;
}

std::optional<TfrmObjektRedigering::TGridEditCommand> gridEditCommandOf(QKeyEvent* key) {
  using C = TfrmObjektRedigering::TGridEditCommand;
  if (key->matches(QKeySequence::Copy)) return C::Copy;
  if (key->matches(QKeySequence::Paste)) return C::Paste;
  if (key->matches(QKeySequence::Cut)) return C::Cut;
  if (key->matches(QKeySequence::SelectAll)) return C::SelectAll;
  return std::nullopt;
}

// The edit keys typed in the grid reach the window's commands, not the view's own copy of the
// focused cell's text.
class GridEditKeys final : public QObject {
 public:
  using Run = std::function<void(TfrmObjektRedigering::TGridEditCommand)>;
  GridEditKeys(QObject* parent, Run run) : QObject(parent), m_run(std::move(run)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    const auto command = gridEditCommandOf(static_cast<QKeyEvent*>(event));
    if (!command) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // The grid wants these keys itself; no window shortcut takes them first.
      event->accept();
      return false;
    }
    m_run(*command);
    return true;
  }

 private:
  Run m_run;
};

}  // namespace

bool TfrmObjektRedigering::GridEditCommandEnabled(TGridEditCommand command) {
  const bool selected = OracleDataSet1->active() && !grid1->selectedRecords().isEmpty();
  switch (command) {
    case TGridEditCommand::Copy: return selected;
    // A list that cannot change (a computed list, another user's) takes nothing in or out.
    case TGridEditCommand::Cut: return m_list && m_list->IsWritable() && selected;
    case TGridEditCommand::SelectAll: return true;
    case TGridEditCommand::Paste:
      try {
        if (m_list && m_list->IsWritable() && TOxaTableObjectsClipboardObject::HasFormat()) {
          TOxaTableObjectsClipboardObject objects;
          objects.LoadFromClipboard();
          return objects.IndexOfTable(m_tableID) >= 0;
        }
      } catch (const std::exception& error) {
        // Reading the clipboard's own format fails on nothing a user can do: an internal error.
        ReportError(error);
      }
      return false;
  }
  return false;
}

void TfrmObjektRedigering::RunGridEditCommand(TGridEditCommand command) {
  switch (command) {
    case TGridEditCommand::Copy: CopyToClipboard(); break;
    case TGridEditCommand::Paste: PasteFromClipboard(); break;
    case TGridEditCommand::Cut: DeleteSelectedFromList(); break;
    case TGridEditCommand::SelectAll: grid1->selectAll(); break;
  }
}

void TfrmObjektRedigering::SetupEditActionHandler() {
  // The focus sits in the grid's view: the handler answers for it, so that the window's commands
  // win over the view's own copy of text.
  QWidget* gridControl = grid1->view();
  auto* handler = new TOxaActionHandler(this);
  handler->setObjectName(QStringLiteral("OxaActionHandlerObjektRedigering"));
  handler->SetComponent(gridControl);
  handler->SetOnHandlesAction([gridControl](TOxaAction* action, QObject* target, bool& handles) {
    handles = target == gridControl &&
              (gridEditCommandOf(action) || saveActionFace(action).Kind != TOxaListSaveActionFace::None ||
               dynamic_cast<IOxaListDialogAction*>(action));
  });
  // The action reaches the grid only while the focus is in it (the target is found from the focus).
  handler->SetOnUpdate([this](TOxaAction* action, QObject*) {
    // The list action opens its own dialog; it needs only the table whose lists to offer.
    if (SetListDialogTableId(action, m_tableID)) {
      action->setEnabled(true);
      return;
    }
    const TOxaListSaveActionFace face = saveActionFace(action);
    if (face.Kind == TOxaListSaveActionFace::SaveAs) {
      if (face.HasDialog && face.NarrowToTable) face.NarrowToTable(m_tableID);
      action->setEnabled(face.HasDialog && OracleDataSet1->active());
      return;
    }
    if (face.Kind == TOxaListSaveActionFace::SaveInto) {
      // A target that is no saved list leaves the action as it is.
      if (auto list = face.TargetList ? face.TargetList() : nullptr)
        action->setEnabled(list->GetListKind() == 0 && list->GetTableID() == m_tableID);
      return;
    }
    const auto command = gridEditCommandOf(action);
    action->setEnabled(command && GridEditCommandEnabled(*command));
  });
  handler->SetOnExecute([this](TOxaAction* action, QObject*) {
    if (const TOxaListSaveActionFace face = saveActionFace(action); face.Kind != TOxaListSaveActionFace::None)
      SaveIntoList(face.TargetList ? face.TargetList() : nullptr);
    else if (const auto command = gridEditCommandOf(action)) RunGridEditCommand(*command);
  });
  gridControl->installEventFilter(new GridEditKeys(this, [this](TGridEditCommand command) {
    RunCommand([this, command] {
      if (GridEditCommandEnabled(command)) RunGridEditCommand(command);
    });
  }));
}

// ---- Export and grid commands ---------------------------------------------------------------------

namespace {
QPointer<widgets::TdmExpressGridExport>& exporterOfTheProgram() {
  static QPointer<widgets::TdmExpressGridExport> exporter;
  return exporter;
}
}  // namespace

widgets::TdmExpressGridExport* TfrmObjektRedigering::GridExporter() {
  // One for all the windows, so that each save dialog remembers its folder from window to window.
  QPointer<widgets::TdmExpressGridExport>& exporter = exporterOfTheProgram();
  if (!exporter) exporter = new widgets::TdmExpressGridExport(nullptr);
  return exporter;
}

// Its dialogs are widgets, which must go while the application still runs: with the last window.
void TfrmObjektRedigering::ReleaseGridExporterWhenUnused() {
  if (OpenWindows().isEmpty()) delete exporterOfTheProgram().data();
}

void TfrmObjektRedigering::ExportGrid(bool html, bool allRows) {
  widgets::TdmExpressGridExport* exporter = GridExporter();
  if (html) exporter->ExportToHTML(grid1, allRows);
  else exporter->ExportToExcel(grid1, allRows);
}

void TfrmObjektRedigering::AdjustColumnsWidth() {
  SetGroupMode(true);
  OXA_ASSERT(grid1->loadAllRecords());
  for (int column = 0; column < grid1->columnCount(); ++column) grid1->bestFitColumn(column);
}

void TfrmObjektRedigering::UpdateGroupCommands() {
  const bool on = grid1->groupPanelVisible() && grid1->loadAllRecords();
  acExpandAllNodes->setEnabled(on);
  acCollapseAllNodes->setEnabled(on);
}

}  // namespace oxa
