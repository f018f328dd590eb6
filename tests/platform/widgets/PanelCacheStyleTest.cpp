// Line edits' panels and the texts of cells, labels and buttons come from pictures, look as the style
// draws them, and follow every change of size, state, text and palette.
#include "DbTestSupport.h"
#include "widgets/PanelCacheStyle.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace oxa::widgets;
using oxa::test::differingPixels;

namespace {

// The application's style, counting the panels it is asked to draw.
class CountingStyle final : public QProxyStyle {
 public:
  // Built by name as a separate object, since a proxy style owns its base and must not take the
  // one the application uses.
  CountingStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // A panel copied from a stored picture does not get this far, so the count tells how often the
    // panel was really drawn.
    if (element == PE_PanelLineEdit) ++panels;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  mutable int panels = 0;
};

// The members after the text have defaults for an ordinary edit, so a case names them only as far
// as the one it changes.
struct Look {
  const char* name;
  QSize size;
  QString text;
  bool enabled = true;
  bool readOnly = false;
  bool frame = true;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Makes a new edit for each call, so whatever is remembered between two paints is in the style and
// not in the widget. A null style leaves the application's in place. The edit does not take
// ownership of the style.
QImage paint(const Look& look, QStyle* style) {
  QLineEdit edit;
  if (style) edit.setStyle(style);
  edit.resize(look.size);
  edit.setText(look.text);
  edit.setEnabled(look.enabled);
  edit.setReadOnly(look.readOnly);
  edit.setFrame(look.frame);
  edit.setLayoutDirection(look.direction);
  return edit.grab().toImage();
}

TEST(PanelCacheStyleTest, AnEditLooksAsTheStyleDrawsItTheFirstTimeAndAfter) {
  const Look looks[] = {
      {"with text", {220, 24}, QStringLiteral("Fotograf ukjent")},
      {"empty and small", {40, 20}, {}},
      {"disabled", {220, 24}, QStringLiteral("1942"), false},
      {"read-only", {220, 24}, QStringLiteral("Oslo"), true, true},
      {"without a frame", {220, 24}, QStringLiteral("Bergen"), true, false, false},
      {"right to left", {220, 24}, QStringLiteral("Tromsø"), true, false, true, Qt::RightToLeft},
      {"tall", {300, 90}, QStringLiteral("x")},
  };
  // One style serves all the looks. Several share the size 220 x 24 and differ in state, frame or
  // direction only, so a picture kept from one and wrongly used for another would show up here.
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const QImage drawn = paint(look, nullptr);
    EXPECT_EQ(differingPixels(drawn, paint(look, cached.get())), 0) << "first paint";
    // The second edit has the same look as the first, so the style can now answer with what it
    // stored.
    EXPECT_EQ(differingPixels(drawn, paint(look, cached.get())), 0) << "from the picture";
  }
}

TEST(PanelCacheStyleTest, AFocusedPanelIsNotTheUnfocusedOnesPicture) {
  QStyle* plain = QApplication::style();
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(plain->name())));
  QLineEdit edit;
  edit.resize(200, 24);
  QStyleOptionFrame option;
  // Takes palette, state and direction from a real edit; the primitive is then drawn directly,
  // which lets the test set the focus flag without a window that has the focus.
  option.initFrom(&edit);
  // Away from the origin, so that a picture copied to (0, 0) instead of the option's place would
  // be noticed.
  option.rect = QRect(5, 3, 200, 24);
  option.lineWidth = 1;
  const auto draw = [&](QStyle* style, bool focus) {
    QImage image(210, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Works on a copy, so the focus flag of one call does not stay in the shared option.
    QStyleOptionFrame o = option;
    o.state.setFlag(QStyle::State_HasFocus, focus);
    QPainter p(&image);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, nullptr);
    return image;
  };
  // The first two rounds fill the store, the last two read from it. If focus were not told apart,
  // the second round would already get the unfocused picture.
  for (bool focus : {false, true, false, true}) {
    SCOPED_TRACE(focus ? "focused" : "not focused");
    EXPECT_EQ(differingPixels(draw(plain, focus), draw(cached.get(), focus)), 0);
  }
  // The control: if the plain style drew both states alike, the loop above would pass without
  // testing anything.
  EXPECT_NE(differingPixels(draw(plain, false), draw(plain, true)), 0) << "the style shows focus on the panel";
}

