// Scroll bars painted in bands look as the style paints them whole.
#include "DbTestSupport.h"
#include "widgets/ScrollBarStyle.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

using namespace oxa::widgets;
using oxa::test::differingPixels;

namespace {

TEST(ScrollBarStyleTest, ABarPaintedInBandsLooksAsTheStylePaintsIt) {
  // The slider's length follows page / (maximum + page): 50 of 10050 leaves it at the style's
  // shortest, while 100 of 220 fills nearly half the groove. An odd height, 701, is tried as well.
  const struct {
    const char* name;
    Qt::Orientation orientation;
    QSize size;
    int maximum, page, value;
    bool enabled;
  } cases[] = {
      {"tall, at the start", Qt::Vertical, {15, 700}, 10000, 50, 0, true},
      {"tall, in the middle", Qt::Vertical, {15, 700}, 10000, 50, 5000, true},
      {"tall, at the end", Qt::Vertical, {15, 700}, 10000, 50, 10000, true},
      {"tall, long slider", Qt::Vertical, {15, 701}, 120, 100, 7, true},
      {"tall, disabled", Qt::Vertical, {15, 700}, 10000, 50, 300, false},
      {"short", Qt::Vertical, {15, 60}, 100, 10, 50, true},
      {"wide", Qt::Horizontal, {500, 15}, 300, 100, 120, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage images[2];
    for (int banded = 0; banded < 2; ++banded) {
      // Each pass makes a new bar, so the plain one at index 0 has never been touched by
      // PaintInBands.
      QScrollBar bar(c.orientation);
      bar.resize(c.size);
      bar.setRange(0, c.maximum);
      bar.setPageStep(c.page);
      bar.setValue(c.value);
      bar.setEnabled(c.enabled);
      if (banded) PaintInBands(&bar);
      images[banded] = bar.grab().toImage();
    }
    // No tolerance is given: one pixel off at a seam between bands would fail the case.
    EXPECT_EQ(differingPixels(images[0], images[1]), 0);
  }
}

TEST(ScrollBarStyleTest, AnAreaPaintsBothItsBarsInBandsAndTheRestInTheApplicationsStyle) {
  QTreeView view;
  PaintScrollBarsInBands(&view);
  EXPECT_NE(view.verticalScrollBar()->style(), QApplication::style());
  // Both bars share one style object, while the view itself keeps the application's, so nothing
  // but the bars is painted differently.
  EXPECT_EQ(view.verticalScrollBar()->style(), view.horizontalScrollBar()->style());
  EXPECT_EQ(view.style(), QApplication::style());
}

}  // namespace
