/*
 * Shows the contents of a directory as icons, a list or a detail table, and turns selecting,
 * renaming, dragging, dropping and menu choices into calls on the attached content controller. A
 * base viewer holds the link to the controllers, the navigators to notify and the selection, which
 * it keeps as handles that can outlive their nodes. The list viewer adds one item model and one
 * selection model shared by two stacked views, so a change of style keeps rows and selection.
 * Input reaches it through the view subclass and an event filter; selection changes come back
 * through the selection model's signal, which updates the handles. Rows carry raw node pointers,
 * so a node's row has to be removed before the node dies.
 */
#include "OXA_Explorer_ImpViewers.h"

#include "Exception.h"
#include "L1DebugWindow.h"
#include "OXA_Explorer_ImpNavigators.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_Utilities.h"

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtGui/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <utility>

namespace oxa {

namespace {

// The function-local static is built at first use, so a runner can be set at any point of the
// program's start. An empty runner means that real Qt drags are run.
TOxaExplorerDragRunner& dragRunner() {
  static TOxaExplorerDragRunner runner;
  return runner;
}

// Stored on the items of column 0 only, as the node's address in a quintptr. setItemLook uses
// Qt::UserRole + 2 for the state icon, so a further role needs a higher number.
constexpr int NodeRole = Qt::UserRole + 1;

}  // namespace

// Passing an empty runner brings the real QDrag back.
void SetExplorerDragRunner(TOxaExplorerDragRunner runner) { dragRunner() = std::move(runner); }

// Takes ownership of data on both paths. A runner gets it on loan and must not keep the pointer,
// since it is deleted as soon as the runner returns; otherwise the QDrag owns it. The call returns
// when the drag is over, with move as the proposed action.
void RunExplorerDrag(QWidget* source, QMimeData* data) {
  if (dragRunner()) {
    dragRunner()(source, data);
    delete data;
    return;
  }
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

// The start handler is asked first and may supply a drag object of its own; the nodes are then not
// looked at, and a drag runs even with an empty selection. Without one, an empty node list means
// no drag and no call of onEndDrag. The end handler runs while dragging is still true.
void StartExplorerDrag(QObject* sender, QWidget* viewport, Qt::MouseButton button,
                       const std::vector<TOxaDirectoryContentObject*>& nodes, const TOxaStartDragEvent& onStartDrag,
                       const TOxaEndDragEvent& onEndDrag, bool& dragging) {
  QObject* supplied = nullptr;
  if (onStartDrag) onStartDrag(sender, supplied);
  if (!supplied) {
    if (nodes.empty()) return;
    auto* drag = new TOxaDirectoryObjectDragObject(viewport, button);
    // The drag object is given handles, not node pointers, so a node deleted during the drag can
    // be found missing through FindObject.
    for (auto* node : nodes) drag->Objects.Add(node->GetInterface());
  }
  dragging = true;
  // The guard resets the flag also when a handler throws. Were it left true, the list viewer's
  // event filter would not open a context menu on a right release again.
  const auto done = qScopeGuard([&dragging] { dragging = false; });
  QMimeData* data = TOxaDirectoryObjectDragObject::NewMimeData();
  // A drag object of the handler's is announced as the program's current one.
  if (supplied) data->setData(QStringLiteral("application/x-oxa-dragobject"), QByteArray());
  RunExplorerDrag(viewport, data);
  if (onEndDrag) onEndDrag(sender, nullptr);
}

// ---- The viewer base ----------------------------------------------------------------------------

TOxaDirectoryContentViewer::TOxaDirectoryContentViewer(QWidget* parent)
    : QWidget(parent), m_operations(new TOxaDirectoryContentViewerOperationsImp(this)) {}

// Navigators are released first, while the controllers are still attached. The loop runs over a
// copy because SetContentViewer may call back into RemoveNavigator and change m_navigators; a
// navigator already destroyed reads as null through its QPointer and is skipped.
TOxaDirectoryContentViewer::~TOxaDirectoryContentViewer() {
  for (const auto& n : QList<QPointer<QObject>>(m_navigators))
    if (auto* navigator = qobject_cast<TOxaDirectoryNavigator*>(n.data())) navigator->SetContentViewer(nullptr);
  if (m_contentController) m_contentController->DetachViewer(this);
  if (m_directoryController) m_directoryController->RemoveViewer(this);
}

// Leaves the old controller before joining the new one, so the viewer is not registered with both.
// A null controller is allowed and leaves the viewer without a directory. The directory event
// fires in that case too, and also when the same controller is set again.
void TOxaDirectoryContentViewer::SetContentController(IOxaDirectoryContentControllerPtr controller) {
  if (m_traceChanges) DebugWindow().Print(QStringLiteral("Setter ContentController"));
  if (m_contentController) m_contentController->DetachViewer(this);
  m_contentController = std::move(controller);
  if (m_contentController) m_contentController->AttachViewer(this);
  if (m_onDirectoryChanged) m_onDirectoryChanged(this);
  if (m_traceChanges) DebugWindow().Print(QStringLiteral("Har satt ContentController"));
}

// The controller is held as a plain pointer and the viewer registers itself with it, which is why
// the destructor has to take the viewer off its list. Null just ends the link.
void TOxaDirectoryContentViewer::SetDirectoryController(TOxaDirectoryController* controller) {
  if (m_directoryController) m_directoryController->RemoveViewer(this);
  m_directoryController = controller;
  if (controller) controller->AddViewer(this);
}

// The viewer stores no directory of its own: the answer is the content controller's, and null when
// there is none.
TOxaDirectoryObject* TOxaDirectoryContentViewer::GetDirectory() {
  return m_contentController ? m_contentController->GetDirectory() : nullptr;
}

// The selection goes first, while the old controller is still attached, because its handles belong
// to the old directory. ClearSelection is virtual, so a derived viewer empties its widget's
// selection as well. If the directory's controller is the one already set, nothing is reattached
// and no directory event fires, but the selection is still gone.
void TOxaDirectoryContentViewer::SetDirectory(TOxaDirectoryObject* directory) {
  if (m_traceChanges) DebugWindow().Print(QStringLiteral("Setter katalog"));
  ClearSelection();
  if (!directory) {
    SetContentController(nullptr);
  } else {
    IOxaDirectoryContentControllerPtr controller = directory->GetContentController();
    if (controller != m_contentController) SetContentController(controller);
  }
  if (m_traceChanges) DebugWindow().Print(QStringLiteral("Har satt katalog"));
}

// Iterates over a copy, since a navigator may add or remove navigators while it handles the
// notice.
void TOxaDirectoryContentViewer::DirectoryChanged(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) {
  for (const auto& n : QList<QPointer<QObject>>(m_navigators))
    if (auto* navigator = qobject_cast<TOxaDirectoryNavigator*>(n.data())) navigator->DirectoryChanged(node, kind);
}

void TOxaDirectoryContentViewer::RefreshNavigators() {
  for (const auto& n : QList<QPointer<QObject>>(m_navigators))
    if (auto* navigator = qobject_cast<TOxaDirectoryNavigator*>(n.data())) navigator->Refresh();
}

// A navigator added twice is kept once, so it gets one notice per change. The QPointer does not
// own it.
void TOxaDirectoryContentViewer::AddNavigator(QObject* navigator) {
  for (const auto& n : m_navigators)
    if (n == navigator) return;
  m_navigators.append(navigator);
}

// Uses the occasion to drop entries whose navigator has been destroyed in the meantime.
void TOxaDirectoryContentViewer::RemoveNavigator(QObject* navigator) {
  m_navigators.removeIf([&](const QPointer<QObject>& n) { return !n || n == navigator; });
}

QList<QObject*> TOxaDirectoryContentViewer::Navigators() const {
  QList<QObject*> out;
  for (const auto& n : m_navigators)
    if (n) out << n.data();
  return out;
}

// The viewer's own event comes first and the controller is the fallback when the event leaves
// handled false. The handle is taken before the event runs, because afterwards node may no longer
// be touched unless the handle still finds it.
void TOxaDirectoryContentViewer::ExecuteObjectOperation(TOxaDirectoryContentObject* node,
                                                        TOxaDirectoryOperation* operation) {
  const IOxaDirectoryContentObjectPtr handle = node->GetInterface();
  bool handled = false;
  if (auto event = m_operations->GetOnObjectOperation()) event(this, node, operation, handled);
  // A handler that deleted the node has done all there was to do with it.
  if (!handled && handle->FindObject() && m_contentController)
    m_contentController->ExecuteObjectOperation(this, node, operation);
}

// Setting handled keeps the operation from the controller's ExecuteOperation, but the selected
// nodes still get it one by one. They are reached from the last selected to the first: with A, B
// and C selected in that order, C comes first and A last. The loop uses a copy of the selection,
// as handlers may change the real one.
void TOxaDirectoryContentViewer::ExecuteOperation(TOxaDirectoryOperation* operation) {
  // The operation may be the viewer's own menu's, which the handlers below may rebuild.
  const std::unique_ptr<TOxaDirectoryOperation> kept = operation->Clone();
  const auto selection = m_selection;
  bool handled = false;
  if (m_onOperation) m_onOperation(this, kept.get(), handled);
  if (!handled && m_contentController) m_contentController->ExecuteOperation(this, kept.get());
  for (auto it = selection.rbegin(); it != selection.rend(); ++it)
    // A node that an earlier handler deleted is not reached again.
    if (TOxaDirectoryContentObject* node = (*it)->FindObject()) ExecuteObjectOperation(node, kept.get());
}

int TOxaDirectoryContentViewer::SelectedCount() const { return int(SelectedNodes().size()); }

// The index counts living nodes in the order they were selected, so it must lie in 0 to
// SelectedCount() - 1. Deleting a selected node shifts the ones after it, which matters to a loop
// that deletes as it goes.
TOxaDirectoryContentObject* TOxaDirectoryContentViewer::GetSelected(int index) const {
  const auto nodes = SelectedNodes();
  OXA_ASSERT(index >= 0 && index < int(nodes.size()));
  return nodes[size_t(index)];
}

// Handles whose node has been deleted are skipped but stay in m_selection, so the result can be
// shorter than the stored list. The pointers are good only until a node is deleted.
std::vector<TOxaDirectoryContentObject*> TOxaDirectoryContentViewer::SelectedNodes() const {
  std::vector<TOxaDirectoryContentObject*> out;
  for (const auto& handle : m_selection)
    if (auto* node = handle->FindObject()) out.push_back(node);
  return out;
}

void TOxaDirectoryContentViewer::ClearSelection() { m_selection.clear(); }

// Offers what the selected nodes have in common: the first node's operations are put in the
// viewer's own list, which is then cut down by those of the others. If one node offers Open and
// Delete and the next only Open, Open remains. The adjust event sees the result before the menu is
// filled. With nothing selected it returns false and leaves the menu untouched, so the caller can
// build another one.
bool TOxaDirectoryContentViewer::FillSelectionOperations(QMenu* menu, const TBuildObjectOperationListEvent& adjust) {
  const auto selected = SelectedNodes();
  if (selected.empty()) return false;
  TOxaDirectoryOperations& operations = m_operations->GetOperations();
  operations.Assign(selected.front()->GetOperations());
  for (size_t i = 1; i < selected.size(); ++i) operations.Intersect(selected[i]->GetOperations());
  if (adjust) adjust(this, operations);
  FillOperationMenu(menu, operations, [this](QAction* item) { m_operations->OperationMenuClick(item); });
  return true;
}

// Appends at the end, so m_selection keeps the order of selecting, which ExecuteOperation walks
// backwards. A node already there keeps its place.
void TOxaDirectoryContentViewer::addSelected(TOxaDirectoryContentObject* node) {
  for (const auto& handle : m_selection)
    if (handle->FindObject() == node) return;
  m_selection.push_back(node->GetInterface());
}

// Also clears out handles whose node is gone, so the stored list does not grow with dead entries.
void TOxaDirectoryContentViewer::removeSelected(TOxaDirectoryContentObject* node) {
  std::erase_if(m_selection,
                [&](const IOxaDirectoryContentObjectPtr& h) { return h->FindObject() == node || !h->FindObject(); });
}

// ---- The list viewer's parts --------------------------------------------------------------------

// The item model: renaming an item in place renames its node through the content controller.
class TOxaListViewerModel : public QStandardItemModel {
 public:
  explicit TOxaListViewerModel(TOxaDirectoryContentListViewer* viewer) : QStandardItemModel(viewer), m_viewer(viewer) {}
  // An edit of the name column is not stored here: rename asks the controller and then writes the
  // node's actual name on the item. That write uses QStandardItem::setText, which does not come
  // back through this method, so there is no recursion. True is returned even when the name was
  // refused, as the item already shows the right text.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    TOxaDirectoryContentObject* node = m_viewer->nodeOf(index);
    if (role != Qt::EditRole || index.column() != 0 || !node) return QStandardItemModel::setData(index, value, role);
    m_viewer->rename(node, value.toString());
    return true;
  }

 private:
  TOxaDirectoryContentListViewer* m_viewer;
};

// The list view and the detail view: they ask the viewer before an item is edited, hand their
// drags to it and have it run its default on a double-click.
template <class View>
class TOxaListViewerView : public View {
 public:
  explicit TOxaListViewerView(TOxaDirectoryContentListViewer* viewer) : View(viewer), m_viewer(viewer) {}

