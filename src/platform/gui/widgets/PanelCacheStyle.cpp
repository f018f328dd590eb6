#include "PanelCacheStyle.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

namespace oxa::widgets {

namespace {

// Larger panels (a memo's, say) are rare and seldom the same size twice.
constexpr int kLargest = 1024 * 64;

class PanelCacheStyle final : public QProxyStyle {
 public:
  explicit PanelCacheStyle(QStyle* base) : QProxyStyle(base) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || !frame || !cacheable(*frame, painter, widget)) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    // What the panel's look depends on; the palette's key changes with any of its colours.
    const QString key = QStringLiteral("oxa-panel:%1x%2:%3:%4:%5:%6:%7:%8")
                            .arg(frame->rect.width())
                            .arg(frame->rect.height())
                            .arg(int(frame->state))
                            .arg(frame->palette.cacheKey())
                            .arg(int(frame->direction))
                            .arg(frame->lineWidth)
                            .arg(int(frame->features))
                            .arg(ratio);
    QPixmap panel;
    if (!QPixmapCache::find(key, &panel)) {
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
  static bool cacheable(const QStyleOptionFrame& frame, const QPainter* painter, const QWidget* widget) {
    const QSize size = frame.rect.size();
    if (size.isEmpty() || size.width() * size.height() > kLargest) return false;
    // Scaled or turned, the copy would not be pixel for pixel what the style draws.
    if (painter->worldTransform().type() > QTransform::TxTranslate) return false;
    // Edits inside a combo box or a spin box are drawn by their owner, differently.
    if (widget && (qobject_cast<const QComboBox*>(widget->parentWidget()) ||
                   qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())))
      return false;
    return true;
  }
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
