// Controls linked to the fields of a data set: they show its current record, and a viewer that
// reads its data sets anew holds them so that they show the new record once.
#include "DbTestSupport.h"
#include "OXA_DBControls.h"
#include "db/DataSet.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

using namespace oxa;
using oxa::test::adminExec;
using oxa::test::newSession;
using oxa::test::uniqueName;

namespace {

class FieldLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_links"));
    adminExec(QStringLiteral("create table %1 (id integer primary key, title varchar(40), note text, seen date);"
                             "insert into %1 values (1, 'first', 'one', date '2001-02-03'),"
                             " (2, 'second', null, null), (3, 'third', 'three', date '2001-02-03')")
                  .arg(table));
    session = newSession();
    ds = std::make_unique<db::DataSet>(session.get());
    ds->setSql(QStringLiteral("select * from %1 where id = :id").arg(table));
    ds->declareVariable(QStringLiteral("id"), db::DataType::Integer);
    auto* layout = new QVBoxLayout(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{title, note, seen}) layout->addWidget(w);
    links = new TOxaFieldLinks(ds.get(), &form);
    links->link(title, QStringLiteral("TITLE"));
    links->link(note, QStringLiteral("NOTE"));
    links->link(seen, QStringLiteral("SEEN"));
    form.show();
  }
  void TearDown() override {
    form.hide();
    ds.reset();
    session.reset();
    adminExec(QStringLiteral("drop table if exists %1").arg(table));
  }
  void read(int id) {
    ds->close();
    ds->setVariable(QStringLiteral("id"), id);
    ds->open();
  }
  // What the controls show, one text.
  QString shown() const {
    const QString on = title->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
    return QStringList{title->text(), note->toPlainText(), seen->text(), on}.join(QLatin1Char('|'));
  }

  QString table;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::DataSet> ds;
  QWidget form;
  QLineEdit* title = new QLineEdit(&form);
  QPlainTextEdit* note = new QPlainTextEdit(&form);
  QDateEdit* seen = new QDateEdit(&form);
  TOxaFieldLinks* links = nullptr;
};

TEST_F(FieldLinksTest, ShowTheRecordAndNothingWhenClosed) {
  EXPECT_EQ(shown(), QStringLiteral("|| |off"));
  read(1);
  EXPECT_EQ(shown(), QStringLiteral("first|one|03.02.2001|on"));
  read(2);
  EXPECT_EQ(shown(), QStringLiteral("second|| |on"));
  read(3);
  EXPECT_EQ(shown(), QStringLiteral("third|three|03.02.2001|on"));
  ds->close();
  EXPECT_EQ(shown(), QStringLiteral("|| |off"));
}

// Held, the controls keep the record they show while the data set is closed and opened; the
// last release shows where it ended, whether on a record or closed.
TEST_F(FieldLinksTest, HeldControlsShowTheNewRecordOnceAtTheLastRelease) {
  read(1);
  int changes = 0;
  QObject counting;
  QObject::connect(title, &QLineEdit::textChanged, &counting, [&] { ++changes; });

  links->hold();
  links->hold();
  ds->close();
  EXPECT_EQ(shown(), QStringLiteral("first|one|03.02.2001|on"));
  read(2);
  links->release();
  EXPECT_EQ(shown(), QStringLiteral("first|one|03.02.2001|on"));
  links->release();
  EXPECT_EQ(shown(), QStringLiteral("second|| |on"));
  EXPECT_EQ(changes, 1);  // never emptied on the way

  links->hold();
  ds->close();
  links->release();
  EXPECT_EQ(shown(), QStringLiteral("|| |off"));

  // A release without a change leaves the controls as they are; one too many changes nothing.
  read(3);
  links->hold();
  title->setText(QStringLiteral("typed"));
  links->release();
  links->release();
  EXPECT_EQ(title->text(), QStringLiteral("typed"));
  links->load();
  EXPECT_EQ(shown(), QStringLiteral("third|three|03.02.2001|on"));
}

}  // namespace

namespace {

// A control on a tab behind another is filled when the user turns to its tab, with the record
// the data set holds then; a record moved past meanwhile is never shown there.
TEST_F(FieldLinksTest, AControlOnATabOutOfSightShowsTheRecordWhenItsTabIsShown) {
  QTabWidget tabs;
  auto* front = new QLineEdit;
  auto* behind = new QPlainTextEdit;
  tabs.addTab(front, QStringLiteral("Verk"));
  tabs.addTab(behind, QStringLiteral("Historikk"));
  auto* tabLinks = new TOxaFieldLinks(ds.get(), &tabs);
  tabLinks->link(front, QStringLiteral("TITLE"));
  tabLinks->link(behind, QStringLiteral("NOTE"));
  tabs.show();
  const auto turnTo = [&](int tab) {
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(tab).center());
    ASSERT_EQ(tabs.currentIndex(), tab);
  };

  read(1);
  EXPECT_EQ(front->text(), QStringLiteral("first"));
  read(3);
  turnTo(1);
  EXPECT_EQ(behind->toPlainText(), QStringLiteral("three"));
  EXPECT_TRUE(behind->isEnabled());

  read(2);
  EXPECT_EQ(behind->toPlainText(), QString()) << "a control in sight follows at once";
  EXPECT_EQ(front->text(), QStringLiteral("third")) << "out of sight, it is filled when shown";
  turnTo(0);
  EXPECT_EQ(front->text(), QStringLiteral("second"));

  // What the user types on the tab in sight goes into the record as before.
  QTest::keyClicks(front, QStringLiteral(" kopi"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("TITLE")).asString(), QStringLiteral("second kopi"));
  ds->cancel();
  ds->close();
  turnTo(1);
  EXPECT_EQ(behind->toPlainText(), QString());
  EXPECT_FALSE(behind->isEnabled()) << "nothing to show: the control is disabled as the others";
}

}  // namespace
