/*
 * Draws the program's drag cursors with QPainter and keeps them in one table, from which they are
 * looked up by number. The two Init functions fill that table, and a lookup before them finds
 * nothing or falls back to the plain arrow. Since the drawing uses pixmaps, the application object
 * must exist before either Init function runs.
 */
#include "OXA_CursorsLoad.h"

#include <QtCore/QHash>
#include <QtGui/QBitmap>
#include <QtGui/QPainter>

namespace oxa {

namespace {

// Made on first use and shared by the Init functions and the lookups; inserting a number again
// replaces its cursor.
QHash<int, QCursor>& cursorTable() {
  static QHash<int, QCursor> table;
  return table;
}

// An arrow with one sheet (or three stacked sheets) below it and a plus or minus sign.
QCursor DrawDragCursor(bool multiple, bool plus) {
  QBitmap shape(32, 32);
  QBitmap mask(32, 32);
  // A new bitmap's content is undefined, so both have to be cleared before drawing.
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  for (QBitmap* bitmap : {&shape, &mask}) {
    const bool isMask = bitmap == &mask;
    QPainter p(bitmap);
    // The mask is filled and drawn with a wider pen: where it is set and the shape is not, the
    // cursor shows white, which gives the black lines a light edge on dark backgrounds.
    p.setPen(QPen(Qt::color1, isMask ? 3 : 1));
    p.setBrush(isMask ? QBrush(Qt::color1) : Qt::NoBrush);
    const QPolygon arrow(
        {QPoint(0, 0), QPoint(0, 14), QPoint(4, 10), QPoint(7, 16), QPoint(9, 15), QPoint(6, 9), QPoint(11, 9)});
    p.drawPolygon(arrow);
    const int sheets = multiple ? 3 : 1;
    // Each further sheet steps 2 pixels right and down: for three, the corners are (12,20),
    // (10,18) and (8,16).
    for (int i = sheets - 1; i >= 0; --i) p.drawRect(QRect(8 + 2 * i, 16 + 2 * i, 10, 8));
    p.drawRect(QRect(20, 18, 10, 10));
    p.drawLine(22, 23, 28, 23);
    // Crosses the minus line at (25,23), the middle of the box.
    if (plus) p.drawLine(25, 20, 25, 26);
  }
  return QCursor(shape, mask, 0, 0);
}

// The arrow with a sign beside it: a plus in a box to add, four-way arrows to move.
QCursor DrawListCursor(bool move) {
  QBitmap shape(32, 32);
  QBitmap mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  for (QBitmap* bitmap : {&shape, &mask}) {
    const bool isMask = bitmap == &mask;
    QPainter p(bitmap);
    p.setPen(QPen(Qt::color1, isMask ? 3 : 1));
    p.setBrush(isMask ? QBrush(Qt::color1) : Qt::NoBrush);
    p.drawPolygon(QPolygon(
        {QPoint(0, 0), QPoint(0, 14), QPoint(4, 10), QPoint(7, 16), QPoint(9, 15), QPoint(6, 9), QPoint(11, 9)}));
    if (move) {
      p.drawLine(22, 14, 22, 28);
      p.drawLine(15, 21, 29, 21);
      p.drawPolyline(QPolygon({QPoint(20, 16), QPoint(22, 14), QPoint(24, 16)}));
      p.drawPolyline(QPolygon({QPoint(20, 26), QPoint(22, 28), QPoint(24, 26)}));
      p.drawPolyline(QPolygon({QPoint(17, 19), QPoint(15, 21), QPoint(17, 23)}));
      p.drawPolyline(QPolygon({QPoint(27, 19), QPoint(29, 21), QPoint(27, 23)}));
    } else {
      p.drawRect(QRect(16, 16, 12, 12));
      p.drawLine(19, 22, 25, 22);
      p.drawLine(22, 19, 22, 25);
    }
  }
  return QCursor(shape, mask, 0, 0);
}

}  // namespace

void InitOXA_ListCursors() {
  cursorTable().insert(crOxaListAdd, DrawListCursor(false));
  cursorTable().insert(crOxaListMove, DrawListCursor(true));
}

void InitOXA_CursorsLoad() {
  cursorTable().insert(crOxaDragPlus, DrawDragCursor(false, true));
  cursorTable().insert(crOxaDragMinus, DrawDragCursor(false, false));
  cursorTable().insert(crOxaMultiDragPlus, DrawDragCursor(true, true));
  cursorTable().insert(crOxaMultiDragMinus, DrawDragCursor(true, false));
}

std::optional<QCursor> OxaScreenCursor(int number) {
  auto it = cursorTable().constFind(number);
  if (it == cursorTable().constEnd()) return std::nullopt;
  return *it;
}

QCursor OxaCursorOrDefault(int number) { return OxaScreenCursor(number).value_or(QCursor(Qt::ArrowCursor)); }

}  // namespace oxa