 protected:
  // QAbstractItemView passes AllEditTriggers when code asks for an edit, and NoEditTriggers when
  // it merely offers a mouse event to the delegate. Neither is a user's wish to rename, so the
  // controller is not asked for them.
  bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event) override {
    if (trigger != QAbstractItemView::AllEditTriggers && trigger != QAbstractItemView::NoEditTriggers &&
        !m_viewer->canEdit(index))
      return false;
    return View::edit(index, trigger, event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A new press starts a new click, so a mark left from a double-click whose release never
    // arrived must not affect it.
    m_afterDoubleClick = false;
    View::mousePressEvent(event);
  }
  // The item opens, in place of what the view itself does. The renaming that the first click on
  // a chosen item asked for goes (it would start once the double-click time is up, over the
  // window the item opened), as does the one the release after the double-click asks for.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      View::mouseDoubleClickEvent(event);
      return;
    }
    // Set before the default runs, because an opened window may run its own event loop and the
    // release can arrive inside it.
    m_afterDoubleClick = true;
    dropPendingRename(event);
    RunHandled([&] { m_viewer->RunDefault(); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    View::mouseReleaseEvent(event);
    // The exchange clears the mark, so just the release that ends the double-click loses its
    // rename; the release of a later single click can still start one.
    if (std::exchange(m_afterDoubleClick, false)) dropPendingRename(event);
  }
  // Replaces Qt's own drag of model items, which would carry item data and not the nodes.
  void startDrag(Qt::DropActions) override { m_viewer->startDrag(Qt::LeftButton); }

 private:
  // An edit call with the DoubleClicked trigger makes the view stop its delayed-edit timer. No
  // editor opens, since DoubleClicked is not among the edit triggers set in the viewer's
  // constructor; adding it there would turn this into a way to start a rename.
  void dropPendingRename(QMouseEvent* event) {
    edit(this->indexAt(event->position().toPoint()), QAbstractItemView::DoubleClicked, event);
  }

  TOxaDirectoryContentListViewer* m_viewer;
  bool m_afterDoubleClick = false;
};

// Watches both views' viewports: the right button, context requests and drops; and the views
// themselves for Enter, which opens as a double-click does.
class TOxaListViewerEvents : public QObject {
 public:
  explicit TOxaListViewerEvents(TOxaDirectoryContentListViewer* viewer) : QObject(viewer), m_viewer(viewer) {}

