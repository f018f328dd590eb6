#include "Fra_ObjectViewer.h"

#include "L1misc.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1DebugWindow.h"
#include "OXA_BasisDialogs.h"
#include "L1basis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_DOABasis.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Session.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <utility>

namespace oxa {

namespace {
// Shared by every frame class and never reset, so names stay unique for the program's run.
int g_instanceNumber = 0;
}  // namespace

TOxaObjectViewerFrame::TOxaObjectViewerFrame(QWidget* parent, const QString& designName) : QWidget(parent) {
  ++g_instanceNumber;
  setObjectName(designName + QString::number(g_instanceNumber));
  resize(451, 304);
}

TOxaObjectViewerFrame::~TOxaObjectViewerFrame() {
  const QString className = m_className.isEmpty() ? QStringLiteral("TOxaObjectViewerFrame") : m_className;
  TL1TraceScope trace(QStringLiteral("TOxaObjectViewerFrame.Destroy [%1]").arg(className));
  m_browser.reset();
}

int TOxaObjectViewerFrame::InstanceCount() { return g_instanceNumber; }

void TOxaObjectViewerFrame::rememberClassName() {
  if (m_className.isEmpty()) {
    QString name = QString::fromLatin1(metaObject()->className());
    m_className = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
  }
}

void TOxaObjectViewerFrame::showEvent(QShowEvent* event) {
  rememberClassName();
  QWidget::showEvent(event);
}

namespace {

bool hasKey(const QAction* action, const QKeySequence& pressed) {
  for (const QKeySequence& shortcut : action->shortcuts())
    if (shortcut == pressed) return true;
  return false;
}

// The viewer's own action for the key, when a window around the viewer has an enabled action
// with the same key that would also take it; otherwise the shortcut goes its usual way.
QAction* ownActionAgainstHost(const QWidget* viewer, const QKeyEvent* key) {
  const QKeySequence pressed(key->keyCombination());
  QAction* own = nullptr;
  for (QAction* action : viewer->actions())
    if (action->shortcutContext() == Qt::WidgetWithChildrenShortcut && hasKey(action, pressed)) {
      own = action;
      break;
    }
  if (!own) return nullptr;
  for (const QWidget* host = viewer->parentWidget(); host; host = host->parentWidget()) {
    for (const QAction* action : host->actions())
      if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut && hasKey(action, pressed)) return own;
    if (host->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

bool TOxaObjectViewerFrame::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && ownActionAgainstHost(this, static_cast<QKeyEvent*>(event))) {
    // Taken as a key press, below, so that the host's shortcut does not fire.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void TOxaObjectViewerFrame::keyPressEvent(QKeyEvent* event) {
  if (QAction* own = ownActionAgainstHost(this, event)) {
    event->accept();
    if (own->isEnabled()) own->trigger();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TOxaObjectViewerFrame::InitForTable(TOXA_MetaController* metaController, int tableID) {
  OXA_ASSERT(metaController != nullptr);
  rememberClassName();
  const std::shared_ptr<IOXAMetaData> model = metaController->GetMetaData();
  OXA_ASSERT(model != nullptr);
  m_metaTable = model->FindTableByID(tableID);
  OXA_ASSERT(m_metaTable != nullptr);
}

void TOxaObjectViewerFrame::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  rememberClassName();
  QMessageBox box(this);
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);  // the key is data, never markup
  box.setWindowTitle(QApplication::applicationName());
  box.setText(QStringLiteral("Skal vise objekt: ") + key + QStringLiteral(", men vieweren er ikke ferdig ennå."));
  box.setStandardButtons(QMessageBox::Ok);
  ExecModalDialog(box);
}

void TOxaObjectViewerFrame::ClearObject(bool) {
  throw Exception(QStringLiteral("ClearObject er ikke implemntert for denne fremviser"));
}

void TOxaObjectViewerFrame::ParentWindowClosing(TCloseAction&) {}

QWidget* TOxaObjectViewerFrame::GetControl() {
  rememberClassName();
  return this;
}

std::shared_ptr<IOXAObjectViewerBrowser> TOxaObjectViewerFrame::GetBrowser() { return m_browser; }

void TOxaObjectViewerFrame::SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) {
  rememberClassName();
  m_browser = std::move(browser);
  if (m_browser) ConnectToDatabase();
  followSession();
}

void TOxaObjectViewerFrame::ConnectToDatabase() {}

void TOxaObjectViewerFrame::SessionReconnected() {}

void TOxaObjectViewerFrame::TellBrowserObjectReadAgain(const QString& key) {
  if (!key.isEmpty()) tellBrowserReadAgain(key);
}

// An empty key tells of the object of the browser's current row.
void TOxaObjectViewerFrame::tellBrowserReadAgain(const QString& key) {
  if (auto* listener = dynamic_cast<IOxaObjectViewerBrowserRefresh*>(m_browser.get())) listener->ObjectReadAgain(key);
}

namespace {
// What the viewer shows was read before the session ended. The rows it changed are read again by
// their data sets, but another user may have saved the object's other rows while the connection
// was gone, and links made in the lost transaction are gone without a row of any data set: every
// data set not being edited is read again, so that the user goes on from what the server holds.
void showServerRows(QObject* viewer) {
  for (db::DataSet* ds : viewer->findChildren<db::DataSet*>()) {
    if (!ds->active() || ds->state() != db::DataSetState::Browse) continue;
    try {
      ds->refresh();
    } catch (const std::exception& e) {
      ReportError(e);
      return;
    }
  }
}

// What the user is told of links the server's ending of the session took with it, in the words
// the data sets use for their rows.
QString linksLostMessage(const QStringList& lost) {
  constexpr int shown = 10;
  QString names = lost.mid(0, shown).join(QStringLiteral("; "));
  if (lost.size() > shown) names += QStringLiteral(" og %1 til").arg(lost.size() - shown);
  const QString message =
      lost.size() == 1
          ? QStringLiteral("Koblingen til %1 ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt.")
                .arg(names)
          : QStringLiteral("Disse koblingene ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt: "
                           "%1.")
                .arg(names);
  return message + QStringLiteral("\nDet som vises nå, er det som er lagret i databasen.");
}
}  // namespace

// The viewer's data sets read and write on the session of its services. When the server ends that
// session and the user logs on again, the data sets give up what they held and say so, each on its
// own; the user hears it once for the viewer, after the logon is done.
void TOxaObjectViewerFrame::followSession() {
  db::Session* session = nullptr;
  if (m_browser) session = FindDBSession(GetDBServices().get());
  listenToDataSets();
  if (m_followedSession == session) return;
  disconnect(m_reconnectedConnection);
  disconnect(m_transactionEndedConnection);
  m_followedSession = session;
  m_pendingLinks.clear();
  if (!session) return;
  // Saved or undone, the links are the transaction's no longer.
  m_transactionEndedConnection = connect(session, &db::Session::transactionEnded, this,
                                         [this] { m_pendingLinks.clear(); });
  m_reconnectedConnection = connect(session, &db::Session::reconnected, this, [this] {
    // The links went with the transaction, as the data sets' rows did, but no data set knows
    // them: the viewer names them in the same message.
    if (!m_pendingLinks.isEmpty()) {
      const QStringList lost = std::exchange(m_pendingLinks, {});
      changesLost(linksLostMessage(lost));
    }
    // The data sets the viewer made since it was connected are heard too.
    listenToDataSets();
    // Queued: the data sets hear the logon at once, and have given up what they held by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
          SessionReconnected();
          showServerRows(this);
        },
        Qt::QueuedConnection);
  });
}

