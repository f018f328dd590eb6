// The browser the search window hands its viewer: stepping through the result, showing the viewer,
// and taking rows a viewer inserted or deleted into the result without searching again.
#include "BrowseWindowFixture.h"

#include "db/DataSet.h"

using namespace oxa;
using oxa::test::BrowseWindowTest;
using oxa::test::errorOf;
using oxa::test::waitUntil;

namespace {

// A saved list that records what is taken out of it.
class RecordingList final : public IOxaDBList {
 public:
  // The id given here is what GetTableID reports. RemoveObjects records the table id passed to it
  // instead, so the list test also checks that the window names the right table.
  explicit RecordingList(int tableID) : m_tableID(tableID) {}
  QString GetComment() override { return {}; }
  int GetListID() override { return 7; }
  QString GetName() override { return QStringLiteral("Utval"); }
  // These three fixed ids are the rows the list test waits for and counts. GetObjectIDsSQLQuery
  // hands out the same text, so both queries describe the same objects.
  QString GetQueryText() override { return QStringLiteral("select ting_id from eks.ting where ting_id in (1, 2, 3)"); }
  int GetTableID() override { return m_tableID; }
  quint8 GetListKind() override { return 1; }
  bool IsWritable() override { return true; }
  std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
  QString GetObjectIDsSQLQuery() override { return GetQueryText(); }
  void SetQueryText(const QString&) override {}
  void RemoveObjects(int tableID, const QStringList& ids) override {
    // One entry per call, as table id, colon and comma-joined ids: taking out 2 and 3 in one call
    // gives a single entry ending in ":2,3", while two calls give two entries.
    removed << QStringLiteral("%1:%2").arg(tableID).arg(ids.join(u','));
  }
  void AddObjects(int, const QStringList&, QStringList*) override {}
  QStringList removed;

 private:
  int m_tableID;
};

class ViewerBrowserTest : public BrowseWindowTest {
 protected:
  // Keys of the result from top to bottom, duplicates included. Rows are read by index, and the
  // tests compare recNo() or the current id right afterwards, so reading here must leave the
  // current row where it was.
  static QStringList keysInOrder(TfrmObjektRedigering* w) {
    // The key column is found by comparing field pointers with KeyField(), so no column name is
    // assumed. The index stays -1 if no field matches, which makes a search that has set the key
    // field a precondition.
    int keyIndex = -1;
    for (int i = 0; i < w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->fieldCount(); ++i)
      if (w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->field(i) == w->KeyField()) keyIndex = i;
    QStringList keys;
    for (int r = 0; r < w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(); ++r)
      keys << w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->textAt(r, keyIndex);
    return keys;
  }
  // Titles in the same row order as keysInOrder, so an index found in one list can be used in the
  // other.
  static QStringList titlesInOrder(TfrmObjektRedigering* w) {
    const int title = w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))
                          ->fieldNames()
                          .indexOf(QStringLiteral("TITTEL"));
    QStringList titles;
    for (int r = 0; r < w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(); ++r)
      titles << w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->textAt(r, title);
    return titles;
  }
  // The shared pointer lets a test keep the browser after deleting its window, which the refusal
  // test relies on.
  static std::shared_ptr<TOxaObjectViewerBrowser> browserOf(TfrmObjektRedigering* w) { return w->GetBrowser(); }
};

TEST_F(ViewerBrowserTest, StepsSkipRowsOfTheSameObjectAndStopAtTheEnds) {
  TfrmObjektRedigering* w = thingsWithKeys(
      {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
  ASSERT_NE(w, nullptr);
  auto browser = browserOf(w);
  ASSERT_EQ(keysInOrder(w), (QStringList{"1", "2", "3", "4", "5"}));
  // Two more rows of object 3 after the third row: rows 3, 4 and 5 are the same object.
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(2);
  // Inserts are collected between BeginInserts and EndInserts, and the result changes at
  // EndInserts. Mode 1 places them after the current row, here row 2 counted from zero.
  browser->BeginInserts();
  browser->AddInsert(QStringLiteral("3"), QString());
  browser->AddInsert(QStringLiteral("3"), QString());
  browser->EndInserts(true, 1, {});
  ASSERT_EQ(keysInOrder(w), (QStringList{"1", "2", "3", "3", "3", "4", "5"}));
  ASSERT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recNo(), 2)
      << "back on the row the inserts followed";

  // With true the step passes over rows with the same key: from row 2 it skips rows 3 and 4, also
  // object 3, and lands on row 5.
  EXPECT_TRUE(browser->NextObject(true));
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recNo(), 5);
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("4"));
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(2);
  // With false the step is a single row, so it reaches row 3 even though that is still object 3.
  EXPECT_TRUE(browser->NextObject(false));
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recNo(), 3);
  // This starts in the middle of the run, on row 3, and must also pass row 2 to reach object 2 on
  // row 1.
  EXPECT_TRUE(browser->PreviousObject(true));
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("2")) << "backwards past every row of object 3";

  // The last row: no next object, and no current id past the end.
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(6);
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("5"));
  EXPECT_FALSE(browser->NextObject(false));
  EXPECT_TRUE(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->eof());
  EXPECT_EQ(w->GetCurrentID(), QString());
  // The last row stays the starting point after a failed step forward, so going back one lands on
  // row 5, object 4, and not on object 5 again.
  EXPECT_TRUE(browser->PreviousObject(false)) << "from past the end back onto rows";
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("4"));
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->first();
  EXPECT_EQ(w->GetCurrentID(), QStringLiteral("1")) << "the first row is a row, not the beginning";
  // A failed step backwards also leaves no current object, although the row was valid just before
  // the call.
  EXPECT_FALSE(browser->PreviousObject(true));
  EXPECT_EQ(w->GetCurrentID(), QString());

  // The iterator: every row, or the selected ones.
  auto all = browser->GetIterator(true);
  QStringList ids;
  for (all->First(); !all->Eof(); all->Next()) ids << all->CurrentObjectID();
  EXPECT_EQ(ids, (QStringList{"1", "2", "3", "3", "3", "4", "5"}));
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->setFocusedRecord(6);
  auto selected = browser->GetIterator(false);
  ids.clear();
  for (selected->First(); !selected->Eof(); selected->Next()) ids << selected->CurrentObjectID();
  // Only membership is checked, so further selected rows would not fail this.
  EXPECT_TRUE(ids.contains(QStringLiteral("5"))) << ids.join(u',').toStdString();
}

