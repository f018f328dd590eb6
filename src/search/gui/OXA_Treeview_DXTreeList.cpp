#include "OXA_Treeview_DXTreeList.h"

#include "ErrorRoutine.h"
#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_GraphicSymbols.h"
#include "widgets/ScrollBarStyle.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace oxa {

namespace {

TOxaTreeNode_DXTreelistBase* dxOf(IOxaTreeNode* node) {
  auto* dx = dynamic_cast<TOxaTreeNode_DXTreelistBase*>(node);
  OXA_ASSERT(dx);
  return dx;
}

IOxaTreeNodeInternal* internalOf(IOxaTreeNode* node) {
  auto* internal = dynamic_cast<IOxaTreeNodeInternal*>(node);
  OXA_ASSERT(internal);
  return internal;
}

std::shared_ptr<IOxaTreeNode> sharedNode(TOxaTreeNode_DXTreelistBase* node) {
  if (!node) return nullptr;
  return std::static_pointer_cast<IOxaTreeNodeInternal>(node->shared_from_this());
}

// Draws rows without the focus frame when the tree view asks for that.
// The style lays a row's text out four times to place and draw it (each time shaping it anew),
// which was the larger part of showing a level's first rows. A row whose caption fits on one line
// is drawn here with one layout instead: the style draws the row without its text, and the text
// goes where the style would put it, in the style's colours. Other rows are drawn by the style.
class FocusRectDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool hideFocusRect = false;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    if (hideFocusRect) o.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = o.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!drawsTextItself(o)) {
      style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
      return;
    }
    // The text's place: what the style leaves right of the picture, less its margins.
    QStyleOptionViewItem bare(o);
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect place =
        style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget).adjusted(margin, 0, -margin, 0);
    QTextLayout layout(o.text, o.font);
    // Kept after the layout, or drawing it would shape the text again.
    layout.setCacheEnabled(true);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(o.direction);
    textOption.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(place.width());
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine || line.naturalTextWidth() > place.width()) {
      // Too long: the style cuts it short with its ellipsis.
      style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
      return;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);
    QPalette::ColorGroup group = QPalette::Disabled;
    if (o.state & QStyle::State_Enabled)
      group = (o.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    const bool selected = o.state & QStyle::State_Selected;
    const QSize size(place.width(), qCeil(line.height()));
    const QRect at = QStyle::alignedRect(o.direction, o.displayAlignment & Qt::AlignVertical_Mask, size, place);
    painter->save();
    painter->setClipRect(o.rect);
    painter->setPen(o.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, at.topLeft());
    painter->restore();
  }

 private:
  // Only what the style would draw as one plain line on the picture's right.
  static bool drawsTextItself(const QStyleOptionViewItem& o) {
    if (o.text.isEmpty() || (o.features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator)))
      return false;
    if (o.decorationPosition != QStyleOptionViewItem::Left ||
        (o.state & (QStyle::State_HasFocus | QStyle::State_Editing)))
      return false;
    for (const QChar c : o.text)
      if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QLatin1Char('\t')) return false;
    return true;
  }
};

// A level of thousands of children makes its nodes one after the other. Each was an allocation of
// its own: finding room for it took a tenth of reading the level, and the nodes lay scattered
// among the rows' other allocations, so that laying the level out met each one cold. They are cut
// from chunks of their own instead, one after the other; a chunk goes back once its last node is
// gone. A chunk's size is a power of two and chunks are aligned to it, so a node's address names
// its chunk.
class NodeChunks {
 public:
  static void* Take(size_t size) {
    Current& current = CurrentChunk();
    size = (size + kAlign - 1) & ~(kAlign - 1);
    OXA_ASSERT(size <= kChunkSize - kHeader);
    if (!current.chunk || current.used + size > kChunkSize) {
      void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
      if (!memory) throw std::bad_alloc();
      current.Retire();
      current.chunk = new (memory) Header;
      current.used = kHeader;
      current.taken = 0;
    }
    ++current.taken;
    char* slot = reinterpret_cast<char*>(current.chunk) + current.used;
    current.used += size;
    // The next node's room is asked into the cache while this one is made: the step that counts
    // the new node's share waits for the stores before it, which otherwise wait for memory.
    for (size_t ahead = current.used; ahead < current.used + size && ahead < kChunkSize; ahead += 64)
      __builtin_prefetch(reinterpret_cast<char*>(current.chunk) + ahead, 1);
    return slot;
  }
  static void Give(void* slot, size_t size) noexcept {
#ifdef __SANITIZE_ADDRESS__
    // A node used after it is gone is still caught.
    ASAN_POISON_MEMORY_REGION(slot, (size + kAlign - 1) & ~(kAlign - 1));
#else
    (void)size;
#endif
    Release(reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kChunkSize - 1)), 1);
  }

 private:
  static constexpr size_t kChunkSize = 64 * 1024;
  static constexpr size_t kAlign = alignof(std::max_align_t);
  // The header's room, as long as a node's alignment.
  static constexpr size_t kHeader = kAlign;
  // More than the nodes a chunk can hold.
  static constexpr int kSlots = int((kChunkSize - kHeader) / kAlign) + 1;
  struct Header {
    // The nodes in the chunk that are not yet gone, and, while nodes are cut from it, all the
    // slots it has left: counting each node as it is cut is a locked step per node, and the
    // nodes of a level are cut one right after the other.
    std::atomic<int> refs{kSlots};
  };
  static_assert(sizeof(Header) <= kHeader);
  struct Current {
    Header* chunk = nullptr;
    size_t used = 0;
    int taken = 0;
    // The slots not cut go back with the chunk.
    void Retire() noexcept {
      if (chunk) Release(chunk, kSlots - taken);
      chunk = nullptr;
    }
    ~Current() { Retire(); }
  };
  static Current& CurrentChunk() {
    thread_local Current current;
    return current;
  }
  static void Release(Header* chunk, int count) noexcept {
    if (chunk->refs.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    chunk->~Header();
    std::free(chunk);
  }
};

