#include "PanelCacheStyle.h"

#include <QtCore/QHash>
#include <QtGui/QFont>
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

#include <array>

namespace oxa::widgets {

namespace {

// Larger panels (a memo's, say) are rare and seldom the same size twice.
constexpr int kLargest = 1024 * 64;

// What a drawn text looks like, or what it measures: its text and font, and the few numbers of
// the option it was drawn or measured with. Compared whole, hashed cheaply: a string key built for
// each of a step's hundreds of texts cost as much as a good part of the drawing it saved.
struct TextKey {
  QString text;
  QFont font;
  std::array<qint64, 12> numbers{};
  bool operator==(const TextKey& o) const { return numbers == o.numbers && text == o.text && font == o.font; }
};

size_t qHash(const TextKey& k, size_t seed = 0) {
  seed = qHashMulti(seed, k.text, k.font);
  for (qint64 n : k.numbers) seed = qHashMulti(seed, n);
  return seed;
}

// A bound, not a policy: the texts a program shows at once are far fewer.
void keep(QHash<TextKey, QSize>& cache, const TextKey& key, const QSize& size) {
  if (cache.size() >= 8192) cache.clear();
  cache.insert(key, size);
}

// Pictures of texts, up to some megabytes; the cells and labels a window shows are far fewer.
class TextPictures {
 public:
  QPixmap find(const TextKey& key) const { return m_pictures.value(key); }
  void keep(const TextKey& key, const QPixmap& picture) {
    const qint64 bytes = qint64(picture.width()) * picture.height() * 4;
    if (m_bytes + bytes > kBytes) {
      m_pictures.clear();
      m_bytes = 0;
    }
    m_pictures.insert(key, picture);
    m_bytes += bytes;
  }

 private:
  static constexpr qint64 kBytes = 8 * 1024 * 1024;
  QHash<TextKey, QPixmap> m_pictures;
  qint64 m_bytes = 0;
};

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