// Each case starts on row 4, object 5. Inserting 7, 8 and 9 before it with the flag false keeps
// them as a block, 7 8 9 5. With the flag true each goes before the one inserted last: 7 5, then 8
// 7 5, then 9 8 7 5.
TEST_F(ViewerBrowserTest, InsertsGoBeforeOrAfterTheCurrentRowOrAtTheEndInListOrder) {
  const QStringList keys{"1", "2", "3", "4", "5", "6"};
  struct Case {
    const char* name;
    QStringList searched;
    quint8 mode;
    bool inOrder;
    QStringList expected;
    QString currentAfter;
  } cases[] = {
      {"before the current row", keys, 0, false, {"1", "2", "3", "4", "7", "8", "9", "5", "6"}, "5"},
      {"before it, one by one in order", keys, 0, true, {"1", "2", "3", "4", "9", "8", "7", "5", "6"}, "5"},
      {"after the current row", keys, 1, false, {"1", "2", "3", "4", "5", "7", "8", "9", "6"}, "5"},
      {"into an empty result", {"999999"}, 0, false, {"7", "8", "9"}, "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmObjektRedigering* w = thingsWithKeys(c.searched);
    ASSERT_NE(w, nullptr);
    // The search for 999999 finds nothing, so that case has no row to stand on; its inserts simply
    // fill the result and the last one, 9, becomes current.
    if (!w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->isEmpty())
      w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(4);
    auto browser = browserOf(w);
    browser->BeginInserts();
    for (const QString& key : {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")})
      browser->AddInsert(key, key);
    browser->EndInserts(c.inOrder, c.mode, {});
    EXPECT_EQ(keysInOrder(w), c.expected);
    // The current object is kept by identity, not by position: in the two cases that insert before
    // it, object 5 moves from row 4 to row 7 and is still current.
    EXPECT_EQ(w->GetCurrentID(), c.currentAfter);
    // The inserted rows are read from the database, joined columns and all.
    const int at = keysInOrder(w).indexOf(QStringLiteral("7"));
    // A missing key would give -1, and value(-1) is an empty string, so without this check the
    // failure would look like an unread title.
    ASSERT_GE(at, 0);
    EXPECT_FALSE(titlesInOrder(w).value(at).isEmpty()) << "the row was read from the database";
    delete w;
  }
}

TEST_F(ViewerBrowserTest, ReplacingTheCurrentRowDeletesItThroughTheViewersHandler) {
  TfrmObjektRedigering* w = thingsWithKeys({"1", "2", "3"});
  ASSERT_NE(w, nullptr);
  auto browser = browserOf(w);
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(1);
  browser->BeginInserts();
  browser->AddInsert(QStringLiteral("8"), QString());
  // Mode 2 replaces the current row and needs a delete handler, which the empty function does not
  // provide.
  EXPECT_TRUE(
      errorOf([&] { browser->EndInserts(true, 2, {}); }).contains(QStringLiteral("Manglende Delete Event Handler")));
  EXPECT_EQ(keysInOrder(w), (QStringList{"1", "2", "3"})) << "refused before anything changed";

  QStringList deleted;
  // No new BeginInserts or AddInsert is needed: the refused call kept the pending insert of 8, so
  // this one completes it. The handler receives the key of the replaced row, 2, and 8 takes its
  // place.
  browser->EndInserts(true, 2, [&](const QString& key) { deleted << key; });
  EXPECT_EQ(deleted, QStringList{QStringLiteral("2")});
  EXPECT_EQ(keysInOrder(w), (QStringList{"1", "8", "3"}));
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices());
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->SelectInteger(QStringLiteral("select count(*) from eks.ting where ting_id = 2"), -1), 1)
      << "the window itself deletes nothing in the database";

  // In a table window taking a row out touches only the result.
  w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->setRecNo(0);
  browser->RemoveCurrentObject();
  EXPECT_EQ(keysInOrder(w), (QStringList{"8", "3"}));
  // The handler given to EndInserts belonged to that call alone, so removing object 1 does not
  // reach it.
  EXPECT_EQ(deleted.size(), 1);
}

TEST_F(ViewerBrowserTest, InAListWindowTakingARowOutTakesItOutOfTheList) {
  RecordingList list(ting->TABELL_ID());
  controller->ShowList(&list);
  ASSERT_FALSE(TfrmObjektRedigering::OpenWindows().isEmpty());
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().last();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  ASSERT_NE(w->KeyField(), nullptr);
  ASSERT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  // The list's query has no ordering, so the key is read instead of assumed, and before the
  // removal, since another row is current afterwards.
  const QString key = w->GetCurrentID();
  browserOf(w)->RemoveCurrentObject();
  EXPECT_EQ(list.removed, QStringList{QStringLiteral("%1:%2").arg(ting->TABELL_ID()).arg(key)});
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 2);
}