  // Returning true keeps the event from the view. Keys are watched on the view, while mouse,
  // context and drop events arrive at its viewport; the parent test below tells the two apart,
  // since a view's own parent is the viewer and not an item view.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractItemView*>(watched)) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      // The Enter that ends the editing of a name reaches the view too; it only ends the editing.
      auto* view = static_cast<QAbstractItemView*>(watched);
      if (view->indexWidget(view->currentIndex())) return false;
      RunHandled([&] { m_viewer->RunDefault(); });
      return true;
    }
    auto* viewport = qobject_cast<QWidget*>(watched);
    if (!viewport) return false;
    auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    if (!view) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) return false;
        rightPress(view, e->position().toPoint());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) return false;
        // While a drag runs, the release of the right button belongs to the drag and opens no
        // menu.
        if (!m_viewer->m_dragging)
          RunHandled([&] { m_viewer->contextMenuAt(viewport->mapTo(m_viewer, e->position().toPoint())); });
        return true;
      }
      case QEvent::ContextMenu: {
        // The mouse's request is answered at the release of the right button.
        auto* e = static_cast<QContextMenuEvent*>(event);
        if (e->reason() == QContextMenuEvent::Mouse) return true;
        RunHandled([&] { m_viewer->contextMenuAt(viewport->mapTo(m_viewer, e->pos())); });
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
        // A QDragEnterEvent is a QDragMoveEvent by inheritance, so one cast serves both. The drag
        // is answered from the viewer's drag-over event and not from the item model's drop flags.
        AnswerDragOver(static_cast<QDragMoveEvent*>(event), viewport, m_viewer, m_viewer->m_onDragOver);
        return true;
      case QEvent::Drop:
        HandDropToOperations(static_cast<QDropEvent*>(event), viewport, m_viewer, *m_viewer->m_operations);
        return true;
      default: return false;
    }
  }

 private:
  // An unselected item under the pointer becomes the sole selection, but a press on one already
  // selected keeps the whole selection, so that the menu or drag applies to all of it. On empty
  // space only the focus moves.
  void rightPress(QAbstractItemView* view, const QPoint& point) {
    view->setFocus(Qt::MouseFocusReason);
    const QModelIndex index = view->indexAt(point);
    if (!index.isValid()) return;
    QItemSelectionModel* selection = view->selectionModel();
    if (!selection->isSelected(index)) {
      selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      // NoUpdate moves the current item without touching the selection just made.
      selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (OXA_Utilities::DragDetectPlus(view->viewport(), point))
      RunHandled([&] { m_viewer->startDrag(Qt::RightButton); });
  }

  TOxaDirectoryContentListViewer* m_viewer;
};