TEST(PanelCacheStyleTest, ThePanelIsDrawnAgainWhenTheEditsSizeOrPaletteChanges) {
  // Kept as a plain pointer to read its count through the wrapper. It is not deleted here.
  auto* counting = new CountingStyle;
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(counting));
  // Declared after the style, so the edits are gone before it is destroyed.
  QLineEdit edit, plain;
  edit.setStyle(cached.get());
  for (QLineEdit* e : {&edit, &plain}) {
    e->resize(180, 24);
    e->setText(QStringLiteral("Nordland"));
  }
  edit.grab();
  edit.grab();
  EXPECT_EQ(counting->panels, 1) << "the second paint copies the picture";

  for (QLineEdit* e : {&edit, &plain}) e->resize(260, 24);
  // The second edit uses the application's style, so painting it for comparison does not add to
  // the count.
  EXPECT_EQ(differingPixels(plain.grab().toImage(), edit.grab().toImage()), 0) << "resized";
  EXPECT_EQ(counting->panels, 2);

  for (QLineEdit* e : {&edit, &plain}) {
    QPalette palette = e->palette();
    // The size stays at 260 x 24, so only the palette can tell the style that its stored panel no
    // longer fits.
    palette.setColor(QPalette::Base, QColor(255, 250, 200));
    e->setPalette(palette);
  }
  EXPECT_EQ(differingPixels(plain.grab().toImage(), edit.grab().toImage()), 0) << "another base colour";
  EXPECT_EQ(counting->panels, 3);
}

TEST(PanelCacheStyleTest, AGroupBoxLooksAsTheStyleDrawsIt) {
  const struct {
    const char* name;
    QString title;
    bool checkable, flat;
    QSize size;
  } boxes[] = {
      {"titled", QStringLiteral("Datering"), false, false, {300, 120}},
      {"untitled", {}, false, false, {300, 120}},
      {"checkable, untitled", {}, true, false, {200, 80}},
      {"checkable, titled", QStringLiteral("Registrert"), true, false, {200, 80}},
      {"flat", QStringLiteral("Sted"), false, true, {260, 60}},
      {"small", QStringLiteral("x"), false, false, {20, 20}},
  };
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    QImage images[2];
    // Image 0 is drawn in the application's style and image 1 in the caching one, each from a box
    // built anew with the same settings.
    for (int c = 0; c < 2; ++c) {
      QGroupBox box(b.title);
      if (c) box.setStyle(cached.get());
      box.setCheckable(b.checkable);
      box.setFlat(b.flat);
      box.resize(b.size);
      images[c] = box.grab().toImage();
    }
    EXPECT_EQ(differingPixels(images[0], images[1]), 0);
  }
}

// Pixels that differ by more than one step in a colour channel. Text drawn into a picture and then
// over a cell's background rounds its edges' blending once more than text drawn straight onto it.
int differingBeyondRounding(const QImage& a, const QImage& b) {
  // Images of unequal size give -1, which fails a comparison with 0 and keeps pixel() from being
  // asked outside the smaller one.
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel counts once, however many channels differ: 100 against 101 passes, 100 against 102
      // does not.
      n += qAbs(qRed(p) - qRed(q)) > 1 || qAbs(qGreen(p) - qGreen(q)) > 1 || qAbs(qBlue(p) - qBlue(q)) > 1 ||
                   qAbs(qAlpha(p) - qAlpha(q)) > 1
               ? 1
               : 0;
    }
  return n;
}

// The widget and every widget in it drawn in the style (the plain one when null).
QImage grabIn(QWidget& widget, QStyle* style) {
  if (style) {
    widget.setStyle(style);
    // A style set on a widget does not reach its children, so the viewport, the headers and the
    // scroll bars are each given it.
    for (QWidget* child : widget.findChildren<QWidget*>()) child->setStyle(style);
  }
  return widget.grab().toImage();
}

