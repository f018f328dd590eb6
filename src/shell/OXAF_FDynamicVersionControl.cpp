/*
 * Shows administrators the registered versions of the application and its packages, and the
 * viewers with their tables, and lets them edit, delete and register them. An edit runs at once as
 * SQL in a session owned by the window and stays pending until Save, OK or a registration commits
 * it. The grids form chains: a new current row in one refills the grid that depends on it, using
 * keys hidden in the row's first cell. m_filling tells the signal handlers that code, not the
 * user, is changing a grid. Most steps run through RunHandled, whose answer decides whether the
 * caller goes on.
 */
#include "OXAF_FDynamicVersionControl.h"

#include "L1misc.h"
#include "OXA_BasisDialogs.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_DynamicModuleVersionControl_Imp.h"
#include "OXA_Application.h"
#include "OXA_DynamicLoadViewers.h"
#include "OXA_FileUtils.h"
#include "OXAF_UViewerDefinitions.h"
#include "db/Query.h"
#include "db/DbError.h"
#include "db/Session.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// The double quotes belong to the SQL: a column name with # in it is valid only as a quoted
// identifier. A column name cannot be bound as a variable, so the statements take it through %1,
// and t.%1 becomes t."ktrl#les_rolle".
const char kRoleColumn[] = "\"ktrl#les_rolle\"";
// Row data kept in the first cell: the kind of row and its keys.
constexpr int kKeyRole = Qt::UserRole;
// The second key of a row, as stored and not as shown. In the version grids it is the raw version
// number, in m_viewerTables it is the table's id, and in grids filled without a version column it
// is not set.
constexpr int kVersionRole = Qt::UserRole + 1;

// The grid has no parent yet; the layout it is added to hands it to its page. The edit triggers
// apply to the whole grid, so whether a cell can be edited is decided by the flags that cell()
// sets.
QTableWidget* makeGrid(const QStringList& headers) {
  auto* g = new QTableWidget(0, int(headers.size()));
  g->setHorizontalHeaderLabels(headers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed);
  return g;
}

// Only the edit flag is taken away. The item stays enabled and selectable, so a row of read-only
// cells can still become the current row and drive the grid that depends on it.
QTableWidgetItem* cell(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Text that is not a whole number, the empty text of a null field included, counts as 0, because
// toLongLong answers 0 when it cannot convert.
QString versionText(const QString& stored) { return OXA_FileUtils::FormatFileVersion(stored.toLongLong()); }

// Fills a grid from a query: the columns given by name, editable where asked; the first cell keeps
// the key and the version of its row.
void fillGrid(QTableWidget* grid, db::Query& q, const QStringList& columns, const QList<bool>& editable,
              const QString& keyColumn, const QString& versionColumn) {
  // Dropping the rows also drops the keys kept in them, so a query without rows leaves an empty
  // grid and no current key. This and the inserts below make the grid send its change signals,
  // which is why callers raise m_filling first.
  grid->setRowCount(0);
  for (; !q.eof(); q.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    for (int c = 0; c < columns.size(); ++c) {
      QString text = q.fieldIsNull(columns[c]) ? QString() : q.fieldAsString(columns[c]);
      // Only a shown column is formatted. FillViewerTables gives TABELL_ID as the version column
      // without showing it, so that id goes into the row data and is not turned into a version
      // text.
      if (columns[c] == versionColumn) text = versionText(text);
      // value() answers false for an index past the end of the list, so a column without an entry
      // becomes read-only.
      grid->setItem(row, c, cell(text, editable.value(c)));
    }
    // The key needs the item made for column 0 in the loop above, so the list of columns must not
    // be empty.
    grid->item(row, 0)->setData(kKeyRole, q.fieldAsString(keyColumn));
    if (!versionColumn.isEmpty()) grid->item(row, 0)->setData(kVersionRole, q.fieldAsString(versionColumn));
  }
}

// Empty when no row is current, as in an empty grid. Callers take the empty text as "nothing
// selected", either stopping or binding a value that finds no rows.
QString currentKey(QTableWidget* grid) {
  const int row = grid->currentRow();
  return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(kKeyRole).toString() : QString();
}

QString currentVersion(QTableWidget* grid) {
  const int row = grid->currentRow();
  return row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->data(kVersionRole).toString() : QString();
}

QString settingsGroup() { return QStringLiteral("Software/OXA/Admin/VersionControl"); }

// Fills one of the grids of package versions (id, version, editable role) from a query whose
// variables are all text.
void fillVersionGrid(QTableWidget* grid, db::Session* session, const QString& sql,
                     const QList<QPair<QString, QString>>& binds) {
  // The statement must hold %1 for the role column and answer columns named pakke_id, versjon and
  // les_rolle. Since the variables are bound as text, a statement comparing with a numeric column
  // has to cast, as in :versjon::bigint.
  db::Query q(session);
  q.setSql(sql.arg(QLatin1String(kRoleColumn)));
  for (const auto& [name, value] : binds) {
    q.declareVariable(name, db::DataType::Text);
    q.setVariable(name, value);
  }
  q.execute();
  fillGrid(grid, q, {QStringLiteral("PAKKE_ID"), QStringLiteral("VERSJON"), QStringLiteral("LES_ROLLE")},
           {false, false, true}, QStringLiteral("PAKKE_ID"), QStringLiteral("VERSJON"));
}

// Asks for a text, or for one of the given items when there are any; empty when cancelled.
// Answers the index of the chosen item in `chosen`.
QString askValue(QWidget* parent, const QString& label, const QStringList& items = {}, int* chosen = nullptr) {
  // Cancelling returns before chosen is written, so a caller that reads it must give it a starting
  // value that cannot be an index, as AddRow does with -1.
  QInputDialog dialog(parent);
  dialog.setWindowTitle(parent->windowTitle());
  dialog.setLabelText(label);
  if (!items.isEmpty()) {
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
  }
  if (ExecModalDialog(dialog) != QDialog::Accepted) return {};
  const QString value = dialog.textValue().trimmed();
  if (chosen) *chosen = int(items.indexOf(value));
  return value;
}

// Runs a statement whose variables are all text.
void execText(db::Session* session, const QString& sql, const QList<QPair<QString, QString>>& binds) {
  // Nothing is committed here: the change joins the session's open transaction and lasts only if
  // the caller or the administrator commits later.
  db::Query q(session);
  q.setSql(sql);
  for (const auto& [name, value] : binds) {
    q.declareVariable(name, db::DataType::Text);
    q.setVariable(name, value);
  }
  q.execute();
}

// The selected row's version, or one no row has.
QString versionOrNone(QTableWidget* grid) {
  // The value is cast to bigint in the statements, and the server refuses to cast an empty text.
  // With 0 the statement stays valid and finds nothing, which empties the dependent grid.
  const QString v = currentVersion(grid);
  return v.isEmpty() ? QStringLiteral("0") : v;
}

}  // namespace

