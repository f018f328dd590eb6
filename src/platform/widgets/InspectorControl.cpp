/*
 * Shows rows of caption and value in a two-column tree and edits the values in place. A row object
 * wraps one QTreeWidgetItem that stores its texts, and rowOf finds the row for an item by
 * searching m_rows. When an edit starts, the delegate has the row prepare itself, builds a line
 * edit or combo box to suit, and later writes the result back through the row's setText. Rows
 * delete their items, so they have to go children first, and before the tree's own destructor
 * runs.
 */
#include "widgets/InspectorControl.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyledItemDelegate>

namespace oxa::widgets {

namespace {

constexpr int kValueColumn = 1;

// Opens the editor a row asks for: a line, an editable list or a list to choose from.
class InspectorDelegate : public QStyledItemDelegate {
 public:
  explicit InspectorDelegate(InspectorControl* control) : QStyledItemDelegate(control), m_control(control) {}

  // Returning null opens no editor, which keeps categories and the caption column read-only
  // although their items carry the editable flag.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    InspectorRow* row = rowAt(index);
    if (!row || row->isCategory() || index.column() != kValueColumn) return nullptr;
    // Comes before the row's editor kind, items and letter case are read, so that changes it makes
    // to them count for this editor.
    row->prepareEditor();
    if (row->editor() == InspectorRow::Editor::Text) {
      auto* edit = new QLineEdit(parent);
      applyCase(edit, row->letterCase());
      openEditor = edit;
      return edit;
    }
    auto* combo = new QComboBox(parent);
    combo->setEditable(row->editor() == InspectorRow::Editor::Pick);
    combo->addItem(QString());  // the row may be emptied
    combo->addItems(row->items());
    if (combo->lineEdit()) applyCase(combo->lineEdit(), row->letterCase());
    openEditor = combo;
    return combo;
  }
  // Lets postEditor reach the editor in use. It is mutable because createEditor is const, and a
  // QPointer because the view deletes the editor by itself.
  mutable QPointer<QWidget> openEditor;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentText(text);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    InspectorRow* row = rowAt(index);
    if (!row) return;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) row->setText(edit->text());
    else if (auto* combo = qobject_cast<QComboBox*>(editor)) row->setText(combo->currentText());
  }

 private:
  InspectorRow* rowAt(const QModelIndex& index) const {
    return m_control->rowOf(m_control->itemFromIndex(index.siblingAtColumn(0)));
  }
  static void applyCase(QLineEdit* edit, InspectorRow::LetterCase c) {
    if (c == InspectorRow::LetterCase::AsTyped) return;
    // textEdited fires for the user's input but not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the saved position.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, c](const QString& t) {
      const int pos = edit->cursorPosition();
      edit->setText(c == InspectorRow::LetterCase::Upper ? t.toUpper() : t.toLower());
      edit->setCursorPosition(pos);
    });
  }
  InspectorControl* m_control;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
InspectorRow::InspectorRow(Editor editor) : m_item(new QTreeWidgetItem), m_editor(editor) {
  // Tree widget items are not editable by default, and the view would open no editor without this
  // flag.
  m_item->setFlags(m_item->flags() | Qt::ItemIsEditable);
}

InspectorRow::~InspectorRow() {
  // A row deleted on its own must leave the list, or rowOf would go on reading a freed pointer.
  if (InspectorControl* c = control()) c->m_rows.removeAll(this);
  // The item goes with the row; its children belong to rows of their own, which go first.
  delete m_item;
}

// The control is the row's QObject parent, set by addRow; until then this is null and the parent
// and child lookups find nothing.
InspectorControl* InspectorRow::control() const { return qobject_cast<InspectorControl*>(parent()); }

InspectorRow* InspectorRow::parentRow() const {
  InspectorControl* c = control();
  return c && m_item->parent() ? c->rowOf(m_item->parent()) : nullptr;
}

