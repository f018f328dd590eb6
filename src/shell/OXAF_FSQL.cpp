#include "OXAF_FSQL.h"

#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <libpq-fe.h>

namespace oxa {

namespace {
const QString kOnlyQueries = QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen");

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
  m_services = services.CloneConnection();
  OXA_ASSERT(dynamic_cast<IOxaOracleDOADBServices*>(m_services.get()) != nullptr);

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
  layout->addWidget(bar);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  Memo = new QPlainTextEdit(splitter);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setFrameShape(QFrame::Box);
  Grid = new QTableWidget(splitter);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
  UpdateActions();
}

TOXAFormSQL::~TOXAFormSQL() {
  // What was not saved goes with the window.
  if (db::Session* s = Session())
    RunHandled([s] {
      if (s->isConnected() && s->transactionBlockOpen()) s->rollback();
    });
}

db::Session* TOXAFormSQL::Session() const {
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(m_services.get());
  return doa ? doa->GetSession() : nullptr;
}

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
  return ask("select kan_oppdatere from oxa_metadata.v_sql_vindu_tilgang where upper(usr) = upper($1) and kan_oppdatere = 1",
             s->logonUsername());
}

namespace {
void fillGrid(QTableWidget* grid, const db::Result& r) {
  grid->clear();
  PGresult* res = r.get();
  const int columns = res ? PQnfields(res) : 0;
  const int rows = res ? PQntuples(res) : 0;
  grid->setColumnCount(columns);
  grid->setRowCount(rows);
  QStringList headers;
  for (int c = 0; c < columns; ++c) headers << QString::fromUtf8(PQfname(res, c)).toUpper();
  grid->setHorizontalHeaderLabels(headers);
  for (int row = 0; row < rows; ++row)
    for (int c = 0; c < columns; ++c)
      if (!PQgetisnull(res, row, c))
        grid->setItem(row, c, new QTableWidgetItem(QString::fromUtf8(PQgetvalue(res, row, c), PQgetlength(res, row, c))));
  grid->resizeColumnsToContents();
}
}  // namespace

void TOXAFormSQL::Run() {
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
    db::Session* s = Session();
    // One statement per run for everyone: the extended protocol refuses a text of several.
    db::Result r = writer ? s->execute(text.toUtf8()) : s->executeReadOnly(text.toUtf8());
    if (query) {
      fillGrid(Grid, r);
      OutcomePanel->setText(QStringLiteral("Spørring utført"));
    } else {
      Grid->clear();
      Grid->setRowCount(0);
      Grid->setColumnCount(0);
      OutcomePanel->setText(QStringLiteral("%1 rader endret").arg(r.rowsProcessed()));
    }
  } catch (const std::exception& e) {
    ErrorPanel->setText(QString::fromUtf8(e.what()));
  }
  UpdateActions();
}

void TOXAFormSQL::UpdateActions() {
  bool open = false;
  RunHandled([&] { open = Session() && Session()->isConnected() && Session()->inTransaction(); });
  ActionCommit->setEnabled(open);
  ActionRollback->setEnabled(open);
}

void TOXAFormSQL::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }

}  // namespace oxa
