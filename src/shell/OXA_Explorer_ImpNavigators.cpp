/*
 * Lets the user move through directories with an up button, a path combo box or a tree, and keeps
 * what these show in step with a content viewer. A navigator registers itself with its viewer; the
 * user's choices change the viewer's directory or content controller, and Refresh and
 * DirectoryChanged bring the display up to date. Shown directories are held as handles and looked
 * up at each use, so one that has been deleted gives null. In the tree, m_updating marks the
 * program's own changes so that they are not taken for a selection or a rename. Its menus and
 * drops go through an operations object that calls back into the navigator. A viewer must be set
 * before the combo box or the tree is refreshed.
 */
#include "OXA_Explorer_ImpNavigators.h"

#include "Exception.h"
#include "L1DebugWindow.h"
#include "OXA_Explorer_ImpViewers.h"
#include "OXA_GraphicSymbols.h"
#include "OXA_Utilities.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

namespace oxa {

namespace {

// Qt keeps the roles below UserRole for itself. Under this one, column 0 of each tree item holds
// the handle of its directory.
constexpr int HandleRole = Qt::UserRole + 1;

// The directories from the root down to the directory.
std::vector<TOxaDirectoryObject*> pathTo(TOxaDirectoryContentObject* directory) {
  // Walks up through the parents and inserts at the front, so for B in A in the root the result is
  // root, A, B. Nodes that are no directories are skipped, which is what makes the cast valid;
  // null gives an empty path.
  std::vector<TOxaDirectoryObject*> path;
  for (TOxaDirectoryContentObject* n = directory; n; n = n->Parent())
    if (n->IsDirectory()) path.insert(path.begin(), static_cast<TOxaDirectoryObject*>(n));
  return path;
}

QHBoxLayout* fill(QWidget* parent, QWidget* child) {
  auto* layout = new QHBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  return layout;
}

}  // namespace

// ---- The navigator base -------------------------------------------------------------------------

TOxaDirectoryNavigator::TOxaDirectoryNavigator(QWidget* parent) : QWidget(parent) { resize(50, 50); }

TOxaDirectoryNavigator::~TOxaDirectoryNavigator() {
  // Otherwise the viewer would keep a navigator that no longer exists.
  if (m_viewer) m_viewer->RemoveNavigator(this);
}

void TOxaDirectoryNavigator::SetContentViewer(QObject* viewer) {
  // The old viewer is let go before the new one is checked, so a wrong object leaves the navigator
  // with no viewer. Null just detaches.
  if (m_viewer) m_viewer->RemoveNavigator(this);
  m_viewer = nullptr;
  if (!viewer) return;
  MustBeContentViewer(viewer);
  auto* contentViewer = qobject_cast<TOxaDirectoryContentViewer*>(viewer);
  if (!contentViewer) throw Exception(OxaWrongViewerText);
  m_viewer = contentViewer;
  m_viewer->AddNavigator(this);
}

TOxaDirectoryController* TOxaDirectoryNavigator::GetDirectoryController() const {
  return m_viewer ? m_viewer->GetDirectoryController() : nullptr;
}

TOxaDirectoryContentViewer& TOxaDirectoryNavigator::mustHaveViewer() const {
  // For methods that cannot work without a viewer; GoUp instead returns quietly.
  OXA_ASSERT_MSG(m_viewer != nullptr, QStringLiteral("No ContentViewer assigned"));
  return *m_viewer;
}

void TOxaDirectoryNavigator::GoUp() {
  if (!m_viewer || !m_viewer->GetContentController()) return;
  TOxaDirectoryObject* current = m_viewer->GetDirectory();
  TOxaDirectoryObject* target = current ? current->Parent() : nullptr;
  if (!target) {
    TOxaDirectoryController* controller = GetDirectoryController();
    // Without a parent the goal is the root, both when the root is already shown and when no
    // directory is shown. If there is no directory controller either, the current directory stays
    // the goal.
    target = controller ? controller->GetRoot() : current;
  }
  if (!target) return;
  IOxaDirectoryContentControllerPtr controller = target->GetContentController();
  // At the root the goal is the current directory itself; the comparison keeps the viewer from
  // being given the same controller again.
  if (controller != m_viewer->GetContentController()) m_viewer->SetContentController(controller);
}

void TOxaDirectoryNavigator::GoDown() {
  // GetDirectoryController gives null without a viewer too, so this check also covers the use of
  // m_viewer below.
  OXA_ASSERT_MSG(GetDirectoryController() != nullptr, QStringLiteral("No DirectoryController assigned"));
  TOxaDirectoryObject* current = m_viewer->GetDirectory();
  TOxaDirectoryObject* target = nullptr;
  if (current) {
    if (current->SubDirectoryCount() == 0)
      throw Exception(QStringLiteral("Det eksisterer ingen underkataloger for gjeldende katalog"));
    // Down means the first subdirectory; a directory that has none ends in the exception above.
    target = current->SubDirectory(0);
  } else {
    target = GetDirectoryController()->GetRoot();
  }
  if (target) m_viewer->SetContentController(target->GetContentController());
}

// Both do nothing here, so a navigator that shows no directories, such as the up button, need not
// override them.
void TOxaDirectoryNavigator::DirectoryChanged(TOxaDirectoryContentObject*, TOxaDirectoryChange) {}
void TOxaDirectoryNavigator::Refresh() {}

// ---- Up button ----------------------------------------------------------------------------------

TOxaDirectoryNavigatorUpBtn::TOxaDirectoryNavigatorUpBtn(QWidget* parent)
    : TOxaDirectoryNavigator(parent), m_button(new QToolButton(this)) {
  resize(21, 21);
  m_button->setObjectName(QStringLiteral("UpButton"));
  m_button->setAutoRaise(true);
  m_button->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  m_button->setToolTip(QStringLiteral("Opp ett nivå"));
  fill(this, m_button);
  connect(m_button, &QToolButton::clicked, this, [this] { RunHandled([this] { GoUp(); }); });
}

// ---- Path combo box -----------------------------------------------------------------------------

TOxaDirectoryNavigatorComboBox::TOxaDirectoryNavigatorComboBox(QWidget* parent)
    : TOxaDirectoryNavigator(parent), m_combo(new QComboBox(this)) {
  resize(145, 21);
  m_combo->setObjectName(QStringLiteral("PathComboBox"));
  fill(this, m_combo);
  connect(m_combo, &QComboBox::activated, this, [this](int index) {
    // activated comes only from the user's choice, not from setCurrentIndex. The index counts in
    // m_path as well, because Refresh fills both lists in step.
    if (index < 0 || index >= int(m_path.size()) || !m_viewer) return;
    auto* directory = static_cast<TOxaDirectoryObject*>(m_path[size_t(index)]->FindObject());
    if (directory) RunHandled([&] { m_viewer->SetDirectory(directory); });
  });
}

void TOxaDirectoryNavigatorComboBox::Refresh() {
  TOxaDirectoryContentViewer& viewer = mustHaveViewer();
  // Clearing and refilling the box changes its current index several times; listeners are to hear
  // none of it.
  const QSignalBlocker block(m_combo);
  m_combo->clear();
  m_path.clear();
  const auto path = pathTo(viewer.GetDirectory());
  for (size_t i = 0; i < path.size(); ++i) {
    // Two spaces for each level: the root gets 2, a directory two levels below it gets 6.
    // DirectoryChanged must use the same rule.
    m_combo->addItem(QString(int(i + 1) * 2, QLatin1Char(' ')) + path[i]->GetName());
    m_path.push_back(path[i]->GetInterface());
  }
  // The last entry is the viewer's directory. With an empty path the index is -1, which selects
  // nothing.
  m_combo->setCurrentIndex(m_combo->count() - 1);
}

int TOxaDirectoryNavigatorComboBox::indexOf(TOxaDirectoryContentObject* directory) const {
  for (size_t i = 0; i < m_path.size(); ++i)
    if (m_path[i]->FindObject() == directory) return int(i);
  return -1;
}

void TOxaDirectoryNavigatorComboBox::DirectoryChanged(TOxaDirectoryContentObject* directory, TOxaDirectoryChange kind) {
  const int index = indexOf(directory);
  // A directory that is not on the shown path does not concern this box.
  if (index < 0) return;
  if (kind == dcNameChanged) {
    m_combo->setItemText(index, QString((index + 1) * 2, QLatin1Char(' ')) + directory->GetName());
  } else if (kind == dcRemoved && index > 0 && m_viewer) {
    // Moves the viewer to the entry above the removed one, even when the viewer stood deeper: with
    // root, A, B shown and A removed, it goes to the root. The root has index 0 and no entry above
    // it, hence the test for index > 0.
    if (auto* parent = static_cast<TOxaDirectoryObject*>(m_path[size_t(index - 1)]->FindObject()))
      m_viewer->SetDirectory(parent);
  }
}

// ---- Directory tree -----------------------------------------------------------------------------

// The tree control: asks the navigator before an item is edited and hands its drags to it.
class TOxaNavigatorTree : public QTreeWidget {
 public:
  TOxaNavigatorTree(TOxaDirectoryNavigatorTreeView* navigator) : QTreeWidget(navigator), m_navigator(navigator) {}
  using QTreeWidget::indexFromItem;
  using QTreeWidget::itemFromIndex;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    // Only the user's ways of starting an edit are checked. QTreeWidget's edit(index), called by
    // the program, passes AllEditTriggers, and NoEditTriggers starts no editor.
    if (trigger != AllEditTriggers && trigger != NoEditTriggers) {
      TOxaDirectoryObject* directory = m_navigator->DirectoryOf(itemFromIndex(index));
      TOxaDirectoryContentViewer* viewer = m_navigator->ContentViewer();
      bool allowed = directory && viewer && viewer->GetContentController();
      if (allowed) RunHandled([&] { allowed = viewer->GetContentController()->CanEdit(directory); });
      if (!allowed) return false;
    }
    return QTreeWidget::edit(index, trigger, event);
  }
  // Replaces Qt's own item drag. The event filter keeps right-button presses from the tree, so a
  // drag that the tree starts itself is reported as a left-button one.
  void startDrag(Qt::DropActions) override { m_navigator->startDrag(Qt::LeftButton); }

