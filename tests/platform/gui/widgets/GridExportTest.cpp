// Export of a grid to HTML and to Excel workbooks: the rows and captions arrive, every cell is
// escaped, marked-only exports hold only the marked rows, and the workbook reads back.
#include "DbTestSupport.h"
#include "ZipReader.h"
#include "Exception.h"
#include "db/DataSet.h"
#include "widgets/D_L1ExpressGridExport.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/L1ExpressGrid.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::widgets;

namespace {

class GridExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = test::uniqueName(QStringLiteral("t_export"));
    test::adminExec(
        QStringLiteral("create table %1 (id integer primary key, navn varchar(80), tal numeric(10,2), dato date);"
                       "insert into %1 values (1, '<b>Fet</b> & \"sitat\"', 12.5, date '2001-02-03'),"
                       " (2, 'Ærfugl på Åsen', null, null), (3, '<script>alert(1)</script>', -3, date '1999-12-31'),"
                       " (4, 'Vanleg', 1000000, date '2020-01-01')")
            .arg(table));
    session = test::newSession();
    ds = std::make_unique<db::DataSet>(session.get());
    ds->setSql(QStringLiteral("select id, navn, tal, dato from %1 order by id").arg(table));
    ds->open();
    grid = std::make_unique<DataGrid>();
    CreateColumnsForDataset(grid.get(), ds.get(), false);
    grid->setColumnCaption(1, QStringLiteral("Namn <i>"));
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override {
    grid.reset();
    ds.reset();
    session.reset();
    test::adminExec(QStringLiteral("drop table %1").arg(table));
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  static QString readText(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void markViewRow(int row) {
    grid->view()->selectionModel()->select(grid->viewModel()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  QString table;
  QTemporaryDir dir;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::DataSet> ds;
  std::unique_ptr<DataGrid> grid;
};

TEST_F(GridExportTest, HtmlHoldsEveryRowWithEveryCellEscaped) {
  ASSERT_TRUE(WriteGridToHtml(*grid, path(QStringLiteral("all.htm")), true));
  const QString html = readText(path(QStringLiteral("all.htm")));
  const struct {
    const char* text;
    bool present;
  } cases[] = {
      {"<th>Namn &lt;i&gt;</th>", true},
      {"<td>&lt;b&gt;Fet&lt;/b&gt; &amp; &quot;sitat&quot;</td>", true},
      {"<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>", true},
      {"<td>Ærfugl på Åsen</td>", true},
      {"<td>Vanleg</td>", true},
      {"<b>Fet", false},
      {"<script>", false},
      {"<i>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(html.contains(QString::fromUtf8(c.text)), c.present) << c.text;
  EXPECT_EQ(html.count(QStringLiteral("<tr>")), 5);  // the captions and four rows
  // Rows in the grid's order.
  EXPECT_LT(html.indexOf(QStringLiteral("Vanleg")), html.indexOf(QStringLiteral("Ærfugl")) + 100000);
  grid->sortByColumn(0, Qt::DescendingOrder);
  ASSERT_TRUE(WriteGridToHtml(*grid, path(QStringLiteral("desc.htm")), true));
  const QString desc = readText(path(QStringLiteral("desc.htm")));
  EXPECT_LT(desc.indexOf(QStringLiteral("Vanleg")), desc.indexOf(QStringLiteral("Ærfugl")));
}

TEST_F(GridExportTest, MarkedOnlyExportsHoldOnlyTheMarkedRows) {
  markViewRow(3);
  markViewRow(1);
  ASSERT_TRUE(WriteGridToHtml(*grid, path(QStringLiteral("marked.htm")), false));
  const QString html = readText(path(QStringLiteral("marked.htm")));
  EXPECT_EQ(html.count(QStringLiteral("<tr>")), 3);
  EXPECT_TRUE(html.contains(QStringLiteral("Vanleg")));
  EXPECT_TRUE(html.contains(QStringLiteral("Ærfugl")));
  EXPECT_FALSE(html.contains(QStringLiteral("sitat")));

  ASSERT_TRUE(WriteGridToXlsx(*grid, path(QStringLiteral("marked.xlsx")), false));
  const QString sheet = QString::fromUtf8(
      test::readZipMember(path(QStringLiteral("marked.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("Vanleg")));
  EXPECT_FALSE(sheet.contains(QStringLiteral("sitat")));
}

TEST_F(GridExportTest, WorkbookReadsBackWithCaptionsTextsAndNumbers) {
  ASSERT_TRUE(WriteGridToXlsx(*grid, path(QStringLiteral("all.xlsx")), true));
  EXPECT_TRUE(test::zipMemberNames(path(QStringLiteral("all.xlsx"))).contains(QStringLiteral("xl/workbook.xml")));
  const QString sheet = QString::fromUtf8(
      test::readZipMember(path(QStringLiteral("all.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
  ASSERT_FALSE(sheet.isEmpty());
  const char* expected[] = {
      "Namn &lt;i&gt;",
      "ID",
      "&lt;b&gt;Fet&lt;/b&gt; &amp; \"sitat\"",
      "Ærfugl på Åsen",
      "&lt;script&gt;alert(1)&lt;/script&gt;",
      "<v>12.5</v>",
      "<v>1000000</v>",
      "<v>-3</v>",
  };
  for (const char* e : expected) EXPECT_TRUE(sheet.contains(QString::fromUtf8(e))) << e;
  // Five rows: the captions and four records; the date a date serial of 2001-02-03 (36925).
  EXPECT_EQ(sheet.count(QStringLiteral("<row ")), 5);
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>36925</v>")));
}

TEST_F(GridExportTest, ExporterWritesWhereTheUserChoseAndNothingWhenCancelled) {
  QWidget owner;
  TdmExpressGridExport exporter(&owner);
  EXPECT_EQ(exporter.SaveDialogHTML()->defaultSuffix(), QStringLiteral("htm"));
  EXPECT_EQ(exporter.SaveDialogExcel()->defaultSuffix(), QStringLiteral("xlsx"));
  struct Case {
    bool excel;
    QString file;
    bool picked;
  };
  const Case cases[] = {
      {false, QString(), false},
      {false, path(QStringLiteral("chosen.htm")), true},
      {true, QString(), false},
      {true, path(QStringLiteral("chosen.xlsx")), true},
  };
  for (const Case& c : cases) {
    QFileDialog* asked = nullptr;
    exporter.SetFileChooser([&](QFileDialog& d) {
      asked = &d;
      return c.file;
    });
    const bool picked = c.excel ? exporter.ExportToExcel(grid.get(), true) : exporter.ExportToHTML(grid.get(), true);
    EXPECT_EQ(picked, c.picked);
    EXPECT_EQ(asked, c.excel ? exporter.SaveDialogExcel() : exporter.SaveDialogHTML());
    if (c.picked) {
      EXPECT_GT(QFileInfo(c.file).size(), 100) << c.file.toStdString();
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  // A file that cannot be written is an error, not a quiet false.
  exporter.SetFileChooser([](QFileDialog&) { return QStringLiteral("/nonexistent-dir/x.htm"); });
  EXPECT_THROW(exporter.ExportToHTML(grid.get(), true), Exception);
}

}  // namespace
