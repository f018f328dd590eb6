// The window's stored set-ups: result layouts in cboLayout, the sorting choice, the "Vise" column
// of the column tree and the search layouts in cboSearchLayout.
#include "BrowseWindowLayoutsFixture.h"

#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_Layouts.h"
#include "db/Query.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace oxa;
using oxa::test::BrowseWindowLayoutsTest;
using oxa::test::waitUntil;

namespace {

// The owners' default layout and the test's own layouts are changed only in this test, so that
// tests running beside it see the stored default.
TEST_F(BrowseWindowLayoutsTest, AResultLayoutIsSavedChosenMadeDefaultAndDeleted) {
  // The new default is committed several times below, so the destructor writes 12 back on every
  // way out of the test body, a failed ASSERT included.
  struct RestoreDefault {
    int table;
    ~RestoreDefault() {
      oxa::test::adminExec(
          QStringLiteral("update oxa_metadata.skjema__tabell set default_felt_oppsett_id = 12 where tabell_id = %1")
              .arg(table));
    }
  } restore{eier->TABELL_ID()};
  TfrmObjektRedigering* w = openOn(eier);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->CurrentLayout(), nullptr) << "the table's default layout is loaded at opening";
  EXPECT_EQ(w->CurrentLayout()->GetID(), 12);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->currentText(), QStringLiteral("Standard"));
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->currentText(), QStringLiteral("Etternamn"))
      << "the stored sorting names a field";
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->itemText(0), QStringLiteral("...ingen..."));
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->itemText(1),
            QStringLiteral("...primærnøkkel..."));
  QTreeWidgetItem* firstName = columnRow(w, QStringLiteral("Førenamn"));
  ASSERT_NE(firstName, nullptr);
  // Column 0 of the tree holds the caption, column 1 the tick that says whether the field is
  // shown.
  EXPECT_EQ(firstName->checkState(1), Qt::Checked);

  // The user drops the first name, orders by nothing and saves under a new name.
  firstName->setCheckState(1, Qt::Unchecked);
  choose(w->findChild<QComboBox*>(QStringLiteral("cboSortering")), QStringLiteral("...ingen..."));
  w->findChild<QCheckBox*>(QStringLiteral("chkUseOuterJoins"))->setChecked(false);
  // The name carries guillemets and an apostrophe, so saving has to cope with a quote inside a
  // text value. It starts with prefix, so TearDown removes the row if the test stops before
  // deleting it.
  typedName = prefix + QStringLiteral(" «kort» O'Neill");
  w->findChild<QPushButton*>(QStringLiteral("btnSaveLayoutAs"))->click();
  // The responder records an input dialog as its title and label with a bar between them.
  EXPECT_TRUE(messages.contains(QStringLiteral("Lagre layout|Navn for layout:"))) << messages.join(u'\n').toStdString();
  ASSERT_NE(w->CurrentLayout(), nullptr);
  const int newID = w->CurrentLayout()->GetID();
  EXPECT_NE(newID, 12);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->currentText(), typedName);
  // Three columns are joined with bars to be compared in one go: the typed name, 0 for vis_alle,
  // and .NONE., which is how the choice "...ingen..." is stored.
  EXPECT_EQ(committedValue(
                QStringLiteral(
                    "select navn || '|' || vis_alle || '|' || sortering from oxa_metadata.skjema__felt_oppsett "
                    "where felt_oppsett_id = %1")
                    .arg(newID))
                .toString(),
            typedName + QStringLiteral("|0|.NONE."));
  const QString stored = committedValue(
                             QStringLiteral("select felt_oppsett_innhold from oxa_metadata.skjema__felt_oppsett "
                                            "where felt_oppsett_id = %1")
                                 .arg(newID))
                             .toString();
  // 402 is the first name, whose tick was removed, so it must be gone from the stored content; 401
  // was left alone and must still be there.
  EXPECT_TRUE(stored.contains(QStringLiteral("ID=\"401\""))) << stored.toStdString();
  EXPECT_FALSE(stored.contains(QStringLiteral("ID=\"402\""))) << stored.toStdString();

  // Choosing loads; "Lagre" writes the changed columns into the chosen layout.
  choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), QStringLiteral("Standard"));
  // Saving under a new name must not have touched the layout it started from: Standard still ticks
  // the first name and sorts by Etternamn.
  EXPECT_EQ(w->CurrentLayout()->GetID(), 12);
  EXPECT_EQ(columnRow(w, QStringLiteral("Førenamn"))->checkState(1), Qt::Checked);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->currentText(), QStringLiteral("Etternamn"));
  choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), typedName);
  EXPECT_EQ(w->CurrentLayout()->GetID(), newID);
  EXPECT_EQ(columnRow(w, QStringLiteral("Førenamn"))->checkState(1), Qt::Unchecked);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->currentText(), QStringLiteral("...ingen..."));
  choose(w->findChild<QComboBox*>(QStringLiteral("cboSortering")), QStringLiteral("Førenamn"));
  // A sorting on a field is stored as the field's caption, unlike the fixed choices, which have
  // codes such as .NONE. and .PK.
  w->findChild<QPushButton*>(QStringLiteral("btnSaveLayout"))->click();
  EXPECT_EQ(committedValue(
                QStringLiteral("select sortering from oxa_metadata.skjema__felt_oppsett where felt_oppsett_id = %1")
                    .arg(newID))
                .toString(),
            QStringLiteral("Førenamn"));

  // Made default while the window's session holds a change of its own: the default is
  // committed, the change is not.
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices());
  // The cast gives access to ExecuteSQL, Rollback and the session, which are needed to leave a
  // change pending and to look at the transaction.
  ASSERT_NE(services, nullptr);
  const QString pendingName = prefix + QStringLiteral("-ikkje-lagra");
  // Nothing commits this insert, so the window's session now has an open transaction when the
  // default is set.
  services->ExecuteSQL(
      QStringLiteral("insert into eks.eier (eier_id, etternavn) values (nextval('eks.eier_seq'), '%1')")
          .arg(pendingName));
  w->findChild<QAction*>(QStringLiteral("acSetAsDefault"))->trigger();
  // Both reads go through a separate session: the new default must be visible there, and the
  // pending owner must not be, so the count is 0.
  EXPECT_EQ(defaultLayoutOfOwners(), newID);
  EXPECT_EQ(
      committedValue(QStringLiteral("select count(*) from eks.eier where etternavn = '%1'").arg(pendingName)).toInt(),
      0);
  EXPECT_TRUE(services->GetSession()->inTransaction()) << "the window's own change is still pending";
  // The rollback drops the pending owner and closes the transaction, which gives the next step a
  // session without changes.
  services->Rollback();
  // Without pending changes the window's own session commits it.
  choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), QStringLiteral("Standard"));
  w->findChild<QAction*>(QStringLiteral("acSetAsDefault"))->trigger();
  EXPECT_EQ(defaultLayoutOfOwners(), 12);
  EXPECT_FALSE(services->GetSession()->inTransaction());
  // The default was just set back to 12. It is moved to the new layout again so that the next
  // window has something other than Standard to open on.
  choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), typedName);
  w->findChild<QAction*>(QStringLiteral("acSetAsDefault"))->trigger();
  EXPECT_EQ(defaultLayoutOfOwners(), newID);

  TfrmObjektRedigering* second = openOn(eier);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("cboLayout"))->currentText(), typedName)
      << "a new window opens on the new default";
  EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("cboSortering"))->currentText(), QStringLiteral("Førenamn"));

  // Deleting: No keeps it, Cancel keeps it silently, Yes deletes and loads the first remaining one.
  messages.clear();
  confirmAnswer = QMessageBox::No;
  w->findChild<QAction*>(QStringLiteral("acDeleteLayout"))->trigger();
  EXPECT_EQ(messages, QStringList{QStringLiteral("Er du sikker på at du ønsker å slette dette oppsettet?")});
  confirmAnswer = QMessageBox::Cancel;
  w->findChild<QAction*>(QStringLiteral("acDeleteLayout"))->trigger();
  // One question from the No round and one from the Cancel round make 2; an error box would have
  // been recorded as a third.
  EXPECT_EQ(messages.size(), 2) << "Cancel shows no error";
  EXPECT_EQ(committedValue(
                QStringLiteral("select count(*) from oxa_metadata.skjema__felt_oppsett where felt_oppsett_id = %1")
                    .arg(newID))
                .toInt(),
            1);
  // The two refusals above left the row in place, so its disappearance can only come from this
  // answer.
  confirmAnswer = QMessageBox::Yes;
  w->findChild<QAction*>(QStringLiteral("acDeleteLayout"))->trigger();
  EXPECT_EQ(committedValue(
                QStringLiteral("select count(*) from oxa_metadata.skjema__felt_oppsett where felt_oppsett_id = %1")
                    .arg(newID))
                .toInt(),
            0);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->findText(typedName), -1);
  ASSERT_NE(w->CurrentLayout(), nullptr);
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->currentIndex(), 0);
  // The current layout has to be the one the combo box shows: the id kept as item data in row 0
  // equals the id of the loaded layout.
  EXPECT_EQ(w->CurrentLayout()->GetID(), w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->itemData(0).toInt());

  // The stored default now names a layout that is gone: a new window takes the first one.
  TfrmObjektRedigering* third = openOn(eier);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->findChild<QComboBox*>(QStringLiteral("cboLayout"))->currentIndex(), 0);
}

