#include "PanelCacheStyle.h"

#include "widgets/ShapedText.h"

#include <QtCore/QCache>
#include <QtCore/QHashFunctions>
#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtWidgets/qdrawutil.h>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <optional>

namespace oxa::widgets {

namespace {

// The fusion style's group box border is a picture of nine parts, its middle stretched over the box.
constexpr QMargins kBorderMargins(6, 6, 6, 6);

// A style over the fusion style draws what it leaves alone as the fusion style does.
bool isFusion(const QStyle* style) {
  while (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) style = proxy->baseStyle();
  return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// What a header section's look depends on.
struct HeaderKey {
  QSize size;
  int state;
  qint64 palette;
  int direction;
  qreal ratio;
  QFont font;
  int section, textAlignment;
  qint64 icon;
  int iconAlignment, position, selectedPosition, sortIndicator, orientation, elide;
  bool dragTarget;
  QString text;
  bool operator==(const HeaderKey&) const = default;
};

size_t qHash(const HeaderKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.size.width(), k.size.height(), k.state, k.section, k.position, k.text, k.font);
}

// What an edit's panel looks like depends on.
struct PanelKey {
  int element;
  QSize size;
  int state;
  qint64 palette;
  int direction;
  int lineWidth, midLineWidth, features;
  qreal ratio;
  bool operator==(const PanelKey&) const = default;
};

size_t qHash(const PanelKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.size.width(), k.size.height(), k.state, k.palette);
}

// The option as it is drawn into a picture: at the picture's origin.
template <typename Option>
Option atOrigin(const Option& option) {
  Option moved = option;
  moved.rect.moveTopLeft(QPoint(0, 0));
  return moved;
}

// Larger panels (a memo's, say) are rare and seldom the same size twice.
constexpr int kLargest = 1024 * 64;

class PanelCacheStyle final : public QProxyStyle {
 public:
  explicit PanelCacheStyle(QStyle* base) : QProxyStyle(base), m_fusion(isFusion(base)) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_FrameGroupBox && frame && m_fusion) {
      drawGroupBoxFrame(*frame, painter, widget);
      return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    std::optional<PanelKey> key;
    if (frame) key = keyOf(element, *frame, painter, widget);
    else if (button) key = keyOf(element, *button, painter);
    if (!key) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QRect rect = option->rect;
    if (const QPixmap* cached = m_panels.object(*key)) {
      painter->drawPixmap(rect.topLeft(), *cached);
      return;
    }
    const QPixmap panel = pictureOf(rect.size(), painter, [&](QPainter* p) {
      if (frame) {
        const QStyleOptionFrame moved = atOrigin(*frame);
        QProxyStyle::drawPrimitive(element, &moved, p, widget);
      } else {
        const QStyleOptionButton moved = atOrigin(*button);
        QProxyStyle::drawPrimitive(element, &moved, p, widget);
      }
    });
    painter->drawPixmap(rect.topLeft(), panel);
    m_panels.insert(*key, new QPixmap(panel), panel.width() * panel.height() * 4 / 1024 + 1);
  }

