/*
 * Asks for user, password and database, logs the given session on with them and remembers the
 * logons that worked. The fields start from the session or, when it has no user name, from the
 * newest remembered logon. Accepting first checks the database text for credentials, then hands
 * the fields to the session; a database error keeps the dialog open until the tries run out. The
 * history holds no list in memory: each call reads or rewrites one array in the settings. A
 * separate routine collects service names from libpq's service files, in a form the database
 * drop-down can take.
 */
#include "widgets/LogonDialog.h"

#include "db/DbError.h"
#include "db/Session.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <libpq-fe.h>

namespace oxa::widgets {

namespace {
const QString kGroup = QStringLiteral("LogonHistory");
const QString kUser = QStringLiteral("Username");
const QString kDatabase = QStringLiteral("Database");
}  // namespace

QString refusedLogonDatabase(const QString& database) {
  const QByteArray text = database.trimmed().toUtf8();
  // Only text of these forms is parsed. A bare name such as "sales" holds no "=" and no address
  // prefix, so it passes at once.
  const bool connectionString = text.contains('=') || text.startsWith("postgres://") ||
                                text.startsWith("postgresql://");
  if (!connectionString) return {};
  // Read as libpq reads it, quotes, escapes and addresses included. A string libpq cannot read is
  // left for the logon to explain.
  char* error = nullptr;
  // PQconninfoParse fills in no defaults, so a value found below was written in the text itself,
  // not taken from the environment. For "host=db1 user=kari password=x" the message names "bruker
  // eller passord".
  PQconninfoOption* options = PQconninfoParse(text.constData(), &error);
  if (error) PQfreemem(error);
  if (!options) return {};
  QStringList named;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    if (qstrcmp(o->keyword, "user") == 0) named << QStringLiteral("bruker");
    if (qstrcmp(o->keyword, "password") == 0) named << QStringLiteral("passord");
  }
  // The option array belongs to the caller and is released on every path after a successful parse;
  // the names collected above are separate strings.
  PQconninfoFree(options);
  if (named.isEmpty()) return {};
  return QStringLiteral("Databasefeltet kan ikke inneholde %1. Skriv brukernavn og passord i feltene for dem, og bare "
                        "tjenesten, eller vert og database, i databasefeltet.")
      .arg(named.join(QStringLiteral(" eller ")));
}

QStringList knownDatabases() {
  QStringList files;
  const QString own = qEnvironmentVariable("PGSERVICEFILE");
  files << (own.isEmpty() ? QDir::home().filePath(QStringLiteral(".pg_service.conf")) : own);
  // Debian's libpq looks for the system's file in /etc/postgresql-common unless told otherwise.
  const QString system = qEnvironmentVariable("PGSYSCONFDIR");
  files << QDir(system.isEmpty() ? QStringLiteral("/etc/postgresql-common") : system)
               .filePath(QStringLiteral("pg_service.conf"));
  QStringList names;
  for (const QString& path : files) {
    QFile file(path);
    // A service file that is missing or unreadable is passed over; with neither file present the
    // answer is an empty list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      // Only section headers count, not the settings below them. "[sales]" has 7 characters, so
      // the 5 after the first give "sales"; "[]" gives an empty name and is dropped.
      if (!line.startsWith(u'[') || !line.endsWith(u']')) continue;
      const QString name = line.mid(1, line.size() - 2).trimmed();
      if (!name.isEmpty() && !names.contains(name)) names << name;
    }
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
LogonHistory::LogonHistory(QSettings* settings) : m_settings(settings) {
  // Settings passed in stay the caller's and must outlive the history; only those made here are
  // owned, through m_own, and go with it.
  if (!m_settings) {
    m_own = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("OXA"));
    m_settings = m_own.get();
  }
}

LogonHistory::~LogonHistory() = default;

QList<LogonHistory::Entry> LogonHistory::entries() const {
  QList<Entry> out;
  const int n = m_settings->beginReadArray(kGroup);
  for (int i = 0; i < n; ++i) {
    m_settings->setArrayIndex(i);
    Entry e{m_settings->value(kUser).toString(), m_settings->value(kDatabase).toString()};
    // An entry with neither user nor database would show as a blank menu line, so it is left out;
    // one of the two is enough.
    if (!e.username.isEmpty() || !e.database.isEmpty()) out << e;
  }
  m_settings->endArray();
  return out;
}