 private:
  TOxaDirectoryNavigatorTreeView* m_navigator;
};

// Watches the tree's viewport: the right button, context requests and drops.
class TOxaNavigatorTreeEvents : public QObject {
 public:
  explicit TOxaNavigatorTreeEvents(TOxaDirectoryNavigatorTreeView* navigator)
      : QObject(navigator), n(navigator), m_viewport(navigator->m_tree->viewport()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    QWidget* viewport = m_viewport;
    if (watched != viewport) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Remembered for each button before the tree sees the press, because startDrag prefers
        // this item to the current one.
        n->m_pressedItem = n->m_tree->itemAt(e->position().toPoint());
        if (e->button() != Qt::RightButton) return false;
        // The right button marks the item instead of selecting it. Returning true below keeps the
        // press from the tree, so the current item, and with it the viewer's directory, does not
        // change.
        n->setDropHighlight(n->m_pressedItem);
        if (n->m_pressedItem && OXA_Utilities::DragDetectPlus(viewport, e->position().toPoint()))
          RunHandled([&] { n->startDrag(Qt::RightButton); });
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) return false;
        n->setDropHighlight(nullptr);
        // The release that ends a right-button drag must not open the context menu as well.
        if (!n->m_dragging) popup(e->position().toPoint());
        return true;
      }
      case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // The menu for the mouse is opened at the release of the right button; only requests made
        // in other ways, such as by the keyboard, open it here. Mouse requests are still
        // swallowed, or the menu could come twice.
        if (e->reason() != QContextMenuEvent::Mouse) popup(e->pos());
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        bool accept = false;
        // Only explorer nodes dragged over a directory count; the navigator's handler has the last
        // word.
        auto* drag = DirectoryDragOf(e->mimeData());
        QObject* source = drag ? static_cast<QObject*>(drag) : DropSourceOf(e->mimeData(), e->source());
        TOxaDirectoryObject* target = n->DirectoryOf(n->m_tree->itemAt(e->position().toPoint()));
        // The item is looked up in viewport coordinates, while the handler gets the point in the
        // navigator's.
        const QPoint p = viewport->mapTo(n, e->position().toPoint());
        RunHandled([&] {
          if (drag && target) accept = target->CanAcceptDrop(drag, ShiftKeysOf(e->modifiers()) | drag->ShiftState);
          // The handler is asked even for a foreign drag or where no item lies, so it can accept
          // what the tree itself would not.
          if (n->m_onDragOver) n->m_onDragOver(n, source, p.x(), p.y(), accept);
        });
        // Qt sends no move events to a widget that refused the enter event, so an explorer drag is
        // let in even where the first point has no willing directory.
        if (accept) e->acceptProposedAction();
        else if (event->type() == QEvent::DragEnter && drag) e->accept();  // a node may lie further on
        else e->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        e->acceptProposedAction();
        auto* drag = DirectoryDragOf(e->mimeData());
        QObject* source = drag ? static_cast<QObject*>(drag) : DropSourceOf(e->mimeData(), e->source());
        const QPoint p = viewport->mapTo(n, e->position().toPoint());
        bool handled = false;
        if (n->m_onDragDrop) RunHandled([&] { n->m_onDragDrop(n, source, p.x(), p.y(), handled); });
        // Only explorer nodes are dropped on the tree; anything else was the handler's to take.
        if (handled || !drag) return true;
        const TShiftState keys = ShiftKeysOf(e->modifiers());
        // The keys carry no button; DragDrop adds the one stored in the drag object. The point is
        // in the navigator's coordinates, as its ObjectAt expects.
        RunHandled([&] { n->m_operations->DragDrop(n, drag, p.x(), p.y(), keys); });
        return true;
      }
      default: return false;
    }
  }

 private:
  void popup(const QPoint& point) {
    QTreeWidgetItem* item = n->m_tree->itemAt(point);
    if (!item) return;
    QMenu* menu = nullptr;
    // menu stays null when the building does not finish, and then nothing is shown.
    RunHandled([&] { menu = n->BuildContextMenu(item); });
    if (menu && !menu->isEmpty()) menu->popup(n->m_tree->viewport()->mapToGlobal(point));
  }
  TOxaDirectoryNavigatorTreeView* n;
  // The viewport is kept from the start: the filter still hears the viewport while the navigator is
  // being destroyed, when calling into it is no longer allowed.
  QWidget* m_viewport;
};

