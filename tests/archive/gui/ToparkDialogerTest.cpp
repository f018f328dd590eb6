// The archive's dialogs as a user works them, with keys and clicks: the place picker adds places to
// a case of a document (limited to the document's municipality or not), "Ny person" makes and
// commits a person on its own, and the pick-a-row dialog picks by a double click. The database is
// checked after each step.
#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "F_ToparkPerson.h"
#include "F_ToparkStedvelger.h"
#include "F_VelgFraDataset.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "U_Topark.h"
#include "db/DataSet.h"
#include "db/Session.h"
#include "ui_F_ToparkPerson.h"
#include "ui_F_ToparkStedvelger.h"
#include "ui_F_VelgFraDataset.h"
#include "widgets/DataGrid.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

// The case a place goes to: a case in a document of the test's own.
class CaseClient : public IStedVelgerKlient {
 public:
  explicit CaseClient(ArchiveDemo& demo) : m_demo(demo) {}
  // Answers false and leaves the database alone when no case is set. Otherwise it commits at once,
  // so that placesOfCase() finds the row while the dialog is still open.
  bool LeggTilSted(int idSted) override {
    if (sakIDokument == 0) return false;
    TTopark topark(m_demo.session.get());
    QVariant sted = idSted, sak = sakIDokument;
    topark.NewStedForSakIDokument(sted, sak);
    m_demo.services->Commit();
    return true;
  }
  // 0 stands for no case and makes LeggTilSted() refuse; SetUp() puts in the test's own case.
  int sakIDokument = 0;

 private:
  ArchiveDemo& m_demo;
};

