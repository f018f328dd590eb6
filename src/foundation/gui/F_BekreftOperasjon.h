#pragma once
// The question asked before an operation runs, with the choice not to be asked again about that
// operation for the rest of the program's run.

#include "oxa_foundation_gui_export.h"
#include <QtWidgets/QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace oxa {

class IOxaOperation;

class OXA_FOUNDATION_GUI_EXPORT TfrmBekreftOperasjon : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBekreftOperasjon(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QCheckBox* chkIkkeSporIgjen = nullptr;
};

// True at once when the user asked not to be asked about this operation again; otherwise the
// dialog's answer (OK). A ticked box is remembered whichever button closed the dialog.
bool ConfirmOperation(IOxaOperation* operation);

// The list of operations not to be asked about again; made and emptied by the module's start
// and end.
void InitF_BekreftOperasjon();
void FinalizeF_BekreftOperasjon();

}  // namespace oxa
