/*
 * Runs a database job on a worker while a window shows how it goes. The constructor clones the
 * connection, builds and shows the window, starts the pipe listener and then the job. Progress
 * comes back through HandlePipeMessage, the end through workerEnded. RequestStop sets
 * m_cancelRequested before it breaks the session's execution, and that flag later tells a stop
 * from a failure. The window refuses to close until workerEnded has cleared m_running.
 */
#include "OXA_DOABackgroundThread.h"

#include "L1basis.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"
#include "OXA_MDIChildren.h"
#include "db/DbError.h"
#include "db/Notifications.h"
#include "db/Session.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {
const QString kSeparator = QStringLiteral(" - ");
}  // namespace

// ---------------------------------------------------------------------------------------------
TOxaDOADBBackgroundThreadArgument::TOxaDOADBBackgroundThreadArgument(IOxaDBServices& services)
    : m_services(services.CloneConnection()) {
  // The job gets a session of its own, safe to use from its thread. The reconnect is a new
  // database session: schema and roles of the clone are not set again.
  db::Session* session = MustGetDBSession(m_services.get());
  // Thread-safe mode is switched on between the disconnect and the connect, so that the new
  // connection is opened with it.
  session->setConnected(false);
  session->setThreadSafe(true);
  session->setConnected(true);
  // Asked over the reconnected session, the one the job itself will use.
  m_pipeName = m_services->SelectString(QStringLiteral("select oxa_background.get_pipename() from dual")).toUtf8();
}

