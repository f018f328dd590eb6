#pragma once
// The search-tree layout editor: designs the stored search forms of one table (or, in its second
// mode, the init layouts whose preset values new objects of the table get). The table's stored
// layouts are listed in a grid with a navigator; the full search tree of the table is on the left,
// and the designed tree on the right is built by dragging fields and groups over from it, moving
// rows within it, and making and naming groups by command. "WriteAsXML" writes the designed tree
// into the current layout row, which the navigator posts.

#include "oxa_search_gui_export.h"
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace oxa::db {
class DataSet;
}

namespace oxa::widgets {
class DataGrid;
class DataNavigator;
class PropertyGrid;
class PropertyGridRow;
}  // namespace oxa::widgets

namespace oxa {

class IOXAMetaData;
class IOxaQueryInspector;
class IOxaTableNode;
class TOxaMetaData_Table;

class OXA_SEARCH_GUI_EXPORT TfrmSearchTreeLayoutEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSearchTreeLayoutEditor(QWidget* owner = nullptr);
  ~TfrmSearchTreeLayoutEditor() override;

  // Prepares the editor for the table: search layouts when searchLayouts is true, init layouts
  // otherwise. Opens the table's layout rows.
  void InitEditor(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table, bool searchLayouts);

  TOxaMetaData_Table* GetTable() const { return m_table; }
  bool EditsSearchLayouts() const { return m_searchLayouts; }
  // The layout rows; null before InitEditor.
  db::DataSet* LayoutRows() const { return m_layouts; }

  // The commands of the buttons.
  void btnAddTopLevelNodeClick();
  void btnAddSubGroupNodeClick();
  void btnRenameNodeClick();
  void btnLoadFromXMLClick();
  void btnWriteAsXMLClick();
  void btnVisSQL1Click();
  void btnVisSQL2Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void OpenLayoutList(bool searchLayouts);
  void SetupSourceTree(TOxaMetaData_Table* table);
  bool dxDestInspectorDragOver(widgets::PropertyGrid* source, widgets::PropertyGridRow* target);
  void dxDestInspectorDragDrop(widgets::PropertyGrid* source, widgets::PropertyGridRow* target);
  void pnlAddRootLevelFieldDragDrop(widgets::PropertyGrid* source);
  void dsrcSearchLayoutsDataChange();
  // A new row of the dragged row's class, captioned and flagged as it is, with its node field.
  widgets::PropertyGridRow* CopyOfDraggedRow(widgets::PropertyGridRow* dragged);
  void CopyNodeField(widgets::PropertyGridRow* dragged, widgets::PropertyGridRow* newRow);
  void ShowSQL(IOxaQueryInspector* inspector);
  // Asks for a group's name; empty when the dialog was cancelled.
  bool AskText(const QString& caption, const QString& prompt, const QString& defaultText, QString& text);
  // The memo shows the current row's layout text.
  void ShowMemoText();
  void MemoEdited();

  widgets::DataNavigator* DBNavigator1 = nullptr;
  QPushButton* btnVisSQL1 = nullptr;
  QPushButton* btnVisSQL2 = nullptr;
  widgets::DataGrid* dxDBGrid1 = nullptr;
  widgets::PropertyGrid* dxSourceInspector = nullptr;
  QPushButton* btnLoadFromXML = nullptr;
  QPushButton* btnWriteAsXML = nullptr;
  QPushButton* btnAddTopLevelNode = nullptr;
  QPushButton* btnAddSubGroupNode = nullptr;
  QPushButton* btnRenameNode = nullptr;
  QLabel* pnlAddRootLevelField = nullptr;
  widgets::PropertyGrid* dxDestInspector = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  std::shared_ptr<IOXAMetaData> m_model;
  std::shared_ptr<IOxaQueryInspector> m_sourceInspector;
  std::shared_ptr<IOxaQueryInspector> m_designInspector;
  std::shared_ptr<IOxaTableNode> m_rootNode;
  TOxaMetaData_Table* m_table = nullptr;
  db::DataSet* m_layouts = nullptr;
  bool m_writing = false;
  bool m_searchLayouts = true;
  bool m_showingMemo = false;
  bool m_editingMemo = false;
};

// Opens the editor modally for the table and returns when it is closed: search layouts when
// searchLayouts is true, init layouts otherwise.
OXA_SEARCH_GUI_EXPORT void EditSearchTreeLayout(TOxaMetaData_Table* table, bool searchLayouts);

// Start-up of the module: the search-and-browse window's "Rediger søkeoppsett" opens the editor.
OXA_SEARCH_GUI_EXPORT void InitF_SearchTreeLayoutEditor();
OXA_SEARCH_GUI_EXPORT void FinalizeF_SearchTreeLayoutEditor();

}  // namespace oxa
