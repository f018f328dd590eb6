/*
 * Shows one picture at a time in an image view, taken from a media file id, a database row or a
 * file on disk, and keeps the zoom box in step with the view. Each way in sets up the filters,
 * drops the old media file id, chooses the fit, loads and ends in AfterLoad. Init must run before
 * a picture is loaded from the database, because it supplies the session; ShowFile does not need
 * it. Failed loads throw to the caller, while errors in save, print and stepping from the buttons
 * are reported by Guarded.
 */
#include "Fra_ImageEnSingleImage.h"

#include "D_ImageLoader.h"
#include "F_ImageViewer.h"
#include "ErrorRoutine.h"
#include "Exception.h"
#include "L1DebugWindow.h"
#include "L1misc.h"
#include "OXA_DOABasis.h"
#include "OXA_ImageEnView.h"
#include "OXA_OracleOrdImage.h"
#include "OxaImageEnExt.h"
#include "Oxa_ImageEn_Oracle.h"
#include "ui_Fra_ImageEnSingleImage.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

namespace oxa {

namespace {
const QString kMediaFileTable = QStringLiteral("OXA_FELLES.MEDIA_FIL");
const QString kMediaFileKey = QStringLiteral("MEDIAFIL_ID");
const QString kMediaFileImage = QStringLiteral("BILDE");
// A fit method the view does not know: loading keeps the zoom as it is.
constexpr int KeepZoom = -1;
}  // namespace

template <class F>
void TframeImageEnSingleImage::Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

TframeImageEnSingleImage::TframeImageEnSingleImage(QWidget* parent)
    : TOxaObjectViewerFrame(parent, QStringLiteral("frameImageEnSingleImage")),
      ui(std::make_unique<Ui::TframeImageEnSingleImage>()) {
  ui->setupUi(this);
  // The keys work wherever the focus is in the frame, the view included.
  addActions(ui->tbVerktoy->actions());
  // The view gets its filter now, but the filter box stays empty until EnsureFilters runs at the
  // first load.
  ui->Viewer->SetFilter(TResampleFilter::FastLinear);
  ui->Viewer->SetDelayedZoomFilter(ui->actForsinkelse->isChecked());
  // Owned by the frame as its QObject parent, so it is not deleted by hand.
  m_ext = new TOxaImageEnExt(this);

  connect(ui->actZoomInn, &QAction::triggered, this, [this] {
    ui->Viewer->StepZoomIn();
    WriteZoom();
  });
  connect(ui->actZoomUt, &QAction::triggered, this, [this] {
    ui->Viewer->StepZoomOut();
    WriteZoom();
  });
  connect(ui->actTilpass, &QAction::triggered, this, [this] {
    ui->Viewer->SetFitMethod(widgets::PictureView::FitToWindow);
    WriteZoom();
  });
  connect(ui->actLagreKopi, &QAction::triggered, this, [this] { Guarded([this] { SaveCopy(); }); });
  connect(ui->actSkrivUt, &QAction::triggered, this, [this] { Guarded([this] { PrintPreview(); }); });
  connect(ui->actForsinkelse, &QAction::toggled, this, [this](bool on) { ui->Viewer->SetDelayedZoomFilter(on); });
  connect(ui->actForrige, &QAction::triggered, this, [this] { Guarded([this] { Step(false); }); });
  connect(ui->actNeste, &QAction::triggered, this, [this] { Guarded([this] { Step(true); }); });
  // The two mouse tools exclude each other, as radio buttons.
  connect(ui->actFlytt, &QAction::triggered, this, [this] {
    // A click on the tool already chosen would switch it off, so it is checked again here.
    // setChecked does not emit triggered, so the two handlers do not call each other.
    ui->actFlytt->setChecked(true);
    ui->actZoomVerktoy->setChecked(false);
    ui->Viewer->SetMouseTool(TImageEnView::mtScroll);
  });
  connect(ui->actZoomVerktoy, &QAction::triggered, this, [this] {
    ui->actZoomVerktoy->setChecked(true);
    ui->actFlytt->setChecked(false);
    ui->Viewer->SetMouseTool(TImageEnView::mtZoom);
  });
  connect(ui->actLupe, &QAction::toggled, this, [this](bool on) {
    m_ext->SetImageEnView(ui->Viewer);
    m_ext->SetMagnifier(on ? TOxaImageEnExt::mtPopup : TOxaImageEnExt::mtNone);
  });
  // Unchecking emits toggled, which sets the magnifier to mtNone. If the action is already
  // unchecked nothing is emitted, so this cannot go round in a loop.
  connect(m_ext, &TOxaImageEnExt::MagnifierClosed, this, [this] { ui->actLupe->setChecked(false); });

  // activated comes from the user's choice only, so the text that WriteZoom puts in the box does
  // not come back here as a command.
  connect(ui->cbZoom, &QComboBox::activated, this, [this] { ZoomFromBox(); });
  connect(ui->cbZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomFromBox(); });
  connect(ui->cbFilter, &QComboBox::textActivated, this, [this](const QString& name) { ChooseFilter(name); });
  connect(ui->Viewer, &TImageEnView::ViewChanged, this, [this] { WriteZoom(); });
}

