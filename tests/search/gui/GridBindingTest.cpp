// The result grid bound to the model: columns from a field layout over the statement the query
// builder makes for it, captions and widths from a table's fields, and the keys and objects of
// marked rows, on the demo database's things and owners.
#include "QuerySystemTestSupport.h"

#include "OXA_FieldLayout.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_ObjectLists.h"
#include "db/DataSet.h"
#include "db/DbError.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace oxa;
using namespace oxa::test;
using widgets::DataGrid;
using widgets::GridColumnKind;

namespace {

class GridBindingTest : public ThingsBuilderTest {
 protected:
  // Widths of the layout are never used by the grid: the fields' own widths are.
  std::shared_ptr<IOxaMetaData_FieldLayout> layout(QList<QPair<IOxaTableNodePtr, TOxaMetaData_Field*>> columns) {
    return ThingsBuilderTest::layout(std::move(columns), 999);
  }
  // Opens the builder's statement for the layout in a grid.
  void openGrid(const std::shared_ptr<IOxaMetaData_FieldLayout>& l) {
    builder->SetFieldLayout(l);
    builder->SetIncludeRowID(true);
    builder->SetOrderByMode(1);
    ds = std::make_unique<db::DataSet>(demo->session.get());
    ds->setSql(builder->GetSQL());
    ds->open();
    ds->fetchAll();
    grid = std::make_unique<DataGrid>();
    grid->setObjectName(QStringLiteral("grid1"));
    grid->setDataSet(ds.get());
  }

  std::unique_ptr<db::DataSet> ds;
  std::unique_ptr<DataGrid> grid;
};

TEST_F(GridBindingTest, ColumnsFollowTheLayoutByPosition) {
  openGrid(layout({{rootNode, thingField("TITTEL")},
                   {ownerNode, ownerField("ETTERNAVN")},
                   {rootNode, thingField("BILDE")},
                   {rootNode, thingField("DATO")},
                   {rootNode, thingField("TING_ID")}}));
  int handled = 0;
  CreateColumnsForLayout(grid.get(), builder->GetLayoutFields().get(), demo->model.get(),
                         [&](int, int, QByteArray&) { ++handled; });
  const struct {
    const char* caption;
    int width;
    GridColumnKind kind;
  } expected[] = {
      {"Tittel", 200, GridColumnKind::Text},    {"Etternamn", 140, GridColumnKind::Text},
      {"Bilete", 120, GridColumnKind::Graphic}, {"Registrert", 80, GridColumnKind::Text},
      {"Id", 60, GridColumnKind::Text},
  };
  ASSERT_EQ(grid->columnCount(), 5);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(grid->columnCaption(c), QString::fromUtf8(expected[c].caption)) << c;
    // The field's width, or its title's where that is wider ("Registrert" needs more than 80 pixels
    // in the program's font).
    const int width = std::max(expected[c].width, grid->view()->header()->sectionSizeHint(c));
    EXPECT_EQ(grid->columnWidth(c), width) << c;
    EXPECT_EQ(grid->view()->columnWidth(c), width) << c;
    EXPECT_EQ(widgets::gridColumnKindName(grid->columnKind(c)), widgets::gridColumnKindName(expected[c].kind)) << c;
    // Bound to the data set's field in the same place.
    EXPECT_EQ(grid->columnFieldName(c), ds->field(c)->fieldName()) << c;
  }
  // The picture field's format is no BMP: custom graphics through the handler.
  EXPECT_TRUE(grid->columnCustomGraphic(2));
  EXPECT_TRUE(grid->hasColumnPictureFormatHandler(2));
  // The cells hold the things and their owners as the statement gave them.
  ASSERT_GT(ds->recordCount(), 0);
  for (int r = 0; r < ds->recordCount(); ++r) {
    EXPECT_EQ(grid->cellText(0, r), ds->textAt(r, 0));
    EXPECT_EQ(grid->cellText(4, r), ds->textAt(r, 4));
  }
  // A layout with more entries than the data set has fields fails its precondition.
  auto longer = layout({{rootNode, thingField("TITTEL")}, {rootNode, thingField("AAR")}});
  db::DataSet one(demo->session.get());
  one.setSql(QStringLiteral("select tittel from eks.ting"));
  one.open();
  grid->setDataSet(&one);
  EXPECT_THROW(CreateColumnsForLayout(grid.get(), longer->GetFields().get(), demo->model.get(), {}), EAssertionFailed);
  EXPECT_THROW(CreateColumnsForLayout(nullptr, longer->GetFields().get(), demo->model.get(), {}), EAssertionFailed);
  grid->setDataSet(nullptr);
}

