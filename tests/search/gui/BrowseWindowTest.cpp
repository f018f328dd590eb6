/*
 * Drives the browse window, its searches and its viewer against a live PostgreSQL server and
 * checks both what the user sees and what the server still holds. Windows are opened through the
 * fixture's openThings(), or through a controller's BrowseTable() or ShowList(), and searches run
 * in the background. A test therefore starts a search, runs the event loop with waitUntil() until
 * searchDone() says so, and only then reads the grid, the controls and the key field. What the
 * window tells the user gathers in the fixture's messages list, which a test clears before a phase
 * whose messages it wants to see alone. Widgets are found by object name, so renaming one in the
 * window breaks the tests that look it up.
 */
#include "BrowseWindowFixture.h"
#include "OXA_Application_Imp.h"
#include "db/Query.h"

#include <QtCore/QTimer>
#include <QtWidgets/QScrollArea>

#include <algorithm>

using namespace oxa;
using oxa::test::BrowseWindowTest;
using oxa::test::TestList;
using oxa::test::TestViewer;
using oxa::test::demoModel;
using oxa::test::errorOf;
using oxa::test::waitForQueued;
using oxa::test::waitUntil;

namespace {

// A search the server cannot end on its own: it waits for a lock the test holds as long as this
// lives. So a search that ends was stopped, not waited for.
class HeldLock {
 public:
  // A session-level advisory lock outlives the statement and transaction that took it, so it stays
  // held with no transaction open on m_holder. Both members are initialised before this body runs,
  // which is why the name and the session can be used here.
  HeldLock() { m_holder->executeRaw(QStringLiteral("select pg_advisory_lock(hashtext('%1'))").arg(m_name).toUtf8()); }
  // The lock call stands in the from clause, so the statement blocks before it can give a row.
  // This is the transaction-level form of the same lock: it goes with the search's own
  // transaction, and nothing needs to unlock it.
  QString search() const {
    return QStringLiteral("select t.ting_id from eks.ting t, pg_advisory_xact_lock(hashtext('%1'))").arg(m_name);
  }
  // How many server processes wait for the lock (a search reads on a connection of its own).
  int waiting() const {
    // Pairs the ungranted requests with the granted lock of the same identity that m_holder's
    // server process owns, so locks of other test runs do not count. With two windows searching
    // there are two waiting rows and one granted row, which gives 2.
    return oxa::test::adminValue(
               QStringLiteral("select count(*) from pg_locks w join pg_locks h using (locktype, classid, objid, "
                              "objsubid) where w.locktype = 'advisory' and not w.granted and h.granted and "
                              "h.pid = %1")
                   .arg(m_holder->sessionId()))
        .toInt();
  }

 private:
  // The name is the lock's identity. The constructor and search() hash the same text, and a search
  // built from another text would not wait at all.
  const QString m_name = oxa::test::uniqueName(QStringLiteral("soek"));
  std::unique_ptr<db::Session> m_holder = oxa::test::newSession();
};

// The photo collection's application (id 1) on the given session, with the standard GUI.
void activatePhotoApplication(TOXA_DOAMetaController& photos, db::Session* session) {
  // The properties are filled in first and SetActive(true) comes last, so that the controller
  // finds its session, its operations package and its GUI in place when it starts. The session is
  // borrowed: the callers keep the controller as a local, which goes before the fixture's session
  // does.
  photos.ApplicationID = 1;
  photos.Session = session;
  photos.GenericOperationsPackage = new TOxaOraclePackage(&photos);
  auto* gui = new TOXAStandardGUIController(&photos);
  gui->MetaController = &photos;
  photos.GUIController = gui;
  photos.SetActive(true);
}

TEST_F(BrowseWindowTest, OpensOnItsOwnSessionWithTheTablesSearchForm) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), ting->DISPLAY_NAVN());
  // Whether there is an "Info" page depends on the metadata in the database, so both titles are
  // accepted. A third title would mean a viewer page, although this test never asked for a viewer.
  for (int i = 0; i < w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->count(); ++i)
    EXPECT_TRUE(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(i) == QStringLiteral("Søking") ||
                w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(i) == QStringLiteral("Info"))
        << "no viewer, no viewer page";
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(0), QStringLiteral("Søking"));
  EXPECT_FALSE(w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->isTabVisible(0));
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->tabText(1), QStringLiteral("Søke"));
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());
  EXPECT_TRUE(w->findChild<QCheckBox*>(QStringLiteral("chkUseOuterJoins"))->isChecked());
  EXPECT_NE(rowOfField(w, QStringLiteral("TITTEL")), nullptr);
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices());
  ASSERT_NE(services, nullptr);
  // Two different session objects are not proof enough, so the server's session numbers are
  // compared as well.
  EXPECT_NE(services->GetSession(), session.get()) << "the window searches on a session of its own";
  EXPECT_NE(services->GetSessionID(), session->sessionId());
  // Without this check the comparison below could pass on two blank names. Both sides are put in
  // upper case, so the spelling of the schema name does not matter.
  ASSERT_FALSE(ting->SKJEMA().isEmpty());
  EXPECT_EQ(services->GetCurrentSchema().toUpper(), ting->SKJEMA().toUpper())
      << "the table's schema on the window's session";

  // Without a viewer, a double click on a row says so.
  w->SearchByKeys({QStringLiteral("1")}, false);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  ASSERT_NE(w->KeyField(), nullptr);
  w->ShowFocusedObject();
  // Comparing the whole list also shows that the search before the double click reported nothing.
  EXPECT_EQ(messages, QStringList{QStringLiteral("Ingen enkelt-viewer er tilgjengelig for denne type objekter")});
  // "Assertion failure" is 17 characters long, so only the start of the error is compared and
  // whatever follows it is left open.
  EXPECT_EQ(errorOf([&] { w->SearchByKeys({}, false); }).left(17), QStringLiteral("Assertion failure"))
      << "an empty key list starts no search";
  EXPECT_FALSE(w->IsSearching());
}

