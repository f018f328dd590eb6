/*
 * Magnifies the part of the view's picture around the mouse in a separate tool window. An event
 * filter on the viewport turns a left press or drag into m_rect, the part in picture pixels;
 * UpdateMagnifier() then copies that part to the magnifier and repaints the view, whose overlay
 * calls DrawMarker(). A new zoom or window size goes through RecentreRect() before
 * UpdateMagnifier(). An empty m_rect means there is nothing to magnify, and the steps that use it
 * return early.
 */
#include "OxaImageEnExt.h"

#include "L1DebugWindow.h"
#include "OXA_ImageEnView.h"

#include <QtGui/QActionGroup>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace oxa {

namespace {

// The filters in the order the magnifier's menu lists them.
const QList<TResampleFilter>& menuOrder() {
  // None comes first, the others by name. This is not the order of the codes, so the menu entries
  // carry the filter itself and not their index.
  static const QList<TResampleFilter> order{TResampleFilter::None,    TResampleFilter::Bell,
                                            TResampleFilter::BSpline, TResampleFilter::FastLinear,
                                            TResampleFilter::Hermite, TResampleFilter::Lanczos3,
                                            TResampleFilter::Linear,  TResampleFilter::Mitchell,
                                            TResampleFilter::Nearest, TResampleFilter::Triangle};
  return order;
}

}  // namespace

// ---- The magnifier's picture ------------------------------------------------------------------

TOxaMagnifierView::TOxaMagnifierView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MagnifierView"));
  setBackgroundRole(QPalette::Dark);
  setAutoFillBackground(true);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TOxaMagnifierView::SetPicture(const QImage& part) {
  m_part = part;
  update();
}

void TOxaMagnifierView::SetZoom(int percent) {
  // paintEvent() divides by the zoom, so it must not be 0.
  m_zoom = std::max(1, percent);
  update();
}

void TOxaMagnifierView::SetFilter(TResampleFilter filter) {
  m_filter = filter;
  update();
}

void TOxaMagnifierView::paintEvent(QPaintEvent*) {
  if (m_part.isNull()) return;
  const QSize shown(std::max(1, int(std::lround(m_part.width() * m_zoom / 100.0))),
                    std::max(1, int(std::lround(m_part.height() * m_zoom / 100.0))));
  // Centred; what lies outside the window is not drawn.
  const QRect whole(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
  const QRect target = whole.intersected(rect());
  if (target.isEmpty()) return;
  const double f = 100.0 / m_zoom;
  // Maps the visible piece back into m_part. A part 100 wide at 400 is 400 wide; in a window 320
  // wide it starts at -40, so the source starts at 40 * 0.25 = 10 and is 80 wide.
  const QRectF source((target.left() - whole.left()) * f, (target.top() - whole.top()) * f, target.width() * f,
                      target.height() * f);
  QPainter p(this);
  p.drawImage(target.topLeft(), ResampleImage(m_part, source, target.size(), m_filter));
}

void TOxaMagnifierView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // The group makes the checked entries exclusive and goes with the menu, its parent.
  auto* group = new QActionGroup(&menu);
  for (TResampleFilter f : menuOrder()) {
    QAction* a = menu.addAction(ResampleFilterName(f));
    a->setCheckable(true);
    a->setChecked(f == m_filter);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, f] { SetFilter(f); });
  }
  menu.exec(event->globalPos());
}

// ---- The extension ------------------------------------------------------------------------------

TOxaImageEnExt::TOxaImageEnExt(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("OxaImageEnExt")); }

TOxaImageEnExt::~TOxaImageEnExt() {
  // The overlay captures this object, so the view must drop it before the object is gone.
  if (m_view) m_view->SetOverlay({});
  // The window has no parent that would delete it.
  delete m_window.data();
}

void TOxaImageEnExt::SetImageEnView(TImageEnView* view) {
  // The old view is released completely first, so setting the same view again does not leave two
  // connections. Passing null just detaches.
  if (m_view) {
    m_view->viewport()->removeEventFilter(this);
    m_view->SetOverlay({});
    disconnect(m_view, nullptr, this, nullptr);
  }
  m_view = view;
  m_viewport = view ? view->viewport() : nullptr;
  if (!view) return;
  view->viewport()->installEventFilter(this);
  view->SetOverlay([this](QPainter& p) { DrawMarker(p); });
  // Another picture, or none: the part shown belonged to the one before.
  connect(view, &widgets::PictureView::PictureChanged, this, &TOxaImageEnExt::Blank);
}

