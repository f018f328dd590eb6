/*
 * Shows rows of captions and values in a two-column tree, lets the user edit the values in place
 * and carries rows between controls by dragging. Each row is an object that owns one tree item,
 * and the control is the row's QObject parent, so a row finds its control through its parent and
 * the control finds a row by searching its list for the item. Editing goes from the delegate,
 * which builds the editor the row asks for, back into the row's text. A drag carries just the
 * number of its source control; the drop side turns that number back into a control and hands
 * source and target row to the handlers, which do the actual work.
 */
#include "widgets/PropertyGrid.h"

#include <QtCore/QHash>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

#include <utility>

namespace oxa::widgets {

namespace {

constexpr int kValueColumn = 1;
const QString kRowDragMime = QStringLiteral("application/x-oxa-property-grid-row");

// The live controls by a number of their own, so that a drag names its control without carrying
// an address.
QHash<quint64, QPointer<PropertyGrid>>& liveControls() {
  static QHash<quint64, QPointer<PropertyGrid>> controls;
  return controls;
}
// Numbers start at 1 and are not reused, so the number of a destroyed control finds nothing rather
// than another control.
quint64 g_nextSerial = 1;

// Opens the editor a row asks for: a line, an editable list or a list to choose from.
class PropertyGridDelegate : public QStyledItemDelegate {
 public:
  explicit PropertyGridDelegate(PropertyGrid* control) : QStyledItemDelegate(control), m_control(control) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    PropertyGridRow* row = rowAt(index);
    // A null editor leaves the cell closed: categories and the caption column cannot be edited.
    if (!row || row->isCategory() || index.column() != kValueColumn) return nullptr;
    // Runs before the kind of editor and the items are read, so that what the row changes here
    // already counts for this editor.
    row->prepareEditor();
    if (row->editor() == PropertyGridRow::Editor::Text) {
      auto* edit = new QLineEdit(parent);
      applyCase(edit, row->letterCase());
      openEditor = edit;
      return edit;
    }
    auto* combo = new QComboBox(parent);
    // Pick lets the user type a text outside the list; the remaining kind accepts listed entries
    // only.
    combo->setEditable(row->editor() == PropertyGridRow::Editor::Pick);
    combo->addItem(QString());  // the row may be emptied
    combo->addItems(row->items());
    if (combo->lineEdit()) applyCase(combo->lineEdit(), row->letterCase());
    openEditor = combo;
    return combo;
  }
  // Lets postEditor reach the editor. It turns null by itself when the view deletes the widget,
  // and is mutable because createEditor is const.
  mutable QPointer<QWidget> openEditor;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    PropertyGridRow* row = rowAt(index);
    if (!row) return;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) row->setText(edit->text());
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) row->setText(combo->currentText());
  }

 private:
  PropertyGridRow* rowAt(const QModelIndex& index) const {
    return m_control->rowOf(m_control->itemFromIndex(index.siblingAtColumn(0)));
  }
  static void applyCase(QLineEdit* edit, PropertyGridRow::LetterCase c) {
    if (c == PropertyGridRow::LetterCase::AsTyped) return;
    // textEdited is emitted for the user's typing and not for setText, so the change below does
    // not call itself, and a loaded value keeps its case until the first keystroke. setText puts
    // the cursor at the end, hence the saved position: with Upper, typing x after the a of "abc"
    // gives "AXBC" with the cursor still at 2.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, c](const QString& t) {
      const int pos = edit->cursorPosition();
      edit->setText(c == PropertyGridRow::LetterCase::Upper ? t.toUpper() : t.toLower());
      edit->setCursorPosition(pos);
    });
  }
  PropertyGrid* m_control;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
PropertyGridRow::PropertyGridRow(Editor editor) : m_item(new QTreeWidgetItem), m_editor(editor) {
  m_item->setFlags(m_item->flags() | Qt::ItemIsEditable);
}

PropertyGridRow::~PropertyGridRow() {
  // Taking itself off the list keeps the control from holding a dangling pointer when a row is
  // deleted directly.
  if (PropertyGrid* c = control()) c->m_rows.removeAll(this);
  // The item goes with the row; its children belong to rows of their own, which free them (rows
  // moved into a group made after them go after it).
  const QList<QTreeWidgetItem*> children = m_item->takeChildren();
  Q_UNUSED(children);
  delete m_item;
}

// Null until the row has been added to a control, since adding it is what sets the parent.
PropertyGrid* PropertyGridRow::control() const { return qobject_cast<PropertyGrid*>(parent()); }

PropertyGridRow* PropertyGridRow::parentRow() const {
  PropertyGrid* c = control();
  return c && m_item->parent() ? c->rowOf(m_item->parent()) : nullptr;
}

QList<PropertyGridRow*> PropertyGridRow::childRows() const {
  QList<PropertyGridRow*> out;
  if (PropertyGrid* c = control())
    for (int i = 0; i < m_item->childCount(); ++i)
      if (PropertyGridRow* r = c->rowOf(m_item->child(i))) out << r;
  return out;
}

