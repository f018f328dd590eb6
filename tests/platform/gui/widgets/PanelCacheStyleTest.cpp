// Line edits whose panels come from pictures look as the style draws them, and follow every change
// of size, state and palette.
#include "DbTestSupport.h"
#include "widgets/PanelCacheStyle.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <gtest/gtest.h>

#include <memory>

using namespace oxa::widgets;
using oxa::test::differingPixels;

namespace {

// The application's style, counting the panels and group boxes it is asked to draw.
class CountingStyle final : public QProxyStyle {
 public:
  CountingStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) ++panels;
    if (element == PE_FrameTabWidget) ++panes;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_GroupBox) ++boxes;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  mutable int panels = 0;
  mutable int boxes = 0;
  mutable int panes = 0;
};

struct Look {
  const char* name;
  QSize size;
  QString text;
  bool enabled = true;
  bool readOnly = false;
  bool frame = true;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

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
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const QImage drawn = paint(look, nullptr);
    EXPECT_EQ(differingPixels(drawn, paint(look, cached.get())), 0) << "first paint";
    EXPECT_EQ(differingPixels(drawn, paint(look, cached.get())), 0) << "from the picture";
  }
}

TEST(PanelCacheStyleTest, AFocusedPanelIsNotTheUnfocusedOnesPicture) {
  QStyle* plain = QApplication::style();
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(plain->name())));
  QLineEdit edit;
  edit.resize(200, 24);
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = QRect(5, 3, 200, 24);
  option.lineWidth = 1;
  const auto draw = [&](QStyle* style, bool focus) {
    QImage image(210, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QStyleOptionFrame o = option;
    o.state.setFlag(QStyle::State_HasFocus, focus);
    QPainter p(&image);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, nullptr);
    return image;
  };
  for (bool focus : {false, true, false, true}) {
    SCOPED_TRACE(focus ? "focused" : "not focused");
    EXPECT_EQ(differingPixels(draw(plain, focus), draw(cached.get(), focus)), 0);
  }
  EXPECT_NE(differingPixels(draw(plain, false), draw(plain, true)), 0) << "the style shows focus on the panel";
}

