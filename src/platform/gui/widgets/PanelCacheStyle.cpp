#include "PanelCacheStyle.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtWidgets/qdrawutil.h>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

namespace oxa::widgets {

namespace {

// Larger panels (a memo's, say) are rare and seldom the same size twice.
constexpr int kLargest = 1024 * 64;

class PanelCacheStyle final : public QProxyStyle {
 public:
  explicit PanelCacheStyle(QStyle* base)
      : QProxyStyle(base), m_fusion(base && base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_FrameGroupBox && frame && m_fusion) {
      drawGroupBoxFrame(*frame, painter, widget);
      return;
    }
    const QString key = frame ? keyOf(element, *frame, painter, widget) : QString();
    if (key.isEmpty()) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    QPixmap panel;
    if (!QPixmapCache::find(key, &panel)) {
      const qreal ratio = painter->device()->devicePixelRatio();
      panel = QPixmap(frame->rect.size() * ratio);
      panel.setDevicePixelRatio(ratio);
      panel.fill(Qt::transparent);
      QStyleOptionFrame moved = *frame;
      moved.rect.moveTopLeft(QPoint(0, 0));
      {
        QPainter p(&panel);
        p.setRenderHints(painter->renderHints());
        QProxyStyle::drawPrimitive(element, &moved, &p, widget);
      }
      QPixmapCache::insert(key, panel);
    }
    painter->drawPixmap(frame->rect.topLeft(), panel);
  }

 private:
  // The fusion style reads its group boxes' border picture from its resources for every frame it
  // draws; here it is read once. The frame is the style's: the border picture around the box,
  // below the room its title or check box takes.
  void drawGroupBoxFrame(const QStyleOptionFrame& frame, QPainter* painter, const QWidget* widget) const {
    static const QString key = QStringLiteral("oxa-groupbox-border");
    QPixmap border;
    if (!QPixmapCache::find(key, &border)) {
      border.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
      if (border.isNull()) {
        QProxyStyle::drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
        return;
      }
      QPixmapCache::insert(key, border);
    }
    constexpr int kTopMargin = 3;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const int top = box && !box->isCheckable() && box->title().isEmpty()
                        ? kTopMargin
                        : qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight), frame.fontMetrics.height()) +
                              kTopMargin;
    qDrawBorderPixmap(painter, frame.rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), border);
  }

  // What the panel's look depends on; empty when it is drawn as it comes.
  static QString keyOf(PrimitiveElement element, const QStyleOptionFrame& frame, const QPainter* painter,
                       const QWidget* widget) {
    if (element != PE_PanelLineEdit) return {};
    const QSize size = frame.rect.size();
    if (size.isEmpty() || size.width() * size.height() > kLargest) return {};
    // Scaled or turned, the copy would not be pixel for pixel what the style draws.
    if (painter->worldTransform().type() > QTransform::TxTranslate) return {};
    // Edits inside a combo box or a spin box are drawn by their owner, differently.
    if (widget && (qobject_cast<const QComboBox*>(widget->parentWidget()) ||
                   qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())))
      return {};
    // The palette's key changes with any of its colours.
    return QStringLiteral("oxa-panel:%1x%2:%3:%4:%5:%6:%7")
        .arg(size.width())
        .arg(size.height())
        .arg(int(frame.state))
        .arg(frame.palette.cacheKey())
        .arg(int(frame.direction))
        .arg(QStringLiteral("%1.%2.%3").arg(frame.lineWidth).arg(frame.midLineWidth).arg(int(frame.features)))
        .arg(painter->device()->devicePixelRatio());
  }

  const bool m_fusion;
};

}  // namespace

QStyle* NewPanelCacheStyle(QStyle* base) { return new PanelCacheStyle(base); }

void UsePanelCache() {
  if (dynamic_cast<PanelCacheStyle*>(QApplication::style())) return;
  QStyle* base = QStyleFactory::create(QApplication::style()->name());
  if (!base) return;  // a style the factory does not know: left as it is
  QApplication::setStyle(new PanelCacheStyle(base));
}

}  // namespace oxa::widgets