template <class T>
struct NodeAllocator {
  using value_type = T;
  NodeAllocator() = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    OXA_ASSERT(n == 1);
    return static_cast<T*>(NodeChunks::Take(sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { NodeChunks::Give(p, sizeof(T)); }
  template <class U>
  bool operator==(const NodeAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const NodeAllocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace


// ---- Model ------------------------------------------------------------------------------------------

TOxaTreeListModel::TOxaTreeListModel(QObject* parent) : QAbstractItemModel(parent) {
  OnExpanding = [](TOxaTreeNode_DXTreelistBase* node) { node->EnsureChildrenLoaded(); };
}

TOxaTreeNode_DXTreelistBase* TOxaTreeListModel::RootNode() const {
  if (!m_treeview) return nullptr;
  auto root = m_treeview->GetRootNode();
  return root ? dxOf(root.get()) : nullptr;
}

TOxaTreeNode_DXTreelistBase* TOxaTreeListModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TOxaTreeNode_DXTreelistBase*>(index.internalPointer()) : nullptr;
}

QModelIndex TOxaTreeListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  TOxaTreeNode_DXTreelistBase* p = parent.isValid() ? NodeOf(parent) : RootNode();
  if (!p || row >= p->m_shown) return {};
  // The control lays a level out row after row, asking each row's index and then whether it has
  // children; the rows of a large level are no longer in the cache by then. Asked for ahead, a
  // row's answer is there when its turn comes.
  if (size_t ahead = size_t(row) + 8; ahead < p->m_rows.size()) __builtin_prefetch(&p->m_rows[ahead]->m_shown);
  return createIndex(row, 0, p->m_rows[size_t(row)]);
}

QModelIndex TOxaTreeListModel::parent(const QModelIndex& child) const {
  TOxaTreeNode_DXTreelistBase* node = NodeOf(child);
  if (!node) return {};
  TOxaTreeNode_DXTreelistBase* p = node->DXParent();
  if (!p || !p->DXParent()) return {};
  return createIndex(p->RowInParent(), 0, p);
}

int TOxaTreeListModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  TOxaTreeNode_DXTreelistBase* p = parent.isValid() ? NodeOf(parent) : RootNode();
  return p ? p->m_shown : 0;
}

int TOxaTreeListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TOxaTreeListModel::data(const QModelIndex& index, int role) const {
  TOxaTreeNode_DXTreelistBase* node = NodeOf(index);
  if (!node) return {};
  if (role == Qt::DisplayRole) return node->Caption();
  if (role == Qt::DecorationRole && m_treeview) {
    int image = -1;
    // A picture that cannot be had is drawn as none; painting must not raise. Only an internal
    // error gets here, and it is reported once the painting is over, not in the middle of it.
    try {
      node->VerifyNotDeleted();
      image = node->GetImageIndex();
    } catch (const std::exception&) {
      image = -1;
      // No context: it holds nothing that can go, and the error is reported even when the tree is.
      QTimer::singleShot(0, [error = std::current_exception()] {  // clazy:exclude=connect-3arg-lambda
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          ReportError(e);
        }
      });
    }
    auto list = m_treeview->GetImageList();
    if (image >= 0 && list && list->GetImageList()) return list->GetImageList()->Icon(image);
  }
  return {};
}