// Each case is stored as a layout, listed by a refresh and then chosen in one and the same window,
// so every case also has to replace what the case before it left behind.
TEST_F(BrowseWindowLayoutsTest, StoredSortingAndContentAreAppliedOrReplacedWithAMessage) {
  TfrmObjektRedigering* w = openOn(eier);
  ASSERT_NE(w, nullptr);
  // A minimal layout: one node for table 40, the owners, and a single field, 402, the first name.
  const QString one = QStringLiteral("<Layout><Node ID=\"1\" TableID=\"40\"></Node><Fields>"
                                     "<Field ID=\"402\" Node=\"1\" DisplayOrder=\"1\"/></Fields></Layout>");
  // sorting and content are what is stored; the other members are what the window shows
  // afterwards, with an empty message meaning that no dialog may appear. For "borte" no field has
  // the stored sorting, so the window falls back to the primary key and says so, with the
  // apostrophes doubled: 'EU' is shown as ''EU''. Blank content is accepted silently and ticks no
  // field, while the XML cut off in "øydelagd" gives a message and ticks none either.
  struct Case {
    QString name, sorting, content, sortingShown, message;
    bool firstNameShown;
  } cases[] = {
      {QStringLiteral("ingen"), QStringLiteral(".NONE."), one, QStringLiteral("...ingen..."), {}, true},
      {QStringLiteral("pk"), QStringLiteral(".PK."), one, QStringLiteral("...primærnøkkel..."), {}, true},
      {QStringLiteral("felt"), QStringLiteral("Førenamn"), one, QStringLiteral("Førenamn"), {}, true},
      {QStringLiteral("borte"), QStringLiteral("Skostorleik 'EU'"), one, QStringLiteral("...primærnøkkel..."),
       QStringLiteral(
           "Problemer med å sette Sortering til: 'Skostorleik ''EU'''\r\n\r\nSetter istedet sortering til å være på "
           "primærnøkkelen."),
       true},
      {QStringLiteral("utan felt"),
       QStringLiteral(".PK."),
       QStringLiteral("  "),
       QStringLiteral("...primærnøkkel..."),
       {},
       false},
      {QStringLiteral("øydelagd"), QStringLiteral(".PK."), QStringLiteral("<Layout><Node ID=\"1\""),
       QStringLiteral("...primærnøkkel..."), QStringLiteral("Problemer under lasting av layout: \r\n\r\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const int id = storeLayout(c.name, c.sorting, c.content);
    // The window was opened before this layout was stored, so its list has to be read again before
    // the name can be chosen.
    w->findChild<QAction*>(QStringLiteral("acRefreshResultlayoutList"))->trigger();
    EXPECT_NE(w->findChild<QComboBox*>(QStringLiteral("cboLayout"))->findText(prefix + c.name), -1)
        << "refreshing lists the new layout";
    // No case expects Etternamn, so a sorting that choosing the layout failed to set would show up
    // here.
    choose(w->findChild<QComboBox*>(QStringLiteral("cboSortering")), QStringLiteral("Etternamn"));
    // Cleared just before the choice, so that only messages from loading the layout are counted.
    messages.clear();
    choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), prefix + c.name);
    ASSERT_NE(w->CurrentLayout(), nullptr);
    EXPECT_EQ(w->CurrentLayout()->GetID(), id);
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cboSortering"))->currentText(), c.sortingShown);
    // Only the beginning is compared, because the message for broken content goes on after the
    // expected text.
    if (c.message.isEmpty()) EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    else
      EXPECT_TRUE(!messages.isEmpty() && messages.first().startsWith(c.message)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(columnRow(w, QStringLiteral("Førenamn"))->checkState(1), c.firstNameShown ? Qt::Checked : Qt::Unchecked);
    // None of the stored contents has the surname, so it is unticked in all the cases, including
    // those that tick the first name.
    EXPECT_EQ(columnRow(w, QStringLiteral("Etternamn"))->checkState(1), Qt::Unchecked);
  }

  // A layout without columns searches with the builder's default column, the key.
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
  // A search that failed would leave the data set closed; stopping here prints the recorded
  // messages instead of failing on missing fields.
  ASSERT_TRUE(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->active())
      << messages.join(u'\n').toStdString();
  EXPECT_NE(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->findField(QStringLiteral("EIER_ID")),
            nullptr);
  // The surname's absence shows that the search did not fall back to the fields of the table's
  // default layout.
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->findField(QStringLiteral("ETTERNAVN")),
            nullptr);
}