TEST(PanelCacheStyleTest, ThePanelIsDrawnAgainWhenTheEditsSizeOrPaletteChanges) {
  auto* counting = new CountingStyle;
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(counting));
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
  EXPECT_EQ(differingPixels(plain.grab().toImage(), edit.grab().toImage()), 0) << "resized";
  EXPECT_EQ(counting->panels, 2);

  for (QLineEdit* e : {&edit, &plain}) {
    QPalette palette = e->palette();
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

TEST(PanelCacheStyleTest, AGroupBoxPaintedAgainUnderAControlLooksAsTheStyleDrawsIt) {
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    GTEST_SKIP() << "the box's inside is filled by the fusion style only";
  auto* counting = new CountingStyle;
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(counting));
  const QRect editRect(20, 40, 160, 24);
  const struct {
    const char* name;
    QString title;
    bool checkable;
    QRegion painted;
    bool filledOnly;  // nothing but the border's middle lies under the region
  } cases[] = {
      {"an edit in a titled box", QStringLiteral("Datering"), false, editRect, true},
      {"an edit in an untitled box", {}, false, editRect, true},
      {"an edit in a checkable box", QStringLiteral("Registrert"), true, editRect, true},
      {"two edits at once", QStringLiteral("Sted"), false, QRegion(editRect) + QRect(20, 80, 100, 20), true},
      {"the title", QStringLiteral("Datering"), false, QRect(0, 0, 120, 30), false},
      {"over the left border", QStringLiteral("Datering"), false, QRect(0, 40, 60, 24), false},
      {"over the bottom border", QStringLiteral("Datering"), false, QRect(20, 100, 60, 20), false},
      {"the whole box", QStringLiteral("Datering"), false, QRect(0, 0, 260, 120), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage images[2];
    for (int styled = 0; styled < 2; ++styled) {
      QGroupBox box(c.title);
      if (styled) box.setStyle(cached.get());
      box.setCheckable(c.checkable);
      box.resize(260, 120);
      images[styled] = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
      images[styled].fill(QColor(200, 220, 240));
      counting->boxes = 0;
      box.render(&images[styled], c.painted.boundingRect().topLeft(), c.painted, QWidget::DrawWindowBackground);
      if (styled) {
        EXPECT_EQ(counting->boxes, c.filledOnly ? 0 : 1) << "the style drew the box";
      }
    }
    EXPECT_EQ(differingPixels(images[0], images[1]), 0);
    EXPECT_NE(images[1].pixel(c.painted.begin()->center()), QColor(200, 220, 240).rgba()) << "nothing painted";
  }
}

TEST(PanelCacheStyleTest, ATabWidgetPaintedAgainUnderAControlOnItsPageLooksAsTheStyleDrawsIt) {
  auto* counting = new CountingStyle;
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(counting));
  enum Where { Edit, PageEdges, WholePage, OverTheFrame, Whole };
  const struct {
    const char* name;
    Where where;
    QTabWidget::TabPosition position;
    bool enabled;
    bool filledOnly;  // nothing but the pane's inside lies under the region
  } cases[] = {
      {"an edit on the page", Edit, QTabWidget::North, true, true},
      {"the page's outermost pixels", PageEdges, QTabWidget::North, true, true},
      {"the whole page", WholePage, QTabWidget::North, true, true},
      {"an edit with the tabs below", Edit, QTabWidget::South, true, true},
      {"an edit in a disabled widget", Edit, QTabWidget::North, false, true},
      {"over the pane's frame", OverTheFrame, QTabWidget::North, true, false},
      {"the whole widget", Whole, QTabWidget::North, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage images[2];
    QRegion painted;
    for (int styled = 0; styled < 2; ++styled) {
      QTabWidget tabs;
      if (styled) tabs.setStyle(cached.get());
      tabs.setTabPosition(c.position);
      auto* page = new QWidget;
      auto* edit = new QLineEdit(QStringLiteral("Olje på lerret"), page);
      edit->setGeometry(20, 20, 160, 24);
      tabs.addTab(page, QStringLiteral("Kunstverk"));
      tabs.addTab(new QWidget, QStringLiteral("Proveniens"));
      tabs.setEnabled(c.enabled);
      tabs.resize(300, 200);
      tabs.ensurePolished();
      tabs.setAttribute(Qt::WA_DontShowOnScreen);
      tabs.show();
      const QRect pages = tabs.findChild<QStackedWidget*>()->geometry();
      switch (c.where) {
        case Edit: painted = QRect(edit->mapTo(&tabs, QPoint(0, 0)), edit->size()); break;
        case PageEdges: painted = QRegion(pages) - pages.adjusted(1, 1, -1, -1); break;
        case WholePage: painted = pages; break;
        case OverTheFrame: painted = QRegion(pages.adjusted(-3, 10, 0, -10)) - pages.adjusted(0, 10, 0, -10); break;
        case Whole: painted = tabs.rect(); break;
      }
      images[styled] = QImage(tabs.size(), QImage::Format_ARGB32_Premultiplied);
      // The style learns the pane's inside colour the first time it is asked for it; counted is
      // the next time the same is painted.
      tabs.render(&images[styled], painted.boundingRect().topLeft(), painted, QWidget::DrawWindowBackground);
      images[styled].fill(QColor(200, 220, 240));
      counting->panes = 0;
      tabs.render(&images[styled], painted.boundingRect().topLeft(), painted, QWidget::DrawWindowBackground);
      if (styled) {
        EXPECT_EQ(counting->panes, c.filledOnly ? 0 : 1) << "the style drew the pane";
      }
    }
    EXPECT_EQ(differingPixels(images[0], images[1]), 0);
    EXPECT_NE(images[1].pixel(painted.begin()->topLeft()), QColor(200, 220, 240).rgba()) << "nothing painted";
  }
}

TEST(PanelCacheStyleTest, AHeadersSectionsLookAsTheStyleDrawsThemAndFollowTheirTitles) {
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
  QStandardItemModel model(2, 3);
  model.setHorizontalHeaderLabels({QStringLiteral("Navn"), QStringLiteral("Rolle"), QStringLiteral("Sted")});
  QTableView views[2];
  for (QTableView& view : views) {
    view.setModel(&model);
    view.resize(380, 120);
    view.horizontalHeader()->setSortIndicatorShown(true);
    view.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
  }
  views[1].horizontalHeader()->setStyle(cached.get());
  const auto differing = [&] {
    return differingPixels(views[0].horizontalHeader()->grab().toImage(),
                           views[1].horizontalHeader()->grab().toImage());
  };
  EXPECT_EQ(differing(), 0) << "first paint";
  EXPECT_EQ(differing(), 0) << "from the pictures";
  model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Fotograf"));
  EXPECT_EQ(differing(), 0) << "a new title";
  for (QTableView& view : views) view.horizontalHeader()->resizeSection(2, 60);
  EXPECT_EQ(differing(), 0) << "a narrower section";
  for (QTableView& view : views) view.horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
  EXPECT_EQ(differing(), 0) << "sorted by another column";
  for (QTableView& view : views) view.selectColumn(0);
  EXPECT_EQ(differing(), 0) << "a column selected";
}

struct TextLook {
  const char* name;
  QSize size;
  int flags;
  QString text;
  QPalette::ColorRole role = QPalette::WindowText;
  bool enabled = true;
  bool bold = false;
};

QImage drawText(const TextLook& look, const QStyle* style) {
  QImage image(look.size + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font = QApplication::font();
  font.setBold(look.bold);
  painter.setFont(font);
  painter.setPen(Qt::darkGreen);
  style->drawItemText(&painter, QRect(QPoint(20, 20), look.size), look.flags, QApplication::palette(), look.enabled,
                      look.text, look.role);
  // What is drawn after the text is drawn with the painter as the text found it.
  painter.drawLine(0, 0, 10, 0);
  return image;
}

TEST(PanelCacheStyleTest, ATextIsPlacedAsTheStylePlacesIt) {
  // As the styles ask for it: placed on the left whichever way the painter writes.
  const int left = Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute;
  const TextLook looks[] = {
      {"left, centred up and down", {120, 24}, left, QStringLiteral("Utlånt")},
      {"right", {120, 24}, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Utlånt")},
      {"centred, odd sizes", {121, 23}, Qt::AlignCenter, QStringLiteral("Fotograf")},
      {"top left, the painter's pen",
       {120, 24},
       Qt::AlignLeft | Qt::AlignTop,
       QStringLiteral("Oslo"),
       QPalette::NoRole},
      {"bottom, centred across", {120, 40}, Qt::AlignBottom | Qt::AlignHCenter, QStringLiteral("Bergen")},
      {"too narrow: cut", {30, 24}, left, QStringLiteral("Fotograf ukjent")},
      {"too narrow, not cut", {30, 24}, left | Qt::TextDontClip, QStringLiteral("Fotograf ukjent")},
      {"too low", {120, 7}, left, QStringLiteral("Tromsø")},
      {"disabled", {120, 24}, left, QStringLiteral("Slettet"), QPalette::ButtonText, false},
      {"bold", {120, 24}, Qt::AlignCenter, QStringLiteral("Kunstner"), QPalette::WindowText, true, true},
      {"spaces at the end, right", {120, 24}, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Oslo   ")},
      {"spaces at the end, centred", {120, 24}, Qt::AlignCenter, QStringLiteral("Oslo   ")},
      {"several scripts", {260, 24}, left, QStringLiteral("Tromsø – Ελλάδα Москва")},
      {"right to left of its own", {120, 24}, left, QStringLiteral("שלום עולם")},
      {"one line asked for", {120, 24}, left | Qt::TextSingleLine, QStringLiteral("Hamar")},
      {"a mnemonic", {120, 24}, left | Qt::TextShowMnemonic, QStringLiteral("&Lagre")},
      {"two lines", {120, 40}, left, QStringLiteral("Første\nandre")},
      {"wrapped", {60, 60}, left | Qt::TextWordWrap, QStringLiteral("Fotograf ukjent")},
  };
  const QString name = QApplication::style()->name();
  std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(name)));
  for (const TextLook& look : looks) {
    SCOPED_TRACE(look.name);
    const QImage drawn = drawText(look, plain.get());
    EXPECT_EQ(differingPixels(drawn, drawText(look, cached.get())), 0) << "first";
    EXPECT_EQ(differingPixels(drawn, drawText(look, cached.get())), 0) << "from the glyphs";
  }
}

TEST(PanelCacheStyleTest, CheckBoxesListsButtonsAndLabelsLookAsTheStyleDrawsThem) {
  const QString name = QApplication::style()->name();
  std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(name)));
  const auto same = [&](QWidget& widget) {
    widget.setStyle(plain.get());
    const QImage drawn = widget.grab().toImage();
    widget.setStyle(cached.get());
    return differingPixels(drawn, widget.grab().toImage());
  };
  QCheckBox box(QStringLiteral("Utlånt"));
  box.resize(140, 24);
  EXPECT_EQ(same(box), 0) << "a check box";
  box.setChecked(true);
  box.setEnabled(false);
  EXPECT_EQ(same(box), 0) << "checked and disabled";
  box.setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(same(box), 0) << "right to left";
  box.setLayoutDirection(Qt::LeftToRight);
  box.setEnabled(true);
  box.setTristate(true);
  box.setCheckState(Qt::PartiallyChecked);
  EXPECT_EQ(same(box), 0) << "partly checked";
  box.setCheckState(Qt::Checked);
  EXPECT_EQ(same(box), 0) << "checked, from the picture";
  box.setCheckState(Qt::Unchecked);
  EXPECT_EQ(same(box), 0) << "unchecked, from the picture";
  QComboBox list;
  list.addItems({QStringLiteral("Maleri"), QStringLiteral("Skulptur")});
  list.resize(160, 26);
  EXPECT_EQ(same(list), 0) << "a list";
  QPushButton button(QStringLiteral("Søk"));
  button.resize(90, 28);
  EXPECT_EQ(same(button), 0) << "a button";
  QLabel label(QStringLiteral("Registrert av"));
  label.resize(150, 22);
  label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(same(label), 0) << "a label";
}

