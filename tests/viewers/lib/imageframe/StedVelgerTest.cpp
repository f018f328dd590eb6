// The place picker as a viewer opens it: searches with the user's own wildcards and with quotes,
// places added to a card of the test's own through the callback with the dialog open, a new place
// made and added, reading the fields from a row, the texts remembered for the next use, and an
// insert that fails without taking the card's pending work with it.
#include "DbTestSupport.h"
#include "ErrorRoutine.h"
#include "F_StedVelger.h"
#include "L1basis.h"
#include "MediaTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

enum Field { Nasjon, Fylke, Kommune, Lokalitet, Adresse, Omraade, Gaardsnavn, Prestegjeld, Gnr, Bnr };

class StedVelgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The card's places: a link table of the test's own, one card.
    links = QStringLiteral("public.") + uniqueName(QStringLiteral("kort_sted"));
    adminExec(QStringLiteral("create table %1 (kort_id integer, sted_id integer)").arg(links));
    adminExec(QStringLiteral("grant select, insert on %1 to public").arg(links));
    SetErrorRoutine([this](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
  }
  void TearDown() override {
    SetErrorRoutine({});
    SetDialogResponder({});
    adminExec(QStringLiteral("drop table if exists %1").arg(links));
  }
  // What the card does with a place it is given: links it, pending in its own transaction.
  TfrmStedVelger::TLeggTilSted addToCard() {
    return [this](int stedID) {
      added << stedID;
      demo.services->ExecuteSQL(
          QStringLiteral("insert into %1 (kort_id, sted_id) values (1, %2)").arg(links).arg(stedID));
    };
  }
  QString cardPlaces() {
    return adminValue(
        QStringLiteral("select coalesce(string_agg(sted_id::text, ',' order by sted_id), '') from %1").arg(links));
  }
  // Types into the field as the user does.
  static void type(TfrmStedVelger& d, Field f, const QString& text) {
    QLineEdit* e = d.Edits().at(f);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  static void search(TfrmStedVelger& d) { QTest::keyClick(d.Edits().first(), Qt::Key_F5); }
  static void button(TfrmStedVelger& d, const char* action) {
    auto* bar = d.findChild<QToolBar*>(QStringLiteral("tbVerktoy"));
    QTest::mouseClick(bar->widgetForAction(d.findChild<QAction*>(QLatin1String(action))), Qt::LeftButton);
  }
  static QStringList column(TfrmStedVelger& d, int col) {
    QStringList out;
    for (int r = 0; r < d.Grid()->rowCount(); ++r) out << d.Grid()->item(r, col)->text();
    return out;
  }
  static void doubleClickRow(TfrmStedVelger& d, int row) {
    QTableWidget* g = d.Grid();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 1)).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 1)).center());
  }
  // Runs the picker as a viewer does, the user's steps done inside.
  void withPicker(const std::function<void(TfrmStedVelger&)>& steps) {
    SetDialogResponder([&](QDialog& dialog) {
      auto* d = dynamic_cast<TfrmStedVelger*>(&dialog);
      ASSERT_NE(d, nullptr);
      d->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
      steps(*d);
    });
    TfrmStedVelger::VisStedVelger(demo.services, addToCard());
    SetDialogResponder({});
  }

  MediaDemo demo;
  QString links;
  QList<int> added;
  QStringList reported;
};

}  // namespace