// Grids' and tables' cells, their headers and row heights come from pictures and remembered sizes,
// and still look as the style draws them: every kind of cell, selected or not, and after a cell's
// text or the view's state changed.
TEST(PanelCacheStyleTest, CellsOfGridsAndTablesLookAsTheStyleDrawsThem) {
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  QStandardItemModel model(0, 3);
  model.setHorizontalHeaderLabels({QStringLiteral("Navn"), QStringLiteral("År"), QStringLiteral("Merknad")});
  const auto row = [&](const QString& name, int year, const QString& note) {
    auto* number = new QStandardItem(QString::number(year));
    // Right-aligned numbers beside left-aligned texts: a text drawn from a picture must also land
    // at the right end of its cell.
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model.appendRow({new QStandardItem(name), number, new QStandardItem(note)});
  };
  row(QStringLiteral("Ingrid Sæther"), 1921, QStringLiteral("Tilskrevet"));
  row(QStringLiteral("Et langt navn som ikke får plass i kolonnen"), 1880, {});
  row(QStringLiteral("To\nlinjer"), 2001, QStringLiteral("ord som brytes over flere linjer i en smal celle"));
  auto* checked = new QStandardItem(QStringLiteral("Kontrollert"));
  checked->setCheckable(true);
  checked->setCheckState(Qt::Checked);
  model.appendRow({checked, new QStandardItem(QStringLiteral("0")), new QStandardItem(QStringLiteral("x"))});

  // Index 0 is drawn plain and index 1 with the caching style. All four views share one model, so
  // a changed text reaches both sides alike.
  QTableView tables[2];
  QTreeView trees[2];
  for (int c = 0; c < 2; ++c) {
    // The list's type is spelled out because pointers to two different view classes give the
    // compiler no common type to deduce.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{&tables[c], &trees[c]}) {
      view->setModel(&model);
      view->setAlternatingRowColors(true);
      view->resize(360, 200);
    }
    // Narrow on purpose of the cases: the long name does not fit in 120 pixels, and the long note
    // does not fit on one line in 90.
    tables[c].setColumnWidth(0, 120);
    tables[c].setColumnWidth(2, 90);
    trees[c].setUniformRowHeights(true);
  }
  const auto compare = [&](const char* what) {
    SCOPED_TRACE(what);
    for (int c = 0; c < 2; ++c) {
      // Repeated in each round, as changed texts may need other heights. In the first round the
      // second table still has the plain style here; grabIn sets the caching one afterwards, so
      // from the next round on its heights come through that style.
      tables[c].resizeRowsToContents();
      tables[c].selectRow(0);
      trees[c].setCurrentIndex(model.index(2, 0));
    }
    EXPECT_EQ(differingBeyondRounding(grabIn(tables[0], nullptr), grabIn(tables[1], cached.get())), 0) << "a table";
    EXPECT_EQ(differingBeyondRounding(grabIn(trees[0], nullptr), grabIn(trees[1], cached.get())), 0) << "a grid";
  };
  compare("first paint");
  // Nothing has changed since the round before, so this one can be served from what was stored.
  compare("from the pictures");
  model.item(0, 0)->setText(QStringLiteral("Didrik Vestergaard"));
  // This cell was empty until now, so an empty text remembered for it must give way as well.
  model.item(1, 2)->setText(QStringLiteral("Ny merknad"));
  compare("texts changed");
  for (int c = 0; c < 2; ++c) {
    // The texts stay the same and only the state changes, which must lead to new colours.
    tables[c].setEnabled(false);
    trees[c].setEnabled(false);
  }
  compare("disabled");
}

// Labels, check boxes and buttons draw their texts from pictures too.
TEST(PanelCacheStyleTest, LabelsAndButtonsTextsLookAsTheStyleDrawsThem) {
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  // Builds the same widget afresh for each call, so the plain and the cached picture start from
  // equal widgets. Kind 1 is the label that wraps; the check box has a mnemonic in its text.
  const auto make = [](int kind, bool enabled) -> std::unique_ptr<QWidget> {
    std::unique_ptr<QWidget> w;
    switch (kind) {
      case 0: w = std::make_unique<QLabel>(QStringLiteral("Registrert av")); break;
      case 1: {
        auto label = std::make_unique<QLabel>(QStringLiteral("En lengre ledetekst som brytes over linjer"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        w = std::move(label);
        break;
      }
      case 2: w = std::make_unique<QCheckBox>(QStringLiteral("&Ferdig")); break;
      default: w = std::make_unique<QPushButton>(QStringLiteral("Lagre")); break;
    }
    // The wrapping label gets 120 x 70 so that its text breaks into lines and its alignment at the
    // bottom right can be seen.
    w->resize(kind == 1 ? QSize(120, 70) : QSize(160, 28));
    w->setEnabled(enabled);
    return w;
  };
  for (int kind = 0; kind < 4; ++kind)
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(kind).arg(enabled ? "enabled" : "disabled").toStdString());
      // The second pass uses new widgets but the same style, and so meets the texts stored in the
      // first. Enabled and disabled widgets of a kind share text and size and must still be told
      // apart.
      for (int pass = 0; pass < 2; ++pass) {
        const auto plain = make(kind, enabled), drawn = make(kind, enabled);
        EXPECT_EQ(differingPixels(grabIn(*plain, nullptr), grabIn(*drawn, cached.get())), 0) << "pass " << pass;
      }
    }
}

TEST(PanelCacheStyleTest, TheApplicationsStyleIsWrappedOnceAndKeepsItsPalette) {
  const QPalette before = QApplication::palette();
  // The name is taken before the wrapping, so that the plain style can be made again for the
  // comparison at the end.
  const QString name = QApplication::style()->name();
  // The application keeps the wrapped style when this test ends. A test run after it in the same
  // process could no longer take QApplication::style() for the plain one.
  UsePanelCache();
  QStyle* wrapped = QApplication::style();
  UsePanelCache();
  // The same object after the second call: wrapping again would put one store of pictures on top
  // of another.
  EXPECT_EQ(QApplication::style(), wrapped);
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), before.color(QPalette::Base));
  const Look look{"after", {220, 24}, QStringLiteral("Bodø")};
  std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
  // With a null style the edit uses the application's, which is the wrapped one by now.
  EXPECT_EQ(differingPixels(paint(look, plain.get()), paint(look, nullptr)), 0);
}

}  // namespace
