// The search window's operations, reports and drag and drop: the table's operations on the rows
// of the result or on objects dropped on them, the table's reports, and objects and queries that
// travel between windows.
#include "F_NyObjektRedigering.h"

#include "ErrorRoutine.h"
#include "L1basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Operations.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_QuerySystem.h"
#include "OXA_Reports_Imp.h"
#include "OXA_TreeviewDrag.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeView>

namespace oxa {

namespace {

// A query: its root table's id, a line break, and its XML.
const QString kQueryDragMime = QStringLiteral("application/x-oxa-query-drag");

// Rows dragged from a search window's grid.
class TOxaTableObjectsDragObject_FromBrowser final : public TOxaTableObjectsDragObject {
 public:
  TOxaTableObjectsDragObject_FromBrowser(QWidget* control, widgets::DataGrid* sourceGrid, TOxaMetaData_Table* table)
      : TOxaTableObjectsDragObject(control, table), SourceGrid(sourceGrid) {
    OXA_ASSERT(sourceGrid);
  }
  QPointer<widgets::DataGrid> SourceGrid;
  // Set by the window that took the objects into its list, so that a move takes them out of the
  // source only when they really arrived.
  bool ObjectsAdded = false;
};

TfrmObjektRedigering::DragRunner& dragRunner() {
  static TfrmObjektRedigering::DragRunner runner;
  return runner;
}

// The query drag object of the program; each new query drag replaces the previous one.
std::unique_ptr<TOxaStandardQueryDragObject>& queryDragObject() {
  static std::unique_ptr<TOxaStandardQueryDragObject> object;
  return object;
}

// The table-objects drag object the data belongs to, or null: rows of a search window, or nodes
// of a tree view that stand for objects of one table.
TOxaTableObjectsDragObject* draggedObjects(const QMimeData* data) {
  if (!data) return nullptr;
  if (!OxaIsOwnTableObjectsDragData(data) && !data->hasFormat(QString::fromLatin1(kOxaDragObjectMimeType)))
    return nullptr;
  return dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
}

// Asks the current drag object of rows for the drag's look over this target: the source shows
// its rows as cut while the target would move them.
void showDragMode(const QMimeData* data, bool accepted, const QPoint& pos) {
  if (TOxaTableObjectsDragObject* object = draggedObjects(data)) object->GetDragCursor(accepted, pos.x(), pos.y());
}

// Starts drags from the grid and the header, and takes drags that arrive, for one window.
class DragDropFilter final : public QObject {
 public:
  DragDropFilter(TfrmObjektRedigering* window, widgets::DataGrid* grid, QWidget* queryPanel)
      : QObject(window),
        m_window(window),
        m_grid(grid),
        m_viewport(grid->view()->viewport()),
        m_queryPanel(queryPanel) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
      m_gesture.Track(event);
    QWidget* viewport = m_viewport;
    switch (event->type()) {
      case QEvent::MouseMove: {
        // Rows leave only from the grid when rows are marked; the query from the header.
        if (!m_gesture.Track(event) || (watched == viewport && m_grid->selectedRecords().isEmpty())) break;
        QMimeData* data = nullptr;
        const bool rows = watched == viewport;
        RunHandled([&] {
          data = rows ? m_window->StartRowsDrag() : m_window->StartQueryDrag(static_cast<QWidget*>(watched));
        });
        if (!data) return true;
        Qt::DropAction done = Qt::IgnoreAction;
        if (dragRunner()) {
          done = dragRunner()(static_cast<QWidget*>(watched), data);
          delete data;
        } else {
          auto* drag = new QDrag(static_cast<QWidget*>(watched));
          drag->setMimeData(data);
          done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        }
        if (rows) RunHandled([&] { m_window->EndRowsDrag(done != Qt::IgnoreAction); });
        return true;
      }
      case QEvent::DragLeave:
        if (watched == viewport) {
          m_grid->stopScrollingWhileDragging();
          // Away from this grid the drag moves nothing.
          if (auto* object = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current()))
            RunHandled([&] { object->GetDragCursor(false, 0, 0); });
        }
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        bool accept = false;
        if (watched == viewport)
          RunHandled([&] { accept = draggedObjects(e->mimeData()) && m_window->GridDragOver(); });
        else if (watched == m_queryPanel) RunHandled([&] { accept = m_window->QueryDragOver(e->mimeData()); });
        // Near the edges the rows scroll while the drag is one this grid takes (only such a drag
        // is told when it moves on or leaves).
        if (watched == viewport) {
          RunHandled([&] { showDragMode(e->mimeData(), accept, e->position().toPoint()); });
          if (accept) m_grid->scrollWhileDragging(e->position().toPoint());
          else m_grid->stopScrollingWhileDragging();
        }
        if (accept) e->acceptProposedAction();
        else e->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (watched == viewport) m_grid->stopScrollingWhileDragging();
        if (watched == viewport) {
          if (!draggedObjects(e->mimeData())) return true;
          const QPoint global = viewport->mapToGlobal(e->position().toPoint());
          e->acceptProposedAction();
          RunHandled([&] { m_window->GridDragDrop(global); });
        } else if (watched == m_queryPanel) {
          e->acceptProposedAction();
          RunHandled([&] { m_window->QueryDragDrop(e->mimeData()); });
        }
        return true;
      }
      default: break;
    }
    return false;
  }

 private:
  TfrmObjektRedigering* m_window;
  widgets::DataGrid* m_grid;
  // The viewport is kept from the start: the filter still hears the viewport while the grid is
  // being destroyed, when calling into it is no longer allowed.
  QWidget* m_viewport;
  QWidget* m_queryPanel;
  TOxaDragGesture m_gesture;
};

