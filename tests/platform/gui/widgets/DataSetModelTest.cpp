// The grid model over a data set: columns and captions, fetching as a view scrolls, edits
// written through the data set, pictures.
#include "../../core/db/DataSetTestSupport.h"
#include "db/AccessTexts.h"
#include "db/DbError.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QBuffer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

using namespace oxa::db;
using namespace oxa::test;
using oxa::widgets::DataSetModel;

namespace {

// The tests drive one model over a live data set and check each step from both ends: what the
// model reports to a view, and what a second connection reads back from the table. Rows count from
// 0 while the ids in the table count from 1, so row 4 is the record with id 5.
class DataSetModelTest : public DataSetTableTest {};

TEST_F(DataSetModelTest, ColumnsFollowTheVisibleFieldsWithTheirLabels) {
  auto ds = tableDataSet();
  ds->open();
  ds->fieldByName(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Navn"));
  ds->fieldByName(QStringLiteral("NOTE")).setVisible(false);
  DataSetModel model(ds.get());
  model.setShowHiddenFields(false);  // columns are made again from the fields
  // Hidden fields take no column number, so the columns run from 0 to 5 with PICTURE last, and
  // looking up the hidden NOTE gives -1.
  EXPECT_EQ(model.columnCount(), 6);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Navn"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
  EXPECT_EQ(model.columnOfField(QStringLiteral("NOTE")), -1);
  EXPECT_EQ(model.columnOfField(QStringLiteral("PICTURE")), 5);

  EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("3"));
  EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("name 3"));
  EXPECT_EQ(model.data(model.index(2, 0), Qt::EditRole).toLongLong(), 3);
  EXPECT_EQ(model.data(model.index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_EQ(model.data(model.index(2, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  EXPECT_TRUE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.flags(model.index(2, 5)) & Qt::ItemIsEditable);  // pictures are not typed in
  // The model was built before this call and is not refreshed after it, so the flags have to be
  // worked out from the data set's present state each time they are asked for.
  ds->setReadOnly(true);
  EXPECT_FALSE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);

  // Closing empties the model; a data set that goes away leaves it empty.
  ds->close();
  EXPECT_EQ(model.rowCount(), 0);
  // The same model fills again on reopening, so it has to stay attached to the data set through a
  // close.
  ds->open();
  EXPECT_EQ(model.rowCount(), 25);
  // The data set is destroyed while the model lives on; the model must let go of it, or the two
  // counts below would read freed memory.
  ds.reset();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModelTest, ViewFetchesMoreAsItScrolls) {
  auto ds = tableDataSet(10);
  ds->open();
  DataSetModel model(ds.get());
  // Set after opening, so it governs only the later fetches; the first 10 rows are already there.
  model.setFetchSize(15);
  EXPECT_EQ(model.rowCount(), 10);
  QTableView view;
  view.resize(400, 200);
  view.setModel(&model);
  view.show();
  // The view asks its model for more rows from its scroll bar and layout handling, so it has to be
  // on screen before scrolling.
  ASSERT_TRUE(waitUntil([&] { return view.isVisible(); }));
  view.scrollToBottom();
  EXPECT_TRUE(waitUntil([&] { return model.rowCount() >= 25; }));
  // The row count goes 10, 25, 40, 50. The last step brings only 10 rows, and (50 - 10) % 15 is
  // 10, so this check holds only while the table is not yet read to its end.
  EXPECT_EQ((model.rowCount() - 10) % 15, 0);  // whole chunks of 15 after the first 10
  // The bound ends the loop even if the model never stops offering more rows; from 25 rows, two
  // more fetches reach 50.
  for (int i = 0; i < 10 && model.canFetchMore(QModelIndex()); ++i) {
    view.scrollToBottom();
    QApplication::processEvents();
  }
  EXPECT_TRUE(waitUntil([&] { return !model.canFetchMore(QModelIndex()); }));
  EXPECT_EQ(model.rowCount(), 50);
  EXPECT_EQ(model.data(model.index(49, 1)).toString(), QStringLiteral("name 50"));
}

TEST_F(DataSetModelTest, EditsGoThroughTheDataSet) {
  auto ds = tableDataSet();
  ds->open();
  DataSetModel model(ds.get());
  QStringList changed;
  QObject::connect(&model, &DataSetModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex&) { changed << QString::number(a.row()); });
  QString error;
  QObject::connect(&model, &DataSetModel::errorOccurred, [&](const QString& m) { error = m; });

  // One call does the whole round: it edits the record, sets the field and posts, so the new name
  // can be read from the database straight after.
  EXPECT_TRUE(model.setData(model.index(4, 1), QStringLiteral("from the grid")));
  EXPECT_EQ(nameInDatabase(5), QStringLiteral("from the grid"));
  EXPECT_EQ(model.data(model.index(4, 1)).toString(), QStringLiteral("from the grid"));
  EXPECT_TRUE(changed.contains(QStringLiteral("4")));
  EXPECT_TRUE(model.setData(model.index(4, 4), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(selectText(*other, QStringLiteral("select flag from %1 where id = 5").arg(table)), QStringLiteral("1"));

  // A refused post leaves the record in edit state showing what was typed.
  EXPECT_FALSE(model.setData(model.index(6, 1), QString(50, u'y')));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ds->state(), DataSetState::Edit);
  EXPECT_EQ(model.data(model.index(6, 1)).toString(), QString(50, u'y'));
  EXPECT_EQ(nameInDatabase(7), QStringLiteral("name 7"));
  // A record locked by someone else does not go into edit state at all.
  ds->cancel();
  exec(*other, QStringLiteral("select * from %1 where id = 9 for update").arg(table));
  EXPECT_FALSE(model.setData(model.index(8, 1), QStringLiteral("locked")));
  // The variable still holds the message of the earlier refusal, so equality shows that a new
  // error was emitted. Comparing with the text table keeps the check independent of the language
  // in use.
  EXPECT_EQ(error, accessTexts(accessTextLanguage()).recordLocked);
  EXPECT_EQ(ds->state(), DataSetState::Browse);

  // Rows inserted and deleted through the data set show up in the model.
  const int rows = model.rowCount();
  // The new record counts as a row before it is posted, and cancelling takes it out again.
  ds->append();
  EXPECT_EQ(model.rowCount(), rows + 1);
  ds->cancel();
  EXPECT_EQ(model.rowCount(), rows);
}

TEST_F(DataSetModelTest, PicturesShowAsPictures) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // PNG is lossless, which is why the colour can be compared exactly further down.
  ASSERT_TRUE(image.save(&buffer, "PNG"));

  auto ds = tableDataSet();
  ds->open();
  ds->setRecNo(0);
  ds->edit();
  ds->fieldByName(QStringLiteral("PICTURE")).setAsBytes(png);
  ds->post();
  ds->setRecNo(1);
  ds->edit();
  ds->fieldByName(QStringLiteral("PICTURE")).setAsBytes(QByteArray("no picture"));
  ds->post();
  EXPECT_EQ(selectInt(*other, QStringLiteral("select length(picture) from %1 where id = 1").arg(table)), png.size());

  DataSetModel model(ds.get());
  model.setPictureSize(QSize(50, 50));
  const int col = model.columnOfField(QStringLiteral("PICTURE"));
  const QVariant decoration = model.data(model.index(0, col), Qt::DecorationRole);
  ASSERT_EQ(decoration.typeId(), QMetaType::QImage);
  const QImage shown = decoration.value<QImage>();
  // The picture is fitted into the 50 by 50 box with its proportions kept: 200 by 100 shrinks to a
  // quarter, 50 by 25. The pixel read next, at 10, 10, lies inside that.
  EXPECT_EQ(shown.size(), QSize(50, 25));
  EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(Qt::darkGreen));
  EXPECT_FALSE(model.data(model.index(1, col), Qt::DecorationRole).isValid());  // bytes that are no picture
  EXPECT_FALSE(model.data(model.index(2, col), Qt::DecorationRole).isValid());  // null
  // The display text stays empty, so a view does not draw the raw bytes beside the picture.
  EXPECT_EQ(model.data(model.index(0, col)).toString(), QString());
}

}  // namespace
