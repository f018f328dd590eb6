#pragma once
// Background database jobs: a job runs on a worker thread over its own cloned, thread-safe
// connection while a small window shows its caption, description, progress, status and log, fed
// by the job through a database pipe. The window cannot be closed while the job runs; the user
// can stop it.

#include "oxa_foundation_gui_export.h"
#include "OXA_Basis.h"
#include "OXA_Job.h"

#include <QtWidgets/QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace oxa::db {
class NotificationListener;
}

namespace oxa {

class IOxaOracleDOADBServices;

class TOxaDOADBBackgroundThreadArgument : public IOxaDBBackgroundThreadArgument {
 public:
  // Clones the services, reconnects the clone in thread-safe mode and reads its pipe name.
  explicit TOxaDOADBBackgroundThreadArgument(IOxaDBServices& services);
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }
  QByteArray GetPipeName() override { return m_pipeName; }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  QByteArray m_pipeName;
};

class OXA_FOUNDATION_GUI_EXPORT TOxaDOADBBackgroundThreadWindow : public QWidget {
  Q_OBJECT
 public:
  // Builds the window and starts the job; the window frees itself when closed.
  TOxaDOADBBackgroundThreadWindow(std::shared_ptr<IOxaDBBackgroundThread> job, IOxaDBServices& services);
  ~TOxaDOADBBackgroundThreadWindow() override;

  bool IsRunning() const { return m_running; }
  // The job ended with an error (not stopped by the user); its changes were rolled back.
  bool Failed() const { return m_failed; }
  // What the stop button does after the user has confirmed.
  void RequestStop();
  QProgressBar* ProgressBar() const { return m_progressBar; }
  QLabel* StatusLabel() const { return m_statusLabel; }
  QLabel* DescriptionLabel() const { return m_descriptionLabel; }
  QPlainTextEdit* LogBox() const { return m_logBox; }
  QToolButton* CancelButton() const { return m_cancelButton; }
  // Handles one pipe message of (kind, value) pairs.
  void HandlePipeMessage(const QVariantList& items);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void workerEnded(bool failed, const QString& failure);
  void stopClicked();
  void appendLog(const QString& line);

  std::shared_ptr<IOxaDBBackgroundThread> m_job;
  std::shared_ptr<TOxaDOADBBackgroundThreadArgument> m_argument;
  std::unique_ptr<TOxaFunctionJob> m_work;
  bool m_running = false;
  bool m_failed = false;
  std::atomic<bool> m_cancelRequested{false};
  std::unique_ptr<oxa::db::NotificationListener> m_pipeListener;
  QLabel* m_descriptionLabel = nullptr;
  QWidget* m_bottomPanel = nullptr;
  QLabel* m_statusLabel = nullptr;
  QProgressBar* m_progressBar = nullptr;
  QPlainTextEdit* m_logBox = nullptr;
  QToolButton* m_cancelButton = nullptr;
  QString m_caption;
};

}  // namespace oxa