// Each test owns the numbers base to base + 99 and puts its document, case and link at base + 1.
// Persons get their ids elsewhere, so those are told apart by the marker in their names instead.
class ToparkDialogerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base must be known before cleanUp(), which works out its range from it. Cleaning first
    // removes rows left by a run that stopped before TearDown(); they would collide with the fixed
    // ids inserted below.
    base = ownBase();
    cleanUp();
    // Parents go in before the rows that name them: physical document, logical document, case, and
    // last the link between the two. With base 5000 every one of them gets number 5001.
    adminExec(QStringLiteral("insert into dokarkiv.fysisk_dokument (doknr, id_mappe) values (%1, 1)").arg(base + 1));
    adminExec(
        QStringLiteral("insert into dokarkiv.logisk_dokument (id, fysisk_dokument_nr) values (%1, %1)").arg(base + 1));
    // A case of the test's own: the demo's cases are counted by the operations' tests beside it.
    adminExec(QStringLiteral("insert into dokarkiv.sak (id) values (%1)").arg(base + 1));
    adminExec(QStringLiteral("insert into dokarkiv.sak_i_dokument (sak_i_dokument_id, logisk_dokument_id, sak_id) "
                             "values (%1, %1, %1)")
                  .arg(base + 1));
    client.sakIDokument = base + 1;
    marker = uniqueName(QStringLiteral("Person"));
    // Messages are collected in told instead of being shown, so a test can check both their text
    // and their number. The lambda holds this, which is why TearDown() takes it out again.
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { told << text; });
  }
  void TearDown() override {
    // The responder set by a test refers to locals of pick(), newPerson() or the test body, which
    // are gone by now.
    SetDialogResponder({});
    SetMessagePresenter({});
    // Ends whatever the test left pending, such as the "uferdig" person, before the rows are
    // deleted from outside the session.
    demo.session->rollback();
    cleanUp();
    // QString::arg() leaves "%%" as it stands, and two percent signs in a LIKE pattern match the
    // same as one: every name that starts with the marker.
    adminExec(QStringLiteral("delete from dokarkiv.juridisk_person where navn like '%1%%'").arg(marker));
  }
  // Goes from the dependent rows to those they name: places of the case, then the documents, then
  // the cases. It runs both before and after a test and does no harm when there is nothing to
  // delete. Persons are not covered, having no number in this range.
  void cleanUp() {
    adminExec(QStringLiteral("delete from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id between %1 and %2")
                  .arg(base)
                  .arg(base + 99));
    removeDocuments(base, base + 99);
    adminExec(QStringLiteral("delete from dokarkiv.sak where id between %1 and %2").arg(base).arg(base + 99));
  }
  // The ids come sorted by number, not in the order they were added: 5303 followed by 5301 reads
  // "5301,5303". string_agg gives null when there are no rows, which coalesce turns into an empty
  // string.
  QString placesOfCase() {
    return adminValue(QStringLiteral("select coalesce(string_agg(id_sted::text, ',' order by id_sted), '') "
                                     "from dokarkiv.sted_for_sak_i_dokument where sak_i_dokument_id = %1")
                          .arg(base + 1));
  }
  static widgets::DataGrid* grid(TfrmToparkStedVelger* d) { return d->ui->gridSteder; }
  static QString focusedName(TfrmToparkStedVelger* d) {
    widgets::DataGrid* g = grid(d);
    const int record = g->focusedRecord();
    return record < 0 ? QString() : g->cellText(0, record);
  }
  // Answers the position in the view, which is what cell() takes, and not the record number that
  // cellText() wants. It is -1 when the name is not found, so callers must check before they
  // click.
  static int rowOf(TfrmToparkStedVelger* d, const QString& name) {
    const QList<int> rows = grid(d)->recordsInViewOrder(true);
    for (int i = 0; i < rows.size(); ++i)
      if (grid(d)->cellText(0, rows.at(i)) == name) return i;
    return -1;
  }
  // visualRect() answers in the viewport's coordinates, so the clicks must be sent to
  // view()->viewport() and not to the view itself.
  static QPoint cell(TfrmToparkStedVelger* d, int row) {
    QTreeView* view = grid(d)->view();
    return view->visualRect(view->model()->index(row, 0)).center();
  }
  // Runs the picker; the user's steps are done on it while it is open, then it is closed.
  void pick(int kommune, const std::function<void(TfrmToparkStedVelger*)>& steps) {
    // A failed ASSERT inside the lambda leaves just the lambda, and the test would go on. The flag
    // then stays false, and the check after the dialog reports it; it also catches a dialog that
    // never opened.
    bool ran = false;
    SetDialogResponder([&](QDialog& dialog) {
      auto* d = qobject_cast<TfrmToparkStedVelger*>(&dialog);
      ASSERT_NE(d, nullptr);
      d->resize(700, 420);
      d->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
      steps(d);
      ran = true;
      d->reject();
    });
    // The picker gets the fixture's own client, so a test that changes client.sakIDokument before
    // pick() decides how the adding goes.
    VisStedVelger(kommune, demo.services, &client);
    EXPECT_TRUE(ran);
  }

  // Must stay above client, which keeps a reference to it: members are built in this order and
  // destroyed in the reverse.
  ArchiveDemo demo;
  CaseClient client{demo};
  int base = 0;
  QString marker;
  QStringList told;
};

