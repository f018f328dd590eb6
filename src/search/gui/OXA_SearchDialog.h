#pragma once
// The search-and-pick dialog: a viewer drops it on its form to let the user pick one or more rows
// from a free-text search (a person to link to a photo, a place, a case). The dialog knows nothing
// of what it searches: when the user searches, it hands the typed text to its owner
// (OnQueryRequest), which answers the statement and the values of its bind variables, so typed
// text never becomes SQL. The dialog opens the statement in its own read-only data set and shows
// the rows. After Execute answered true the owner reads the values of the picked rows by field
// name; after Execute answered false there is nothing to read.
//
// The window is built in code: a search field, a result grid, the grouping and auto-return check
// boxes, the search-or-pick button, the cancel button and any number of custom buttons. The last
// result, the window's position and the check boxes stay from one Execute to the next.

#include "oxa_search_gui_export.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include "db/Session.h"

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace oxa {

namespace db {
class DataSet;
}
namespace widgets {
class DataGrid;
}

class TOxaSearchDialog;

enum TOxaSearchDialogAction { daNone, daSearch, daOk, daCancel };
enum TOxaSearchDialogButtonPosition { bpRight, bpBottom };
enum TOxaSearchDialogFocusedField { ffDefault, ffSearchText, ffSearchResult };
enum TOxaSearchDialogPosition {
  dpScreenCenter,
  dpDesktopCenter,
  dpMainFormCenter,
  dpOwnerFormCenter,
  dpActiveFormCenter
};
enum TOxaSearchDialogReopenPosition { roDefaultPosition, roLastPosition, roRelativeLastPosition };

// The window's results: OK picks, Cancel does not.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

struct TOxaSearchDialogHeader {
  QString FieldName;
  QString Header;
  QString DisplayName() const { return Header + QStringLiteral(" [") + FieldName + QLatin1Char(']'); }
};

struct TOxaSearchDialogField {
  QString FieldName;
  QString DisplayName() const { return FieldName; }
};

// An extra button of the dialog. Changing its caption, enabled state or visibility lays the
// window out again.
class OXA_SEARCH_GUI_EXPORT TOxaSearchDialogCustomButton {
 public:
  TOxaSearchDialogCustomButton(TOxaSearchDialog* dialog, int number);
  ~TOxaSearchDialogCustomButton();
  TOxaSearchDialogCustomButton(const TOxaSearchDialogCustomButton&) = delete;
  TOxaSearchDialogCustomButton& operator=(const TOxaSearchDialogCustomButton&) = delete;

  QString Caption() const;
  void SetCaption(const QString& caption);
  bool Visible() const { return m_visible; }
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  QString ButtonName() const;
  void SetButtonName(const QString& name);
  QString Hint() const;
  void SetHint(const QString& hint);
  int ModalResult = mrNone;
  int Tag = 0;
  QString DisplayName() const { return Caption(); }
  // Copies every property of the other item.
  void Assign(const TOxaSearchDialogCustomButton& other);
  QPushButton* Button() const { return m_button; }

 private:
  TOxaSearchDialog* m_dialog;
  QPushButton* m_button;
  bool m_visible = true;
};

// The owner turns the search text into a complete SELECT statement with its bind values (names
// without the colon). It may rewrite the search text, which the field then shows. A bind the
// statement compares with LIKE (`like :tekst`, `like upper(:tekst)`) is the user's pattern: `%` and
// `_` stay wildcards, and the dialog makes a backslash stand for itself, not escape what follows,
// unless the statement names an ESCAPE of its own.
using TOxaQueryRequest = std::function<void(QString& searchText, QString& sql, QVariantMap& binds)>;
using TOxaCustomButtonClickEvent =
    std::function<void(TOxaSearchDialog* sender, TOxaSearchDialogCustomButton* button, TOxaSearchDialogAction& action)>;

class OXA_SEARCH_GUI_EXPORT TOxaSearchDialog : public QObject {
  Q_OBJECT
 public:
  explicit TOxaSearchDialog(QObject* owner = nullptr);
  ~TOxaSearchDialog() override;

  // ---- Properties ----
  db::Session* Session() const { return m_session; }
  void SetSession(db::Session* session);
  QString Caption() const;
  void SetCaption(const QString& caption);
  bool AutoReturn() const;
  void SetAutoReturn(bool on);
  bool AutoSearch = false;
  bool FieldAutoWidth = false;
  QString SearchText() const;
  void SetSearchText(const QString& text);
  QString KeyField() const { return m_keyField; }
  void SetKeyField(const QString& field);
  std::vector<TOxaSearchDialogHeader> Headers;
  std::vector<TOxaSearchDialogField> HiddenFields;
  // Each search's statement and bound values go to the debug trace before the result opens.
  bool Debug = false;
  bool MultiSelect() const { return m_multiSelect; }
  void SetMultiSelect(bool on);
  int Width() const;
  void SetWidth(int width);
  int Heigth() const;
  void SetHeigth(int height);
  void SetConstraints(const QSize& minimum, const QSize& maximum);
  TOxaSearchDialogFocusedField FocusedField = ffDefault;
  bool ShowHint() const { return m_showHint; }
  void SetShowHint(bool on);
  QString SearchTextLabel() const;
  void SetSearchTextLabel(const QString& text);
  int ButtonWidth() const { return m_buttonWidth; }
  void SetButtonWidth(int width);
  TOxaSearchDialogButtonPosition ButtonPosition() const { return m_buttonPosition; }
  void SetButtonPosition(TOxaSearchDialogButtonPosition position);
  TOxaSearchDialogCustomButton* AddCustomButton();
  int CustomButtonCount() const { return int(m_customButtons.size()); }
  TOxaSearchDialogCustomButton* CustomButton(int index) const { return m_customButtons.at(size_t(index)).get(); }
  int ModalResult() const;
  TOxaSearchDialogPosition Position = dpOwnerFormCenter;
  TOxaSearchDialogReopenPosition ReopenPosition = roRelativeLastPosition;

  TOxaQueryRequest OnQueryRequest;
  TOxaCustomButtonClickEvent OnCustomButtonClick;
  std::function<void(TOxaSearchDialog*)> AfterQuery;

  // ---- Operations ----
  // Runs the dialog; true when a row was picked.
  bool Execute();
  QVariant GetKeyValue(const QString& fieldName);
  QVariant GetSelectedValue(int index, const QString& fieldName);
  int GetSelectedCount();
  // Runs a search with the current search text; database errors propagate.
  void RunQuery();
  bool HasSingleHit();

  // ---- The window's parts ----
  QDialog* Window() const;
  QLineEdit* SearchField() const { return m_searchField; }
  widgets::DataGrid* Grid() const { return m_grid; }
  QCheckBox* GroupingBox() const { return m_groupingBox; }
  QCheckBox* AutoReturnBox() const { return m_autoReturnBox; }
  QPushButton* PickButton() const { return m_pickButton; }
  QPushButton* CancelButton() const { return m_cancelButton; }
  QAction* SearchAction() const { return m_searchAction; }
  db::DataSet* Result() const { return m_result; }
  QLabel* Label() const { return m_label; }

  // Lays the window out again (after the buttons changed).
  void LayoutWindow();

 private:
  class DialogWindow;
  friend class DialogWindow;
  friend class TOxaSearchDialogCustomButton;

  void UpdateSearchAction();
  void ExecuteSearchAction();
  void SetupColumns();
  void FocusToResult();
  void CustomButtonClicked(TOxaSearchDialogCustomButton* item);
  void SelectFocusedRow();
  bool ResultHasRows() const;
  void Shown();
  void Hidden();
  void SetDialogPosition();
  void SaveDialogPosition();
  QWidget* ReferenceForm() const;
  QPoint ReferenceOrigin(QWidget* form) const;

  QPointer<db::Session> m_session;
  DialogWindow* m_window = nullptr;
  db::DataSet* m_result = nullptr;
  QAction* m_searchAction = nullptr;
  QLabel* m_label = nullptr;
  QLineEdit* m_searchField = nullptr;
  QCheckBox* m_groupingBox = nullptr;
  QCheckBox* m_autoReturnBox = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPushButton* m_pickButton = nullptr;
  widgets::DataGrid* m_grid = nullptr;
  std::vector<std::unique_ptr<TOxaSearchDialogCustomButton>> m_customButtons;

  QString m_keyField;
  bool m_multiSelect = false;
  bool m_showHint = true;
  int m_buttonWidth = 75;
  TOxaSearchDialogButtonPosition m_buttonPosition = bpBottom;
  bool m_searchTextGiven = true;
  bool m_shownOnce = false;
  bool m_picked = false;
  int m_savedTop = -1;
  int m_savedLeft = -1;
  QPointer<QWidget> m_referenceForm;
};

}  // namespace oxa
