#pragma once
// The image view of the single-image frame: the picture view with the ten resampling filters
// (OXA_ImageResample.h) applied to the part of the picture that shows, a delayed filter (the view
// is drawn at once with the plain filter and made better when the user pauses), and two mouse
// tools: scrolling by dragging, and zooming (a click zooms in around the point, the right button
// out, a dragged rectangle fills the window). Others may draw over the picture (the magnifier's
// marker) through the overlay.

#include "oxa_viewers_imageframe_export.h"
#include "OXA_ImageResample.h"
#include "widgets/PictureView.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <functional>

class QRubberBand;

namespace oxa {

class OXA_VIEWERS_IMAGEFRAME_EXPORT TImageEnView : public widgets::PictureView {
  Q_OBJECT
 public:
  enum TMouseTool { mtScroll, mtZoom };
  // The zoom steps of the frame's buttons and of the zoom tool, and the least zoom they reach.
  static constexpr int ZoomStep = 10;
  static constexpr int MinStepZoom = 2;
  // How long the delayed filter waits for the user to pause.
  static constexpr int FilterDelayMs = 250;

  explicit TImageEnView(QWidget* parent = nullptr);
  ~TImageEnView() override;

  TResampleFilter Filter() const { return m_filter; }
  void SetFilter(TResampleFilter filter);
  bool DelayedZoomFilter() const { return m_delayed; }
  void SetDelayedZoomFilter(bool on);
  // Whether the picture as shown is drawn with the chosen filter (false while the delayed filter
  // waits).
  bool FilterApplied() const { return m_ready || !m_delayed; }

  TMouseTool MouseTool() const { return m_tool; }
  void SetMouseTool(TMouseTool tool);

  // The zoom steps: +10, and -10 but never below 2.
  void StepZoomIn();
  void StepZoomOut();
  static int ZoomAfterStepOut(int zoom) { return std::max(MinStepZoom, zoom - ZoomStep); }

  // Drawn over the picture after every paint of the view, in viewport coordinates.
  void SetOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }

  // The picture part that shows in the viewport, in picture pixels and where it lies in the
  // viewport, as the last paint drew it.
  QRect VisibleTarget() const;
  QRectF VisibleSource() const;
  // How the last paint scaled: the filter it used.
  TResampleFilter LastPaintFilter() const { return m_lastFilter; }

 Q_SIGNALS:
  // The zoom, the scroll position or the picture changed (every change of the view's view).
  void ViewChanged();
  void FilterShown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Changed();
  void CentreOn(const QPointF& picturePoint);

  TResampleFilter m_filter = TResampleFilter::FastLinear;
  TResampleFilter m_lastFilter = TResampleFilter::FastLinear;
  bool m_delayed = true;
  bool m_ready = false;
  QTimer m_delay;
  TMouseTool m_tool = mtScroll;
  QRubberBand* m_band = nullptr;
  QPoint m_bandStart;
  std::function<void(QPainter&)> m_overlay;
  // The visible part as last resampled, with what it was made of.
  QImage m_cache;
  QRect m_cacheTarget;
  QRectF m_cacheSource;
  TResampleFilter m_cacheFilter = TResampleFilter::None;
  qint64 m_cacheKey = 0;
};

}  // namespace oxa