bool TOxaTreeListModel::hasChildren(const QModelIndex& parent) const {
  TOxaTreeNode_DXTreelistBase* p = parent.isValid() ? NodeOf(parent) : RootNode();
  if (!p) return false;
  return p->m_shown > 0 || (parent.isValid() && p->m_hasChildren);
}

bool TOxaTreeListModel::canFetchMore(const QModelIndex& parent) const {
  TOxaTreeNode_DXTreelistBase* p = NodeOf(parent);
  return p && p->m_hasChildren && p->m_children.empty();
}

void TOxaTreeListModel::fetchMore(const QModelIndex& parent) {
  TOxaTreeNode_DXTreelistBase* p = NodeOf(parent);
  if (!p || !OnExpanding) return;
  TOxaTreeNode_DXTreelistBase* const outer = m_fetching;
  m_fetching = p;
  RunHandled([&] { OnExpanding(p); });
  m_fetching = outer;
}

Qt::ItemFlags TOxaTreeListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QModelIndex TOxaTreeListModel::IndexOf(TOxaTreeNode_DXTreelistBase* node) {
  if (!node || !node->DXParent()) return {};
  EnsureShown(node);
  return createIndex(node->RowInParent(), 0, node);
}

void TOxaTreeListModel::EnsureShown(TOxaTreeNode_DXTreelistBase* node) {
  TOxaTreeNode_DXTreelistBase* p = node->DXParent();
  if (!p) return;
  EnsureShown(p);
  if (node->RowInParent() >= p->m_shown) ShowChildren(p);
}

void TOxaTreeListModel::ShowChildren(TOxaTreeNode_DXTreelistBase* node) {
  const int count = int(node->m_children.size());
  if (count <= node->m_shown) return;
  EnsureShown(node);
  const QModelIndex parentIndex = node->DXParent() ? createIndex(node->RowInParent(), 0, node) : QModelIndex();
  beginInsertRows(parentIndex, node->m_shown, count - 1);
  node->m_shown = count;
  endInsertRows();
}

void TOxaTreeListModel::ChildAppended(TOxaTreeNode_DXTreelistBase* parent) {
  if (IsUpdating()) {
    if (parent->m_shown == int(parent->m_children.size()) - 1) m_pending.push_back(parent->weak_from_this());
    return;
  }
  ShowChildren(parent);
}

void TOxaTreeListModel::EndUpdate() {
  OXA_ASSERT(m_updateDepth > 0);
  if (--m_updateDepth > 0) return;
  // Parents were noted before their children: each parent's own row is shown by then.
  std::vector<std::weak_ptr<TOxaTreeNodeBase>> pending;
  pending.swap(m_pending);
  for (const auto& weak : pending) {
    auto node = weak.lock();
    if (!node || node->IsDeleted()) continue;
    auto* dx = static_cast<TOxaTreeNode_DXTreelistBase*>(node.get());
    if (dx->DXTreeview() == m_treeview) ShowChildren(dx);
  }
}

void TOxaTreeListModel::NodeChanged(TOxaTreeNode_DXTreelistBase* node) {
  TOxaTreeNode_DXTreelistBase* p = node->DXParent();
  if (!p || node->RowInParent() >= p->m_shown) return;
  // Is the parent's own row shown? Otherwise nothing of it is on screen yet.
  for (TOxaTreeNode_DXTreelistBase* a = p; a->DXParent(); a = a->DXParent())
    if (a->RowInParent() >= a->DXParent()->m_shown) return;
  const QModelIndex index = createIndex(node->RowInParent(), 0, node);
  Q_EMIT dataChanged(index, index);
}

// ---- Nodes: what root and other nodes share -------------------------------------------------------------

TOxaTreeListModel* TOxaTreeNode_DXTreelistBase::Model() {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  return treeview ? treeview->Model() : nullptr;
}

std::shared_ptr<IOxaTreeNode> TOxaTreeNode_DXTreelistBase::GetChild(int index) {
  OXA_ASSERT(index >= 0 && index < ChildCount());
  return m_children[size_t(index)];
}

int TOxaTreeNode_DXTreelistBase::RowInParent() {
  TOxaTreeNode_DXTreelistBase* p = DXParent();
  if (!p) return -1;
  const auto& siblings = p->m_rows;
  if (m_rowHint >= 0 && size_t(m_rowHint) < siblings.size() && siblings[size_t(m_rowHint)] == this) return m_rowHint;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == this) return m_rowHint = int(i);
  return -1;
}