  // Every menu bar asks for its extension button's icon as it is made, and the style reads the
  // icon's pictures from its files each time: a millisecond of every window opened. Without an
  // option the icon depends only on the layout direction and the icon theme.
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (option) return QProxyStyle::standardIcon(icon, option, widget);
    const QString theme = QIcon::themeName();
    if (theme != m_iconTheme) {
      m_icons.clear();
      m_iconTheme = theme;
    }
    const std::pair<int, int> key{int(icon), int(QGuiApplication::layoutDirection())};
    if (const auto known = m_icons.constFind(key); known != m_icons.constEnd()) return *known;
    const QIcon made = QProxyStyle::standardIcon(icon, option, widget);
    m_icons.insert(key, made);
    return made;
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    std::optional<HeaderKey> key;
    if (element == CE_Header && header) key = keyOf(*header, painter);
    if (!key) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    if (const QPixmap* cached = m_headers.object(*key)) {
      painter->drawPixmap(header->rect.topLeft(), *cached);
      return;
    }
    const QPixmap section = pictureOf(header->rect.size(), painter, [&](QPainter* p) {
      p->setFont(painter->font());
      if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(option)) {
        const QStyleOptionHeaderV2 moved = atOrigin(*v2);
        QProxyStyle::drawControl(element, &moved, p, widget);
      } else {
        const QStyleOptionHeader moved = atOrigin(*header);
        QProxyStyle::drawControl(element, &moved, p, widget);
      }
    });
    painter->drawPixmap(header->rect.topLeft(), section);
    m_headers.insert(*key, new QPixmap(section), section.width() * section.height() * 4 / 1024 + 1);
  }

  // Check boxes' and lists' texts are the same at every record a viewer shows: they are drawn from
  // glyphs shaped once, placed as QPainter::drawText places a line.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    if (!m_fusion || !drawnFromGlyphs(painter, rect, flags, palette, text, textRole))
      QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
  }

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (m_fusion && qobject_cast<QGroupBox*>(widget)) widget->installEventFilter(this);
    if (qobject_cast<QTabWidget*>(widget)) widget->installEventFilter(this);
  }

  void unpolish(QWidget* widget) override {
    if (qobject_cast<QGroupBox*>(widget) || qobject_cast<QTabWidget*>(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const auto& paint = *static_cast<QPaintEvent*>(event);
      if (auto* box = qobject_cast<QGroupBox*>(watched); box && fillGroupBoxInside(*box, paint)) return true;
      if (auto* tabs = qobject_cast<QTabWidget*>(watched); tabs && fillTabPaneInside(*tabs, paint)) return true;
    }
    return QProxyStyle::eventFilter(watched, event);
  }

 private:
  // The fusion style reads its group boxes' border picture from its resources for every frame it
  // draws; here it is read once.
  static QPixmap groupBoxBorder() {
    static const QString key = QStringLiteral("oxa-groupbox-border");
    QPixmap border;
    if (!QPixmapCache::find(key, &border)) {
      border.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
      if (!border.isNull()) QPixmapCache::insert(key, border);
    }
    return border;
  }

  // The colour of the border picture's middle when it is one colour throughout; invalid when not.
  static QColor groupBoxInside() {
    static const QColor inside = [] {
      const QImage image = groupBoxBorder().toImage();
      const QRect middle = image.rect().marginsRemoved(kBorderMargins);
      if (middle.isEmpty()) return QColor();
      const QRgb first = image.pixel(middle.topLeft());
      for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
          if (image.pixel(x, y) != first) return QColor();
      return QColor::fromRgba(first);
    }();
    return inside;
  }

  // Where the border picture goes: around the box, below the room its title or check box takes.
  QRect groupBoxBorderRect(const QRect& frame, const QFontMetrics& metrics, const QWidget* widget) const {
    constexpr int kTopMargin = 3;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const int top = box && !box->isCheckable() && box->title().isEmpty()
                        ? kTopMargin
                        : qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight), metrics.height()) + kTopMargin;
    return frame.adjusted(0, top, 0, 0);
  }

  void drawGroupBoxFrame(const QStyleOptionFrame& frame, QPainter* painter, const QWidget* widget) const {
    const QPixmap border = groupBoxBorder();
    if (border.isNull()) {
      QProxyStyle::drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
      return;
    }
    qDrawBorderPixmap(painter, groupBoxBorderRect(frame.rect, frame.fontMetrics, widget), kBorderMargins, border);
  }

  // A box is painted again under every control in it that changes. Where that is all there is to
  // paint, only the middle of its border picture shows there, one colour: the box fills it, and
  // neither lays out its title nor stretches the picture, which together cost it as much as the
  // controls' own painting.
  bool fillGroupBoxInside(QGroupBox& box, const QPaintEvent& event) const {
    const QColor fill = groupBoxInside();
    // A box with a style sheet, or flat, is drawn otherwise.
    if (!fill.isValid() || box.style() != this || box.isFlat()) return false;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = SC_GroupBoxFrame | SC_GroupBoxLabel;
    if (box.isCheckable()) option.subControls |= SC_GroupBoxCheckBox;
    const QRect frame = proxy()->subControlRect(CC_GroupBox, &option, SC_GroupBoxFrame, &box);
    const QRect inside = groupBoxBorderRect(frame, option.fontMetrics, &box).marginsRemoved(kBorderMargins);
    const QRect painted = event.region().boundingRect();
    if (inside.isEmpty() || !inside.contains(painted)) return false;
    QPainter painter(&box);
    painter.fillRect(painted, fill);
    return true;
  }

  // A tab widget is painted again, as a group box is, under every control on its page that
  // changes, and its pane's frame is stroked around the whole pane for that. Where all there is to
  // paint lies on the page, inside the frame, the pane shows its inside colour there: it is
  // filled with that.
  bool fillTabPaneInside(QTabWidget& tabs, const QPaintEvent& event) const {
    if (tabs.style() != this || tabs.documentMode()) return false;
    const auto* pages = tabs.findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const QRect painted = event.region().boundingRect();
    if (!pages || !pages->isVisible() || !pages->geometry().contains(painted)) return false;
    QStyleOptionTabWidgetFrame option;
    option.initFrom(&tabs);
    option.shape = tabs.tabPosition() == QTabWidget::South ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
    const QColor fill = tabPaneInside(option, &tabs);
    if (!fill.isValid()) return false;
    QPainter painter(&tabs);
    painter.fillRect(painted, fill);
    return true;
  }

  // The colour the style gives the inside of a pane of the option's look, when it is one opaque
  // colour (what lies below the pane then does not show through); invalid when not.
  QColor tabPaneInside(QStyleOptionTabWidgetFrame option, const QWidget* widget) const {
    const auto key = std::make_pair(option.palette.cacheKey(), int(option.state));
    if (const auto it = m_paneInsides.constFind(key); it != m_paneInsides.cend()) return *it;
    constexpr int kSide = 40, kMargin = 10;
    QImage sample(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    {
      QPainter p(&sample);
      option.rect = sample.rect();
      QProxyStyle::drawPrimitive(PE_FrameTabWidget, &option, &p, widget);
    }
    const QRgb first = sample.pixel(kMargin, kMargin);
    QColor inside = qAlpha(first) == 255 ? QColor::fromRgba(first) : QColor();
    for (int y = kMargin; inside.isValid() && y < kSide - kMargin; ++y)
      for (int x = kMargin; x < kSide - kMargin; ++x)
        if (sample.pixel(x, y) != first) {
          inside = QColor();
          break;
        }
    if (m_paneInsides.size() > 64) m_paneInsides.clear();
    m_paneInsides.insert(key, inside);
    return inside;
  }

  // Draws a text that is one line of its glyphs alone, laid out as it comes; false, having drawn
  // nothing, for any other.
  bool drawnFromGlyphs(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, const QString& text,
                       QPalette::ColorRole textRole) const {
    constexpr int kLaidOutOtherwise = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextJustificationForced |
                                      Qt::TextIncludeTrailingSpaces | Qt::TextForceLeftToRight |
                                      Qt::TextForceRightToLeft | Qt::TextDontPrint | Qt::TextExpandTabs |
                                      Qt::AlignJustify | Qt::AlignBaseline;
    if (text.isEmpty() || flags & kLaidOutOtherwise || !isPlainLine(text)) return false;
    // Laid out left to right: a painter's direction left open goes by the text's.
    const Qt::LayoutDirection direction = painter->layoutDirection();
    if (direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && text.isRightToLeft())) return false;
    if (painter->worldTransform().type() > QTransform::TxTranslate) return false;
    const QFont font = painter->font();
    const ShapedLine line = m_lines.line(text, font);
    // The line starts below the font's leading, on a whole pixel.
    const qreal top = qCeil(QFontMetricsF(font).leading());
    const qreal height = top + line.ascent + line.descent;
    qreal y = rect.y();
    if (flags & Qt::AlignBottom) y += rect.height() - height;
    else if (flags & Qt::AlignVCenter) y += (rect.height() - height) / 2;
    const auto across = [&](qreal width) {
      if (flags & Qt::AlignRight) return rect.x() + rect.width() - width;
      if (flags & Qt::AlignHCenter) return rect.x() + (rect.width() - width) / 2;
      return qreal(rect.x());
    };
    // A text larger than its rectangle is cut at its edges.
    const QRectF bounds(across(line.naturalWidth), y, line.naturalWidth, height);
    const bool clip = !(flags & Qt::TextDontClip) && !QRectF(rect).contains(bounds);
    painter->save();
    if (clip) painter->setClipRect(rect, Qt::IntersectClip);
    if (textRole != QPalette::NoRole) painter->setPen(QPen(palette.brush(textRole), painter->pen().widthF()));
    const QPointF origin(across(line.advance), y + top);
    for (const QGlyphRun& run : line.runs) painter->drawGlyphRun(origin, run);
    painter->restore();
    return true;
  }

  // No line break, tab, mnemonic or length variant in it.
  static bool isPlainLine(QStringView text) {
    for (const QChar c : text) switch (c.unicode()) {
        case '\n':
        case '\r':
        case '\t':
        case '&':
        case 0x9c:  // separates a text's length variants
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: return false;
        default: break;
      }
    return true;
  }

  // What draw paints at the origin of a picture of the given size, for painter's device.
  static QPixmap pictureOf(const QSize& size, const QPainter* painter, const std::function<void(QPainter*)>& draw) {
    const qreal ratio = painter->device()->devicePixelRatio();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHints(painter->renderHints());
    draw(&p);
    return picture;
  }

  // A header's section is drawn again, the same, at every reset of the view's rows.
  static std::optional<HeaderKey> keyOf(const QStyleOptionHeader& header, const QPainter* painter) {
    const QSize size = header.rect.size();
    if (size.isEmpty() || size.width() * size.height() > kLargest) return {};
    if (painter->worldTransform().type() > QTransform::TxTranslate) return {};
    HeaderKey key{size,
                  int(header.state),
                  header.palette.cacheKey(),
                  int(header.direction),
                  painter->device()->devicePixelRatio(),
                  painter->font(),
                  header.section,
                  int(header.textAlignment),
                  header.icon.cacheKey(),
                  int(header.iconAlignment),
                  int(header.position),
                  int(header.selectedPosition),
                  int(header.sortIndicator),
                  int(header.orientation),
                  -1,
                  false,
                  header.text};
    if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(&header)) {
      key.elide = int(v2->textElideMode);
      key.dragTarget = v2->isSectionDragTarget;
    }
    return key;
  }

  // What the panel's look depends on; none when it is drawn as it comes. A plain key: the panel
  // is drawn for every edit that changes, and a key made as text cost as much as the drawing.
  static std::optional<PanelKey> keyOf(PrimitiveElement element, const QStyleOptionFrame& frame,
                                       const QPainter* painter, const QWidget* widget) {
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
    return PanelKey{int(element),
                    size,
                    int(frame.state),
                    frame.palette.cacheKey(),
                    int(frame.direction),
                    frame.lineWidth,
                    frame.midLineWidth,
                    int(frame.features),
                    painter->device()->devicePixelRatio()};
  }

  // A check box's box and mark, drawn with gradients and antialiased paths, again whenever the box
  // is: a viewer changes its check boxes at every record.
  static std::optional<PanelKey> keyOf(PrimitiveElement element, const QStyleOptionButton& button,
                                       const QPainter* painter) {
    if (element != PE_IndicatorCheckBox) return {};
    const QSize size = button.rect.size();
    if (size.isEmpty() || size.width() * size.height() > kLargest) return {};
    if (painter->worldTransform().type() > QTransform::TxTranslate) return {};
    return PanelKey{int(element),
                    size,
                    int(button.state),
                    button.palette.cacheKey(),
                    int(button.direction),
                    0,
                    0,
                    int(button.features),
                    painter->device()->devicePixelRatio()};
  }

  const bool m_fusion;
  // About 4 MB of header sections, a few hundred, and as much of edits' panels.
  mutable QCache<HeaderKey, QPixmap> m_headers{4096};
  mutable QCache<PanelKey, QPixmap> m_panels{4096};
  // The inside colour of tab panes by palette and state.
  mutable QHash<std::pair<qint64, int>, QColor> m_paneInsides;
  mutable ShapedLines m_lines;
  mutable QHash<std::pair<int, int>, QIcon> m_icons;
  mutable QString m_iconTheme;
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
