/*
 * Shows directories as groups of a bar, each group a list of entries that can be run, dropped on
 * or given a context menu. The bar keeps the display and click settings and copies them to its
 * lists; menu choices in a list go back to the bar, so they reach the other groups too.
 * SetDirectory attaches a list to the directory's content controller, Refresh rebuilds the rows,
 * and the ObjectAdded, ObjectChanged and ObjectRemoved notices adjust single rows. An event filter
 * on the list's viewport turns mouse input into BuildMenu or RunDefault. Row selection is mirrored
 * into m_selection, which ExecuteOperation works through.
 */
#include "OXA_Explorer_ImpOutBar.h"

#include "OXA_GraphicSymbols.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QActionGroup>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace oxa {

namespace {
// Each row keeps the address of its node under this role; nodeOf reads it back.
constexpr int NodeRole = Qt::UserRole + 1;
}

// Watches a group list's viewport: clicks, the menu request and drops.
class TOxaOutBarListEvents : public QObject {
 public:
  explicit TOxaOutBarListEvents(TOxaDirectoryDCOutBarVertListView* list)
      : QObject(list), v(list), m_viewport(list->m_list->viewport()) {}

  // Returning true keeps the event from the list widget, false lets it handle the event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    QWidget* viewport = m_viewport;
    if (watched != viewport) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        QListWidgetItem* item = v->m_list->itemAt(e->position().toPoint());
        if (!item) {
          v->m_list->clearSelection();
          // A left press on empty space still goes to the list; a right press ends here.
          return e->button() == Qt::RightButton;
        }
        if (e->button() == Qt::RightButton) {
          // A right press on a selected entry leaves the selection alone, so the menu built on
          // release applies to the entry under the mouse.
          if (!item->isSelected()) {
            v->m_list->clearSelection();
            item->setSelected(true);
          }
          return true;
        }
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The release that ends a double-click is no second click.
        const bool afterDoubleClick = std::exchange(m_doubleClicked, false);
        if (e->button() == Qt::LeftButton && v->ExecuteOnClick && !afterDoubleClick &&
            v->m_list->itemAt(e->position().toPoint())) {
          // The press has selected the entry; the click runs it once it is handled.
          QMetaObject::invokeMethod(
              v,
              [l = QPointer(v)] {
                // The call is queued, so the list may be gone when it runs; the QPointer is then
                // null and nothing happens.
                if (l) RunHandled([&] { l->RunDefault(); });
              },
              Qt::QueuedConnection);
          return false;
        }
        if (e->button() != Qt::RightButton) return false;
        popup(e->position().toPoint());
        return true;
      }
      case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        // A double-click arrives as press, release, double-click, release. With ExecuteOnClick on,
        // the first release runs the entry and this flag makes the last one pass, so it runs once;
        // with it off, only the double-click runs it.
        m_doubleClicked = true;
        if (!v->ExecuteOnClick) RunHandled([&] { v->RunDefault(); });
        return true;
      }
      case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // For the mouse, the right-button release has already opened the menu, so only other
        // requests, such as the menu key, open it here.
        if (e->reason() != QContextMenuEvent::Mouse) popup(e->pos());
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: AnswerDragOver(static_cast<QDragMoveEvent*>(event), viewport, v, {}); return true;
      case QEvent::Drop:
        HandDropToOperations(static_cast<QDropEvent*>(event), viewport, v, *v->m_operations);
        return true;
      default: return false;
    }
  }

 private:
  // The menu pointer stays null when BuildMenu does not get to return, and then nothing is shown.
  // QMenu::popup returns at once, without waiting for a choice.
  void popup(const QPoint& point) {
    QMenu* menu = nullptr;
    RunHandled([&] { menu = v->BuildMenu(); });
    if (menu && !menu->isEmpty()) menu->popup(v->m_list->viewport()->mapToGlobal(point));
  }
  TOxaDirectoryDCOutBarVertListView* v;
  // The viewport is kept from the start: the filter still hears the viewport while the list is
  // being destroyed, when calling into it is no longer allowed.
  QWidget* m_viewport;
  bool m_doubleClicked = false;
};

// ---- A group's list -----------------------------------------------------------------------------

