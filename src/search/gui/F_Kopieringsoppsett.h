#pragma once
// The copy set-ups as the object viewers use them: a combo box of the set-ups of one type with a
// "..." button beside it (the picker), and the editor in which the user adds, renames and deletes
// the set-ups of the type and ticks, in a tree of the type's tables and fields, what each copies.
//
// A viewer makes the picker with its type name, its combo box and its database services,
// registers its data sets (the main record with edit current row and one row, the detail tables
// with all rows), calls ReadRows when it leaves an object for another, enables its paste command
// while HasSelectedSetup holds, calls WriteToDatasets on paste, and EditSetups from "...".

#include "oxa_search_gui_export.h"
#include <QtCore/QString>

#include <memory>

class QComboBox;

namespace oxa {

namespace db {
class DataSet;
}

class IOxaDBServices;
class TOXA_MetaController;
class TOxaKopieringsoppsett_RowDuplicators;

class IOxaKopieringsoppsett_Combobox {
 public:
  virtual ~IOxaKopieringsoppsett_Combobox() = default;
  // A set-up with an id above 0 is chosen.
  virtual bool HasSelectedSetup() = 0;
  // Opens the editor on the chosen set-up, then fills the combo box again.
  virtual void EditSetups() = 0;
  virtual void AddDataset(const QString& tableNameOrAlias, bool readAllRows, bool editCurrentRow,
                          db::DataSet* dataSet) = 0;
  // Reads the registered data sets' rows with the chosen set-up; nothing when none is chosen.
  virtual void ReadRows() = 0;
  // Writes the rows read last into the registered data sets.
  virtual void WriteToDatasets() = 0;
};

// The picker for the type of that name (an unknown name raises the internal error), on the
// current meta controller.
OXA_SEARCH_GUI_EXPORT std::shared_ptr<IOxaKopieringsoppsett_Combobox> CreateKopieringsoppsettCombobox(
    const QString& typeName, QComboBox* comboBox, std::shared_ptr<IOxaDBServices> services);

// Fills the combo box with the type's set-ups and keeps the chosen one when it is still there.
void FillCopySetupComboBox(IOxaDBServices& services, int typeID, QComboBox* comboBox);
// The editor on the chosen set-up; afterwards the combo box is filled again and the duplicators
// load the set-up again at their next read.
void EditCopySetups(int typeID, TOXA_MetaController* metaController, std::shared_ptr<IOxaDBServices> services,
                    TOxaKopieringsoppsett_RowDuplicators* rowDuplicators, QComboBox* comboBox);
// The editor, modal, on its own connection.
OXA_SEARCH_GUI_EXPORT void ShowCopySetupEditor(int typeID, TOXA_MetaController* metaController,
                                               std::shared_ptr<IOxaDBServices> services, int setupID);

}  // namespace oxa