// An "Info" text for the things' table, as long as it lives: the window then has an "Info" page.
struct InfoText {
  // The row must be in place before the window opens, so the tests declare this ahead of
  // openThings(). The destructor removes the row by table and application, also when an assertion
  // ends the test early.
  explicit InfoText(int table) : id(table) {
    oxa::test::adminExec(
        QStringLiteral("insert into oxa_metadata.applikasjon_info (objekttype, applikasjon_id, plattform_id, info) "
                       "values (%1, 10, 1, '<html><body><h1>Om tinga</h1></body></html>')")
            .arg(id));
  }
  ~InfoText() {
    oxa::test::adminExec(
        QStringLiteral("delete from oxa_metadata.applikasjon_info where objekttype = %1 and applikasjon_id = 10")
            .arg(id));
  }
  int id;
};

// The page exists from the start but stays empty until it is selected. The visit fills it with one
// TfraApplicationInfo frame, and later visits must reuse that frame.
TEST_F(BrowseWindowTest, TheInfoPageIsMadeOnTheFirstVisit) {
  const InfoText info(ting->TABELL_ID());
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->InfoPage(), nullptr);
  const int index = w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->indexOf(w->InfoPage());
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(index), QStringLiteral("Info"));
  EXPECT_TRUE(w->InfoPage()->findChildren<QWidget*>().isEmpty()) << "nothing read before the first visit";
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(index);
  auto* frame = w->InfoPage()->findChild<TfraApplicationInfo*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->Viewer()->toPlainText().contains(QStringLiteral("Om tinga")));
  // The search page has to be selected in between, since a tab widget does not signal a change
  // when it is given the index it already has.
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(0);
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(index);
  // The count rules out a second frame beside the first, and the pointer check below rules out a
  // new frame in place of the old one.
  EXPECT_EQ(w->InfoPage()->findChildren<TfraApplicationInfo*>().size(), 1);
  EXPECT_EQ(w->InfoPage()->findChild<TfraApplicationInfo*>(), frame);
}

// Goes the way the user does: text in a row of the search form, then the search action, with the
// typed text used as a pattern. "S%" must find the five titles that begin with S and no others.
TEST_F(BrowseWindowTest, TypedTitleFindsTheMatchingRows) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  widgets::PropertyGridRow* title = rowOfField(w, QStringLiteral("TITTEL"));
  ASSERT_NE(title, nullptr);
  title->setText(QStringLiteral("S%"));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  // A fast search may already have opened its result here, so either state is right just after the
  // trigger.
  EXPECT_TRUE(w->IsSearching() || w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->active());
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(w->LastSQL().contains(QStringLiteral(" /*+FIRST_ROWS(25)*/ "))) << w->LastSQL().toStdString();
  QStringList titles = columnTexts(w, QStringLiteral("TITTEL"));
  // The order of the rows is not part of the check, so they are sorted first. QString compares
  // code units, which puts "Sølvskei" after "Sverd" because ø lies beyond the ASCII letters.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Salmebok"), QStringLiteral("Smørform"), QStringLiteral("Spydspiss"),
                                 QStringLiteral("Sverd"), QStringLiteral("Sølvskei")}))
      << w->LastSQL().toStdString() << " / " << [&] {
           QStringList f;
           // Evaluated only if the comparison fails. It then lists the fields the grid really got,
           // which tells a missing column from missing rows.
           for (int i = 0; i < w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->columnCount(); ++i)
             f << w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->columnFieldName(i);
           return f.join(u',').toStdString();
         }();
  ASSERT_NE(w->KeyField(), nullptr);
  EXPECT_EQ(w->KeyField()->fieldName().toUpper(), QStringLiteral("TING_ID"));
  // The footer must agree with the five titles found above.
  EXPECT_EQ(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->footerCount(), 5);
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnExecuteSearch"))->isEnabled())
      << "the controls are usable again";
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());

  // A second search rewrites the constraints.
  w->findChild<QAction*>(QStringLiteral("acClearSearchValues"))->trigger();
  EXPECT_TRUE(title->text().isEmpty());
  rowOfField(w, QStringLiteral("KODE"))->setText(QStringLiteral("R-40%"));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_EQ(columnTexts(w, QStringLiteral("TITTEL")).size(), 5);

  // The picture is kept for a person to look at after the run. The test itself only asks that the
  // window could be drawn.
  QImage shot = w->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  shot.save(QDir(oxa::test::artifactDir()).filePath(QStringLiteral("browse_window_result.png")));
}

// Follows one window through a search that is stopped and then a normal one. While the first runs,
// only the stop command may be enabled. Afterwards the controls must be back, the failure reported
// once, and the next search must work as if nothing had happened.
TEST_F(BrowseWindowTest, StopBreaksALongSearchAndTheWindowStaysUsable) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  w->SearchInSubquery(QStringLiteral("select t.ting_id from eks.ting t, pg_sleep(30)"), false);
  // SearchInSubquery() returns while the statement is still running, so the state during a search
  // can be checked from here on without a wait.
  ASSERT_TRUE(w->IsSearching());
  EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnTerminateQuery"))->isEnabled());
  EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("btnExecuteSearch"))->isEnabled())
      << "only the stop command is usable";
  EXPECT_FALSE(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->isEnabled());
  EXPECT_FALSE(w->findChild<oxa::widgets::PropertyGrid*>(QStringLiteral("dxInspector1"))->isEnabled());
  // A direct call gives the refusal back as an error, which errorOf() turns into text. When the
  // action is triggered instead, the same sentence ends up in messages, as the test with the
  // shared session shows.
  EXPECT_EQ(errorOf([&] { w->ExecuteSearch(); }),
            QStringLiteral("Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk."));
  // At once, so that the stop may reach the server before the statement does.
  w->findChild<QToolButton*>(QStringLiteral("btnTerminateQuery"))->click();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 10000));
  // The statement was broken, not waited for: one that ended would have been no failure.
  ASSERT_EQ(messages.size(), 1) << "the stopped search is reported as a failure";
  // In the program's words, the server's own text after them.
  EXPECT_EQ(messages[0],
            QStringLiteral("Spørringen ble avbrutt av brukeren.\n\ncanceling statement due to user request"));
  const int pid = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices())->GetSessionID();
  EXPECT_EQ(oxa::test::firstColumn(*session, QStringLiteral("select count(*) from pg_stat_activity where pid = %1 "
                                                            "and state = 'active' and query like '%%pg_sleep%%'")
                                                 .arg(pid)),
            QStringList{QStringLiteral("0")})
      << "the statement no longer runs on the server";
  // A broken search leaves no open result, and so there is no key field to point to.
  EXPECT_EQ(w->KeyField(), nullptr);
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnExecuteSearch"))->isEnabled());
  EXPECT_TRUE(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->isEnabled());

  // The report of the stopped search is removed first, so that the emptiness check below speaks
  // for the new search alone.
  messages.clear();
  rowOfField(w, QStringLiteral("TITTEL"))->setText(QStringLiteral("Sverd"));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(columnTexts(w, QStringLiteral("TITTEL")), QStringList{QStringLiteral("Sverd")});
}