QMenu* windowMenu(TfrmObjektRedigering* window, const QString& name) {
  auto* menu = window->findChild<QMenu*>(name);
  if (!menu) {
    menu = new QMenu(window);
    menu->setObjectName(name);
  }
  return menu;
}

std::shared_ptr<IOxaOperations> operationsOf(TOXA_MetaController* controller) {
  if (!controller || !controller->GetMetaData()) return nullptr;
  auto system = controller->GetMetaData()->GetOperationSystem();
  return system ? system->GetOperations() : nullptr;
}

}  // namespace

// ---- Operations -------------------------------------------------------------------------------------

void TfrmObjektRedigering::SetupOperationsMenu() {
  OXA_ASSERT(GetTable());
  QMenu* rowsMenu = windowMenu(this, QStringLiteral("popmOperationsOnRows"));
  windowMenu(this, QStringLiteral("popmOperations"));
  auto operations = operationsOf(m_metaController);
  if (!operations) return;
  auto applicable = operations->GetApplicableOperations(nullptr, nullptr, GetTable(), okOperationOnRows);
  OXA_ASSERT(applicable);
  if (applicable->Count() == 0) return;
  applicable->BuildMenu(
      rowsMenu, true, [this](QAction* item) { HandleOperationOnRowsPopupMenuClick(item); }, true);
  QTreeView* view = grid1->view();
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, rowsMenu,
          [view, rowsMenu](const QPoint& pos) { rowsMenu->popup(view->viewport()->mapToGlobal(pos)); });
}

std::shared_ptr<IOxaOperation> TfrmObjektRedigering::ConfirmedOperation(QAction* item, const QString& where) {
  OXA_ASSERT(item);
  auto operations = operationsOf(m_metaController);
  OXA_ASSERT(operations);
  const int id = item->data().toInt();
  auto operation = operations->FindByInternalID(id);
  if (!operation)
    RaiseInternalError(QStringLiteral("Klarte ikke finne operasjon med intern-ID=") + QString::number(id), where);
  if (operation->IsDrastic() && !operation->ConfirmDrastic()) return nullptr;
  return operation;
}

void TfrmObjektRedigering::HandleOperationPopupMenuClick(QAction* item) {
  auto operation = ConfirmedOperation(item, QStringLiteral("TfrmObjektRedigering.HandleOperationPopupMenuClick"));
  if (!operation) return;
  operation->Execute(m_dropObjects, m_dropTargets, okRowToRow, m_dbServices);
}

void TfrmObjektRedigering::HandleOperationOnRowsPopupMenuClick(QAction* item) {
  auto operation = ConfirmedOperation(item, QStringLiteral("TfrmObjektRedigering.HandleOperationOnRowsPopupMenuClick"));
  if (!operation) return;
  if (!m_keyField) throw Exception(QStringLiteral("Du må først utføre et søk."));
  const bool allRows = operation->GetAllRowsInResult() && item->text().endsWith(kAllRowsSuffix, Qt::CaseInsensitive);
  if (allRows &&
      !ConfirmYesNoCancel(QStringLiteral(
          "Utføre operasjonen på alle radene i resultatsettet? (Det kan ta *LANG* tid, om det er mange rader)")))
    return;
  // The iterator over every row keeps the grid quiet while it walks and puts the user's row back.
  operation->Execute(nullptr, GetIterator(allRows), okOperationOnRows, m_dbServices);
}

// ---- Reports ----------------------------------------------------------------------------------------

