/*
 * Shows one picture in a scroll area, with zoom, fit to window, paging, a loupe and a small pan
 * window, and saves or prints the decoded page. Loading keeps the encoded bytes and decodes one
 * page from them; a change of page decodes again from the same bytes. The zoom in percent and the
 * two scroll bar values decide where the picture lies, and painting, mouse handling and both tool
 * windows work that out through the same two mappings. A change of zoom or picture must therefore
 * drop the scaled copy and set the scroll ranges before any scroll value. Failed loads leave an
 * empty view showing the reason, and also throw.
 */
#include "widgets/PictureView.h"

#include "Exception.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace oxa::widgets {

namespace {

constexpr int ToolMargin = 8;
constexpr int MagnifierSide = 180;
constexpr int PanSide = 160;
// Zoom is in percent, and ToPicture divides by it, so it must stay above zero.
constexpr int MinZoom = 1;
// Beyond this a screen of the picture is a few pixels, and the scaled size overflows.
constexpr int MaxZoom = 6400;

}  // namespace

QString PictureReadError(const QImageReader& reader) {
  // A picture over the reader's allocation limit is refused before it is decoded, as invalid
  // data: the user is told its size instead of that it is damaged.
  const QSize size = reader.size();
  // The allocation limit is in megabytes, and 0 means no limit. The need is reckoned at four bytes
  // a pixel in 64 bits, so large sides do not overflow: with a limit of 256, or 268435456 bytes, a
  // picture of 10000 x 8000 needs 320000000 and is reported as too large.
  const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
  if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
    return QStringLiteral("Bildet er for stort til å leses: %1 x %2 bildepunkter.")
        .arg(size.width())
        .arg(size.height());
  switch (reader.error()) {
    case QImageReader::UnsupportedFormatError: return QStringLiteral("Bildet har et format programmet ikke kan lese.");
    case QImageReader::InvalidDataError: return QStringLiteral("Bildet er skadet eller ufullstendig.");
    default: return QStringLiteral("Bildet kunne ikke leses (%1).").arg(reader.errorString());
  }
}

// ---- The magnifier ----------------------------------------------------------------------------------