TVersionControlDlg::TVersionControlDlg(QWidget* owner, TOxaModuleVersionControl* control)
    : QDialog(owner), m_control(control) {
  // The control must have a session, since the window's own session is cloned from it. The control
  // itself is not copied: its file name, keys and main session are used while the window is open,
  // so it must live longer than the window.
  if (!control || !control->Session())
    RaiseAssertion(QStringLiteral("Versjonskontroll initialisert med feil constructor"), __FILE__, __LINE__);
  setWindowTitle(QStringLiteral("Applikasjonsvedlikahald"));
  resize(555, 523);
  setMinimumSize(550, 450);

  // A session of the window's own: what it changes is committed only when the administrator
  // saves, and never with what the main session has pending.
  m_session = std::make_unique<db::Session>();
  CloneSession(control->Session(), m_session.get());
  // A second version control with the same program file and keys, bound to the window's session.
  // What it registers therefore lands in the same transaction as the grid edits and can be rolled
  // back with them, while m_control keeps working on the session it was given.
  m_registrar = std::make_unique<TOxaModuleVersionControl>();
  m_registrar->SetApplicationFile(control->ApplicationFile());
  m_registrar->SetPublicKey(control->PublicKey());
  m_registrar->SetSigningKeyFile(control->SigningKeyFile());
  m_registrar->SetSession(m_session.get());

  m_pages = new QTabWidget;

  // "Applikasjon"
  auto* appPage = new QWidget;
  auto* appLayout = new QVBoxLayout(appPage);
  m_appGrid = makeGrid({QStringLiteral("Applikasjon"), QStringLiteral("Versjon"), QStringLiteral("Tilgangsrolle")});
  m_appPackages = makeGrid({QStringLiteral("Pakke"), QStringLiteral("Versjon"), QStringLiteral("Tilgangsrolle")});
  m_registerApp = new QPushButton(QStringLiteral("Registrer &applikasjon"));
  appLayout->addWidget(m_appGrid, 2);
  appLayout->addWidget(new QLabel(QStringLiteral("Pakker som applikasjonen er avhengig av")));
  appLayout->addWidget(m_appPackages, 1);
  appLayout->addWidget(m_registerApp, 0, Qt::AlignLeft);
  m_pages->addTab(appPage, QStringLiteral("Applikasjon"));

  // "Pakker"
  auto* packagePage = new QWidget;
  auto* packageLayout = new QVBoxLayout(packagePage);
  auto* folderRow = new QHBoxLayout;
  m_bplDirectory = new QLineEdit;
  m_bplDirectory->setReadOnly(true);
  auto* choose = new QPushButton(QStringLiteral("Velg..."));
  folderRow->addWidget(new QLabel(QStringLiteral("BPL-katalog")));
  folderRow->addWidget(m_bplDirectory, 1);
  folderRow->addWidget(choose);
  packageLayout->addLayout(folderRow);
  auto* radioRow = new QHBoxLayout;
  m_withViewers = new QRadioButton(QStringLiteral("Pakker med framvisarar"));
  m_allPackages = new QRadioButton(QStringLiteral("Alle pakker"));
  // Checked before the toggled signal is connected further down, so this does not start a query.
  // The two buttons share a parent and exclude each other, so listening to m_allPackages alone
  // catches a switch in either direction.
  m_withViewers->setChecked(true);
  radioRow->addWidget(m_withViewers);
  radioRow->addWidget(m_allPackages);
  radioRow->addStretch();
  packageLayout->addLayout(radioRow);
  m_packages = makeGrid({QStringLiteral("Pakke")});
  m_packageVersions = makeGrid({QStringLiteral("Pakke"), QStringLiteral("Versjon"), QStringLiteral("Tilgangsrolle")});
  m_requiredPackages = makeGrid(
      {QStringLiteral("Basispakker"), QStringLiteral("Versjon"), QStringLiteral("Tilgangsrolle")});
  auto* split = new QHBoxLayout;
  split->addWidget(m_packages, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(m_packageVersions);
  right->addWidget(m_requiredPackages);
  split->addLayout(right, 2);
  packageLayout->addLayout(split, 1);
  auto* packageButtons = new QHBoxLayout;
  m_registerPackages = new QPushButton(QStringLiteral("Registrer &pakker"));
  m_synchronise = new QPushButton(QStringLiteral("Synkroniser pakker"));
  packageButtons->addWidget(m_registerPackages);
  packageButtons->addWidget(m_synchronise);
  packageButtons->addStretch();
  packageLayout->addLayout(packageButtons);
  m_pages->addTab(packagePage, QStringLiteral("Pakker"));

  // "Framvisarar"
  // Two panels one above the other: the viewers with their tables, the tables with their viewers.
  auto* viewerPage = new QWidget;
  auto* viewerPageLayout = new QVBoxLayout(viewerPage);
  auto* viewerLayout = new QHBoxLayout;
  auto* tableLayout = new QHBoxLayout;
  viewerPageLayout->addLayout(viewerLayout, 1);
  viewerPageLayout->addLayout(tableLayout, 1);
  m_viewers = makeGrid({QStringLiteral("Framvisar"), QStringLiteral("Prioritet")});
  m_viewerTables = makeGrid({QStringLiteral("Tabell"), QStringLiteral("Tilgangsrolle")});
  m_tables = makeGrid({QStringLiteral("Skjema"), QStringLiteral("Tabell")});
  m_tableViewers = makeGrid({QStringLiteral("Framvisar"), QStringLiteral("Tilgangsrolle")});
  viewerLayout->addWidget(m_viewers, 1);
  viewerLayout->addWidget(m_viewerTables, 1);
  tableLayout->addWidget(m_tables, 1);
  tableLayout->addWidget(m_tableViewers, 1);
  m_pages->addTab(viewerPage, QStringLiteral("Framvisarar"));

  auto* bottom = new QHBoxLayout;
  m_refresh = new QPushButton(QStringLiteral("&Frisk opp"));
  m_save = new QPushButton(QStringLiteral("&Lagre"));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  bottom->addStretch();
  bottom->addWidget(m_refresh);
  bottom->addWidget(m_save);
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pages, 1);
  layout->addLayout(bottom);

  // The read-only grids get the filter too, so that Insert and Delete in them reach AddRow and
  // DeleteRow, which answer with a message instead of doing nothing.
  for (QTableWidget* g : {m_appGrid, m_appPackages, m_packages, m_packageVersions, m_requiredPackages, m_viewers,
                          m_viewerTables, m_tables, m_tableViewers})
    g->installEventFilter(this);
  // These are the grids with an editable column; the cells of m_packages, m_tables and
  // m_tableViewers are all read-only. cellChanged also comes when code fills a cell, and
  // RoleEdited tells the two apart by m_filling.
  for (QTableWidget* g : {m_appGrid, m_appPackages, m_packageVersions, m_requiredPackages, m_viewers, m_viewerTables})
    connect(g, &QTableWidget::cellChanged, this, [this, g](int row, int column) { RoleEdited(g, row, column); });
  // The details hang together in steps: a new row in m_packages refills m_packageVersions, whose
  // first row then becomes current and refills m_requiredPackages. A new grid in a chain needs
  // both its connection here and a direct call in the method that fills its master.
  connect(m_appGrid, &QTableWidget::currentCellChanged, this, [this] { FillApplicationPackages(); });
  connect(m_packages, &QTableWidget::currentCellChanged, this, [this] { FillPackageVersions(); });
  connect(m_packageVersions, &QTableWidget::currentCellChanged, this, [this] { FillRequiredPackages(); });
  connect(m_viewers, &QTableWidget::currentCellChanged, this, [this] { FillViewerTables(); });
  connect(m_tables, &QTableWidget::currentCellChanged, this, [this] { FillTableViewers(); });
  connect(m_allPackages, &QRadioButton::toggled, this, [this] { Run([this] { RefreshPackages(); }); });
  connect(m_refresh, &QPushButton::clicked, this, [this] { Run([this] { Refresh(); }); });
  connect(m_save, &QPushButton::clicked, this, [this] { Run([this] { Save(); }); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(choose, &QPushButton::clicked, this, [this] { ChooseBplDirectory(); });
  connect(m_registerApp, &QPushButton::clicked, this, [this] { RegisterApplication(); });
  connect(m_registerPackages, &QPushButton::clicked, this, [this] { RegisterPackages(); });
  connect(m_synchronise, &QPushButton::clicked, this, [this] { Run([this] { Synchronise(); }); });

  // RegisterPackages gets its files through this function and opens no dialog itself. It starts in
  // the given folder, and an empty list means the choice was cancelled.
  m_chooseFiles = [this](const QString& start) {
    return QFileDialog::getOpenFileNames(this, QStringLiteral("Registrer pakker"), start,
                                         QStringLiteral("Pakker (*.so);;Programfiler (*)"));
  };
  m_bplDirectory->setText(control->BplDirectory());
  // Starts equal to the shown directory but goes its own way: RegisterPackages moves it to the
  // folder of the files last chosen, while the shown directory changes only in ChooseBplDirectory,
  // which sets both.
  m_packageFolder = control->BplDirectory();
  // A user the server does not let read the versions sees why, in a window that still answers.
  RunHandled([this] { Refresh(); });
}

TVersionControlDlg::~TVersionControlDlg() {
  // What was not saved is not kept.
  try {
    // An exception leaving a destructor would end the program, so a DbError from the rollback or
    // the log-off stops here. After OK the changes are already committed and the rollback finds
    // nothing to undo.
    if (m_session && m_session->isConnected()) {
      m_session->rollback();
      m_session->logOff();
    }
  } catch (const db::DbError&) {
    // A session the server has let go of has nothing left to undo.
  }
}

// For the buttons and signals that have nothing more to do after the step, so the answer whether
// it succeeded is dropped.
void TVersionControlDlg::Run(const std::function<void()>& step) { RunHandled(step); }

// The grids were filled when the window was made and may be out of date by now, so they are read
// again. The answer is true only when OK was pressed and its save went through, because done()
// keeps the window open after a failed save.
bool TVersionControlDlg::Execute() {
  RunHandled([this] { Refresh(); });
  return ExecModalDialog(*this) == QDialog::Accepted;
}

void TVersionControlDlg::done(int result) {
  // OK saves what was changed; anything else leaves it unsaved.
  if (result == QDialog::Accepted) {
    // Returning before QDialog::done keeps the window open when the commit fails, so the
    // administrator can try again or cancel. A failed rollback on the other path does not hold the
    // window back.
    if (!RunHandled([this] { Save(); })) return;
  } else {
    RunHandled([this] { m_session->rollback(); });
  }
  QDialog::done(result);
}

// Reads every grid again through the window's own session, so pending changes are shown as well.
// Each master is filled with m_filling raised; the flag must be down before its details are
// filled, or the Fill methods return at once.
void TVersionControlDlg::Refresh() {
  m_filling = true;
  {
    db::Query q(m_session.get());
    // The file name is put in upper case before it is compared, so the application's rows are
    // found only when app_id is stored in upper case: a program file named oxa matches OXA.
    q.setSql(QStringLiteral("select app_id, versjon::text as versjon, %1 as les_rolle from app__app_versjonar "
                            "where app_id = upper(:app_id) order by versjon desc")
                 .arg(QLatin1String(kRoleColumn)));
    q.declareVariable(QStringLiteral("app_id"), db::DataType::Text);
    q.setVariable(QStringLiteral("app_id"), QFileInfo(m_control->ApplicationFile()).fileName());
    q.execute();
    fillGrid(m_appGrid, q, {QStringLiteral("APP_ID"), QStringLiteral("VERSJON"), QStringLiteral("LES_ROLLE")},
             {false, false, true}, QStringLiteral("APP_ID"), QStringLiteral("VERSJON"));
  }
  m_filling = false;
  if (m_appGrid->rowCount() > 0) m_appGrid->setCurrentCell(0, 0);
  // Called directly as well as through the signal of setCurrentCell. An application without rows
  // sets no current cell, and without this call the packages listed before would stay in the grid.
  // The other masters below do the same.
  FillApplicationPackages();
  RefreshPackages();
  m_filling = true;
  {
    db::Query q(m_session.get());
    q.setSql(QStringLiteral("select viewer_id, viewer_namn, prioritet from app__viewer order by viewer_namn"));
    q.execute();
    // The key is the viewer's id, not its name, so a row can still be found after its name cell
    // has been overwritten. There is no second key, hence the empty version column.
    fillGrid(m_viewers, q, {QStringLiteral("VIEWER_NAMN"), QStringLiteral("PRIORITET")}, {true, true},
             QStringLiteral("VIEWER_ID"), QString());
  }
  m_filling = false;
  if (m_viewers->rowCount() > 0) m_viewers->setCurrentCell(0, 0);
  FillViewerTables();
  m_filling = true;
  {
    db::Query q(m_session.get());
    q.setSql(QStringLiteral("select tabell_id, upper(coalesce(skjema, '')) as skjema, upper(navn) as tabell "
                            "from skjema__tabell order by upper(skjema), upper(navn)"));
    q.execute();
    fillGrid(m_tables, q, {QStringLiteral("SKJEMA"), QStringLiteral("TABELL")}, {false, false},
             QStringLiteral("TABELL_ID"), QString());
  }
  m_filling = false;
  if (m_tables->rowCount() > 0) m_tables->setCurrentCell(0, 0);
  FillTableViewers();
}

void TVersionControlDlg::FillTableViewers() {
  // Filling a grid moves its current cell and so sends signals. While one fill is running, a fill
  // started by such a signal ends here instead of nesting queries.
  if (m_filling) return;
  m_filling = true;
  db::Query q(m_session.get());
  // The left join keeps a connection whose viewer has no row in app__viewer and shows it by its
  // id. "order by 2" sorts by the shown name.
  q.setSql(QStringLiteral("select t.viewer_id, coalesce(v.viewer_namn, t.viewer_id) as framvisar, t.%1 as les_rolle "
                          "from app__viewer_tabell t left join app__viewer v on v.viewer_id = t.viewer_id "
                          "where t.tabell_id = :tabell_id::integer order by 2")
               .arg(QLatin1String(kRoleColumn)));
  q.declareVariable(QStringLiteral("tabell_id"), db::DataType::Text);
  // The variable is cast to integer, which an empty text would fail, so -1 is bound when no table
  // is selected.
  q.setVariable(QStringLiteral("tabell_id"),
                currentKey(m_tables).isEmpty() ? QStringLiteral("-1") : currentKey(m_tables));
  q.execute();
  // Both columns are read-only here. The role of a connection is edited from the viewer's side, in
  // m_viewerTables.
  fillGrid(m_tableViewers, q, {QStringLiteral("FRAMVISAR"), QStringLiteral("LES_ROLLE")}, {false, false},
           QStringLiteral("VIEWER_ID"), QString());
  m_filling = false;
}

void TVersionControlDlg::RefreshPackages() {
  m_filling = true;
  db::Query q(m_session.get());
  // A package stands in app__viewer_pakke once for each viewer it is linked to, so distinct is
  // needed to list it once.
  q.setSql(m_allPackages->isChecked()
               ? QStringLiteral("select distinct pakke_id from app__pakke order by pakke_id")
               : QStringLiteral("select distinct pakke_id from app__viewer_pakke order by pakke_id"));
  q.execute();
  fillGrid(m_packages, q, {QStringLiteral("PAKKE_ID")}, {false}, QStringLiteral("PAKKE_ID"), QString());
  m_filling = false;
  if (m_packages->rowCount() > 0) m_packages->setCurrentCell(0, 0);
  FillPackageVersions();
}

void TVersionControlDlg::FillApplicationPackages() {
  if (m_filling) return;
  m_filling = true;
  // The link table names a package together with its version, so both must match: a package with
  // versions 1 and 2, of which the application version uses 2, is listed only with 2. With no
  // application selected, the empty id and version 0 are bound.
  fillVersionGrid(m_appPackages, m_session.get(),
                  QStringLiteral(
                      "select t3.pakke_id, t3.versjon::text as versjon, t3.%1 as les_rolle "
                      "from app__pakke_versjonar t3 join app__app_pakke_ver_kpl t1 "
                      "on t1.pakke_id = t3.pakke_id and t1.pakke_versjon = t3.versjon "
                      "where t1.app_id = :app_id and t1.app_versjon = :versjon::bigint order by t3.pakke_id"),
                  {{QStringLiteral("app_id"), currentKey(m_appGrid)},
                   {QStringLiteral("versjon"), versionOrNone(m_appGrid)}});
  m_filling = false;
}

void TVersionControlDlg::FillPackageVersions() {
  if (m_filling) return;
  m_filling = true;
  fillVersionGrid(m_packageVersions, m_session.get(),
                  QStringLiteral("select pakke_id, versjon::text as versjon, %1 as les_rolle from app__pakke_versjonar "
                                 "where pakke_id = :pakke_id order by versjon desc"),
                  {{QStringLiteral("pakke_id"), currentKey(m_packages)}});
  m_filling = false;
  if (m_packageVersions->rowCount() > 0) m_packageVersions->setCurrentCell(0, 0);
  // Covers a package without versions: no current cell is set then, and the required packages of
  // the package shown before must be cleared.
  FillRequiredPackages();
}

void TVersionControlDlg::FillRequiredPackages() {
  if (m_filling) return;
  m_filling = true;
  // In the link table, pakke_id and versjon name the package that depends, and basis_pakke_id and
  // basis_versjon the one it needs. The role shown is read from the needed package's own version
  // row.
  fillVersionGrid(m_requiredPackages, m_session.get(),
                  QStringLiteral(
                      "select t1.pakke_id, t1.versjon::text as versjon, t1.%1 as les_rolle "
                      "from app__pakke_versjonar t1 join app__pakke_versjonar_kopling t2 "
                      "on t2.basis_pakke_id = t1.pakke_id and t2.basis_versjon = t1.versjon "
                      "where t2.pakke_id = :pakke_id and t2.versjon = :versjon::bigint order by t1.pakke_id"),
                  {{QStringLiteral("pakke_id"), currentKey(m_packageVersions)},
                   {QStringLiteral("versjon"), versionOrNone(m_packageVersions)}});
  m_filling = false;
}

void TVersionControlDlg::FillViewerTables() {
  if (m_filling) return;
  m_filling = true;
  db::Query q(m_session.get());
  // Joining texts with || gives null when one of them is null, so a table that is gone, or has no
  // schema, is shown by its number: id 42 appears as "42".
  q.setSql(QStringLiteral("select v.viewer_id, v.tabell_id, coalesce(t.skjema || ' - ' || t.navn, v.tabell_id::text) "
                          "as tekst, v.%1 as les_rolle from app__viewer_tabell v "
                          "left join skjema__tabell t on t.tabell_id = v.tabell_id "
                          "where v.viewer_id = :viewer_id order by v.tabell_id")
               .arg(QLatin1String(kRoleColumn)));
  q.declareVariable(QStringLiteral("viewer_id"), db::DataType::Text);
  q.setVariable(QStringLiteral("viewer_id"), currentKey(m_viewers));
  q.execute();
  // The table's id travels in the slot for the version. Together with the viewer's id it
  // identifies the connection, and RoleEdited and DeleteRow read it back from there.
  fillGrid(m_viewerTables, q, {QStringLiteral("TEKST"), QStringLiteral("LES_ROLLE")}, {false, true},
           QStringLiteral("VIEWER_ID"), QStringLiteral("TABELL_ID"));
  m_filling = false;
}

void TVersionControlDlg::RoleEdited(QTableWidget* grid, int row, int column) {
  // Only edits by the user may reach the database. While a grid is being filled its first cell may
  // not hold its keys yet, so an update from there would go to the wrong row or to none.
  if (m_filling || !grid->item(row, 0) || !grid->item(row, column)) return;
  const QString key = grid->item(row, 0)->data(kKeyRole).toString();
  const QString second = grid->item(row, 0)->data(kVersionRole).toString();
  const QString value = grid->item(row, column)->text().trimmed();
  // The name is handled apart, because changing it also changes the viewer's id and with it the
  // key kept in the row.
  if (grid == m_viewers && column == 0) {
    RenameViewer(row, value);
    return;
  }
  const bool ok = RunHandled([&] {
    db::Query q(m_session.get());
    if (grid == m_viewers) {
      q.setSql(QStringLiteral("update app__viewer set prioritet = :verdi::integer where viewer_id = :id"));
    } else if (grid == m_viewerTables) {
      q.setSql(QStringLiteral("update app__viewer_tabell set %1 = :verdi where viewer_id = :id and "
                              "tabell_id = :andre::integer")
                   .arg(QLatin1String(kRoleColumn)));
    } else if (grid == m_appGrid) {
      q.setSql(QStringLiteral("update app__app_versjonar set %1 = :verdi where app_id = :id and "
                              "versjon = :andre::bigint")
                   .arg(QLatin1String(kRoleColumn)));
    } else {
      // The three package grids show rows of the same table, app__pakke_versjonar, so an edit in
      // one of them changes the package version itself and appears in the other two when they are
      // next filled.
      q.setSql(QStringLiteral("update app__pakke_versjonar set %1 = :verdi where pakke_id = :id and "
                              "versjon = :andre::bigint")
                   .arg(QLatin1String(kRoleColumn)));
    }
    q.declareVariable(QStringLiteral("verdi"), db::DataType::Text);
    q.declareVariable(QStringLiteral("id"), db::DataType::Text);
    // An emptied cell stores null, not an empty text. Otherwise the text is cut to 30 characters
    // and put in upper case, so " les_alle " becomes LES_ALLE. A priority passes the same way and
    // is cast to integer by the statement.
    q.setVariable(QStringLiteral("verdi"), value.isEmpty() ? QVariant() : QVariant(value.left(30).toUpper()));
    q.setVariable(QStringLiteral("id"), key);
    // The update of a viewer's priority needs only the viewer's id and has no :andre, so the
    // second key is declared just for the statements that name it.
    if (q.sql().contains(QStringLiteral(":andre"))) {
      q.declareVariable(QStringLiteral("andre"), db::DataType::Text);
      q.setVariable(QStringLiteral("andre"), second);
    }
    q.execute();
  });
  // The grid shows what is stored again; after the editor has closed, not while it commits.
  if (!ok)
    QMetaObject::invokeMethod(
        this, [this] { RunHandled([this] { Refresh(); }); }, Qt::QueuedConnection);
}

void TVersionControlDlg::DeleteRow(QTableWidget* grid) {
  const QString key = currentKey(grid);
  if (key.isEmpty()) return;
  if (grid != m_appGrid && grid != m_packageVersions && grid != m_packages && grid != m_viewers &&
      grid != m_viewerTables && grid != m_tableViewers) {
    ShowMessage(QStringLiteral("Du kan ikke legge til eller fjerne rader"));
    return;
  }
  // The answer is the index of the button, so only 0, the first one, goes on to delete.
  if (ShowButtonDialog(windowTitle(), QStringLiteral("Slette raden?"), {QStringLiteral("&Ja"), QStringLiteral("&Nei")},
                       1) != 0)
    return;
  const QString version = currentVersion(grid);
  RunHandled([&] {
    const auto exec = [this](const QString& sql, const QString& id, const QString& v) {
      db::Query q(m_session.get());
      q.setSql(sql);
      q.declareVariable(QStringLiteral("id"), db::DataType::Text);
      q.setVariable(QStringLiteral("id"), id);
      if (sql.contains(QStringLiteral(":versjon"))) {
        q.declareVariable(QStringLiteral("versjon"), db::DataType::Text);
        q.setVariable(QStringLiteral("versjon"), v);
      }
      q.execute();
    };
    // The rows linking the version to its packages go before the version itself, so that none is
    // left pointing at a version that no longer exists.
    if (grid == m_appGrid) {
      exec(QStringLiteral("delete from app__app_pakke_ver_kpl where app_id = :id and app_versjon = :versjon::bigint"),
           key, version);
      exec(QStringLiteral("delete from app__app_versjonar where app_id = :id and versjon = :versjon::bigint"), key,
           version);
    } else if (grid == m_packageVersions) {
      exec(QStringLiteral(
               "delete from app__pakke_versjonar_kopling where pakke_id = :id and versjon = :versjon::bigint"),
           key, version);
      exec(QStringLiteral("delete from app__pakke_versjonar where pakke_id = :id and versjon = :versjon::bigint"), key,
           version);
    } else if (grid == m_viewers) {
      // The viewer with its connections to packages and tables.
      exec(QStringLiteral("delete from app__viewer where viewer_id = :id"), key, {});
    } else if (grid == m_viewerTables || grid == m_tableViewers) {
      // Both grids keep the viewer's id as their key. The table comes from the second key in
      // m_viewerTables, but from the selected row of m_tables when the row was deleted in
      // m_tableViewers.
      execText(m_session.get(),
               QStringLiteral(
                   "delete from app__viewer_tabell where viewer_id = :id and tabell_id = :tabell_id::integer"),
               {{QStringLiteral("id"), key},
                {QStringLiteral("tabell_id"), grid == m_viewerTables ? version : currentKey(m_tables)}});
    } else {
      // A whole package: its viewers, requirement rows, versions and the package row.
      exec(QStringLiteral("delete from app__viewer where viewer_id in "
                          "(select viewer_id from app__viewer_pakke where pakke_id = :id)"),
           key, {});
      // The viewers had to go first, because they are found through their links to this package.
      // The package row goes last, after the rows that carry its id.
      exec(QStringLiteral("delete from app__pakke_versjonar_kopling where pakke_id = :id"), key, {});
      exec(QStringLiteral("delete from app__pakke_versjonar where pakke_id = :id"), key, {});
      exec(QStringLiteral("delete from app__pakke where pakke_id = :id"), key, {});
    }
  });
  // Done after a failed delete too, so the grids show what the session really holds.
  RefreshKeepingPlace();
}

bool TVersionControlDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* grid = qobject_cast<QTableWidget*>(watched);
  // Keys typed into a cell's editor go to the editor, not here.
  if (grid && event->type() == QEvent::KeyPress) {
    // Returning true ends the key press here. Passed on, it would also reach the grid, where key
    // presses can start the editing of a cell.
    auto* key = static_cast<QKeyEvent*>(event);
    {
      if (key->key() == Qt::Key_Delete) {
        DeleteRow(grid);
        return true;
      }
      if (key->key() == Qt::Key_Insert) {
        AddRow(grid);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TVersionControlDlg::AddRow(QTableWidget* grid) {
  // Rows for versions and packages come from registration, so only viewers and their connections
  // to tables can be added by hand.
  if (grid != m_viewers && grid != m_viewerTables && grid != m_tableViewers) {
    ShowMessage(QStringLiteral("Du kan ikke legge til eller fjerne rader"));
    return;
  }
  if (grid == m_viewers) {
    const QString name = askValue(this, QStringLiteral("Framvisar"));
    if (name.isEmpty()) return;
    // The viewer's id takes its name.
    RunHandled([&] {
      execText(m_session.get(),
               QStringLiteral("insert into app__viewer (viewer_namn, prioritet) values (:viewer_namn, 1)"),
               {{QStringLiteral("viewer_namn"), name.left(100)}});
    });
  } else {
    // A connection between the selected viewer and a table, or the selected table and a viewer,
    // chosen from what exists.
    const bool forViewer = grid == m_viewerTables;
    // The same code serves both directions: the selected row of the master supplies one half of
    // the connection and a row of the other grid the other half. The choices are the rows already
    // loaded, so no query is needed.
    QTableWidget* master = forViewer ? m_viewers : m_tables;
    QTableWidget* choices = forViewer ? m_tables : m_viewers;
    const QString masterKey = currentKey(master);
    if (masterKey.isEmpty() || choices->rowCount() == 0) return;
    QStringList items;
    // One item is made for each row, in row order, so that a position in the list is also a row
    // number in the grid of choices, where the key is then read.
    for (int r = 0; r < choices->rowCount(); ++r)
      items << (forViewer ? choices->item(r, 0)->text() + QStringLiteral(" - ") + choices->item(r, 1)->text()
                          : choices->item(r, 0)->text());
    int chosen = -1;
    askValue(this, forViewer ? QStringLiteral("Tabell") : QStringLiteral("Framvisar"), items, &chosen);
    if (chosen < 0) return;
    const QString other = choices->item(chosen, 0)->data(kKeyRole).toString();
    RunHandled([&] {
      execText(m_session.get(),
               QStringLiteral(
                   "insert into app__viewer_tabell (viewer_id, tabell_id) values (:viewer_id, :tabell_id::integer)"),
               {{QStringLiteral("viewer_id"), forViewer ? masterKey : other},
                {QStringLiteral("tabell_id"), forViewer ? other : masterKey}});
    });
  }
  RefreshKeepingPlace();
}

void TVersionControlDlg::RefreshKeepingPlace() {
  // The administrator stays at the viewer and the table where a row was added or deleted.
  const QString viewer = currentKey(m_viewers);
  const QString table = currentKey(m_tables);
  RunHandled([this] { Refresh(); });
  for (const auto& [g, key] : {std::pair{m_viewers, viewer}, std::pair{m_tables, table}})
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, 0)->data(kKeyRole).toString() == key) g->setCurrentCell(r, 0);
}

// Commits all that is pending in the window's session, whichever page it was changed on.
void TVersionControlDlg::Save() { m_session->commit(); }

bool TVersionControlDlg::PrepareSigning() {
  // A key file already known is not asked for again. False means the choice was cancelled, and the
  // callers then stop before anything is written.
  if (!m_registrar->SigningKeyFile().isEmpty()) return true;
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(settingsGroup());
  const QString file = QFileDialog::getOpenFileName(this,
                                                    QStringLiteral("Privat nøkkel for signering av nye versjonar"),
                                                    settings.value(QStringLiteral("SigningKeyFile")).toString(),
                                                    QStringLiteral("Nøklar (*.pem);;Alle filer (*)"));
  if (file.isEmpty()) return false;
  // Only the path is remembered, and only as the suggestion in the next file dialog; it is not
  // used without being chosen again.
  settings.setValue(QStringLiteral("SigningKeyFile"), file);
  m_registrar->SetSigningKeyFile(file);
  // The control behind the window gets the path too, since a window made later over the same
  // control copies it from there in its constructor.
  m_control->SetSigningKeyFile(file);
  return true;
}

void TVersionControlDlg::RegisterApplication() {
  if (!PrepareSigning()) return;
  const bool ok = RunHandled([this] {
    const auto wait = TOxaWaitManager::CreateWait();
    try {
      // The commit takes along grid edits still pending in this session, and the rollback after a
      // failure drops them too. The exception is thrown on so that RunHandled sees the failure and
      // no success message follows.
      m_registrar->RegisterApplication();
      m_session->commit();
    } catch (...) {
      m_session->rollback();
      throw;
    }
  });
  if (ok) ShowMessage(QStringLiteral("Registrering av moduler er utført"));
  RunHandled([this] { Refresh(); });
}

void TVersionControlDlg::RegisterPackages() {
  const QStringList files = m_chooseFiles(m_packageFolder);
  if (files.isEmpty()) return;
  m_packageFolder = QFileInfo(files.first()).absolutePath();
  if (!PrepareSigning()) return;
  // Tells a run that stored something from one where every file was skipped, because a skipped
  // file does not make the whole step fail. Of three files with the second skipped, the first and
  // third are committed and the message appears; a single skipped file gives no message.
  bool stored = false;
  const bool ok = RunHandled([&] {
    const auto wait = TOxaWaitManager::CreateWait();
    try {
      // Two kinds of failure differ here. Trouble with a package's viewers undoes that package
      // alone, while an exception from RegisterPackageFile or the savepoint calls leaves the loop
      // and rolls back the files before it as well.
      for (const QString& file : files) {
        // A package whose viewers cannot be read or written is shown why and leaves nothing of
        // itself, its version neither; the other files go on.
        m_session->savepoint(QStringLiteral("oxa_pakkeregistrering"));
        const TOxaLoadableModule* module = m_registrar->RegisterPackageFile(file);
        if (!RunHandled([&] { RegisterPackageViewers(file, module->Name.toUpper()); })) {
          m_session->rollbackToSavepoint(QStringLiteral("oxa_pakkeregistrering"));
          continue;
        }
        m_session->releaseSavepoint(QStringLiteral("oxa_pakkeregistrering"));
        stored = true;
      }
      m_session->commit();
    } catch (...) {
      m_session->rollback();
      throw;
    }
  });
  if (ok && stored) ShowMessage(QStringLiteral("Registrering av moduler er utført"));
  RunHandled([this] { Refresh(); });
}

void TVersionControlDlg::RegisterPackageViewers(const QString& file, const QString& packageId) {
  try {
    const std::shared_ptr<IOXAApplication> host = HasApplication() ? GetApplication() : nullptr;
    const QString names = ReadPackageViewerNames(file, host.get());
    // A package without viewers is not an error: its version stays registered and only the viewer
    // rows are left out.
    if (names.isEmpty()) return;
    for (const QString& listed : names.split(u',')) {
      // The names come as one text separated by commas; blanks around them are removed and empty
      // parts skipped, so "A, ,B" gives A and B.
      const QString name = listed.trimmed();
      if (name.isEmpty()) continue;
      // One statement per viewer, so that a viewer registered before keeps its row and nothing
      // of this name is written.
      try {
        // The server runs each part of a with statement even if the final insert does not read it,
        // so the package is updated too. The viewer's id is taken from the insert itself and goes
        // straight into the link row.
        execText(m_session.get(),
                 QStringLiteral("with pakke as (update app__pakke set reg_prosedyre = :reg_prosedyre, "
                                "katalog = :katalog where pakke_id = :pakke_id), "
                                "viewer as (insert into app__viewer (viewer_namn, prioritet) "
                                "values (:viewer_namn, 1) returning viewer_id) "
                                "insert into app__viewer_pakke (viewer_id, pakke_id) "
                                "select viewer_id, :pakke_id from viewer"),
                 {{QStringLiteral("reg_prosedyre"), QString::fromLatin1(OxaRegisterPackageEntry)},
                  {QStringLiteral("katalog"), QStringLiteral("{app}")},
                  {QStringLiteral("pakke_id"), packageId},
                  {QStringLiteral("viewer_namn"), name}});
      } catch (const db::DbError& e) {
        // A unique violation means that the viewer or its link is already there and is passed
        // over; other database errors are thrown on.
        if (e.code() != db::ErrorCode::UniqueViolation) throw;
      }
    }
  } catch (const Exception& e) {
    // Several files can be registered in one go, so the message is given the name of the file it
    // concerns.
    throw Exception(QStringLiteral("Kan ikke registrere framvisarane i pakken [%1]: %2")
                        .arg(QFileInfo(file).fileName(), e.message()));
  }
}

void TVersionControlDlg::Synchronise() {
  // Every module the program knows is fetched again, and the program restarts with its logon.
  m_control->FindOrAddModule(QFileInfo(m_control->ApplicationFile()).fileName());
  m_control->UpgradeAll();
  // The logon is taken from the main session and handed to the restart. The window's own session
  // is not committed by this step.
  db::Session* main = m_control->Session();
  m_control->RestartApplication(true, {main->logonUsername(), main->logonPassword(), main->logonDatabase()});
}

void TVersionControlDlg::ChooseBplDirectory() {
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("BPL-katalog"), m_bplDirectory->text());
  if (folder.isEmpty()) return;
  // The control, the shown field and the start folder for registration are changed together; a
  // cancelled choice leaves them as they were.
  m_control->SetBplDirectory(folder);
  m_bplDirectory->setText(folder);
  m_packageFolder = folder;
}

void TVersionControlDlg::RenameViewer(int row, const QString& name) {
  // Taken from the row data, because the cell's text is already the new name and the update must
  // find the row under its old id.
  const QString id = m_viewers->item(row, 0)->data(kKeyRole).toString();
  // The id follows the name, and the viewer's packages and tables follow the id; a name taken by
  // another viewer is refused by the server and the grid shows the stored name again.
  const bool ok = RunHandled([&] {
    // Thrown inside the step, so an empty name is reported like a refusal by the server and the
    // stored name comes back with the refresh below.
    if (name.isEmpty()) throw Exception(QStringLiteral("Framvisaren må ha et navn"));
    db::Query q(m_session.get());
    q.setSql(QStringLiteral("update app__viewer set viewer_namn = :namn, viewer_id = :namn where viewer_id = :id"));
    q.declareVariable(QStringLiteral("namn"), db::DataType::Text);
    q.declareVariable(QStringLiteral("id"), db::DataType::Text);
    q.setVariable(QStringLiteral("namn"), name.left(100));
    q.setVariable(QStringLiteral("id"), id);
    q.execute();
  });
  // The name is cut just as it was stored, or a long one would not be found again. After a failure
  // the old id is looked for, which works because a viewer's id is its name.
  const QString shown = ok ? name.left(100) : id;
  // After the editor has closed, not while it commits.
  QMetaObject::invokeMethod(
      this,
      [this, shown] {
        RunHandled([this] { Refresh(); });
        const QStringList names = [&] {
          QStringList all;
          for (int r = 0; r < m_viewers->rowCount(); ++r) all << m_viewers->item(r, 0)->text();
          return all;
        }();
        // Refresh has moved to the first viewer. When the name is found its row becomes current
        // and its tables are filled; when it is not, the first row stays.
        const int at = int(names.indexOf(shown));
        if (at >= 0) m_viewers->setCurrentCell(at, 0);
      },
      Qt::QueuedConnection);
}

}  // namespace oxa