void TOxaTreeNode_DXTreelistBase::RenumberChildren(size_t from) {
  m_rows.resize(m_children.size());
  for (size_t i = from; i < m_children.size(); ++i) {
    m_rows[i] = dxOf(m_children[i].get());
    m_rows[i]->m_rowHint = int(i);
  }
}

TOxaTreeNode_DXTreelist* TOxaTreeNode_DXTreelistBase::MakeChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  OXA_ASSERT(nodeType);
  auto child = std::allocate_shared<TOxaTreeNode_DXTreelist>(NodeAllocator<TOxaTreeNode_DXTreelist>(), this,
                                                             std::move(nodeType));
  TOxaTreeNode_DXTreelist* made = child.get();
  made->m_rowHint = int(m_children.size());
  m_rows.push_back(made);
  // Moved, not shared: each count of a share is a locked step, and a level of thousands pays it
  // for every row.
  m_children.push_back(std::shared_ptr<IOxaTreeNodeInternal>(std::move(child)));
  if (TOxaTreeListModel* model = Model()) model->ChildAppended(this);
  else m_shown = int(m_children.size());
  return made;
}

void TOxaTreeNode_DXTreelistBase::SetHasChildren(bool hasChildren) {
  if (m_hasChildren == hasChildren) return;
  m_hasChildren = hasChildren;
  if (TOxaTreeListModel* model = Model()) model->NodeChanged(this);
}

void TOxaTreeNode_DXTreelistBase::SortChildren(const TOxaTreeNodeCompare& compare, bool recursive) {
  OXA_ASSERT(compare);
  IOxaTreeview* treeview = GetTreeview();
  OXA_ASSERT(treeview);
  treeview->BeginUpdate();
  try {
    SortChildrenUnbracketed(compare, recursive);
  } catch (...) {
    try {
      treeview->EndUpdate();
    } catch (...) {
    }
    throw;
  }
  treeview->EndUpdate();
}

void TOxaTreeNode_DXTreelistBase::SortChildrenUnbracketed(const TOxaTreeNodeCompare& compare, bool recursive) {
  OXA_ASSERT(compare);
  TOxaTreeListModel* model = Model();
  if (model) model->ShowChildren(this);
  QModelIndexList before;
  std::vector<TOxaTreeNode_DXTreelistBase*> movedNodes;
  if (model) {
    Q_EMIT model->layoutAboutToBeChanged();
    for (const QModelIndex& i : model->persistentIndexList()) {
      before << i;
      movedNodes.push_back(TOxaTreeListModel::NodeOf(i));
    }
  }
  std::sort(m_children.begin(), m_children.end(),
            [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
  RenumberChildren();
  if (model) {
    QModelIndexList after;
    for (size_t k = 0; k < movedNodes.size(); ++k) {
      TOxaTreeNode_DXTreelistBase* node = movedNodes[k];
      after << (node ? model->createIndex(node->RowInParent(), 0, node) : QModelIndex());
    }
    model->changePersistentIndexList(before, after);
    Q_EMIT model->layoutChanged();
  }
  ApplyChildOrder();
  if (recursive)
    for (const auto& child : m_children) internalOf(child.get())->SortChildrenUnbracketed(compare, recursive);
}

void TOxaTreeNode_DXTreelistBase::ApplyChildOrder() {
  // The control reads its rows from the children in their order: nothing to move.
}

void TOxaTreeNode_DXTreelistBase::CollapseChildren() {
  const auto children = m_children;
  for (const auto& c : children) c->CollapseAll();
}

void TOxaTreeNode_DXTreelistBase::ExpandChildren() {
  const auto children = m_children;
  for (const auto& c : children) c->ExpandAll();
}

std::shared_ptr<IOxaTreeNode> TOxaTreeNode_DXTreelistBase::FindChild(const QString& id, IOxaTreeNodeType* nodeType,
                                                                     int depth, bool mustExist) {
  EnsureChildrenLoaded();
  for (const auto& c : m_children)
    if (c->GetID() == id && (!nodeType || c->GetNodeType().get() == nodeType)) return c;
  if (depth != 1) {
    const auto children = m_children;
    for (const auto& c : children)
      if (auto hit = c->FindChild(id, nodeType, depth - 1, false)) return hit;
  }
  if (mustExist)
    RaiseInternalError(QStringLiteral("Klarte ikke finne datternode med id=") + id +
                       (nodeType ? QStringLiteral(" av typen: ") + nodeType->GetName()
                                 : QStringLiteral(" med uspesifisert nodetype")));
  return nullptr;
}

void TOxaTreeNode_DXTreelistBase::DeleteChild(IOxaTreeNode* child, bool withEvents) {
  OXA_ASSERT(child);
  if (withEvents) {
    IOxaTreeview* treeview = GetTreeview();
    OXA_ASSERT(treeview);
    const auto focused = treeview->GetFocusedNode();
    auto* base = dynamic_cast<TOxaTreeview*>(treeview);
    treeview->BeginUpdate();
    try {
      const bool wasPending = base && base->ChangeNodePending();
      DeleteChild(child, false);
      // The control told of its focus moving away from the rows; the event follows below.
      if (base && !wasPending) base->TakeBackChangeNodePending();
    } catch (...) {
      try {
        treeview->EndUpdate();
      } catch (...) {
      }
      throw;
    }
    treeview->EndUpdate();
    MaybeFireChangeNodeEvent(focused, treeview->GetFocusedNode());
    return;
  }
  auto* dxChild = dxOf(child);
  const int row = dxChild->RowInParent();
  OXA_ASSERT(row >= 0 && dxChild->DXParent() == this);
  auto keep = m_children[size_t(row)];
  dxChild->Internal_DeleteChildren(false);
  TOxaTreeListModel* model = Model();
  const bool shown = row < m_shown;
  if (model && shown) {
    model->EnsureShown(this);
    model->beginRemoveRows(model->IndexOf(this), row, row);
  }
  m_children.erase(m_children.begin() + row);
  if (shown) --m_shown;
  RenumberChildren(size_t(row));
  if (model && shown) model->endRemoveRows();
  dxChild->MarkDeleted();
}

void TOxaTreeNode_DXTreelistBase::InsertChildBefore(std::shared_ptr<IOxaTreeNode> newChild,
                                                    IOxaTreeNode* existingChild) {
  OXA_ASSERT(newChild);
  OXA_ASSERT(existingChild);
  auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == existingChild; });
  if (it == m_children.end())
    RaiseInternalError(QStringLiteral("Klarte ikke finne barn for en subnode som skulle hatt denne."));
  const int row = int(it - m_children.begin());
  TOxaTreeListModel* model = Model();
  if (model) model->ShowChildren(this);
  if (model) model->beginInsertRows(model->IndexOf(this), row, row);
  m_children.insert(m_children.begin() + row, std::move(newChild));
  ++m_shown;
  RenumberChildren(size_t(row));
  if (model) model->endInsertRows();
}