PictureMagnifier::PictureMagnifier(PictureView* view) : QFrame(view->viewport()), m_view(view) {
  setObjectName(QStringLiteral("PictureMagnifier"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(2);
  setGeometry(ToolMargin, ToolMargin, MagnifierSide, MagnifierSide);
  // The loupe shows what lies under the mouse; it must not take the mouse from the view.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

void PictureMagnifier::SetCentre(const QPointF& picturePoint) {
  m_centre = picturePoint;
  update();
}

void PictureMagnifier::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(contentsRect(), palette().color(QPalette::Dark));
  const QImage& image = m_view->Picture();
  if (!image.isNull()) {
    // Widget pixels per picture pixel, so the loupe enlarges relative to the view's current zoom.
    // At a scale of 2, an inner width of 176 shows 88 picture pixels.
    const double scale = m_view->ZoomLevel() / 100.0 * PictureView::MagnifierFactor;
    const QRectF inner = contentsRect();
    const QSizeF sourceSize(inner.width() / scale, inner.height() / scale);
    // Near an edge this reaches outside the picture; the dark fill stays visible there.
    const QRectF source(m_centre - QPointF(sourceSize.width() / 2, sourceSize.height() / 2), sourceSize);
    p.setClipRect(inner);
    // Smoothing is used only when the picture is shrunk; enlarged, its pixels stay sharp squares.
    p.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
    p.drawImage(inner, image, source);
  }
  // The frame is drawn by QFrame with a painter of its own, and a widget can have only one active
  // painter at a time.
  p.end();
  QFrame::paintEvent(event);
}

// ---- The pan window ---------------------------------------------------------------------------------

PicturePanWindow::PicturePanWindow(PictureView* view) : QFrame(view->viewport()), m_view(view) {
  setObjectName(QStringLiteral("PicturePanWindow"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setGeometry(ToolMargin, ToolMargin, PanSide, PanSide);
  setCursor(Qt::PointingHandCursor);
  hide();
}

// Where the whole picture lies in the pan window: as large as fits with its proportions kept, and
// centred. A picture of 4000 x 2000 in an inner area of 154 x 154 becomes 154 x 77, placed 38
// pixels down.
QRect PicturePanWindow::PictureArea() const {
  const QImage& image = m_view->Picture();
  const QRect inner = contentsRect().adjusted(2, 2, -2, -2);
  if (image.isNull()) return inner;
  QSize s = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
  // A very long, narrow picture can scale to a side of zero, and CentreViewAt divides by the
  // width.
  s = s.expandedTo(QSize(1, 1));
  return QRect(inner.left() + (inner.width() - s.width()) / 2, inner.top() + (inner.height() - s.height()) / 2,
               s.width(), s.height());
}

QRect PicturePanWindow::VisibleFrame() const {
  const QImage& image = m_view->Picture();
  if (image.isNull()) return {};
  const QRect area = PictureArea();
  // The viewport's rectangle in picture pixels, then in the pan window's.
  const QPointF topLeft = m_view->ToPicture(QPointF(0, 0));
  const QPointF bottomRight = m_view->ToPicture(QPointF(m_view->viewport()->width(), m_view->viewport()->height()));
  // One factor serves both directions, because PictureArea keeps the picture's proportions.
  const double f = double(area.width()) / image.width();
  QRectF r(area.left() + topLeft.x() * f, area.top() + topLeft.y() * f, (bottomRight.x() - topLeft.x()) * f,
           (bottomRight.y() - topLeft.y()) * f);
  // Where the picture is smaller than the viewport, ToPicture gives points outside it; the cut
  // keeps the frame on the small picture.
  return r.toRect().intersected(area);
}

void PicturePanWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(contentsRect(), palette().color(QPalette::Window));
  const QImage& image = m_view->Picture();
  if (!image.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureArea(), image);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(VisibleFrame().adjusted(1, 1, -1, -1));
  }
  p.end();
  QFrame::paintEvent(event);
}

// Turns a point in the pan window into a picture point, then into scroll values that put it in the
// middle of the viewport. With a picture 4000 wide shown 154 wide, a click 77 from its left is
// picture x 2000; at 50 percent that is 1000, and a viewport of 800 scrolls to 600. The scroll
// bars hold the values within their ranges, so clicks near or outside an edge need no check.
void PicturePanWindow::CentreViewAt(const QPoint& pos) {
  const QImage& image = m_view->Picture();
  if (image.isNull()) return;
  const QRect area = PictureArea();
  const double zoom = m_view->ZoomLevel() / 100.0;
  const double f = double(image.width()) / area.width();
  const QPointF picturePoint((pos.x() - area.left()) * f, (pos.y() - area.top()) * f);
  m_view->horizontalScrollBar()->setValue(int(picturePoint.x() * zoom - m_view->viewport()->width() / 2.0));
  m_view->verticalScrollBar()->setValue(int(picturePoint.y() * zoom - m_view->viewport()->height() / 2.0));
}

void PicturePanWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) CentreViewAt(event->position().toPoint());
}

void PicturePanWindow::mouseMoveEvent(QMouseEvent* event) {
  // A move event carries no button of its own; the buttons held down are in buttons().
  if (event->buttons() & Qt::LeftButton) CentreViewAt(event->position().toPoint());
}

// ---- The view -----------------------------------------------------------------------------------------

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("PictureView"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, and the floating loupe has to
  // follow the mouse without one.
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  // Both tools are children of the viewport, which deletes them. ToolsChanged uses them without a
  // null check, so they must exist for the view's whole life.
  m_magnifier = new PictureMagnifier(this);
  m_pan = new PicturePanWindow(this);
}

PictureView::~PictureView() = default;

// Empties the view and keeps the reason, which paintEvent shows in the picture's place. The zoom
// and the fit method are left for the next picture. The signal comes last, when the state is
// already the empty one.
void PictureView::Clear(const QString& reason) {
  m_content.clear();
  m_format.clear();
  m_image = QImage();
  m_scaled = QImage();
  m_page = 1;
  m_pageCount = 0;
  m_error = reason;
  UpdateScrollBars();
  ToolsChanged();
  viewport()->update();
  Q_EMIT PictureChanged();
}