// Checks the ordering twice, in the SQL text and in the rows of the grid, and then that choosing
// no sorting takes the clause away.
TEST_F(BrowseWindowLayoutsTest, TheSortingChoiceOrdersTheResult) {
  TfrmObjektRedigering* w = openOn(eier);
  ASSERT_NE(w, nullptr);
  choose(w->findChild<QComboBox*>(QStringLiteral("cboLayout")), QStringLiteral("Standard"));
  choose(w->findChild<QComboBox*>(QStringLiteral("cboSortering")), QStringLiteral("Førenamn"));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
  EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive)) << w->LastSQL().toStdString();
  // The combo box shows the caption Førenamn, while the SQL has to name the column behind it,
  // FORNAVN.
  EXPECT_TRUE(w->LastSQL().contains(QStringLiteral("FORNAVN"), Qt::CaseInsensitive));
  const int column =
      w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->findColumnByField(QStringLiteral("FORNAVN"));
  ASSERT_GE(column, 0);
  QStringList shown;
  // Records are taken in the order the grid shows them, so a grid that reordered the rows itself
  // would be noticed too.
  for (int record : w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->recordsInViewOrder(true))
    shown << w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->cellText(column, record);
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices());
  ASSERT_NE(services, nullptr);
  QStringList expected;
  // The expected order comes from the database itself, so its own rules for letters and nulls
  // apply to both lists. The lists must match in full, which also means that the search, having no
  // criteria, shows every owner.
  auto q = services->OpenQuery(QStringLiteral("select fornavn from eks.eier order by fornavn"));
  for (; !q->eof(); q->next()) expected << q->field(0).toString();
  // With fewer than two rows any order would pass.
  EXPECT_GE(shown.size(), 2);
  EXPECT_EQ(shown, expected);

  choose(w->findChild<QComboBox*>(QStringLiteral("cboSortering")), QStringLiteral("...ingen..."));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return !w->IsSearching(); }, 20000));
  // Only the SQL is checked here, since the order of rows is not defined without ORDER BY.
  EXPECT_FALSE(w->LastSQL().contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive)) << w->LastSQL().toStdString();
}