// ---- The list viewer ----------------------------------------------------------------------------

TOxaDirectoryContentListViewer::TOxaDirectoryContentListViewer(QWidget* parent)
    : TOxaDirectoryContentViewer(parent), m_model(new TOxaListViewerModel(this)) {
  resize(200, 100);
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);
  auto* list = new TOxaListViewerView<QListView>(this);
  auto* detail = new TOxaListViewerView<QTreeView>(this);
  list->setObjectName(QStringLiteral("ListView"));
  detail->setObjectName(QStringLiteral("DetailView"));
  detail->setRootIsDecorated(false);
  detail->setItemsExpandable(false);
  detail->setUniformRowHeights(true);
  detail->header()->setSectionsClickable(true);
  detail->header()->setSortIndicatorShown(true);
  detail->header()->setStretchLastSection(false);
  m_listView = list;
  m_detailView = detail;
  auto* events = new TOxaListViewerEvents(this);
  // Both views show the same model and have the same filter, so a setting that concerns behaviour
  // has to be made on both.
  for (QAbstractItemView* view : {m_listView, m_detailView}) {
    view->setModel(m_model);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDropIndicatorShown(false);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    // Double-click is left out on purpose of these triggers: it opens the item, and
    // dropPendingRename relies on its absence.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->viewport()->installEventFilter(events);
    view->installEventFilter(events);
    m_stack->addWidget(view);
  }
  // Has to follow setModel, which gives a view a new selection model of its own. From here on the
  // list view's selection model serves both views, so the rest of the code uses that one, and one
  // connection to its signal is enough.
  m_detailView->setSelectionModel(m_listView->selectionModel());
  connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& s, const QItemSelection& d) { selectionChanged(s, d); });
  connect(detail->header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClick(column); });
  SetMultiSelect(true);
  applyStyle();
}