// ---- Root node ---------------------------------------------------------------------------------------------

TOxaTreeRootNode_DXTreelist::TOxaTreeRootNode_DXTreelist(std::shared_ptr<IOxaDBServices> services,
                                                         TOxaTreeview_DXTreeList* treeview,
                                                         std::shared_ptr<IOxaTreeNodeType> nodeType, QTreeView* control,
                                                         const QString& schemaName)
    : TOxaTreeNode_DXTreelistBase(std::move(nodeType)), m_control(control), m_treeview(treeview) {
  OXA_ASSERT(control);
  OXA_ASSERT(services);
  OXA_ASSERT(treeview);
  OXA_ASSERT_MSG(!schemaName.isEmpty(), QStringLiteral("Treet må ha et skjemanavn"));
  m_ownServices = std::move(services);
  m_ownSchemaName = schemaName;
}

std::shared_ptr<IOxaDBServices> TOxaTreeRootNode_DXTreelist::GetDBServices() {
  OXA_ASSERT(m_ownServices);
  return m_ownServices;
}

QString TOxaTreeRootNode_DXTreelist::GetSchemaName() {
  OXA_ASSERT(!m_ownSchemaName.isEmpty());
  return m_ownSchemaName;
}

IOxaTreeview* TOxaTreeRootNode_DXTreelist::GetTreeview() { return m_treeview; }

std::shared_ptr<IOxaTreeNode> TOxaTreeRootNode_DXTreelist::AddChild(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  MakeChildNode(std::move(nodeType));
  return m_children.back();
}

TOxaTreeNodeBase* TOxaTreeRootNode_DXTreelist::AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  return MakeChildNode(std::move(nodeType));
}

std::shared_ptr<IOxaTreeNode> TOxaTreeRootNode_DXTreelist::InsertSiblingBefore(std::shared_ptr<IOxaTreeNodeType>) {
  RaiseInternalError(QStringLiteral("Forsøk på å legge til et søsken til den virtuelle rotnoden. Gir ingen mening."));
}

void TOxaTreeRootNode_DXTreelist::Internal_DeleteChildren(bool withUpdate) {
  OXA_ASSERT(m_control);
  const QString mark = QStringLiteral("TOxaTreeRootNode_DXTreelist.Internal_DeleteChildren: ") + BoolTo01(withUpdate);
  DebugWindow().xBegin(mark);
  TOxaTreeListModel* model = Model();
  // Every row at once, not one by one.
  if (model) model->beginResetModel();
  MarkChildrenDeleted();
  m_children.clear();
  m_rows.clear();
  m_shown = 0;
  if (model) model->endResetModel();
  DebugWindow().xEnd(mark);
}