// Drives the ticks from the top down and then from the bottom up on one related table's row, and
// ends by comparing the tree with the layout that is built from it.
TEST_F(BrowseWindowLayoutsTest, TheVisColumnTakesSubRowsAlongAndParentsFollow) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  QTreeWidgetItem* parent = nullptr;
  // Stops at the first top-level row with more than one child. Two are needed so that unticking
  // one later still leaves another ticked and the parent grey.
  for (int i = 0; i < w->findChild<QTreeWidget*>(QStringLiteral("treelistColumns"))->topLevelItemCount() && !parent;
       ++i)
    if (w->findChild<QTreeWidget*>(QStringLiteral("treelistColumns"))->topLevelItem(i)->childCount() > 1)
      parent = w->findChild<QTreeWidget*>(QStringLiteral("treelistColumns"))->topLevelItem(i);
  ASSERT_NE(parent, nullptr) << "a related table's row with fields under it";

  messages.clear();
  // setCheckState sends the same change signal as a click, so the window reacts as it does to a
  // user.
  parent->setCheckState(1, Qt::Unchecked);
  // One message for the whole operation, although each child's tick changes as well.
  EXPECT_EQ(messages,
            QStringList{QStringLiteral("Denne operasjonen fjerner markering på alle felt under dette hovedfeltet")});
  for (int i = 0; i < parent->childCount(); ++i) EXPECT_EQ(parent->child(i)->checkState(1), Qt::Unchecked);

  // Checking the children one by one checks the parent with the last one.
  messages.clear();
  for (int i = 0; i < parent->childCount(); ++i) {
    // Rows with sub-rows of their own are left out, because the last check below expects silence
    // and that is promised only for rows without sub-rows.
    if (parent->child(i)->childCount() > 0) continue;
    parent->child(i)->setCheckState(1, Qt::Checked);
  }
  bool allChecked = true;
  for (int i = 0; i < parent->childCount(); ++i)
    allChecked = allChecked && parent->child(i)->checkState(1) == Qt::Checked;
  // If a child with sub-rows was skipped above, it may still be unticked, and then the parent
  // cannot be expected to be fully ticked.
  if (allChecked) {
    EXPECT_EQ(parent->checkState(1), Qt::Checked);
  }
  EXPECT_TRUE(messages.isEmpty()) << "rows without sub-rows ask nothing";

  // Unchecking one child greys the parent.
  parent->child(0)->setCheckState(1, Qt::Unchecked);
  EXPECT_EQ(parent->checkState(1), Qt::PartiallyChecked);
  // What the tree shows is what the next search selects.
  w->StoreLayoutFromEditor(nullptr);
  int included = 0;
  // Starts at 1 because child 0 was unticked just above, and counts only rows without sub-rows:
  // with four such children the count is 3.
  for (int i = 1; i < parent->childCount(); ++i)
    if (parent->child(i)->childCount() == 0) ++included;
  // At least, not exactly: fields ticked under other rows of the tree are part of the layout too.
  EXPECT_GE(w->FieldLayout()->GetFields()->Count(), included);
}

