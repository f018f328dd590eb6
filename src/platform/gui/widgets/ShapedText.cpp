/*
 * Lays a text out once for each font and then returns copies from a cache, which drops the lines
 * unused for longest when it is full.
 */
#include "widgets/ShapedText.h"

#include <QtGui/QTextLayout>

namespace oxa::widgets {

ShapedLine ShapedLines::line(const QString& text, const QFont& font) {
  Key key{text, font};
  if (const ShapedLine* known = m_lines.object(key)) return *known;
  auto* made = new ShapedLine;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
  made->runs = layout.glyphRuns();
  if (line.isValid()) {
    made->ascent = line.ascent();
    made->descent = line.descent();
    made->naturalWidth = line.naturalTextWidth();
    // Measuring the text again through the font's metrics would shape it a second time.
    made->advance = line.horizontalAdvance();
  }
  // Copied first because the cache owns made after the insert and, with a count of 0, deletes it
  // at once.
  const ShapedLine result = *made;
  m_lines.insert(std::move(key), made);
  return result;
}

}  // namespace oxa::widgets