void TOxaObjectViewerFrame::listenToDataSets() {
  for (db::DataSet* ds : findChildren<db::DataSet*>()) {
    connect(ds, &db::DataSet::changesLost, this, &TOxaObjectViewerFrame::changesLost, Qt::UniqueConnection);
    connect(ds, &db::DataSet::recordReadAgain, this, &TOxaObjectViewerFrame::rowReadAgain, Qt::UniqueConnection);
  }
}

// An edit refused because another user had changed the row: the viewer shows their row now, and
// the host's row of the object follows.
void TOxaObjectViewerFrame::rowReadAgain() { tellBrowserReadAgain({}); }

void TOxaObjectViewerFrame::changesLost(const QString& message) {
  const bool first = m_lostMessages.isEmpty();
  if (!m_lostMessages.contains(message)) m_lostMessages << message;
  if (!first) return;
  // Told once the logon that brought it is done, with every data set's loss in one message.
  QMetaObject::invokeMethod(
      this,
      [this] {
        const QString text = m_lostMessages.join(QStringLiteral("\n\n"));
        m_lostMessages.clear();
        if (!text.isEmpty()) PresentMessage(TL1MessageKind::Warning, text);
      },
      Qt::QueuedConnection);
}

bool TOxaObjectViewerFrame::NextObject() {
  OXA_ASSERT(m_browser != nullptr);
  return m_browser->NextObject(false);
}

bool TOxaObjectViewerFrame::PreviousObject() {
  OXA_ASSERT(m_browser != nullptr);
  return m_browser->PreviousObject(false);
}

void TOxaObjectViewerFrame::ViewerActivating(bool&) {}
void TOxaObjectViewerFrame::ViewerDeactivating(bool&) {}

std::shared_ptr<IOxaDBServices> TOxaObjectViewerFrame::GetBrowserDBServices() {
  return m_browser ? m_browser->GetDBServices() : nullptr;
}

std::shared_ptr<IOxaDBServices> TOxaObjectViewerFrame::GetDBServices() { return GetBrowserDBServices(); }

// ---- Saving and discarding --------------------------------------------------------------------

namespace {
const QString kPickSavepoint = QStringLiteral("oxa_rader_valgt");
}  // namespace