void PropertyGridRow::setCategory(bool on) {
  m_category = on;
  QFont f = m_item->font(0);
  f.setBold(on);
  m_item->setFont(0, f);
  PropertyGrid* c = control();
  // During an update the span waits for endUpdate; the bold font is set at once.
  if (c && c->m_updates > 0) c->m_spanAtEnd << this;
  else m_item->setFirstColumnSpanned(on);
}

QString PropertyGridRow::caption() const { return m_item->text(0); }
void PropertyGridRow::setCaption(const QString& caption) { m_item->setText(0, caption); }
QString PropertyGridRow::hint() const { return m_item->toolTip(0); }
void PropertyGridRow::setHint(const QString& hint) {
  // Set on both columns, so the hint shows over the caption and over the value.
  m_item->setToolTip(0, hint);
  m_item->setToolTip(kValueColumn, hint);
}
QString PropertyGridRow::text() const { return m_item->text(kValueColumn); }
void PropertyGridRow::setText(const QString& text) { m_item->setText(kValueColumn, text); }

void PropertyGridRow::clearItems() {
  // Items and tags are parallel lists, filled and emptied together: the tag at a position belongs
  // to the text at the same position.
  m_items.clear();
  m_tags.clear();
}

void PropertyGridRow::addItem(const QString& text, int tag) {
  m_items << text;
  m_tags << tag;
}

// ---------------------------------------------------------------------------------------------
PropertyGrid::PropertyGrid(QWidget* parent) : QTreeWidget(parent), m_serial(g_nextSerial++) {
  liveControls().insert(m_serial, this);
  setColumnCount(2);
  header()->hide();
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(true);
  setItemDelegate(new PropertyGridDelegate(this));
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setAlternatingRowColors(true);
}

// Rows own their items: they go before the tree would free the items itself.
PropertyGrid::~PropertyGrid() {
  liveControls().remove(m_serial);
  // Must run here, while the object is still a PropertyGrid: each row's destructor casts its
  // parent to that type and edits m_rows.
  clearRows();
}

void PropertyGrid::addRow(PropertyGridRow* row, PropertyGridRow* parent) {
  // Hands the row to this control, which deletes it in clearRows at the latest.
  row->setParent(this);
  if (parent) parent->item()->addChild(row->item());
  else addTopLevelItem(row->item());
  // Expansion is kept by the view, so it can be set only once the item is in the tree.
  row->item()->setExpanded(true);
  m_rows << row;
}

void PropertyGrid::insertRow(PropertyGridRow* row, PropertyGridRow* parent, int index) {
  row->setParent(this);
  const int count = parent ? parent->item()->childCount() : topLevelItemCount();
  // An index out of range appends: with three siblings, -1 and 9 both become 3.
  if (index < 0 || index > count) index = count;
  if (parent) parent->item()->insertChild(index, row->item());
  else insertTopLevelItem(index, row->item());
  row->item()->setExpanded(true);
  // m_rows keeps the order of adding, whatever the index; the order on screen is that of the tree
  // items.
  m_rows << row;
}

int PropertyGrid::indexOfRow(PropertyGridRow* row) const {
  if (!row || row->control() != this) return -1;
  QTreeWidgetItem* parent = row->item()->parent();
  return parent ? parent->indexOfChild(row->item()) : indexOfTopLevelItem(row->item());
}

void PropertyGrid::moveRow(PropertyGridRow* row, PropertyGridRow* parent, int index) {
  Q_ASSERT(row && row->control() == this);
  // A row cannot go under itself or one of its descendants, which would cut the branch off from
  // the tree.
  for (PropertyGridRow* p = parent; p; p = p->parentRow()) Q_ASSERT(p != row);
  // Which rows were open goes with the taken item; it is put back afterwards.
  QList<PropertyGridRow*> expanded;
  std::function<void(PropertyGridRow*)> collect = [&](PropertyGridRow* r) {
    if (r->item()->isExpanded()) expanded << r;
    for (PropertyGridRow* c : r->childRows()) collect(c);
  };
  collect(row);
  // Read before the item is taken, because the view then picks another current item.
  const bool wasCurrent = currentItem() == row->item();
  QTreeWidgetItem* item = row->item();
  if (QTreeWidgetItem* old = item->parent()) old->removeChild(item);
  else takeTopLevelItem(indexOfTopLevelItem(item));
  // Counted after the removal, so the index is a place among the remaining siblings: moving A of
  // A, B, C to index 2 gives B, C, A.
  const int count = parent ? parent->item()->childCount() : topLevelItemCount();
  if (index < 0 || index > count) index = count;
  if (parent) parent->item()->insertChild(index, item);
  else insertTopLevelItem(index, item);
  for (PropertyGridRow* r : expanded) r->item()->setExpanded(true);
  // The span belongs to the view and is lost with the taken item, like the expansion.
  if (row->isCategory()) item->setFirstColumnSpanned(true);
  if (wasCurrent) setCurrentItem(item);
}

void PropertyGrid::clearRows() {
  // Goes backwards because each destructor removes its row from m_rows; the positions still to be
  // visited stay valid.
  for (qsizetype i = m_rows.size() - 1; i >= 0; --i) delete m_rows[i];
  m_rows.clear();
}