// Closes the window twice under a search that cannot finish by itself: once straight after the
// start, and once when the statement is known to wait on the server. In both cases the window must
// stop the statement and then free itself.
TEST_F(BrowseWindowTest, ClosingDuringASearchStopsItFirst) {
  HeldLock lock;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  // After close() the window may be deleted at some later turn of the event loop, so w must not be
  // relied on. The QPointer becomes null when that happens and can be asked at any time.
  QPointer<TfrmObjektRedigering> guard(w);
  w->SearchInSubquery(lock.search(), false);
  ASSERT_TRUE(w->IsSearching());
  // At once, so that the stop may reach the server before the statement does.
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->isVisible());
  // The window leaves the list of open windows at once, although the object itself may live on
  // until its search has ended.
  EXPECT_TRUE(TfrmObjektRedigering::OpenWindows().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return guard.isNull(); })) << "the window frees itself: the statement was stopped";
  // The test still holds the lock here, so the statement cannot have got through it. No waiter
  // means that it was broken off.
  EXPECT_EQ(lock.waiting(), 0);
  ASSERT_TRUE(waitForQueued());  // what the ended search left queued has come
  EXPECT_TRUE(messages.isEmpty()) << "no message about a search the user closed: "
                                  << messages.join(u'\n').toStdString();

  // Closing a little later, while the statement waits on the server.
  TfrmObjektRedigering* w2 = openThings();
  ASSERT_NE(w2, nullptr);
  QPointer<TfrmObjektRedigering> guard2(w2);
  w2->SearchInSubquery(lock.search(), false);
  // One waiter proves that the statement has reached the server, which the first half of the test
  // left open on purpose.
  ASSERT_TRUE(waitUntil([&] { return lock.waiting() == 1; }));
  EXPECT_TRUE(w2->close());
  ASSERT_TRUE(waitUntil([&] { return guard2.isNull(); }));
  EXPECT_EQ(lock.waiting(), 0);
}

// Here the window is deleted outright, without close() and without a turn of the event loop before
// the check. The destructor must therefore have stopped the statement by the time it returns.
TEST_F(BrowseWindowTest, DeletingAWindowDuringASearchDoesNotWaitForTheStatement) {
  HeldLock lock;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  w->SearchInSubquery(lock.search(), false);
  ASSERT_TRUE(waitUntil([&] { return lock.waiting() == 1; }));
  delete w;  // as when the application goes; waiting for the statement would wait for ever
  EXPECT_EQ(lock.waiting(), 0);
  // Lets events that the search had queued be handled, so that one still aimed at the deleted
  // window would show itself here.
  EXPECT_TRUE(waitForQueued());
  EXPECT_TRUE(TfrmObjektRedigering::OpenWindows().isEmpty());
}

// The owner row takes a name that has to be found among the owners before there is a condition to
// search with. A name that is not found must end the attempt with one message that quotes it, and
// leave the window ready for the next search.
TEST_F(BrowseWindowTest, AnUnknownLookupValueEndsTheSearchBeforeItStarts) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  // Group mode makes the grid load all its records, as the next check shows. It is switched on
  // here to see that even a search that fails before it starts switches it off again.
  w->findChild<QToolButton*>(QStringLiteral("btnGroupMode"))->setChecked(true);
  EXPECT_TRUE(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->loadAllRecords());
  widgets::PropertyGridRow* owner = rowOfField(w, QStringLiteral("EIER_ID"));
  ASSERT_NE(owner, nullptr);
  owner->setText(QStringLiteral("Ingen slik eigar"));
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  // There is nothing to wait for, since the refusal comes before a statement is sent.
  EXPECT_FALSE(w->IsSearching());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains(QStringLiteral("Ingen slik eigar"))) << messages.first().toStdString();
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnExecuteSearch"))->isEnabled());
  EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("btnGroupMode"))->isChecked())
      << "every search leaves group mode";
  EXPECT_FALSE(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->loadAllRecords());

  messages.clear();
  // An empty row sets no condition, so the same window can search again and find rows.
  owner->setText(QString());
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount() > 0, true);
}