void RunAllOrNone(IOxaDBServices& services, const std::function<void()>& work) {
  db::Session* session = FindDBSession(&services);
  const bool pendingBefore = session && session->transactionBlockOpen();
  if (pendingBefore) services.Savepoint(kPickSavepoint);
  try {
    work();
  } catch (...) {
    try {
      if (pendingBefore) services.RollbackToSavepoint(kPickSavepoint);
      else services.Rollback();
    } catch (const std::exception& undo) {
      DebugWindow().Print(QStringLiteral("Exception: Angre valgte rader: ") + QString::fromUtf8(undo.what()));
    }
    throw;
  }
}

QString FormSaveQuestion() {
  return QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
}

bool TOxaObjectViewerFrame::HasPendingWork() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  return services && SaveHasWork(*services, this);
}

bool TOxaObjectViewerFrame::AskToSavePendingWork(const QString& question, const std::function<void()>& save) {
  if (!HasPendingWork()) return false;
  if (ConfirmYesNoCancel(question)) {
    if (save) save();
    else SavePendingWork();
  } else {
    // Declined: nothing of it may be committed later by another action.
    DiscardPendingWork();
  }
  return true;
}

void TOxaObjectViewerFrame::SavePendingWork() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  services->PostPendingEdits(this);
  services->Commit();
}

void TOxaObjectViewerFrame::CancelEdits() {
  if (const std::shared_ptr<IOxaDBServices> services = GetDBServices()) services->CancelPendingEdits(this);
}

void TOxaObjectViewerFrame::DiscardPendingWork() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  if (!services) return;
  CancelEdits();
  services->Rollback();
  PendingWorkDiscarded();
  for (TOxaObjectViewerFrame* frame : findChildren<TOxaObjectViewerFrame*>()) frame->PendingWorkDiscarded();
}

void TOxaObjectViewerFrame::PendingWorkDiscarded() {}

bool TOxaObjectViewerFrame::DeleteInOwnTransaction(const QString& saveQuestion, const QString& confirmation,
                                                   const std::function<void()>& remove,
                                                   const std::function<void()>& save) {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  // What else is pending is the user's to save or discard, not the deletion's to commit.
  AskToSavePendingWork(saveQuestion, save);
  if (!confirmation.isEmpty() && !ConfirmYesNoCancel(confirmation)) return false;
  {
    auto wait = TL1WaitCursor::CreateProcess();
    try {
      remove();
      services->Commit();
    } catch (...) {
      // Nothing of a failed removal stays behind; the object stays shown.
      try {
        CancelEdits();
        services->Rollback();
      } catch (const std::exception& undo) {
        DebugWindow().Print(QStringLiteral("Exception: Angre sletting: ") + QString::fromUtf8(undo.what()));
      }
      throw;
    }
  }
  return true;
}

void TOxaObjectViewerFrame::PickIntoRows(const std::function<void()>& pick, const QList<db::DataSet*>& shown,
                                         const std::function<QStringList()>& linked) {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  try {
    RunAllOrNone(*services, pick);
  } catch (...) {
    for (db::DataSet* ds : shown) {
      if (!ds || !ds->active()) continue;
      try {
        ds->cancel();
        ds->refresh();
      } catch (const std::exception& e) {
        DebugWindow().Print(QStringLiteral("Exception: Les rader igjen: ") + QString::fromUtf8(e.what()));
      }
    }
    throw;
  }
  for (db::DataSet* ds : shown)
    if (ds && ds->active()) ds->refresh();
  if (linked) m_pendingLinks << linked();
}

QStringList TOxaObjectViewerFrame::LinksTo(const QString& what, const QString& sql, const QStringList& ids) {
  // The ids are the keys of the rows linked, numbers all; only numbers go into the statement.
  QStringList names = ids;
  QStringList numbers;
  for (const QString& id : ids) {
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    numbers << (ok ? QString::number(n) : QString());
  }
  QStringList listed = numbers;
  listed.removeAll(QString());
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  db::Session* session = FindDBSession(services.get());
  if (!listed.isEmpty() && session) {
    try {
      db::Query q(session);
      q.setSql(sql.arg(listed.join(u',')));
      q.execute();
      for (; !q.eof(); q.next()) {
        const qsizetype at = numbers.indexOf(q.fieldAsString(0));
        if (at >= 0 && !q.fieldAsString(1).isEmpty()) names[at] = q.fieldAsString(1);
      }
    } catch (const std::exception& e) {
      DebugWindow().Print(QStringLiteral("Exception: Les navn på koblinger: ") + QString::fromUtf8(e.what()));
    }
  }
  for (QString& name : names) name = what + QStringLiteral(" «") + name + QStringLiteral("»");
  return names;
}

void TOxaObjectViewerFrame::AskOnClosing(TCloseAction& action, const std::function<void()>& ask) {
  try {
    ask();
  } catch (const EAbort&) {
    action = TCloseAction::caNone;
  } catch (const std::exception& e) {
    // Neither saved nor discarded: the window stays, with the reason shown.
    action = TCloseAction::caNone;
    ReportError(e);
  }
}

}  // namespace oxa
