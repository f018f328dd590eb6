/*
 * Shows a media file in a picture view and keeps the page field, zoom field and actions in step
 * with it. VisMediafil and the photo steps fetch the bytes through LoadMediaFile, which hands them
 * to LoadFromStream and on to the view. The view holds the picture, page and zoom, and the window
 * reads them back as properties when it refreshes its fields. Triggered actions go through Run,
 * which reports their errors, while VisMediafil lets errors reach its caller. The services are
 * shared by VisMediafil, SetMediaFiles and the photo steps, so the latest ones given are used.
 */
#include "F_ImageViewer.h"

#include "D_ImageLoader.h"
#include "ErrorRoutine.h"
#include "L1DebugWindow.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MDIChildren.h"
#include "ui_F_ImageViewer.h"
#include "widgets/PictureView.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QActionGroup>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMdiSubWindow>

namespace oxa {

namespace {
// Turns null by itself when the window is destroyed, which closing does because of
// WA_DeleteOnClose. The next GetInstance then makes a new window instead of using a dangling
// pointer.
QPointer<TfrmImageViewer> g_viewer;
}

TfrmImageViewer::TfrmImageViewer() : ui(std::make_unique<Ui::TfrmImageViewer>()) {
  ui->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  m_magnifyGroup = new QActionGroup(this);
  m_magnifyGroup->setExclusive(true);
  for (QAction* a : {ui->actNoMagnify, ui->actPopupMagnify, ui->actFloatingMag}) m_magnifyGroup->addAction(a);

  // Connects an action to a command by way of Run, so that a standard exception ends in
  // ReportError and does not escape into Qt's event handling.
  auto on = [this](QAction* action, auto command) {
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  };
  widgets::PictureView* gear = ui->Gear;
  // The factors 1.25 and 0.8 are inverses, so a step in and a step out return to the start: 100
  // becomes 125 and then 100. Levels are rounded to whole numbers: 125 becomes 156, and 156 * 0.8
  // = 124.8 becomes 125 again.
  on(ui->actZoomInn, [gear] { gear->setProperty("ZoomLevel", qRound(gear->property("ZoomLevel").toInt() * 1.25)); });
  on(ui->actZoomUt, [gear] { gear->setProperty("ZoomLevel", qRound(gear->property("ZoomLevel").toInt() * 0.8)); });
  // LoadFromStream leaves AspectRatio at 0 after a load, so fitting sets it to 1 again before it
  // chooses the method.
  on(ui->actTilpass, [gear] {
    gear->setProperty("AspectRatio", 1);
    gear->setProperty("FitMethod", widgets::PictureView::FitToWindow);
  });
  on(ui->actFullStorrelse, [gear] { gear->setProperty("FitMethod", widgets::PictureView::FullSize); });
  on(ui->actNoMagnify, [this] { SetMagnify(widgets::PictureView::MagnifyNone); });
  on(ui->actPopupMagnify, [this] { SetMagnify(widgets::PictureView::MagnifyPopup); });
  on(ui->actFloatingMag, [this] { SetMagnify(widgets::PictureView::MagnifyFloating); });
  on(ui->actPan, [this] { ShowPan(); });
  on(ui->actLagreKopi, [this] { SaveCopy(); });
  on(ui->actUtskrift, [this] { Print(); });
  on(ui->actForrigeFoto, [this] { StepPhoto(-1); });
  on(ui->actNesteFoto, [this] { StepPhoto(1); });
  on(ui->actForrigeSide, [this] { StepPage(-1); });
  on(ui->actNesteSide, [this] { StepPage(1); });
  connect(gear, &widgets::PictureView::ZoomChanged, this, [this] { UpdateZoomText(); });
  connect(gear, &widgets::PictureView::PictureChanged, this, [this] {
    UpdatePageText();
    UpdateCommands();
  });
  UpdatePageText();
  UpdateZoomText();
  UpdateCommands();
}

// Defined here because the header only forward-declares Ui::TfrmImageViewer, and unique_ptr needs
// the complete type to delete it.
TfrmImageViewer::~TfrmImageViewer() = default;

TfrmImageViewer* TfrmImageViewer::Instance() { return g_viewer.data(); }
widgets::PictureView* TfrmImageViewer::Gear() const { return ui->Gear; }
QString TfrmImageViewer::PageText() const { return ui->edSide->text(); }
QString TfrmImageViewer::ZoomText() const { return ui->edZoom->text(); }

TfrmImageViewer* TfrmImageViewer::GetInstance(bool show) {
  if (!g_viewer) g_viewer = new TfrmImageViewer();
  if (show) {
    // In the main window's MDI area (also when it was made without showing), restored when it was
    // minimised.
    QMdiSubWindow* sub = ShowMDIChild(g_viewer);
    // Without an MDI subwindow the viewer itself is shown as a window.
    L1misc::ShowAndRestoreForm(sub ? static_cast<QWidget*>(sub) : g_viewer.data());
  }
  return g_viewer;
}

void TfrmImageViewer::VisMediafil(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID) {
  // Shown before loading, so that a failure has a window to be explained in.
  TfrmImageViewer* viewer = GetInstance(true);
  OXA_ASSERT(services != nullptr);
  viewer->m_services = services;
  viewer->LoadMediaFile(mediaFileID);
}

void TfrmImageViewer::LoadMediaFile(qint64 mediaFileID) {
  OXA_ASSERT(GetImageLoader() != nullptr);
  auto stream = std::make_unique<QBuffer>();
  bool delivered = false;
  try {
    delivered = HentMediafilTilStream(m_services, mediaFileID, stream.get());
  } catch (const std::exception& e) {
    // Not the picture shown before: the view says why it shows none, and the caller hears it too.
    const auto* own = dynamic_cast<const Exception*>(&e);
    // Clear comes before the rethrow, so the previous picture is gone by the time the caller
    // handles the error. The program's own Exception gives its text as a QString; other exceptions
    // have what() read in the local 8-bit encoding.
    ui->Gear->Clear(QStringLiteral("Mediefil %1: %2")
                        .arg(mediaFileID)
                        .arg(own ? own->message() : QString::fromLocal8Bit(e.what())));
    throw;
  }
  // A false result means that no picture came although nothing was thrown. It is turned into an
  // exception here, so callers have one kind of failure to handle.
  if (!delivered) {
    const QString reason = QStringLiteral("Mediefil %1 har ikke noe bilde.").arg(mediaFileID);
    ui->Gear->Clear(reason);
    throw Exception(reason);
  }
  LoadFromStream(std::move(stream));
}

void TfrmImageViewer::LoadFromStream(std::unique_ptr<QBuffer> stream) {
  OXA_ASSERT(stream != nullptr);
  auto wait = TOxaWaitManager::CreateWait();
  widgets::PictureView* gear = ui->Gear;
  gear->setProperty("AspectRatio", 1);
  gear->setProperty("ScrollBars", true);
  DebugWindow().Print(QStringLiteral("<LoadImage>"));
  // The byte array shares the buffer's data and keeps it alive after the stream is freed. data()
  // gives the whole content whatever the read position, so the stream needs no rewinding.
  const QByteArray content = stream->data();
  stream.reset();
  try {
    gear->LoadFromMemory(content);
  } catch (...) {
    // The view says why in itself; the fields show that nothing is shown.
    UpdatePageText();
    UpdateZoomText();
    throw;
  }
  DebugWindow().Print(QStringLiteral("</LoadImage>"));
  gear->setProperty("AspectRatio", 0);
  UpdatePageText();
  UpdateZoomText();
}

// Loads nothing itself. An index outside the list, such as the initial -1, is accepted and leaves
// both photo actions disabled.
void TfrmImageViewer::SetMediaFiles(const std::shared_ptr<IOxaDBServices>& services, const QList<qint64>& mediaFileIDs,
                                    int currentIndex) {
  m_services = services;
  m_mediaFiles = mediaFileIDs;
  m_currentMediaFileIndex = currentIndex;
  UpdateCommands();
}

void TfrmImageViewer::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfrmImageViewer::UpdatePageText() {
  widgets::PictureView* gear = ui->Gear;
  const int count = gear->property("PageCount").toInt();
  // A single page gives the text "1 av 1", which PageText still returns although the field is
  // hidden.
  ui->edSide->setText(count > 0 ? QStringLiteral("%1 av %2").arg(gear->property("Page").toInt()).arg(count)
                                : QString());
  // The page field matters only where there are pages to step through.
  ui->lblSide->setVisible(count > 1);
  ui->edSide->setVisible(count > 1);
}

void TfrmImageViewer::UpdateZoomText() {
  ui->edZoom->setText(ui->Gear->HasPicture() ? QString::number(ui->Gear->property("ZoomLevel").toInt()) : QString());
}

void TfrmImageViewer::UpdateCommands() {
  widgets::PictureView* gear = ui->Gear;
  const bool picture = gear->HasPicture();
  for (QAction* a :
       {ui->actZoomInn, ui->actZoomUt, ui->actTilpass, ui->actFullStorrelse, ui->actLagreKopi, ui->actUtskrift})
    a->setEnabled(picture);
  // Pages count from 1 while photo indexes count from 0. On page 1 of 3 the previous page is off
  // and the next is on.
  const int page = gear->Page();
  const int count = gear->PageCount();
  ui->actForrigeSide->setVisible(count > 1);
  ui->actNesteSide->setVisible(count > 1);
  ui->actForrigeSide->setEnabled(page > 1);
  ui->actNesteSide->setEnabled(page < count);
  // With three photos, index 0 allows next, 1 allows both and 2 allows previous. Whether a picture
  // is showing plays no part, so the user can step on from a photo that failed to load.
  ui->actForrigeFoto->setEnabled(m_currentMediaFileIndex > 0 && m_currentMediaFileIndex < m_mediaFiles.size());
  ui->actNesteFoto->setEnabled(m_currentMediaFileIndex >= 0 && m_currentMediaFileIndex < m_mediaFiles.size() - 1);
}

void TfrmImageViewer::SetMagnify(int kind) {
  ui->Gear->setProperty("GUIWindow", widgets::PictureView::ToolMagnifier);
  ui->Gear->setProperty("MagnifyWindow", kind);
}

void TfrmImageViewer::ShowPan() {
  widgets::PictureView* gear = ui->Gear;
  // A pan window that is already open keeps its position. GUIWindow selects the tool whose
  // position and size are read, so it must be set before each group of reads. With the magnifier
  // at x 10 and 200 wide, an overlapping pan window moves to x 212.
  if (!gear->property("PanWindow").toBool()) {
    gear->setProperty("GUIWindow", widgets::PictureView::ToolMagnifier);
    const QRect magnifier(gear->property("GUIXpos").toInt(), gear->property("GUIYpos").toInt(),
                          gear->property("GUIWidth").toInt(), gear->property("GUIHeight").toInt());
    gear->setProperty("GUIWindow", widgets::PictureView::ToolPan);
    const QRect pan(gear->property("GUIXpos").toInt(), gear->property("GUIYpos").toInt(),
                    gear->property("GUIWidth").toInt(), gear->property("GUIHeight").toInt());
    // Not under the magnifier: beside it, on its right.
    if (L1misc::RectsIntersect(magnifier, pan)) gear->setProperty("GUIXpos", magnifier.x() + magnifier.width() + 2);
  }
  // Selected again because the block above may have been skipped with the magnifier still the
  // current tool, as SetMagnify leaves it.
  gear->setProperty("GUIWindow", widgets::PictureView::ToolPan);
  gear->setProperty("PanWindow", true);
}

void TfrmImageViewer::HideTools() {
  widgets::PictureView* gear = ui->Gear;
  gear->setProperty("GUIWindow", widgets::PictureView::ToolPan);
  gear->setProperty("PanWindow", false);
  gear->setProperty("GUIWindow", widgets::PictureView::ToolMagnifier);
  gear->setProperty("MagnifyWindow", widgets::PictureView::MagnifyNone);
}

void TfrmImageViewer::closeEvent(QCloseEvent* event) {
  // Done before the base handles the event, while the view still exists.
  HideTools();
  QMainWindow::closeEvent(event);
}

QString VelgFilForKopi(QWidget* parent, const QString& forslag) {
  QFileDialog dialog(parent, QStringLiteral("Lagre kopi"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("JPEG (*.jpg)"), QStringLiteral("TIF (*.tif)")});
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  // The suffix follows the type chosen, so that the copy is of the type asked for.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    // Tells the types apart by first letter, so another filter beginning with T would also get
    // tif. The default suffix is added to a name typed without one: "bilde" becomes "bilde.tif".
    dialog.setDefaultSuffix(filter.startsWith(u'T') ? QStringLiteral("tif") : QStringLiteral("jpg"));
  });
  if (!forslag.isEmpty()) dialog.selectFile(forslag);
  if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void TfrmImageViewer::SaveCopy() {
  const QString fil = VelgFilForKopi(this);
  if (fil.isEmpty()) return;
  ui->Gear->setProperty("SaveFormat", 0);
  ui->Gear->SaveImage(fil);
}

