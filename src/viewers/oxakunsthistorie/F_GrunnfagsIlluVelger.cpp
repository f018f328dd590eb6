/*
 * Reads a schema's curriculum entries into a combo box, shows it as a modal dialog and hands back
 * the chosen text.
 */
#include "F_GrunnfagsIlluVelger.h"

#include "ui_F_GrunnfagsIlluVelger.h"

#include "L1SqlNames.h"
#include "OXA_Basis.h"
#include "L1misc.h"
#include "OXA_DOABasis.h"
#include "Exception.h"

#include <QtWidgets/QDialog>

namespace oxa {

bool ShowGrunnfagsIlluVelger(const std::shared_ptr<IOxaDBServices>& services, const QString& schema, QString& text) {
  OXA_ASSERT(services != nullptr);
  // The schema goes into the statement as text, not as a bound value, so a name that is not plain
  // is refused before the query is built.
  if (!IsPlainSqlName(schema)) throw Exception(QStringLiteral("Ugyldig skjemanavn: ") + schema);
  text.clear();
  QStringList entries;
  services->FillStrings(
      QStringLiteral("SELECT GRUNNFAGSPENSUM FROM %1.GRUNNFAGSPENSUM ORDER BY GRUNNFAGSPENSUM").arg(schema), entries,
      false, 0);
  QDialog dialog;
  Ui::TfrmGrunnfagsIlluVelger ui;
  ui.setupUi(&dialog);
  ui.cboGrunnfagspensum->addItems(entries);
  if (ExecModalDialog(dialog) != QDialog::Accepted) return false;
  text = ui.cboGrunnfagspensum->currentText();
  return true;
}

}  // namespace oxa
