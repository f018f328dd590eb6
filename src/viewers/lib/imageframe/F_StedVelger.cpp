/*
 * Turns ten text fields into a search or an insert against a place table and hands the resulting
 * id to a callback. Position i in Edits() and in columns() means the same field; the grid has its
 * own column order, so texts going from grid to fields are matched by name. Commands that can
 * throw run through Guarded when started from the user interface, while direct callers of the
 * public methods get the exception. The typed texts outlive the dialog in a static list that the
 * constructor reads and the destructor replaces.
 */
#include "F_StedVelger.h"

#include "ErrorRoutine.h"
#include "Fra_ObjectViewer.h"
#include "Exception.h"
#include "L1misc.h"
#include "L1SqlNames.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/Query.h"
#include "ui_F_StedVelger.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLineEdit>

namespace oxa {

namespace {

// The ten columns in the order of the edits.
const QStringList& columns() {
  // A name added or moved here needs its edit at the same index in Edits(), or a text is searched
  // and stored under the wrong column. The names are pasted into the SQL, so they must stay fixed
  // identifiers.
  static const QStringList c{QStringLiteral("NASJON"),     QStringLiteral("FYLKE"),       QStringLiteral("KOMMUNE"),
                             QStringLiteral("LOKALITET"),  QStringLiteral("ADRESSE"),     QStringLiteral("OMRAADE"),
                             QStringLiteral("GAARDSNAVN"), QStringLiteral("PRESTEGJELD"), QStringLiteral("GNR"),
                             QStringLiteral("BNR")};
  return c;
}
// The grid's columns after the hidden STED_ID.
const QStringList& gridColumns() {
  // Must hold the same names as columns(). A missing one gives index -1 in LesFraGjeldendeRad,
  // which becomes grid column 0, and the hidden id would land in an edit.
  static const QStringList c{QStringLiteral("NASJON"),     QStringLiteral("FYLKE"),   QStringLiteral("KOMMUNE"),
                             QStringLiteral("GAARDSNAVN"), QStringLiteral("GNR"),     QStringLiteral("BNR"),
                             QStringLiteral("LOKALITET"),  QStringLiteral("OMRAADE"), QStringLiteral("PRESTEGJELD"),
                             QStringLiteral("ADRESSE")};
  return c;
}
const QString kOrderBy = QStringLiteral(
    "NASJON, FYLKE, KOMMUNE, GNR, BNR, LOKALITET, ADRESSE, OMRAADE, GAARDSNAVN, PRESTEGJELD");

// The texts of the last use, for the next, in the whole program.
QStringList& remembered() {
  static QStringList values = QStringList(10, QString());
  return values;
}

}  // namespace

template <class F>
void TfrmStedVelger::Guarded(F&& f) {
  // An exception must not escape into Qt's signal handling, so it ends here and the dialog stays
  // open. One not derived from std::exception passes through.
  try {
    f();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmStedVelger::VisStedVelger(const std::shared_ptr<IOxaDBServices>& services, TLeggTilSted callback,
                                   const QString& table) {
  // Tested before the callback is moved from. The dialog lives on the stack, so what the callback
  // captures must last until this call returns.
  OXA_ASSERT(callback != nullptr);
  OXA_ASSERT(services != nullptr);
  TfrmStedVelger dialog(services, std::move(callback), table);
  ExecModalDialog(dialog);
  // Kept by the destructor.
}

TfrmStedVelger::TfrmStedVelger(std::shared_ptr<IOxaDBServices> services, TLeggTilSted callback, const QString& table,
                               QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TfrmStedVelger>()),
      m_services(std::move(services)),
      m_callback(std::move(callback)),
      m_table(table) {
  // The members are tested because the parameters have been moved from.
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_callback != nullptr);
  // A table name cannot be sent as a bind; it becomes part of the statements and of the sequence
  // name, so a bad one is refused before any SQL is built. A throw here also skips the destructor,
  // which would read edits that setupUi has not made yet.
  if (!IsQualifiedSqlName(m_table, 2))
    RaiseInternalError(QStringLiteral("Ugyldig stedstabell: %1").arg(m_table), QStringLiteral("TfrmStedVelger"));
  ui->setupUi(this);
  addActions(ui->tbVerktoy->actions());
  // Hidden but still filled: LeggTilGjeldende reads the id from this column.
  ui->grdSteder->setColumnHidden(0, true);
  const QList<QLineEdit*> edits = Edits();
  for (int i = 0; i < edits.size(); ++i) edits[i]->setText(remembered().value(i));
  connect(ui->actUtforSok, &QAction::triggered, this, [this] { Guarded([this] { UtforSok(); }); });
  connect(ui->actBlankUt, &QAction::triggered, this, [this] { BlankUt(); });
  connect(ui->actLukk, &QAction::triggered, this, &QDialog::reject);
  connect(ui->actNyttSted, &QAction::triggered, this, [this] { Guarded([this] { NyttSted(); }); });
  connect(ui->actLesFraRad, &QAction::triggered, this, [this] { Guarded([this] { LesFraGjeldendeRad(); }); });
  connect(ui->grdSteder, &QTableWidget::cellDoubleClicked, this, [this] { Guarded([this] { LeggTilGjeldende(); }); });
  // Centred on the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With a free area of 1920 x 1040 at the origin and a dialog of 800 x 600, the centres are
    // (959, 519) and (399, 299), so the dialog moves to (560, 220).
    move(area.center() - rect().center());
  }
}

TfrmStedVelger::~TfrmStedVelger() {
  // The edits still exist here, since the base class deletes its child widgets after this body.
  // The texts are kept however the dialog was closed.
  QStringList values;
  for (QLineEdit* e : Edits()) values << e->text();
  remembered() = values;
}

QStringList TfrmStedVelger::RememberedValues() { return remembered(); }

QList<QLineEdit*> TfrmStedVelger::Edits() const {
  return {ui->edNasjon,  ui->edFylke,      ui->edKommune,     ui->edLokalitet, ui->edAdresse,
          ui->edOmraade, ui->edGaardsnavn, ui->edPrestegjeld, ui->edGnr,       ui->edBnr};
}

QTableWidget* TfrmStedVelger::Grid() const { return ui->grdSteder; }

void TfrmStedVelger::UtforSok() {
  auto wait = TOxaWaitManager::CreateWait();
  // Each filled field a condition; the text goes as a bind, upper-cased, the user's own wildcards
  // kept as typed (untrimmed).
  QStringList conditions;
  QStringList values;
  const QList<QLineEdit*> edits = Edits();
  for (int i = 0; i < edits.size(); ++i) {
    const QString text = edits[i]->text();
    if (text.trimmed().isEmpty()) continue;
    values << text.toUpper();
    // Binds are numbered by filled fields, not by position, so there are no gaps. With only FYLKE
    // "oslo" and GNR "12%" filled: Upper(FYLKE) LIKE :p1 AND Upper(GNR) LIKE :p2, bound to "OSLO"
    // and "12%".
    conditions << QStringLiteral("Upper(%1) LIKE :p%2").arg(columns().at(i)).arg(values.size());
  }
  QString sql = QStringLiteral("SELECT * FROM %1 STED").arg(m_table);
  // With all fields blank there is no WHERE, and the whole table is listed.
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" Order by ") + kOrderBy;
  db::Query q(MustGetDBSession(m_services.get()));
  q.setSql(sql);
  for (int i = 0; i < values.size(); ++i) {
    const QString name = QStringLiteral("p%1").arg(i + 1);
    q.declareVariable(name, db::DataType::Text);
    q.setVariable(name, values.at(i));
  }
  // Kept before the statement runs, so LastSql() also shows one that failed.
  m_lastSql = sql;
  QTableWidget* grid = ui->grdSteder;
  // Emptied before the query runs, so a failed search does not leave the earlier hits looking like
  // its result.
  grid->setRowCount(0);
  q.execute();
  for (; !q.eof(); q.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem(q.fieldAsString(QStringLiteral("STED_ID"))));
    for (int c = 0; c < gridColumns().size(); ++c)
      grid->setItem(row, c + 1, new QTableWidgetItem(q.fieldAsString(gridColumns().at(c))));
  }
  grid->resizeColumnsToContents();
  // Makes the first hit current, so its texts can be read back at once. Column 1 is used because
  // column 0 is hidden.
  if (grid->rowCount() > 0) grid->setCurrentCell(0, 1);
}