void TOxaImageEnExt::Blank() {
  m_rect = QRect();
  m_dragging = false;
  // Uses m_magView directly, because MagnifierView() would create the window just to blank it.
  if (m_magView) m_magView->SetPicture(QImage());
  if (m_view) m_view->viewport()->update();
}

void TOxaImageEnExt::SetMagnifier(int type) {
  // Hiding sends no Close event, so MagnifierClosed() is not emitted when the program switches the
  // magnifier off.
  if (m_window) m_window->hide();
  // Any type other than mtNone becomes mtPopup.
  m_magnifier = type == mtNone ? mtNone : mtPopup;
  if (m_magnifier == mtPopup) {
    Window()->show();
    m_window->raise();
  } else {
    m_rect = QRect();
    m_dragging = false;
  }
  if (m_view) m_view->viewport()->update();
}

// Makes the window on first use. The zoom and size accessors come through here too, so even
// reading Zoom() creates it, still hidden.
QWidget* TOxaImageEnExt::Window() {
  if (m_window) return m_window;
  // A window of its own over the program's, for the user to place where it helps.
  auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  window->setObjectName(QStringLiteral("MagnifierWindow"));
  // Closing only hides the window; its zoom and size are there when it is shown again.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QHBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_magView = new TOxaMagnifierView(window);
  m_bar = new QScrollBar(Qt::Vertical, window);
  m_bar->setObjectName(QStringLiteral("ZoomBar"));
  m_bar->setRange(MinZoom, MaxZoom);
  m_bar->setSingleStep(100);
  m_bar->setPageStep(100);
  m_bar->setValue(100);
  layout->addWidget(m_magView, 1);
  layout->addWidget(m_bar);
  window->resize(320, 240);
  window->setWindowTitle(QStringLiteral("Zoom %1% ").arg(m_bar->value()));
  connect(m_bar, &QScrollBar::valueChanged, this, [this] {
    RecentreRect();
    UpdateMagnifier();
  });
  window->installEventFilter(this);
  m_window = window;
  return window;
}

TOxaMagnifierView* TOxaImageEnExt::MagnifierView() {
  Window();
  return m_magView;
}

QScrollBar* TOxaImageEnExt::ZoomBar() {
  Window();
  return m_bar;
}

int TOxaImageEnExt::Zoom() { return ZoomBar()->value(); }
void TOxaImageEnExt::SetZoom(int percent) { ZoomBar()->setValue(percent); }
int TOxaImageEnExt::ZoomWidth() { return Window()->width(); }
void TOxaImageEnExt::SetZoomWidth(int width) { Window()->resize(width, Window()->height()); }
int TOxaImageEnExt::ZoomHeight() { return Window()->height(); }
void TOxaImageEnExt::SetZoomHeight(int height) { Window()->resize(Window()->width(), height); }

// Finds the picture part that fills viewSize when both zooms, in percent, are multiplied. A view
// of 320 x 240 with scrollPos 200 and mainZoom 100 needs 160 x 120 picture pixels. In a 1000 x 800
// picture, point (50, 400) gives left 0, since 50 is less than half of 160, and top 400 - 60 =
// 340.
QRect TOxaImageEnExt::SourceRect(const QSize& pictureSize, const QPoint& point, const QSize& viewSize, int scrollPos,
                                 int mainZoom) {
  const int x = point.x(), y = point.y();
  // Column 0 and row 0 count as outside, like points beyond the picture, and give an empty part.
  if (x <= 0 || y <= 0 || x >= pictureSize.width() || y >= pictureSize.height()) return {};
  if (scrollPos <= 0 || mainZoom <= 0) return {};
  const int w = std::min(pictureSize.width(), int(std::lround(viewSize.width() * 10000.0 / scrollPos / mainZoom)));
  const int h = std::min(pictureSize.height(), int(std::lround(viewSize.height() * 10000.0 / scrollPos / mainZoom)));
  const int halfW = w / 2, halfH = h / 2;
  // Near an edge the part is shifted instead of cut, so it keeps its size: x 950 in a picture 1000
  // wide, with w 160, gives left 840.
  const int left = x < halfW ? 0 : (x > pictureSize.width() - halfW ? pictureSize.width() - w : x - halfW);
  const int top = y < halfH ? 0 : (y > pictureSize.height() - halfH ? pictureSize.height() - h : y - halfH);
  return QRect(left, top, w, h);
}