TEST_F(ToparkDialogerTest, ThePickerAddsPlacesOfTheMunicipalityByTypingClickingAndDoubleClicking) {
  // The expected counts are read from the database, so the test holds however many places the demo
  // data has.
  const int stavanger =
      adminValue(QStringLiteral("select count(*) from dokarkiv.admsted1 where id_kommune = 1103")).toInt();
  const int all = adminValue(QStringLiteral("select count(*) from dokarkiv.admsted1")).toInt();
  pick(1103, [&](TfrmToparkStedVelger* d) {
    EXPECT_TRUE(d->ui->chkBegrensTilKommune->isChecked());
    EXPECT_EQ(d->ui->edtKommune->text(), QStringLiteral("Stavanger"));
    d->Steder()->fetchAll();
    EXPECT_EQ(d->Steder()->recordCount(), stavanger);
    EXPECT_EQ(grid(d)->columnCaption(0), QStringLiteral("Gårdsnavn"));
    EXPECT_EQ(grid(d)->columnCaption(5), QStringLiteral("Kommune"));

    // The first row clicked, then "Hu" typed finds Hundvåg; the default button adds it.
    QTest::mouseClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, 0));
    QTest::keyClicks(grid(d)->view(), QStringLiteral("Hu"));
    EXPECT_EQ(focusedName(d), QStringLiteral("Hundvåg"));
    // The click goes through the dialog to CaseClient::LeggTilSted(), which commits, so the place
    // can be read back right away.
    QTest::mouseClick(d->ui->btnLeggTil, Qt::LeftButton);
    EXPECT_EQ(placesOfCase(), QStringLiteral("5303"));

    // A double click on another row adds that one too; the dialog stays open.
    const int austre = rowOf(d, QStringLiteral("Austre Vik"));
    ASSERT_GE(austre, 0);
    // The single click marks the row, and the double click adds it. The exact list checked next
    // also shows that the place went in once.
    QTest::mouseClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, austre));
    QTest::mouseDClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, austre));
    EXPECT_EQ(placesOfCase(), QStringLiteral("5301,5303"));
    EXPECT_TRUE(d->isVisible());

    // Unticked: every place, no municipality; ticked again: the municipality's.
    QTest::mouseClick(d->ui->chkBegrensTilKommune, Qt::LeftButton);
    EXPECT_FALSE(d->ui->chkBegrensTilKommune->isChecked());
    EXPECT_TRUE(d->ui->edtKommune->text().isEmpty());
    d->Steder()->fetchAll();
    EXPECT_EQ(d->Steder()->recordCount(), all);
    // Clicking the tick box must not keep the keyboard there: the focus is back in the grid, ready
    // for typing a name.
    EXPECT_TRUE(grid(d)->view()->hasFocus());
    const int jorpeland = rowOf(d, QStringLiteral("Jørpeland"));
    ASSERT_GE(jorpeland, 0);
    QTest::mouseClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, jorpeland));
    QTest::mouseDClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, jorpeland));
    EXPECT_EQ(placesOfCase(), QStringLiteral("5301,5303,5305"));
    QTest::mouseClick(d->ui->chkBegrensTilKommune, Qt::LeftButton);
    d->Steder()->fetchAll();
    // The municipality was given just once, when the dialog opened; ticking again brings back its
    // places, so the dialog has kept 1103 in the meantime.
    EXPECT_EQ(d->Steder()->recordCount(), stavanger);
    EXPECT_FALSE(d->ui->btnHentGjeldende->isVisible());
    d->grab().save(artifactDir() + QStringLiteral("/archive_stedvelger.png"));
  });
  // Checked after the dialog has closed, so it covers all the steps; any message that did come is
  // printed with the failure.
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

TEST_F(ToparkDialogerTest, WithoutAMunicipalityEveryPlaceShowsAndTickingShowsNone) {
  const int all = adminValue(QStringLiteral("select count(*) from dokarkiv.admsted1")).toInt();
  // -1 means that there is no municipality, so the box starts unticked. Ticking it then limits the
  // list to a municipality that is not there, which leaves no rows.
  pick(-1, [&](TfrmToparkStedVelger* d) {
    EXPECT_FALSE(d->ui->chkBegrensTilKommune->isChecked());
    EXPECT_TRUE(d->ui->edtKommune->text().isEmpty());
    d->Steder()->fetchAll();
    EXPECT_EQ(d->Steder()->recordCount(), all);
    QTest::mouseClick(d->ui->chkBegrensTilKommune, Qt::LeftButton);
    EXPECT_TRUE(d->ui->chkBegrensTilKommune->isChecked());
    EXPECT_TRUE(d->ui->edtKommune->text().isEmpty());
    EXPECT_EQ(d->Steder()->recordCount(), 0);
    // Nothing marked: nothing added, and the user hears why.
    QTest::mouseClick(d->ui->btnLeggTil, Qt::LeftButton);
  });
  // ASSERT and not EXPECT, since at(0) on an empty list would bring down the whole test program.
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told.at(0), QStringLiteral("Ingen sted er markert."));
  // A null QString equals an empty one, so this matches the '' that placesOfCase() gives for a
  // case without places.
  EXPECT_EQ(placesOfCase(), QString());
}