TOxaDirectoryContentListViewer::~TOxaDirectoryContentListViewer() {
  // The views go first, so that no selection notice reaches a viewer half destroyed.
  m_listView->selectionModel()->disconnect(this);
}

QAbstractItemView* TOxaDirectoryContentListViewer::CurrentView() const {
  return m_viewStyle == TViewStyle::vsReport ? m_detailView : m_listView;
}

// The early return spares a new layout and new icons for a style already shown.
void TOxaDirectoryContentListViewer::SetViewStyle(TViewStyle style) {
  if (style == m_viewStyle) return;
  m_viewStyle = style;
  applyStyle();
}

// Sets up the list view for the current style, brings the right view to the front and redraws the
// icons. It also runs when automatic arranging is switched, and from the constructor, where there
// is no controller yet and the icon step is skipped.
void TOxaDirectoryContentListViewer::applyStyle() {
  auto* list = static_cast<QListView*>(m_listView);
  const bool icons = m_viewStyle == TViewStyle::vsIcon;
  switch (m_viewStyle) {
    case TViewStyle::vsIcon:
      list->setViewMode(QListView::IconMode);
      list->setIconSize(QSize(32, 32));
      list->setGridSize(QSize(96, 64));
      list->setWordWrap(true);
      break;
    case TViewStyle::vsSmallIcon:
      list->setViewMode(QListView::ListMode);
      list->setFlow(QListView::LeftToRight);
      list->setWrapping(true);
      list->setIconSize(QSize(16, 16));
      list->setGridSize(QSize(150, 20));
      break;
    case TViewStyle::vsList:
      list->setViewMode(QListView::ListMode);
      list->setFlow(QListView::TopToBottom);
      list->setWrapping(true);
      list->setIconSize(QSize(16, 16));
      // An empty size turns the grid off, so entries take the size of their own text; the two icon
      // styles use fixed cells.
      list->setGridSize(QSize());
      break;
    case TViewStyle::vsReport: break;
  }
  if (m_viewStyle != TViewStyle::vsReport) {
    list->setResizeMode(QListView::Adjust);
    // Icons can be moved by hand only in the large icon style with automatic arranging off; the
    // other list styles keep them fixed.
    list->setMovement(icons && !m_autoArrange ? QListView::Free : QListView::Static);
    // The movement turns dragging off for fixed items; drags and drops here are the viewer's own.
    list->setDragEnabled(true);
    list->viewport()->setAcceptDrops(true);
  }
  m_stack->setCurrentWidget(CurrentView());
  // Icons of the other size.
  if (m_contentController)
    for (int row = 0; row < m_model->rowCount(); ++row)
      if (QStandardItem* item = m_model->item(row)) setItemLook(item, nodeOf(item->index()));
}

// The mode belongs to the view and not to the shared selection model, so both views need it.
void TOxaDirectoryContentListViewer::SetMultiSelect(bool on) {
  m_multiSelect = on;
  const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  m_listView->setSelectionMode(mode);
  m_detailView->setSelectionMode(mode);
}

// Any cell of a row leads to its node through column 0. The result is null for an invalid index or
// an item without a node. The pointer is not checked for life, so ObjectRemoved must have taken
// the row away before the node is deleted.
TOxaDirectoryContentObject* TOxaDirectoryContentListViewer::nodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const QModelIndex first = index.sibling(index.row(), 0);
  return reinterpret_cast<TOxaDirectoryContentObject*>(first.data(NodeRole).value<quintptr>());
}

// Searches row by row and compares addresses. Null means that the node has no row, as when the
// filter left it out.
QStandardItem* TOxaDirectoryContentListViewer::itemOf(TOxaDirectoryContentObject* node) const {
  for (int row = 0; row < m_model->rowCount(); ++row)
    if (nodeOf(m_model->index(row, 0)) == node) return m_model->item(row);
  return nullptr;
}

