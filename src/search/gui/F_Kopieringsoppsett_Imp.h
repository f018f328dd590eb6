#pragma once
// The editor of copy set-ups and the picker behind IOxaKopieringsoppsett_Combobox.

#include "oxa_search_gui_export.h"
#include "F_Kopieringsoppsett.h"
#include "OXA_Kopieringsoppsett.h"

#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxa {

namespace widgets {
class DataSetModel;
}

class TOxaMetaData_Field;
class TOxaMetaData_Table;

// The tree of a type's tables and fields with an "Inkludér" check per node; nodes carry their
// metadata object.
class OXA_SEARCH_GUI_EXPORT TOxaKopieringsoppsett_TreeList {
 public:
  TOxaKopieringsoppsett_TreeList(QTreeWidget* tree, std::shared_ptr<IOxaDBServices> services);
  void BuildFromType(TOxaKopieringsoppsettType& type);
  // Ticks the fields the set-up lists.
  void ShowSetup(TOxaKopieringsoppsett& setup);
  // The ticked fields into the set-up; tables without ticked fields are left out.
  void SaveToSetup(TOxaKopieringsoppsett& setup);
  static TOxaMetaData_Table* TableOf(QTreeWidgetItem* item);
  static TOxaMetaData_Field* FieldOf(QTreeWidgetItem* item);
  static bool IsTicked(QTreeWidgetItem* item);
  static void SetTicked(QTreeWidgetItem* item, bool ticked);
  QTreeWidget* Tree() const { return m_tree; }

 private:
  QList<QTreeWidgetItem*> FieldNodes() const;
  QTreeWidget* m_tree;
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaKopieringsoppsettType* m_type = nullptr;
};

class OXA_SEARCH_GUI_EXPORT TfrmKopiOppsett : public QDialog {
  Q_OBJECT
 public:
  // The editor works on a connection of its own: saving commits nothing of the caller's.
  TfrmKopiOppsett(QWidget* owner, int setupIDToShow, std::shared_ptr<IOxaDBServices> services,
                  TOXA_MetaController* metaController, int typeID);
  ~TfrmKopiOppsett() override;

  bool Modified() const { return m_modified; }
  // "Lagre oppsett": the tree into the set-up, the set-up's XML into the current row, committed.
  // False, with the error shown and the changes kept, when saving failed.
  bool SaveSetup();
  // "Bruk oppsett": the tree into the set-up, without writing to the database.
  void UseSetup();
  void ShowCurrentSetup();

  db::DataSet* SetupData() const { return m_data; }
  QTreeWidget* Tree() const { return m_tree; }
  QTableView* SetupGrid() const { return m_grid; }
  QPlainTextEdit* Memo() const { return m_memo; }
  QPushButton* SaveButton() const { return m_saveButton; }
  TOxaKopieringsoppsett& Setup() { return *m_setup; }
  // The navigator's buttons by their object names: First, Prior, Next, Last, Insert, Delete, Post,
  // Cancel, Refresh.
  QPushButton* NavigatorButton(const QString& name) const;

 protected:
  void done(int result) override;

 private:
  void ItemChanged(QTreeWidgetItem* item, int column);

  int m_typeID;
  std::shared_ptr<IOxaDBServices> m_services;  // the editor's own connection
  TOXA_MetaController* m_metaController;
  std::unique_ptr<TOxaKopieringsoppsett> m_setup;
  std::unique_ptr<TOxaKopieringsoppsettType> m_type;
  std::unique_ptr<TOxaKopieringsoppsett_TreeList> m_treeList;
  bool m_modified = false;
  bool m_updatingTree = false;

  db::DataSet* m_data = nullptr;
  widgets::DataSetModel* m_model = nullptr;
  QTableView* m_grid = nullptr;
  QPlainTextEdit* m_memo = nullptr;
  QTreeWidget* m_tree = nullptr;
  QPushButton* m_saveButton = nullptr;
};

class TOxaKopieringsoppsett_Combobox final : public IOxaKopieringsoppsett_Combobox {
 public:
  TOxaKopieringsoppsett_Combobox(const QString& typeName, QComboBox* comboBox,
                                 std::shared_ptr<IOxaDBServices> services);
  ~TOxaKopieringsoppsett_Combobox() override;
  bool HasSelectedSetup() override;
  void EditSetups() override;
  void AddDataset(const QString& tableNameOrAlias, bool readAllRows, bool editCurrentRow,
                  db::DataSet* dataSet) override;
  void ReadRows() override;
  void WriteToDatasets() override;
  int TypeID() const { return m_typeID; }
  TOxaKopieringsoppsett_RowDuplicators* RowDuplicators() const { return m_rowDuplicators.get(); }

 private:
  int SelectedSetupID() const;
  int m_typeID = 0;
  std::shared_ptr<IOxaDBServices> m_services;
  TOXA_MetaController* m_metaController;
  QComboBox* m_comboBox;
  std::unique_ptr<TOxaKopieringsoppsett_RowDuplicators> m_rowDuplicators;
};

}  // namespace oxa