// Choosing a layout shows what it holds and asks nothing: a related table's row whose fields the
// layout leaves out is unticked without the question a user's own click on it gets.
TEST_F(BrowseWindowLayoutsTest, ChoosingALayoutAsksNothingWhateverItTakesOfARelatedTable) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  // The owner's node lies inside the things' node, and each field names its node: 102, the title,
  // belongs to node 1 and 402, the owner's first name, to node 2.
  const QString withOwner = QStringLiteral(
      "<Layout><Node ID=\"1\" TableID=\"12\"><Node ID=\"2\" TableID=\"40\"></Node></Node><Fields>"
      "<Field ID=\"102\" Node=\"1\" DisplayOrder=\"1\"/><Field ID=\"402\" Node=\"2\" DisplayOrder=\"2\"/>"
      "</Fields></Layout>");
  const QString titleOnly = QStringLiteral(
      "<Layout><Node ID=\"1\" TableID=\"12\"></Node><Fields><Field ID=\"102\" Node=\"1\" DisplayOrder=\"1\"/>"
      "</Fields></Layout>");
  storeLayout(QStringLiteral("med eigar"), QStringLiteral(".PK."), withOwner, false, ting);
  storeLayout(QStringLiteral("berre tittel"), QStringLiteral(".PK."), titleOnly, false, ting);
  w->findChild<QAction*>(QStringLiteral("acRefreshResultlayoutList"))->trigger();
  auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("treelistColumns"));
  // Counts the top-level rows that have sub-rows and are in the given state; plain fields at the
  // top level are ignored.
  const auto relatedRows = [tree](Qt::CheckState state) {
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->childCount() > 0 && tree->topLevelItem(i)->checkState(1) == state) ++n;
    return n;
  };
  auto* layouts = w->findChild<QComboBox*>(QStringLiteral("cboLayout"));
  messages.clear();
  // The two layouts alternate, so the related row is both ticked and unticked by a choice, and
  // each change happens twice. Going from "med eigar" to "berre tittel" is the step that could
  // bring up the question.
  for (const QString& name : {QStringLiteral("med eigar"), QStringLiteral("berre tittel"), QStringLiteral("med eigar"),
                              QStringLiteral("berre tittel")}) {
    SCOPED_TRACE(name.toStdString());
    choose(layouts, prefix + name);
    // Just one of the owner's fields is in "med eigar", so exactly one related row is grey; with
    // "berre tittel" there is none.
    EXPECT_EQ(relatedRows(Qt::PartiallyChecked), name == QStringLiteral("med eigar") ? 1 : 0)
        << "the owner's row shows that one of its fields is taken";
    EXPECT_EQ(columnRow(w, QStringLiteral("Tittel"))->checkState(1), Qt::Checked);
  }
  // messages was cleared before the loop and not inside it, so this covers all four choices.
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // What the tree shows is what the layout holds: the owner's first name stays in it.
  choose(layouts, prefix + QStringLiteral("med eigar"));
  // Builds the window's layout from the ticks in the tree. The loop ended on "berre tittel", so
  // the choice just made was a real change.
  w->StoreLayoutFromEditor(nullptr);
  // The two fields are 102 and 402. A count of 1 would mean that the owner's field was lost on the
  // way through the tree.
  EXPECT_EQ(w->FieldLayout()->GetFields()->Count(), 2);
}

}  // namespace
