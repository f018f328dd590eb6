#pragma once
// Lines of text shaped once for their font. Shaping is most of what drawing a short text costs,
// and a viewer draws the same values and captions again each time it shows another record: its
// grids' cells, its check boxes' and lists' texts.

#include <QtCore/QCache>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>

namespace oxa::widgets {

// A text laid out left to right on one line at (0, 0), unwrapped.
struct ShapedLine {
  QList<QGlyphRun> runs;
  qreal ascent = 0;
  qreal descent = 0;
  qreal naturalWidth = 0;  // without the spaces at its end
  // Of the whole line, spaces at its end too: what QFontMetricsF::horizontalAdvance measures, as
  // the line is not wrapped.
  qreal advance = 0;
};

class ShapedLines {
 public:
  explicit ShapedLines(int count = 2000) : m_lines(count) {}
  ShapedLine line(const QString& text, const QFont& font);

 private:
  struct Key {
    QString text;
    QFont font;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.text, key.font); }
  QCache<Key, ShapedLine> m_lines;
};

}  // namespace oxa::widgets
