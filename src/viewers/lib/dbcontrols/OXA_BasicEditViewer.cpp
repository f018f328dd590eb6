#include "OXA_BasicEditViewer.h"

#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "db/DataSet.h"

#include <QtGui/QAction>

namespace oxa {

TOxaBasicEditViewer::TOxaBasicEditViewer(QWidget* parent, const QString& designName)
    : TOxaCommonBasicObjectViewer(parent, designName) {}

void TOxaBasicEditViewer::SetUpActions(QAction* ny, QAction* lagre, QAction* angre, QAction* slett, QAction* forrige,
                                       QAction* neste) {
  m_ny = ny;
  m_lagre = lagre;
  m_angre = angre;
  m_slett = slett;
  m_forrige = forrige;
  m_neste = neste;
  m_ny->setShortcut(QKeySequence::New);
  m_lagre->setShortcut(QKeySequence::Save);
  m_forrige->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  m_neste->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  // The keys belong to the viewer: the main window's shortcuts do not take them while the
  // focus is here.
  for (QAction* action : {m_ny, m_lagre, m_angre, m_slett, m_forrige, m_neste}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  connect(m_ny, &QAction::triggered, this, [this] { RunCommand([this] { ClearObject(true); }); });
  connect(m_lagre, &QAction::triggered, this, [this] { RunCommand([this] { Commit(); }); });
  connect(m_angre, &QAction::triggered, this, [this] { RunCommand([this] { UndoChanges(); }); });
  connect(m_slett, &QAction::triggered, this, [this] { RunCommand([this] { DeleteObject(); }); });
  connect(m_forrige, &QAction::triggered, this, [this] { RunCommand([this] { PreviousObject(); }); });
  connect(m_neste, &QAction::triggered, this, [this] { RunCommand([this] { NextObject(); }); });
  UpdateActions();
}

void TOxaBasicEditViewer::ConnectToDatabase() {
  TOxaCommonBasicObjectViewer::ConnectToDatabase();
  // The actions follow what happens in the session, also what another window of it does, as the
  // session tells it.
  QObject::disconnect(m_workWatch);
  if (const auto services = GetDBServices())
    m_workWatch = WatchPendingWork(*services, this, [this] { UpdateActions(); });
  UpdateActions();
}

void TOxaBasicEditViewer::SetActionTexts() {
  const auto set = [](QAction* action, const QString& caption, const QString& hint) {
    action->setText(caption);
    action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(hint.section(QLatin1Char('|'), 1));
  };
  set(m_ny, QStringLiteral("Ny"), QStringLiteral("Ny|Opprett nytt objekt"));
  set(m_lagre, QStringLiteral("Lagre"), QStringLiteral("Lagre|Lagre gjeldene objekt"));
  set(m_angre, QStringLiteral("Angre"), QStringLiteral("Angre|Angre alle endringer på gjeldene objekt"));
  set(m_slett, QStringLiteral("Slett"), QStringLiteral("Slett|Slett objekt"));
  set(m_forrige, QStringLiteral("Forrige"), QStringLiteral("Forrige|Vis forrige fra søkeresultat"));
  set(m_neste, QStringLiteral("Neste"), QStringLiteral("Neste|Vis neste fra søkeresultat"));
}

bool TOxaBasicEditViewer::pending() {
  const auto services = GetDBServices();
  if (!services || !IsConnected()) return false;
  // As every viewer asks it: a session the server ended with changes in it keeps "Lagre" on, so
  // that the user learns of the loss and may log on again.
  return SaveHasWork(*services, this);
}

void TOxaBasicEditViewer::UpdateActions() {
  if (!m_ny) return;
  const bool changed = pending();
  const bool browsing = GetBrowser() != nullptr;
  db::DataSet* ds = ObjectDataSet();
  m_ny->setEnabled(IsConnected() && !changed);
  m_lagre->setEnabled(changed);
  m_angre->setEnabled(changed);
  m_slett->setEnabled(ds && ds->active() && !ds->isEmpty() && !ds->readOnly());
  m_forrige->setEnabled(browsing);
  m_neste->setEnabled(browsing);
}

void TOxaBasicEditViewer::RunCommand(const std::function<void()>& command) {
  RunHandled([&] { RunWithRefusalInWords(command); });
  UpdateActions();
}

void TOxaBasicEditViewer::UndoChanges() {
  // The changes go without a question, and the same object is shown again.
  RefreshObject();
}

void TOxaBasicEditViewer::DeleteObject() {
  const int answer = ShowDialogWithMemory(QStringLiteral("Slett objekt"), mtConfirmation,
                                          QStringLiteral("Vil du slette objektet?"), {},
                                          {QStringLiteral("&Slett"), QStringLiteral("&Avbryt")}, 0, 1,
                                          kHiddenMessagesKey);
  if (answer != 0) return;
  DeleteConfirmed();
}

}  // namespace oxa