void PictureView::LoadImage(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString reason = QStringLiteral("Kan ikke åpne fila %1: %2").arg(fileName, file.errorString());
    Clear(reason);
    throw Exception(reason);
  }
  const QByteArray content = file.readAll();
  LoadFromMemory(content);
  // Set after the load, because LoadFromMemory clears the name; a load that throws leaves it
  // empty.
  m_fileName = fileName;
}

void PictureView::LoadFromMemory(const QByteArray& content) {
  // A page asked for before loading counts for this load only, and is used up even if the load
  // fails. Zero or less means the first page.
  const int page = m_pendingPage > 0 ? m_pendingPage : 1;
  m_pendingPage = 0;
  m_fileName.clear();
  if (content.isEmpty()) {
    const QString reason = QStringLiteral("Bildet har ikke noe innhold.");
    Clear(reason);
    throw Exception(reason);
  }
  m_content = content;
  try {
    Decode(page);
  } catch (const Exception& e) {
    // The view shows the reason and the caller gets the exception as well.
    Clear(e.message());
    throw;
  }
  // A zoom chosen by hand for the previous picture ends the fitting only until the next load. With
  // the other fit methods the new picture keeps the current zoom.
  m_fitting = m_fitMethod == FitToWindow;
  if (m_fitting) ApplyFit();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

// Reads one page into locals and changes the picture fields only once the read has succeeded. A
// failed change of page thus leaves the former page on show, while a failed load is cleared by
// LoadFromMemory.
void PictureView::Decode(int page) {
  QBuffer buffer(&m_content);
  buffer.open(QIODevice::ReadOnly);
  // By what the bytes are, never by a name: a media file's name says nothing of its content.
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Turns the picture as the orientation stored in the file says, so the sizes used from here on
  // are those of the turned picture.
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  if (format.isEmpty()) throw Exception(QStringLiteral("Bildet har et format programmet ikke kan lese."));
  // The reader gives 0 where a format cannot tell its count, which is taken as one page. The
  // wanted page is held within the count: page 7 of 3 becomes 3.
  const int count = std::max(1, reader.imageCount());
  const int wanted = std::clamp(page, 1, count);
  // The reader counts from zero. The first page is read without a jump, since many formats support
  // none and would fail here.
  if (wanted > 1 && !reader.jumpToImage(wanted - 1))
    throw Exception(QStringLiteral("Side %1 av %2 kunne ikke leses.").arg(wanted).arg(count));
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw Exception(PictureReadError(reader));
  m_format = format;
  m_image = std::move(image);
  m_pageCount = count;
  m_page = wanted;
  m_error.clear();
  // The scaled copy belongs to the former picture; paintEvent makes a new one when it needs it.
  m_scaled = QImage();
  UpdateScrollBars();
  ToolsChanged();
  viewport()->update();
  Q_EMIT PictureChanged();
}

void PictureView::SetPage(int page) {
  if (m_content.isEmpty()) {
    // Set before loading: the page the next load shows.
    m_pendingPage = page;
    return;
  }
  if (page == m_page) return;
  Decode(page);
  // Pages can differ in size, so the fit is worked out for each one.
  if (m_fitting) ApplyFit();
}

// The picture's size at the current zoom, rounded and at least one pixel each way: 1235 pixels at
// 50 percent become 618. Without a picture the size is invalid, with negative sides, which
// UpdateScrollBars turns into empty ranges.
QSize PictureView::ScaledSize() const {
  if (m_image.isNull()) return {};
  const double f = m_zoom / 100.0;
  return QSize(std::max(1, int(std::lround(m_image.width() * f))), std::max(1, int(std::lround(m_image.height() * f))));
}

void PictureView::SetZoomLevel(int percent) {
  percent = std::clamp(percent, MinZoom, MaxZoom);
  // Any zoom set through here ends the fitting, even one equal to the current zoom. ApplyFit
  // therefore sets the flag again after its call.
  m_fitting = false;
  if (percent == m_zoom) return;
  // Keep the middle of what is shown in the middle.
  const QPointF middle = ToPicture(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
  // The middle must be taken before this, since ToPicture uses the old zoom, and the ranges must
  // be set before the scroll values, or these would be cut to the old ranges. From 100 to 200
  // percent with a viewport of 800 scrolled to 600, the middle is picture x 1000, and the new
  // value is 2000 - 400 = 1600.
  m_zoom = percent;
  m_scaled = QImage();
  UpdateScrollBars();
  horizontalScrollBar()->setValue(int(middle.x() * m_zoom / 100.0 - viewport()->width() / 2.0));
  verticalScrollBar()->setValue(int(middle.y() * m_zoom / 100.0 - viewport()->height() / 2.0));
  ToolsChanged();
  viewport()->update();
  Q_EMIT ZoomChanged(m_zoom);
}

// The two factors are each other's inverse, so a step in and a step out lead back: 100, 125, 100.
void PictureView::ZoomIn() { SetZoomLevel(int(std::lround(m_zoom * 1.25))); }
void PictureView::ZoomOut() { SetZoomLevel(int(std::lround(m_zoom * 0.8))); }

void PictureView::SetFitMethod(int method) {
  m_fitMethod = method;
  if (method == FitToWindow) {
    ApplyFit();
    // ApplyFit returns early when there is no picture, without touching the flag.
    m_fitting = true;
  } else if (method == FullSize) {
    SetZoomLevel(100);
  }
}

void PictureView::ApplyFit() {
  if (m_image.isNull()) return;
  // The size the viewport has with no scroll bars shown, so the fit does not depend on whether
  // bars happen to be visible now.
  const QSize area = maximumViewportSize();
  const double f = std::min(double(area.width()) / m_image.width(), double(area.height()) / m_image.height());
  // Rounded down so the picture stays inside: 3000 x 2000 in 1000 x 800 gives 33 percent and a
  // width of 990, while 34 would give 1020 and need a scroll bar. Small pictures are enlarged by
  // the same rule.
  SetZoomLevel(std::max(MinZoom, int(std::floor(f * 100.0))));
  m_fitting = true;
}

// Only hides or shows the bars. Their ranges and values stay in use, so dragging and the pan
// window still move the picture when they are off.
void PictureView::SetScrollBars(bool on) {
  m_scrollBars = on;
  const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

void PictureView::UpdateScrollBars() {
  const QSize s = ScaledSize();
  const QSize v = viewport()->size();
  horizontalScrollBar()->setPageStep(v.width());
  verticalScrollBar()->setPageStep(v.height());
  horizontalScrollBar()->setSingleStep(std::max(1, v.width() / 20));
  verticalScrollBar()->setSingleStep(std::max(1, v.height() / 20));
  // A direction in which the picture fits gets the range 0 to 0, and PictureRect centres it there.
  horizontalScrollBar()->setRange(0, std::max(0, s.width() - v.width()));
  verticalScrollBar()->setRange(0, std::max(0, s.height() - v.height()));
}

// The scaled picture's rectangle in viewport coordinates, which painting and ToPicture both build
// on. The halving is in whole numbers, so the picture starts on a whole pixel: 300 wide in 801
// starts at 250.
QRectF PictureView::PictureRect() const {
  const QSize s = ScaledSize();
  const QSize v = viewport()->size();
  // Smaller than the window: in its middle; larger: where the scroll bars say.
  const double x = s.width() < v.width() ? (v.width() - s.width()) / 2 : -horizontalScrollBar()->value();
  const double y = s.height() < v.height() ? (v.height() - s.height()) / 2 : -verticalScrollBar()->value();
  return QRectF(x, y, s.width(), s.height());
}

// The inverse of PictureRect's placing. At 200 percent, scrolled to 600, viewport x 50 is picture
// x (50 + 600) / 2 = 325. Points beside the picture are not held to its edges, so callers can get
// negative or too large values.
QPointF PictureView::ToPicture(const QPointF& viewportPoint) const {
  const QRectF r = PictureRect();
  const double f = 100.0 / m_zoom;
  return QPointF((viewportPoint.x() - r.left()) * f, (viewportPoint.y() - r.top()) * f);
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  if (m_image.isNull()) {
    if (!m_error.isEmpty()) {
      p.setPen(palette().color(QPalette::BrightText));
      p.drawText(viewport()->rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                 QStringLiteral("Bildet kan ikke vises.\n\n") + m_error);
    }
    return;
  }
  const QRectF target = PictureRect();
  // Only the part of the picture the paint asks for is drawn: a large picture costs no more to
  // show than a small one.
  const QRectF visible = QRectF(event->rect()).intersected(target);
  if (visible.isEmpty()) return;
  if (m_zoom == 100) {
    // At full size the source rectangle is the visible part moved to the picture's own origin, and
    // pixels are copied one to one.
    p.drawImage(visible.topLeft(), m_image, visible.translated(-target.topLeft()));
  } else if (m_zoom < 100) {
    // Scaled once per zoom, smoothly, rather than sampled at every paint.
    if (m_scaled.isNull())
      m_scaled = m_image.scaled(target.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The source rectangle is in the scaled copy's pixels, so the copy must have exactly the
    // target's size. That is why each change of zoom or picture drops it.
    p.drawImage(visible.topLeft(), m_scaled, visible.translated(-target.topLeft()));
  } else {
    // No scaled copy is kept when enlarging, as it could be enormous: 1000 x 1000 at 6400 percent
    // would be 64000 x 64000 pixels. The clip confines the drawing to the part asked for.
    p.setClipRect(visible);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
  }
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (m_fitting && !m_image.isNull()) ApplyFit();
  // Needed after ApplyFit too: SetZoomLevel returns early when the percentage is unchanged, but
  // the viewport's size has still changed.
  UpdateScrollBars();
  ToolsChanged();
}

// The distances are not used, since painting places the picture from the scroll bars' values.
// Moving the viewport's contents with QWidget::scroll would carry the tool windows along, as they
// are its children.
void PictureView::scrollContentsBy(int, int) {
  viewport()->update();
  ToolsChanged();
}

// The pan window's frame and the loupe's scale follow the view's scrolling and zoom, so whatever
// changes these calls here.
void PictureView::ToolsChanged() {
  if (m_pan->isVisible()) m_pan->update();
  if (m_magnifier->isVisible()) m_magnifier->update();
}

void PictureView::SetMagnifyWindow(int kind) {
  // Values outside the known kinds become the nearest one. The floating loupe shows at once, on
  // the picture's middle until the mouse moves; the popup one stays hidden until a press.
  m_magnifyKind = std::clamp(kind, int(MagnifyNone), int(MagnifyFloating));
  if (m_magnifyKind == MagnifyFloating) {
    m_magnifier->SetCentre(QPointF(m_image.width() / 2.0, m_image.height() / 2.0));
    m_magnifier->show();
    m_magnifier->raise();
  } else {
    m_magnifier->hide();
  }
  viewport()->setCursor(m_magnifyKind == MagnifyNone ? Qt::OpenHandCursor : Qt::CrossCursor);
}

bool PictureView::PanWindow() const { return m_pan->isVisible(); }

void PictureView::SetPanWindow(bool shown) {
  m_pan->setVisible(shown);
  if (shown) m_pan->raise();
}

// The tool window the position and size calls below act on: the pan window when chosen, otherwise
// the loupe.
QWidget* PictureView::AddressedTool() const {
  return m_guiWindow == ToolPan ? static_cast<QWidget*>(m_pan) : static_cast<QWidget*>(m_magnifier);
}

// The tool windows' positions are 16-bit values, as the window code reads them.
int PictureView::GUIXpos() const { return qint16(AddressedTool()->x()); }
int PictureView::GUIYpos() const { return qint16(AddressedTool()->y()); }
int PictureView::GUIWidth() const { return qint16(AddressedTool()->width()); }
int PictureView::GUIHeight() const { return qint16(AddressedTool()->height()); }
// The value wraps to 16 bits, so 40000 moves the window to -25536; the other coordinate is kept.
void PictureView::SetGUIXpos(int x) { AddressedTool()->move(qint16(x), AddressedTool()->y()); }
void PictureView::SetGUIYpos(int y) { AddressedTool()->move(AddressedTool()->x(), qint16(y)); }

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_image.isNull()) return QAbstractScrollArea::mousePressEvent(event);
  if (m_magnifyKind == MagnifyPopup) {
    // The loupe stands over the point pressed, as long as the button is held.
    const QPoint at = event->position().toPoint();
    // Centred on the mouse: a loupe of 180 x 180 pressed at (200, 150) goes to (110, 60). It lets
    // mouse events through, so the view still gets the moves and the release.
    m_magnifier->move(at - QPoint(m_magnifier->width() / 2, m_magnifier->height() / 2));
    m_magnifier->SetCentre(ToPicture(event->position()));
    m_magnifier->show();
    m_magnifier->raise();
  } else if (m_magnifyKind == MagnifyNone) {
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    // Moves are reckoned from where the drag began, not from the last event, so a pull beyond the
    // edge adds up no error. From scroll value 600, a mouse 50 to the right gives 550.
    m_dragScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // For the popup kind, a visible loupe is the sign that the button is held.
  if (m_magnifyKind == MagnifyPopup && m_magnifier->isVisible()) {
    m_magnifier->move(at - QPoint(m_magnifier->width() / 2, m_magnifier->height() / 2));
    m_magnifier->SetCentre(ToPicture(event->position()));
  } else if (m_magnifyKind == MagnifyFloating) {
    m_magnifier->SetCentre(ToPicture(event->position()));
  } else if (m_dragging) {
    const QPoint d = at - m_dragStart;
    horizontalScrollBar()->setValue(m_dragScroll.x() - d.x());
    verticalScrollBar()->setValue(m_dragScroll.y() - d.y());
  }
  event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    if (m_magnifyKind == MagnifyPopup) m_magnifier->hide();
    if (m_dragging) {
      m_dragging = false;
      // A drag starts only with no magnifier chosen, so the open hand is the right cursor to
      // return to.
      viewport()->setCursor(Qt::OpenHandCursor);
    }
  }
  event->accept();
}

void PictureView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus: ZoomIn(); return;
    case Qt::Key_Minus: ZoomOut(); return;
    // Other keys go to the scroll area, which scrolls with the arrow and page keys.
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

// Writes the page now decoded, at its full size whatever the zoom, encoded anew. The suffix picks
// the format: tif and tiff give TIFF, anything else gives JPEG.
void PictureView::SaveImage(const QString& fileName) {
  if (m_image.isNull()) throw Exception(QStringLiteral("Det er ikke noe bilde å lagre."));
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  const QByteArray format = (suffix == u"tif" || suffix == u"tiff") ? QByteArrayLiteral("tiff")
                                                                    : QByteArrayLiteral("jpeg");
  // Writes to a temporary file that takes the name only at commit, so a failed save leaves an
  // existing file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Kan ikke lagre kopien %1: %2").arg(fileName, file.errorString()));
  QImageWriter writer(&file, format);
  if (format == "jpeg") writer.setQuality(95);
  // JPEG holds no transparency, so a picture with an alpha channel is converted first.
  const QImage image = format == "jpeg" && m_image.hasAlphaChannel() ? m_image.convertToFormat(QImage::Format_RGB32)
                                                                     : m_image;
  if (!writer.write(image)) {
    file.cancelWriting();
    throw Exception(QStringLiteral("Kan ikke lagre kopien %1: %2").arg(fileName, writer.errorString()));
  }
  if (!file.commit()) throw Exception(QStringLiteral("Kan ikke lagre kopien %1: %2").arg(fileName, file.errorString()));
  // Reached only after a successful commit, so it names a copy that was written in full.
  m_lastSaved = fileName;
}

void PictureView::PrintImage(QPrinter& printer) {
  if (m_image.isNull()) throw Exception(QStringLiteral("Det er ikke noe bilde å skrive ut."));
  QPainter p;
  if (!p.begin(&printer)) throw Exception(QStringLiteral("Skriveren kan ikke brukes: %1").arg(printer.printerName()));
  // The painter ends the printer's document when it goes, also when drawing fails.
  const QRect page = p.viewport();
  // Fills the page as far as the proportions allow, enlarging small pictures too, and centres the
  // result: 3000 x 2000 on a page of 4800 x 6800 becomes 4800 x 3200, placed 1800 down.
  const QSize s = m_image.size().scaled(page.size(), Qt::KeepAspectRatio);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(page.left() + (page.width() - s.width()) / 2, page.top() + (page.height() - s.height()) / 2,
                    s.width(), s.height()),
              m_image);
  p.end();
}

}  // namespace oxa::widgets
