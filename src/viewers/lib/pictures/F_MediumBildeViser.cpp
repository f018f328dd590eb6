#include "F_MediumBildeViser.h"

#include "D_ImageLoader.h"
#include "ErrorRoutine.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MDIChildren.h"
#include "ui_F_MediumBildeViser.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMdiSubWindow>

namespace oxa {

namespace {
QPointer<TfrmMediumBildeViser> g_window;
}

TfrmMediumBildeViser::TfrmMediumBildeViser() : ui(std::make_unique<Ui::TfrmMediumBildeViser>()) {
  ui->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  // At its own size: the window's size never changes the picture's.
  ui->image->SetFitMethod(widgets::PictureView::FullSize);
  connect(ui->actTilbake, &QAction::triggered, this, [this] {
    try {
      Tilbake();
    } catch (const std::exception& e) {
      ReportError(e);
    }
  });
}

TfrmMediumBildeViser::~TfrmMediumBildeViser() = default;

TfrmMediumBildeViser* TfrmMediumBildeViser::Instance() { return g_window.data(); }
widgets::PictureView* TfrmMediumBildeViser::Image() const { return ui->image; }
QAction* TfrmMediumBildeViser::TilbakeAction() const { return ui->actTilbake; }

void TfrmMediumBildeViser::VisMediumBilde(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID) {
  OXA_ASSERT(mediaFileID > 0);
  if (!g_window) g_window = new TfrmMediumBildeViser();
  TfrmMediumBildeViser* window = g_window;
  // In the main window's MDI area, restored when it was minimised.
  QMdiSubWindow* sub = ShowMDIChild(window);
  L1misc::ShowAndRestoreForm(sub ? static_cast<QWidget*>(sub) : window);
  window->Show(services, mediaFileID);
}

void TfrmMediumBildeViser::Show(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID) {
  auto wait = TOxaWaitManager::CreateWait();
  m_mediaFileID = mediaFileID;
  // Whatever keeps the picture from showing is said in the window, which stays as usable as
  // before; the caller is not troubled with it.
  try {
    OXA_ASSERT(GetImageLoader() != nullptr);
    QBuffer content;
    if (!HentMediafilTilStream(services, mediaFileID, &content)) {
      ui->image->Clear(QStringLiteral("Mediefil %1 har ikke noe bilde.").arg(mediaFileID));
      return;
    }
    ui->image->LoadFromMemory(content.data());
  } catch (const std::exception& e) {
    const QString reason = QString::fromUtf8(e.what());
    ui->image->Clear(QStringLiteral("Mediefil %1: %2").arg(mediaFileID).arg(reason));
  }
}

void TfrmMediumBildeViser::Tilbake() {
  L1misc::ShowInformation(QStringLiteral("Ikke støttet for ny type foto-applikasjon ennå."));
}

}  // namespace oxa