TOxaDirectoryNavigatorTreeView::TOxaDirectoryNavigatorTreeView(QWidget* parent)
    : TOxaDirectoryNavigator(parent), m_tree(new TOxaNavigatorTree(this)) {
  resize(97, 121);
  m_tree->setObjectName(QStringLiteral("DirectoryTree"));
  m_tree->setHeaderHidden(true);
  m_tree->setColumnCount(1);
  m_tree->setIconSize(QSize(16, 16));
  m_tree->setDragEnabled(true);
  m_tree->setAcceptDrops(true);
  m_tree->viewport()->setAcceptDrops(true);
  // The highlight set by setDropHighlight marks an item instead.
  m_tree->setDropIndicatorShown(false);
  m_tree->setDragDropMode(QAbstractItemView::DragDrop);
  m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // The navigator is the control of the operations object, so that object finds its targets
  // through ObjectAt below.
  m_operations = new TOxaDirectoryContentViewerOperationsImp(this);
  fill(this, m_tree);
  m_tree->viewport()->installEventFilter(new TOxaNavigatorTreeEvents(this));
  // While the menu of a node or of a drop on it is up, the node shows that it is the one meant.
  connect(m_operations->GetPopupMenu(), &QMenu::aboutToShow, this,
          [this] { setDropHighlight(ItemOf(m_operations->GetTarget())); });
  connect(m_operations->GetPopupMenu(), &QMenu::aboutToHide, this, [this] { setDropHighlight(nullptr); });
  // Each change of the current item starts the 500 ms anew. Running through ten items with the
  // arrow keys therefore opens only the one where the user stops, half a second later.
  m_changeTimer.setSingleShot(true);
  m_changeTimer.setInterval(500);
  connect(&m_changeTimer, &QTimer::timeout, this, [this] { RunHandled([this] { selectionDelayed(); }); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
    if (!m_updating) m_changeTimer.start();
  });
  connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Subdirectories are fetched when an item without children is expanded. If there are still
    // none afterwards, the expand sign is taken away.
    if (item->childCount() == 0) RunHandled([&] { LoadChildren(item); });
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
  });
  // itemChanged reports colours and icons as well as text, so changes made by the program must run
  // with m_updating set.
  connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (!m_updating) rename(item);
  });
}

