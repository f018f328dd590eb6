// The archive's case viewer as a registrar uses it: a case's event changed, saved, discarded and
// stepped through; "Ny" makes the case only when it is saved, numbered by the archive package;
// deleting asks once; a lock held by another user and a lost connection leave nothing saved.
#include "ArchiveTestSupport.h"
#include "SystemViewersTestSupport.h"

#include "OXAV_FrameOXAToparkSak.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "ui_OXAV_FrameOXAToparkSak.h"

#include <QtCore/QDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

using namespace oxa;
using namespace oxa::test;

namespace {

// Most tests here open the viewer on freshly inserted cases, drive it by keys and actions, and
// compare what the form shows with what SQL finds in dokarkiv.sak. The fixture stores case base
// with event 1 and case base + 1 with event 2, and open() puts a registrar's session behind a host
// window showing the viewer. An edit must show in the form first and reach the table only through
// Lagre. Questions gathers the dialogs raised on the way, and TearDown removes both the seeded
// cases and those the archive package numbered.
constexpr int kCaseTable = 550;

class ToparkSakViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ownBase();
    // Clears rows left by a run that never reached TearDown. The range is a hundred ids, since
    // between includes both base and base + 99.
    adminExec(QStringLiteral("delete from dokarkiv.sak where id between %1 and %2").arg(base).arg(base + 99));
    adminExec(
        QStringLiteral("insert into dokarkiv.sak (id, id_hendelse) values (%1, 1), (%2, 2)").arg(base).arg(base + 1));
    questions.install();
  }
  void TearDown() override {
    // Hosts were built on the demos and must go first. The deletes come after both, because a row
    // lock held by an open transaction would make them wait.
    hosts.clear();
    demos.clear();
    SetDialogResponder({});
    adminExec(QStringLiteral("delete from dokarkiv.sak where id between %1 and %2").arg(base).arg(base + 99));
    // Numbers given by the archive package lie outside the base range, so they are deleted by key.
    // An empty list is skipped because "in ()" is not valid SQL.
    if (!made.isEmpty()) adminExec(QStringLiteral("delete from dokarkiv.sak where id in (%1)").arg(made.join(u',')));
  }
  // The host keeps the viewer, so the pointer returned is good only until TearDown clears the
  // hosts. It is null if the host shows another type of viewer.
  TOXAV_ToparkSak* open(const QStringList& keys) {
    demos.push_back(std::make_unique<ViewerDemo>(userSession(QStringLiteral("registrator"),
                                                             QStringLiteral("OXA_BRUKER, OXA_ARKIV")),
                                                 3));
    hosts.push_back(showHost(TOxaObjectViewerFrame::FrameClass<TOXAV_ToparkSak>(QStringLiteral("TOXAV_ToparkSak")),
                             *demos.back(), kCaseTable, keys, QSize(520, 240)));
    return dynamic_cast<TOXAV_ToparkSak*>(hosts.back()->viewer());
  }
  // A case without an event gives "-", which keeps it apart from a case that does not exist, for
  // which the answer is empty.
  QString event(int id) {
    return stored(QStringLiteral("select coalesce(id_hendelse::text, '-') from dokarkiv.sak where id = %1").arg(id));
  }
  QString eventText(int id) {
    return stored(QStringLiteral("select beskrivelse from dokarkiv.hendelse where id = %1").arg(id));
  }

  int base = 0;
  // Keys of cases saved through "Ny", noted as soon as they are known so that a later failed check
  // does not leave the row behind.
  QStringList made;
  Questions questions;
  // Declared before hosts, so that hosts are destroyed first if the fixture goes without TearDown
  // having emptied them.
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

TEST_F(ToparkSakViewerTest, ACaseIsEditedSavedDiscardedAndBrowsed) {
  TOXAV_ToparkSak* v = open({QString::number(base), QString::number(base + 1)});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ui->edtSaksNr->text(), QString::number(base));
  EXPECT_TRUE(v->ui->edtSaksNr->isReadOnly());
  EXPECT_EQ(v->ui->cboHendelse->currentText(), eventText(1));

  pickByKeys(v->ui->cboHendelse, eventText(3));
  EXPECT_TRUE(settlesEnabled(v->ActionLagre()));
  EXPECT_TRUE(v->ActionAngre()->isEnabled());
  // A new case cannot be begun while this one has unsaved changes.
  EXPECT_FALSE(v->ActionNy()->isEnabled());
  EXPECT_EQ(event(base), QStringLiteral("1"));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(event(base), QStringLiteral("3"));
  // Saving has to end the transaction too; left open, it would go on locking the row for other
  // users.
  EXPECT_FALSE(demos.back()->session->inTransaction());

  pickByKeys(v->ui->cboHendelse, eventText(4));
  ASSERT_TRUE(settlesEnabled(v->ActionAngre()));
  v->ActionAngre()->trigger();
  // Angre goes back to the last saved event, 3, and not to event 1, which the case had when it was
  // opened.
  EXPECT_EQ(v->ui->cboHendelse->currentText(), eventText(3));
  EXPECT_EQ(event(base), QStringLiteral("3"));

  v->ui->cboHendelse->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(v->GetCurrentKey(), QString::number(base + 1));
  EXPECT_EQ(v->ui->cboHendelse->currentText(), eventText(2));
  v->ui->cboHendelse->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(v->GetCurrentKey(), QString::number(base));
  // Both steps were taken with nothing unsaved, so the viewer had no reason to ask.
  EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join(u'\n').toStdString();
}

