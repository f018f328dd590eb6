#pragma once
// The window of the upload log (caption "Logg"): the log's lines, "Tøm logg" and "Lukk". Lines
// written while the window is open (by a transfer on its own thread, say) show as they come.

#include "oxa_viewers_uploadgui_export.h"
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmLogViewer;
}

namespace oxa {

class IOxaLogging;

class OXA_VIEWERS_UPLOADGUI_EXPORT TfrmLogViewer : public QDialog {
  Q_OBJECT
 public:
  // The log must be given; it must outlive the window.
  TfrmLogViewer(IOxaLogging& log, QWidget* parent = nullptr);
  ~TfrmLogViewer() override;

  // Makes the window for the log, shows it modally and frees it.
  static void ShowLogModal(IOxaLogging& log);

 private:
  void AppendLog();
  void TomLogg();

  void NyLinje(qint64 nr, const QString& linje);

  IOxaLogging& m_log;
  std::unique_ptr<Ui::TfrmLogViewer> m_ui;
  // The number of the next line the window has not shown.
  qint64 m_neste = 0;
};

// Lets the logs show this window (IOxaLogging::ShowLog). Called once by the packages that show
// upload logs, when they start.
OXA_VIEWERS_UPLOADGUI_EXPORT void InitOXA_LoggingGUI();

}  // namespace oxa