TOxaDirectoryObject* TOxaDirectoryNavigatorTreeView::DirectoryOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  // Null comes back both for no item and for a directory that has gone, so callers have to test
  // the result.
  const auto handle = item->data(0, HandleRole).value<IOxaDirectoryContentObjectPtr>();
  OXA_ASSERT_MSG(handle != nullptr, QStringLiteral("Node has no data"));
  return static_cast<TOxaDirectoryObject*>(handle->FindObject());
}

QTreeWidgetItem* TOxaDirectoryNavigatorTreeView::addItem(QTreeWidgetItem* parent, TOxaDirectoryObject* directory) {
  const QSignalBlocker block(m_tree);
  auto* item = new QTreeWidgetItem;
  item->setText(0, directory->GetName());
  item->setData(0, HandleRole, QVariant::fromValue(directory->GetInterface()));
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  // The sign is shown before it is known whether there are subdirectories, since without it the
  // user could not expand the item and have them fetched.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  // The image index counts in the image list of the parent directory; the root, having no parent,
  // uses its own. With 4 images the indexes 0 to 3 are valid, and any other leaves the item
  // without an icon.
  TOxaDirectoryContentObject* imageOwner = directory->Parent()
                                               ? static_cast<TOxaDirectoryContentObject*>(directory->Parent())
                                               : directory;
  if (TOxaImageListImages* images = imageOwner->GetSmallImages())
    if (directory->ImageIndex() >= 0 && directory->ImageIndex() < images->Count()) {
      QIcon icon = images->Icon(directory->ImageIndex());
      // A directory may show another picture while it is the selected one.
      if (directory->SelectedImageIndex >= 0 && directory->SelectedImageIndex < images->Count())
        icon.addPixmap(QPixmap::fromImage(images->Image(directory->SelectedImageIndex)), QIcon::Selected);
      item->setIcon(0, icon);
    }
  if (parent) parent->addChild(item);
  else m_tree->addTopLevelItem(item);
  return item;
}

