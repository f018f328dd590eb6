#pragma once
// A property grid: rows with a caption and a typed value, grouped below category rows. The search
// forms use it; rows are objects owned by the control, in the order they were made.

#include <QtWidgets/QTreeWidget>

namespace oxa::widgets {

class PropertyGrid;

class PropertyGridRow : public QObject {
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

class PropertyGrid : public QTreeWidget {
  Q_OBJECT
 public:
  explicit PropertyGrid(QWidget* parent = nullptr);
  ~PropertyGrid() override;

  // Takes the row; below parent, or at the top level without one.
  void addRow(PropertyGridRow* row, PropertyGridRow* parent = nullptr);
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

 private:
  friend class PropertyGridRow;
  QList<PropertyGridRow*> m_rows;
  int m_updates = 0;
};

}  // namespace oxa::widgets
