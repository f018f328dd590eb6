/*
 * Lets the user pick, for one collection-object table, the media-card table and the relation that
 * new pictures get. Three grids form a chain: a new media type refills the media-card tables, a
 * new media-card table refills the relations, and the chain ends by switching the Ok button on or
 * off. Each row keeps its key as item data, and the next query down takes its parameter from
 * there. The static entry point builds the dialog, refuses to show it without media types, runs it
 * modally and then asks the database whether the user may insert into the chosen table.
 */
#include "F_BildeInnlegging_Forvalg.h"

#include "Exception.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "db/Query.h"
#include "ui_F_BildeInnlegging_Forvalg.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>

namespace oxa {

namespace {

// Fills the grid with the columns of the query's rows; the first column's value is kept as the
// row's data.
void fill(QTableWidget* grid, db::Query& query, const QStringList& columns) {
  grid->setRowCount(0);
  for (; !query.eof(); query.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    for (int c = 0; c < columns.size(); ++c) {
      auto* item = new QTableWidgetItem(query.fieldAsString(columns.at(c)));
      // The key need not be among the shown columns: the relation grid shows NAVN and
      // KORT_BESKRIVELSE while relasjon_id, field 0 of its query, is kept here. Every cell of the
      // row gets it, though currentKey reads the one in column 0.
      item->setData(Qt::UserRole, query.field(0));
      grid->setItem(row, c, item);
    }
  }
  if (grid->rowCount() > 0) grid->setCurrentCell(0, 0);
}

// Gives the key stored in column 0 of the current row, or an invalid QVariant when no row is
// current. Callers test isValid before querying with it, or use toInt, which turns the invalid
// value into 0.
QVariant currentKey(const QTableWidget* grid) {
  const QTableWidgetItem* item = grid->currentRow() >= 0 ? grid->item(grid->currentRow(), 0) : nullptr;
  return item ? item->data(Qt::UserRole) : QVariant();
}

// Whether the session's enabled roles let the user add rows to the table. A table the server does
// not have as such is left to the upload to tell about.
bool kanLageKort(IOxaDBServices& services, TOxaMetaData_Table* tabell) {
  db::Query query(MustGetDBSession(&services));
  // An insert in PostgreSQL takes USAGE on the schema as well as INSERT on the table, so both are
  // asked for. The names are lowered because the catalog holds unquoted identifiers in lower case.
  query.setSql(
      QStringLiteral("select has_schema_privilege(n.oid, 'USAGE') and has_table_privilege(c.oid, 'INSERT') as kan "
                     "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                     "where n.nspname = lower(:skjema) and c.relname = lower(:navn)"));
  query.declareVariable(QStringLiteral("skjema"), db::DataType::Text);
  query.declareVariable(QStringLiteral("navn"), db::DataType::Text);
  query.setVariable(QStringLiteral("skjema"), tabell->SKJEMA());
  query.setVariable(QStringLiteral("navn"), tabell->GetNameWithoutSchema());
  query.execute();
  return query.eof() || query.field(0).toBool();
}

}  // namespace

TfrmBildeInnlegging_Forvalg::TfrmBildeInnlegging_Forvalg(std::shared_ptr<IOxaDBServices> services,
                                                         TOxaMetaData_Table* samlingsobjektTabell, QWidget* parent,
                                                         TOxaMetaData_Table* foretrukket)
    : QDialog(parent),
      m_services(std::move(services)),
      m_tabell(samlingsobjektTabell),
      m_ui(std::make_unique<Ui::TfrmBildeInnlegging_Forvalg>()) {
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_tabell != nullptr);
  m_ui->setupUi(this);
  m_ui->txtSamlingsobjekt->setText(m_tabell->DISPLAY_NAVN());
  m_ui->grdMediakortType->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_ui->grdMediakortType->horizontalHeader()->setStretchLastSection(false);
  // The slots on the first two grids run queries that can raise, and Qt does not support
  // exceptions leaving a slot, hence RunHandled.
  connect(m_ui->grdMediatype, &QTableWidget::currentCellChanged, this,
          [this] { RunHandled([this] { FyllMediakortTyper(); }); });
  connect(m_ui->grdMediakortType, &QTableWidget::currentCellChanged, this,
          [this] { RunHandled([this] { FyllRelasjoner(); }); });
  connect(m_ui->grdRelasjon, &QTableWidget::currentCellChanged, this, [this] { OppdaterOk(); });
  connect(m_ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
  // Fills all three grids, since each fill calls the next one. VelgForetrukket has to come after
  // it, as it walks the rows already present.
  FyllMediatyper();
  if (foretrukket) VelgForetrukket(foretrukket);
  OppdaterOk();
}

void TfrmBildeInnlegging_Forvalg::VelgForetrukket(TOxaMetaData_Table* foretrukket) {
  // The media types are few: each is tried until its media cards hold the one preferred.
  const QVariant id = foretrukket->TABELL_ID();
  for (int type = 0; type < m_ui->grdMediatype->rowCount(); ++type) {
    // The grid's signals are not blocked here, so moving to a type runs FyllMediakortTyper before
    // the call returns, and the inner loop sees the cards of that type. Type 0 is already current
    // after the first fill and gives no signal, but its cards are in place from FyllMediatyper.
    m_ui->grdMediatype->setCurrentCell(type, 0);
    for (int row = 0; row < m_ui->grdMediakortType->rowCount(); ++row)
      if (m_ui->grdMediakortType->item(row, 0)->data(Qt::UserRole).toInt() == id.toInt()) {
        m_ui->grdMediakortType->setCurrentCell(row, 0);
        return;
      }
  }
  // Not found under any type: the search has left the last type current, so the first is chosen
  // again, which refills its cards and relations.
  if (m_ui->grdMediatype->rowCount() > 0) m_ui->grdMediatype->setCurrentCell(0, 0);
}

// Counting media types is enough: the query in FyllMediatyper reaches a type only through a
// media-card table tied to this collection-object table.
bool TfrmBildeInnlegging_Forvalg::HarMediakortTyper() const { return m_ui->grdMediatype->rowCount() > 0; }

TfrmBildeInnlegging_Forvalg::~TfrmBildeInnlegging_Forvalg() = default;

void TfrmBildeInnlegging_Forvalg::FyllMediatyper() {
  db::Query query(MustGetDBSession(m_services.get()));
  query.setSql(QStringLiteral(
      "select distinct o.objekt_type from oxa_metadata.mb__samlingsobjekt_mediaobjekt t, oxa_metadata.mb__objekt o "
      "where t.mediakort_tabell_id= o.tabell_id  and\n"
      "t.samlingsobjekt_tabell_id= :tabell_id order by o.objekt_type"));
  query.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  query.setVariable(QStringLiteral("tabell_id"), m_tabell->TABELL_ID());
  query.execute();
  // While the grid is being filled, currentCellChanged would start FyllMediakortTyper on a
  // half-finished list. With the signals blocked, the explicit call below runs the chain once,
  // also when the list came out empty.
  const QSignalBlocker block(m_ui->grdMediatype);
  fill(m_ui->grdMediatype, query, {QStringLiteral("OBJEKT_TYPE")});
  FyllMediakortTyper();
}

void TfrmBildeInnlegging_Forvalg::FyllMediakortTyper() {
  const QSignalBlocker block(m_ui->grdMediakortType);
  // Cleared before the key is looked at, so without a media type this list ends up empty and
  // FyllRelasjoner empties the relations too.
  m_ui->grdMediakortType->setRowCount(0);
  const QVariant type = currentKey(m_ui->grdMediatype);
  if (type.isValid()) {
    db::Query query(MustGetDBSession(m_services.get()));
    // The link table ties a media-card table to the collection object once per relation, so one
    // with two relations would be listed twice without distinct.
    query.setSql(QStringLiteral(
        "select  distinct o.tabell_id, t.beskrivelse_kort from oxa_metadata.mb__samlingsobjekt_mediaobjekt s, "
        "oxa_metadata.mb__objekt o,oxa_metadata.skjema__tabell t\n"
        "where s.mediakort_tabell_id= o.tabell_id and s.mediakort_tabell_id=t.tabell_id and\n"
        "s.samlingsobjekt_tabell_id= :samlingsobjekt_tabell_id and o.objekt_type = :objekt_type order by o.tabell_id"));
    query.declareVariable(QStringLiteral("samlingsobjekt_tabell_id"), db::DataType::Integer);
    query.declareVariable(QStringLiteral("objekt_type"), db::DataType::Text);
    query.setVariable(QStringLiteral("samlingsobjekt_tabell_id"), m_tabell->TABELL_ID());
    query.setVariable(QStringLiteral("objekt_type"), type);
    query.execute();
    // Shown: the description, then the table's id.
    m_ui->grdMediakortType->setRowCount(0);
    for (; !query.eof(); query.next()) {
      const int row = m_ui->grdMediakortType->rowCount();
      m_ui->grdMediakortType->insertRow(row);
      auto* text = new QTableWidgetItem(query.fieldAsString(QStringLiteral("BESKRIVELSE_KORT")));
      text->setData(Qt::UserRole, query.field(QStringLiteral("TABELL_ID")));
      m_ui->grdMediakortType->setItem(row, 0, text);
      m_ui->grdMediakortType->setItem(row, 1, new QTableWidgetItem(query.fieldAsString(QStringLiteral("TABELL_ID"))));
    }
    if (m_ui->grdMediakortType->rowCount() > 0) m_ui->grdMediakortType->setCurrentCell(0, 0);
  }
  FyllRelasjoner();
}

void TfrmBildeInnlegging_Forvalg::FyllRelasjoner() {
  const QSignalBlocker block(m_ui->grdRelasjon);
  m_ui->grdRelasjon->setRowCount(0);
  const QVariant mediakort = currentKey(m_ui->grdMediakortType);
  if (mediakort.isValid()) {
    db::Query query(MustGetDBSession(m_services.get()));
    query.setSql(QStringLiteral(
        "select s.relasjon_id,r.navn,r.kort_beskrivelse from oxa_metadata.mb__samlingsobjekt_mediaobjekt "
        "s,oxa_felles.mediagruppe_relasjon r\n"
        "where s.relasjon_id=r.id and s.samlingsobjekt_tabell_id=:samlingsobjekt_tabell_id and "
        "s.mediakort_tabell_id=:mediakort_tabell_id order by r.id"));
    query.declareVariable(QStringLiteral("samlingsobjekt_tabell_id"), db::DataType::Integer);
    query.declareVariable(QStringLiteral("mediakort_tabell_id"), db::DataType::Integer);
    query.setVariable(QStringLiteral("samlingsobjekt_tabell_id"), m_tabell->TABELL_ID());
    query.setVariable(QStringLiteral("mediakort_tabell_id"), mediakort);
    query.execute();
    fill(m_ui->grdRelasjon, query, {QStringLiteral("NAVN"), QStringLiteral("KORT_BESKRIVELSE")});
  }
  OppdaterOk();
}

// The id is looked up in the model of the collection-object table. The pointer thus comes from the
// model and not from the dialog, and VelgMediakortType can hand it on after the dialog is gone.
TOxaMetaData_Table* TfrmBildeInnlegging_Forvalg::ValgtMediakortTabell() const {
  const QVariant id = currentKey(m_ui->grdMediakortType);
  if (!id.isValid() || !m_tabell->GetModel()) return nullptr;
  return m_tabell->GetModel()->FindTableByID(id.toInt());
}

int TfrmBildeInnlegging_Forvalg::ValgtRelasjon() const { return currentKey(m_ui->grdRelasjon).toInt(); }

// A media-card table that the database lists but the model does not know gives null and keeps Ok
// off, whatever relation is current. Relation ids are taken to be positive, with 0 standing for
// none.
void TfrmBildeInnlegging_Forvalg::OppdaterOk() {
  m_ui->btnOk->setEnabled(ValgtMediakortTabell() != nullptr && ValgtRelasjon() > 0);
}

bool TfrmBildeInnlegging_Forvalg::VelgMediakortType(const std::shared_ptr<IOxaDBServices>& services,
                                                    TOxaMetaData_Table* samlingsobjektTabell,
                                                    TOxaMetaData_Table*& mediakortTabell, int& relasjon,
                                                    QWidget* parent, TOxaMetaData_Table* foretrukket) {
  TfrmBildeInnlegging_Forvalg dialog(services, samlingsobjektTabell, parent, foretrukket);
  // An empty dialog could only be cancelled: the user hears what is missing instead.
  if (!dialog.HarMediakortTyper())
    throw Exception(QStringLiteral("Det er ikke satt opp noen mediakorttype for bilder av %1 (%2), så bildene har "
                                   "ingen kort å ligge på. Be administratoren koble en mediakorttabell til tabellen.")
                        .arg(samlingsobjektTabell->DISPLAY_NAVN(), samlingsobjektTabell->GetFullName()));
  if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
  // The caller's variables are set before the remaining checks, so they count only when the
  // function returns true. After a cancel they are untouched.
  mediakortTabell = dialog.ValgtMediakortTabell();
  relasjon = dialog.ValgtRelasjon();
  if (mediakortTabell == nullptr || relasjon <= 0) return false;
  // Found out now rather than file by file once the pictures are on their way.
  if (!kanLageKort(*services, mediakortTabell))
    throw Exception(QStringLiteral("Du har ikke rettigheter til å lage nye kort i %1 (%2), der bildene skal ligge. "
                                   "Be administratoren om tilgang, eller velg en annen mediakorttype.")
                        .arg(mediakortTabell->DISPLAY_NAVN(), mediakortTabell->GetFullName()));
  return true;
}

}  // namespace oxa