QTreeWidgetItem* TOxaDirectoryNavigatorTreeView::childOf(QTreeWidgetItem* parent,
                                                         TOxaDirectoryContentObject* directory) const {
  // A null parent stands for the top level. Only direct children are searched.
  const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* child = parent ? parent->child(i) : m_tree->topLevelItem(i);
    if (DirectoryOf(child) == directory) return child;
  }
  return nullptr;
}

void TOxaDirectoryNavigatorTreeView::LoadChildren(QTreeWidgetItem* item) {
  TOxaDirectoryObject* directory = DirectoryOf(item);
  if (!directory) return;
  for (int i = 0; i < directory->SubDirectoryCount(); ++i) {
    TOxaDirectoryObject* sub = directory->SubDirectory(i);
    // Subdirectories that already have an item are skipped, so a repeated call makes no
    // duplicates.
    if (!childOf(item, sub)) addItem(item, sub);
  }
}

QTreeWidgetItem* TOxaDirectoryNavigatorTreeView::findPath(TOxaDirectoryContentObject* directory, bool load) {
  // Follows the path from the root item by item. Without load it is a plain search that gives null
  // at the first missing item; with load it creates the missing items on the way.
  const auto path = pathTo(directory);
  if (path.empty()) return nullptr;
  // The root's item: one whose directory is the root, or a direct child of one.
  QTreeWidgetItem* item = childOf(nullptr, path.front());
  for (int i = 0; !item && i < m_tree->topLevelItemCount(); ++i) item = childOf(m_tree->topLevelItem(i), path.front());
  if (!item) {
    if (!load) return nullptr;
    item = addItem(nullptr, path.front());
  }
  for (size_t i = 1; i < path.size(); ++i) {
    QTreeWidgetItem* child = childOf(item, path[i]);
    if (!child && load) {
      // Loads all the subdirectories of this level, not just the one on the path, so an item
      // opened this way shows its siblings too.
      LoadChildren(item);
      child = childOf(item, path[i]);
      OXA_ASSERT_MSG(child != nullptr, QStringLiteral("Node does not exist in controller"));
    }
    if (!child) return nullptr;
    item = child;
  }
  return item;
}

QTreeWidgetItem* TOxaDirectoryNavigatorTreeView::ItemOf(TOxaDirectoryContentObject* directory) const {
  // The cast is sound because a search without load changes nothing in the tree.
  return const_cast<TOxaDirectoryNavigatorTreeView*>(this)->findPath(directory, false);
}

QRect TOxaDirectoryNavigatorTreeView::ItemRect(TOxaDirectoryContentObject* directory) const {
  QTreeWidgetItem* item = ItemOf(directory);
  if (!item) return {};
  const QRect r = m_tree->visualItemRect(item);
  // visualItemRect answers in viewport coordinates; callers get the navigator's. A directory
  // without an item gives an empty rectangle.
  return QRect(m_tree->viewport()->mapTo(this, r.topLeft()), r.size());
}

