#include "Fra_MetaTreeview.h"

#include "OXA_Basis.h"
#include "OXA_DragObject.h"
#include "OXA_Treeview_DXTreeList.h"
#include "OXA_TreeviewDrag.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

TOxaTreeList::DragRunner& dragRunner() {
  static TOxaTreeList::DragRunner runner;
  return runner;
}

// The drag object a drop carries: the program's current one for its own drags, else the control
// the drag came from.
QObject* sourceOf(const QDropEvent* event) {
  if (event->mimeData() && event->mimeData()->hasFormat(QString::fromLatin1(kOxaDragObjectMimeType)))
    if (QObject* current = TOxaDragControlObject::Current()) return current;
  return event->source();
}

}  // namespace

// ---- The tree list ---------------------------------------------------------------------------------

TOxaTreeList::TOxaTreeList(TfraMetaTreeview* frame) : QTreeView(frame), m_frame(frame) {
  setObjectName(QStringLiteral("dxTreeList1"));
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TOxaTreeList::SetDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

void TOxaTreeList::rowsInserted(const QModelIndex& parent, int start, int end) {
  // The rows that answer the fetch the control asks for while it lays out the row it expands are
  // laid out by that same pass, which reads them once the fetch returns. Left to the control, it
  // would lay the whole tree out once more afterwards: a second pass over a level of thousands.
  const auto* model = qobject_cast<const TOxaTreeListModel*>(this->model());
  if (state() == ExpandingState && model && model->IsFetching(parent)) {
    QAbstractItemView::rowsInserted(parent, start, end);
    return;
  }
  QTreeView::rowsInserted(parent, start, end);
}

void TOxaTreeList::startDrag(Qt::DropActions) {
  QObject* dragObject = nullptr;
  if (!RunHandled([&] { dragObject = m_frame->dxTreeList1StartDrag(); }) || !dragObject) return;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kOxaDragObjectMimeType), QByteArray());
  if (dragRunner()) {
    dragRunner()(this, data);
    delete data;
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void TOxaTreeList::dragEnterEvent(QDragEnterEvent* event) {
  bool accept = false;
  RunHandled([&] {
    accept = m_frame->dxTreeList1DragOver(sourceOf(event), event->position().toPoint(), TOxaDragState::Enter);
  });
  event->setAccepted(accept);
  if (accept) event->acceptProposedAction();
}

void TOxaTreeList::dragMoveEvent(QDragMoveEvent* event) {
  bool accept = false;
  RunHandled([&] {
    accept = m_frame->dxTreeList1DragOver(sourceOf(event), event->position().toPoint(), TOxaDragState::Move);
  });
  event->setAccepted(accept);
  if (accept) event->acceptProposedAction();
}

void TOxaTreeList::dragLeaveEvent(QDragLeaveEvent* event) {
  QObject* source = TOxaDragControlObject::Current();
  RunHandled([&] { m_frame->dxTreeList1DragOver(source, mapFromGlobal(QCursor::pos()), TOxaDragState::Leave); });
  event->accept();
}

void TOxaTreeList::dropEvent(QDropEvent* event) {
  RunHandled([&] { m_frame->dxTreeList1DragDrop(sourceOf(event), event->position().toPoint()); });
  event->acceptProposedAction();
}

void TOxaTreeList::mousePressEvent(QMouseEvent* event) {
  m_pressPos = event->position().toPoint();
  QTreeView::mousePressEvent(event);
}

void TOxaTreeList::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  // A click anywhere in the control, also where there is no row.
  if (event->button() == Qt::LeftButton &&
      (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
    RunHandled([&] { m_frame->dxTreeList1Click(); });
}

// ---- The frame ---------------------------------------------------------------------------------------------

TfraMetaTreeview::TfraMetaTreeview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraMetaTreeview"));
  resize(415, 437);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  dxTreeList1 = new TOxaTreeList(this);
  layout->addWidget(dxTreeList1);
  // The control asks for a row's children as it expands it, unless it has its layout pending;
  // then the children are asked for here.
  connect(dxTreeList1, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    QAbstractItemModel* model = dxTreeList1->model();
    if (model && model->canFetchMore(index)) model->fetchMore(index);
  });
}

TfraMetaTreeview::~TfraMetaTreeview() {
  // The engine goes before the control it draws on.
  if (dxTreeList1->selectionModel()) dxTreeList1->selectionModel()->disconnect(this);
  m_treeview.reset();
}

std::shared_ptr<IOxaTreeview> TfraMetaTreeview::CreateTreeview(std::shared_ptr<IOxaDBServices> services,
                                                               const QString& schemaName) {
  if (m_treeview && dxTreeList1->selectionModel()) dxTreeList1->selectionModel()->disconnect(this);
  m_treeview.reset();
  m_treeview = std::make_shared<TOxaTreeview_DXTreeList>(std::move(services), dxTreeList1, schemaName);
  // The control made a new selection model for the tree view's model.
  connect(dxTreeList1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            RunHandled([&] { dxTreeList1ChangeNode(current, previous); });
          });
  return m_treeview;
}

void TfraMetaTreeview::dxTreeList1Click() {
  OXA_ASSERT(m_treeview);
  m_treeview->GetEventSystem()->FireClick(m_treeview.get(), dxTreeList1);
}

void TfraMetaTreeview::dxTreeList1ChangeNode(const QModelIndex& current, const QModelIndex& previous) {
  TOxaTreeview_ChangeNodeEventArgs args(TOxaTreeview_DXTreeList::EngineNodeOf(previous),
                                        TOxaTreeview_DXTreeList::EngineNodeOf(current));
  OXA_ASSERT(m_treeview);
  m_treeview->GetEventSystem()->FireChangeNode(m_treeview.get(), dxTreeList1, &args, false);
}

QObject* TfraMetaTreeview::dxTreeList1StartDrag() {
  TOxaTreeview_StartDragEventArgs args;
  OXA_ASSERT(m_treeview);
  m_treeview->GetEventSystem()->FireStartDrag(m_treeview.get(), dxTreeList1, &args);
  if (!args.GetDragObject()) args.SetDragObject(CreateTreeviewDragObject(dxTreeList1, m_treeview.get()));
  return args.GetDragObject();
}

bool TfraMetaTreeview::dxTreeList1DragOver(QObject* source, const QPoint& pos, TOxaDragState state) {
  TOxaTreeview_DragOverEventArgs args(dxTreeList1, source, pos.x(), pos.y(), state);
  OXA_ASSERT(m_treeview);
  m_treeview->GetEventSystem()->FireDragOver(m_treeview.get(), dxTreeList1, &args);
  return args.GetAccept();
}

void TfraMetaTreeview::dxTreeList1DragDrop(QObject* source, const QPoint& pos) {
  TOxaTreeview_DragDropEventArgs args(dxTreeList1, source, pos.x(), pos.y());
  OXA_ASSERT(m_treeview);
  m_treeview->GetEventSystem()->FireDragDrop(m_treeview.get(), dxTreeList1, &args);
}

}  // namespace oxa
