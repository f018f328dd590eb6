// The common basic viewer against the demo database: the save question's answers and a failing
// save, commit and rollback, refresh, new objects and the cached modified test.
#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "Fra_CommonBasicObjectViewer.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

using namespace oxa;
using namespace oxa::test;

namespace {

// A viewer of things: one data set on eks.ting, saved only through the viewer's commands.
class ThingViewer : public TOxaCommonBasicObjectViewer {
 public:
  explicit ThingViewer(QWidget* parent = nullptr) : TOxaCommonBasicObjectViewer(parent, QStringLiteral("ThingViewer")) {
    data = new db::DataSet(this);
    data->setSql(QStringLiteral("select ting_id, tittel, aar from eks.ting where ting_id = :id"));
    data->declareVariable(QStringLiteral("id"), db::DataType::Integer);
    data->setUpdatingTable(QStringLiteral("eks.ting"));
    data->setKeyFields(QStringLiteral("TING_ID"));
    data->setCommitOnPost(false);
  }
  // An edit a person makes in the viewer's controls, not yet posted.
  void edit(const QString& field, const QVariant& value) {
    data->edit();
    data->fieldByName(field).setValue(value);
  }
  QString shownTitle() const {
    return data->active() && !data->isEmpty() ? data->fieldByName("TITTEL").asString() : QString();
  }
  // The services the host supplies, or a failure of the program's own in their place (a fault
  // that is no database error).
  std::shared_ptr<IOxaDBServices> GetDBServices() override {
    if (servicesFail) RaiseInternalError(QStringLiteral("Tjenestene er borte"), QStringLiteral("ThingViewer"));
    return TOxaCommonBasicObjectViewer::GetDBServices();
  }
  QString newKey;
  QStringList shown;
  db::DataSet* data;
  bool servicesFail = false;
  using TOxaCommonBasicObjectViewer::CurrentKey;

 protected:
  void ShowCurrentObject() override {
    shown << CurrentKey();
    data->close();
    if (CurrentKey().isEmpty()) return;
    data->setVariable(QStringLiteral("id"), CurrentKey().toInt());
    data->open();
  }
  QString CreateNewObject() override {
    if (newKey.isEmpty()) return TOxaCommonBasicObjectViewer::CreateNewObject();
    GetDBServices()->ExecuteSQL(
        QStringLiteral("insert into eks.ting (ting_id, tittel) values (%1, 'Ny ting')").arg(newKey));
    return newKey;
  }
};

using Answers = DialogAnswers;

class CommonBasicObjectViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = 900000 + testNumber() * 100;
    for (int i = 0; i < 3; ++i)
      adminExec(QStringLiteral("insert into eks.ting (ting_id, tittel, aar) values (%1, 'Ting %2', 1900)")
                    .arg(base + i)
                    .arg(i));
    // A check the server makes only at commit, so that a save can fail after its edits were posted.
    // Tests of this binary run side by side on one database: the lock keeps two set-ups from
    // creating the function at the same moment.
    adminExec(QStringLiteral(
        "do $$ begin perform pg_advisory_xact_lock(hashtext('test_avvis_lagring')); "
        "create or replace function eks.test_avvis_lagring() returns trigger language plpgsql as $f$ "
        "begin if new.tittel = 'AVVIS VED LAGRING' then raise exception 'Lagring avvist'; end if; return null; end $f$; "
        "begin create constraint trigger test_avvis_lagring after update on eks.ting "
        "deferrable initially deferred for each row execute function eks.test_avvis_lagring(); "
        "exception when duplicate_object then null; end; end $$"));
    answers.install();
    demo = std::make_unique<ViewerDemo>();
  }
  void TearDown() override {
    SetDialogResponder({});
    host.reset();
    demo.reset();
    adminExec(QStringLiteral("delete from eks.ting where ting_id between %1 and %2").arg(base).arg(base + 99));
  }
  QString key(int i) const { return QString::number(base + i); }
  // What another session reads: the committed title.
  QString storedTitle(int i) {
    auto other = newSession();
    db::Query q(other.get());
    q.setSql(QStringLiteral("select tittel from eks.ting where ting_id = %1").arg(base + i));
    q.execute();
    return q.eof() ? QString() : q.fieldAsString(0);
  }
  ViewerHost* makeHost() {
    host = std::make_unique<ViewerHost>(TOxaObjectViewerFrame::FrameClass<ThingViewer>(QStringLiteral("TThingViewer")),
                                        demo->controller.get(), demo->thingsTableID, demo->services,
                                        QStringList{key(0), key(1), key(2)});
    viewer = static_cast<ThingViewer*>(host->viewer());
    return host.get();
  }
  int base = 0;
  Answers answers;
  // Declared before the host, so that the session outlives the viewer's data set.
  std::unique_ptr<ViewerDemo> demo;
  std::unique_ptr<ViewerHost> host;
  ThingViewer* viewer = nullptr;
};