// Writes name and icon to the item in column 0. An index outside the image list gives no picture:
// with five images, 0 to 4 are drawn, while -1 and 5 leave the icon empty. The overlay is painted
// on a QImage of its own, which detaches on painting, so the shared picture in the list is not
// changed.
void TOxaDirectoryContentListViewer::setItemLook(QStandardItem* item, TOxaDirectoryContentObject* node) {
  item->setText(node->GetName());
  TOxaImageListImages* images = m_contentController
                                    ? (m_viewStyle == TViewStyle::vsIcon ? m_contentController->GetLargeImages()
                                                                         : m_contentController->GetSmallImages())
                                    : nullptr;
  QIcon icon;
  if (images && node->ImageIndex() >= 0 && node->ImageIndex() < images->Count()) {
    QImage picture = images->Image(node->ImageIndex());
    if (images && node->OverlayIndex() >= 0 && node->OverlayIndex() < images->Count()) {
      QPainter painter(&picture);
      painter.drawImage(0, 0, images->Image(node->OverlayIndex()));
    }
    icon = QIcon(QPixmap::fromImage(picture));
  }
  item->setIcon(icon);
  TOxaImageListImages* states = m_contentController ? m_contentController->GetStateImages() : nullptr;
  if (states && node->StateIndex() >= 0 && node->StateIndex() < states->Count())
    item->setData(QVariant::fromValue(states->Icon(node->StateIndex())), Qt::UserRole + 2);
}

// Builds a row of the name followed by the node's values, so three values give four cells. Only
// the name can be edited. The node's address goes on the first item, which is where nodeOf and
// SortBy look for it.
void TOxaDirectoryContentListViewer::appendItem(TOxaDirectoryContentObject* node) {
  QList<QStandardItem*> row;
  auto* item = new QStandardItem;
  item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(node)), NodeRole);
  item->setEditable(true);
  item->setDropEnabled(true);
  setItemLook(item, node);
  row << item;
  for (const QString& value : node->GetValues()) {
    auto* cell = new QStandardItem(value);
    cell->setEditable(false);
    row << cell;
  }
  m_model->appendRow(row);
}

// Rebuilds header and rows from the controller. It does nothing without a controller, or when
// called again while it is running, as loading the directory may send notices back to the viewer.
void TOxaDirectoryContentListViewer::Refresh() {
  if (m_refreshing || !m_contentController) return;
  m_refreshing = true;
  setUpdatesEnabled(false);
  const auto done = qScopeGuard([this] {
    setUpdatesEnabled(true);
    m_refreshing = false;
  });
  // Must come before the model is cleared: this sends selectionChanged while the indexes still
  // lead to their nodes, so the handles are dropped and the select event fires. A model reset
  // empties the selection without that signal.
  m_listView->selectionModel()->clearSelection();
  // Takes the columns and captions away along with the rows, which is why the header is set up
  // anew below.
  m_model->clear();
  TOxaDirectoryContentColumns& columns = m_contentController->GetColumns();
  QStringList captions;
  for (int i = 0; i < columns.Count(); ++i) captions << columns.Items(i).Caption;
  m_model->setHorizontalHeaderLabels(captions);
  auto* header = static_cast<QTreeView*>(m_detailView)->header();
  for (int i = 0; i < columns.Count(); ++i) {
    const TOxaDirectoryContentColumn& column = columns.Items(i);
    const Qt::Alignment align = column.Alignment == TOxaDirectoryContentColumn::taRightJustify ? Qt::AlignRight
                                : column.Alignment == TOxaDirectoryContentColumn::taCenter     ? Qt::AlignHCenter
                                                                                               : Qt::AlignLeft;
    m_model->horizontalHeaderItem(i)->setTextAlignment(align | Qt::AlignVCenter);
    // QHeaderView has one minimum for all its sections, so the largest MinWidth counts: with 40
    // and 70, no column can be made narrower than 70.
    if (column.MinWidth > 0) header->setMinimumSectionSize(std::max(header->minimumSectionSize(), column.MinWidth));
    if (column.AutoSize || column.Width < 0) header->setSectionResizeMode(i, QHeaderView::Interactive);
    // Zero or more is a width in pixels. With -2 the column fits its caption but gets at least
    // 120: a hint of 80 gives 120, a hint of 150 gives 150. Other negative values leave the
    // header's own width.
    if (column.Width >= 0) header->resizeSection(i, column.Width);
    else if (column.Width == -2) header->resizeSection(i, std::max(header->sectionSizeHint(i), 120));
  }
  if (TOxaDirectoryObject* directory = m_contentController->GetDirectory()) {
    // Both lists must be loaded before they are counted. Subdirectories come first and are not put
    // to the filter, which decides on the contents alone.
    directory->EnsureSubDirectories();
    directory->EnsureContents();
    for (int i = 0; i < directory->SubDirectoryCount(); ++i) appendItem(directory->SubDirectory(i));
    for (int i = 0; i < directory->ContentCount(); ++i) {
      TOxaDirectoryContentObject* node = directory->Content(i);
      bool accept = true;
      if (m_filter) m_filter(this, node, accept);
      if (accept) appendItem(node);
    }
  }
  // Comes last, so navigators find the finished list. m_refreshing is still true here, so a
  // navigator that calls Refresh on the viewer does not start it over.
  RefreshNavigators();
}

void TOxaDirectoryContentListViewer::SetFilter(TOxaDirectoryFilterMethod filter) {
  m_filter = std::move(filter);
  Refresh();
}

// Notices that arrive during Refresh are ignored, because it reads the directory's lists itself,
// and so are those for a node that already has a row. A new row goes to the end whatever the
// sorting.
void TOxaDirectoryContentListViewer::ObjectAdded(TOxaDirectoryContentObject* node) {
  if (m_refreshing || itemOf(node)) return;
  appendItem(node);
}