TframeImageEnSingleImage::~TframeImageEnSingleImage() = default;

TImageEnView* TframeImageEnSingleImage::Viewer() const { return ui->Viewer; }
QComboBox* TframeImageEnSingleImage::ZoomBox() const { return ui->cbZoom; }
QComboBox* TframeImageEnSingleImage::FilterBox() const { return ui->cbFilter; }

void TframeImageEnSingleImage::Init(std::shared_ptr<IOxaDBServices> services,
                                    std::shared_ptr<IOXAObjectViewerBrowser> browser) {
  OXA_ASSERT(browser != nullptr);
  m_browser = browser;
  // The base steps through the browser for previous and next.
  SetBrowser(browser);
  m_services = services ? services : browser->GetDBServices();
  OXA_ASSERT(m_services != nullptr);
  // Made once and reused for every ViewObject call; ShowImageColumnRow makes its own for each
  // call.
  m_mediaFiles = CreateOracleOrdImage(m_services, kMediaFileTable, kMediaFileKey, kMediaFileImage);
  // Triggered rather than just checked, so that the handler runs and the view's mouse tool agrees
  // with the buttons from the start.
  ui->actFlytt->trigger();
}

std::shared_ptr<IOxaDBServices> TframeImageEnSingleImage::GetDBServices() { return m_services; }

std::shared_ptr<IOXAObjectViewerBrowser> TframeImageEnSingleImage::GetBrowser() {
  // Asking before Init is a programming error here, whereas GetDBServices then returns null.
  OXA_ASSERT(m_browser != nullptr);
  return m_browser;
}

void TframeImageEnSingleImage::EnsureFilters() {
  // A filled box means the setup is done. Returning here keeps the filter the user has chosen
  // since.
  if (ui->cbFilter->count() > 0) return;
  ui->cbFilter->addItems(ResampleFilterNames());
  const int fast = ui->cbFilter->findText(QStringLiteral("FastLinear"));
  OXA_ASSERT(fast >= 0);
  ui->cbFilter->setCurrentIndex(fast);
  // Set directly because setCurrentIndex does not emit textActivated, so ChooseFilter is not
  // called.
  ui->Viewer->SetFilter(TResampleFilter::FastLinear);
  ui->Viewer->SetDelayedZoomFilter(ui->actForsinkelse->isChecked());
  // The first picture after the filters are set up is fitted.
  m_fitNext = true;
}

void TframeImageEnSingleImage::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  auto wait = TOxaWaitManager::CreateWait();
  EnsureFilters();
  ui->Viewer->Clear();
  // Cleared before anything below can throw, so a failed load never leaves the id of the previous
  // picture.
  m_mediaFile = 0;
  // The empty view is painted before the load, without running the event loop: a "Neste" pressed
  // meanwhile waits until this picture is shown instead of starting a load inside this one.
  ui->Viewer->repaint();
  if (key.trimmed() == u"0") return;
  bool ok = false;
  const qint64 id = key.trimmed().toLongLong(&ok);
  // " 1234 " is accepted as 1234, while an empty key, "12a" and "-5" raise. The view is already
  // empty by then.
  if (!ok || id <= 0) throw Exception(QStringLiteral("Ugyldig mediefil: %1").arg(key));
  OXA_ASSERT(m_mediaFiles != nullptr);
  // Read where the picture lies: a picture that names a file on the server through that file, one
  // stored in the database through its content.
  LoadFromImageColumn(m_mediaFiles.get(), id, !ErBlobKilde(m_services, id));
  // A row without a picture raises nothing; the view is then empty and the id stays 0.
  m_mediaFile = ui->Viewer->HasPicture() ? id : 0;
}

void TframeImageEnSingleImage::ShowImageColumnRow(const QString& table, const QString& keyColumn,
                                                  const QString& imageColumn, qint64 key) {
  OXA_ASSERT(m_services != nullptr);
  auto wait = TOxaWaitManager::CreateWait();
  EnsureFilters();
  ui->Viewer->Clear();
  // Stays 0 after the load too, since the key belongs to the given table and is not a media file
  // id.
  m_mediaFile = 0;
  const auto column = CreateOracleOrdImage(m_services, table, keyColumn, imageColumn);
  LoadFromImageColumn(column.get(), key, OrdImageLiesInFile(m_services, table, keyColumn, imageColumn, key));
}