TEST_F(ToparkSakViewerTest, ANewCaseIsMadeOnlyWhenSaved) {
  TOXAV_ToparkSak* v = open({QString::number(base)});
  // Cases the package numbers (from 1000), apart from the test cases' own numbers.
  const QString numbered = QStringLiteral("select count(*) from dokarkiv.sak where id >= 1000 and id < 700000");
  // The count is taken first because other numbered cases may exist; the checks below look only at
  // the difference.
  const QString before = stored(numbered);
  ASSERT_TRUE(settlesEnabled(v->ActionNy()));
  v->ui->cboHendelse->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(v->ui->edtSaksNr->text().isEmpty());
  EXPECT_TRUE(v->ui->cboHendelse->isEnabled());
  // Nothing is made yet, not even when the session commits for another reason.
  EXPECT_EQ(stored(numbered), before);
  demos.back()->session->commit();
  EXPECT_EQ(stored(numbered), before);

  pickByKeys(v->ui->cboHendelse, eventText(5));
  ASSERT_TRUE(settlesEnabled(v->ActionLagre()));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  const QString key = v->GetCurrentKey();
  ASSERT_FALSE(key.isEmpty()) << questions.asked.join(u'\n').toStdString();
  made << key;
  EXPECT_EQ(v->ui->edtSaksNr->text(), key);
  EXPECT_EQ(event(key.toInt()), QStringLiteral("5"));
  EXPECT_EQ(stored(numbered).toInt(), before.toInt() + 1);

  // A new case abandoned with "Angre" leaves nothing.
  ASSERT_TRUE(settlesEnabled(v->ActionNy()));
  v->ui->cboHendelse->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(v->ui->edtSaksNr->text().isEmpty());
  pickByKeys(v->ui->cboHendelse, eventText(6));
  ASSERT_TRUE(settlesEnabled(v->ActionAngre()));
  v->ActionAngre()->trigger();
  // Still one more than before: the saved case counts and the abandoned one does not.
  EXPECT_EQ(stored(numbered).toInt(), before.toInt() + 1);
  EXPECT_FALSE(demos.back()->session->inTransaction());
}

TEST_F(ToparkSakViewerTest, DeletingAsksOnceAndWaitsForLagre) {
  TOXAV_ToparkSak* v = open({QString::number(base + 1)});
  // The answer is set up before the trigger, since the question comes while the action runs.
  questions.expect(QStringLiteral("Vil du slette objektet?"), QStringLiteral("&Slett"));
  ASSERT_TRUE(settlesEnabled(v->ActionSlett()));
  v->ActionSlett()->trigger();
  EXPECT_EQ(questions.asked, QStringList{QStringLiteral("Vil du slette objektet?")});
  // Agreeing to the question does not yet touch the table; the row and its event 2 remain until
  // Lagre.
  EXPECT_EQ(event(base + 1), QStringLiteral("2"));
  ASSERT_TRUE(settlesEnabled(v->ActionLagre())) << "the deletion waits for Lagre";
  v->ActionLagre()->trigger();
  EXPECT_TRUE(event(base + 1).isEmpty());
}

TEST_F(ToparkSakViewerTest, AnotherUsersLockAndALostConnectionLeaveNothingSaved) {
  TOXAV_ToparkSak* v = open({QString::number(base)});
  auto other = newSession();
  // The update writes the value the row already has. Its purpose is the row lock, held until the
  // rollback below.
  db::Query lock(other.get());
  lock.setSql(QStringLiteral("update dokarkiv.sak set id_hendelse = 1 where id = %1").arg(base));
  lock.execute();
  pickByKeys(v->ui->cboHendelse, eventText(6));
  EXPECT_TRUE(saidIn(questions.asked, kLockedWords)) << questions.asked.join(u'\n').toStdString();
  // The lock stops the edit at the first change, not at saving: the data set is back in Browse and
  // the combo box shows the stored event again.
  EXPECT_EQ(v->dsetSak->state(), db::DataSetState::Browse);
  EXPECT_EQ(v->ui->cboHendelse->currentText(), eventText(1));
  other->rollback();

  pickByKeys(v->ui->cboHendelse, eventText(6));
  ASSERT_TRUE(settlesEnabled(v->ActionLagre()));
  // Ends the viewer's server process while event 6 is chosen but not saved, so Lagre meets a dead
  // connection.
  ASSERT_TRUE(terminateBackend(demos.back()->session->sessionId()));
  // The lost connection is told as such, with the offer to log on again, which is declined here.
  questions.asked.clear();
  questions.expect(QStringLiteral("Vil du logge på igjen?"), QMessageBox::No);
  v->ActionLagre()->trigger();
  const QString said = questions.asked.join(u'\n');
  EXPECT_TRUE(said.contains(QStringLiteral("Forbindelsen til databasen er brutt"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Vil du logge på igjen?"))) << said.toStdString();
  EXPECT_EQ(event(base), QStringLiteral("1"));
}

TEST_F(ToparkSakViewerTest, TheViewerShowsADemoCaseWithEveryTextWhole) {
  open({QStringLiteral("6")});
  // Queued work has to finish before the texts are measured and the window is pictured.
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXATOPARK2.png"))));
}

}  // namespace