void TOxaDirectoryContentListViewer::ObjectChanged(TOxaDirectoryContentObject* node) {
  if (QStandardItem* item = itemOf(node)) setItemLook(item, node);
}

// The node must still be alive here: removing a selected row makes the selection model announce
// the deselection, and the node is then handed to the select event.
void TOxaDirectoryContentListViewer::ObjectRemoved(TOxaDirectoryContentObject* node) {
  removeSelected(node);
  if (QStandardItem* item = itemOf(node)) m_model->removeRow(item->row());
}

// Takes viewer coordinates. A point beside the items gives the shown directory itself, and null
// when there is no controller.
TOxaDirectoryContentObject* TOxaDirectoryContentListViewer::ObjectAt(int x, int y) {
  QAbstractItemView* view = CurrentView();
  const QModelIndex index = view->indexAt(view->viewport()->mapFrom(this, QPoint(x, y)));
  if (TOxaDirectoryContentObject* node = nodeOf(index)) return node;
  return GetDirectory();
}

// The result is in viewer coordinates, and empty for a node without a row. In the detail view it
// covers the name cell, not the whole row.
QRect TOxaDirectoryContentListViewer::ItemRect(TOxaDirectoryContentObject* node) const {
  QStandardItem* item = itemOf(node);
  if (!item) return {};
  QAbstractItemView* view = CurrentView();
  const QRect r = view->visualRect(item->index());
  return QRect(view->viewport()->mapTo(this, r.topLeft()), r.size());
}

QStringList TOxaDirectoryContentListViewer::ItemTexts() const {
  QStringList out;
  for (int row = 0; row < m_model->rowCount(); ++row) out << m_model->item(row)->text();
  return out;
}

