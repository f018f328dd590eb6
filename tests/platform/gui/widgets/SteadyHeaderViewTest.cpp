// A table's header stays as it is when its rows are reset under the same columns, and follows
// every change of its columns' titles, number and fitted widths.
#include "DbTestSupport.h"
#include "widgets/SteadyHeaderView.h"

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

using namespace oxa::widgets;
using oxa::test::differingPixels;

namespace {

// Rows of text under column titles; every change is a reset, as a data set's new result is.
class Table final : public QAbstractTableModel {
 public:
  // Titles and rows change inside one reset, so a view never meets new titles with old rows. No
  // insert or remove signals are sent, so a header learns only that the model was reset, even when
  // the titles are equal to the old ones.
  void resetTo(const QStringList& titles, const QList<QStringList>& rows) {
    beginResetModel();
    m_titles = titles;
    m_rows = rows;
    endResetModel();
  }
  // A row has no rows below it. The tree view asks with a valid parent, and an answer other than 0
  // would give it nested rows.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    // A row shorter than the titles gives an empty text for its missing cells, as value() allows
    // an index past the end; at() requires the row to exist.
    return role == Qt::DisplayRole ? QVariant(m_rows.at(index.row()).value(index.column())) : QVariant();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  QStringList m_titles;
  QList<QStringList> m_rows;
};

// Counts the paints of a widget.
class PaintCounter final : public QObject {
 public:
  // For a header this must be its viewport: a scroll area's contents are painted there, not on the
  // header widget itself.
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // False passes the event on, so counting does not keep the widget from painting.
    return false;
  }
  int paints = 0;
};

// The application's style, counting the header titles it measures.
class MeasuringStyle final : public QProxyStyle {
 public:
  // A new style object is made by name because a proxy style takes ownership of its base; the
  // application's own object must not be handed over.
  MeasuringStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type == CT_HeaderSection) ++measures;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
  mutable int measures = 0;
};

// Two tables get the same data and size, and only the first has its header replaced, so the second
// shows what the picture should be. The models come first in the struct and so outlive the views
// that use them.
struct Views {
  Table steadyModel, plainModel;
  QTableView steady, plain;
  Views() {
    steady.setModel(&steadyModel);
    // This puts another header in the table, so a pointer from horizontalHeader() has to be
    // fetched after the call.
    KeepHeaderOverResets(&steady);
    plain.setModel(&plainModel);
    for (QTableView* v : {&steady, &plain}) {
      v->resize(420, 160);
      v->show();
    }
  }
  void resetTo(const QStringList& titles, const QList<QStringList>& rows) {
    steadyModel.resetTo(titles, rows);
    plainModel.resetTo(titles, rows);
    // Views put off layout and painting to posted events; without this the counters and sizes
    // would be read too early.
    QApplication::processEvents();
  }
  int differing() {
    // Grabbing makes the headers paint, so a paint counter has to be read before this is called.
    return differingPixels(plain.horizontalHeader()->grab().toImage(), steady.horizontalHeader()->grab().toImage());
  }
};

const QStringList kPersons{QStringLiteral("Navn"), QStringLiteral("Rolle"), QStringLiteral("Sted")};

TEST(SteadyHeaderViewTest, NewRowsUnderTheSameColumnsLeaveTheHeaderAsItIs) {
  Views v;
  MeasuringStyle steadyStyle, plainStyle;
  // Each header has a style object of its own, which keeps the two counts of measured titles
  // apart.
  v.steady.horizontalHeader()->setStyle(&steadyStyle);
  v.plain.horizontalHeader()->setStyle(&plainStyle);
  v.resetTo(kPersons, {{QStringLiteral("Ingrid Dahl"), QStringLiteral("Avbildet"), QStringLiteral("Voss")}});
  for (QTableView* t : {&v.steady, &v.plain}) t->horizontalHeader()->resizeSection(0, 150);  // as the user drags it
  QApplication::processEvents();
  PaintCounter counter(v.steady.horizontalHeader()->viewport());
  // The first result and the resized section have been measured and painted by now, so what is
  // counted from here on comes from the second result alone.
  steadyStyle.measures = plainStyle.measures = 0;
  v.resetTo(kPersons, {{QStringLiteral("Ola Nordmann"), QStringLiteral("Fotograf"), QStringLiteral("Bergen")},
                       {QStringLiteral("Kari Holm"), QStringLiteral("Avbildet"), QStringLiteral("Oslo")}});
  // The control: were no header titles measured in a reset at all, the zero expected of the steady
  // header would prove nothing.
  EXPECT_GT(plainStyle.measures, 0) << "a plain header measures its titles again";
  EXPECT_EQ(steadyStyle.measures, 0) << "the titles were measured again";
  EXPECT_EQ(counter.paints, 0) << "the header painted again";
  EXPECT_EQ(v.steady.horizontalHeader()->sectionSize(0), 150);
  // Row 1 did not exist in the first result, so a rectangle for it shows that the table took in
  // the reset although its header stood still.
  EXPECT_FALSE(v.steady.visualRect(v.steadyModel.index(1, 0)).isEmpty()) << "the new rows are laid out";
  EXPECT_EQ(v.differing(), 0);
}