TEST_F(GridBindingTest, CaptionsAndWidthsFromTheTablesFields) {
  ds = std::make_unique<db::DataSet>(demo->session.get());
  ds->setSql(QStringLiteral("select ting_id, tittel, aar, kode from eks.ting order by ting_id"));
  ds->open();
  grid = std::make_unique<DataGrid>();
  grid->setDataSet(ds.get());
  ApplyFieldCaptionsAndWidths(grid.get(), demo->ting);
  const struct {
    const char* field;
    const char* caption;
    int width;
  } cases[] = {{"TING_ID", "Id", 60}, {"TITTEL", "Tittel", 200}, {"AAR", "År", 50}, {"KODE", "Kode", 60}};
  for (const auto& c : cases) {
    const int column = grid->findColumnByField(QString::fromLatin1(c.field));
    ASSERT_GE(column, 0) << c.field;
    EXPECT_EQ(grid->columnCaption(column), QString::fromUtf8(c.caption)) << c.field;
    EXPECT_EQ(grid->columnWidth(column), c.width) << c.field;
  }
  // The table's five other fields are not delivered: one empty column each, bound to nothing.
  EXPECT_EQ(grid->columnCount(), 4 + (demo->ting->FieldCount() - 4));
  EXPECT_TRUE(grid->columnFieldName(grid->columnCount() - 1).isEmpty());
  EXPECT_TRUE(grid->columnCaption(grid->columnCount() - 1).isEmpty());
}

TEST_F(GridBindingTest, MarkedRowsGiveKeysAndObjects) {
  openGrid(layout({{rootNode, thingField("TING_ID")}, {rootNode, thingField("TITTEL")}}));
  CreateColumnsForLayout(grid.get(), builder->GetLayoutFields().get(), demo->model.get(), {});
  auto* selection = grid->view()->selectionModel();
  for (int row : {4, 1, 3})
    selection->select(grid->viewModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QStringList expectedIds{ds->textAt(4, 0), ds->textAt(1, 0), ds->textAt(3, 0)};
  QStringList ids;
  EXPECT_EQ(OxaExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("TING_ID"), &ids), 3);
  EXPECT_EQ(ids, expectedIds);
  EXPECT_EQ(ds->recNo(), 3);

  auto objects = OxaExpressGrid_GetSelectedObjects(grid.get(), demo->ting, QStringLiteral("TING_ID"));
  QStringList walked;
  for (bool more = objects->First(); more; more = objects->Next()) {
    EXPECT_EQ(objects->CurrentTable(), demo->ting);
    walked << objects->CurrentObjectID();
  }
  EXPECT_EQ(walked, expectedIds);
  EXPECT_THROW(OxaExpressGrid_GetSelectedObjects(grid.get(), demo->ting, QStringLiteral("NO_SUCH")), EAssertionFailed);

  // With nothing marked nothing is added, even in a grid that marks one row at a time.
  grid->setMultiSelect(false);
  grid->setFocusedRecord(2);
  grid->clearSelection();
  ids.clear();
  EXPECT_EQ(OxaExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("TING_ID"), &ids), 0);
  EXPECT_TRUE(ids.isEmpty());
  EXPECT_THROW(OxaExpressGrid_AddIDsOfSelectedRecords(grid.get(), QStringLiteral("NO_SUCH"), &ids), db::DbError);

  DataGrid unbound;
  unbound.setObjectName(QStringLiteral("grid2"));
  const QString error = errorOf([&] { OxaExpressGrid_AddIDsOfSelectedRecords(&unbound, QStringLiteral("X"), &ids); });
  EXPECT_TRUE(error.contains(QStringLiteral("Grid 'grid2' must have Datasource<>nil before calling the "
                                            "OxaExpressGrid_AddIDsOfSelectedRecords routine.")))
      << error.toStdString();
  EXPECT_TRUE(error.startsWith(QStringLiteral("Intern feil")));
}

