#include "Fra_CommonBasicObjectViewer.h"

#include "L1misc.h"
#include "OXA_BasisDialogs.h"

#include "Exception.h"
#include "db/DbError.h"
#include "L1basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"

#include <QtCore/QDateTime>

namespace oxa {

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

const QStringList kAbortIgnore = {QStringLiteral("&Avbryt"), QStringLiteral("&Ignorer")};
constexpr int kAbortButton = 0;

// The error box with "Avbryt" and "Ignorer"; true when the user chose "Ignorer".
bool ignoreError(const QString& format, const std::exception& error) {
  const QString text = QString::fromUtf8(error.what());
  return ShowDialogWithMemory(QStringLiteral("Feil"), mtError, format, {text}, kAbortIgnore, kAbortButton, kAbortButton,
                              QString()) != kAbortButton;
}

}  // namespace

TOxaCommonBasicObjectViewer::TOxaCommonBasicObjectViewer(QWidget* parent, const QString& designName)
    : TOxaObjectViewerFrame(parent, designName), m_lastModifiedCheck(nowMs()) {}

TOxaCommonBasicObjectViewer::~TOxaCommonBasicObjectViewer() = default;

void TOxaCommonBasicObjectViewer::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TOxaObjectViewerFrame::InitForTable(metaController, tableID);
  m_metaController = metaController;
  m_tableID = tableID;
  m_currentKey.clear();
  m_connected = false;
  m_lastModifiedCheck = nowMs();
  ModifiedCheckInterval = 2000;
}

void TOxaCommonBasicObjectViewer::ConnectToDatabase() {
  TOxaObjectViewerFrame::ConnectToDatabase();
  if (const auto services = GetDBServices()) {
    services->AssignConnectionToAll(this);
    m_connected = true;
  }
}

void TOxaCommonBasicObjectViewer::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) {
  m_currentArgument = std::move(argument);
  try {
    CloseCurrentObject(true);
    m_currentKey = key;
    ShowCurrentObject();
  } catch (...) {
    m_currentArgument.reset();
    throw;
  }
  m_currentArgument.reset();
}

void TOxaCommonBasicObjectViewer::ClearObject(bool newObject) {
  const QString previous = m_currentKey;
  CloseCurrentObject(true);
  if (!newObject) {
    ShowCurrentObject();
    return;
  }
  QString key;
  try {
    // What a failed creation wrote goes with it, and nothing else.
    if (const auto services = GetDBServices()) RunAllOrNone(*services, [&] { key = CreateNewObject(); });
  } catch (...) {
    // The object left is shown again as the server holds it, with its key: "Angre", moving on and
    // closing treat it as before.
    m_currentKey = previous;
    ShowCurrentObject();
    throw;
  }
  // No new object (the user cancelled its dialog): the one left is shown again. A new object made
  // only at its save has no key until then.
  m_currentKey = key.isEmpty() && !NewObjectAwaitsSave() ? previous : key;
  ShowCurrentObject();
}

void TOxaCommonBasicObjectViewer::CloseCurrentObject(bool askToSave) {
  if (askToSave) {
    if (m_currentKey.isEmpty()) return;
    AskSaveIfModified();
  } else {
    // Everything pending goes, also when no object is shown.
    Rollback();
  }
  m_currentKey.clear();
}

void TOxaCommonBasicObjectViewer::AskSaveIfModified() {
  const auto services = GetDBServices();
  if (!services) return;
  services->PostPendingEdits(this);
  if (!services->HasPendingChanges(this, true)) return;
  const int answer = ShowButtonDialog(QStringLiteral("Objekt er endret"),
                                      QStringLiteral("Objektet er endret. Vil du lagre endringer?"),
                                      {QStringLiteral("&Lagre"), QStringLiteral("&Forkast"), QStringLiteral("&Avbryt")},
                                      2);
  switch (answer) {
    case 0:
      // A save that failed and was ignored must not let the viewer move on as if it had saved.
      if (!Commit()) RaiseAbort();
      break;
    case 1:
      if (!Rollback()) RaiseAbort();
      break;
    default: RaiseAbort();
  }
}

