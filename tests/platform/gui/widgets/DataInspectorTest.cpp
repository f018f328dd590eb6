// The data inspector of a data set's current record: it follows the record, writes what is typed
// through the data set, keeps read-only fields read-only, and hands a refused value to the
// program's error routine with what was typed kept.
#include "ReportedErrorsFixture.h"
#include "widgets/DataInspector.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

using namespace oxa;
using namespace oxa::test;
using namespace oxa::widgets;

namespace {

class DataInspectorTest : public ReportedErrorsTableTest {
 protected:
  void SetUp() override {
    ReportedErrorsTableTest::SetUp();
    inspector = std::make_unique<DataInspector>();
    inspector->resize(500, 400);
    inspector->setDataSet(ds.get());
    inspector->show();
    QApplication::setActiveWindow(inspector.get());
    QApplication::processEvents();
  }
  void TearDown() override {
    inspector.reset();
    ReportedErrorsTableTest::TearDown();
  }

  int row(const char* field) const { return inspector->rowOfField(QString::fromLatin1(field)); }
  QString text(const char* field) const { return inspector->text(row(field)); }

  // Clicks the field's value; the editor that opened, or null.
  QLineEdit* openValue(const char* field) {
    QTreeView* view = inspector->view();
    const QRect cell = view->visualRect(view->model()->index(row(field), 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }
  // Types the text over the field's value and leaves it with Return.
  void type(const char* field, const QString& text) {
    QLineEdit* edit = openValue(field);
    ASSERT_NE(edit, nullptr) << "the value opens for typing";
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // The text is taken once the key has been handled.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<DataInspector> inspector;
};

TEST_F(DataInspectorTest, ShowsTheCurrentRecordAndWritesWhatIsTypedThroughTheDataSet) {
  ds->fieldByName(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Navn"));
  inspector->refresh();
  ASSERT_GE(row("NAME"), 0);
  EXPECT_EQ(inspector->caption(row("NAME")), QStringLiteral("Navn"));
  EXPECT_EQ(inspector->fieldNameOfRow(row("NAME")), QStringLiteral("NAME"));
  EXPECT_EQ(text("NAME"), QStringLiteral("name 1"));
  ds->setRecNo(3);
  EXPECT_EQ(text("NAME"), QStringLiteral("name 4")) << "another record shows at once";

  // Off, nothing opens.
  EXPECT_EQ(openValue("NAME"), nullptr);
  inspector->setEditable(true);
  type("NAME", QStringLiteral("typed"));
  EXPECT_EQ(ds->state(), db::DataSetState::Browse) << "posted as the row was left";
  EXPECT_EQ(ds->fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("typed"));
  EXPECT_EQ(nameInDatabase(4), QStringLiteral("typed"));
  // A write beside it shows.
  ds->edit();
  ds->fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("beside"));
  EXPECT_EQ(text("NAME"), QStringLiteral("beside"));
  ds->cancel();
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(DataInspectorTest, ReadOnlyFieldsAndAReadOnlyDataSetTakeNoTyping) {
  ds->fieldByName(QStringLiteral("AMOUNT")).setReadOnly(true);
  inspector->setEditable(true);
  inspector->refresh();
  EXPECT_TRUE(inspector->rowEditable(row("NAME")));
  EXPECT_FALSE(inspector->rowEditable(row("AMOUNT")));
  EXPECT_EQ(openValue("AMOUNT"), nullptr);
  EXPECT_EQ(ds->state(), db::DataSetState::Browse);

  ds->setReadOnly(true);
  EXPECT_FALSE(inspector->rowEditable(row("NAME")));
  EXPECT_EQ(openValue("NAME"), nullptr);
}

TEST_F(DataInspectorTest, ARefusedValueIsReportedAndKept) {
  inspector->setEditable(true);
  QLineEdit* edit = openValue("NAME");
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, QString(41, u'y'));
  EXPECT_EQ(ds->state(), db::DataSetState::Edit) << "typing starts the edit";
  EXPECT_FALSE(inspector->postEditor());
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Verdien i feltet NAME er for lang"))) << reported[0].toStdString();
  EXPECT_EQ(ds->state(), db::DataSetState::Edit);
  EXPECT_EQ(text("NAME"), QString(41, u'y'));
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("name 1"));

  // Mended, it goes in.
  type("NAME", QStringLiteral("short"));
  EXPECT_TRUE(inspector->postEditor());
  EXPECT_EQ(ds->state(), db::DataSetState::Browse);
  EXPECT_EQ(nameInDatabase(1), QStringLiteral("short"));
  EXPECT_EQ(reported.size(), 1);
}

}  // namespace