TEST_F(StedVelgerTest, SearchesWithTheUsersWildcardsAndQuotesAndAddsPlacesWithTheDialogOpen) {
  withPicker([&](TfrmStedVelger& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Stedvelger"));
    button(d, "actBlankUt");
    // Upper-cased, the user's own % kept.
    type(d, Kommune, QStringLiteral("v%"));
    search(d);
    const QString want = adminValue(
        QStringLiteral("select string_agg(kommune, ',' order by nasjon, fylke, kommune, gnr, bnr) from oxa_felles.sted "
                       "where upper(kommune) like 'V%' and sted_id < 1000"));
    EXPECT_EQ(column(d, 3).join(u','), want);
    // Two fields: both must hold; _ matches one letter.
    type(d, Gnr, QStringLiteral("4_"));
    search(d);
    EXPECT_EQ(column(d, 0), (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
    // A quote is a letter like any other.
    button(d, "actBlankUt");
    type(d, Gaardsnavn, QStringLiteral("o'neill%"));
    search(d);
    EXPECT_EQ(column(d, 0), QStringList{QStringLiteral("27")});
    // Two double clicks on two rows: two places, the dialog still open.
    button(d, "actBlankUt");
    type(d, Kommune, QStringLiteral("Bergen"));
    search(d);
    ASSERT_EQ(d.Grid()->rowCount(), 2);
    doubleClickRow(d, 0);
    doubleClickRow(d, 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(added, (QList<int>{2, 1}));  // in the grid's order: a farm number first
    button(d, "actLukk");
  });
  // Nothing is committed by the picker: the card commits.
  EXPECT_EQ(cardPlaces(), QString());
  demo.services->Commit();
  EXPECT_EQ(cardPlaces(), QStringLiteral("1,2"));
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(StedVelgerTest, AllBlankListsEveryPlaceInOrderAndReadsTheCurrentRowIntoTheFields) {
  withPicker([&](TfrmStedVelger& d) {
    button(d, "actBlankUt");
    // Reading from an empty result is said.
    button(d, "actLesFraRad");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QStringLiteral("Har ikke et gjeldende sted."));
    search(d);
    EXPECT_GE(d.Grid()->rowCount(), 30);
    // By nation, county and municipality; places without a nation last.
    const QStringList nations = column(d, 1);
    EXPECT_EQ(nations.first() + u'|' + column(d, 2).first() + u'|' + column(d, 3).first(),
              QStringLiteral("Danmark|Midtjylland|Aarhus"));
    for (int r = 1; r < nations.size(); ++r) {
      if (!nations[r].isEmpty()) {
        EXPECT_LE(nations[r - 1].compare(nations[r]), 0) << r;
      }
    }
    // Read the row of Nordnes into the fields.
    const int row = int(column(d, 0).indexOf(QStringLiteral("2")));
    ASSERT_GE(row, 0);
    d.Grid()->setCurrentCell(row, 1);
    button(d, "actLesFraRad");
    const QStringList want{"Norge",   "Vestland", "Bergen",   "Nordnes", "Nordnesbakken 4",
                           "Sentrum", "",         "Nykirken", "165",     "112"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.Edits()[i]->text(), want[i]) << i;
  });
  // Remembered for the next use, from any viewer.
  EXPECT_EQ(TfrmStedVelger::RememberedValues().at(Kommune), QStringLiteral("Bergen"));
  withPicker([&](TfrmStedVelger& d) {
    EXPECT_EQ(d.Edits()[Kommune]->text(), QStringLiteral("Bergen"));
    EXPECT_EQ(d.Edits()[Adresse]->text(), QStringLiteral("Nordnesbakken 4"));
    button(d, "actBlankUt");
    button(d, "actLukk");
  });
}

TEST_F(StedVelgerTest, ANewPlaceWithOnlyKommuneIsMadeAndAddedAndTheDialogCloses) {
  const QString name = uniqueName(QStringLiteral("Kommune O'"));
  bool stillOpen = true;
  withPicker([&](TfrmStedVelger& d) {
    button(d, "actBlankUt");
    type(d, Kommune, QStringLiteral("  ") + name + QStringLiteral(" "));
    button(d, "actNyttSted");
    stillOpen = d.isVisible();
  });
  EXPECT_FALSE(stillOpen);
  ASSERT_EQ(added.size(), 1);
  demo.services->Commit();
  // Only the key and the trimmed Kommune, the quote kept.
  EXPECT_EQ(adminValue(
                QStringLiteral("select concat_ws('|', sted_id, kommune, nasjon, fylke, gnr) from oxa_felles.sted "
                               "where sted_id = %1")
                    .arg(added[0])),
            QStringLiteral("%1|%2").arg(added[0]).arg(name));
  EXPECT_GE(added[0], 1000);
  EXPECT_EQ(cardPlaces(), QString::number(added[0]));
}

TEST_F(StedVelgerTest, AFailedInsertLeavesTheDialogOpenCallsNothingAndKeepsTheCardsPendingWork) {
  // The card has a place pending already.
  addToCard()(3);
  added.clear();
  bool stillOpen = false;
  withPicker([&](TfrmStedVelger& d) {
    button(d, "actBlankUt");
    type(d, Kommune, QStringLiteral("Lengdekommune"));
    type(d, Gnr, QStringLiteral("1234567890123456789012345"));  // longer than the column
    button(d, "actNyttSted");
    stillOpen = d.isVisible();
    // Still usable: a search works.
    button(d, "actBlankUt");
    type(d, Kommune, QStringLiteral("Røros"));
    search(d);
    EXPECT_EQ(column(d, 0), QStringList{QStringLiteral("18")});
    button(d, "actLukk");
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(added.isEmpty());
  ASSERT_EQ(reported.size(), 1);
  demo.services->Commit();
  EXPECT_EQ(cardPlaces(), QStringLiteral("3"));
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.sted where kommune = 'Lengdekommune'")),
            QStringLiteral("0"));
}

TEST_F(StedVelgerTest, Screenshot) {
  withPicker([&](TfrmStedVelger& d) {
    d.resize(900, 560);
    button(d, "actBlankUt");
    type(d, Fylke, QStringLiteral("Vest%"));
    search(d);
    d.Grid()->setCurrentCell(2, 1);
    QApplication::processEvents();
    d.grab().save(artifactDir() + QStringLiteral("/place_picker.png"));
    button(d, "actLukk");
  });
}