bool TOxaCommonBasicObjectViewer::finishTransaction(bool commit) {
  try {
    const auto services = GetDBServices();
    OXA_ASSERT_MSG(services != nullptr, QStringLiteral("Fremviseren er ikke koblet til databasen"));
    if (commit) services->PostPendingEdits(this);
    else services->CancelPendingEdits(this);
    if (services->HasPendingChanges(this, true)) {
      if (commit) services->Commit();
      else services->Rollback();
    }
    m_modified = false;
    return true;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&e);
        dbError && dbError->code() == db::ErrorCode::ConnectionLost) {
      // The server ended the session: nothing of it can be saved any more, and nothing needs
      // undoing. The program's lost-connection path says so and lets the user log on again;
      // the viewer's data sets then show what the server holds and name what was lost.
      HandleException(e);
      m_modified = false;
      return !commit;
    }
    const QString format = commit ? QStringLiteral("Kan ikke lagre data. \r\nFeilmelding fra basen: \r\n[%s]")
                                  : QStringLiteral("Kan ikke omgjøre endringer. \r\nFeilmelding fra basen: \r\n[%s]");
    if (!ignoreError(format, e)) RaiseAbort();
    tellNotFinished(commit);
    return false;
  }
}

void TOxaCommonBasicObjectViewer::tellNotFinished(bool commit) {
  // What is left after the failure: a refused edit stays pending; a refused commit has ended the
  // transaction on the server, and its changes with it.
  bool pending = false;
  try {
    const auto services = GetDBServices();
    pending = services && services->HasPendingChanges(this, true);
  } catch (const db::DbError&) {
    // The session cannot answer (its connection is gone): nothing of it is pending any more.
  }
  if (commit)
    ShowMessage(pending ? QStringLiteral("Endringene er ikke lagret. De venter fortsatt på å bli lagret.")
                        : QStringLiteral("Endringene er ikke lagret. Databasen har forkastet dem."));
  else if (pending)
    ShowMessage(QStringLiteral("Endringene er ikke omgjort. De venter fortsatt på å bli lagret eller omgjort."));
}

bool TOxaCommonBasicObjectViewer::Commit() { return finishTransaction(true); }
bool TOxaCommonBasicObjectViewer::Rollback() { return finishTransaction(false); }

bool TOxaCommonBasicObjectViewer::IsModified() {
  const qint64 now = nowMs();
  if (now - m_lastModifiedCheck <= ModifiedCheckInterval) return m_modified;
  m_lastModifiedCheck = now;
  if (!m_connected) {
    m_modified = false;
    return m_modified;
  }
  try {
    const auto services = GetDBServices();
    m_modified = services && services->HasPendingChanges(this, true);
  } catch (const std::exception&) {
    // Whatever made the test fail, the viewer can no longer tell its changes: it stops saying it
    // has any rather than let the failure escape into the update of the actions.
    m_connected = false;
    m_modified = false;
    ShowMessage(QStringLiteral("Er ikke koblet til databasen. Du kan ikke lenger lagre endringer i databasen"));
  }
  return m_modified;
}

void TOxaCommonBasicObjectViewer::SessionReconnected() {
  // Logged on again: the viewer can save once more, and asks afresh what is pending.
  m_connected = GetDBServices() != nullptr;
  m_modified = false;
  m_lastModifiedCheck = 0;
}

void TOxaCommonBasicObjectViewer::RefreshObject() {
  const QString key = m_currentKey;
  CloseCurrentObject(false);
  m_currentKey = key;
  ShowCurrentObject();
  // The host's row of the object was read with the object before: it follows the object.
  TellBrowserObjectReadAgain(m_currentKey);
}

QString TOxaCommonBasicObjectViewer::CreateNewObject() { return {}; }

void TOxaCommonBasicObjectViewer::ShowCurrentObject() {}

void TOxaCommonBasicObjectViewer::ParentWindowClosing(TCloseAction& action) {
  TOxaObjectViewerFrame::ParentWindowClosing(action);
  try {
    CloseCurrentObject(true);
  } catch (const EAbort&) {
    action = TCloseAction::caNone;
  } catch (const std::exception& e) {
    if (!ignoreError(QStringLiteral("Kan ikke lukke objektet. [%s]"), e)) action = TCloseAction::caNone;
  }
}

}  // namespace oxa
