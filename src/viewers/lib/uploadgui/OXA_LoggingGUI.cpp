/*
 * Shows one log in a modal window and follows it while open. AppendLog reads the lines in bulk and
 * NyLinje adds later ones singly; m_neste, the number of the next line due, joins the two.
 * InitOXA_LoggingGUI makes this the window that logs open.
 */
#include "OXA_LoggingGUI.h"

#include "L1misc.h"
#include "OXA_Logging.h"
#include "ui_OXA_LoggingGUI.h"

#include <QtWidgets/QApplication>

namespace oxa {

TfrmLogViewer::TfrmLogViewer(IOxaLogging& log, QWidget* parent)
    : QDialog(parent), m_log(log), m_ui(std::make_unique<Ui::TfrmLogViewer>()) {
  m_ui->setupUi(this);
  connect(m_ui->btnLukk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_ui->btnTomLogg, &QPushButton::clicked, this, [this] { RunHandled([this] { TomLogg(); }); });
  // Listening before reading: a line written in between is in both and shown once.
  connect(m_log.Signaler(), &TOxaLoggingSignaler::LinjeLagtTil, this, &TfrmLogViewer::NyLinje);
  AppendLog();
}

TfrmLogViewer::~TfrmLogViewer() = default;

void TfrmLogViewer::AppendLog() {
  QStringList lines;
  m_neste = m_log.GetLinesNumbered(lines);
  for (const QString& line : lines) m_ui->memLogg->appendPlainText(line);
}

void TfrmLogViewer::NyLinje(qint64 nr, const QString& linje) {
  if (nr < m_neste) return;
  m_neste = nr + 1;
  m_ui->memLogg->appendPlainText(linje);
}

void TfrmLogViewer::TomLogg() {
  m_ui->memLogg->clear();
  m_log.Clear();
  AppendLog();
}

void TfrmLogViewer::ShowLogModal(IOxaLogging& log) {
  TfrmLogViewer window(log, QApplication::activeWindow());
  ExecModalDialog(window);
}

void InitOXA_LoggingGUI() {
  SetLogWindowShower([](IOxaLogging& log) { TfrmLogViewer::ShowLogModal(log); });
}

}  // namespace oxa
