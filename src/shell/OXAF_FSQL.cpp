#include "OXAF_FSQL.h"

#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "widgets/DataGrid.h"
#include "widgets/LogonDialog.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {
const QString kOnlyQueries = QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen");
const QString kNoConnection = QStringLiteral(
    "SQL-vinduet er ikke logget på databasen. Lukk vinduet og åpne det igjen for å logge på.");
// The window's logon: two more tries after a failed one, and a history of its own, apart from the
// main logon's, of the last six logons (user and database, never the password).
constexpr int kLogonRetries = 2;
constexpr int kLogonHistoryEntries = 6;
constexpr int kDatabaseListRows = 8;
const QString kLogonSettingsGroup = QStringLiteral("SQLVindu");

db::BoundValue textValue(const QString& text) {
  db::BoundValue v;
  v.type = db::DataType::Text;
  v.isNull = false;
  v.bytes = text.toUtf8();
  return v;
}
}  // namespace

TOXAFormSQL::TOXAFormSQL(IOxaDBServices& services, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OXAFormSQL"));
  setWindowTitle(QStringLiteral("SQL"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(769, 609);
  db::Session* main = MustGetDBSession(&services);
  // A session of the window's own, offered for the main logon's user and database; the password is
  // the user's to type, never handed on from the main logon.
  auto* own = new db::Session();
  main->copySettingsTo(*own);
  own->setLogonPassword(QString());
  m_services = CreateDBServices(own, true);
  // Queries run on a worker while the window stays usable.
  Session()->setThreadSafe(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  ActionRun = bar->addAction(QStringLiteral("Utfør"));
  ActionRun->setObjectName(QStringLiteral("ActionRun"));
  ActionRun->setShortcut(QKeySequence(Qt::Key_F5));
  ActionRun->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ActionRun->setToolTip(QStringLiteral("Utfør SQL"));
  addAction(ActionRun);
  bar->addSeparator();
  ActionCommit = bar->addAction(QStringLiteral("Lagre endringer"));
  ActionCommit->setObjectName(QStringLiteral("ActionCommit"));
  ActionRollback = bar->addAction(QStringLiteral("Forkast endringer"));
  ActionRollback->setObjectName(QStringLiteral("ActionRollback"));
  bar->addSeparator();
  ActionClear = bar->addAction(QStringLiteral("Tøm spørring"));
  ActionClear->setObjectName(QStringLiteral("ActionClear"));
  bar->addSeparator();
  ActionStop = bar->addAction(QStringLiteral("Stopp"));
  ActionStop->setObjectName(QStringLiteral("ActionStop"));
  ActionStop->setToolTip(QStringLiteral("Avbryt spørringen som kjører"));
  ActionStop->setEnabled(false);
  layout->addWidget(bar);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  Memo = new QPlainTextEdit(splitter);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setFrameShape(QFrame::Box);
  Data = new db::DataSet(Session(), this);
  Data->setObjectName(QStringLiteral("Data"));
  Data->setReadOnly(true);
  Grid = new widgets::DataGrid(splitter);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setMultiSelect(false);
  Grid->setDataSet(Data);
  splitter->addWidget(Memo);
  splitter->addWidget(Grid);
  splitter->setSizes({181, 400});
  layout->addWidget(splitter, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  OutcomePanel = new QLabel(status);
  OutcomePanel->setTextFormat(Qt::PlainText);
  OutcomePanel->setMinimumWidth(100);
  auto* middle = new QLabel(status);
  middle->setMinimumWidth(200);
  ErrorPanel = new QLabel(status);
  ErrorPanel->setTextFormat(Qt::PlainText);
  ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
  status->addWidget(OutcomePanel);
  status->addWidget(middle);
  status->addWidget(ErrorPanel, 1);
  layout->addWidget(status);

  connect(ActionRun, &QAction::triggered, this, [this] { Run(); });
  connect(ActionCommit, &QAction::triggered, this, [this] {
    RunHandled([this] { Session()->commit(); });
    UpdateActions();
  });
  connect(ActionRollback, &QAction::triggered, this, [this] {
    RunHandled([this] { Session()->rollback(); });
    UpdateActions();
  });
  connect(ActionClear, &QAction::triggered, Memo, &QPlainTextEdit::clear);
  // A cancel that reaches the server before the query does is lost: it is sent again until the
  // query has ended.
  m_stopping = new QTimer(this);
  m_stopping->setInterval(100);
  const auto stop = [this] {
    if (!Data->isOpeningInBackground()) {
      m_stopping->stop();
      return;
    }
    Session()->breakExecution();
  };
  connect(m_stopping, &QTimer::timeout, this, stop);
  connect(ActionStop, &QAction::triggered, this, [this, stop] {
    m_stopping->start();
    stop();
  });
  LogOn(*main);
  UpdateActions();
}

void TOXAFormSQL::LogOn(db::Session& mainSession) {
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(kLogonSettingsGroup);
  widgets::LogonDialog dialog(Session(), QApplication::activeWindow(), &settings);
  dialog.history().setMaxEntries(kLogonHistoryEntries);
  dialog.setRetries(kLogonRetries);
  dialog.setDatabaseList(widgets::knownDatabases(), kDatabaseListRows);
  ExecModalDialog(dialog);
  if (!IsConnected()) {
    // Cancelled, or the tries used up: the window stays, without a connection, and says why.
    const QString failure = dialog.errorText();
    ErrorPanel->setText(failure.isEmpty() ? kNoConnection : kNoConnection + u' ' + failure);
    return;
  }
  try {
    // The roles of the application, as the main logon enables them; they stay over a rollback.
    db::Session* s = Session();
    m_services->ExecuteSQL(QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"), true);
    s->setRoles(m_services->SelectString(QStringLiteral("select oxa_role_admin.get_enabled_roles()")));
    m_services->Commit();
    // The same user on the same database works in the main window's schema; another user in the
    // schema of that user's own logon.
    if (mainSession.isConnected() &&
        s->logonUsername().compare(mainSession.logonUsername(), Qt::CaseInsensitive) == 0 &&
        s->logonDatabase() == mainSession.logonDatabase())
      s->setCurrentSchema(mainSession.currentSchema());
  } catch (const std::exception& e) {
    ErrorPanel->setText(QString::fromUtf8(e.what()));
  }
}

bool TOXAFormSQL::IsConnected() const {
  db::Session* s = Session();
  return s && s->isConnected();
}

TOXAFormSQL::~TOXAFormSQL() {
  // The rows go before the session they are read on; a query still running is cancelled.
  Grid->setDataSet(nullptr);
  delete Data;
  Data = nullptr;
  // What was not saved goes with the window.
  if (db::Session* s = Session())
    RunHandled([s] {
      if (s->isConnected() && s->transactionBlockOpen()) s->rollback();
    });
}

db::Session* TOXAFormSQL::Session() const { return FindDBSession(m_services.get()); }

bool TOXAFormSQL::IsQuery(const QString& text) {
  const QString t = text.trimmed();
  int end = 0;
  while (end < t.size() && (t[end].isLetter() || t[end] == u'_')) ++end;
  const QString word = t.left(end).toUpper();
  // A WITH clause only names sub-queries; whatever it holds runs in the read-only transaction.
  return word == QStringLiteral("SELECT") || word == QStringLiteral("WITH");
}

bool TOXAFormSQL::HasWriteAccess() {
  db::Session* s = Session();
  auto ask = [s](const QByteArray& sql, const QString& value) {
    const std::vector<db::BoundValue> params{textValue(value)};
    db::Result r = s->executeReadOnly(sql, params);
    return r.rowCount() > 0;
  };
  if (ask("select role from session_roles where role = upper($1)", QStringLiteral("DEVELOPER"))) return true;
  return ask(
      "select kan_oppdatere from oxa_metadata.v_sql_vindu_tilgang where upper(usr) = upper($1) and kan_oppdatere = 1",
      s->logonUsername());
}

void TOXAFormSQL::Run() {
  if (Data->isOpeningInBackground()) return;
  if (!IsConnected()) {
    ErrorPanel->setText(kNoConnection);
    return;
  }
  const QString text = Memo->toPlainText().trimmed();
  OutcomePanel->clear();
  ErrorPanel->clear();
  if (text.isEmpty()) return;
  const bool query = IsQuery(text);
  try {
    const bool writer = HasWriteAccess();
    if (!query && !writer) {
      ShowMessage(kOnlyQueries);
      return;
    }
    // The rows of the last query let go of the server before anything else runs.
    Data->close();
    Grid->clearColumns();
    if (query) {
      RunQuery(text, writer);
      return;
    }
    // One statement per run for everyone: the extended protocol refuses a text of several.
    db::Result r = Session()->execute(text.toUtf8());
    OutcomePanel->setText(QStringLiteral("%1 rader endret").arg(r.rowsProcessed()));
  } catch (const std::exception& e) {
    ErrorPanel->setText(QString::fromUtf8(e.what()));
  }
  UpdateActions();
}

void TOXAFormSQL::RunQuery(const QString& text, bool writer) {
  // A user without write access reads in a read-only transaction, whatever the query calls.
  Data->setStatementReadOnly(!writer);
  Data->setSql(text);
  ActionRun->setEnabled(false);
  ActionStop->setEnabled(true);
  QPointer<TOXAFormSQL> self(this);
  try {
    Data->openInBackground([self](db::DataSet&, const db::BackgroundOpenResult& result) {
      if (self) self->QueryEnded(result.failed, result.message);
    });
  } catch (...) {
    ActionRun->setEnabled(true);
    ActionStop->setEnabled(false);
    throw;
  }
}

void TOXAFormSQL::QueryEnded(bool failed, const QString& message) {
  m_stopping->stop();
  ActionRun->setEnabled(true);
  ActionStop->setEnabled(false);
  if (failed) {
    ErrorPanel->setText(message);
  } else {
    RunHandled([this] { Grid->createDefaultColumns(); });
    OutcomePanel->setText(QStringLiteral("Spørring utført"));
  }
  UpdateActions();
}

void TOXAFormSQL::UpdateActions() {
  bool open = false;
  RunHandled([&] { open = IsConnected() && Session()->inTransaction(); });
  ActionCommit->setEnabled(open);
  ActionRollback->setEnabled(open);
  // Without a logon there is nothing to run statements on.
  if (!IsConnected()) ActionRun->setEnabled(false);
}

void TOXAFormSQL::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

}  // namespace oxa