// Three windows on two sessions: the first and the third share one, the second has its own.
// Windows on different sessions may search together, while the sharing window is refused for as
// long as the first one is busy.
TEST_F(BrowseWindowTest, WindowsOnTheirOwnSessionsSearchAtTheSameTimeAndSharedOnesWait) {
  TfrmObjektRedigering* first = openThings();
  TfrmObjektRedigering* second = openThings();
  ASSERT_TRUE(first && second);
  // A caller that passes its services makes the window share its session.
  auto args = std::make_shared<TOxaBrowseTableArguments>(ting, first->GetDBServices());
  controller->BrowseTable(args);
  TfrmObjektRedigering* sharing = TfrmObjektRedigering::OpenWindows().last();
  // The newest window stands last in the list. If BrowseTable() had opened none, last() would be
  // the second window and the checks below would be about the wrong one.
  ASSERT_NE(sharing, second);
  EXPECT_EQ(sharing->GetDBServices(), first->GetDBServices());
  // This window did not come from openThings(), so the test ticks its columns itself before it
  // searches.
  tickAllColumns(sharing);

  HeldLock lock;
  const QString slow = lock.search();
  first->SearchInSubquery(slow, false);
  second->SearchInSubquery(slow, false);
  EXPECT_TRUE(first->IsSearching());
  EXPECT_TRUE(second->IsSearching()) << "a window on a session of its own searches at the same time";
  // The sharing window is not searching itself, yet it is refused, because the first window's
  // search occupies their common session.
  sharing->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  EXPECT_FALSE(sharing->IsSearching());
  EXPECT_EQ(messages, QStringList{QStringLiteral(
                          "Du må vente til forrige søk har gjort seg ferdig før du kan starte et nytt søk.")});

  // Stopped once both statements wait on the server.
  ASSERT_TRUE(waitUntil([&] { return lock.waiting() == 2; }));
  first->TerminateQuery();
  second->TerminateQuery();
  // The first window's search must have ended before the sharing window can use the session.
  ASSERT_TRUE(waitUntil([&] { return searchDone(first) && searchDone(second); }, 10000));
  // Clears the refusal and the reports of the two stopped searches, so that the next check sees
  // the last search alone.
  messages.clear();
  sharing->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(sharing); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_GT(sharing->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 0);
}

// The text is valid SQL that fails on the server, so the error comes back through the background
// search and not from the call itself. Afterwards the window must be in the same usable state as
// after a stop.
TEST_F(BrowseWindowTest, AFailedOpenIsReportedAndLeavesNoKeyField) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  w->SearchInSubquery(QStringLiteral("select 1/0"), false);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.first().contains(QStringLiteral("division"), Qt::CaseInsensitive))
      << messages.first().toStdString();
  EXPECT_EQ(w->KeyField(), nullptr);
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acTerminateQuery"))->isEnabled());
  EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("btnExecuteSearch"))->isEnabled());
}

// Covers the way from grid to viewer and back: the opening row, the delayed update when the focus
// moves, the immediate one on a double click, and the steps the viewer takes through the window's
// browser.
TEST_F(BrowseWindowTest, TheFocusedRowReachesTheViewerAfterTheDelayAndTheBrowserSteps) {
  withViewer = true;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(lastViewer, nullptr);
  TestViewer* viewer = lastViewer;
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))
                ->indexOf(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))),
            1);
  EXPECT_EQ(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))->widget(), viewer)
      << "the viewer's page scrolls";
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(1), ting->OBJEKTVISER_FLAPP_TITTEL());
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentWidget(),
            w->findChild<QWidget*>(QStringLiteral("tshTableView")));
  ASSERT_NE(viewer->browser, nullptr) << "the viewer got the window's browser";

  // The second argument asks for the viewer to be shown first. That is why page 1 is current
  // below, while the tests that pass false stay with the grid.
  w->SearchByKeys({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}, true);
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  ASSERT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  ASSERT_FALSE(viewer->shown.isEmpty()) << "show first opens the viewer on the first row";
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 1);
  // Forgets the object shown at the opening, so that what appears from here on comes from the
  // moves below.
  viewer->shown.clear();

  // Record numbers need not follow the order on the screen, so the moves go through this list.
  // Indexes 1 and 2 exist because the result was checked to hold three rows.
  const QList<int> order = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->recordsInViewOrder(false);
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->setFocusedRecord(order[1]);
  // The second move comes before the event loop has run, so it falls within the delay of the
  // first. Only order[2] may reach the viewer.
  w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->setFocusedRecord(order[2]);
  EXPECT_TRUE(viewer->shown.isEmpty()) << "not before the delay";
  ASSERT_TRUE(waitUntil([&] { return !viewer->shown.isEmpty(); }));
  // A timer that still ran would bring a second update after the one just seen.
  EXPECT_FALSE(w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"))->isActive()) << "no other update is due";
  const int keyColumn =
      w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->findColumnByField(QStringLiteral("TING_ID"));
  ASSERT_GE(keyColumn, 0);
  EXPECT_EQ(viewer->shown,
            QStringList{w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->cellText(keyColumn, order[2])})
      << "one update for quick moves";

  // A double click shows the focused row's object.
  viewer->shown.clear();
  // The signal is sent by hand, with no mouse event behind it. The viewer must have the object
  // when the call returns, without the delay that a move of the focus has.
  Q_EMIT w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))
      ->view()
      ->doubleClicked(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view()->currentIndex());
  EXPECT_EQ(viewer->shown,
            QStringList{w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->cellText(keyColumn, order[2])});

  // The focus is on order[2], the last of three rows. Next fails, previous goes to order[1] and
  // then to order[0], and a third previous fails and leaves the focus where it is.
  EXPECT_FALSE(viewer->NextObject()) << "the last row has no next";
  EXPECT_TRUE(viewer->PreviousObject());
  EXPECT_EQ(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->focusedRecord(), order[1]);
  EXPECT_TRUE(viewer->PreviousObject());
  EXPECT_FALSE(viewer->PreviousObject());
  EXPECT_EQ(w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->focusedRecord(), order[0]);

  // F6 switches between the search page and the viewer.
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(0);
  w->findChild<QAction*>(QStringLiteral("acSwitchViews"))->trigger();
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 1);
  w->findChild<QAction*>(QStringLiteral("acSwitchViews"))->trigger();
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 0);
}

