#include "ScrollBarStyle.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

namespace oxa::widgets {

namespace {

// The most lines the raster engine still fills on the painting thread: from 96 lines on it
// shares a fill out among threads. Each band draws the whole bar again, so bands are no shorter.
constexpr int kBand = 95;

class BandedScrollBarStyle final : public QProxyStyle {
 public:
  explicit BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const QRect r = option->rect;
    // Only a tall bar has fills of many lines; a wide one's are as high as the bar.
    if (control != CC_ScrollBar || r.height() <= kBand || painter->device()->devicePixelRatio() != 1.0) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // Each band is drawn whole into an image of its own, the bar moved up so that the band's part
    // falls on it: the image's edges cut the fills, which a clip does not do alike.
    for (int top = r.top(); top <= r.bottom(); top += kBand) {
      const QRect band(r.left(), top, r.width(), qMin(kBand, r.bottom() + 1 - top));
      QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter bandPainter(&image);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setFont(painter->font());
        bandPainter.translate(-band.topLeft());
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
      }
      painter->drawImage(band.topLeft(), image);
    }
  }
};

// One for the program, over the style the application has when it is first needed.
QStyle* bandedStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new BandedScrollBarStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

void PaintInBands(QScrollBar* bar) {
  if (bar && bar->style() != bandedStyle()) bar->setStyle(bandedStyle());
}

void PaintScrollBarsInBands(QAbstractScrollArea* area) {
  PaintInBands(area->verticalScrollBar());
  PaintInBands(area->horizontalScrollBar());
}

}  // namespace oxa::widgets