// ---------------------------------------------------------------------------------------------
TOxaDOADBBackgroundThreadWindow::TOxaDOADBBackgroundThreadWindow(std::shared_ptr<IOxaDBBackgroundThread> job,
                                                                 IOxaDBServices& services)
    : m_job(std::move(job)), m_caption(QString::fromUtf8(m_job->GetCaption())) {
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 150);
  // A failure here (cloning, reconnecting, the pipe name) reaches the starter; no window stays.
  m_argument = std::make_shared<TOxaDOADBBackgroundThreadArgument>(services);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QString description = QString::fromUtf8(m_job->GetDescription());
  if (!description.isEmpty()) {
    m_descriptionLabel = new QLabel(description, this);
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setAlignment(Qt::AlignCenter);
    m_descriptionLabel->setWordWrap(true);
    QFont bold = m_descriptionLabel->font();
    bold.setBold(true);
    m_descriptionLabel->setFont(bold);
    layout->addWidget(m_descriptionLabel, 1);
  } else {
    // Layout index 0 holds either the description or this stretch; appendLog relies on that when
    // it makes room for the log.
    layout->addStretch(1);
  }

  m_bottomPanel = new QWidget(this);
  auto* bottom = new QHBoxLayout(m_bottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(2);
  m_cancelButton = new QToolButton(m_bottomPanel);
  m_cancelButton->setAutoRaise(true);
  m_cancelButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  m_cancelButton->setIconSize(QSize(14, 14));
  m_cancelButton->setToolTip(QStringLiteral("Avbryt"));
  m_cancelButton->setStatusTip(QStringLiteral("Avbryt den aktive operasjonen"));
  connect(m_cancelButton, &QToolButton::clicked, this, &TOxaDOADBBackgroundThreadWindow::stopClicked);
  bottom->addWidget(m_cancelButton);
  m_progressBar = new QProgressBar(m_bottomPanel);
  m_progressBar->setRange(0, 100);
  m_progressBar->setValue(0);
  m_progressBar->setFixedWidth(150);
  m_progressBar->setTextVisible(false);
  bottom->addWidget(m_progressBar);
  auto* statusFrame = new QFrame(m_bottomPanel);
  statusFrame->setFrameShape(QFrame::Panel);
  statusFrame->setFrameShadow(QFrame::Sunken);
  auto* statusLayout = new QHBoxLayout(statusFrame);
  statusLayout->setContentsMargins(2, 0, 2, 0);
  m_statusLabel = new QLabel(statusFrame);
  m_statusLabel->setTextFormat(Qt::PlainText);
  m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  statusLayout->addWidget(m_statusLabel);
  bottom->addWidget(statusFrame, 1);
  m_bottomPanel->setFixedHeight(22);
  layout->addWidget(m_bottomPanel);

  setWindowTitle(QStringLiteral("Starter") + kSeparator + m_caption);
  // In an MDI area the frame is what gets the size. Otherwise the window is centred: on an
  // available area of 1920 by 1040 at the origin, (959, 519) minus (209, 74) puts its corner at
  // (750, 445).
  if (QMdiArea* area = MainMDIArea()) {
    area->addSubWindow(this)->resize(420, 150);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  show();

  // Progress arrives through the pipe on a listener of its own, delivered on this thread.
  QPointer<TOxaDOADBBackgroundThreadWindow> self(this);
  // The listener is given the starter's session, not the clone, which is taken up by the job. The
  // guarded pointer drops a message that is delivered after the window is gone.
  m_pipeListener = std::make_unique<db::NotificationListener>(
      *MustGetDBSession(&services), db::NotificationListener::Kind::Pipe,
      QStringList{QString::fromUtf8(m_argument->GetPipeName())},
      [self](const QString&, const QVariantList& items) {
        if (self) self->HandlePipeMessage(items);
      },
      db::NotificationListener::Delivery::MainThread);
  // Started ahead of the job, so that the job's first messages have a listener.
  m_pipeListener->start();

  m_running = true;
  // The function holds its own shares of the job and the argument, so both last as long as it
  // does. It also reads m_cancelRequested through this, so the window must outlive the run.
  m_work = std::make_unique<TOxaFunctionJob>([this, work = m_job, argument = m_argument](TOxaFunctionJob::Reporter&) {
    try {
      work->Execute(*argument);
    } catch (...) {
      QString failure;
      try {
        // Rethrown only to sort the error by type and get its text; the rollback below then serves
        // all the types caught here.
        throw;
      } catch (const db::DbError& e) {
        // Only a cancellation the user asked for leaves the text empty. A cancelled statement
        // without a stop request, or another error after one, is still reported.
        if (!(e.code() == db::ErrorCode::Cancelled && m_cancelRequested)) failure = e.message();
      } catch (const Exception& e) {
        failure = e.message();
      } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
      }
      // What the job did before it failed is undone: its session logs off later, committing.
      db::Session* session = FindDBSession(argument->GetDBServices().get());
      if (session && session->isConnected()) {
        try {
          session->rollback();
        } catch (const db::DbError& e) {
          // After a stop the text is still empty, so this message stands alone and the job ends
          // with an error instead of the silent abort.
          failure += (failure.isEmpty() ? QString() : QStringLiteral("\n")) +
                     QStringLiteral("Tilbakestillingen av jobbens endringer feilet: ") + e.message();
        }
      }
      if (failure.isEmpty()) throw EAbort();
      throw Exception(failure);
    }
  });
  // Connected before the start, so that the end of a very short job is not missed. Any result
  // other than Done counts as failed.
  connect(m_work.get(), &TOxaJob::finished, this,
          [this](TOxaJob* job) { workerEnded(job->result() != TOxaJob::Result::Done, job->errorText()); });
  m_work->start();
  setWindowTitle(QStringLiteral("Aktiv") + kSeparator + m_caption);
}

TOxaDOADBBackgroundThreadWindow::~TOxaDOADBBackgroundThreadWindow() {
  // The work goes first, while the members its function reaches through this still exist.
  m_work.reset();
  if (m_pipeListener) m_pipeListener->stop();
}

void TOxaDOADBBackgroundThreadWindow::workerEnded(bool failed, const QString& failure) {
  m_running = false;
  // A stop outranks the result: after one, Failed() answers false and the title says "Avbrutt",
  // whatever error ended the job.
  m_failed = failed && !m_cancelRequested;
  const QString state = m_cancelRequested ? QStringLiteral("Avbrutt")
                        : failed          ? QStringLiteral("Feilet")
                                          : QStringLiteral("Ferdig");
  setWindowTitle(state + kSeparator + m_caption);
  m_cancelButton->setEnabled(false);
  if (failed)
    m_statusLabel->setText(m_cancelRequested ? QStringLiteral("Avbrutt; endringene er tilbakestilt")
                                             : QStringLiteral("Feilet; endringene er tilbakestilt"));
  // The window's state is complete before this modal box opens, because events are handled while
  // it is up. An empty text, as after a plain stop, shows no box.
  if (!failure.isEmpty()) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), failure, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    ExecModalDialog(box);
  }
}

