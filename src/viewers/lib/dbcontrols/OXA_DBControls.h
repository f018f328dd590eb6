#pragma once
// Edits, memos, date edits and combo boxes bound to the fields of a data set's current record:
// they show its values, and what a user types starts an edit of the record (which locks the row)
// and goes into the field. Nothing is posted or committed here: the viewer's save does that.
//
// A control on a tab behind another is filled when its tab is shown: a viewer stepping through
// records fills only the tabs the user sees.
//
// An edit the data set refuses (the row is locked by another user, changed meanwhile, or the user
// may not change it) is told to the user through the program's error routine, and the control
// shows the record's value again: nothing of it stays pending.

#include "oxa_viewers_dbcontrols_export.h"
#include "db/DataSet.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <exception>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;


namespace oxa {

// The words the user is told when the server refused a change for want of rights (SQLSTATE
// 42501), with the server's own message; other errors pass unchanged.
[[noreturn]] void RethrowInWords(const std::exception& error);
// Runs the action; a refusal for want of rights comes out as RethrowInWords says.
OXA_VIEWERS_DBCONTROLS_EXPORT void RunWithRefusalInWords(const std::function<void()>& action);

class OXA_VIEWERS_DBCONTROLS_EXPORT TOxaFieldLinks : public QObject {
  Q_OBJECT
 public:
  explicit TOxaFieldLinks(db::DataSet* dataSet, QObject* parent = nullptr);

  void link(QLineEdit* edit, const QString& field);
  void link(QPlainTextEdit* memo, const QString& field);
  // A date edit without a date shows nothing; its calendar pops up.
  void link(QDateEdit* edit, const QString& field);
  // An editable combo: its text is the field's value, its list the picks.
  void link(QComboBox* combo, const QString& field);
  // A check box on a one-character flag: checked is the first text ("1"), unchecked the second
  // ("0"); a null flag shows unchecked.
  void link(QCheckBox* box, const QString& field, const QString& checked = QStringLiteral("1"),
            const QString& unchecked = QStringLiteral("0"));

  // Shows the values of the data set's current record (nothing when it is closed or empty) and
  // enables the controls only then.
  void load();
  // While held, the controls keep what they show, and what the data set did meanwhile is shown
  // once, at the last release: a viewer reading its data sets anew for the next record would
  // otherwise have every control emptied, disabled, filled and enabled again for each data set
  // it closes and opens. Holds nest.
  void hold();
  void release();

  db::DataSet* dataSet() const { return m_ds; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Link {
    QPointer<QWidget> control;
    QString field;
    QString checked;       // check boxes: the text of the checked state
    bool waiting = false;  // out of sight, to be shown when the control is
  };
  void add(QWidget* control, const QString& field);
  void show(Link& link);
  // What the user typed into the control goes into the field; false when it was refused.
  bool write(const QString& field, const QVariant& value);

  QPointer<db::DataSet> m_ds;
  int m_held = 0;
  bool m_stale = false;  // the data set changed while held
  std::vector<Link> m_links;
  bool m_loading = false;
};

}  // namespace oxa