  // A grid's or a table's cells were laid out and shaped again at every repaint, which cost a viewer
  // more than anything else it paints at each step. The cell is drawn without its text as the style
  // draws it (background, selection, focus), and the text, which the style draws apart from all
  // that, is kept as a picture of the cell's size. Cells with a check box or an icon, whose text
  // moves with them, are drawn as they come.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = element == CE_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem*>(option) : nullptr;
    if (!item || !plainTextCell(*item) || painter->worldTransform().type() > QTransform::TxTranslate ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    QStyleOptionViewItem bare = *item;
    bare.text.clear();
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    QProxyStyle::drawControl(element, &bare, painter, widget);

    // Only the text, in the colour the cell's state gives it, in a picture of the cell's size.
    QPalette::ColorGroup group = item->state & State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item->state & State_Active)) group = QPalette::Inactive;
    const QColor colour = item->palette.color(group, item->state & State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text);
    const qreal ratio = painter->device()->devicePixelRatio();
    const QSize size = item->rect.size();
    const TextKey key{item->text,
                      item->font,
                      {1, size.width(), size.height(), colour.rgba(), int(item->displayAlignment),
                       int(item->textElideMode) * 8 + int(item->direction), int(item->features),
                       qRound64(ratio * 100)}};
    QPixmap picture = m_pictures.find(key);
    if (picture.isNull()) {
      picture = QPixmap(size * ratio);
      picture.setDevicePixelRatio(ratio);
      picture.fill(Qt::transparent);
      QStyleOptionViewItem text = *item;
      text.rect.moveTopLeft(QPoint(0, 0));
      // Nothing but the text is drawn: no selection, background, alternate row or focus.
      text.state &= ~(State_Selected | State_HasFocus | State_MouseOver | State_Editing);
      text.features &= ~QStyleOptionViewItem::Alternate;
      text.backgroundBrush = Qt::NoBrush;
      text.palette.setColor(QPalette::Normal, QPalette::Text, colour);
      text.palette.setColor(QPalette::Inactive, QPalette::Text, colour);
      text.palette.setColor(QPalette::Disabled, QPalette::Text, colour);
      {
        QPainter p(&picture);
        p.setRenderHints(painter->renderHints());
        QProxyStyle::drawControl(element, &text, &p, widget);
      }
      m_pictures.keep(key, picture);
    }
    painter->drawPixmap(item->rect.topLeft(), picture);
  }

  // A grid lays itself out again for every new result, and its row height comes from measuring a
  // cell's text: one line of text measures the same each time.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override {
    if (type == CT_HeaderSection) return headerSectionSize(option, contents, widget);
    const auto* item = type == CT_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem*>(option) : nullptr;
    if (!item || !textOnly(*item) || !oneLine(*item) || contents.isValid())
      return QProxyStyle::sizeFromContents(type, option, contents, widget);
    const TextKey key{item->text,
                      item->font,
                      {1, int(item->features), int(item->displayAlignment), int(item->direction),
                       // Wrapped text measures by the width it has.
                       item->features & QStyleOptionViewItem::WrapText ? item->rect.width() : 0, 0, 0, 0}};
    return sizeOf(key, type, option, contents, widget);
  }

  // A header measures its sections' titles for every new result as well. The option carries the
  // title's font only as its metrics, which are what the key holds of it.
  QSize headerSectionSize(const QStyleOption* option, const QSize& contents, const QWidget* widget) const {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (!header || contents.isValid() || header->text.contains(QLatin1Char('\n')))
      return QProxyStyle::sizeFromContents(CT_HeaderSection, option, contents, widget);
    const QFontMetrics& m = header->fontMetrics;
    const TextKey key{header->text,
                      QFont(),
                      {2, m.height(), m.ascent(), m.averageCharWidth(), m.maxWidth(), m.xHeight(),
                       int(header->sortIndicator) * 4 + int(header->orientation) + 16 * int(header->textAlignment),
                       header->icon.isNull() ? 0 : header->icon.cacheKey()}};
    return sizeOf(key, CT_HeaderSection, option, contents, widget);
  }

  QSize sizeOf(const TextKey& key, ContentsType type, const QStyleOption* option, const QSize& contents,
               const QWidget* widget) const {
    const auto known = m_sizes.constFind(key);
    if (known != m_sizes.constEnd()) return *known;
    const QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    keep(m_sizes, key, size);
    return size;
  }

  // The fusion style measures a group box's title at every repaint of the box, for where its
  // frame and title go; the places depend on nothing but what the key holds.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const auto* box = control == CC_GroupBox ? qstyleoption_cast<const QStyleOptionGroupBox*>(option) : nullptr;
    if (!box) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QFontMetrics& m = box->fontMetrics;
    const QRect r = box->rect;
    const TextKey key{box->text,
                      QFont(),
                      {4, r.x(), r.y(), r.width(), r.height(), m.height(), m.ascent(), m.averageCharWidth(),
                       m.maxWidth(), int(sub),
                       (qint64(box->subControls) << 32) | (qint64(box->features) << 16) | int(box->direction),
                       (qint64(box->textAlignment) << 8) | box->lineWidth}};
    const auto known = m_rects.constFind(key);
    if (known != m_rects.constEnd()) return *known;
    const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (m_rects.size() >= 8192) m_rects.clear();
    m_rects.insert(key, rect);
    return rect;
  }

  // Every repaint of a label, a box's title, a check box or a header section shaped its text
  // afresh, which was most of what a viewer's step cost to paint: the drawn text is kept as a
  // picture and copied. Text that must look otherwise (disabled and etched, a brush that is not a
  // colour, a turned painter) is drawn as it comes.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    const QColor colour = textColour(painter, pal, textRole);
    const QSize size = rect.size();
    if (text.isEmpty() || !colour.isValid() || size.isEmpty() || size.width() * size.height() > kLargest ||
        (!enabled && (styleHint(SH_DitherDisabledText) || styleHint(SH_EtchDisabledText))) ||
        painter->worldTransform().type() > QTransform::TxTranslate ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
      QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const TextKey key{text,
                      painter->font(),
                      {3, size.width(), size.height(), colour.rgba(), flags, int(painter->layoutDirection()),
                       qRound64(ratio * 100), 0}};
    QPixmap picture = m_pictures.find(key);
    if (picture.isNull()) {
      // Text is not cut at its rectangle: an accent above a capital (the ring of "Å") or a
      // descender reaches past it, so the picture has room around it.
      const int margin = QFontMetrics(painter->font()).height() / 2 + 1;
      picture = QPixmap((size + QSize(2 * margin, 2 * margin)) * ratio);
      picture.setDevicePixelRatio(ratio);
      picture.fill(Qt::transparent);
      {
        QPainter p(&picture);
        p.setFont(painter->font());
        p.setPen(colour);
        p.setLayoutDirection(painter->layoutDirection());
        p.drawText(QRect(QPoint(margin, margin), size), flags, text);
      }
      m_pictures.keep(key, picture);
    }
    const int margin = (qRound(picture.width() / ratio) - size.width()) / 2;
    painter->drawPixmap(rect.topLeft() - QPoint(margin, margin), picture);
  }

 private:
  // A cell that shows one line of text and nothing else, small enough to keep.
  static bool plainTextCell(const QStyleOptionViewItem& item) {
    const QSize size = item.rect.size();
    return !item.text.isEmpty() && textOnly(item) && !size.isEmpty() && size.width() * size.height() <= kLargest &&
           oneLine(item);
  }

  // Text, wrapped or not, without a check box or an icon.
  static bool textOnly(const QStyleOptionViewItem& item) {
    constexpr auto kText = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate |
                           QStyleOptionViewItem::WrapText;
    return item.features == (item.features & kText);
  }

  static bool oneLine(const QStyleOptionViewItem& item) {
    return !item.text.contains(QLatin1Char('\n')) && !item.text.contains(QChar::LineSeparator);
  }

  // The colour the text is drawn in; invalid when it is drawn with more than a colour.
  static QColor textColour(const QPainter* painter, const QPalette& pal, QPalette::ColorRole role) {
    const QBrush brush = role == QPalette::NoRole ? painter->pen().brush() : pal.brush(role);
    if (brush.style() != Qt::SolidPattern || (role == QPalette::NoRole && painter->pen().style() == Qt::NoPen))
      return {};
    return brush.color();
  }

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
  mutable TextPictures m_pictures;
  mutable QHash<TextKey, QRect> m_rects;
  mutable QHash<TextKey, QSize> m_sizes;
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