// Works through the selection model, so m_selection and the select event follow by way of
// selectionChanged. Returns false and keeps the old selection when the node has no row.
bool TOxaDirectoryContentListViewer::SelectObject(TOxaDirectoryContentObject* node) {
  QStandardItem* item = itemOf(node);
  if (!item) return false;
  QItemSelectionModel* selection = m_listView->selectionModel();
  selection->select(item->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->setCurrentIndex(item->index(), QItemSelectionModel::NoUpdate);
  return true;
}

// The selection lives in two places, the handles and the selection model, and both have to be
// emptied. The second step still sends the select event for the rows that lose their selection.
void TOxaDirectoryContentListViewer::ClearSelection() {
  TOxaDirectoryContentViewer::ClearSelection();
  m_listView->selectionModel()->clearSelection();
}

// Whole rows are selected, so a row of four columns arrives as four indexes; looking at column 0
// alone gives one notice per node. Deselections are handled first, so a handler told of a new
// selection does not find the old nodes in it.
void TOxaDirectoryContentListViewer::selectionChanged(const QItemSelection& selected,
                                                      const QItemSelection& deselected) {
  for (const QModelIndex& index : deselected.indexes())
    if (index.column() == 0)
      if (TOxaDirectoryContentObject* node = nodeOf(index)) {
        removeSelected(node);
        if (m_onSelectObject) RunHandled([&] { m_onSelectObject(this, node, false); });
      }
  for (const QModelIndex& index : selected.indexes())
    if (index.column() == 0)
      if (TOxaDirectoryContentObject* node = nodeOf(index)) {
        addSelected(node);
        if (m_onSelectObject) RunHandled([&] { m_onSelectObject(this, node, true); });
      }
}

// The same column again turns the order round, another one starts ascending: two clicks on column
// 1 give ascending, then descending, and a click on column 2 gives ascending.
void TOxaDirectoryContentListViewer::ColumnClick(int column) {
  SortBy(column, column == m_sortColumn ? !m_sortAscending : true);
}

// Takes the rows out of the model, sorts them and puts them back. Taking a row out deselects it,
// so the selected nodes are noted first and selected again in their old order; the select event
// fires for both steps. The sort is stable, so rows that compare equal keep their order.
void TOxaDirectoryContentListViewer::SortBy(int column, bool ascending) {
  m_sortColumn = column;
  m_sortAscending = ascending;
  const auto selected = SelectedNodes();
  QList<QList<QStandardItem*>> rows;
  while (m_model->rowCount() > 0) rows << m_model->takeRow(0);
  std::stable_sort(rows.begin(), rows.end(), [&](const QList<QStandardItem*>& a, const QList<QStandardItem*>& b) {
    auto* na = reinterpret_cast<TOxaDirectoryContentObject*>(a.first()->data(NodeRole).value<quintptr>());
    auto* nb = reinterpret_cast<TOxaDirectoryContentObject*>(b.first()->data(NodeRole).value<quintptr>());
    return na && nb && na->CompareReverse(nb, m_sortColumn, m_sortAscending) < 0;
  });
  for (auto& row : rows) m_model->appendRow(row);
  static_cast<QTreeView*>(m_detailView)
      ->header()
      ->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  for (auto* node : selected)
    if (QStandardItem* item = itemOf(node))
      m_listView->selectionModel()->select(item->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool TOxaDirectoryContentListViewer::canEdit(const QModelIndex& index) {
  TOxaDirectoryContentObject* node = nodeOf(index);
  if (!node || !m_contentController || index.column() != 0) return false;
  bool allowed = true;
  RunHandled([&] { allowed = m_contentController->CanEdit(node); });
  return allowed;
}

void TOxaDirectoryContentListViewer::rename(TOxaDirectoryContentObject* node, const QString& newName) {
  const IOxaDirectoryContentObjectPtr handle = node->GetInterface();
  if (m_contentController) RunHandled([&] { m_contentController->RenameObject(node, newName); });
  // A refused or failed rename shows the old name again.
  if (handle->FindObject())
    if (QStandardItem* item = itemOf(node)) item->setText(node->GetName());
}

QMenu* TOxaDirectoryContentListViewer::BuildContextMenu() {
  m_operations->Clear();
  QMenu* menu = m_operations->GetPopupMenu();
  if (FillSelectionOperations(menu, m_onBuildObjectOperationList)) return menu;
  // Nothing selected: how the list is shown, arranged and what may be made in it.
  const bool iconStyle = m_viewStyle == TViewStyle::vsIcon || m_viewStyle == TViewStyle::vsSmallIcon;
  QMenu* show = menu->addMenu(QStringLiteral("Vis"));
  show->menuAction()->setObjectName(QStringLiteral("Vis"));
  auto* group = new QActionGroup(show);
  const std::pair<QString, TViewStyle> styles[] = {{QStringLiteral("Store ikon"), TViewStyle::vsIcon},
                                                   {QStringLiteral("Små ikon"), TViewStyle::vsSmallIcon},
                                                   {QStringLiteral("Liste"), TViewStyle::vsList},
                                                   {QStringLiteral("Detaljer"), TViewStyle::vsReport}};
  for (const auto& [caption, style] : styles) {
    QAction* item = show->addAction(caption);
    item->setObjectName(caption);
    item->setCheckable(true);
    item->setChecked(style == m_viewStyle);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, s = style] { SetViewStyle(s); });
  }
  menu->addSeparator();
  QMenu* arrange = menu->addMenu(QStringLiteral("Ordne"));
  arrange->menuAction()->setObjectName(QStringLiteral("Ordne"));
  TOxaDirectoryContentColumns* columns = m_contentController ? &m_contentController->GetColumns() : nullptr;
  for (int i = 0; columns && i < columns->Count(); ++i) {
    QAction* item = arrange->addAction(QStringLiteral("etter ") + columns->Items(i).Caption);
    connect(item, &QAction::triggered, this, [this, i] { SortBy(i, true); });
  }
  arrange->addSeparator();
  QAction* automatic = arrange->addAction(QStringLiteral("Automatisk"));
  automatic->setCheckable(true);
  automatic->setChecked(m_autoArrange);
  automatic->setEnabled(iconStyle);
  connect(automatic, &QAction::triggered, this, [this] {
    m_autoArrange = !m_autoArrange;
    applyStyle();
    if (m_autoArrange) static_cast<QListView*>(m_listView)->doItemsLayout();
  });
  menu->addSeparator();
  QAction* tidy = menu->addAction(QStringLiteral("Rydd opp"));
  tidy->setEnabled(iconStyle);
  connect(tidy, &QAction::triggered, this, [this] { static_cast<QListView*>(m_listView)->doItemsLayout(); });
  menu->addSeparator();
  QMenu* make = menu->addMenu(QStringLiteral("Ny"));
  make->menuAction()->setObjectName(QStringLiteral("Ny"));
  TOxaDirectoryOperations* newOperations = m_contentController ? &m_contentController->GetOperations() : nullptr;
  make->setEnabled(newOperations && newOperations->Count() > 0);
  if (newOperations)
    FillOperationMenu(make, *newOperations, [this](QAction* item) {
      if (!m_contentController) return;
      if (TOxaDirectoryOperation* operation = m_contentController->GetOperations().FindByName(item->objectName()))
        ExecuteOperation(operation);
    });
  return menu;
}

void TOxaDirectoryContentListViewer::contextMenuAt(const QPoint& viewerPoint) {
  QMenu* menu = BuildContextMenu();
  if (!menu->isEmpty()) menu->popup(mapToGlobal(viewerPoint));
}

void TOxaDirectoryContentListViewer::RunDefault() {
  if (SelectedNodes().empty()) return;
  QMenu* menu = BuildContextMenu();
  if (QAction* item = menu->defaultAction()) item->trigger();
}

void TOxaDirectoryContentListViewer::startDrag(Qt::MouseButton button) {
  StartExplorerDrag(this, CurrentView()->viewport(), button, SelectedNodes(), m_onStartDrag, m_onEndDrag, m_dragging);
}


}  // namespace oxa
