#pragma once
// The dialog for choosing one saved list: the user moves through the catalogue tree of the list
// schema, sees the catalogues and lists of one catalogue, narrows the lists by type, and picks one
// by clicking it or by typing its name. The chosen list is handed out as a saved list read on the
// dialog's session (the list session).

#include "OXA_Application.h"
#include "OXA_DBList.h"
#include "Oxa_Actions.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oxa {

class TOxaDBListOpenDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOxaDBListOpenDialog(QObject* owner = nullptr);
  ~TOxaDBListOpenDialog() override;

  // Active only with a connected session and an active meta controller; activating fills the type
  // box. The view stays empty until a catalogue is shown.
  bool GetActive() const { return m_active; }
  void SetActive(bool active);
  int GetDirId() const { return m_dirID; }
  // Shows the catalogue (ignored while inactive).
  void SetDirId(int directoryID);
  TOXA_MetaController* GetMetaController() const { return m_controller; }
  void SetMetaController(TOXA_MetaController* controller);
  db::Session* GetSession() const { return m_session; }
  void SetSession(db::Session* session);
  QString GetTitle() const;
  void SetTitle(const QString& title);
  // The search window's table: activates the dialog again and narrows the lists to that table's.
  // The same table again leaves the dialog as the user left it.
  void SetTableId(int tableID);
  int GetTableId() const { return m_tableID; }

  // Shows the dialog modally on the catalogue (0, the top, when none was shown) and answers the
  // chosen list, or null when cancelled.
  IOxaDBListInternalPtr Execute();
  IOxaDBListInternalPtr ChosenList() const { return m_chosen; }

  // The parts of the form, for tests.
  QDialog* Form() const { return m_form; }
  QComboBox* LookIn() const { return m_lookIn; }
  QToolButton* UpButton() const { return m_up; }
  QTreeWidget* ListView() const { return m_view; }
  QLineEdit* NameEdit() const { return m_name; }
  QComboBox* TypeBox() const { return m_type; }
  QPushButton* OpenButton() const { return m_open; }

 private:
  void BuildForm();
  void FillTypeBox();
  void RebuildLookIn(int directoryID);
  void FillListView();
  void ClearListView();
  void LookInChanged(int index);
  void Up();
  void ItemClicked(QTreeWidgetItem* item);
  void ItemDoubleClicked(QTreeWidgetItem* item);
  // Whether the form may close with OK.
  bool MayClose();

  bool m_active = false;
  int m_dirID = 0;
  int m_tableID = 0;
  bool m_dirShown = false;
  TOXA_MetaController* m_controller = nullptr;
  db::Session* m_session = nullptr;
  IOxaDBListInternalPtr m_chosen;
  QVariantList m_knownTableIDs;
  bool m_filling = false;
  QDialog* m_form = nullptr;
  QComboBox* m_lookIn = nullptr;
  QToolButton* m_up = nullptr;
  QTreeWidget* m_view = nullptr;
  QLineEdit* m_name = nullptr;
  QComboBox* m_type = nullptr;
  QPushButton* m_open = nullptr;
  QStatusBar* m_status = nullptr;
};

// The search window's list action: opens the list-open dialog on the lists of the window's table
// and shows the chosen list in a search window of its own. It acts only while a search window
// has the focus; that window tells it its table as it updates the action.
class TOxaListOpenDialogAction : public TOxaAction, public IOxaListDialogAction {
  Q_OBJECT
 public:
  explicit TOxaListOpenDialogAction(QObject* parent = nullptr) : TOxaAction(parent) {}

  TOxaDBListOpenDialog* GetDialog() const { return m_dialog; }
  void SetDialog(TOxaDBListOpenDialog* dialog) { m_dialog = dialog; }

  void SetListDialogTableId(int tableID) override;
  void ExecuteTarget(QObject* target) override;

 private:
  QPointer<TOxaDBListOpenDialog> m_dialog;
};

}  // namespace oxa
