#pragma once
// The export of a grid to a file the user picks: one save dialog for HTML and one for Excel, kept
// for the life of the window that made the exporter, so each remembers its folder.

#include "oxa_platform_gui_export.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>

#include <functional>


namespace oxa::widgets {

class DataGrid;

class OXA_PLATFORM_GUI_EXPORT TdmExpressGridExport : public QObject {
  Q_OBJECT
 public:
  // Runs a save dialog and answers the file picked, empty when cancelled. The default shows the
  // dialog; tests and scripted runs put their own in.
  using FileChooser = std::function<QString(QFileDialog& dialog)>;

  explicit TdmExpressGridExport(QWidget* owner);
  ~TdmExpressGridExport() override;

  // Both ask for the file and write the grid to it, all rows or the marked ones; answer whether a
  // file was picked. A file that cannot be written raises the general error.
  bool ExportToHTML(DataGrid* grid, bool allRows);
  bool ExportToExcel(DataGrid* grid, bool allRows);

  QFileDialog* SaveDialogHTML() const { return m_saveDialogHtml; }
  QFileDialog* SaveDialogExcel() const { return m_saveDialogExcel; }
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

 private:
  QString chooseFile(QFileDialog* dialog);

  QPointer<QFileDialog> m_saveDialogHtml;
  QPointer<QFileDialog> m_saveDialogExcel;
  FileChooser m_chooser;
};

}  // namespace oxa::widgets