void TOxaDirectoryNavigatorTreeView::Refresh() {
  TOxaDirectoryContentViewer& viewer = mustHaveViewer();
  TOxaDirectoryObject* current = viewer.GetDirectory();
  if (!current) return;
  // Choosing the current item here must not start the timer, which would send the viewer back to a
  // directory it already shows. The guard resets the flag on every way out, exceptions included.
  m_updating = true;
  const auto done = qScopeGuard([this] { m_updating = false; });
  QTreeWidgetItem* item = findPath(current, true);
  // Only the items above are opened; the directory's own item stays as it is.
  for (QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) p->setExpanded(true);
  m_tree->setCurrentItem(item);
}

void TOxaDirectoryNavigatorTreeView::DirectoryChanged(TOxaDirectoryContentObject* directory, TOxaDirectoryChange kind) {
  mustHaveViewer();
  m_updating = true;
  const auto done = qScopeGuard([this] { m_updating = false; });
  if (kind == dcAdded) {
    // If the parent has no item yet there is nothing to add to; the directory is fetched with the
    // others when the tree gets that far.
    QTreeWidgetItem* parent = directory->Parent() ? findPath(directory->Parent(), false) : nullptr;
    if (parent && !childOf(parent, directory)) {
      addItem(parent, static_cast<TOxaDirectoryObject*>(directory));
      parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return;
  }
  // A removed directory has left its parent already: its item is found among all items.
  QTreeWidgetItem* item = nullptr;
  if (kind == dcRemoved) {
    for (QTreeWidgetItemIterator it(m_tree); *it && !item; ++it)
      if ((*it)->data(0, HandleRole).value<IOxaDirectoryContentObjectPtr>() == directory->GetInterface()) item = *it;
  } else {
    item = findPath(directory, false);
  }
  if (!item) return;
  if (kind == dcNameChanged) item->setText(0, directory->GetName());
  // Deleting the item takes its children out of the tree with it. The current item may change by
  // this, which m_updating keeps from counting as the user's choice.
  if (kind == dcRemoved) delete item;
}

TOxaDirectoryContentObject* TOxaDirectoryNavigatorTreeView::ObjectAt(int x, int y) {
  // The reverse of the mapping done for the drop events: from the navigator's coordinates back to
  // those of the viewport.
  return DirectoryOf(m_tree->itemAt(m_tree->viewport()->mapFrom(this, QPoint(x, y))));
}

void TOxaDirectoryNavigatorTreeView::ExecuteObjectOperation(TOxaDirectoryContentObject* node,
                                                            TOxaDirectoryOperation* operation) {
  // Taken before the handler runs, because afterwards the node pointer may no longer be usable and
  // only the handle can tell.
  const IOxaDirectoryContentObjectPtr handle = node->GetInterface();
  bool handled = false;
  if (auto event = m_operations->GetOnObjectOperation()) event(this, node, operation, handled);
  // A handler that deleted the node has done all there was to do with it.
  if (handled || !handle->FindObject()) return;
  if (m_viewer) MustBeContentViewer(m_viewer.data());
  if (operation->Name == OxaDirectoryOperationExplore) {
    if (m_viewer && node->IsDirectory()) m_viewer->SetDirectory(static_cast<TOxaDirectoryObject*>(node));
  } else if (operation->Name == OxaDirectoryOperationDelete) {
    // Deleting goes through the directory controller, not through the node; operations other than
    // these two are left to the node itself.
    if (TOxaDirectoryController* controller = GetDirectoryController()) controller->DeleteObject(node);
  } else {
    node->ExecuteOperation(this, operation);
  }
}

void TOxaDirectoryNavigatorTreeView::selectionDelayed() {
  TOxaDirectoryObject* directory = DirectoryOf(m_tree->currentItem());
  // The half second may have brought the viewer to this directory by another way, or the directory
  // may have gone.
  if (!directory || !m_viewer || directory == m_viewer->GetDirectory()) return;
  TOxaDirectoryOperations& operations = directory->GetOperations();
  if (TOxaDirectoryOperation* explore = operations.FindByName(OxaDirectoryOperationExplore)) {
    // A copy is run, so the operation stays valid even if the directory's own list changes
    // meanwhile.
    const auto kept = explore->Clone();
    ExecuteObjectOperation(directory, kept.get());
  } else {
    // A directory that offers no such operation is opened all the same, by the same route, so the
    // handler hears of it too.
    TOxaDirectoryOperation temporary(OxaDirectoryOperationExplore);
    ExecuteObjectOperation(directory, &temporary);
  }
}

QMenu* TOxaDirectoryNavigatorTreeView::BuildContextMenu(QTreeWidgetItem* item) {
  TOxaDirectoryObject* directory = DirectoryOf(item);
  m_operations->Clear();
  // After Clear the menu is empty, and the caller does not show an empty menu.
  if (!directory) return m_operations->GetPopupMenu();
  m_operations->SetTarget(directory);
  // The entries are looked up again by name in this list at the click, so it has to hold the
  // operations the menu is made from.
  m_operations->GetOperations().Assign(directory->GetOperations());
  FillOperationMenu(m_operations->GetPopupMenu(), m_operations->GetOperations(),
                    [this](QAction* entry) { m_operations->OperationMenuClick(entry); });
  return m_operations->GetPopupMenu();
}

QTreeWidgetItem* TOxaDirectoryNavigatorTreeView::DropHighlighted() const {
  return m_dropHighlight.isValid() ? static_cast<TOxaNavigatorTree*>(m_tree)->itemFromIndex(m_dropHighlight) : nullptr;
}

void TOxaDirectoryNavigatorTreeView::setDropHighlight(QTreeWidgetItem* item) {
  auto* tree = static_cast<TOxaNavigatorTree*>(m_tree);
  const QModelIndex next = item ? tree->indexFromItem(item) : QModelIndex();
  if (next == m_dropHighlight) return;
  // A change of an item's look is no rename.
  const bool updating = m_updating;
  // The earlier value is put back at the end instead of false, since this can run in the middle of
  // another update.
  m_updating = true;
  if (QTreeWidgetItem* old = DropHighlighted()) {
    // An empty value removes the item's own brush, so it is drawn in the normal colours again.
    // This must come before m_dropHighlight changes, as DropHighlighted reads it.
    old->setData(0, Qt::BackgroundRole, QVariant());
    old->setData(0, Qt::ForegroundRole, QVariant());
  }
  m_dropHighlight = next;
  if (item) {
    item->setBackground(0, m_tree->palette().brush(QPalette::Active, QPalette::Highlight));
    item->setForeground(0, m_tree->palette().brush(QPalette::Active, QPalette::HighlightedText));
  }
  m_updating = updating;
}

void TOxaDirectoryNavigatorTreeView::startDrag(Qt::MouseButton button) {
  // Holds one directory or none: the pressed item counts first, then the current one, and a
  // directory that has gone is left out.
  std::vector<TOxaDirectoryContentObject*> pressed;
  if (TOxaDirectoryObject* directory = DirectoryOf(m_pressedItem ? m_pressedItem : m_tree->currentItem()))
    pressed.push_back(directory);
  StartExplorerDrag(this, m_tree->viewport(), button, pressed, m_onStartDrag, m_onEndDrag, m_dragging);
}

void TOxaDirectoryNavigatorTreeView::SetOnDropObjectOperation(TOxaDirectoryOperationDropObjectsEvent event) {
  // The operations object runs the tree's drop operations; the handler hears of them from the
  // navigator.
  if (!event) {
    m_operations->SetOnDropObjectOperation(nullptr);
    return;
  }
  // The wrapper drops the sender it is given, the operations object, and passes the navigator in
  // its place.
  m_operations->SetOnDropObjectOperation(
      [this, event = std::move(event)](QObject*, TOxaDirectoryContentObject* target, const TOxaDroppedObjects& dropped,
                                       TOxaDirectoryOperation* operation,
                                       bool& handled) { event(this, target, dropped, operation, handled); });
}

void TOxaDirectoryNavigatorTreeView::rename(QTreeWidgetItem* item) {
  TOxaDirectoryObject* directory = DirectoryOf(item);
  if (!directory) return;
  const QString newName = item->text(0);
  // itemChanged also comes for changes that leave the text alone; those end here.
  if (newName == directory->GetName()) return;
  const auto handle = directory->GetInterface();
  RunHandled([&] {
    if (m_viewer && m_viewer->GetContentController())
      m_viewer->GetContentController()->RenameObject(directory, newName);
  });
  // The item already shows the typed text, so it is set to the name the directory really has. If
  // "A" was changed to "B" and the rename did not take place, the item goes back to "A". The flag
  // keeps this from being taken for another rename.
  if (handle->FindObject()) {
    m_updating = true;
    item->setText(0, directory->GetName());
    m_updating = false;
  }
}

}  // namespace oxa