// The window is opened without a search and without a viewer, so each call meets its own
// precondition.
TEST_F(ViewerBrowserTest, RefusalsBeforeASearchAndWithoutAViewer) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  auto browser = browserOf(w);
  const struct {
    const char* name;
    std::function<void()> call;
    QString error;
  } cases[] = {
      {"next", [&] { browser->NextObject(false); },
       QStringLiteral("Ikke mulig å bla til neste fordi søk ikke er utført.")},
      {"previous", [&] { browser->PreviousObject(false); },
       QStringLiteral("Ikke mulig å bla tilbake til forrige fordi søk ikke er utført.")},
      {"remove", [&] { browser->RemoveCurrentObject(); },
       QStringLiteral("Ikke mulig å fjrene objekt fordi søk ikke er utført.")},
      {"inserts", [&] { browser->EndInserts(true, 0, {}); },
       QStringLiteral("Denne operasjonen kan ikke utføres nå, sannsynligvis fordi det ikke er blitt utført noe søk")},
      {"view", [&] { browser->ViewObject(QStringLiteral("1"), nullptr); },
       QStringLiteral("Søkeskjemaet har ingen objektviser.")},
      {"iterator", [&] { browser->GetIterator(true); }, QStringLiteral("Du må først utføre et søk")},
  };
  // The whole message is compared, so rewording one in the browser means changing it here too.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.name;
  EXPECT_EQ(browser->GetDBServices(), w->GetDBServices());

  // A browser kept after its window has gone refuses instead of reaching into freed memory.
  delete w;
  EXPECT_TRUE(errorOf([&] { browser->NextObject(false); }).startsWith(QStringLiteral("Assertion failure")));
}

TEST_F(ViewerBrowserTest, ShowingTheViewerSwitchesPagesAndBrowsingSearchesTheKeys) {
  // Set before the window is opened, since opening it is what creates lastViewer.
  withViewer = true;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(lastViewer, nullptr);
  auto browser = browserOf(w);
  EXPECT_FALSE(browser->IsViewerVisible()) << "the search page is showing";
  // Showing an object by key works before any search, unlike stepping through the result.
  browser->ViewObject(QStringLiteral("3"), nullptr);
  EXPECT_EQ(lastViewer->shown.value(0), QStringLiteral("3"));
  EXPECT_TRUE(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentWidget()->isAncestorOf(lastViewer));
  EXPECT_TRUE(browser->IsViewerVisible());
  browser->ShowViewer(false);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentWidget(),
            w->findChild<QWidget*>(QStringLiteral("tshTableView")));
  EXPECT_FALSE(browser->IsViewerVisible());
  w->SetVisningsmodus(1);
  EXPECT_TRUE(browser->IsViewerVisible()) << "under the grid the viewer is always in sight";
  // With the viewer under the grid there is no page to leave, so hiding it switches the window
  // back to mode 0.
  browser->ShowViewer(false);
  EXPECT_EQ(w->GetVisningsmodus(), 0);

  // Cleared so that the first entry below comes from the browsing and not from the earlier showing
  // of object 3.
  lastViewer->shown.clear();
  browser->BrowseObjects({QStringLiteral("4"), QStringLiteral("2")});
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  QStringList found = keysInOrder(w);
  // Sorted because the rows need not come in the order the keys were given, 4 then 2. The viewer
  // check below uses the unsorted order, as it concerns the row that actually came first.
  found.sort();
  EXPECT_EQ(found, (QStringList{"2", "4"}));
  ASSERT_FALSE(lastViewer->shown.isEmpty()) << "the first object found is shown";
  EXPECT_EQ(lastViewer->shown.first(), keysInOrder(w).first());
}

}  // namespace