void TOxaImageEnExt::TakeRectAt(const QPoint& picturePoint) {
  if (!m_view || !m_view->HasPicture()) {
    m_rect = QRect();
    return;
  }
  // The size is that of the picture area without the zoom bar.
  m_rect = SourceRect(m_view->Picture().size(), picturePoint, MagnifierView()->size(), Zoom(), m_view->ZoomLevel());
}

// Computes the part's size anew around its present middle, for a changed zoom or window size.
void TOxaImageEnExt::RecentreRect() {
  if (m_rect.isEmpty()) return;
  TakeRectAt(m_rect.center());
}

void TOxaImageEnExt::UpdateMagnifier() {
  if (m_magnifier != mtPopup || !m_view || m_rect.isEmpty()) return;
  MagnifierView()->SetPicture(m_view->Picture().copy(m_rect));
  // The magnifier enlarges on top of the view's zoom: 300 over a view at 50 gives 150.
  // SourceRect() sizes the part by the same product.
  m_magView->SetZoom(Zoom() * m_view->ZoomLevel() / 100);
  m_view->viewport()->update();
  m_window->setWindowTitle(QStringLiteral("Zoom %1% ").arg(Zoom()));
}

void TOxaImageEnExt::DrawMarker(QPainter& p) {
  if (m_magnifier != mtPopup || !m_view) return;
  // The view draws itself whole on every paint, so the last marker is gone: only the current one
  // is drawn, the picture under it inverted, and only while the user drags: a press leaves no
  // drawing in the view once the button is up.
  m_lastDrawn = QRect();
  if (m_rect.isEmpty() || !m_dragging) return;
  const QRectF picture = m_view->PictureRect();
  const double f = m_view->ZoomLevel() / 100.0;
  const QRect r = QRectF(picture.left() + m_rect.left() * f, picture.top() + m_rect.top() * f, m_rect.width() * f,
                         m_rect.height() * f)
                      .toAlignedRect();
  // The painter belongs to the view's paint, so its composition mode is put back afterwards.
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // XOR with white inverts the colours, which keeps the marker visible on both light and dark
  // pictures.
  p.fillRect(r, Qt::white);
  p.restore();
  m_lastDrawn = r;
}

bool TOxaImageEnExt::eventFilter(QObject* watched, QEvent* event) {
  if (m_window && watched == m_window.data()) {
    if (event->type() == QEvent::Close) {
      // Reset before the signal, so its receivers already find the magnifier off.
      m_magnifier = mtNone;
      m_rect = QRect();
      if (m_view) m_view->viewport()->update();
      Q_EMIT MagnifierClosed();
    } else if (event->type() == QEvent::Resize) {
      // The part must be fitted to the new size before it is copied.
      RecentreRect();
      UpdateMagnifier();
    }
    // The window still handles its own events; they are only observed here.
    return false;
  }
  // Compared through a pointer of its own: the viewport still sends events while the view around
  // it is being destroyed, when the view is no longer one to call.
  if (!m_viewport || watched != m_viewport.data()) return false;
  switch (event->type()) {
    // Followed even while the magnifier is off, so m_mouseInside is current when it is switched
    // on.
    case QEvent::Enter: m_mouseInside = true; return false;
    case QEvent::Leave: m_mouseInside = false; return false;
    default: break;
  }
  if (m_magnifier != mtPopup) return false;
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (!mouse) return false;
  const QPoint at = mouse->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      m_dragging = true;
      TakeRectAt(m_view->ToPicture(at).toPoint());
      UpdateMagnifier();
      // Returning true keeps the press from the view, which would otherwise start its own scroll
      // or zoom drag.
      return true;
    case QEvent::MouseMove:
      if (!m_dragging) return false;
      // While the button is held, moves arrive from outside the viewport too; the magnifier then
      // keeps the last part.
      if (m_view->viewport()->rect().contains(at)) {
        TakeRectAt(m_view->ToPicture(at).toPoint());
        UpdateMagnifier();
      } else {
        DebugWindow().Print(QStringLiteral("MouseDown: %1, %2").arg(at.x()).arg(at.y()));
      }
      return true;
    case QEvent::MouseButtonRelease:
      // A release without a press taken here goes on to the view.
      if (mouse->button() != Qt::LeftButton || !m_dragging) return false;
      m_dragging = false;
      // The marker goes with the button; the magnifier keeps showing the part.
      m_view->viewport()->update();
      return true;
    default: return false;
  }
}

}  // namespace oxa
