/*
 * Binds the caller's data set to a read-only, single-row grid and, once the dialog is accepted,
 * moves the data set to the row the grid stands on. The free function builds the dialog, runs it
 * modally and reads the grid only after acceptance; OK and a double click both end there.
 */
#include "F_VelgFraDataset.h"

#include "L1misc.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"
#include "ui_F_VelgFraDataset.h"
#include "widgets/DataGrid.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

namespace oxa {

TfrmVelgFraDatasett::TfrmVelgFraDatasett(const QString& caption, db::DataSet* dataSet, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmVelgFraDatasett>()) {
  OXA_ASSERT(dataSet != nullptr);
  ui->setupUi(this);
  setWindowTitle(caption);
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
  widgets::DataGrid* grid = ui->gridRader;
  grid->setEditable(false);
  grid->setMultiSelect(false);
  grid->setDataSet(dataSet);
  grid->createDefaultColumns(true);
  // A record number below 0 starts the focus on record 0, so OK without a click picks the first
  // row.
  if (!dataSet->isEmpty()) grid->setFocusedRecord(dataSet->recNo() < 0 ? 0 : dataSet->recNo());
  connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this, grid](const QModelIndex& index) {
    if (!index.isValid()) return;
    grid->view()->setCurrentIndex(index);
    accept();
  });
  grid->view()->setFocus();
}

TfrmVelgFraDatasett::~TfrmVelgFraDatasett() = default;

bool VelgFraDatasett(const QString& caption, db::DataSet* dataSet, QWidget* parent) {
  OXA_ASSERT(dataSet != nullptr);
  TfrmVelgFraDatasett dialog(caption, dataSet, parent);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
  // The row the grid stands on is the one picked.
  const int record = dialog.ui->gridRader->focusedRecord();
  // A negative number means no row has the focus, so OK then counts as picking nothing.
  if (record < 0) return false;
  dataSet->setRecNo(record);
  return true;
}

}  // namespace oxa
