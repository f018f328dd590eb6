#pragma once
// The stronger question asked before a drastic operation runs; it is asked every time.

#include "oxa_foundation_gui_export.h"
#include <QtWidgets/QDialog>

class QPlainTextEdit;

namespace oxa {

class IOxaOperation;

class OXA_FOUNDATION_GUI_EXPORT TfrmBekreftDrastiskOperasjon : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBekreftDrastiskOperasjon(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
};

// The dialog's answer: true when OK was pressed.
bool ConfirmDrastic(IOxaOperation* operation);

}  // namespace oxa
