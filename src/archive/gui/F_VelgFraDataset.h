#pragma once
// A dialog that shows any data set in a grid, one column per field, for the user to pick a row:
// OK (or a double click on a row) picks the data set's current row, "Avbryt" picks nothing. The
// grid never starts editing the rows.

#include "oxa_archive_gui_export.h"
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmVelgFraDatasett;
}

namespace oxa {

namespace db {
class DataSet;
}

class OXA_ARCHIVE_GUI_EXPORT TfrmVelgFraDatasett : public QDialog {
  Q_OBJECT
 public:
  // The data set must be given and open; the dialog does not own it.
  TfrmVelgFraDatasett(const QString& caption, db::DataSet* dataSet, QWidget* parent = nullptr);
  ~TfrmVelgFraDatasett() override;

  std::unique_ptr<Ui::TfrmVelgFraDatasett> ui;
};

// True when the user picked a row (the data set then stands on it). The data set must be given.
OXA_ARCHIVE_GUI_EXPORT bool VelgFraDatasett(const QString& caption, db::DataSet* dataSet, QWidget* parent = nullptr);

}  // namespace oxa