// The viewer has a say when the window closes. While it refuses, close() returns false and the
// window stays in the list with its viewer attached. Once it agrees, the window closes and frees
// itself.
TEST_F(BrowseWindowTest, AViewerMayKeepTheWindowOpen) {
  withViewer = true;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  lastViewer->keepOpen = true;
  EXPECT_FALSE(w->close());
  EXPECT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  EXPECT_EQ(w->GetViewer(), lastViewer);
  lastViewer->keepOpen = false;
  QPointer<TfrmObjektRedigering> guard(w);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

// The viewer is asked before it is shown and before it is left, and a refusal puts the tab widget
// back on the page it came from. The test goes through both directions, first refused and then
// allowed.
TEST_F(BrowseWindowTest, TheViewerIsAskedWhenTheUserChangesPages) {
  withViewer = true;
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  TestViewer* viewer = lastViewer;
  EXPECT_TRUE(viewer->asked.isEmpty()) << "the window's own page changes ask nothing";
  viewer->refuse = true;
  // The index is set from code, but the window treats it as a change by the user and asks the
  // viewer. On a refusal the index must be back at 0 when the call returns.
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(1);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 0)
      << "the viewer refused to be shown";
  EXPECT_EQ(viewer->asked, QStringList{QStringLiteral("activating")});
  viewer->refuse = false;
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(1);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 1);
  viewer->refuse = true;
  w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->setCurrentIndex(0);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 1)
      << "the viewer refused to be left";
  // The list of questions has grown through the earlier changes, so only its last entry is
  // compared here.
  EXPECT_EQ(viewer->asked.last(), QStringLiteral("deactivating"));
  viewer->refuse = false;
  w->findChild<QAction*>(QStringLiteral("acSwitchViews"))->trigger();
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->currentIndex(), 0);

  // Moving the viewer under the grid while the search page shows asks it too; a refusal is silent.
  viewer->refuse = true;
  messages.clear();
  w->findChild<QAction*>(QStringLiteral("acVisningsmodus"))->trigger();
  // A refused change must leave no trace: the mode is still 0, the action is unchecked, and the
  // viewer is still on its own page.
  EXPECT_EQ(w->GetVisningsmodus(), 0);
  EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("acVisningsmodus"))->isChecked());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))
                ->indexOf(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))),
            1);
  EXPECT_EQ(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))->widget(), viewer)
      << "the viewer's page scrolls";
}

// The colour of the value cell tells the user which rows open a list: plain text such as the title
// has one background, a row with a lookup such as the owner another. Column 1 is the value column.
TEST_F(BrowseWindowTest, SearchFormValueCellsShowWhereAListOpens) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  widgets::PropertyGridRow* title = rowOfField(w, QStringLiteral("TITTEL"));
  widgets::PropertyGridRow* owner = rowOfField(w, QStringLiteral("EIER_ID"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(title->item()->background(1).color(), QColor(0xDD, 0xDD, 0xDD));
  EXPECT_EQ(owner->item()->background(1).color(), QColor(0xF0, 0xF0, 0xDC));
}

TEST_F(BrowseWindowTest, DisplayModeMovesTheViewerUnderTheGrid) {
  // The viewer's own 300 and a bar, while the grid keeps a third of the side (at least 50).
  const auto viewerHeight = [](int side) { return std::max(std::min(300 + 32, side - std::max(50, side / 3)), 50); };
  // The viewer and the "Info" text must both be arranged before the window opens. The "Info" page
  // is needed at the end, to see that it survives the viewer's return.
  withViewer = true;
  const InfoText info(ting->TABELL_ID());
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  w->resize(900, 700);
  ASSERT_TRUE(waitUntil([&] { return w->size() == QSize(900, 700); }));
  // The new size alone is not enough. The layout inside the window is worked out by queued events,
  // and the height of the right side is read only after those have run.
  ASSERT_TRUE(waitForQueued());  // the layout it asked for
  const int right = w->findChild<QWidget*>(QStringLiteral("pnlRightSide"))->height();
  ASSERT_GT(right, 100);
  w->findChild<QAction*>(QStringLiteral("acVisningsmodus"))->trigger();
  EXPECT_EQ(w->GetVisningsmodus(), 1);
  // By the rule above, a side of 600 leaves 600 - 200 = 400, so the viewer gets its full 332. A
  // side of 240 leaves 240 - 80 = 160, and the viewer gets 160. A side of 60 would leave 10, which
  // is raised to 50.
  EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("pnlViewer"))->maximumHeight(), viewerHeight(right))
      << "the viewer's own height and a bar, but not all of the right side";
  // An index of -1 means that the page is no longer among the tabs, so the viewer is not left in
  // two places.
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))
                ->indexOf(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))),
            -1);
  EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("pnlViewer"))->isAncestorOf(lastViewer));
  EXPECT_EQ(w->findChild<QScrollArea*>(QStringLiteral("scrViewer"))->widget(), lastViewer)
      << "a viewer taller than its room scrolls";
  EXPECT_GE(w->findChild<QWidget*>(QStringLiteral("pnlViewer"))->height(), 50);
  // A window made smaller squeezes the viewer; made large again, the viewer gets its height back.
  QWidget* rightSide = w->findChild<QWidget*>(QStringLiteral("pnlRightSide"));
  QWidget* panel = w->findChild<QWidget*>(QStringLiteral("pnlViewer"));
  w->resize(900, 330);
  ASSERT_TRUE(waitUntil([&] { return rightSide->height() < right; }));
  EXPECT_EQ(panel->maximumHeight(), viewerHeight(rightSide->height()));
  const int squeezed = panel->maximumHeight();
  // Makes sure the smaller window really limited the viewer. Had it stayed at 332, growing again
  // below would prove nothing.
  EXPECT_LT(squeezed, 300 + 32);
  // Kept as the mark for the next wait, which must see the right side grow beyond this height.
  const int smallRight = rightSide->height();
  w->resize(900, 700);
  ASSERT_TRUE(waitUntil([&] { return rightSide->height() > smallRight; }));
  EXPECT_EQ(panel->maximumHeight(), viewerHeight(rightSide->height()));
  EXPECT_GT(panel->maximumHeight(), squeezed);
  w->findChild<QAction*>(QStringLiteral("acVisningsmodus"))->trigger();
  EXPECT_EQ(w->GetVisningsmodus(), 0);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))
                ->indexOf(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))),
            1)
      << "back right after the search page";
  EXPECT_EQ(w->findChild<QScrollArea*>(QStringLiteral("scrViewerPage"))->widget(), lastViewer);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->tabText(1), ting->OBJEKTVISER_FLAPP_TITTEL());
  // The viewer page comes back at index 1, in front of "Info". That page must have moved along
  // with its title and not been replaced.
  ASSERT_NE(w->InfoPage(), nullptr);
  EXPECT_EQ(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))
                ->tabText(w->findChild<QTabWidget*>(QStringLiteral("PageControl2"))->indexOf(w->InfoPage())),
            QStringLiteral("Info"));
  // With the viewer back on its page, the panel under the grid must take no room.
  EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("pnlViewer"))->height(), 0);
}