TEST_F(ToparkDialogerTest, APlaceTheClientCannotAddIsReportedAndTheDialogStaysOpen) {
  // Without a case the client answers false, and the dialog has to tell the user. Exactly one
  // message is expected, so the single click before the double click must not try to add anything.
  client.sakIDokument = 0;
  pick(1130, [&](TfrmToparkStedVelger* d) {
    QTest::mouseClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, 0));
    QTest::mouseDClick(grid(d)->view()->viewport(), Qt::LeftButton, {}, cell(d, 0));
    EXPECT_TRUE(d->isVisible());
  });
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.at(0).contains(QStringLiteral("ble ikke lagt til"))) << told.at(0).toStdString();
  EXPECT_EQ(placesOfCase(), QString());
}

// "Ny person" shown, worked by the user's steps, answering the id (or raising).
int newPerson(ArchiveDemo& demo, QString& navn, const std::function<void(TfrmToparkPerson*)>& steps) {
  SetDialogResponder([&](QDialog& dialog) {
    auto* d = qobject_cast<TfrmToparkPerson*>(&dialog);
    ASSERT_NE(d, nullptr);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    steps(d);
  });
  return VisToparkPerson(demo.services, navn);
}

TEST_F(ToparkDialogerTest, ANewPersonIsMadeTrimmedAndCommittedOnItsOwn) {
  // The window has a change of its own pending: the person's commit must not take it along.
  TTopark pending(demo.session.get());
  QVariant pendingId;
  // Written in the window's session and left uncommitted; the checks at the end look for it both
  // from outside and in the session.
  pending.NewJuridiskPerson(pendingId, QVariant(), QStringLiteral("0"), QString(marker + QStringLiteral(" uferdig")),
                            QVariant());

  // Two spaces at either end must be gone both in navn and in the stored row, while the one inside
  // the name stays.
  QString navn = QStringLiteral("  ") + marker + QStringLiteral(" Hansen  ");
  const int id = newPerson(demo, navn, [&](TfrmToparkPerson* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ny person"));
    d->ui->edtAdresse->setFocus();
    QTest::keyClicks(d->ui->edtAdresse, QStringLiteral("Vik, Stavanger"));
    // One click: the grey third state, not known.
    QTest::mouseClick(d->ui->chkInstitutt, Qt::LeftButton);
    EXPECT_EQ(d->ui->chkInstitutt->checkState(), Qt::PartiallyChecked);
    d->ui->edtNavn->setFocus();
    d->grab().save(artifactDir() + QStringLiteral("/archive_ny_person.png"));
    // Return in the name field sets off the default button, so this person is saved without a
    // click on OK.
    QTest::keyClick(d->ui->edtNavn, Qt::Key_Return);
  });
  ASSERT_GT(id, 0);
  EXPECT_EQ(navn, marker + QStringLiteral(" Hansen"));
  EXPECT_EQ(adminValue(QStringLiteral(
                           "select navn || '|' || coalesce(adresse, '-') || '|' || coalesce(stilling, '-') || '|' || "
                           "coalesce(er_institutt, 'null') from dokarkiv.juridisk_person where id = %1")
                           .arg(id)),
            marker + QStringLiteral(" Hansen|Vik, Stavanger|-|null"));
  // The pending person cannot be seen from outside, so it was not committed along with the new
  // one. The open transaction checked below shows that it was not rolled back either.
  EXPECT_EQ(adminValue(
                QStringLiteral("select count(*) from dokarkiv.juridisk_person where navn = '%1 uferdig'").arg(marker)),
            QStringLiteral("0"));
  EXPECT_TRUE(demo.session->inTransaction());
}