void LogonHistory::add(const QString& username, const QString& database) {
  QList<Entry> list = entries();
  // Nothing secret is kept: a password typed into a connection string stays out of the history.
  const Entry entry{username.trimmed(), db::Session::withoutPassword(database.trimmed())};
  // Case is ignored, so adding "Kari" on "sales" removes an earlier "kari" on "Sales" and the
  // newest spelling is kept. The comparison uses the entry without its password, the form in which
  // entries are stored.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Entry& e) {
                              return e.username.compare(entry.username, Qt::CaseInsensitive) == 0 &&
                                     e.database.compare(entry.database, Qt::CaseInsensitive) == 0;
                            }),
             list.end());
  // The new entry goes in before the list is cut from its end, so it survives the cut: the limit
  // is at least 1. With a limit of 10 and 10 other entries, the oldest drops out.
  list.prepend(entry);
  while (list.size() > m_maxEntries) list.removeLast();
  write(list);
}

void LogonHistory::clear() { write({}); }

void LogonHistory::write(const QList<Entry>& list) {
  // The old array is removed first, since writing 3 entries over 5 would leave the last two behind
  // as stale keys.
  m_settings->remove(kGroup);
  m_settings->beginWriteArray(kGroup, int(list.size()));
  for (int i = 0; i < list.size(); ++i) {
    m_settings->setArrayIndex(i);
    m_settings->setValue(kUser, list[i].username);
    m_settings->setValue(kDatabase, list[i].database);
  }
  m_settings->endArray();
  m_settings->sync();
}