TEST_F(BrowseWindowTest, HintKeyListAndBrowseRules) {
  // The hint goes straight after the leading SELECT with a blank on each side. The blank that was
  // already there stays, which is why two stand before the a. A statement that begins with WITH is
  // returned unchanged.
  EXPECT_EQ(TfrmObjektRedigering::AddFirstRowsHint(QStringLiteral("SELECT a FROM b")),
            QStringLiteral("SELECT /*+FIRST_ROWS(25)*/  a FROM b"));
  EXPECT_EQ(TfrmObjektRedigering::AddFirstRowsHint(QStringLiteral("with x as (select 1) select * from x")),
            QStringLiteral("with x as (select 1) select * from x"));
  // The keys come out in reverse order, the last one given first.
  EXPECT_EQ(TfrmObjektRedigering::KeyListText({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}),
            QStringLiteral("(3,2,1)"));

  // A list without a single table of its own is refused before a window is made, which the empty
  // window list below confirms.
  TestList mixed(0, 0, QString());
  EXPECT_EQ(errorOf([&] { controller->ShowList(&mixed); }), QStringLiteral("Heterogene lister er ikke støttet ennå"));
  EXPECT_TRUE(TfrmObjektRedigering::OpenWindows().isEmpty());

  // A list with a query opens a window under the list's name and starts a search by itself, with
  // no action triggered.
  TestList weapons(ting->TABELL_ID(), 1, QStringLiteral("select ting_id from eks.ting where kode like 'V-%'"));
  controller->ShowList(&weapons);
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Mine våpen"));
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3)
      << "the list's opening search";
  tickAllColumns(w);
  w->findChild<QComboBox*>(QStringLiteral("cboSearchLayout"))
      ->setCurrentIndex(0);  // the default set-up fills in a title
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  QStringList titles = columnTexts(w, QStringLiteral("TITTEL"));
  titles.sort();
  // With the form left without conditions, the user's own search still finds just the three
  // members of the list. "Øks" sorts last because Ø lies beyond the ASCII letters.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Spydspiss"), QStringLiteral("Sverd"), QStringLiteral("Øks")}));

  // A text of nothing but blanks counts as empty. The error comes after the window has been
  // opened, so there are two windows afterwards.
  TestList blank(ting->TABELL_ID(), 2, QStringLiteral("   "));
  EXPECT_EQ(errorOf([&] { controller->ShowList(&blank); }),
            QStringLiteral("Lista skulle vært definert via en XML query, men var tom."));
  EXPECT_EQ(TfrmObjektRedigering::OpenWindows().size(), 2) << "the window stays open without a result";
}

TEST_F(BrowseWindowTest, ASavedListWhoseSqlCallsAWritingRoutineFindsItsRowsAndWritesNothing) {
  // A routine that logs each row it is asked about, and carries on when it may not.
  const QString log = oxa::test::uniqueName(QStringLiteral("t_list_log"));
  const QString routine = log + QStringLiteral("_f");
  // The inner block catches the failed insert, and its exception clause undoes just that part. In
  // a read-only transaction the routine therefore still returns true: the row is found and the log
  // stays empty.
  oxa::test::adminExec(
      QStringLiteral("create table public.%1 (id integer); grant all on public.%1 to public;"
                     "create function public.%2(i integer) returns boolean language plpgsql as $$"
                     " begin begin insert into public.%1 values (i); exception when others then null; end;"
                     " return true; end $$")
          .arg(log, routine));
  // Runs when the test leaves, also through a failed assertion. The function is dropped before the
  // table it writes to.
  struct Cleanup {
    QString log, routine;
    ~Cleanup() {
      oxa::test::adminExec(QStringLiteral("drop function public.%1; drop table public.%2").arg(routine, log));
    }
  } cleanup{log, routine};
  // Counts on a fresh session, which sees committed rows only. That is why session commits before
  // each count.
  auto logged = [&] {
    auto observer = oxa::test::newSession();
    db::Query q(observer.get());
    q.setSql(QStringLiteral("select count(*) from public.%1").arg(log));
    q.execute();
    return q.fieldAsInteger(0);
  };

  TestList logging(
      ting->TABELL_ID(), 1,
      QStringLiteral("select ting_id from eks.ting where kode like 'V-%' and public.%1(ting_id)").arg(routine));
  controller->ShowList(&logging);
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3)
      << "the list's rows are found";
  // If the search had written something on this session without committing it, the commit would
  // make it visible to the count below.
  session->commit();
  EXPECT_EQ(logged(), 0) << "the search wrote nothing";
  EXPECT_FALSE(session->inTransaction());

  // Called as a routine that may write, outside a search, it writes.
  db::Query q(session.get());
  // The counter-check: the same routine, allowed to write, logs the one row it is called with.
  // Without it, a routine that never logged would pass the check for zero above.
  q.setSql(QStringLiteral("select public.%1(1)").arg(routine));
  q.setMayWrite(true);
  q.execute();
  session->commit();
  EXPECT_EQ(logged(), 1);
}

