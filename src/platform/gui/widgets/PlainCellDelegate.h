#pragma once
// Draws an item view's cell of one line of plain text itself, as the style would draw it: the
// style lays the text out twice, once to elide it and once to draw it, and a viewer's grids draw
// every cell again each time the viewer shows another object. Anything else in a cell (a picture,
// a check box, text wrapped or of several lines) is drawn by the style. Row heights come from one
// sample per font, for views whose rows are one line high.

#include "widgets/ShapedText.h"

#include <QtGui/QFont>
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

  mutable QFont m_heightFont;
  mutable int m_height = 0;
  mutable ShapedLines m_shaped;
};

// A table of a viewer's detail rows shown as the grids show theirs: a row is one line, drawn by the
// delegate above, and the columns before the last are wide enough for a name (the last takes the
// rest). A name wrapped in a row one line high would be cut in two. Its header keeps its sections
// over resets.
void ShowRowsOnOneLine(QTableView* view);

}  // namespace oxa::widgets