void TfrmObjektRedigering::SetupReportsMenu() {
  TOxaMetaData_Table* table = GetTable();
  OXA_ASSERT(table);
  // Reports from the user's own templates, offered only while a report service is registered.
  if (auto* exportMenu = MainMenu1->findChild<QMenu*>(QStringLiteral("mnuEksportere"))) {
    const bool service = ReportServiceReference() != nullptr;
    auto add = [&](const QString& name, const QString& text, const std::function<void(IOxaReportService&)>& run) {
      QAction* a = text.isEmpty() ? exportMenu->addSeparator() : exportMenu->addAction(text);
      a->setObjectName(name);
      a->setVisible(service);
      if (run)
        connect(a, &QAction::triggered, this, [run] {
          RunHandled([&] {
            if (auto s = ReportServiceReference()) run(*s);
          });
        });
    };
    add(QStringLiteral("mnuRapportmalSkille1"), QString(), {});
    add(QStringLiteral("acLageRapportAvMarkerte"), QStringLiteral("Lage rapport av markerte"),
        [this](IOxaReportService& s) { s.MakeReport(*m_browser, false); });
    add(QStringLiteral("acLageRapportAvResultat"), QStringLiteral("Lage rapport av søkeresultat/liste"),
        [this](IOxaReportService& s) { s.MakeReport(*m_browser, true); });
    add(QStringLiteral("mnuRapportmalSkille2"), QString(), {});
    add(QStringLiteral("acRedigerRapportmaler"), QStringLiteral("Opprette/redigere rapportmaler"),
        [](IOxaReportService& s) { s.EditTemplates(); });
  }
  auto* reportsMenu = MainMenu1->findChild<QMenu*>(QStringLiteral("mnuRapporter"));
  OXA_ASSERT(reportsMenu);
  // Without the report module, or on a model made before it started, there are no reports.
  if (!MetaDataPartMakers().CreateReportsForObjectType || !m_metaController->GetMetaData()->GetReports()) return;
  auto reports = table->GetReportsForObjectType();
  if (!reports) return;
  AddReportMenuItems(reports, reportsMenu, m_browser);
}

// ---- Drag and drop ------------------------------------------------------------------------------------

void TfrmObjektRedigering::SetupDragAndDrop() {
  auto* filter = new DragDropFilter(this, grid1, Panel3);
  QWidget* viewport = grid1->view()->viewport();
  viewport->setAcceptDrops(true);
  // A press on marked rows keeps them marked, so that a drag takes them all.
  grid1->view()->setDragEnabled(true);
  viewport->installEventFilter(filter);
  Panel3->setAcceptDrops(true);
  Panel3->installEventFilter(filter);
  Header1->installEventFilter(filter);
}

void TfrmObjektRedigering::SetDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

QMimeData* TfrmObjektRedigering::StartRowsDrag() {
  if (!m_keyField)
    throw Exception(QStringLiteral("Tabellen må ha primærnøkkel bestående av nøyaktig ett felt for drag'n-drop"));
  auto* object = new TOxaTableObjectsDragObject_FromBrowser(grid1, grid1, GetTable());
  *object->GetObjectIDs() = SelectedKeys();
  // From a list that may change, Shift makes the drag a move.
  object->KeyboardModesAllowed = m_list && m_list->IsWritable();
  // While a target would move the rows (Shift) they look cut: their text in the colour of the
  // marking; otherwise they look as marked rows do.
  QTreeView* view = grid1->view();
  m_rowsPaletteBeforeDrag = view->palette();
  object->OnModeChange = [view = QPointer<QTreeView>(view), before = m_rowsPaletteBeforeDrag](TOxaDragControlObject&,
                                                                                              QObject*, int, int,
                                                                                              int mode, bool& accept) {
    if (view) {
      QPalette palette = before;
      if (mode == 2)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
          palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Highlight));
      view->setPalette(palette);
    }
    accept = true;
  };
  QMimeData* data = OxaNewTableObjectsDragData();
  data->setText(SelectedRowsAsText());
  return data;
}

void TfrmObjektRedigering::EndRowsDrag(bool dropped) {
  auto* object = dynamic_cast<TOxaTableObjectsDragObject_FromBrowser*>(TOxaDragControlObject::Current());
  if (!object || object->SourceGrid != grid1) return;
  object->OnModeChange = nullptr;
  grid1->view()->setPalette(m_rowsPaletteBeforeDrag);
  if (!(m_list && m_list->IsWritable() && dropped && !object->DropRefused && object->ObjectsAdded &&
        TOxaDragControlObject::GetKeyboardDragMode() == 2))
    return;
  // The objects arrived in the other list: they leave this one (each row deleted leaves the list).
  QList<int> records = grid1->selectedRecords();
  std::sort(records.begin(), records.end(), std::greater<int>());
  for (int record : records) {
    OracleDataSet1->setRecNo(record);
    OracleDataSet1->deleteRecord();
  }
}

