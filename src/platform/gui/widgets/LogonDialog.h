#pragma once
// The logon dialog: user, password and database, with a history of earlier logons (user and
// database only, never the password) kept per user in the settings. Texts in English or
// Norwegian by the system language.

#include "oxa_platform_gui_export.h"
#include "db/AccessTexts.h"
#include "db/Session.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <algorithm>
#include <memory>

class QSettings;
class QLabel;
class QLineEdit;
class QToolButton;
class QMenu;
class QDialogButtonBox;
class QComboBox;

namespace oxa::widgets {

// Earlier logons, newest first, kept under LogonHistory in the settings.
class OXA_PLATFORM_GUI_EXPORT LogonHistory {
 public:
  struct Entry {
    QString username;
    QString database;
    bool operator==(const Entry& o) const = default;
  };
  static constexpr int MaxEntries = 10;

  // Without settings given: the user's settings of organisation "OXA".
  explicit LogonHistory(QSettings* settings = nullptr);
  ~LogonHistory();

  QList<Entry> entries() const;
  // Puts the logon first; an earlier entry of the same user and database goes.
  void add(const QString& username, const QString& database);
  void clear();
  // How many logons are kept (MaxEntries unless set); the oldest go first.
  int maxEntries() const { return m_maxEntries; }
  void setMaxEntries(int count) { m_maxEntries = std::max(count, 1); }

 private:
  void write(const QList<Entry>& entries);
  QSettings* m_settings;
  int m_maxEntries = MaxEntries;
  std::unique_ptr<QSettings> m_own;
};

// Why the text of the database field is refused, or empty when it is not. The field names a
// service, or a host and database as a connection string ("host=... dbname=..." or
// "postgresql://host/db"); a user or password in it ("user=", "password=", the user and password of
// the address, or its parameters of those names) would log on past the fields for them, with the
// user field empty as whoever the string names.
OXA_PLATFORM_GUI_EXPORT QString refusedLogonDatabase(const QString& database);

// The databases a user may pick from: the services of the connection service files libpq reads
// (PGSERVICEFILE, or .pg_service.conf in the home folder, then the system's pg_service.conf), in
// the order they stand there, each once.
OXA_PLATFORM_GUI_EXPORT QStringList knownDatabases();

class OXA_PLATFORM_GUI_EXPORT LogonDialog : public QDialog {
  Q_OBJECT
 public:
  // Logs the session on when accepted; a failed logon keeps the dialog open with the server's
  // message. history may be null for the user's own settings.
  explicit LogonDialog(db::Session* session, QWidget* parent = nullptr, QSettings* history = nullptr);
  ~LogonDialog() override;

  // Shows the dialog modally; true when the session is logged on.
  bool execute();
  void applyTexts(const db::AccessTexts& texts);

  QString username() const;
  QString database() const;
  QString errorText() const;
  LogonHistory& history() { return m_history; }
  // How many failed logons may be tried again; once they are used up a failed logon closes the
  // dialog as cancelled. Negative (the default): as often as the user likes.
  void setRetries(int retries) { m_retries = retries; }
  // Turns the database field into a drop-down of these databases, dropDownCount of them shown at
  // a time; a database not in the list can still be typed.
  void setDatabaseList(const QStringList& databases, int dropDownCount);

 public Q_SLOTS:
  void accept() override;

 private:
  void fillHistoryMenu();
  void showError(const QString& message);

  db::Session* m_session;
  LogonHistory m_history;
  QLabel* m_userLabel;
  QLabel* m_passwordLabel;
  QLabel* m_databaseLabel;
  QLineEdit* m_user;
  QLineEdit* m_password;
  QLineEdit* m_database;
  QComboBox* m_databaseList = nullptr;
  QToolButton* m_historyButton;
  QMenu* m_historyMenu;
  QLabel* m_error;
  QDialogButtonBox* m_buttons;
  int m_retries = -1;
  int m_failures = 0;
};

}  // namespace oxa::widgets