// ---------------------------------------------------------------------------------------------
LogonDialog::LogonDialog(db::Session* session, QWidget* parent, QSettings* history)
    : QDialog(parent), m_session(session), m_history(history) {
  m_userLabel = new QLabel(this);
  m_passwordLabel = new QLabel(this);
  m_databaseLabel = new QLabel(this);
  m_user = new QLineEdit(this);
  m_user->setObjectName(QStringLiteral("username"));
  m_password = new QLineEdit(this);
  m_password->setObjectName(QStringLiteral("password"));
  m_password->setEchoMode(QLineEdit::Password);
  m_database = new QLineEdit(this);
  m_database->setObjectName(QStringLiteral("database"));
  m_userLabel->setBuddy(m_user);
  m_passwordLabel->setBuddy(m_password);
  m_databaseLabel->setBuddy(m_database);

  m_historyButton = new QToolButton(this);
  m_historyButton->setObjectName(QStringLiteral("logonHistory"));
  m_historyButton->setText(QStringLiteral("…"));
  m_historyButton->setPopupMode(QToolButton::InstantPopup);
  m_historyMenu = new QMenu(m_historyButton);
  m_historyButton->setMenu(m_historyMenu);
  // Filled each time it opens, so the menu shows logons added since the dialog was made.
  connect(m_historyMenu, &QMenu::aboutToShow, this, [this] { fillHistoryMenu(); });

  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("error"));
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: #b00000"));
  m_error->hide();

  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &LogonDialog::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &LogonDialog::reject);

  auto* userRow = new QHBoxLayout;
  userRow->addWidget(m_user, 1);
  userRow->addWidget(m_historyButton);
  auto* form = new QFormLayout;
  form->addRow(m_userLabel, userRow);
  form->addRow(m_passwordLabel, m_password);
  form->addRow(m_databaseLabel, m_database);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(m_error);
  layout->addWidget(m_buttons);

  // Needs the labels, the history button and the button box, so it comes after all of them are
  // made.
  applyTexts(db::currentAccessTexts());

  if (m_session) {
    m_user->setText(m_session->logonUsername());
    m_database->setText(m_session->logonDatabase());
    m_password->setText(m_session->logonPassword());
  }
  // User and database are taken together from one earlier logon, so a database set from the
  // session is replaced too. The password has no history and is left as it was.
  if (m_user->text().isEmpty()) {
    const QList<LogonHistory::Entry> earlier = m_history.entries();
    if (!earlier.isEmpty()) {
      m_user->setText(earlier.first().username);
      m_database->setText(earlier.first().database);
    }
  }
  (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

LogonDialog::~LogonDialog() = default;

void LogonDialog::applyTexts(const db::AccessTexts& t) {
  setWindowTitle(t.logonCaption);
  m_userLabel->setText(t.usernameLabel);
  m_passwordLabel->setText(t.passwordLabel);
  m_databaseLabel->setText(t.databaseLabel);
  m_historyButton->setToolTip(t.logonHistoryHint);
  m_buttons->button(QDialogButtonBox::Ok)->setText(t.okButton);
  m_buttons->button(QDialogButtonBox::Cancel)->setText(t.cancelButton);
}

void LogonDialog::setDatabaseList(const QStringList& databases, int dropDownCount) {
  // Refilling the list and choosing an entry both change the text of the shared line edit, so the
  // user's text is kept here and put back last.
  const QString typed = m_database->text();
  // The combo box is built on the first call only; later calls just refill it.
  if (!m_databaseList) {
    m_databaseList = new QComboBox(this);
    m_databaseList->setObjectName(QStringLiteral("databaseList"));
    m_databaseList->setEditable(true);
    m_databaseList->setInsertPolicy(QComboBox::NoInsert);
    // replaceWidget searches the nested form layout too and hands back the old layout item, which
    // the caller must delete. The line edit itself lives on and passes to the combo box.
    delete layout()->replaceWidget(m_database, m_databaseList);
    // The field stays the one the dialog reads and the user types into; the list only fills it.
    m_databaseList->setLineEdit(m_database);
    m_databaseLabel->setBuddy(m_databaseList);
  }
  m_databaseList->clear();
  m_databaseList->addItems(databases);
  m_databaseList->setMaxVisibleItems(std::max(dropDownCount, 1));
  // Text that is not in the list gives -1, which selects no entry.
  m_databaseList->setCurrentIndex(int(databases.indexOf(typed)));
  m_database->setText(typed);
}

QString LogonDialog::username() const { return m_user->text().trimmed(); }
QString LogonDialog::database() const { return m_database->text().trimmed(); }
QString LogonDialog::errorText() const {
  // Once the dialog is closed its label is no longer visible, yet it was not hidden itself, so the
  // last error can still be read. After accept hides the label the answer is empty.
  return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

void LogonDialog::fillHistoryMenu() {
  m_historyMenu->clear();
  for (const LogonHistory::Entry& e : m_history.entries()) {
    QAction* a = m_historyMenu->addAction(e.database.isEmpty() ? e.username : e.username + u'@' + e.database);
    // The entry is captured by value because the action fires after the loop has ended. The
    // password is cleared since it was typed for another logon.
    connect(a, &QAction::triggered, this, [this, e] {
      m_user->setText(e.username);
      m_database->setText(e.database);
      m_password->clear();
      m_password->setFocus();
    });
  }
}

void LogonDialog::showError(const QString& message) {
  m_error->setText(message);
  m_error->show();
}

bool LogonDialog::execute() { return exec() == QDialog::Accepted; }

void LogonDialog::accept() {
  // Without a session the dialog only collects the fields, and the caller reads them afterwards.
  if (!m_session) {
    QDialog::accept();
    return;
  }
  m_error->hide();
  // Checked before the session is touched: a refusal leaves an existing logon alone and does not
  // count as a failed try.
  const QString refused = refusedLogonDatabase(database());
  if (!refused.isEmpty()) {
    showError(refused);
    m_database->setFocus();
    m_database->selectAll();
    return;
  }
  try {
    // The earlier logon ends before the new values are set, and a failure below does not bring it
    // back.
    m_session->logOff();
    m_session->setLogonUsername(username());
    m_session->setLogonPassword(m_password->text());
    m_session->setLogonDatabase(database());
    m_session->logOn();
  } catch (const db::DbError& e) {
    showError(e.message());
    // With 2 retries the first and second failures keep the dialog open and the third closes it;
    // with 0 the first one does. A negative value stops the test before anything is counted.
    if (m_retries >= 0 && ++m_failures > m_retries) {
      // The tries are used up: the dialog goes as cancelled, its last error still readable, and
      // the session keeps no password that failed.
      m_session->setLogonPassword(QString());
      reject();
      return;
    }
    m_password->setFocus();
    m_password->selectAll();
    return;
  }
  // Reached only after logOn returned without raising, so failed logons never enter the history.
  m_history.add(username(), database());
  QDialog::accept();
}

}  // namespace oxa::widgets