// A menu bar asks for its extension button's icon as it is made: read once, the same icon after,
// and for each layout direction its own.
TEST(PanelCacheStyleTest, AStandardIconIsTheStylesOwnAndReadOnce) {
  const QString name = QApplication::style()->name();
  std::unique_ptr<QStyle> cached(NewPanelCacheStyle(QStyleFactory::create(name)));
  std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
  const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QGuiApplication::setLayoutDirection(direction);
    for (const QStyle::StandardPixmap icon : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ArrowForward}) {
      const QIcon first = cached->standardIcon(icon);
      EXPECT_EQ(cached->standardIcon(icon).cacheKey(), first.cacheKey()) << int(icon);
      EXPECT_EQ(differingPixels(picture(first), picture(plain->standardIcon(icon))), 0)
          << int(icon) << " " << int(direction);
    }
  }
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(PanelCacheStyleTest, TheApplicationsStyleIsWrappedOnceAndKeepsItsPalette) {
  const QPalette before = QApplication::palette();
  const QString name = QApplication::style()->name();
  UsePanelCache();
  QStyle* wrapped = QApplication::style();
  UsePanelCache();
  EXPECT_EQ(QApplication::style(), wrapped);
  EXPECT_EQ(QApplication::palette().color(QPalette::Base), before.color(QPalette::Base));
  const Look look{"after", {220, 24}, QStringLiteral("Bodø")};
  std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
  EXPECT_EQ(differingPixels(paint(look, plain.get()), paint(look, nullptr)), 0);
}

}  // namespace
