#pragma once
// A property grid: rows with a caption and a typed value, grouped below category rows. The search
// forms use it; rows are objects owned by the control, in the order they were made.

#include "oxa_platform_gui_export.h"
#include <QtCore/QPointer>
#include <QtWidgets/QTreeWidget>

#include <functional>

class QMimeData;

namespace oxa::widgets {

class PropertyGrid;

class OXA_PLATFORM_GUI_EXPORT PropertyGridRow : public QObject {
  Q_OBJECT
 public:
  enum class Editor { Text, Pick, PickListOnly };
  enum class LetterCase { AsTyped, Upper, Lower };

  explicit PropertyGridRow(Editor editor = Editor::Text);
  ~PropertyGridRow() override;

  PropertyGrid* control() const;
  QTreeWidgetItem* item() const { return m_item; }
  PropertyGridRow* parentRow() const;
  QList<PropertyGridRow*> childRows() const;

  Editor editor() const { return m_editor; }
  bool isCategory() const { return m_category; }
  void setCategory(bool on);
  QString caption() const;
  void setCaption(const QString& caption);
  QString hint() const;
  void setHint(const QString& hint);
  LetterCase letterCase() const { return m_case; }
  void setLetterCase(LetterCase c) { m_case = c; }
  // The text in the row as the user sees it.
  QString text() const;
  void setText(const QString& text);

  // The drop-down texts of a pick row, and a tag per text.
  QStringList items() const { return m_items; }
  QList<int> itemTags() const { return m_tags; }
  void clearItems();
  void addItem(const QString& text, int tag);

  // Called before the row's editor opens (a pick row loads its list here).
  virtual void prepareEditor() {}

 private:
  friend class PropertyGrid;
  QTreeWidgetItem* m_item = nullptr;
  Editor m_editor;
  bool m_category = false;
  LetterCase m_case = LetterCase::AsTyped;
  QStringList m_items;
  QList<int> m_tags;
};

class OXA_PLATFORM_GUI_EXPORT PropertyGrid : public QTreeWidget {
  Q_OBJECT
 public:
  explicit PropertyGrid(QWidget* parent = nullptr);
  ~PropertyGrid() override;

  // Takes the row; below parent, or at the top level without one.
  void addRow(PropertyGridRow* row, PropertyGridRow* parent = nullptr);
  // Takes the row at a position among parent's children (or the top level); an index past the
  // end appends.
  void insertRow(PropertyGridRow* row, PropertyGridRow* parent, int index);
  // Moves a row of this control, with its child rows, to a position among parent's children (or
  // the top level). parent must not be the row or lie below it.
  void moveRow(PropertyGridRow* row, PropertyGridRow* parent, int index);
  // The position of the row among its parent's children (or the top level); -1 when not here.
  int indexOfRow(PropertyGridRow* row) const;
  void clearRows();
  // Every row, in the order they were made.
  QList<PropertyGridRow*> rows() const;
  QList<PropertyGridRow*> topLevelRows() const;
  PropertyGridRow* rowOf(QTreeWidgetItem* item) const;
  PropertyGridRow* focusedRow() const { return rowOf(currentItem()); }
  void setFocusedRow(PropertyGridRow* row);

  void beginUpdate();
  void endUpdate();
  // Takes what is typed in an open editor into its row.
  void postEditor();

  // Dragging rows. With automatic drag on, pressing on a row and moving drags it: the row under the
  // mouse when the drag began is the dragged row, and the drag carries which control it came from.
  void setAutomaticDrag(bool on);
  bool automaticDrag() const { return m_automaticDrag; }
  PropertyGridRow* draggedRow() const;
  // The drag data of the row as this control starts a drag of it; the row becomes the dragged row.
  QMimeData* createDragData(PropertyGridRow* row);
  // The control a drag's data came from; null for data from anywhere else.
  static PropertyGrid* dragSourceOf(const QMimeData* data);

  // A drop target: asked whether a drag from source (null: not a control's) over the row (null:
  // no row) may drop, and told when it is dropped.
  using DragOverHandler = std::function<bool(PropertyGrid* source, PropertyGridRow* target)>;
  using DropHandler = std::function<void(PropertyGrid* source, PropertyGridRow* target)>;
  void setDropHandlers(DragOverHandler over, DropHandler drop);
  // The row at a point of the viewport; null for none.
  PropertyGridRow* rowAt(const QPoint& viewportPos) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class PropertyGridRow;
  QList<PropertyGridRow*> m_rows;
  int m_updates = 0;
  // Category rows made during an update, spanned at its end: the tree lays out all its rows anew
  // for every span, which for a form of many groups made one by one cost a layout per group.
  QList<QPointer<PropertyGridRow>> m_spanAtEnd;
  bool m_automaticDrag = false;
  QPointer<PropertyGridRow> m_draggedRow;
  DragOverHandler m_dragOver;
  DropHandler m_drop;
  quint64 m_serial = 0;
};

}  // namespace oxa::widgets
