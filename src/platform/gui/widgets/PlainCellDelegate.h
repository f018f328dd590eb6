#pragma once
// Draws an item view's cell of one line of plain text itself, as the style would draw it: the
// style lays the text out twice, once to elide it and once to draw it, and a viewer's grids draw
// every cell again each time the viewer shows another object. Anything else in a cell (a picture,
// a check box, text wrapped or of several lines) is drawn by the style. Row heights come from one
// sample per font, for views whose rows are one line high.

#include <QtCore/QCache>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtWidgets/QStyledItemDelegate>

class QTableView;

namespace oxa::widgets {

class PlainCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  static bool plain(const QStyleOptionViewItem& option);

  // A text shaped once for the font: shaping is most of what drawing a line of text costs, and a
  // grid draws the same values again and again (a viewer's grids at every record).
  struct Shaped {
    QList<QGlyphRun> runs;
    qreal ascent = 0;   // of the line the runs were laid out on
    qreal advance = 0;  // as QFontMetricsF measures the text
  };
  Shaped shaped(const QString& text, const QFont& font) const;

  mutable QFont m_heightFont;
  mutable int m_height = 0;
  mutable QFont m_shapedFont;
  mutable QCache<QString, Shaped> m_shaped{2000};
};

// A table of a viewer's detail rows shown as the grids show theirs: a row is one line, drawn by the
// delegate above, and the columns before the last are wide enough for a name (the last takes the
// rest). A name wrapped in a row one line high would be cut in two. Its header keeps its sections
// over resets.
void ShowRowsOnOneLine(QTableView* view);

}  // namespace oxa::widgets
