// A search layout made the things' default. The stored default is the demo's, which other
// browse window tests open on, so this runs on a database of its own.
#include "BrowseWindowLayoutsFixture.h"

#include <functional>

using namespace oxa;
using oxa::test::BrowseWindowLayoutsTest;
using oxa::test::waitUntil;

namespace {

// Walks the search layout combo box through its states in order: the owners without a default, the
// things on the full tree, a stored set-up chosen and searched with, then both kinds made default.
// Each later step starts from the choice the one before it left.
TEST_F(BrowseWindowLayoutsTest, SearchLayoutsAreListedAppliedAndMadeDefault) {
  // The destructor also runs when a failed ASSERT leaves the test body early, so the things'
  // default goes back to 10 whether the test stopped at 0 or ran to its end.
  struct RestoreDefault {
    int table;
    ~RestoreDefault() {
      oxa::test::adminExec(
          QStringLiteral("update oxa_metadata.skjema__tabell set default_soeke_oppsett_id = 10 where tabell_id = %1")
              .arg(table));
    }
  } restore{ting->TABELL_ID()};
  TfrmObjektRedigering* w = openOn(eier);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->itemText(0),
            QStringLiteral("..Fullt søketre.."));
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->currentIndex(), 0)
      << "no default: the full tree";
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acEditSearchTreeLayouts"))->isEnabled())
      << "no editor is there to open";

  TfrmObjektRedigering* things = openThings();
  ASSERT_NE(things, nullptr);
  // The fixture chose the full tree; the things' default search layout is "Ting og eigar".
  things->findChild<QAction*>(QStringLiteral("acRefreshSearchTreeLayoutList"))->trigger();
  EXPECT_EQ(things->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))->currentIndex(), 0)
      << "refreshing keeps the user's choice";
  choose(things->findChild<QComboBox*>(QStringLiteral("cboSearchLayout")), QStringLiteral("Ting og eigar"));
  // KODE is the probe for which tree is shown: missing under the set-up, present again once the
  // full tree is chosen further down.
  EXPECT_EQ(rowOfField(things, QStringLiteral("KODE")), nullptr) << "only the set-up's fields";
  widgets::PropertyGridRow* title = rowOfField(things, QStringLiteral("TITTEL"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Sverd")) << "the set-up's stored value";
  bool allExpanded = true;
  // A std::function, because the lambda calls itself for the sub-rows. Rows without children are
  // passed over, since they have nothing to expand.
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
    if (item->childCount() > 0 && !item->isExpanded()) allExpanded = false;
    for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
  };
  for (int i = 0;
       i < things->findChild<oxa::widgets::PropertyGrid*>(QStringLiteral("dxInspector1"))->topLevelItemCount(); ++i)
    visit(things->findChild<oxa::widgets::PropertyGrid*>(QStringLiteral("dxInspector1"))->topLevelItem(i));
  EXPECT_TRUE(allExpanded) << "a stored set-up shows all its groups";
  things->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !things->IsSearching(); }, 20000));
  // No criterion is typed before the search, so the single title comes from the value stored in
  // the set-up.
  EXPECT_EQ(columnTexts(things, QStringLiteral("TITTEL")), QStringList{QStringLiteral("Sverd")});

  choose(things->findChild<QComboBox*>(QStringLiteral("cboSearchLayout")), QStringLiteral("..Fullt søketre.."));
  EXPECT_NE(rowOfField(things, QStringLiteral("KODE")), nullptr);

  // The full tree made default is stored as none; a stored one by its id.
  things->findChild<QAction*>(QStringLiteral("acSetAsDefaultSearchTreeLayout"))->trigger();
  // coalesce turns a null default into 0, so the number read is 0 for none and 10 for the stored
  // set-up.
  const QString defaultSql =
      QStringLiteral(
          "select coalesce(default_soeke_oppsett_id, 0) from oxa_metadata.skjema__tabell where tabell_id = %1")
          .arg(ting->TABELL_ID());
  EXPECT_EQ(committedValue(defaultSql).toInt(), 0);
  // The table object in memory has to follow the database row, so both are checked after each
  // change.
  EXPECT_EQ(ting->DEFAULT_SOEKE_OPPSETT_ID(), 0);
  choose(things->findChild<QComboBox*>(QStringLiteral("cboSearchLayout")), QStringLiteral("Ting og eigar"));
  things->findChild<QAction*>(QStringLiteral("acSetAsDefaultSearchTreeLayout"))->trigger();
  EXPECT_EQ(committedValue(defaultSql).toInt(), 10);
  EXPECT_EQ(ting->DEFAULT_SOEKE_OPPSETT_ID(), 10);
}

}  // namespace