TEST_F(ToparkDialogerTest, ANewPersonWithoutNameIsRefusedAndCancelIsTheSilentAbort) {
  QString navn;
  int id = newPerson(demo, navn, [&](TfrmToparkPerson* d) {
    // OK with an empty name gives the message and leaves the dialog open, so the same dialog can
    // be filled in and accepted afterwards.
    QTest::mouseClick(d->ui->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(told, QStringList{QStringLiteral("Personen må ha et navn.")});
    QTest::keyClicks(d->ui->edtNavn, marker + QStringLiteral(" Institutt"));
    // The box goes from unticked to grey to ticked, so it takes two clicks to reach the state that
    // is stored as "1".
    QTest::mouseClick(d->ui->chkInstitutt, Qt::LeftButton);
    QTest::mouseClick(d->ui->chkInstitutt, Qt::LeftButton);
    EXPECT_EQ(d->ui->chkInstitutt->checkState(), Qt::Checked);
    QTest::mouseClick(d->ui->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  ASSERT_GT(id, 0);
  EXPECT_EQ(adminValue(QStringLiteral("select er_institutt from dokarkiv.juridisk_person where id = %1").arg(id)),
            QStringLiteral("1"));

  navn = marker + QStringLiteral(" Avbrutt");
  EXPECT_THROW(newPerson(demo, navn,
                         [&](TfrmToparkPerson* d) {
                           EXPECT_EQ(d->ui->edtNavn->text(), marker + QStringLiteral(" Avbrutt"));
                           QTest::mouseClick(d->ui->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                         }),
               EAbort);
  // Counted by this case's own name: the binary's other cases add persons side by side.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from dokarkiv.juridisk_person where navn like '%1%%'")
                           .arg(marker + QStringLiteral(" Avbrutt"))),
            QStringLiteral("0"));
  // After a cancel the caller's name is as it was before the call.
  EXPECT_EQ(navn, marker + QStringLiteral(" Avbrutt"));
}

TEST_F(ToparkDialogerTest, ThePickARowDialogPicksTheRowDoubleClicked) {
  // Shared by both runs below. The dialog answers just whether a row was picked; which one is read
  // from the data set's own position afterwards.
  db::DataSet rows;
  demo.services->AssignConnectionTo(&rows);
  // Three made-up rows, "Rad 1" to "Rad 3", with no table behind them, so there is nothing to
  // clean up.
  rows.setSql(QStringLiteral("select n as id, 'Rad ' || n as tekst from generate_series(1, 3) n order by n"));
  rows.open();
  auto run = [&](const std::function<void(TfrmVelgFraDatasett*)>& steps) {
    SetDialogResponder([&](QDialog& dialog) {
      auto* d = qobject_cast<TfrmVelgFraDatasett*>(&dialog);
      ASSERT_NE(d, nullptr);
      d->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
      steps(d);
    });
    return VelgFraDatasett(QStringLiteral("Velg sak"), &rows);
  };
  EXPECT_TRUE(run([](TfrmVelgFraDatasett* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Velg sak"));
    EXPECT_EQ(d->ui->gridRader->columnCount(), 2);
    QTreeView* view = d->ui->gridRader->view();
    // Rows are counted from 0, so index 1 is the second row, "Rad 2".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
  }));
  // The query calls the column tekst; the lookup by TEKST finds it all the same.
  EXPECT_EQ(rows.fieldByName(QStringLiteral("TEKST")).asString(), QStringLiteral("Rad 2"));
  EXPECT_FALSE(run([](TfrmVelgFraDatasett* d) {
    QTest::mouseClick(d->ui->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  }));
}

}  // namespace
