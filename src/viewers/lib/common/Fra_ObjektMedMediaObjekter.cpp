/*
 * Builds the form around a shown object and its thumbnail, and runs its refreshing, saving and
 * closing. The thumbnail exists only once a browser has brought its database services, so the code
 * using it checks the pointer. Refresh, question and creation meet in one flag: while an object is
 * shown again, AskSaveIfModified posts the edits instead of asking. A descendant's ViewObject can
 * therefore call it on each showing.
 */
#include "Fra_ObjektMedMediaObjekter.h"

#include "ui_Fra_ObjektMedMediaObjekter.h"

#include "ErrorRoutine.h"
#include "Fra_MiniBilde.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DOABasis.h"

#include <QtWidgets/QStyle>

#include <utility>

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

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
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
  // Each SetBrowser with a browser comes through here, so a thumbnail already made is given the
  // new services rather than made twice.
  if (m_miniBilde) m_miniBilde->Initialize(services, MetaTable(), this);
  else m_miniBilde = LagMiniBilde(ui->pnlImageThumbnail, services, MetaTable(), this);
}

void TframeObjektMedMediaObjekter::ShowMediagruppeThumbnail(qint64 unitID) {
  if (m_miniBilde) m_miniBilde->ShowMediagruppeEnhet(unitID);
}

void TframeObjektMedMediaObjekter::LeggTilIResultatet(const QStringList& keys) {
  // The cast of a null browser is null too, so a viewer without a host ends at the next test.
  auto* inserts = dynamic_cast<IOxaObjectViewerBrowserInserts*>(GetBrowser().get());
  if (keys.isEmpty() || !inserts) return;
  inserts->BeginInserts();
  // The key is the row's identity in the result as well.
  for (const QString& key : keys) inserts->AddInsert(key, key);
  inserts->EndInserts(true, 1, {});
}

void TframeObjektMedMediaObjekter::RefreshObject() {
  QString key;
  GetCurrentObjectID(key);
  // The old value is kept, not assumed false: a refresh inside a refresh reads true and puts true
  // back, and only the outermost one returns the flag to false.
  const bool again = std::exchange(m_showingAgain, true);
  try {
    ViewObject(key, nullptr);
  } catch (...) {
    m_showingAgain = again;
    throw;
  }
  m_showingAgain = again;
  // The host's row of the object was read with the object before: it follows the object.
  TellBrowserObjectReadAgain(key);
}

bool TframeObjektMedMediaObjekter::HasCurrentObject() {
  QString key;
  // The key starts empty, so a descendant that leaves it untouched counts as showing no object.
  GetCurrentObjectID(key);
  return !key.isEmpty();
}

void TframeObjektMedMediaObjekter::SaveChanges() { RefreshObject(); }

QString TframeObjektMedMediaObjekter::SaveQuestion() const { return FormSaveQuestion(); }

void TframeObjektMedMediaObjekter::AskSaveIfModified() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  if (!services) return;
  if (m_showingAgain) {
    // The same object again: what is pending stays, typed edits included.
    services->PostPendingEdits(this);
    return;
  }
  AskToSavePendingWork(SaveQuestion(), [this] { SaveChanges(); });
}

void TframeObjektMedMediaObjekter::MakeNewObject(const std::function<void()>& make) {
  // Asked outside the try: an "Avbryt" leaves before anything is made, and the shown object is not
  // read again.
  AskSaveIfModified();
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  try {
    RunAllOrNone(*services, make);
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    // Whatever the user answered above, the object left is shown as the server now holds it.
    RunHandled([this] { RefreshObject(); });
    // Raises make's own error again, so the caller learns that no object was made.
    throw;
  }
}

void TframeObjektMedMediaObjekter::ParentWindowClosing(TCloseAction& action) {
  TOxaObjectViewerFrame::ParentWindowClosing(action);
  AskOnClosing(action, [this] { AskSaveIfModified(); });
}

void TframeObjektMedMediaObjekter::gotoPrev() {
  // Exceptions must not leave a Qt slot, hence RunHandled around the step.
  RunHandled([this] { PreviousObject(); });
}

void TframeObjektMedMediaObjekter::gotoNext() {
  RunHandled([this] { NextObject(); });
}

}  // namespace oxa