void TfrmImageViewer::Print() {
  OXA_ASSERT(ui->Gear != nullptr);
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // Checked before the QPrinter is made; Run passes the message to ReportError.
  if (info.isNull()) throw Exception(QStringLiteral("Ingen printer tilgjengelig"));
  QPrinter printer(info, QPrinter::HighResolution);
  ui->Gear->setProperty("PrintSize", 0);
  ui->Gear->PrintImage(printer);
}

void TfrmImageViewer::StepPhoto(int delta) {
  const int index = m_currentMediaFileIndex + delta;
  if (index < 0)
    RaiseInternalError(QStringLiteral("Negativ fCurrentMediaFileIndex"), QStringLiteral("TfrmImageViewer"));
  if (index >= m_mediaFiles.size())
    RaiseInternalError(QStringLiteral("For stor fCurrentMediaFileIndex"), QStringLiteral("TfrmImageViewer"));
  // Stored before loading, so a photo that fails still becomes the current one and the next step
  // goes past it. The range checks come first because at() needs a valid index: from index 2 of
  // three photos, a step of 1 gives 3 and is refused.
  m_currentMediaFileIndex = index;
  UpdateCommands();
  LoadMediaFile(m_mediaFiles.at(index));
}

void TfrmImageViewer::StepPage(int delta) {
  widgets::PictureView* gear = ui->Gear;
  // The current page is read from the view, which holds the number; the window keeps no copy that
  // could drift from it.
  gear->setProperty("Page", gear->property("Page").toInt() + delta);
  UpdatePageText();
}

}  // namespace oxa