// Opens a result far larger than what is read at first, and asks the server what that costs while
// the window is open and after it has gone.
TEST_F(BrowseWindowTest, AResultOfTheMillionCardsHoldsOnlyAReadOnlyTransactionUntilItsWindowCloses) {
  // The window's sessions are known to the server by the module name they inherit.
  const QString app = oxa::test::uniqueName(QStringLiteral("oxa_kort"));
  // Must be set before the window opens, since its sessions take the name over when they are made.
  session->setModuleName(app);
  // Counts the server processes that carry the test's name and meet the given condition on a. The
  // count is read on a session made for it, so asking does not disturb the sessions being watched.
  auto serverCount = [&](const QString& where) {
    auto observer = oxa::test::newSession();
    db::Query q(observer.get());
    q.setSql(QStringLiteral("select count(*) from pg_stat_activity a where a.application_name = '%1' and %2")
                 .arg(app, where));
    q.execute();
    return q.fieldAsInteger(0);
  };
  // Two kinds of lock are left out: the one a transaction holds on its own virtual id, and
  // AccessShareLock, which plain reading takes. What remains would mean more than a read.
  const QString locksHeld = QStringLiteral(
      "exists (select 1 from pg_locks l where l.pid = a.pid and l.locktype <> 'virtualxid' and l.mode <> 'AccessShareLock')");
  // The photo collection's application holds the cards.
  TOXA_DOAMetaController photos;
  activatePhotoApplication(photos, session.get());
  // Locals go in reverse order, so this deletes the windows while photos, declared before it,
  // still exists. It matters most when an assertion ends the test with a window open.
  struct WindowsFirst {
    ~WindowsFirst() {
      for (TfrmObjektRedigering* w : TfrmObjektRedigering::OpenWindows()) delete w;
    }
  } windowsFirst;
  TOxaMetaData_Table* cards = photos.GetMetaData()->FindTableByID(105);
  ASSERT_NE(cards, nullptr);
  TestList all(cards->TABELL_ID(), 1, QStringLiteral("select fotokort_id from foto.fotokort"));
  photos.ShowList(&all);
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 60000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->active());
  EXPECT_FALSE(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->allFetched())
      << "only the first rows are read";
  EXPECT_LT(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 1000);

  // One session holds the open transaction that the rest of the rows will be read from. The
  // window's own session is a different one, and the check further down finds it with no
  // transaction block open.
  EXPECT_EQ(serverCount(QStringLiteral("a.state = 'idle in transaction'")), 1) << "the result's read-only transaction";
  EXPECT_EQ(serverCount(QStringLiteral("a.backend_xid is not null")), 0) << "nothing writes";
  EXPECT_EQ(serverCount(locksHeld), 0) << "nothing but read locks";
  auto services = std::dynamic_pointer_cast<IOxaOracleDOADBServices>(w->GetDBServices());
  ASSERT_NE(services, nullptr);
  EXPECT_FALSE(services->GetSession()->transactionBlockOpen()) << "the window's session itself is idle";
  w->close();
  QApplication::processEvents();
  // A closed window may free itself later than this point. The list is searched by pointer value
  // alone, so the test does not touch w unless it is still there to be deleted.
  if (TfrmObjektRedigering::OpenWindows().contains(w)) delete w;
  EXPECT_EQ(serverCount(QStringLiteral("a.state <> 'idle'")), 0) << "every session is idle once the window is gone";
  EXPECT_EQ(serverCount(locksHeld), 0);
}

TEST_F(BrowseWindowTest, AStaticListShowsItsMembersAndItsSearchCombinesThemWithTheForm) {
  // Takes the number from the process id, so that runs at the same time seldom meet on one list.
  // It lies between 500000 and 899999: process 412345 gives 500000 + 12345 = 512345.
  const int listID = 500000 + int(QCoreApplication::applicationPid() % 400000);
  oxa::test::adminExec(
      QStringLiteral("insert into lister.lister__liste (liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id) "
                     "values (%1, 11, 'Testliste', 'REGISTRATOR', 1, 1, %2)")
          .arg(listID)
          .arg(ting->TABELL_ID()));
  // Declared before the members are added and before the first assertion, so the list is removed
  // however the test ends.
  struct Cleanup {
    int id;
    ~Cleanup() { oxa::test::adminExec(QStringLiteral("delete from lister.lister__liste where liste_id = %1").arg(id)); }
  } cleanup{listID};
  for (int thing : {1, 2, 15})
    oxa::test::adminExec(
        QStringLiteral("insert into lister.lister__listedata (liste_id, tabell_id, objekt_id) values (%1, %2, %3)")
            .arg(listID)
            .arg(ting->TABELL_ID())
            .arg(thing));
  // Gives nothing to search with but the list's number and its table: the query texts are empty
  // and there is no iterator. The window must therefore find the members from the stored list
  // itself.
  class StaticList final : public IOxaDBList {
   public:
    StaticList(int id, int tableID) : m_id(id), m_tableID(tableID) {}
    QString GetComment() override { return {}; }
    int GetListID() override { return m_id; }
    QString GetName() override { return QStringLiteral("Testliste"); }
    QString GetQueryText() override { return {}; }
    int GetTableID() override { return m_tableID; }
    quint8 GetListKind() override { return 0; }
    bool IsWritable() override { return true; }
    std::shared_ptr<IOxaTableObjectIterator> GetIterator() override { return nullptr; }
    QString GetObjectIDsSQLQuery() override { return {}; }
    void SetQueryText(const QString&) override {}
    void RemoveObjects(int, const QStringList&) override {}
    void AddObjects(int, const QStringList&, QStringList*) override {}

   private:
    int m_id, m_tableID;
  } list(listID, ting->TABELL_ID());

  controller->ShowList(&list);
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  tickAllColumns(w);
  rowOfField(w, QStringLiteral("TITTEL"))->setText(QStringLiteral("S%"));  // the opening search ignores the form
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // The three things stored in the list are shown although "S%" stands in the form.
  EXPECT_EQ(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 3);
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  QStringList titles = columnTexts(w, QStringLiteral("TITTEL"));
  titles.sort();
  // Now the list and the form both apply: of the three members, the two whose titles begin with S
  // are left.
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Spydspiss"), QStringLiteral("Sverd")})) << w->LastSQL().toStdString();
}

