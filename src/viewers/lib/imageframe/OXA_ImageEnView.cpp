/*
 * Draws the part of the picture that shows in the viewport, resampled with the chosen filter, and
 * turns clicks and dragged rectangles into zoom changes. A change of zoom, picture, scroll
 * position or size goes through Changed(), which clears m_ready and restarts the timer; its
 * timeout sets m_ready and repaints with the chosen filter. paintEvent() takes its rectangles from
 * VisibleTarget() and VisibleSource() and resamples only when the cached image no longer matches
 * them. With the zoom tool, press, move and release share m_bandStart and m_band, and the release
 * sets the zoom before it scrolls.
 */
#include "OXA_ImageEnView.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QRubberBand>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace oxa {

namespace {
// A drag shorter than this is a click.
constexpr int ClickSlack = 4;
}  // namespace

TImageEnView::TImageEnView(QWidget* parent) : widgets::PictureView(parent) {
  setObjectName(QStringLiteral("Viewer"));
  m_delay.setSingleShot(true);
  m_delay.setInterval(FilterDelayMs);
  connect(&m_delay, &QTimer::timeout, this, [this] {
    m_ready = true;
    viewport()->update();
  });
  connect(this, &widgets::PictureView::ZoomChanged, this, &TImageEnView::Changed);
  connect(this, &widgets::PictureView::PictureChanged, this, &TImageEnView::Changed);
}

TImageEnView::~TImageEnView() = default;

// m_ready is left alone, so once the user has paused a new filter shows at the next paint without
// another wait.
void TImageEnView::SetFilter(TResampleFilter filter) {
  if (filter == m_filter) return;
  m_filter = filter;
  viewport()->update();
}

void TImageEnView::SetDelayedZoomFilter(bool on) {
  m_delayed = on;
  // A pending timeout has no purpose now: FilterApplied() is true as soon as m_delayed is false.
  if (!on) m_delay.stop();
  viewport()->update();
}

void TImageEnView::SetMouseTool(TMouseTool tool) {
  m_tool = tool;
  viewport()->setCursor(tool == mtZoom ? Qt::CrossCursor : Qt::OpenHandCursor);
}

void TImageEnView::StepZoomIn() { SetZoomLevel(ZoomLevel() + ZoomStep); }
void TImageEnView::StepZoomOut() { SetZoomLevel(ZoomAfterStepOut(ZoomLevel())); }

void TImageEnView::Changed() {
  m_ready = false;
  // Starting a running timer begins its wait again, so a steady series of changes puts the filter
  // off until FilterDelayMs after the last one.
  if (m_delayed) m_delay.start();
  Q_EMIT ViewChanged();
}

void TImageEnView::scrollContentsBy(int dx, int dy) {
  // The base class moves first, so receivers of ViewChanged() read the new position.
  widgets::PictureView::scrollContentsBy(dx, dy);
  Changed();
}

void TImageEnView::resizeEvent(QResizeEvent* event) {
  widgets::PictureView::resizeEvent(event);
  Changed();
}

QRect TImageEnView::VisibleTarget() const { return PictureRect().toAlignedRect().intersected(viewport()->rect()); }

// Maps the visible rectangle back to picture pixels. At zoom 50, f is 2, so a target 400 wide
// covers 800 picture pixels. VisibleTarget() rounds outwards to whole pixels, hence the final cut
// to the picture's bounds.
QRectF TImageEnView::VisibleSource() const {
  const QRect target = VisibleTarget();
  if (target.isEmpty()) return {};
  const QRectF picture = PictureRect();
  const double f = 100.0 / ZoomLevel();
  return QRectF((target.left() - picture.left()) * f, (target.top() - picture.top()) * f, target.width() * f,
                target.height() * f)
      .intersected(QRectF(QPointF(0, 0), QSizeF(Picture().size())));
}