TOxaDirectoryDCOutBarVertListView::TOxaDirectoryDCOutBarVertListView(TOxaDirectoryDCOutBar* bar, QWidget* parent)
    : TOxaDirectoryContentViewer(parent), m_bar(bar), m_list(new widgets::OutBarList(this)) {
  m_traceChanges = false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_list);
  m_list->setObjectName(QStringLiteral("GroupList"));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setAcceptDrops(true);
  m_list->viewport()->setAcceptDrops(true);
  m_list->setDragEnabled(false);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The filter reads m_list in its constructor, so it can be made only after the list widget
  // exists. The list owns it as a child.
  m_list->viewport()->installEventFilter(new TOxaOutBarListEvents(this));
  // The signal does not say which rows changed, so every row's state is passed on again.
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
    for (int i = 0; i < m_list->count(); ++i) {
      QListWidgetItem* item = m_list->item(i);
      if (TOxaDirectoryContentObject* node = nodeOf(item))
        item->isSelected() ? addSelected(node) : removeSelected(node);
    }
  });
}

// Compares addresses only and never reads the node; the search is linear over the rows.
QListWidgetItem* TOxaDirectoryDCOutBarVertListView::itemOf(TOxaDirectoryContentObject* node) const {
  for (int i = 0; i < m_list->count(); ++i)
    if (nodeOf(m_list->item(i)) == node) return m_list->item(i);
  return nullptr;
}

// The stored address is a bare pointer that does not keep the node alive, so a row must be removed
// before its node is destroyed.
TOxaDirectoryContentObject* TOxaDirectoryDCOutBarVertListView::nodeOf(QListWidgetItem* item) const {
  return item ? reinterpret_cast<TOxaDirectoryContentObject*>(item->data(NodeRole).value<quintptr>()) : nullptr;
}

void TOxaDirectoryDCOutBarVertListView::SetHideDirectories(bool hide) {
  if (hide == m_hideDirectories) return;
  m_hideDirectories = hide;
  Refresh();
}

// Rows get their icon and alignment when they are made, so a change of style needs them rebuilt.
void TOxaDirectoryDCOutBarVertListView::SetViewStyle(TOxaOutBarViewStyle style) {
  m_list->SetLargeIcons(style == TOxaOutBarViewStyle::vsLargeIcons);
  Refresh();
}

void TOxaDirectoryDCOutBarVertListView::SetDirectory(TOxaDirectoryObject* directory) {
  if (!directory) {
    SetContentController(nullptr);
    return;
  }
  IOxaDirectoryContentControllerPtr controller = directory->GetContentController();
  // A directory whose controller is already attached causes no detaching, attaching or change
  // event.
  if (controller != m_contentController) SetContentController(controller);
}

void TOxaDirectoryDCOutBarVertListView::SetContentController(IOxaDirectoryContentControllerPtr controller) {
  // The old controller must be detached while the member still refers to it. The change event
  // comes last, so its handler sees the new controller, or null.
  if (m_contentController) m_contentController->DetachViewer(this);
  m_contentController = std::move(controller);
  if (m_contentController) m_contentController->AttachViewer(this);
  if (m_onDirectoryChanged) m_onDirectoryChanged(this);
}

