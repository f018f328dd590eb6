#include "widgets/PlainCellDelegate.h"

#include "widgets/SteadyHeaderView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableView>

namespace oxa::widgets {

void PlainCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (!plain(opt)) QStyledItemDelegate::paint(painter, option, index);
  else paintPlain(painter, opt);
  if (m_gridLines) paintGridLines(painter, option);
}

// Where a table draws its grid: a line on the right of each cell, down to the corner it shares
// with the next row's, and one below it.
void PlainCellDelegate::paintGridLines(QPainter* painter, const QStyleOptionViewItem& option) const {
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const QColor color = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
  const QRect cell = option.rect;
  painter->fillRect(QRect(cell.right() + 1, cell.top(), 1, cell.height() + 1), color);
  painter->fillRect(QRect(cell.left(), cell.bottom() + 1, cell.width(), 1), color);
}

void PlainCellDelegate::paintPlain(QPainter* painter, const QStyleOptionViewItem& opt) const {
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  painter->save();
  painter->setClipRect(opt.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
  if (!opt.text.isEmpty()) {
    // Rows selected whole give the text the whole cell; the style would measure the text to say so.
    const QRect cell = opt.showDecorationSelected ? opt.rect
                                                  : style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = cell.adjusted(margin, 0, -margin, 0);
    const QFontMetricsF metrics(opt.font);
    ShapedLine text = m_shaped.line(opt.text, opt.font);
    qreal width = text.advance;
    if (width > area.width()) {
      text = m_shaped.line(metrics.elidedText(opt.text, opt.textElideMode, area.width()), opt.font);
      width = text.advance;
    }
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    qreal x = area.left();
    if (align & Qt::AlignRight) x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter) x = area.left() + (area.width() - width) / 2;
    // The style places the line on whole pixels up and down (its rounded height centred), and
    // across where the text lays out.
    const int lineHeight = qRound(metrics.height());
    int y = area.top();
    if (align & Qt::AlignBottom) y = area.bottom() + 1 - lineHeight;
    else if (align & Qt::AlignVCenter) y = area.top() + (area.height() - lineHeight) / 2;
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The runs' baseline lies at their line's ascent; the text's goes where the font's ascent puts it.
    const QPointF origin(x, y + metrics.ascent() - text.ascent);
    for (const QGlyphRun& run : text.runs) painter->drawGlyphRun(origin, run);
  }
  if (opt.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(opt);
    focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                              opt.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                 : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
  painter->restore();
}

// A line of plain text is as high as any other in the same font: the height is measured once.
QSize PlainCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  if (!plain(opt) || opt.text.isEmpty()) return QStyledItemDelegate::sizeHint(option, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  if (m_height == 0 || opt.font != m_heightFont) {
    QStyleOptionViewItem sample = opt;
    sample.text = QStringLiteral("Xg");
    m_height = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget).height();
    m_heightFont = opt.font;
  }
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  // The width as QFontMetrics gives it: the advance rounded to a whole pixel.
  return {qRound(m_shaped.line(opt.text, opt.font).advance) + 2 * margin, m_height};
}

bool PlainCellDelegate::plain(const QStyleOptionViewItem& opt) {
  using F = QStyleOptionViewItem;
  if (opt.features & (F::HasDecoration | F::HasCheckIndicator | F::WrapText)) return false;
  if (opt.direction != Qt::LeftToRight || opt.state & QStyle::State_Editing) return false;
  for (const QChar c : opt.text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator) return false;
  return true;
}

void ShowRowsOnOneLine(QTableView* view) {
  KeepHeaderOverResets(view);
  view->setWordWrap(false);
  auto* delegate = new PlainCellDelegate(view);
  // The view strokes its grid lines pixel by pixel, 6% of what an art-work step costs: the cells
  // fill them in, and the view keeps the room between its cells.
  if (view->showGrid() && view->gridStyle() == Qt::SolidLine) {
    delegate->setDrawsGridLines(true);
    view->setGridStyle(Qt::NoPen);
  }
  view->setItemDelegate(delegate);
  view->horizontalHeader()->setDefaultSectionSize(view->fontMetrics().averageCharWidth() * 26);
  view->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace oxa::widgets