void TOxaDOADBBackgroundThreadWindow::stopClicked() {
  const int answer = ShowDialogWithMemory(QStringLiteral("Avslutt operasjon"), mtWarning,
                                          QStringLiteral("Dette vil stoppe databaseoperasjonen"), {},
                                          {QStringLiteral("&Stopp"), QStringLiteral("&Fortsett")}, 0, 1, QString());
  // Index 0 is "Stopp"; cancelling the dialog answers 1 and the job goes on. The empty registry
  // key means the question is asked each time.
  if (answer == 0) RequestStop();
}

void TOxaDOADBBackgroundThreadWindow::RequestStop() {
  // The job may have ended while the question was up; then there is nothing left to stop.
  if (!m_running) return;
  // Set before the break, so that the worker finds it when the cancelled statement throws. It is
  // atomic because the two threads share it.
  m_cancelRequested = true;
  if (db::Session* session = FindDBSession(m_argument->GetDBServices().get())) session->breakExecution();
}

void TOxaDOADBBackgroundThreadWindow::closeEvent(QCloseEvent* event) {
  if (m_running) {
    event->ignore();
    setFocus();
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    QStringLiteral("Du har en aktiv prosess. Avbryt denne før du kan lukke vinduet"), QMessageBox::Ok);
    ExecModalDialog(box);
    return;
  }
  event->accept();
}

void TOxaDOADBBackgroundThreadWindow::appendLog(const QString& line) {
  // The log box is made at the first log line, so a job that logs nothing keeps the small window.
  if (!m_logBox) {
    m_logBox = new QPlainTextEdit(this);
    m_logBox->setReadOnly(true);
    m_logBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_logBox->setMinimumSize(150, 150);
    m_logBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (m_descriptionLabel) {
      // The description gives up its stretch and shrinks to a fixed height; the log takes the free
      // space between it and the bottom panel.
      m_descriptionLabel->setFixedHeight(40);
      layout->setStretchFactor(m_descriptionLabel, 0);
      layout->insertWidget(1, m_logBox, 1);
    } else {
      // takeAt hands the item over to the caller, so it must be deleted here.
      delete layout->takeAt(0);  // the stretch that kept the bottom panel down
      layout->insertWidget(0, m_logBox, 1);
    }
  }
  m_logBox->appendPlainText(line);
}

void TOxaDOADBBackgroundThreadWindow::HandlePipeMessage(const QVariantList& items) {
  if (items.isEmpty()) return;
  // Rounds up, so that a last kind without a value still counts: 4 items give 3 / 2 + 1 = 2 pairs,
  // 5 give 4 / 2 + 1 = 3. The missing value reads as an empty text or 0.
  const int pairs = int((items.size() - 1) / 2) + 1;
  for (int i = 0; i < pairs; ++i) {
    const QVariant kind = items.value(2 * i);
    const QVariant value = items.value(2 * i + 1);
    // A kind that is not a number converts to 0 and is shown as status text.
    switch (kind.toInt()) {
      case 0: m_statusLabel->setText(value.toString()); break;
      case 1: {
        const double percent = value.toDouble();
        // The bar drops the fraction while the title keeps it: 42.5 sets the bar to 42. A value
        // outside 0 to 100 leaves the bar where it was.
        m_progressBar->setValue(int(percent));
        // A message that arrives after the end must not overwrite the final state in the title.
        if (m_running) setWindowTitle(QLocale::system().toString(percent) + QStringLiteral("% - ") + m_caption);
        break;
      }
      case 2: appendLog(value.toString()); break;
      // An unknown kind is passed over, and the pairs after it are still handled.
      default: break;
    }
  }
}

}  // namespace oxa
