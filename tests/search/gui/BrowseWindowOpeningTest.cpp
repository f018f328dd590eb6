// A window opens on the set-ups stored at that moment. The other browse window tests store and
// delete layouts of the same tables as they run, so this runs on a database of its own.
#include "BrowseWindowLayoutsFixture.h"

#include "OXA_ApplicationInfo.h"

using namespace oxa;
using oxa::test::BrowseWindowLayoutsTest;

namespace {

// The table's result layouts as the layout manager reads them: name and id.
QList<QPair<QString, int>> storedLayouts(TOxaMetaData_Table* table, TOXA_MetaController* controller) {
  QStringList names;
  QList<int> ids;
  controller->GetFieldLayoutManager()->ListLayouts(table->TABELL_ID(), names, ids);
  QList<QPair<QString, int>> out;
  for (int i = 0; i < ids.size(); ++i) out.append(qMakePair(names[i], ids[i]));
  return out;
}

// The combo box's items from first on are the stored set-ups, with their stored names.
void expectListedAsStored(const QComboBox* combo, int first, const QList<QPair<QString, int>>& stored) {
  for (int i = first; i < combo->count(); ++i) {
    const QPair<QString, int> item(combo->itemText(i), combo->itemData(i).toInt());
    EXPECT_TRUE(stored.contains(item)) << item.first.toStdString() << " was never stored";
  }
  for (const auto& layout : stored) EXPECT_GE(combo->findData(layout.second), first) << layout.first.toStdString();
}

// A window opens on what is stored at that moment: a layout saved just before is listed, the
// table's default search layout is applied, and the info page is there as the server says.
TEST_F(BrowseWindowLayoutsTest, AWindowOpensOnTheSetUpsStoredWhenItOpens) {
  const int stored = storeLayout(QStringLiteral("Nytt"), QStringLiteral(".PK."), QString());
  struct Case {
    TOxaMetaData_Table* table;
    int searchLayout;  // the one chosen as the window opens; 0: the full tree
  };
  for (const Case& c : {Case{eier, 0}, Case{ting, 10}}) {
    SCOPED_TRACE(c.table->NAVN().toStdString());
    ASSERT_EQ(c.table->DEFAULT_SOEKE_OPPSETT_ID(), c.searchLayout);
    TfrmObjektRedigering* w = openOn(c.table);
    ASSERT_NE(w, nullptr);
    auto* layouts = w->findChild<QComboBox*>(QStringLiteral("cboLayout"));
    expectListedAsStored(layouts, 0, storedLayouts(c.table, controller.get()));
    EXPECT_EQ(layouts->findData(stored) >= 0, c.table == eier) << "the layout saved a moment ago is listed";
    ASSERT_NE(w->CurrentLayout(), nullptr);
    EXPECT_EQ(w->CurrentLayout()->GetID(), layouts->currentData().toInt());

    QList<QPair<QString, int>> searchLayouts;
    c.table->GetSearchLayouts(searchLayouts);
    auto* search = w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"));
    EXPECT_EQ(search->itemData(0).toInt(), 0) << "the full tree comes first";
    expectListedAsStored(search, 1, searchLayouts);
    EXPECT_EQ(search->currentData().toInt(), c.searchLayout);
    // The things' stored set-up offers its own fields only.
    if (c.table == ting) {
      EXPECT_EQ(rowOfField(w, QStringLiteral("KODE")), nullptr);
      EXPECT_NE(rowOfField(w, QStringLiteral("TITTEL")), nullptr);
    }

    EXPECT_EQ(w->InfoPage() != nullptr, HasInfo(controller->GetDBServices(), c.table->TABELL_ID(),
                                                controller->ApplicationID, kOxaApplicationInfoPlatformID));
  }
}

}  // namespace