// ---- Other nodes ------------------------------------------------------------------------------------------------

TOxaTreeNode_DXTreelist::TOxaTreeNode_DXTreelist(TOxaTreeNode_DXTreelistBase* parent,
                                                 std::shared_ptr<IOxaTreeNodeType> nodeType)
    : TOxaTreeNode_DXTreelistBase(std::move(nodeType)), m_parent(parent) {
  OXA_ASSERT(parent);
}

void TOxaTreeNode_DXTreelist::SetCaption(const QString& caption) {
  if (Caption() == caption) return;
  m_caption = caption;
  if (TOxaTreeListModel* model = Model()) model->NodeChanged(this);
}

std::shared_ptr<IOxaDBServices> TOxaTreeNode_DXTreelist::GetDBServices() {
  if (m_ownServices) return m_ownServices;
  OXA_ASSERT(m_parent);
  return m_parent->GetDBServices();
}

QString TOxaTreeNode_DXTreelist::GetSchemaName() {
  if (!m_ownSchemaName.isEmpty()) return m_ownSchemaName;
  OXA_ASSERT(m_parent);
  return m_parent->GetSchemaName();
}

std::shared_ptr<IOxaTreeNode> TOxaTreeNode_DXTreelist::GetParent() {
  OXA_ASSERT(m_parent);
  return sharedNode(m_parent);
}

IOxaTreeview* TOxaTreeNode_DXTreelist::GetTreeview() {
  OXA_ASSERT(m_parent);
  return m_parent->GetTreeview();
}

TOxaTreeview_DXTreeList* TOxaTreeNode_DXTreelist::DXTreeview() { return m_parent ? m_parent->DXTreeview() : nullptr; }

QTreeView* TOxaTreeNode_DXTreelist::GetNativeTreeList() {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  OXA_ASSERT(treeview && treeview->Control());
  return treeview->Control();
}

std::shared_ptr<IOxaTreeNode> TOxaTreeNode_DXTreelist::AddChild(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  AddChildNode(std::move(nodeType));
  return m_children.back();
}

TOxaTreeNodeBase* TOxaTreeNode_DXTreelist::AddChildNode(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  EnsureChildrenLoaded();
  return MakeChildNode(std::move(nodeType));
}

std::shared_ptr<IOxaTreeNode> TOxaTreeNode_DXTreelist::InsertSiblingBefore(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  OXA_ASSERT(nodeType);
  OXA_ASSERT(m_parent);
  auto sibling = std::make_shared<TOxaTreeNode_DXTreelist>(m_parent, std::move(nodeType));
  std::shared_ptr<IOxaTreeNode> node = std::static_pointer_cast<IOxaTreeNodeInternal>(sibling);
  m_parent->InsertChildBefore(node, this);
  return node;
}

bool TOxaTreeNode_DXTreelist::IsExpanded() {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  if (!treeview || !treeview->Control() || !treeview->Model()) return false;
  return treeview->Control()->isExpanded(treeview->Model()->IndexOf(this));
}

void TOxaTreeNode_DXTreelist::SetExpanded(bool expanded) {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  OXA_ASSERT(treeview && treeview->Control() && treeview->Model());
  // Children first: the control only asks for them when it lays the rows out.
  if (expanded) EnsureChildrenLoaded();
  treeview->Control()->setExpanded(treeview->Model()->IndexOf(this), expanded);
}

bool TOxaTreeNode_DXTreelist::IsSelected() {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  if (!treeview || !treeview->Control() || !treeview->Model()) return false;
  const QModelIndex index = treeview->Model()->IndexOf(this);
  QItemSelectionModel* selection = treeview->Control()->selectionModel();
  if (treeview->GetMultiSelect()) return selection->isSelected(index);
  return selection->currentIndex() == index;
}