// ---- The field-layout editor -------------------------------------------------------------------------

class FieldLayoutEditorTest : public GridBindingTest {
 protected:
  void SetUp() override {
    GridBindingTest::SetUp();
    tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(3);
    tree->setHeaderLabels({QStringLiteral("Kolonne"), QStringLiteral("Vise"), QStringLiteral("Sortering")});
    editor = std::make_unique<TOxaFieldLayoutEditor_DxTreeList>(tree.get(), 2, 1, 0);
    editor->SetRootTableNode(rootNode);
  }
  // The top-level row of a field of the searched table, and the row of a related table.
  QTreeWidgetItem* topRow(const QString& caption) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == caption) return tree->topLevelItem(i);
    return nullptr;
  }
  QTreeWidgetItem* ownerRow() {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == ownerNode->GetCaption()) return tree->topLevelItem(i);
    return nullptr;
  }
  // "Tittel:1" for each entry of the layout, in order.
  static QStringList entries(IOxaMetaData_FieldLayout& l) {
    QStringList out;
    for (int i = 0; i < l.GetFields()->Count(); ++i) {
      auto e = l.GetFields()->GetItem(i);
      out << e->GetField()->GetDisplayName() + QLatin1Char(':') +
                 (e->GetDisplayOrder() == kNoDisplayOrder ? QStringLiteral("-")
                                                          : QString::number(e->GetDisplayOrder()));
    }
    return out;
  }

  std::unique_ptr<QTreeWidget> tree;
  std::unique_ptr<TOxaFieldLayoutEditor_DxTreeList> editor;
};

TEST_F(FieldLayoutEditorTest, FieldsFirstThenOneRowPerRelatedTable) {
  int fieldRows = 0;
  for (int i = 0; i < demo->ting->FieldCount(); ++i) {
    TOxaMetaData_Field* f = demo->ting->GetField(i);
    if (!f->IsIgnored() && !demo->model->FindForeignKeyOfField(f)) ++fieldRows;
  }
  const int related = rootNode->GetChildNodes()->Count();
  ASSERT_GT(related, 0);
  ASSERT_EQ(tree->topLevelItemCount(), fieldRows + related);
  // The fields through which the owners are reached have no row of their own: rows of those
  // captions are the related tables' rows, reached over the foreign keys of the same names.
  for (const QString& caption : {QStringLiteral("Eigar"), QStringLiteral("Førre eigar")}) {
    QTreeWidgetItem* row = topRow(caption);
    ASSERT_NE(row, nullptr) << caption.toStdString();
    EXPECT_GT(row->childCount(), 0) << caption.toStdString();
    EXPECT_EQ(editor->RowMap().GetNodeField(row), nullptr);
  }
  EXPECT_NE(topRow(QStringLiteral("Tittel")), nullptr);
  for (int i = 0; i < fieldRows; ++i) EXPECT_EQ(tree->topLevelItem(i)->childCount(), 0);
  QTreeWidgetItem* owner = ownerRow();
  ASSERT_NE(owner, nullptr);
  EXPECT_GE(owner->childCount(), 3);
  EXPECT_EQ(owner->child(1)->text(0), QStringLiteral("Etternamn"));
  EXPECT_EQ(editor->GetIncludeInResult(owner), TOxaFieldLayoutEditor_DxTreeList::isNotIncluded);
}