QList<InspectorRow*> InspectorRow::childRows() const {
  QList<InspectorRow*> out;
  if (InspectorControl* c = control())
    for (int i = 0; i < m_item->childCount(); ++i)
      if (InspectorRow* r = c->rowOf(m_item->child(i))) out << r;
  return out;
}

// Call it after addRow: spanning is a state of the tree view and has no effect on an item outside
// a tree, while the bold font works either way.
void InspectorRow::setCategory(bool on) {
  m_category = on;
  QFont f = m_item->font(0);
  f.setBold(on);
  m_item->setFont(0, f);
  m_item->setFirstColumnSpanned(on);
}

QString InspectorRow::caption() const { return m_item->text(0); }
void InspectorRow::setCaption(const QString& caption) { m_item->setText(0, caption); }
QString InspectorRow::hint() const { return m_item->toolTip(0); }
void InspectorRow::setHint(const QString& hint) {
  m_item->setToolTip(0, hint);
  m_item->setToolTip(kValueColumn, hint);
}
QString InspectorRow::text() const { return m_item->text(kValueColumn); }
void InspectorRow::setText(const QString& text) { m_item->setText(kValueColumn, text); }

void InspectorRow::clearItems() {
  m_items.clear();
  m_tags.clear();
}

// Texts and tags are parallel lists, so the same index serves both. In a combo box the entry sits
// one further down, behind the blank one.
void InspectorRow::addItem(const QString& text, int tag) {
  m_items << text;
  m_tags << tag;
}

// ---------------------------------------------------------------------------------------------
InspectorControl::InspectorControl(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(2);
  header()->hide();
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(true);
  setItemDelegate(new InspectorDelegate(this));
  // With all triggers on, merely moving to a value cell opens its editor.
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setAlternatingRowColors(true);
}

// Rows own their items: they go before the tree would free the items itself.
InspectorControl::~InspectorControl() { clearRows(); }

// The control takes ownership of the row. A parent must have been added before its children, since
// clearRows relies on this order in m_rows.
void InspectorControl::addRow(InspectorRow* row, InspectorRow* parent) {
  row->setParent(this);
  if (parent) parent->item()->addChild(row->item());
  else addTopLevelItem(row->item());
  // Expansion belongs to the view, so it can be set only once the item is in the tree.
  row->item()->setExpanded(true);
  m_rows << row;
}

// Each deleted row also removes itself from m_rows; walking from the back keeps the remaining
// indexes valid meanwhile.
void InspectorControl::clearRows() {
  // Children before their parents, so that no item is freed twice.
  for (qsizetype i = m_rows.size() - 1; i >= 0; --i) delete m_rows[i];
  m_rows.clear();
}

QList<InspectorRow*> InspectorControl::rows() const { return m_rows; }

QList<InspectorRow*> InspectorControl::topLevelRows() const {
  QList<InspectorRow*> out;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (InspectorRow* r = rowOf(topLevelItem(i))) out << r;
  return out;
}

InspectorRow* InspectorControl::rowOf(QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  for (InspectorRow* r : m_rows)
    if (r->item() == item) return r;
  return nullptr;
}

void InspectorControl::setFocusedRow(InspectorRow* row) {
  // A row that is already current is left alone.
  if (row && currentItem() != row->item()) setCurrentItem(row->item(), kValueColumn);
}

// Calls may be nested: only the outermost pair switches painting off and on, and an endUpdate too
// many is ignored.
void InspectorControl::beginUpdate() {
  if (m_updates++ == 0) setUpdatesEnabled(false);
}

void InspectorControl::endUpdate() {
  if (m_updates > 0 && --m_updates == 0) setUpdatesEnabled(true);
}

// Stores what is being typed without waiting for the focus to move. The commit has to precede the
// close, which gives the editor up, and NoHint keeps the view from opening the next one.
void InspectorControl::postEditor() {
  auto* delegate = static_cast<InspectorDelegate*>(itemDelegate());
  QWidget* editor = delegate->openEditor;
  if (!editor || state() != QAbstractItemView::EditingState) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace oxa::widgets