bool TfrmObjektRedigering::GridDragOver() {
  TOxaMetaData_Table* table = GetTable();
  OXA_ASSERT(table);
  auto* object = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
  if (!object) return false;
  if (auto* fromGrid = dynamic_cast<TOxaTableObjectsDragObject_FromBrowser*>(object))
    if (fromGrid->SourceGrid == grid1) return false;
  TOxaMetaData_Table* source = object->GetSourceTable();
  bool accepted = source && source->MatchesName(table->NAVN(), QString()) && (!m_list || m_list->IsWritable());
  if (accepted && m_list) object->SetDropTarget(this);
  if (!accepted) {
    if (auto operations = operationsOf(m_metaController)) {
      auto dropped = std::make_shared<TOxaTableObjectIterator_DragObjectWrapper>(object);
      accepted = operations->HasApplicableOperations(dropped, okRowToRow, table);
    }
  }
  return accepted;
}

void TfrmObjektRedigering::GridDragDrop(const QPoint& globalPos) {
  TOxaMetaData_Table* table = GetTable();
  OXA_ASSERT(table);
  auto operations = operationsOf(m_metaController);
  if (!m_keyField) throw Exception(QStringLiteral("Du må først utføre søket (ingen PrimaryKeyField)."));
  auto* object = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
  if (!object) return;
  auto* fromGrid = dynamic_cast<TOxaTableObjectsDragObject_FromBrowser*>(object);
  if (fromGrid && fromGrid->SourceGrid == grid1) return;

  TOxaTableObjectIterator_DragObjectWrapper dropped(object);
  m_dropObjects = TOxaSimpleTableObjectIterator::CreateCopy(dropped);
  m_dropTargets = GetIterator(false);
  std::shared_ptr<IOxaOperations> applicable;
  if (operations) {
    applicable = operations->GetApplicableOperations(m_dropObjects, m_dropTargets, table, okRowToRow);
    OXA_ASSERT(applicable);
  }
  if (applicable && applicable->Count() == 1) {
    applicable->GetItem(0)->ConfirmAndExecute(m_dropObjects, m_dropTargets, okRowToRow, m_dbServices);
    return;
  }
  if (applicable && applicable->Count() > 1) {
    QMenu* menu = windowMenu(this, QStringLiteral("popmOperations"));
    applicable->BuildMenu(
        menu, true, [this](QAction* item) { HandleOperationPopupMenuClick(item); }, false);
    menu->popup(globalPos);
    return;
  }
  TOxaMetaData_Table* source = object->GetSourceTable();
  if (!source || !source->MatchesName(table->NAVN(), QString())) return;
  const QStringList keys = *object->GetObjectIDs();
  if (m_list) {
    if (!m_list->IsWritable()) {
      object->DropRefused = true;
      return;
    }
    try {
      AddObjectsToList(keys);
      if (fromGrid) fromGrid->ObjectsAdded = true;
    } catch (const std::exception& error) {
      // The source keeps its rows: the drop did not take them, and the user is told why.
      object->DropRefused = true;
      ReportError(error);
    }
    return;
  }
  SearchByKeys(keys, false);
}

QMimeData* TfrmObjektRedigering::StartQueryDrag(QWidget* control) {
  if (!m_queryBuilder) throw Exception(QStringLiteral("Ingen queryBuilder aktiv."));
  auto& object = queryDragObject();
  object.reset();
  const QString xml = m_queryBuilder->SaveToXML();
  const int tableID = m_queryBuilder->GetRootTable()->TABELL_ID();
  object = std::make_unique<TOxaStandardQueryDragObject>(control, xml, tableID);
  auto* data = new QMimeData;
  data->setData(kQueryDragMime, QByteArray::number(tableID) + '\n' + xml.toUtf8());
  return data;
}

namespace {
// The root table id and XML of a query drag; false when the data is no query.
bool readQueryDrag(const QMimeData* data, int& tableID, QString& xml) {
  if (!data || !data->hasFormat(kQueryDragMime)) return false;
  const QByteArray bytes = data->data(kQueryDragMime);
  const int lineEnd = bytes.indexOf('\n');
  if (lineEnd < 0) return false;
  bool ok = false;
  tableID = bytes.left(lineEnd).toInt(&ok);
  xml = QString::fromUtf8(bytes.mid(lineEnd + 1));
  return ok;
}
}  // namespace

bool TfrmObjektRedigering::QueryDragOver(const QMimeData* data) {
  int tableID = 0;
  QString xml;
  return readQueryDrag(data, tableID, xml) && tableID == m_tableID;
}

void TfrmObjektRedigering::QueryDragDrop(const QMimeData* data) {
  int tableID = 0;
  QString xml;
  if (!readQueryDrag(data, tableID, xml) || tableID != m_tableID) return;
  OXA_ASSERT(m_queryBuilder);
  m_queryBuilder->LoadFromXML(xml);
  m_queryInspector->ReadFromQuery(m_queryBuilder.get());
}

}  // namespace oxa
