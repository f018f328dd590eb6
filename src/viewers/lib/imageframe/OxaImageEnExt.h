#pragma once
// The image view's magnifier: a small window that stays on top and shows, enlarged, the part of
// the view's picture around the point the user presses and drags over, with that part marked
// (inverted) in the view while the button is down. When the view gets another picture, or none,
// the magnifier is blank until the next press. A vertical scroll bar on the window's right sets the enlargement, 100 to
// 3000 percent of the view's own zoom; the window's menu chooses its resampling filter.
//
// Attaching: SetImageEnView(view) hooks the view's mouse and paint; SetMagnifier(mtPopup) shows
// the window, mtNone hides it. The window is made on first need and owned by the extension.

#include "oxa_viewers_imageframe_export.h"
#include "OXA_ImageResample.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

class QScrollBar;

namespace oxa {

class TImageEnView;

// The magnifier window's picture: its own copy of the part, drawn centred at its zoom with its
// filter.
class OXA_VIEWERS_IMAGEFRAME_EXPORT TOxaMagnifierView : public QWidget {
  Q_OBJECT
 public:
  explicit TOxaMagnifierView(QWidget* parent = nullptr);
  void SetPicture(const QImage& part);
  const QImage& Picture() const { return m_part; }
  int Zoom() const { return m_zoom; }
  void SetZoom(int percent);
  TResampleFilter Filter() const { return m_filter; }
  void SetFilter(TResampleFilter filter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QImage m_part;
  int m_zoom = 100;
  TResampleFilter m_filter = TResampleFilter::FastLinear;
};

class OXA_VIEWERS_IMAGEFRAME_EXPORT TOxaImageEnExt : public QObject {
  Q_OBJECT
 public:
  enum TMagnifierType { mtNone, mtPopup };
  // The scroll bar's range.
  static constexpr int MinZoom = 100;
  static constexpr int MaxZoom = 3000;

  explicit TOxaImageEnExt(QObject* owner = nullptr);
  ~TOxaImageEnExt() override;

  TImageEnView* ImageEnView() const { return m_view; }
  void SetImageEnView(TImageEnView* view);
  TMagnifierType Magnifier() const { return m_magnifier; }
  // Any value but mtNone is mtPopup, which makes and shows the window; mtNone hides it.
  void SetMagnifier(int type);
  // The panner is not offered: always false.
  bool PannerVisible() const { return false; }
  void SetPannerVisible(bool) {}
  int Zoom();
  void SetZoom(int percent);
  int ZoomWidth();
  void SetZoomWidth(int width);
  int ZoomHeight();
  void SetZoomHeight(int height);

  // The window, made on first call.
  QWidget* Window();
  TOxaMagnifierView* MagnifierView();
  QScrollBar* ZoomBar();
  // The part of the picture shown, in picture pixels; empty when none.
  QRect SourceRectangle() const { return m_rect; }
  bool Dragging() const { return m_dragging; }

  // The part of a picture of pictureSize that a magnifier view of viewSize shows around the
  // picture point (x, y) at scroll position scrollPos over a main zoom of mainZoom percent: empty
  // for a point outside the picture; else viewSize × 10000 / scrollPos / mainZoom, rounded, at
  // most the picture, placed around the point and kept inside the picture.
  static QRect SourceRect(const QSize& pictureSize, const QPoint& point, const QSize& viewSize, int scrollPos,
                          int mainZoom);

 Q_SIGNALS:
  // The window was closed by the user: the magnifier is off.
  void MagnifierClosed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakeRectAt(const QPoint& picturePoint);
  void Blank();
  void RecentreRect();
  void UpdateMagnifier();
  void DrawMarker(QPainter& p);

  QPointer<TImageEnView> m_view;
  QPointer<QWidget> m_viewport;
  TMagnifierType m_magnifier = mtNone;
  QPointer<QWidget> m_window;
  TOxaMagnifierView* m_magView = nullptr;
  QScrollBar* m_bar = nullptr;
  QRect m_rect;
  QRect m_lastDrawn;
  bool m_dragging = false;
  bool m_mouseInside = false;
};

}  // namespace oxa