void TfrmStedVelger::BlankUt() {
  for (QLineEdit* e : Edits()) e->clear();
}

void TfrmStedVelger::LeggTilGjeldende() {
  const int row = ui->grdSteder->currentRow();
  if (row < 0) throw Exception(QStringLiteral("Har ikke et gjeldende sted."));
  OXA_ASSERT(m_callback != nullptr);
  // Called without a transaction of its own, unlike in NyttSted, and once for every double-click,
  // so the same place can be handed over repeatedly.
  m_callback(ui->grdSteder->item(row, 0)->text().toInt());
}

void TfrmStedVelger::NyttSted() {
  auto* oracle = dynamic_cast<IOxaOracleDBServices*>(m_services.get());
  OXA_ASSERT(oracle != nullptr);
  OXA_ASSERT(m_callback != nullptr);
  auto wait = TOxaWaitManager::CreateWait();
  // The new place and its link stand or fall together: a failure undoes both, and only them (no
  // empty transaction is left behind, and the caller's pending work stays).
  RunAllOrNone(*m_services, [&] {
    // Sequence numbers are not rolled back, so an undone insert leaves a gap in the ids.
    const int id = oracle->GetNextSequenceValue(m_table + QStringLiteral("_ID_SEQ"));
    OXA_ASSERT(id >= 1);
    QStringList cols{QStringLiteral("STED_ID")};
    QStringList binds{QStringLiteral(":p0")};
    QStringList values;
    const QList<QLineEdit*> edits = Edits();
    for (int i = 0; i < edits.size(); ++i) {
      // Trimmed and with its case kept, unlike the search text.
      const QString text = edits[i]->text().trimmed();
      if (text.isEmpty()) continue;
      cols << columns().at(i);
      values << text;
      binds << QStringLiteral(":p%1").arg(values.size());
    }
    db::Query q(MustGetDBSession(m_services.get()));
    // With NASJON "Norge" and GNR "12" the columns are STED_ID, NASJON, GNR and the values :p0,
    // :p1, :p2. With every field blank, a row with only its id is inserted.
    q.setSql(QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                 .arg(m_table, cols.join(QStringLiteral(", ")), binds.join(QStringLiteral(", "))));
    q.declareVariable(QStringLiteral("p0"), db::DataType::Integer);
    q.setVariable(QStringLiteral("p0"), id);
    // GNR and BNR too go as texts.
    for (int i = 0; i < values.size(); ++i) {
      const QString name = QStringLiteral("p%1").arg(i + 1);
      q.declareVariable(name, db::DataType::Text);
      q.setVariable(name, values.at(i));
    }
    q.setMayWrite(true);
    q.execute();
    // Runs after the insert, so a link row that refers to the new id can be written.
    m_callback(id);
  });
  // Not reached when something above throws, which keeps the typed texts on screen for another
  // try.
  accept();
}

void TfrmStedVelger::LesFraGjeldendeRad() {
  const int row = ui->grdSteder->currentRow();
  if (row < 0) throw Exception(QStringLiteral("Har ikke et gjeldende sted."));
  const QList<QLineEdit*> edits = Edits();
  for (int i = 0; i < edits.size(); ++i) {
    // LOKALITET, for example, is edit 3 but index 6 in gridColumns(), so it is read from grid
    // column 7.
    const int col = int(gridColumns().indexOf(columns().at(i))) + 1;
    const QTableWidgetItem* item = ui->grdSteder->item(row, col);
    // Blank cells overwrite too, so the fields never mix the row with what was typed before.
    edits[i]->setText(item ? item->text() : QString());
  }
}

}  // namespace oxa