void TImageEnView::paintEvent(QPaintEvent* event) {
  if (!HasPicture()) {
    widgets::PictureView::paintEvent(event);
    return;
  }
  QPainter p(viewport());
  const QRect target = VisibleTarget();
  if (!target.isEmpty()) {
    // At 100 one picture pixel is one viewport pixel, so the pixels are copied directly and the
    // cache is left untouched.
    if (ZoomLevel() == 100) {
      const QRectF picture = PictureRect();
      p.drawImage(target.topLeft(), Picture(), target.translated(-picture.topLeft().toPoint()));
      m_lastFilter = m_filter;
    } else {
      // The delayed filter draws plainly until the user pauses.
      const TResampleFilter filter = FilterApplied() ? m_filter : TResampleFilter::None;
      const QRectF source = VisibleSource();
      // Repaints for the rubber band or the overlay change none of these values and reuse the
      // cache. The cacheKey() test catches another image with the same geometry.
      if (m_cache.isNull() || m_cacheTarget != target || m_cacheSource != source || m_cacheFilter != filter ||
          m_cacheKey != Picture().cacheKey()) {
        m_cache = ResampleImage(Picture(), source, target.size(), filter);
        m_cacheTarget = target;
        m_cacheSource = source;
        m_cacheFilter = filter;
        m_cacheKey = Picture().cacheKey();
      }
      const QRect part = QRect(event->rect()).intersected(target);
      p.drawImage(part.topLeft(), m_cache, part.translated(-target.topLeft()));
      m_lastFilter = filter;
    }
  }
  if (m_overlay) m_overlay(p);
  p.end();
  if (FilterApplied()) Q_EMIT FilterShown();
}

void TImageEnView::CentreOn(const QPointF& picturePoint) {
  const double f = ZoomLevel() / 100.0;
  // With x 500, zoom 200 and a viewport 600 wide this is 1000 - 300 = 700. The scroll bar limits
  // values outside its range, so a point near an edge may not reach the middle.
  horizontalScrollBar()->setValue(int(std::lround(picturePoint.x() * f - viewport()->width() / 2.0)));
  verticalScrollBar()->setValue(int(std::lround(picturePoint.y() * f - viewport()->height() / 2.0)));
}

void TImageEnView::mousePressEvent(QMouseEvent* event) {
  if (m_tool != mtZoom || !HasPicture()) return widgets::PictureView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) {
    m_bandStart = event->position().toPoint();
    if (!m_band) m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->setGeometry(QRect(m_bandStart, QSize()));
    m_band->show();
  } else if (event->button() == Qt::RightButton) {
    // Read before the step, because the zoom decides which picture point lies under the mouse.
    const QPointF at = ToPicture(event->position());
    StepZoomOut();
    CentreOn(at);
  }
  event->accept();
}

void TImageEnView::mouseMoveEvent(QMouseEvent* event) {
  if (m_tool != mtZoom) return widgets::PictureView::mouseMoveEvent(event);
  if (m_band && m_band->isVisible()) m_band->setGeometry(QRect(m_bandStart, event->position().toPoint()).normalized());
  event->accept();
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* event) {
  if (m_tool != mtZoom) return widgets::PictureView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && m_band && m_band->isVisible()) {
    m_band->hide();
    const QRect rect = QRect(m_bandStart, event->position().toPoint()).normalized();
    // QRect counts both end pixels: press at 100 and release at 103 give width 4, still a click.
    // Both sides must be short, so a long thin drag marks a rectangle.
    if (rect.width() <= ClickSlack && rect.height() <= ClickSlack) {
      const QPointF at = ToPicture(event->position());
      StepZoomIn();
      CentreOn(at);
    } else {
      // The marked part fills the window.
      const QPointF a = ToPicture(rect.topLeft());
      const QPointF b = ToPicture(rect.bottomRight());
      // At least one pixel each way keeps the divisions below from dividing by zero.
      const QSizeF part(std::max(1.0, b.x() - a.x()), std::max(1.0, b.y() - a.y()));
      // The smaller ratio lets the whole part fit: 200 x 100 in a viewport of 800 x 600 gives 4
      // and 6, so the zoom becomes 400.
      const double f = std::min(viewport()->width() / part.width(), viewport()->height() / part.height());
      SetZoomLevel(std::max(MinStepZoom, int(std::floor(f * 100.0))));
      CentreOn((a + b) / 2.0);
    }
  }
  event->accept();
}

}  // namespace oxa