QList<PropertyGridRow*> PropertyGrid::rows() const { return m_rows; }

QList<PropertyGridRow*> PropertyGrid::topLevelRows() const {
  QList<PropertyGridRow*> out;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (PropertyGridRow* r = rowOf(topLevelItem(i))) out << r;
  return out;
}

PropertyGridRow* PropertyGrid::rowOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  // A linear search: each lookup may walk through all rows.
  for (PropertyGridRow* r : m_rows)
    if (r->item() == item) return r;
  return nullptr;
}

void PropertyGrid::setFocusedRow(PropertyGridRow* row) {
  if (row && currentItem() != row->item()) setCurrentItem(row->item(), kValueColumn);
}

void PropertyGrid::beginUpdate() {
  // Calls nest; the outermost pair alone switches painting off and on.
  if (m_updates++ == 0) setUpdatesEnabled(false);
}

void PropertyGrid::endUpdate() {
  if (m_updates <= 0 || --m_updates > 0) return;
  // The list is emptied before it is worked through. Rows deleted meanwhile show up as null, and a
  // row noted twice gets its latest category state both times.
  const QList<QPointer<PropertyGridRow>> spans = std::exchange(m_spanAtEnd, {});
  for (const QPointer<PropertyGridRow>& row : spans)
    if (row && row->control() == this) row->item()->setFirstColumnSpanned(row->isCategory());
  setUpdatesEnabled(true);
}

void PropertyGrid::postEditor() {
  // The cast relies on the delegate set in the constructor; a different item delegate would break
  // it.
  auto* delegate = static_cast<PropertyGridDelegate*>(itemDelegate());
  QWidget* editor = delegate->openEditor;
  if (!editor || state() != QAbstractItemView::EditingState) return;
  // Commits first, which writes the text into the row through setModelData; closing alone would
  // drop what was typed.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// ---- Dragging -----------------------------------------------------------------------------------

void PropertyGrid::setAutomaticDrag(bool on) {
  m_automaticDrag = on;
  setDragEnabled(on);
  setDragDropMode(on || m_drop ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

PropertyGridRow* PropertyGrid::draggedRow() const { return m_draggedRow.data(); }

PropertyGridRow* PropertyGrid::rowAt(const QPoint& viewportPos) const { return rowOf(itemAt(viewportPos)); }

QMimeData* PropertyGrid::createDragData(PropertyGridRow* row) {
  // The data holds the control's number only, so the row is remembered here for the drop side to
  // ask for.
  m_draggedRow = row;
  auto* data = new QMimeData;
  data->setData(kRowDragMime, QByteArray::number(m_serial));
  return data;
}

PropertyGrid* PropertyGrid::dragSourceOf(const QMimeData* data) {
  if (!data || !data->hasFormat(kRowDragMime)) return nullptr;
  bool ok = false;
  const quint64 serial = data->data(kRowDragMime).toULongLong(&ok);
  // A control destroyed since the drag began gives null, as does a number that was never given
  // out.
  return ok ? liveControls().value(serial).data() : nullptr;
}

void PropertyGrid::setDropHandlers(DragOverHandler over, DropHandler drop) {
  m_dragOver = std::move(over);
  m_drop = std::move(drop);
  setAcceptDrops(bool(m_drop));
  viewport()->setAcceptDrops(bool(m_drop));
  setDragDropMode(m_automaticDrag || m_drop ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

void PropertyGrid::mousePressEvent(QMouseEvent* event) {
  // The row under the mouse as a drag may begin.
  if (m_automaticDrag && event->button() == Qt::LeftButton) m_draggedRow = rowAt(event->position().toPoint());
  QTreeWidget::mousePressEvent(event);
}

void PropertyGrid::startDrag(Qt::DropActions) {
  // DragDrop mode, set also for a control that just receives drops, enables dragging in the view;
  // this check stops such drags.
  if (!m_automaticDrag) return;
  PropertyGridRow* row = m_draggedRow ? m_draggedRow.data() : focusedRow();
  if (!row) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(createDragData(row));
  // The base class is not called, so the view removes nothing after a move; changing the rows is
  // left to the drop handler.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void PropertyGrid::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_drop) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void PropertyGrid::dragMoveEvent(QDragMoveEvent* event) {
  // Without a drag-over handler every position is accepted. The handler may get a null source, for
  // foreign data, and a null row, over empty space.
  const bool accept = m_drop &&
                      (!m_dragOver || m_dragOver(dragSourceOf(event->mimeData()), rowAt(event->position().toPoint())));
  if (accept) event->acceptProposedAction();
  else event->ignore();
}

void PropertyGrid::dropEvent(QDropEvent* event) {
  if (!m_drop) {
    event->ignore();
    return;
  }
  PropertyGrid* source = dragSourceOf(event->mimeData());
  PropertyGridRow* target = rowAt(event->position().toPoint());
  // Asked again for the final position, so that the drop handler runs only for a pair the
  // drag-over handler accepts.
  if (m_dragOver && !m_dragOver(source, target)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  m_drop(source, target);
}

}  // namespace oxa::widgets