void TframeImageEnSingleImage::LoadFromImageColumn(IOxaOracleOrdImage* image, qint64 key, bool liesInFile) {
  // Set for every load, because the media file object is reused and would otherwise keep the
  // choice made for the previous picture.
  image->SetUseBFile(liesInFile);
  PrepareFit();
  try {
    LoadOrdImageIntoImageEnIOAs(ui->Viewer, image, key, ioUnknown);
  } catch (...) {
    // Removes whatever a broken load left in the view before the error goes on. m_fitNext is
    // untouched, so if this was to be the first picture, the next one is fitted instead.
    ui->Viewer->Clear();
    throw;
  }
  AfterLoad();
}

void TframeImageEnSingleImage::ShowFile(const QString& fileName) {
  auto wait = TOxaWaitManager::CreateWait();
  EnsureFilters();
  m_mediaFile = 0;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    // The old picture goes even though nothing replaces it, so the view does not show a picture
    // other than the one asked for.
    ui->Viewer->Clear();
    throw Exception(QStringLiteral("Kan ikke åpne fila %1: %2").arg(fileName, file.errorString()));
  }
  PrepareFit();
  LoadLOBIntoImageEnIO(ui->Viewer, ioUnknown, &file);
  AfterLoad();
}

// Call it after EnsureFilters, which may set m_fitNext, and before the load, which uses the
// method. Setting it each time also replaces a FitToWindow left by the first picture or by the fit
// button.
void TframeImageEnSingleImage::PrepareFit() {
  // The first picture is fitted as it loads; later pictures keep the zoom the user chose.
  ui->Viewer->SetFitMethod(m_fitNext ? widgets::PictureView::FitToWindow : KeepZoom);
}

void TframeImageEnSingleImage::AfterLoad() {
  // An empty result does not use up the first fit; m_fitNext waits for a real picture.
  if (!ui->Viewer->HasPicture()) return;
  m_fitNext = false;
  WriteZoom();
  // Paints at once instead of waiting for the event loop, so each picture is seen even when the
  // user steps quickly.
  ui->Viewer->repaint();
}

void TframeImageEnSingleImage::ClearObject(bool) {
  // m_fitNext is left alone, so a picture shown after this still keeps the user's zoom.
  ui->Viewer->Clear();
  m_mediaFile = 0;
}

void TframeImageEnSingleImage::ParentWindowClosing(TCloseAction&) {
  TL1TraceScope trace(QStringLiteral("TframeImageEnSingleImage.ParentWindowClosing"));
  // The magnifier is switched off while its view is still in place. The view is then detached, so
  // the frame's destruction does not delete it, and goes when the event loop next handles deferred
  // deletes. ui->Viewer is not reset, so nothing that uses the view may be called on the frame
  // afterwards.
  m_ext->SetMagnifier(TOxaImageEnExt::mtNone);
  ui->Viewer->setParent(nullptr);
  ui->Viewer->deleteLater();
}

// Writes a bare number without a percent sign, a form ZoomFromBox also reads.
void TframeImageEnSingleImage::WriteZoom() { ui->cbZoom->setEditText(QString::number(ui->Viewer->ZoomLevel())); }

void TframeImageEnSingleImage::ZoomFromBox() {
  // The leading digits after leading blanks; a text without any changes nothing.
  static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
  // "150%" gives 150, " 75 %" gives 75 and "12,5" gives 12; "abc" leaves the zoom alone.
  const QRegularExpressionMatch m = digits.match(ui->cbZoom->currentText());
  if (!m.hasMatch()) return;
  ui->Viewer->SetZoomLevel(m.captured(1).toInt());
  ui->Viewer->setFocus();
  // Shows the level the view actually took, which may differ from the number typed, and tidies the
  // text.
  WriteZoom();
}

void TframeImageEnSingleImage::ChooseFilter(const QString& name) {
  TResampleFilter filter;
  // An unknown name keeps the current filter. The local variable has no value of its own, so it is
  // used only when the lookup succeeds.
  if (ResampleFilterByName(name, filter)) ui->Viewer->SetFilter(filter);
}

void TframeImageEnSingleImage::SaveCopy() {
  if (!ui->Viewer->HasPicture()) throw Exception(QStringLiteral("Det er ikke noe bilde å lagre."));
  const QString fil = VelgFilForKopi(this, QStringLiteral("uten tittel"));
  // An empty name saves nothing and raises no error.
  if (!fil.isEmpty()) ui->Viewer->SaveImage(fil);
}

void TframeImageEnSingleImage::PrintPreview() {
  if (!ui->Viewer->HasPicture()) throw Exception(QStringLiteral("Det er ikke noe bilde å skrive ut."));
  // Declared before the dialog, which holds a pointer to it, so that it is destroyed last.
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, this);
  // The preview asks for its pages again when, for example, the paper or orientation changes, so
  // this can run several times for one dialog.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { ui->Viewer->PrintImage(*p); });
  ExecModalDialog(dialog);
}

void TframeImageEnSingleImage::Step(bool forward) {
  // False means there was nowhere to go, such as the end of the list. That earns a beep, not an
  // error message.
  const bool moved = forward ? NextObject() : PreviousObject();
  if (!moved) QApplication::beep();
}

}  // namespace oxa