TEST_F(FieldLayoutEditorTest, LoadTicksAndNumbersSaveWritesTheTickedRowsInTreeOrder) {
  auto l = layout({{ownerNode, ownerField("ETTERNAVN")}, {rootNode, thingField("TITTEL")}});
  l->GetFields()->GetItem(0)->SetDisplayOrder(5);
  l->GetFields()->GetItem(1)->SetDisplayOrder(2);
  editor->LoadFromLayout(l.get());
  using E = TOxaFieldLayoutEditor_DxTreeList;
  QTreeWidgetItem* title = topRow(QStringLiteral("Tittel"));
  QTreeWidgetItem* owner = ownerRow();
  EXPECT_EQ(editor->GetIncludeInResult(title), E::isIncluded);
  EXPECT_EQ(title->text(2), QStringLiteral("2"));
  EXPECT_EQ(editor->GetIncludeInResult(topRow(QStringLiteral("Id"))), E::isNotIncluded);
  EXPECT_TRUE(topRow(QStringLiteral("Id"))->text(2).isEmpty());
  // One of the owner's fields ticked: the owner's row is partly ticked.
  EXPECT_EQ(editor->GetIncludeInResult(owner), E::isMixed);
  EXPECT_EQ(owner->child(1)->text(2), QStringLiteral("5"));

  // The user ticks the rest of the owner's fields and numbers one; saving keeps tree order.
  for (int i = 0; i < owner->childCount(); ++i)
    if (owner->child(i)->childCount() == 0) editor->SetIncludeInResult(owner->child(i), E::isIncluded);
  owner->child(0)->setText(2, QStringLiteral(" 7 "));
  auto saved = CreateFieldLayout(demo->model);
  saved->SetRootNode(rootNode);
  editor->SaveToLayout(saved.get());
  QStringList expected{QStringLiteral("Tittel:2"), QStringLiteral("Id:7"), QStringLiteral("Etternamn:5")};
  for (int i = 2; i < owner->childCount(); ++i)
    if (owner->child(i)->childCount() == 0) expected << owner->child(i)->text(0) + QStringLiteral(":-");
  EXPECT_EQ(entries(*saved), expected);
  // Loaded again, the owner's row is ticked as a whole.
  editor->LoadFromLayout(saved.get());
  EXPECT_EQ(editor->GetIncludeInResult(owner), E::isIncluded);
  EXPECT_EQ(owner->child(0)->text(2), QStringLiteral("7"));
}

TEST_F(FieldLayoutEditorTest, NothingTickedSavesNoEntriesAndBadCellsAreErrors) {
  auto saved = layout({{rootNode, thingField("TITTEL")}});
  editor->SaveToLayout(saved.get());
  EXPECT_EQ(saved->GetFields()->Count(), 0);
  QTreeWidgetItem* title = topRow(QStringLiteral("Tittel"));
  editor->SetIncludeInResult(title, TOxaFieldLayoutEditor_DxTreeList::isIncluded);
  title->setText(2, QStringLiteral("x1"));
  EXPECT_NE(errorOf([&] { editor->SaveToLayout(saved.get()); }), QString());
  title->setData(1, Qt::CheckStateRole, QVariant());
  const QString error = errorOf([&] { editor->GetIncludeInResult(title); });
  EXPECT_TRUE(error.contains(QStringLiteral("Ukjent boolsk verdi i \"Include\"-kolonnen i oppsett-treeview")))
      << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("TOxaFieldLayoutEditor_DxTreeList.GetIncludeInResult")));
  // Preconditions.
  EXPECT_THROW(editor->SetRootTableNode(nullptr), EAssertionFailed);
  EXPECT_THROW(editor->LoadFromLayout(nullptr), EAssertionFailed);
  EXPECT_THROW(TOxaFieldLayoutEditor_DxTreeList(nullptr, 2, 1, 0), EAssertionFailed);
  QLabel notATree;
  EXPECT_THROW(editor->SetTreeList(&notATree), EAssertionFailed);
  editor->SetTreeList(nullptr);
  EXPECT_EQ(editor->GetTreeList(), nullptr);
  EXPECT_THROW(editor->SaveToLayout(saved.get()), EAssertionFailed);
}

}  // namespace
