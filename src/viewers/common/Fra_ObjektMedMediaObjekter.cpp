/*
 * Extends the viewer base with a thumbnail of the object's media, actions for the previous and
 * next object, and the handling of unsaved edits. AskSaveIfModified is the gate before an object
 * is left: it saves, discards, or ends with an exception that stops the caller.
 * ParentWindowClosing turns such an exception into a window that stays open. Derived viewers
 * supply the current key, the showing and the real save.
 */
#include "Fra_ObjektMedMediaObjekter.h"

#include "ui_Fra_ObjektMedMediaObjekter.h"

#include "ErrorRoutine.h"
#include "F_NyObjektRedigering.h"
#include "Fra_MiniBilde.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"

#include <QtWidgets/QStyle>

namespace oxa {

TframeObjektMedMediaObjekter::TframeObjektMedMediaObjekter(QWidget* parent, const QString& designName)
    : TOxaObjectViewerFrame(parent, designName), ui(std::make_unique<Ui::TframeObjektMedMediaObjekter>()) {
  ui->setupUi(this);
  ui->pnlTools->hide();
  ui->acGotoPrev->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  ui->acGotoNext->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  // The keys work wherever the focus is in the viewer.
  addAction(ui->acGotoPrev);
  addAction(ui->acGotoNext);
  connect(ui->acGotoPrev, &QAction::triggered, this, [this] { gotoPrev(); });
  connect(ui->acGotoNext, &QAction::triggered, this, [this] { gotoNext(); });
}

TframeObjektMedMediaObjekter::~TframeObjektMedMediaObjekter() = default;

QWidget* TframeObjektMedMediaObjekter::ClientPanel() const { return ui->pnlClient; }
QWidget* TframeObjektMedMediaObjekter::TopRightPanel() const { return ui->pnlTopRight; }
QAction* TframeObjektMedMediaObjekter::GotoPrevAction() const { return ui->acGotoPrev; }
QAction* TframeObjektMedMediaObjekter::GotoNextAction() const { return ui->acGotoNext; }

void TframeObjektMedMediaObjekter::ConnectToDatabase() {
  TOxaObjectViewerFrame::ConnectToDatabase();
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  services->AssignConnectionToAll(this);
  // A later connection gives the existing thumbnail the new services instead of putting a second
  // one in the panel.
  if (m_miniBilde) m_miniBilde->Initialize(services, MetaTable(), this);
  else m_miniBilde = LagMiniBilde(ui->pnlImageThumbnail, services, MetaTable(), this);
}

void TframeObjektMedMediaObjekter::ShowMediagruppeThumbnail(qint64 unitID) {
  if (m_miniBilde) m_miniBilde->ShowMediagruppeEnhet(unitID);
}

void TframeObjektMedMediaObjekter::LeggTilIResultatet(const QStringList& keys) {
  // The cast also gives null when there is no browser, so one test covers both a missing browser
  // and one that takes no inserts.
  auto* inserts = dynamic_cast<IOxaObjectViewerBrowserInserts*>(GetBrowser().get());
  if (keys.isEmpty() || !inserts) return;
  inserts->BeginInserts();
  // The key is the row's identity in the result as well.
  for (const QString& key : keys) inserts->AddInsert(key, key);
  inserts->EndInserts(true, 1, {});
}

// Shows the current object again through the derived ViewObject, with an empty key when there is
// none. It does not ask about unsaved edits itself.
void TframeObjektMedMediaObjekter::RefreshObject() {
  QString key;
  GetCurrentObjectID(key);
  ViewObject(key, nullptr);
}

bool TframeObjektMedMediaObjekter::HasCurrentObject() {
  QString key;
  GetCurrentObjectID(key);
  return !key.isEmpty();
}

// Only shows the object again; a viewer with edits to store overrides this.
void TframeObjektMedMediaObjekter::SaveChanges() { RefreshObject(); }

// Returns normally only when nothing was pending, or when the edits were saved or discarded. The
// Boolean answer covers yes and no; a cancel arrives as an exception, which ParentWindowClosing
// catches as EAbort. Callers may therefore replace the object right after the call.
void TframeObjektMedMediaObjekter::AskSaveIfModified() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  if (!services) return;
  if (!SaveHasWork(*services, this)) return;
  if (ConfirmYesNoCancel(QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"))) {
    SaveChanges();
    return;
  }
  // Declined: nothing of it may be committed later by another action.
  services->CancelPendingEdits(this);
  // Cancelling the edits deals with what is still being typed; the rollback takes back what had
  // already been posted to the open transaction.
  services->Rollback();
}

void TframeObjektMedMediaObjekter::ParentWindowClosing(TCloseAction& action) {
  TOxaObjectViewerFrame::ParentWindowClosing(action);
  // The action is left as it came when the question is settled. EAbort is the user's own cancel
  // and is caught first, so that it gets no error message.
  try {
    AskSaveIfModified();
  } catch (const EAbort&) {
    action = TCloseAction::caNone;
  } catch (const std::exception& e) {
    // Neither saved nor discarded: the window stays, with the reason shown.
    action = TCloseAction::caNone;
    ReportError(e);
  }
}

void TframeObjektMedMediaObjekter::gotoPrev() {
  RunHandled([this] { PreviousObject(); });
}

void TframeObjektMedMediaObjekter::gotoNext() {
  RunHandled([this] { NextObject(); });
}

}  // namespace oxa