void TOxaDirectoryDCOutBarVertListView::appendItem(TOxaDirectoryContentObject* node) {
  auto* item = new QListWidgetItem(node->GetName());
  item->setData(NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  item->setTextAlignment(m_list->LargeIcons() ? Qt::AlignHCenter : Qt::AlignLeft | Qt::AlignVCenter);
  TOxaImageListImages* images = m_contentController ? (m_list->LargeIcons() ? m_contentController->GetLargeImages()
                                                                            : m_contentController->GetSmallImages())
                                                    : nullptr;
  // An index outside the image list leaves the row without an icon: with 8 images, 0 to 7 are
  // used, while -1 and 8 are not.
  if (images && node->ImageIndex() >= 0 && node->ImageIndex() < images->Count())
    item->setIcon(images->Icon(node->ImageIndex()));
  m_list->addItem(item);
}

void TOxaDirectoryDCOutBarVertListView::Refresh() {
  // The flag stops a nested Refresh and makes ObjectAdded ignore nodes reported while the
  // directory loads; the loops below append them, so none appears twice.
  if (!m_contentController || m_refreshing) return;
  m_refreshing = true;
  // Resets the flag on every way out, exceptions included; left set, it would block all later
  // refreshes.
  const auto done = qScopeGuard([this] { m_refreshing = false; });
  {
    // Clearing the rows must not run the selection handler, so the signals are blocked and
    // m_selection is emptied by hand below.
    const QSignalBlocker block(m_list);
    m_list->clear();
  }
  m_selection.clear();
  if (TOxaDirectoryObject* directory = m_contentController->GetDirectory()) {
    directory->EnsureSubDirectories();
    directory->EnsureContents();
    // Sub-directories come before contents: 2 directories and 3 contents give 5 rows with the
    // directories first, or 3 rows when directories are hidden.
    if (!m_hideDirectories)
      for (int i = 0; i < directory->SubDirectoryCount(); ++i) appendItem(directory->SubDirectory(i));
    for (int i = 0; i < directory->ContentCount(); ++i) appendItem(directory->Content(i));
  }
  RefreshNavigators();
}

void TOxaDirectoryDCOutBarVertListView::ObjectAdded(TOxaDirectoryContentObject* node) {
  // A node that already has a row is skipped. A new one goes to the end, so a directory added
  // later stands after the contents until the next Refresh.
  if (m_refreshing || (node->IsDirectory() && m_hideDirectories) || itemOf(node)) return;
  appendItem(node);
}

void TOxaDirectoryDCOutBarVertListView::ObjectChanged(TOxaDirectoryContentObject* node) {
  // Updates the row in place, which keeps its position and selection; a node without a row, such
  // as a hidden directory, is ignored.
  if (QListWidgetItem* item = itemOf(node)) {
    item->setText(node->GetName());
    TOxaImageListImages* images = m_contentController ? (m_list->LargeIcons() ? m_contentController->GetLargeImages()
                                                                              : m_contentController->GetSmallImages())
                                                      : nullptr;
    if (images && node->ImageIndex() >= 0 && node->ImageIndex() < images->Count())
      item->setIcon(images->Icon(node->ImageIndex()));
  }
}

void TOxaDirectoryDCOutBarVertListView::ObjectRemoved(TOxaDirectoryContentObject* node) {
  // The node leaves the selection before its row goes. Deleting a QListWidgetItem also takes it
  // out of its list.
  removeSelected(node);
  if (QListWidgetItem* item = itemOf(node)) delete item;
}

TOxaDirectoryContentObject* TOxaDirectoryDCOutBarVertListView::ObjectAt(int x, int y) {
  if (TOxaDirectoryContentObject* node = nodeOf(m_list->itemAt(m_list->viewport()->mapFrom(this, QPoint(x, y)))))
    return node;
  // A point beside the entries stands for the directory shown, so an operation there still has a
  // target.
  return GetDirectory();
}

QRect TOxaDirectoryDCOutBarVertListView::ItemRect(TOxaDirectoryContentObject* node) const {
  QListWidgetItem* item = itemOf(node);
  // The rectangle is in the viewport's coordinates, and null for a node without a row.
  return item ? m_list->visualItemRect(item) : QRect();
}

QStringList TOxaDirectoryDCOutBarVertListView::ItemTexts() const {
  QStringList out;
  for (int i = 0; i < m_list->count(); ++i) out << m_list->item(i)->text();
  return out;
}

void TOxaDirectoryDCOutBarVertListView::ClearSelection() {
  TOxaDirectoryContentViewer::ClearSelection();
  m_list->clearSelection();
}

void TOxaDirectoryDCOutBarVertListView::ExecuteOperation(TOxaDirectoryOperation* operation) {
  // Handlers may change the selection or drop the operation while this runs, so both are copied
  // first.
  const std::unique_ptr<TOxaDirectoryOperation> kept = operation->Clone();
  const auto selection = m_selection;
  bool handled = false;
  if (m_onOperation) m_onOperation(this, kept.get(), handled);
  // A handler that sets handled skips the controller's step only; the selected nodes still get the
  // operation.
  if (!handled && m_contentController) m_contentController->ExecuteOperation(this, kept.get());
  // Handles are looked up one at a time, because an earlier step may have removed a later node;
  // one that is no longer found is skipped.
  for (const auto& handle : selection)
    if (TOxaDirectoryContentObject* node = handle->FindObject()) ExecuteObjectOperation(node, kept.get());
}

QMenu* TOxaDirectoryDCOutBarVertListView::BuildMenu() {
  // The same popup menu is used again for each build, so the previous entries are cleared first.
  m_operations->Clear();
  QMenu* menu = m_operations->GetPopupMenu();
  FillSelectionOperations(menu, {});
  menu->addSeparator();
  QMenu* show = menu->addMenu(QStringLiteral("Vis"));
  show->menuAction()->setObjectName(QStringLiteral("Vis"));
  auto* styles = new QActionGroup(show);
  const bool large = m_bar->ViewStyle() == TOxaOutBarViewStyle::vsLargeIcons;
  QAction* largeItem = show->addAction(QStringLiteral("Store ikon"));
  QAction* smallItem = show->addAction(QStringLiteral("Små ikon"));
  for (QAction* item : {largeItem, smallItem}) {
    item->setCheckable(true);
    styles->addAction(item);
  }
  // The checks are set from the current settings at each build. The connections listen to
  // triggered, which setChecked does not emit, so this changes nothing in the bar.
  largeItem->setChecked(large);
  smallItem->setChecked(!large);
  QPointer<TOxaDirectoryDCOutBar> bar = m_bar;
  connect(largeItem, &QAction::triggered, m_bar, [bar] { bar->SetViewStyle(TOxaOutBarViewStyle::vsLargeIcons); });
  connect(smallItem, &QAction::triggered, m_bar, [bar] { bar->SetViewStyle(TOxaOutBarViewStyle::vsSmallIcons); });
  show->addSeparator();
  QAction* directories = show->addAction(QStringLiteral("Vis kataloger"));
  directories->setCheckable(true);
  directories->setChecked(!m_bar->HideDirectories());
  // The entry is checked when directories are shown, the reverse of the stored setting, so
  // choosing it flips HideDirectories.
  connect(directories, &QAction::triggered, m_bar, [bar] { bar->SetHideDirectories(!bar->HideDirectories()); });
  QMenu* activate = menu->addMenu(QStringLiteral("Aktiviser"));
  activate->menuAction()->setObjectName(QStringLiteral("Aktiviser"));
  auto* clicks = new QActionGroup(activate);
  QAction* single = activate->addAction(QStringLiteral("Enkeltklikk"));
  QAction* twice = activate->addAction(QStringLiteral("Dobbeltklikk"));
  for (QAction* item : {single, twice}) {
    item->setCheckable(true);
    clicks->addAction(item);
  }
  single->setChecked(ExecuteOnClick);
  twice->setChecked(!ExecuteOnClick);
  connect(single, &QAction::triggered, m_bar, [bar] { bar->SetExecuteOnClick(true); });
  connect(twice, &QAction::triggered, m_bar, [bar] { bar->SetExecuteOnClick(false); });
  return menu;
}

void TOxaDirectoryDCOutBarVertListView::RunDefault() {
  // Builds the menu without showing it, so a click runs the same default entry the menu would
  // offer; without a default entry nothing happens.
  QMenu* menu = BuildMenu();
  if (QAction* item = menu->defaultAction()) item->trigger();
}

// ---- The bar ------------------------------------------------------------------------------------

TOxaDirectoryDCOutBar::TOxaDirectoryDCOutBar(QWidget* parent) : widgets::OutBar(parent) {
  setObjectName(QStringLiteral("NavigatorBar"));
}

QWidget* TOxaDirectoryDCOutBar::CreateGroupControl(QWidget* parent) {
  auto* list = new TOxaDirectoryDCOutBarVertListView(this, parent);
  // A new group starts with the bar's current settings, since the setters below reach only groups
  // that already exist.
  list->SetViewStyle(m_viewStyle);
  list->SetHideDirectories(m_hideDirectories);
  list->ExecuteOnClick = m_executeOnClick;
  return list;
}

TOxaDirectoryDCOutBarVertListView* TOxaDirectoryDCOutBar::GroupList(int index) const {
  // Gives null when the group's control is of another class, which is why the loops below test
  // each list.
  return qobject_cast<TOxaDirectoryDCOutBarVertListView*>(GroupControl(index));
}

void TOxaDirectoryDCOutBar::SetViewStyle(TOxaOutBarViewStyle style) {
  // Stored as well as passed on, so that groups created later get it too.
  m_viewStyle = style;
  for (int i = 0; i < GroupCount(); ++i)
    if (auto* list = GroupList(i)) list->SetViewStyle(style);
}

void TOxaDirectoryDCOutBar::SetExecuteOnClick(bool on) {
  m_executeOnClick = on;
  // Needs no refresh: the lists read the flag at each click and each menu build.
  for (int i = 0; i < GroupCount(); ++i)
    if (auto* list = GroupList(i)) list->ExecuteOnClick = on;
}

void TOxaDirectoryDCOutBar::SetHideDirectories(bool hide) {
  m_hideDirectories = hide;
  // Each list compares the value with its own and rebuilds its rows only when it differs.
  for (int i = 0; i < GroupCount(); ++i)
    if (auto* list = GroupList(i)) list->SetHideDirectories(hide);
}

}  // namespace oxa