void TOxaTreeNode_DXTreelist::SetSelected(bool selected) {
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  OXA_ASSERT(treeview && treeview->Control() && treeview->Model());
  const QModelIndex index = treeview->Model()->IndexOf(this);
  QItemSelectionModel* selection = treeview->Control()->selectionModel();
  const auto rows = QItemSelectionModel::Rows;
  if (selected) {
    selection->select(index,
                      (treeview->GetMultiSelect() ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                          rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  } else {
    selection->select(index, QItemSelectionModel::Deselect | rows);
    if (selection->currentIndex() == index) selection->clearCurrentIndex();
  }
}

int TOxaTreeNode_DXTreelist::EnsureChildrenLoaded() {
  if (!m_hasChildren || !m_children.empty()) return 0;
  // The row keeps its button while its children load and once they are there: the control hears
  // of the new rows, and of the row itself only when it is left without children. (The button is
  // taken away meanwhile without a word, so that nothing loads the children a second time.)
  m_hasChildren = false;
  int made = 0;
  try {
    made = CreateChildren();
  } catch (...) {
    if (TOxaTreeListModel* model = Model()) model->NodeChanged(this);
    throw;
  }
  m_hasChildren = !m_children.empty();
  if (!m_hasChildren)
    if (TOxaTreeListModel* model = Model()) model->NodeChanged(this);
  return made;
}

void TOxaTreeNode_DXTreelist::ExpandAll() {
  SetExpanded(true);
  ExpandChildren();
}

void TOxaTreeNode_DXTreelist::CollapseAll() {
  CollapseChildren();
  SetExpanded(false);
}

void TOxaTreeNode_DXTreelist::Internal_DeleteChildren(bool withUpdate) {
  const QString mark = QStringLiteral("TOxaTreeNode_DXTreelist.Internal_DeleteChildren: ") + BoolTo01(withUpdate);
  DebugWindow().xBegin(mark);
  TOxaTreeview_DXTreeList* treeview = DXTreeview();
  OXA_ASSERT(treeview);
  std::shared_ptr<IOxaTreeNode> focused;
  bool wasPending = false;
  if (withUpdate) {
    focused = treeview->GetFocusedNode();
    treeview->BeginUpdate();
    wasPending = treeview->ChangeNodePending();
  }
  TOxaTreeListModel* model = Model();
  const bool shown = model && m_shown > 0;
  if (shown) model->beginRemoveRows(model->IndexOf(this), 0, m_shown - 1);
  SetHasChildren(false);
  MarkChildrenDeleted();
  m_children.clear();
  m_rows.clear();
  m_shown = 0;
  if (shown) model->endRemoveRows();
  if (withUpdate) {
    // The control told of its focus moving away from the rows; the event follows below.
    if (!wasPending) treeview->TakeBackChangeNodePending();
    treeview->EndUpdate();
    MaybeFireChangeNodeEvent(focused, treeview->GetFocusedNode());
  }
  DebugWindow().xEnd(mark);
}

void TOxaTreeNode_DXTreelist::Invalidate() {
  VerifyNotDeleted();
  if (TOxaTreeListModel* model = Model()) model->NodeChanged(this);
}

// ---- Tree view ------------------------------------------------------------------------------------------------

TOxaTreeview_DXTreeList::TOxaTreeview_DXTreeList(std::shared_ptr<IOxaDBServices> services, QTreeView* control,
                                                 const QString& schemaName)
    : m_control(control), m_services(std::move(services)), m_schemaName(schemaName) {
  OXA_ASSERT(control);
  OXA_ASSERT(m_services);
  m_imageList = m_provider->FindImageList(QStringLiteral("16x16"), false);
  OXA_ASSERT_MSG(m_imageList, QStringLiteral("Ingen bildeliste for formatet 16x16"));
  auto* model = new TOxaTreeListModel(control);
  model->m_treeview = this;
  m_model = model;
  control->setModel(model);
  control->setItemDelegate(new FocusRectDelegate(control));
  // Captions in a script that needs no shaping are laid out from the font's own advances instead
  // of through the shaper, which took a third of the time a row is drawn in.
  QFont font = control->font();
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  control->setFont(font);
  widgets::PaintScrollBarsInBands(control);
  const QSize size = m_imageList->GetImageList() ? m_imageList->GetImageList()->Size() : QSize(16, 16);
  control->setIconSize(size);
  // Every row is one line beside a picture of the list's size: the control need not measure each
  // row of a level of thousands to lay them out.
  control->setUniformRowHeights(true);
  SetHideSelection(false);
}

TOxaTreeview_DXTreeList::~TOxaTreeview_DXTreeList() {
  // The control may outlive the engine: it must not read nodes that are gone.
  if (m_model) m_model->beginResetModel();
  if (m_rootNode) {
    try {
      internalOf(m_rootNode.get())->MarkDeleted();
    } catch (...) {
    }
  }
  auto root = std::move(m_rootNode);
  m_rootNode.reset();
  if (m_model) {
    m_model->m_treeview = nullptr;
    m_model->endResetModel();
  }
  root.reset();
}

void TOxaTreeview_DXTreeList::ClearSelection() {
  if (m_control) m_control->clearSelection();
}

void TOxaTreeview_DXTreeList::SetHideFocusRect(bool hide) {
  m_hideFocusRect = hide;
  if (m_control)
    if (auto* d = dynamic_cast<FocusRectDelegate*>(m_control->itemDelegate())) d->hideFocusRect = hide;
}

void TOxaTreeview_DXTreeList::SetHideSelection(bool hide) {
  m_hideSelection = hide;
  if (!m_control) return;
  // Without focus the control draws the selection in the inactive colours: the base colour hides it.
  QPalette p = m_control->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             hide ? p.color(QPalette::Inactive, QPalette::Base) : p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             hide ? p.color(QPalette::Inactive, QPalette::Text) : p.color(QPalette::Active, QPalette::HighlightedText));
  m_control->setPalette(p);
}

QObject* TOxaTreeview_DXTreeList::GetNativeTreeView() { return m_control; }

bool TOxaTreeview_DXTreeList::GetMultiSelect() {
  return m_control && m_control->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TOxaTreeview_DXTreeList::SetMultiSelect(bool multiSelect) {
  if (m_control)
    m_control->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
}

std::shared_ptr<IOxaTreeNode> TOxaTreeview_DXTreeList::EngineNodeOf(const QModelIndex& index) {
  return sharedNode(TOxaTreeListModel::NodeOf(index));
}

QModelIndex TOxaTreeview_DXTreeList::NativeNodeOf(IOxaTreeNode* node) {
  if (!node || !m_model) return {};
  return m_model->IndexOf(dxOf(node));
}

std::shared_ptr<IOxaTreeNode> TOxaTreeview_DXTreeList::GetCurrentNode() {
  if (!m_control || !m_control->selectionModel()) return nullptr;
  const QModelIndexList selected = m_control->selectionModel()->selectedRows();
  if (!selected.isEmpty()) return EngineNodeOf(selected.first());
  return EngineNodeOf(m_control->selectionModel()->currentIndex());
}

void TOxaTreeview_DXTreeList::SelectOnly(IOxaTreeNode* node) {
  ClearSelection();
  if (node) node->SetSelected(true);
}

std::shared_ptr<IOxaTreeNode> TOxaTreeview_DXTreeList::GetFocusedNode() {
  if (!m_control || !m_control->selectionModel()) return nullptr;
  return EngineNodeOf(m_control->selectionModel()->currentIndex());
}

void TOxaTreeview_DXTreeList::SetFocusedNode(IOxaTreeNode* node) {
  OXA_ASSERT(m_control);
  QItemSelectionModel* selection = m_control->selectionModel();
  if (!node) {
    selection->clearCurrentIndex();
    return;
  }
  auto* dx = dxOf(node);
  OXA_ASSERT_MSG(dx->DXParent(), QStringLiteral("Rotnoden kan ikke få fokus"));
  const QModelIndex index = m_model->IndexOf(dx);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TOxaTreeview_DXTreeList::SelectedCount() {
  if (!m_control || !m_control->selectionModel()) return 0;
  return int(m_control->selectionModel()->selectedRows().size());
}

std::shared_ptr<IOxaTreeNodeList> TOxaTreeview_DXTreeList::GetSelectedNodes() {
  auto list = std::make_shared<TOxaTreeNodeList>();
  if (m_control && m_control->selectionModel())
    for (const QModelIndex& index : m_control->selectionModel()->selectedRows())
      if (auto node = EngineNodeOf(index)) list->Add(node);
  if (list->Count() == 0)
    if (auto current = GetCurrentNode()) list->Add(current);
  return list;
}

void TOxaTreeview_DXTreeList::Repaint() {
  if (m_control) m_control->viewport()->update();
}

std::shared_ptr<IOxaTreeNode> TOxaTreeview_DXTreeList::CreateRootNode(std::shared_ptr<IOxaTreeNodeType> nodeType) {
  auto root = std::make_shared<TOxaTreeRootNode_DXTreelist>(m_services, this, std::move(nodeType), m_control,
                                                            m_schemaName);
  if (m_model) m_model->beginResetModel();
  m_rootNode = std::static_pointer_cast<IOxaTreeNodeInternal>(root);
  if (m_model) m_model->endResetModel();
  return m_rootNode;
}

void TOxaTreeview_DXTreeList::BeginUpdate() {
  TOxaTreeview::BeginUpdate();
  if (m_model) m_model->BeginUpdate();
}

void TOxaTreeview_DXTreeList::EndUpdate() {
  TOxaTreeview::EndUpdate();
  if (m_model) m_model->EndUpdate();
  FirePendingChangeNode();
}

}  // namespace oxa
