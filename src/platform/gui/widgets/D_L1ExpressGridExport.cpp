/*
 * Writes a grid to an HTML or Excel file picked in a save dialog. Each export method checks the
 * grid, gets a path from chooseFile and hands both to the writer for its format. chooseFile
 * prepares the dialog, then either asks the installed chooser or runs the dialog itself. An empty
 * path means cancelled and ends the export with false, while a failed write is thrown.
 */
#include "widgets/D_L1ExpressGridExport.h"

#include "Exception.h"
#include "widgets/DataGrid.h"
#include "widgets/FileDialogFolders.h"
#include "widgets/GridExport.h"

#include <QtWidgets/QFileDialog>

namespace oxa::widgets {

namespace {
QFileDialog* makeSaveDialog(QWidget* owner, const QString& suffix, const QString& filter, const QString& purpose) {
  auto* dialog = new QFileDialog(owner);
  SetFileDialogPurpose(*dialog, purpose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Completes a name typed without an extension: with the suffix htm, "list" becomes "list.htm".
  dialog->setDefaultSuffix(suffix);
  dialog->setNameFilter(filter);
  return dialog;
}
}  // namespace

TdmExpressGridExport::TdmExpressGridExport(QWidget* owner) : QObject(owner) {
  m_saveDialogHtml = makeSaveDialog(owner, QStringLiteral("htm"), QStringLiteral("HTML (*.htm *.html)"),
                                    QStringLiteral("Eksport til HTML"));
  m_saveDialogExcel = makeSaveDialog(owner, QStringLiteral("xlsx"), QStringLiteral("Excel (*.xlsx)"),
                                     QStringLiteral("Eksport til Excel"));
}

// The dialogs are children of the owner, not of this object, so they are deleted here. The
// QPointers are null when the owner has already deleted them, and deleting null does nothing.
TdmExpressGridExport::~TdmExpressGridExport() {
  delete m_saveDialogHtml.data();
  delete m_saveDialogExcel.data();
}

QString TdmExpressGridExport::chooseFile(QFileDialog* dialog) {
  PrepareFileDialog(*dialog);
  if (m_chooser) {
    const QString chosen = m_chooser(*dialog);
    // An installed chooser bypasses exec, so its answer is recorded here, an empty one included.
    RememberFileDialogChoice(*dialog, chosen);
    return chosen;
  }
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().constFirst();
}

bool TdmExpressGridExport::ExportToHTML(DataGrid* grid, bool allRows) {
  // Checked before the dialog opens, so the user is not asked for a file that cannot be filled.
  if (!grid)
    throw EAssertionFailed(
        QStringLiteral("Assertion failure (%1, line %2)").arg(QString::fromUtf8(__FILE__)).arg(__LINE__));
  const QString path = chooseFile(m_saveDialogHtml);
  if (path.isEmpty()) return false;
  QString error;
  if (!WriteGridToHtml(*grid, path, allRows, &error)) throw Exception(path + QStringLiteral(": ") + error);
  return true;
}

bool TdmExpressGridExport::ExportToExcel(DataGrid* grid, bool allRows) {
  if (!grid)
    throw EAssertionFailed(
        QStringLiteral("Assertion failure (%1, line %2)").arg(QString::fromUtf8(__FILE__)).arg(__LINE__));
  const QString path = chooseFile(m_saveDialogExcel);
  if (path.isEmpty()) return false;
  QString error;
  if (!WriteGridToXlsx(*grid, path, allRows, &error)) throw Exception(path + QStringLiteral(": ") + error);
  return true;
}

}  // namespace oxa::widgets
