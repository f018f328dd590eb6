#pragma once
// Draws an item view's cell of one line of plain text itself, as the style would draw it: the
// style lays the text out twice, once to elide it and once to draw it, and a viewer's grids draw
// every cell again each time the viewer shows another object. Anything else in a cell (a picture,
// a check box, text wrapped or of several lines) is drawn by the style. Row heights come from one
// sample per font, for views whose rows are one line high.

#include "oxa_platform_gui_export.h"
#include "widgets/ShapedText.h"

#include <QtGui/QFont>
#include <QtWidgets/QStyledItemDelegate>

class QTableView;

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT PlainCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The cells draw a table's solid grid lines, for a view that draws none of its own.
  void setDrawsGridLines(bool on) { m_gridLines = on; }
  bool drawsGridLines() const { return m_gridLines; }

 private:
  static bool plain(const QStyleOptionViewItem& option);
  void paintPlain(QPainter* painter, const QStyleOptionViewItem& opt) const;
  void paintGridLines(QPainter* painter, const QStyleOptionViewItem& option) const;

  mutable QFont m_heightFont;
  mutable int m_height = 0;
  mutable ShapedLines m_shaped;
  bool m_gridLines = false;
};

// A table of a viewer's detail rows shown as the grids show theirs: a row is one line, drawn by the
// delegate above, and the columns before the last are wide enough for a name (the last takes the
// rest). A name wrapped in a row one line high would be cut in two. Its header keeps its sections
// over resets.
OXA_PLATFORM_GUI_EXPORT void ShowRowsOnOneLine(QTableView* view);

}  // namespace oxa::widgets