const QString kQuestion = QStringLiteral("Objekt er endret: Objektet er endret. Vil du lagre endringer?");
const QString kRefusedAtCommit = QStringLiteral("AVVIS VED LAGRING");

TEST_F(CommonBasicObjectViewerTest, TheSaveQuestionsAnswersAndAFailingSave) {
  const QString gone = QStringLiteral("Endringene er ikke lagret. Databasen har forkastet dem.");
  struct Case {
    const char* name;
    QString title;      // what the user types
    QStringList press;  // the answers, in the order the dialogs come
    bool moved;         // the viewer went on to the next object
    QString stored;     // the title another session reads afterwards
    bool pending;       // changes still pending afterwards
    QStringList after;  // what the dialogs after the question said (their start)
  };
  const Case cases[] = {
      {"save", "Lagra", {"&Lagre"}, true, "Lagra", false, {}},
      {"discard", "Forkasta", {"&Forkast"}, true, "Ting 0", false, {}},
      {"cancel", "Avbrote", {"&Avbryt"}, false, "Ting 0", true, {}},
      {"failing commit, abort",
       kRefusedAtCommit,
       {"&Lagre", "&Avbryt"},
       false,
       "Ting 0",
       false,
       {"Feil: Kan ikke lagre data."}},
      {"failing commit, ignore",
       kRefusedAtCommit,
       {"&Lagre", "&Ignorer"},
       false,
       "Ting 0",
       false,
       {"Feil: Kan ikke lagre data.", gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.reset();
    adminExec(QStringLiteral("update eks.ting set tittel = 'Ting 0' where ting_id = %1").arg(base));
    demo = std::make_unique<ViewerDemo>();
    makeHost();
    ASSERT_EQ(viewer->GetCurrentKey(), key(0));
    viewer->edit(QStringLiteral("TITTEL"), c.title);
    answers.seen.clear();
    answers.plan(c.press);
    // The user steps on (the host's browser, as the next-object command does).
    const bool moved = viewer->NextObject();
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(viewer->GetCurrentKey(), c.moved ? key(1) : key(0));
    EXPECT_EQ(host->row(), c.moved ? 1 : 0);
    ASSERT_EQ(answers.seen.size(), 1 + c.after.size());
    EXPECT_EQ(answers.seen.first(), kQuestion);
    for (int i = 0; i < c.after.size(); ++i)
      EXPECT_TRUE(answers.seen.at(i + 1).contains(c.after.at(i))) << answers.seen.at(i + 1).toStdString();
    if (!c.after.isEmpty()) {
      EXPECT_TRUE(answers.seen.at(1).contains(QStringLiteral("Lagring avvist"))) << "the server's message is shown";
    }
    EXPECT_EQ(storedTitle(0), c.stored);
    EXPECT_EQ(demo->services->HasPendingChanges(viewer, true), c.pending);
    // The window stays usable: what is left is thrown away and the object shown as stored.
    viewer->RefreshObject();
    EXPECT_FALSE(demo->services->HasPendingChanges(viewer, true));
    EXPECT_EQ(viewer->shownTitle(), storedTitle(host->row()));
  }
}

TEST_F(CommonBasicObjectViewerTest, ACommitThatFailsReturnsUnsavedWithTheChangesPending) {
  makeHost();
  viewer->edit(QStringLiteral("TITTEL"), QStringLiteral("Ny tittel"));
  answers.plan({QStringLiteral("&Ignorer")});
  // A posted change first, then one the server refuses as it is posted.
  demo->services->PostPendingEdits(viewer);
  viewer->edit(QStringLiteral("AAR"), 3000);
  EXPECT_FALSE(viewer->Commit());
  EXPECT_TRUE(demo->services->HasPendingChanges(viewer, true));
  EXPECT_EQ(storedTitle(0), QStringLiteral("Ting 0"));
  ASSERT_EQ(answers.seen.size(), 2);
  EXPECT_TRUE(answers.seen.at(0).contains(QStringLiteral("Kan ikke lagre data.")));
  EXPECT_TRUE(answers.seen.at(0).contains(QStringLiteral("ting_aar_check")));
  EXPECT_TRUE(
      answers.seen.at(1).contains(QStringLiteral("Endringene er ikke lagret. De venter fortsatt på å bli lagret.")));
  answers.plan({QStringLiteral("&Avbryt")});
  EXPECT_THROW(viewer->Commit(), EAbort);
  EXPECT_EQ(answers.seen.size(), 3);
  // Put right by the user, the save goes through.
  viewer->data->fieldByName(QStringLiteral("AAR")).setValue(1950);
  EXPECT_TRUE(viewer->Commit());
  EXPECT_FALSE(demo->services->HasPendingChanges(viewer, true));
  EXPECT_EQ(storedTitle(0), QStringLiteral("Ny tittel"));
  EXPECT_EQ(answers.seen.size(), 3);
}

TEST_F(CommonBasicObjectViewerTest, ClosingTheWindowAsksAndACancelKeepsItOpen) {
  makeHost();
  host->show();
  viewer->edit(QStringLiteral("TITTEL"), QStringLiteral("Ved lukking"));
  answers.plan({QStringLiteral("&Avbryt")});
  host->close();
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(viewer->GetCurrentKey(), key(0));
  answers.plan({QStringLiteral("&Lagre")});
  host->close();
  EXPECT_FALSE(host->isVisible());
  EXPECT_EQ(storedTitle(0), QStringLiteral("Ved lukking"));
  EXPECT_EQ(answers.seen, (QStringList{kQuestion, kQuestion}));
}

TEST_F(CommonBasicObjectViewerTest, ViewingWithoutChangesAsksNothingAndNewObjectsComeFromTheDescendant) {
  makeHost();
  EXPECT_TRUE(viewer->IsConnected());
  EXPECT_TRUE(viewer->NextObject());
  EXPECT_TRUE(answers.seen.isEmpty());
  // The base makes no new object: the object left is shown again, with its key.
  viewer->ClearObject(true);
  EXPECT_EQ(viewer->GetCurrentKey(), key(1));
  viewer->newKey = key(50);
  viewer->ClearObject(true);
  EXPECT_EQ(viewer->GetCurrentKey(), key(50));
  EXPECT_EQ(viewer->shownTitle(), QStringLiteral("Ny ting"));
  // The new object is in the transaction: leaving it asks.
  answers.plan({QStringLiteral("&Forkast")});
  viewer->ClearObject(false);
  EXPECT_EQ(answers.seen, QStringList{kQuestion});
  EXPECT_EQ(viewer->GetCurrentKey(), QString());
  EXPECT_EQ(storedTitle(50), QString());
  EXPECT_EQ(viewer->shown, (QStringList{key(0), key(1), key(1), key(50), QString()}));
}

TEST_F(CommonBasicObjectViewerTest, TheModifiedTestIsCachedAndStopsWhenTheConnectionIsLost) {
  makeHost();
  viewer->ModifiedCheckInterval = -1;  // every call asks
  EXPECT_FALSE(viewer->IsModified());
  viewer->edit(QStringLiteral("TITTEL"), QStringLiteral("Endra"));
  EXPECT_TRUE(viewer->IsModified());
  viewer->ModifiedCheckInterval = 3600000;
  viewer->data->cancel();
  demo->session->rollback();  // the edit's row lock
  EXPECT_TRUE(viewer->IsModified()) << "within the interval the last answer stands";
  viewer->ModifiedCheckInterval = -1;
  EXPECT_FALSE(viewer->IsModified());
  // The server ends the session in the middle of a transaction.
  demo->services->ExecuteSQL(QStringLiteral("update eks.ting set aar = aar where ting_id = %1").arg(base));
  const int pid = demo->session->sessionId();
  ASSERT_TRUE(oxa::test::terminateBackend(pid));
  EXPECT_FALSE(viewer->IsModified());
  EXPECT_FALSE(viewer->IsConnected());
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.first().contains(
      QStringLiteral("Er ikke koblet til databasen. Du kan ikke lenger lagre endringer i databasen")));
  EXPECT_FALSE(viewer->IsModified());
  EXPECT_EQ(answers.seen.size(), 1) << "asked only once";
}

// The modified test stops at any failure, not only a database's: it answers that nothing is
// modified, says once that the viewer can no longer save, and nothing escapes into the update of
// the actions that asked.
TEST_F(CommonBasicObjectViewerTest, TheModifiedTestStopsAtAFailureThatIsNoDatabaseError) {
  makeHost();
  viewer->ModifiedCheckInterval = -1;  // every call asks
  viewer->edit(QStringLiteral("TITTEL"), QStringLiteral("Endra"));
  ASSERT_TRUE(viewer->IsModified());
  viewer->servicesFail = true;
  bool modified = true;
  EXPECT_NO_THROW(modified = viewer->IsModified());
  EXPECT_FALSE(modified);
  EXPECT_FALSE(viewer->IsConnected());
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.first().contains(
      QStringLiteral("Er ikke koblet til databasen. Du kan ikke lenger lagre endringer i databasen")))
      << answers.seen.first().toStdString();
  viewer->servicesFail = false;
  EXPECT_FALSE(viewer->IsModified()) << "from then on it answers without asking";
  EXPECT_EQ(answers.seen.size(), 1);
  viewer->data->cancel();
  demo->session->rollback();  // the edit's row lock
}

}  // namespace