// One call, BrowseTable(), has three outcomes by kind of table: a link table opens nothing, a
// reference table goes to the registered handler, and an ordinary table such as the photo cards
// opens a browse window.
TEST_F(BrowseWindowTest, TheTablesKindDecidesWhichWindowOpens) {
  // The photo application: photo cards, reference tables and a link table without a key.
  TOXA_DOAMetaController photos;
  activatePhotoApplication(photos, session.get());
  // A lambda that returns a value cannot use ASSERT, which leaves with a plain return. It records
  // the failure with EXPECT, and the ASSERT_TRUE after the three calls stops the test before a
  // null table is used.
  auto table = [&](int id) {
    TOxaMetaData_Table* t = photos.GetMetaData()->FindTableByID(id);
    EXPECT_NE(t, nullptr) << id;
    return t;
  };
  TOxaMetaData_Table* link = table(106);
  TOxaMetaData_Table* technique = table(103);
  TOxaMetaData_Table* cards = table(105);
  ASSERT_TRUE(link && technique && cards);
  ASSERT_EQ(link->GetTableType(), 2);
  ASSERT_EQ(technique->GetTableType(), 1);

  photos.BrowseTable(std::make_shared<TOxaBrowseTableArguments>(link, nullptr));
  EXPECT_TRUE(TfrmObjektRedigering::OpenWindows().isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << "nothing opens and nothing is said";

  QList<int> editedTables;
  // The request was made without services, so the non-null ones seen here were added on the way to
  // the handler.
  SetReferenceTableBrowse([&](TOXA_MetaController* c, const std::shared_ptr<IOxaBrowseTableArguments>& args) {
    EXPECT_EQ(c, &photos);
    ASSERT_NE(args->GetDBServices(), nullptr) << "the meta controller gave the request a session";
    editedTables << args->GetTable()->TABELL_ID();
  });
  photos.BrowseTable(std::make_shared<TOxaBrowseTableArguments>(technique, nullptr));
  // The handler refers to locals of this test and would otherwise stay registered after they are
  // gone, so it is taken out as soon as the call has been made.
  SetReferenceTableBrowse({});
  EXPECT_EQ(editedTables, QList<int>{103});
  EXPECT_TRUE(TfrmObjektRedigering::OpenWindows().isEmpty());

  auto args = std::make_shared<TOxaBrowseTableArguments>(cards, nullptr);
  // The call writes its result back into args, which is how a caller gets hold of the browser of
  // the window it caused to open.
  photos.BrowseTable(args);
  ASSERT_EQ(TfrmObjektRedigering::OpenWindows().size(), 1);
  TfrmObjektRedigering* w = TfrmObjektRedigering::OpenWindows().first();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Fotokort"));
  EXPECT_EQ(args->GetBrowser(), w->GetBrowser()) << "the caller reaches the window's browser";
  EXPECT_EQ(args->GetBrowser()->GetDBServices(), w->GetDBServices());
  tickAllColumns(w);
  w->findChild<QAction*>(QStringLiteral("acExecuteSearch"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return searchDone(w); }, 20000));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_GT(w->findChild<oxa::db::DataSet*>(QStringLiteral("OracleDataSet1"))->recordCount(), 0);
  ASSERT_NE(w->KeyField(), nullptr);
  EXPECT_EQ(w->KeyField()->fieldName().toUpper(), QStringLiteral("FOTOKORT_ID"));
  // The window must go before photos, the controller it was opened from, which is destroyed at the
  // end of the test.
  delete w;
}

// Numbers 201 to 204 are known once the cursors have been loaded. 205 has no cursor before or
// after that, so the lookup gives an empty optional and OxaCursorOrDefault() falls back to the
// arrow.
TEST_F(BrowseWindowTest, DragCursorsAreRegisteredWithTheirHotSpotTopLeft) {
  EXPECT_FALSE(OxaScreenCursor(205).has_value());
  InitOXA_CursorsLoad();
  for (int number : {201, 202, 203, 204}) {
    auto cursor = OxaScreenCursor(number);
    ASSERT_TRUE(cursor.has_value()) << number;
    EXPECT_EQ(cursor->hotSpot(), QPoint(0, 0));
    EXPECT_EQ(cursor->bitmap().size(), QSize(32, 32));
  }
  EXPECT_EQ(OxaCursorOrDefault(205).shape(), Qt::ArrowCursor);
}

}  // namespace

namespace {

// Moves and size changes that follow closely on each other count as one run: the shell hears "inn"
// at the first change and "ut" when the window's timer finds that no more have come.
TEST_F(BrowseWindowTest, MovingAndSizingTellTheShellWhenARunBeginsAndEnds) {
  TfrmObjektRedigering* w = openThings();
  ASSERT_NE(w, nullptr);
  // Without a shell nothing is told and nothing fails.
  w->resize(w->width() + 10, w->height());
  QCoreApplication::processEvents();

  oxa::test::SizeMoveListener listener(w);
  // A reference to the listener's own list, so clearing it below clears what the listener has
  // recorded.
  QStringList& heard = listener.heard;
  // Until the run above has ended: the window's timer for it no longer runs.
  ASSERT_TRUE(waitUntil([&] {
    // Only timers that belong directly to the window are looked at, and among them only
    // single-shot ones. A repeating timer may be active without keeping this wait from ending.
    const auto timers = w->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    return std::none_of(timers.begin(), timers.end(),
                        [](const QTimer* t) { return t->isActive() && t->isSingleShot(); });
  }));
  heard.clear();
  // Three changes in a row with no wait between them, so they fall into one run. Each really
  // alters the size or the position, since Qt sends no event for a value that stays the same.
  w->resize(w->width() + 20, w->height() + 20);
  w->move(w->x() + 5, w->y() + 5);
  w->resize(w->width() + 20, w->height());
  EXPECT_EQ(heard, QStringList{QStringLiteral("inn")}) << "one run, begun once";
  // The end is told by a timer, so the event loop has to run before the second word can arrive.
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (QStringList{QStringLiteral("inn"), QStringLiteral("ut")}));
}

}  // namespace
