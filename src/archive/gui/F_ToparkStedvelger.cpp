/*
 * Shows the places of one municipality, or all places, in a grid and passes the one picked to a
 * client. Two datasets hold the two lists; begrensTilKommune and visAlleSteder fill one of them
 * and vis binds it to the grid. The button and a double-click both end in LeggTilMarkertSted,
 * which reads the grid's current dataset. The dialog stays open after a place is added, so several
 * can be added in one visit.
 */
#include "F_ToparkStedvelger.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/DataSet.h"
#include "ui_F_ToparkStedvelger.h"
#include "widgets/DataGrid.h"

#include <QtWidgets/QTreeView>

namespace oxa {

namespace {

// The query is only set here, not run; it is opened when its list is first shown. Read-only and
// without commit on post, the list leaves the transaction of the caller's session alone.
db::DataSet* readOnlyDataSet(QObject* owner, const QString& name, const QString& sql) {
  auto* ds = new db::DataSet(owner);
  ds->setObjectName(name);
  ds->setSql(sql);
  ds->setReadOnly(true);
  ds->setCommitOnPost(false);
  return ds;
}

}  // namespace

// The client is kept as a plain pointer and not owned, so it must live as long as the dialog.
TfrmToparkStedVelger::TfrmToparkStedVelger(const std::shared_ptr<IOxaDBServices>& services, IStedVelgerKlient* klient,
                                           QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmToparkStedVelger>()), m_services(services), m_klient(klient) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(klient != nullptr);
  ui->setupUi(this);
  m_dsetSted = readOnlyDataSet(this, QStringLiteral("dsetSted"),
                               QStringLiteral("select * from admsted1 where ID_Kommune=:ID_Kommune order by gnavn "));
  m_dsetSted->declareVariable(QStringLiteral("ID_KOMMUNE"), db::DataType::Integer);
  m_dsetAlleSteder = readOnlyDataSet(this, QStringLiteral("dsetAlleSteder"),
                                     QStringLiteral("select * from admsted1 order by gnavn "));
  // Comes after both datasets are made with the dialog as owner, since the dialog is all this call
  // is given to find them by.
  m_services->AssignConnectionToAll(this);

  widgets::DataGrid* grid = ui->gridSteder;
  grid->setEditable(false);
  grid->setMultiSelect(false);
  connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    // The row double-clicked is the one added, whatever row had the focus before.
    ui->gridSteder->view()->setCurrentIndex(index);
    RunHandled([&] { LeggTilMarkertSted(); });
  });
  connect(ui->btnLeggTil, &QPushButton::clicked, this, [this] { RunHandled([&] { LeggTilMarkertSted(); }); });
  // A click of the user's (not the tick the program sets) switches the list.
  connect(ui->chkBegrensTilKommune, &QCheckBox::clicked, this, [this](bool checked) {
    RunHandled([&] {
      auto wait = TOxaWaitManager::CreateWait();
      if (checked) begrensTilKommune(m_kommune);
      else visAlleSteder();
      if (isVisible()) ui->gridSteder->view()->setFocus();
    });
  });
  connect(ui->btnHentGjeldende, &QPushButton::clicked, this,
          [] { ShowNotImplementedYet(QStringLiteral("Hent gjeldende")); });
}

TfrmToparkStedVelger::~TfrmToparkStedVelger() = default;

db::DataSet* TfrmToparkStedVelger::Steder() const { return ui->gridSteder->dataSet(); }

// An id of 0 or less means all places. The id is remembered only after the list is shown, so if
// the query raises, the same id can be tried again instead of being taken as already set. It also
// stays remembered while the user has all places shown, which lets the tick bring the municipality
// back.
void TfrmToparkStedVelger::SetKommune(int kommuneId) {
  if (kommuneId == m_kommune) return;
  if (kommuneId > 0) begrensTilKommune(kommuneId);
  else visAlleSteder();
  m_kommune = kommuneId;
}

void TfrmToparkStedVelger::begrensTilKommune(int kommuneId) {
  ui->chkBegrensTilKommune->setChecked(true);
  // The id is a number; no text of anyone's becomes SQL.
  ui->edtKommune->setText(
      m_services->SelectString(QStringLiteral("SELECT NAVN FROM KOMMUNE WHERE ID=") + QString::number(kommuneId),
                               QString()));
  // The variable is set before the query runs. An open dataset still holds the previous
  // municipality's rows, so it is refreshed; a closed one is opened.
  m_dsetSted->setVariable(QStringLiteral("ID_KOMMUNE"), kommuneId);
  if (m_dsetSted->active()) m_dsetSted->refresh();
  else m_dsetSted->open();
  vis(m_dsetSted);
}

void TfrmToparkStedVelger::visAlleSteder() {
  ui->chkBegrensTilKommune->setChecked(false);
  ui->edtKommune->clear();
  // This query has no variable, so it is run once and its rows are reused when the user switches
  // back.
  if (!m_dsetAlleSteder->active()) m_dsetAlleSteder->open();
  vis(m_dsetAlleSteder);
}

// Does nothing when the grid already shows this dataset with its columns, as when only the
// municipality changes. Otherwise the columns are cleared and built again, inside one update so
// that the half-built grid is not drawn. The column count is tested too, so a grid without columns
// still gets them.
void TfrmToparkStedVelger::vis(db::DataSet* steder) {
  widgets::DataGrid* grid = ui->gridSteder;
  if (grid->dataSet() == steder && grid->columnCount() > 0) return;
  grid->beginUpdate();
  grid->setDataSet(steder);
  grid->clearColumns();
  const std::pair<const char*, const char*> columns[] = {{"GNAVN", "Gårdsnavn"}, {"GNR", "GNr"},
                                                         {"BRUKSNR", "Bruksnr"}, {"BRUKSNAVN", "Bruksnavn"},
                                                         {"FESTENR", "Festenr"}, {"KOMMUNENAVN", "Kommune"}};
  for (const auto& [field, caption] : columns) {
    const int c = grid->addColumn(widgets::GridColumnKind::Text, QString::fromUtf8(field));
    grid->setColumnCaption(c, QString::fromUtf8(caption));
  }
  grid->endUpdate();
}

void TfrmToparkStedVelger::LeggTilMarkertSted() {
  db::DataSet* steder = Steder();
  const int record = ui->gridSteder->focusedRecord();
  if (!steder || !steder->active() || record < 0) throw Exception(QStringLiteral("Ingen sted er markert."));
  // The fields are read from the dataset's current record, so that record is first moved to the
  // row focused in the grid.
  steder->setRecNo(record);
  const db::Field& id = steder->fieldByName(QStringLiteral("ID_STED"));
  const QString navn = steder->fieldByName(QStringLiteral("GNAVN")).asString();
  // A false answer from the client becomes an error naming the place, so the user does not believe
  // it was added.
  if (!m_klient->LeggTilSted(int(id.asInteger())))
    throw Exception(QStringLiteral("Stedet \"%1\" ble ikke lagt til: det er ingen sak å legge det til.").arg(navn));
}

void VisStedVelger(int kommuneId, const std::shared_ptr<IOxaDBServices>& services, IStedVelgerKlient* klient,
                   QWidget* parent) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(klient != nullptr);
  TfrmToparkStedVelger dialog(services, klient, parent);
  {
    // The wait object lives only in this block, so it is gone before the dialog takes input. An
    // error while the list is read goes to the caller, and the dialog is then not shown.
    auto wait = TOxaWaitManager::CreateWait();
    dialog.SetKommune(kommuneId);
  }
  ExecModalDialog(dialog);
}

}  // namespace oxa