// A tree view lays its header out again with its rows: the header is not painted for it.
TEST(SteadyHeaderViewTest, ATreesHeaderStaysAsItIsOverNewRowsAndFollowsNewTitles) {
  Table steadyModel, plainModel;
  QTreeView steady, plain;
  steady.setModel(&steadyModel);
  // The new header is made from the current one before setHeader is called, as a tree view deletes
  // the header it replaces.
  steady.setHeader(NewSteadyHeader(steady.header(), &steady));
  plain.setModel(&plainModel);
  for (QTreeView* t : {&steady, &plain}) {
    // As the result grid has it: a stretched last section is sized again at every layout.
    t->header()->setStretchLastSection(false);
    t->setRootIsDecorated(false);
    t->resize(420, 160);
    t->show();
  }
  const auto resetTo = [&](const QStringList& titles, const QList<QStringList>& rows) {
    steadyModel.resetTo(titles, rows);
    plainModel.resetTo(titles, rows);
    // The rows are laid out as the tree paints; what that asks to be painted is painted next.
    QApplication::processEvents();
    QApplication::processEvents();
  };
  const auto differing = [&] {
    return differingPixels(plain.header()->grab().toImage(), steady.header()->grab().toImage());
  };
  resetTo(kPersons, {{QStringLiteral("Ingrid Dahl"), QStringLiteral("Avbildet"), QStringLiteral("Voss")}});
  EXPECT_EQ(differing(), 0) << "first result";
  // Paints still pending after the grabs are delivered before the counter is installed, so they
  // are not taken for the reset's.
  QApplication::processEvents();
  PaintCounter counter(steady.header()->viewport());
  resetTo(kPersons, {{QStringLiteral("Ola Nordmann"), QStringLiteral("Fotograf"), QStringLiteral("Bergen")},
                     {QStringLiteral("Kari Holm"), QStringLiteral("Avbildet"), QStringLiteral("Oslo")}});
  EXPECT_EQ(counter.paints, 0) << "the header painted again";
  EXPECT_FALSE(steady.visualRect(steadyModel.index(1, 0)).isEmpty()) << "the new rows are laid out";
  EXPECT_EQ(differing(), 0) << "new rows";
  // From three columns to two with a new second title: both the number and the texts change.
  resetTo({QStringLiteral("Navn"), QStringLiteral("Kommune")}, {{QStringLiteral("Kari Holm"), QStringLiteral("Oslo")}});
  EXPECT_EQ(steady.header()->count(), 2);
  EXPECT_EQ(differing(), 0) << "new titles";
  // Only the rows go away here; the two titles must remain as a plain header shows them.
  resetTo({QStringLiteral("Navn"), QStringLiteral("Kommune")}, {});
  EXPECT_EQ(differing(), 0) << "the same titles without rows";
}

TEST(SteadyHeaderViewTest, TheHeaderFollowsItsColumns) {
  Views v;
  v.resetTo(kPersons, {{QStringLiteral("Ingrid Dahl"), QStringLiteral("Avbildet"), QStringLiteral("Voss")}});
  EXPECT_EQ(v.differing(), 0) << "first result";
  // The number of columns stays three and only the last title differs, so comparing counts alone
  // would miss the change.
  v.resetTo({QStringLiteral("Navn"), QStringLiteral("Rolle"), QStringLiteral("Kommune")},
            {{QStringLiteral("Ingrid Dahl"), QStringLiteral("Avbildet"), QStringLiteral("Voss")}});
  EXPECT_EQ(v.differing(), 0) << "a column's new title";
  v.resetTo({QStringLiteral("Fylke"), QStringLiteral("Kommune")},
            {{QStringLiteral("Vestland"), QStringLiteral("Voss")}});
  EXPECT_EQ(v.steady.horizontalHeader()->count(), 2);
  EXPECT_EQ(v.differing(), 0) << "fewer columns";
  // With no columns only the count is checked; the next reset then goes from none to three, where
  // there is no earlier section to keep.
  v.resetTo({}, {});
  EXPECT_EQ(v.steady.horizontalHeader()->count(), 0) << "no columns";
  v.resetTo(kPersons, {});
  EXPECT_EQ(v.differing(), 0) << "columns again, without rows";
}

TEST(SteadyHeaderViewTest, AColumnFittedToItsRowsIsFittedToTheNewRows) {
  Views v;
  v.resetTo(kPersons, {{QStringLiteral("Ola"), QStringLiteral("Avbildet"), QStringLiteral("Voss")}});
  v.steady.horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  QApplication::processEvents();
  // Width fitted to "Ola" or to the column's title, whichever is wider.
  const int narrow = v.steady.horizontalHeader()->sectionSize(0);
  // The titles are the same as before, the case in which the header otherwise stays as it is; the
  // fitted column must still grow with the longer name.
  v.resetTo(kPersons, {{QStringLiteral("Ola Nordmann Kristoffersen-Haugland"), QStringLiteral("Avbildet"),
                        QStringLiteral("Voss")}});
  EXPECT_GT(v.steady.horizontalHeader()->sectionSize(0), narrow);
}

TEST(SteadyHeaderViewTest, TheReplacedHeaderKeepsTheFormsSettings) {
  QTableView view;
  QHeaderView* old = view.horizontalHeader();
  old->setStretchLastSection(true);
  // These settings differ from what a table view gives a new header, so a replacement that copied
  // nothing would fail the checks below.
  old->setDefaultSectionSize(77);
  old->setHighlightSections(false);
  old->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  old->setSortIndicatorShown(true);
  old->hide();
  KeepHeaderOverResets(&view);
  QHeaderView* header = view.horizontalHeader();
  // The old pointer is only compared from here on, not followed: a table view deletes its header
  // when another is set.
  ASSERT_NE(header, old);
  EXPECT_NE(dynamic_cast<SteadyHeaderView*>(header), nullptr);
  EXPECT_TRUE(header->stretchLastSection());
  EXPECT_EQ(header->defaultSectionSize(), 77);
  EXPECT_FALSE(header->highlightSections());
  EXPECT_EQ(header->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_TRUE(header->isSortIndicatorShown());
  // isHidden() tells an explicit hide apart from a view that was never shown; isVisible() would be
  // false here in either case.
  EXPECT_TRUE(header->isHidden());
}

}  // namespace
