// The art-work viewers of the art collection and of the historical art collection, on the demo
// database as a registrar of the collection uses them: a work edited, saved, discarded and
// browsed, its details saved together with it, a new work kept or dropped at the save question, a
// work deleted behind its question, the copy set-up pasted, and what a refused save, another
// user's lock and a lost connection leave behind. The database is read after each step by
// another session.
#include "SystemViewersTestSupport.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_MiniBilde.h"
#include "OXA_CaptureOne.h"
#include "OXA_Logging.h"
#include "OXAV_HistKunstSku_Verk.h"
#include "OXAV_Kunstsamling_Verk.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataNavigator.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

// One art collection as the tests see it. The test parameter picks an entry, and everything that
// differs between the two viewers comes from here, so the test bodies name a schema or a table
// only through this struct.
struct Collection {
  const char* name;
  // Lower case, as it is spliced into the SQL of the helpers; open() hands the upper-case form to
  // the services.
  const char* schema;
  int application;
  // Goes to the host along with the keys, and is also the tabell_id under which photograph links
  // and the stored upload set-up are found for this viewer.
  int tableID;
  // Names the screenshot files, and in the upload test decides which viewer_id the stored set-up
  // carries.
  const char* packageFile;
  TOxaObjectViewerFrameClass frameClass;
  // Selects the expectation where the viewers differ: what F5 does, and whether the copy set-up
  // can be used.
  bool historical;
};

// The order counts: parameter 0 is the art collection and 1 the historical one, and a few
// screenshots are taken for parameter 0 only. A new entry is not tested until its index is added
// to the Values list at the end.
std::vector<Collection> collections() {
  return {
      {"Kunstsamling", "kunstsamling", 30, 3001, "OXAKunstsamling",
       TOxaObjectViewerFrame::FrameClass<TOxavKunstsamlingVerk>(QStringLiteral("TOxavKunstsamlingVerk")), false},
      {"HistKunstSku", "histkunstsku", 31, 3101, "OXAHISTKUNSTSKU",
       TOxaObjectViewerFrame::FrameClass<TOxav_HistKunstSku_Verk>(QStringLiteral("TOxav_HistKunstSku_Verk")), true},
  };
}

// The registrar of the art collections: the user role and the art role.
std::unique_ptr<db::Session> artRegistrarSession() {
  // Same user as the reader below; only the role list differs, so a refusal in the reader test
  // comes from the missing art role.
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
}
// A reader only: the user role.
std::unique_ptr<db::Session> readerSession() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER"));
}

// Each test works on three fresh works and on dialogs answered by a hook. SetUp makes the works on
// the admin session, open() shows them in a viewer with a session of its own, the stored...
// helpers read what has been committed, and TearDown closes the viewers before it deletes the
// rows.
class KunstverkViewerTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    c = collections().at(size_t(GetParam()));
    // Prefix of the titles, persons and lands made here. SetUp finds the works by it and TearDown
    // the persons and lands, so a row a test adds there must start with it.
    marker = uniqueName(QStringLiteral("Verk"));
    // Three works of the test's own, made as the package makes them, each with a title, a
    // motif, a condition and an artist.
    for (int i = 0; i < 3; ++i)
      adminExec(
          QStringLiteral("do $$ declare id numeric; begin "
                         "call kunsthistorie.new_empty_arkivkort(id, null, '%1'); "
                         "update %1.verk_klassifikasjon set tittel = '%2 %3', motiv = 'Motiv %3', "
                         "datering = 'ca. 190%3', tilstand_id = 1 where verksident = id; "
                         "update %1.verk set regnr = 'T-%3' where verksident = id; "
                         "insert into %1.verk_person (verksident, person_id, kommentar) values (id, 1, 'Kunstner %3'); "
                         "end $$")
              .arg(QLatin1String(c.schema), marker)
              .arg(i));
    // Ordered by the id, so that keys.at(0) is the work titled "<marker> 0" and so on; the tests
    // rely on that match. QString::arg leaves the doubled percent sign as it is, and LIKE reads
    // the two as one wildcard.
    keys = stored(QStringLiteral(
                      "select string_agg(verksident::text, ',' order by verksident) from %1.verk_klassifikasjon "
                      "where tittel like '%2 %%'")
                      .arg(QLatin1String(c.schema), marker))
               .split(u',');
    // Without the three works the test body is skipped, since a fatal failure in SetUp stops the
    // test; TearDown runs all the same. An empty answer splits into one empty text, so it fails
    // here too.
    ASSERT_EQ(keys.size(), 3);
    answers.install();
    // Answers a question box with the next queued button and notes its text. A message that is no
    // question, or a question with nothing queued, returns false and is left to DialogAnswers, so
    // asked counts only the questions a test had an answer ready for.
    answers.hook = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (!box || box->icon() != QMessageBox::Question || buttons.isEmpty()) return false;
      asked << box->text();
      // Taking the answer out of the queue makes it good for one question: a second question needs
      // a second button.
      box->button(buttons.takeFirst())->click();
      return true;
    };
  }
  void TearDown() override {
    // The hook refers to this fixture and, in several tests, to local variables of a test body
    // that has ended by now. It has to go before the viewers are closed, as closing could bring up
    // a dialog.
    SetDialogResponder({});
    // Viewers first, then the demos whose sessions and services they were opened on. Entries may
    // already be null where a test closed its viewer itself, which reset() accepts.
    for (auto& h : hosts) h.reset();
    for (auto& d : demos) d.reset();
    // The works made in the test are deleted along with the three from SetUp. An id whose work was
    // dropped or never saved simply matches no row.
    const QString all = (keys + made).join(u',');
    // A work points at its current classification through siste_klassifikasjon. That pointer is
    // cleared first, so that the work and its classification do not hold on to each other when the
    // work is deleted.
    adminExec(QStringLiteral("update %1.verk set siste_klassifikasjon = null where verksident in (%2);"
                             "delete from %1.verk where verksident in (%2)")
                  .arg(QLatin1String(c.schema), all));
    // The persons and the land the person tests made.
    adminExec(
        QStringLiteral(
            "delete from %1.verk_person where person_id in (select person_id from %1.person where navn like '%2%%');"
            "delete from %1.person where navn like '%2%%';"
            "delete from %1.nasjonalitet where nasjonalitet like '%2%%'")
            .arg(QLatin1String(c.schema), marker));
  }
  // A land of the test's own with a land code, and a person of it whose name has a quote.
  void makePersonOfOwnLand() {
    // The doubled quote is SQL for a single one: the person is called "<marker> O'Kunstner", which
    // makes the searches and the save cope with a quote in the text. The land has the code TL,
    // which a pick is expected to carry over to the work.
    adminExec(QStringLiteral("insert into %1.nasjonalitet (nasjonalitet_id, nasjonalitet, landskode) "
                             "values (nextval('%1.detalj_seq'), '%2 land', 'TL');"
                             "insert into %1.person (navn, nasjonalitet_id, nasjonalitet) select '%2 O''Kunstner', "
                             "nasjonalitet_id, nasjonalitet from %1.nasjonalitet where nasjonalitet = '%2 land'")
                  .arg(QLatin1String(c.schema), marker));
  }
  int gridRows(TOxavKunstverk* viewer) { return child<QTableView>(viewer, "grdKunstnere")->model()->rowCount(); }
  // The artists of a work in the order their rows were made, so a newly added one comes last and
  // can be checked with endsWith. One name gives a text without '|', two names give one '|'.
  QString storedArtists(const QString& key) {
    return stored(QStringLiteral("select string_agg(p.navn, '|' order by vp.verk_person_id) from %1.verk_person vp "
                                 "join %1.person p on p.person_id = vp.person_id where vp.verksident = %2")
                      .arg(QLatin1String(c.schema), key));
  }
  // After a pick the user goes on typing where it left off: the window hands the keys to the artist
  // grid once its activation has arrived, as it does before the user's next key.
  QTableView* artistGridWithFocus(TOxavKunstverk* viewer) {
    // Callers need the wait more than the returned grid: a key pressed before the focus is back
    // would not reach the viewer. On failure the message names the widget that has the focus
    // instead.
    auto* grid = child<QTableView>(viewer, "grdKunstnere");
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == grid; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    return grid;
  }
  // "+" under the artist grid, clicked.
  void clickAddArtist(TOxavKunstverk* viewer) {
    // The search dialog is answered by the hook while the click is still being handled, so callers
    // can check the outcome right after this returns. A failed ASSERT leaves only this helper, not
    // the test that called it.
    QToolButton* add = child<widgets::DataNavigator>(viewer, "navKunstnere")->button(widgets::DataNavigator::Insert);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
  }
  // The person search: the text typed over what it starts with, searched with Return.
  static QLineEdit* searchFor(QDialog& d, const QString& text) {
    // The dialog must be shown and active before it is typed into, as the hook gets it before any
    // user could.
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    EXPECT_NE(search, nullptr);
    // ASSERT cannot be used in a function that returns a value, so a missing field is reported
    // above and ends the helper here.
    if (!search) return nullptr;
    QTest::mouseClick(search, Qt::LeftButton);
    // The field may already hold a text from the grid or an earlier search; selected, it is
    // replaced by the typed one instead of being added to.
    search->selectAll();
    QTest::keyClicks(search, text);
    QTest::keyClick(search, Qt::Key_Return);
    return search;
  }
  // The hooks recognise the person search by this window title and pass other dialogs on to the
  // hook that was there before.
  static const QString& personSearchCaption() {
    static const QString caption = QStringLiteral("Legg til person tilknyttet verket");
    return caption;
  }
  // The demo takes over the session, and the fixture owns both demo and host. The returned viewer
  // belongs to the host, so the pointer is good only until that host is reset. Opening again makes
  // the new pair the one that back() and inTransaction() speak of.
  TOxavKunstverk* open(std::unique_ptr<db::Session> session, const QStringList& showKeys) {
    demos.push_back(std::make_unique<ViewerDemo>(std::move(session), c.application));
    // As the search window does for its table.
    demos.back()->services->SetCurrentSchema(QString::fromLatin1(c.schema).toUpper());
    // Shown only after the schema is set, so that the viewer reads its works from the right
    // collection from the start.
    hosts.push_back(showHost(c.frameClass, *demos.back(), c.tableID, showKeys, QSize(900, 760)));
    // The cast is unchecked: each frame class in collections() has to derive from TOxavKunstverk.
    return static_cast<TOxavKunstverk*>(hosts.back()->viewer());
  }
  // Reads a column of the classification the work currently points at, not of just any
  // classification row of the work. The field name goes into the SQL as text, and a null comes
  // back as an empty string.
  QString storedClass(const QString& key, const QString& field) {
    return stored(QStringLiteral("select %1 from %2.verk_klassifikasjon k join %2.verk v on v.siste_klassifikasjon = "
                                 "k.klassifikasjons_ident where v.verksident = %3")
                      .arg(field, QLatin1String(c.schema), key));
  }
  // A count rather than a flag: "1" for a stored work, "0" for one that is deleted or still
  // waiting to be saved.
  QString storedWorks(const QString& key) {
    return stored(
        QStringLiteral("select count(*) from %1.verk where verksident = %2").arg(QLatin1String(c.schema), key));
  }
  // Triggers an action only once it is enabled, as a user could; the enabling may follow shortly
  // after the step that caused it, hence the wait. The action's text is in the failure message.
  void act(TOxavKunstverk* viewer, QAction* action) {
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }
  // Looks at the viewer's own session, the one opened last. False after a save, a discard or a
  // plain display means that no lock or half-finished change is left in the database.
  bool inTransaction() { return demos.back()->session->inTransaction(); }

  Collection c;
  QString marker;
  QStringList keys;
  // Ids of works created during a test. They are noted as soon as the viewer gives them out,
  // before any check can end the test, so that TearDown finds them.
  QStringList made;
  DialogAnswers answers;
  // Answers for the coming questions, first one first. Tests assign the whole list, which also
  // throws away an answer left over from an earlier step.
  QList<QMessageBox::StandardButton> buttons;
  QStringList asked;
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  // Declared after demos, so that even without TearDown the hosts are destroyed before the demos
  // they use.
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

TEST_P(KunstverkViewerTest, AWorkIsEditedSavedDiscardedAndBrowsed) {
  // The three keys are the list to browse; the viewer starts on the first, and Alt+Right and
  // Alt+Left step through them.
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* title = child<QPlainTextEdit>(viewer, "memTittel");
  auto* motif = child<QPlainTextEdit>(viewer, "memMotiv");
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(motif->toPlainText(), QStringLiteral("Motiv 0"));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtRegNr")->text(), QStringLiteral("T-0"));
  EXPECT_EQ(child<QComboBox>(viewer, "cboTilstand")->currentText(), QStringLiteral("God"));
  EXPECT_EQ(child<QTableView>(viewer, "grdKunstnere")->model()->rowCount(), 1);
  QString id;
  viewer->GetCurrentObjectID(id);
  EXPECT_EQ(id, keys.at(0));
  EXPECT_FALSE(inTransaction()) << "showing a work commits nothing and leaves nothing open";

  // The title, the condition (picked with the keyboard) and the registration, saved with Ctrl+S.
  typeOver(title, marker + QStringLiteral(" endret"));
  // SetUp gave the work condition 1, shown as "God". One step down selects "Middels", which must
  // be stored as 2, so both the shown text and the stored number are checked.
  auto* condition = child<QComboBox>(viewer, "cboTilstand");
  condition->setFocus();
  QTest::keyClick(condition, Qt::Key_Down);
  EXPECT_EQ(condition->currentText(), QStringLiteral("Middels"));
  QTest::mouseClick(child<QCheckBox>(viewer, "chkFerdig"), Qt::LeftButton);
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre()));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" 0")) << "nothing before Lagre";
  // The click left the focus on the check box; back in the title, Ctrl+S is pressed from inside a
  // text field, where it must still reach the viewer.
  title->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" endret"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tilstand_id")), QStringLiteral("2"));
  // In SQL, joining a null to a text gives null, so a missing flag or a missing date makes the
  // whole comparison fail. A work marked as done reads as "1 ", followed by today's date in ISO
  // form.
  EXPECT_EQ(stored(QStringLiteral("select registrert || ' ' || registrert_dato from %1.verk where verksident = %2")
                       .arg(QLatin1String(c.schema), keys.at(0))),
            QStringLiteral("1 ") + QDate::currentDate().toString(Qt::ISODate))
      << "Ferdig dates an undated work today";
  EXPECT_FALSE(inTransaction());

  // A change answered "Nei" at the question when moving on: nothing of it is stored, and the
  // question does not come back.
  typeOver(motif, QStringLiteral("Kastes"));
  // One answer is queued for one question. That the list of questions still has one entry after
  // going back shows that the discarded change is really gone and not merely hidden.
  buttons = {QMessageBox::No};
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 1"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motiv")), QStringLiteral("Motiv 0"));
  EXPECT_FALSE(inTransaction());
  title->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  // Back on the first work both kinds of value are visible: the title saved earlier is kept, and
  // the motif is the stored one again, not the discarded "Kastes".
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" endret"));
  EXPECT_EQ(motif->toPlainText(), QStringLiteral("Motiv 0"));
  EXPECT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();

  // "Ja" saves on the way.
  typeOver(motif, QStringLiteral("Lagres ved spørsmålet"));
  buttons = {QMessageBox::Yes};
  pressKey(Qt::Key_Right, Qt::AltModifier);
  // Read from the database after the move, so the answer has both saved the change and let the
  // viewer go on to the next work.
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("motiv")), QStringLiteral("Lagres ved spørsmålet"));
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 1"));
}

TEST_P(KunstverkViewerTest, TheArtistNavigatorChangesOnlyWhereTheWorksRowsDiffer) {
  // The third work has no artist: deleting one is possible on the first two only.
  adminExec(
      QStringLiteral("delete from %1.verk_person where verksident = %2").arg(QLatin1String(c.schema), keys.at(2)));
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  QToolButton* remove = child<widgets::DataNavigator>(viewer, "navKunstnere")->button(widgets::DataNavigator::Delete);
  // Counts each change of the button's enabled state. It is attached after the viewer has opened,
  // so what happened during opening is not counted.
  EnabledChanges changes;
  changes.watch(remove);
  EXPECT_TRUE(remove->isEnabled());
  child<QPlainTextEdit>(viewer, "memTittel")->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(remove->isEnabled());
  // The final state alone would not show a flicker: off and on again on the way between two works
  // with artists would count 2 here, although the button ends up enabled both times.
  EXPECT_EQ(changes.seen, 0) << "disabled and enabled again on the way to a work with an artist";
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_FALSE(remove->isEnabled()) << "the work without an artist";
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(remove->isEnabled());
  // One change when the work without an artist is reached and one on the way back, 2 in all; the
  // first move added none.
  EXPECT_EQ(changes.seen, 2);
}

TEST_P(KunstverkViewerTest, TheWorkAndItsArtistRowsAreSavedTogether) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* grid = child<QTableView>(viewer, "grdKunstnere");
  // Finds the column by its heading, ignoring case, so that the test does not depend on the order
  // of the columns. It gives -1 when the heading is missing, which the check after it turns into a
  // failure.
  const int column = [&] {
    for (int col = 0; col < grid->model()->columnCount(); ++col)
      if (grid->model()
              ->headerData(col, Qt::Horizontal)
              .toString()
              .compare(QStringLiteral("KOMMENTAR"), Qt::CaseInsensitive) == 0)
        return col;
    return -1;
  }();
  ASSERT_GE(column, 0);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, column));
  QTest::keyClick(grid, Qt::Key_F2);
  // F2 opens the cell's editor and gives it the focus; that editor, not the grid, must get the
  // keys that follow.
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Signert av kunstneren"));
  // Return closes the editor and moves the text into the row. It is still only in the viewer then,
  // as the stored comment read below shows.
  QTest::keyClick(editor, Qt::Key_Return);
  typeOver(child<QPlainTextEdit>(viewer, "memTittel"), marker + QStringLiteral(" med kunstner"));
  EXPECT_EQ(stored(QStringLiteral("select kommentar from %1.verk_person where verksident = %2")
                       .arg(QLatin1String(c.schema), keys.at(0))),
            QStringLiteral("Kunstner 0"))
      << "the row waits for Lagre";
  // A single save has to write both pending changes, the artist row and the title, and end the
  // transaction.
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(stored(QStringLiteral("select kommentar from %1.verk_person where verksident = %2")
                       .arg(QLatin1String(c.schema), keys.at(0))),
            QStringLiteral("Signert av kunstneren"));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" med kunstner"));
  EXPECT_FALSE(inTransaction());
}

TEST_P(KunstverkViewerTest, ANewWorkIsKeptWithJaAndDroppedWithNei) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  act(viewer, viewer->ActionNyttVerk());
  QString first;
  // The new work has its id before it is stored, so it can be looked for in the database while it
  // is still pending.
  viewer->GetCurrentObjectID(first);
  made << first;
  ASSERT_FALSE(first.isEmpty());
  EXPECT_FALSE(keys.contains(first));
  EXPECT_EQ(storedWorks(first), QStringLiteral("0")) << "the new work waits for Lagre";
  EXPECT_TRUE(child<QPlainTextEdit>(viewer, "memTittel")->isEnabled()) << "it has its classification";
  // Left unchanged, it still asks: "Nei" removes it again.
  buttons = {QMessageBox::No};
  // The move succeeds even though the answer is "Nei": declining drops the new work but does not
  // keep the user on it.
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(storedWorks(first), QStringLiteral("0"));
  EXPECT_FALSE(inTransaction());

  act(viewer, viewer->ActionNyttVerk());
  QString second;
  viewer->GetCurrentObjectID(second);
  made << second;
  typeOver(child<QPlainTextEdit>(viewer, "memTittel"), marker + QStringLiteral(" ny"));
  buttons = {QMessageBox::Yes};
  // This time the move itself saves. The work must exist afterwards, and the typed title must sit
  // on the classification it points at.
  ASSERT_TRUE(hosts.back()->showRow(2));
  EXPECT_EQ(storedWorks(second), QStringLiteral("1"));
  EXPECT_EQ(storedClass(second, QStringLiteral("tittel")), marker + QStringLiteral(" ny"));
}

TEST_P(KunstverkViewerTest, DeletingAsksOnceAndRemovesTheWorkWithItsRows) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  buttons = {QMessageBox::No};
  act(viewer, viewer->ActionSlettVerk());
  // value(0) gives an empty text when nothing was asked, so a missing question fails as a
  // comparison and does not end in an access outside the list.
  EXPECT_EQ(asked.value(0), QStringLiteral("Er du HELT sikker på at du ønsker å slette dette verket?"));
  EXPECT_EQ(storedWorks(keys.at(0)), QStringLiteral("1"));
  // The first refusal must leave the action usable; the second attempt starts from the same work
  // and brings its own question.
  buttons = {QMessageBox::Yes};
  act(viewer, viewer->ActionSlettVerk());
  EXPECT_EQ(storedWorks(keys.at(0)), QStringLiteral("0"));
  // The artist row made in SetUp must go together with the work; a row left behind would belong to
  // no work.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from %1.verk_person where verksident = %2")
                       .arg(QLatin1String(c.schema), keys.at(0))),
            QStringLiteral("0"));
  EXPECT_FALSE(inTransaction());
  // No work is shown now.
  QString id;
  viewer->GetCurrentObjectID(id);
  EXPECT_TRUE(id.isEmpty());
  // Waits for the action to become disabled, since with no work shown there is nothing left to
  // delete.
  EXPECT_TRUE(settlesEnabled(viewer->ActionSlettVerk(), false));
  EXPECT_FALSE(viewer->ActionRefresh()->isEnabled());
  EXPECT_TRUE(child<QPlainTextEdit>(viewer, "memTittel")->toPlainText().isEmpty());
}

// F5 refreshes in the art collection's viewer; in the historical one it is "Slett Verk", behind
// its question, and never deletes without it.
TEST_P(KunstverkViewerTest, F5KeepsEachCopysMeaning) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* title = child<QPlainTextEdit>(viewer, "memTittel");
  // Changed on another session behind the viewer's back. The new motif can appear in the field
  // only if the work is read again, so it tells a real refresh from a key that does nothing.
  adminExec(QStringLiteral("update %1.verk_klassifikasjon set motiv = 'Endret av andre' where verksident = %2")
                .arg(QLatin1String(c.schema), keys.at(0)));
  title->setFocus();
  // Queued for both viewers, though only the historical one should use it. If F5 asked anything in
  // the art collection's viewer, the question would be answered and noted, and the check for an
  // empty list would fail.
  buttons = {QMessageBox::No};
  pressKey(Qt::Key_F5);
  EXPECT_EQ(storedWorks(keys.at(0)), QStringLiteral("1"));
  if (c.historical) {
    EXPECT_EQ(asked.value(0), QStringLiteral("Er du HELT sikker på at du ønsker å slette dette verket?"));
  } else {
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(child<QPlainTextEdit>(viewer, "memMotiv")->toPlainText(), QStringLiteral("Endret av andre"));
  }
}

TEST_P(KunstverkViewerTest, TheCopySetupPastesTheWorkLastLeftIntoTheEmptyFieldsOnly) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* setups = child<QComboBox>(viewer, "cboKopiOppsett");
  // Nothing more to test for the historical collection: the action is off, and the steps below
  // would have no set-up to choose.
  if (c.historical) {
    // The copy set-up type belongs to the art collection.
    EXPECT_FALSE(viewer->ActionKopierFraOppsett()->isEnabled());
    return;
  }
  // findText gives -1 for an unknown name. Checked first, as selecting index -1 would silently
  // leave the box without a choice.
  const int index = setups->findText(QStringLiteral("Motiv, datering og kunstner"));
  ASSERT_GE(index, 0);
  setups->setCurrentIndex(index);
  // Leaving work 0 reads its rows; the new work gets them where it is empty.
  act(viewer, viewer->ActionNyttVerk());
  QString fresh;
  viewer->GetCurrentObjectID(fresh);
  made << fresh;
  // Filled before the paste on purpose. The work left behind has the dating "ca. 1900", so "1999"
  // surviving shows that the paste skips filled fields, while the empty motif takes over "Motiv
  // 0".
  typeOver(child<QPlainTextEdit>(viewer, "memDatering"), QStringLiteral("1999"));
  act(viewer, viewer->ActionKopierFraOppsett());
  EXPECT_EQ(child<QPlainTextEdit>(viewer, "memMotiv")->toPlainText(), QStringLiteral("Motiv 0"));
  EXPECT_EQ(child<QPlainTextEdit>(viewer, "memDatering")->toPlainText(), QStringLiteral("1999"))
      << "a filled field stays";
  act(viewer, viewer->ActionLagre());
  EXPECT_EQ(storedClass(fresh, QStringLiteral("motiv")), QStringLiteral("Motiv 0"));
  EXPECT_EQ(storedClass(fresh, QStringLiteral("datering")), QStringLiteral("1999"));
  // The artist rows are copied too: the new work has exactly one, with the comment of the source
  // work's row. A row pasted twice would show up as "Kunstner 0,Kunstner 0".
  EXPECT_EQ(stored(QStringLiteral("select string_agg(kommentar, ',') from %1.verk_person where verksident = %2")
                       .arg(QLatin1String(c.schema), fresh)),
            QStringLiteral("Kunstner 0"));
}

TEST_P(KunstverkViewerTest, AReaderIsRefusedInWordsAndNothingStaysPending) {
  TOxavKunstverk* viewer = open(readerSession(), keys);
  auto* title = child<QPlainTextEdit>(viewer, "memTittel");
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 0"));
  // A single key is enough: the refusal comes while typing, not first at the save, and the field
  // goes back to the stored title.
  typeOver(title, QStringLiteral("X"));
  // Has to stop the test when it fails, as first() must not be called on an empty list.
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Du har ikke rett"))) << answers.seen.first().toStdString();
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre(), false));
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" 0"));
  // The viewer goes on: the next work shows without a question.
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 1"));
  EXPECT_TRUE(asked.isEmpty());
}

// The photographs of a work on the "Fotografier" page, from the media-group frame: listed, and a
// link removed there waits for Ctrl+S, or is dropped by "Nei" when the user leaves the work.
TEST_P(KunstverkViewerTest, ThePhotographsPageListsThemAndAnUnlinkWaitsForTheSave) {
  // Two media units with card numbers worked out from the work's id, so that two works never share
  // one: work 1234 gets -12340 and -12341. The marker in the title is what the next query finds
  // them by.
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id, tittel) "
                           "select %1, -%2 * 10 - n, '%3 foto ' || n from generate_series(0, 1) n")
                .arg(c.tableID)
                .arg(keys.at(0), marker));
  const QStringList units = stored(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by 1) from "
                                                  "oxa_felles.mediagruppe_enhet where tittel like '%1 foto %%'")
                                       .arg(marker))
                                .split(u',');
  ASSERT_EQ(units.size(), 2);
  adminExec(
      QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, "
                     "relasjon_id, er_default) values (%1, %3, %4, 1, '1'), (%2, %3, %4, 1, '0')")
          .arg(units.at(0), units.at(1))
          .arg(c.tableID)
          .arg(keys.at(0)));
  // Counts the stored links of the work and is run after each step. It goes from 2 to 1 with the
  // save and stays at 1 when the second removal is declined.
  const QString links = QStringLiteral(
                            "select count(*) from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                            "and rad_id = %2")
                            .arg(c.tableID)
                            .arg(keys.at(0));
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* frame = viewer->findChild<TfraMediaGruppeEnhet_Enkel*>();
  ASSERT_NE(frame, nullptr);
  auto* pages = child<QTabWidget>(viewer, "pgcSider");
  // The page has to be in front before its frame is visible and its buttons can be clicked.
  pages->setCurrentWidget(child<QWidget>(viewer, "tabFotografier"));
  ASSERT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->ListingError(), QString());
  EXPECT_EQ(frame->ShownKey(), keys.at(0));
  EXPECT_EQ(frame->Photographs()->recordCount(), 2);
  // Clicks the button in the tool bar instead of triggering the action, so a hidden or disabled
  // button fails the test. Each use queues a "Ja" for the frame's own question and so overwrites
  // the answers queued before it. A failed check leaves only the lambda.
  auto unlink = [&] {
    QAction* action = frame->ActionFjernKobling();
    for (auto* bar : frame->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        buttons = {QMessageBox::Yes};
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    FAIL() << "no Fjern Kobling button";
  };
  unlink();
  EXPECT_EQ(frame->Photographs()->recordCount(), 1);
  // The frame already lists one photograph while another session still sees two links: the removal
  // is in the viewer's open transaction.
  EXPECT_EQ(stored(links), QStringLiteral("2")) << "not committed yet";
  EXPECT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
  child<QPlainTextEdit>(viewer, "memTittel")->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(links), QStringLiteral("1"));
  EXPECT_FALSE(inTransaction());

  unlink();
  EXPECT_EQ(frame->Photographs()->recordCount(), 0);
  // Set after the removal, which queues an answer of its own; this one is for the save question on
  // leaving the work.
  buttons = {QMessageBox::No};
  child<QPlainTextEdit>(viewer, "memTittel")->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(frame->ShownKey(), keys.at(1));
  // The last question is the save question, so removing a photograph link alone counts as a change
  // of the work.
  EXPECT_EQ(asked.last(), QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"));
  EXPECT_FALSE(inTransaction());
  EXPECT_EQ(stored(links), QStringLiteral("1")) << "the declined unlink is not committed";
  // Links and units lie in the schema shared by the collections, which TearDown does not clean, so
  // the test removes them itself.
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id in (%1); "
                           "delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)")
                .arg(units.join(u',')));
}

// The automatic upload switched on from the "Fotografier" page of a work: without a stored set-up
// the status says what is missing; with one, Ctrl+click opens the settings and leaves it off, a
// click switches it on, and a developed picture that arrives is filed on the work the viewer shows,
// on a session of its own, and listed in the frame.
TEST_P(KunstverkViewerTest, TheAutomaticUploadSwitchedOnInTheFrameFilesADevelopedPictureOnTheShownWork) {
  QTemporaryDir dir;
  for (const char* sub : {"raw", "fremkalt", "overfort"})
    ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
  const auto sub = [&](const char* name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };
  // The photographer's stored set-up for this viewer: photo cards, the "Avbilder" relation.
  const QString viewerId = QString::fromLatin1(c.packageFile) == QStringLiteral("OXAKunstsamling")
                               ? QStringLiteral("TOxavKunstsamlingVerk")
                               : QStringLiteral("TOxav_HistKunstSku_Verk");
  // The condition that picks out this user's set-up for this viewer. It is used to clear the table
  // before the test and again after it, so that other viewers' set-ups are left alone.
  const QString setupKey =
      QStringLiteral("usr = 'REGISTRATOR' and tabell_id = %1 and viewer_id = '%2'").arg(c.tableID).arg(viewerId);

  // Without a stored set-up the upload cannot run: switched on, the status says what is missing.
  adminExec(QStringLiteral("delete from oxa_metadata.autoopplasting_oppsett where %1").arg(setupKey));
  {
    // A first viewer, opened while no set-up is stored. It lives only in this block, as the set-up
    // inserted later is meant for a viewer opened after it.
    TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
    child<QTabWidget>(viewer, "pgcSider")->setCurrentWidget(child<QWidget>(viewer, "tabFotografier"));
    auto* frame = viewer->findChild<TfraMediaGruppeEnhet_Enkel*>();
    ASSERT_NE(frame, nullptr);
    QTest::mouseClick(frame->AutoopplastingBox(), Qt::LeftButton);
    // Switched on and watching are two things: the box keeps the user's choice, while no folder
    // listener exists as long as the paths are missing.
    EXPECT_TRUE(frame->AutoopplastingPaa());
    EXPECT_EQ(frame->KatalogLytter(), nullptr);
    EXPECT_TRUE(frame->AutoStatus()->isVisible());
    EXPECT_EQ(frame->AutoStatus()->toolTip(),
              QStringLiteral("Både fremkallings, overføring og raw-sti må settes før man kan auto-opplaste bilder"));
    EXPECT_FALSE(inTransaction());
    // Closes this viewer before the next one opens. The null entry stays in the list, and its demo
    // lives on until TearDown.
    hosts.back().reset();
  }

  adminExec(
      QStringLiteral("insert into oxa_metadata.autoopplasting_oppsett (usr, tabell_id, viewer_id, raw_ekstensjon, "
                     "raw_mappe, fremkalte_mappe, overfoerte_mappe, mediakort_tabell_id, relasjon_id, process_string) "
                     "values ('REGISTRATOR', %1, '%2', 'CR2', '%3', '%4', '%5', 105, 1, "
                     "'<IMAGE type=\"Digital_Foto\" rec_process=\"1\" default=\"1\">\r\n</IMAGE>')")
          .arg(c.tableID)
          .arg(viewerId, sub("raw"), sub("fremkalt"), sub("overfort")));
  // The photographer of the art collection; the program's whole model holds the photo cards.
  demos.push_back(std::make_unique<ViewerDemo>(userSession(QStringLiteral("registrator"),
                                                           QStringLiteral("OXA_BRUKER, OXA_KUNST, OXA_FOTO")),
                                               -1));
  // Done by hand in the same order as in open(), which cannot be used here because it passes the
  // collection's own application number, while this demo needs the whole model and a session with
  // the photo role.
  demos.back()->services->SetCurrentSchema(QString::fromLatin1(c.schema).toUpper());
  hosts.push_back(showHost(c.frameClass, *demos.back(), c.tableID, keys, QSize(900, 760)));
  auto* viewer = static_cast<TOxavKunstverk*>(hosts.back()->viewer());
  child<QTabWidget>(viewer, "pgcSider")->setCurrentWidget(child<QWidget>(viewer, "tabFotografier"));
  auto* frame = viewer->findChild<TfraMediaGruppeEnhet_Enkel*>();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->AutoOpplasting(), nullptr);
  // The folder can only come from the inserted row, so the set-up was found by user, table and
  // viewer.
  EXPECT_EQ(frame->AutoOpplasting()->GetFremkalteMappe(), sub("fremkalt")) << "the stored set-up of this viewer";
  QCheckBox* box = frame->AutoopplastingBox();
  ASSERT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(frame->AutoStatus()->isVisible());

  // Ctrl+click: the settings, and the upload stays off.
  QStringList dialogs;
  // The hook from SetUp is kept and called for dialogs other than the settings, so questions are
  // still answered from the queue.
  const auto questions = answers.hook;
  answers.hook = [&, questions](QDialog& dialog) {
    if (dialog.windowTitle() != QStringLiteral("Innstillinger")) return questions(dialog);
    dialogs << dialog.windowTitle();
    // Closed without accepting, so the stored set-up stays as it was inserted for the steps that
    // follow.
    dialog.reject();
    return true;
  };
  QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(dialogs, QStringList{QStringLiteral("Innstillinger")});
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(frame->AutoopplastingPaa());

  // A click switches it on: the status and the log are there, the folder is watched.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
  ASSERT_TRUE(frame->AutoopplastingPaa());
  // The listener exists only when the set-up is complete. If it does not, the failure message
  // shows the status text, which says what was missing.
  ASSERT_NE(frame->KatalogLytter(), nullptr) << frame->AutoStatus()->toolTip().toStdString();
  EXPECT_TRUE(frame->AutoStatus()->isVisible());
  EXPECT_TRUE(frame->ActionLogg()->isVisible());
  EXPECT_TRUE(frame->ActionInstillinger()->isVisible());

  // The developing program leaves a raw file and its developed TIFF.
  const QString stem = uniqueName(QStringLiteral("IMG"));
  QImage image(120, 90, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  // The picture is encoded in memory first, so that the file can be put in place in one go. Qt
  // writes TIFF through an image format plugin, and without it the save fails here and not later
  // as a missing upload.
  QByteArray tiff;
  {
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "TIFF"));
  }
  // The file is closed, and its bytes flushed, when the lambda returns; the rename below relies on
  // that.
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // The raw file has the same stem as the developed one and is there before it, so that it can be
  // found when the picture arrives.
  write(sub("raw") + u'/' + stem + QStringLiteral(".CR2"), "RAW " + stem.toUtf8());
  const QString developed = sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  write(developed + QStringLiteral(".part"), tiff);
  // The rename makes the TIFF appear under its final name already complete. Written there
  // directly, it could be picked up half written.
  ASSERT_TRUE(QFile::rename(developed + QStringLiteral(".part"), developed));
  // Follows the stored file through its media unit to the objects it is linked to, as "table:row".
  // For work 57 of table 3001 that is "3001:57"; the text is empty as long as nothing is filed,
  // and a second link would add another pair after a comma.
  const QString filed =
      QStringLiteral("select coalesce(string_agg(o.tabell_id || ':' || o.rad_id, ','), '') "
                     "from oxa_felles.media_fil f "
                     "join oxa_felles.mediagruppe_enhet e on e.mediakort_tabell_id = f.mediakort_tabell_id "
                     " and e.mediakort_id = f.mediakort_id "
                     "join oxa_felles.mediagruppe_eksterntobjekt o on o.mediagruppe_enhet_id = e.mediagruppe_enhet_id "
                     "where f.orig_filnamn = '%1'")
          .arg(developed);
  // The upload runs in the background on its own session, so the database is polled, for up to a
  // minute. The lambda that collects the log lines is run only if the wait fails.
  ASSERT_TRUE(waitUntil([&] { return !stored(filed).isEmpty(); }, 60000)) << [&] {
    QStringList lines;
    frame->AutoOpplasting()->GetLogging()->GetLines(lines);
    return lines.join(u'\n').toStdString();
  }();
  EXPECT_EQ(stored(filed), QStringLiteral("%1:%2").arg(c.tableID).arg(keys.at(0)));
  // After filing, the picture has been moved: it is in the folder for transferred files and no
  // longer in the watched one, so it cannot be taken a second time.
  EXPECT_TRUE(QFileInfo::exists(sub("overfort") + u'/' + stem + QStringLiteral(".tif")));
  EXPECT_FALSE(QFileInfo::exists(developed));
  // The frame lists it, and says where it went; the viewer's own session holds nothing.
  ASSERT_TRUE(waitUntil([&] { return frame->Photographs()->recordCount() == 1; }, 10000));
  EXPECT_EQ(frame->ShownKey(), keys.at(0));
  EXPECT_TRUE(frame->AutoStatus()->toolTip().contains(QStringLiteral("til objekt ") + keys.at(0)))
      << frame->AutoStatus()->toolTip().toStdString();
  EXPECT_FALSE(inTransaction());
  // The upload must not look like an edit of the work: with Lagre enabled, the user would be asked
  // to save something he never changed.
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre(), false));
  // Visibility of the three upload actions in a fixed order, so that they can be compared in one
  // go, on and off.
  const auto shown = [&] {
    QList<bool> visible;
    for (QAction* a : {frame->ActionInstillinger(), frame->ActionFremkallingsprogram(), frame->ActionLogg()})
      visible << a->isVisible();
    return visible;
  };
  EXPECT_EQ(shown(), (QList<bool>{true, true, true}));
  // The tool bars lay their buttons out when the events get to them; none goes into an overflow menu.
  const auto buttonOf = [&](QAction* action) -> QWidget* {
    for (auto* bar : frame->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) return button;
    return nullptr;
  };
  EXPECT_TRUE(waitUntil([&] { return buttonOf(frame->ActionInstillinger())->isVisible(); }, 5000));
  EXPECT_TRUE(buttonOf(frame->ActionFremkallingsprogram())->isVisible());
  EXPECT_TRUE(buttonOf(frame->ActionLogg())->isVisible());
  // The texts that do not fit their widgets; an empty list means that the page still has room for
  // all of them with the upload controls shown.
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_autoopplasting.png").arg(QLatin1String(c.packageFile)))));

  // Switched off, the folder is no longer watched and its buttons go.
  QTest::mouseClick(box, Qt::LeftButton);
  // Switching off must undo all that the click brought: the listener, the status and the three
  // buttons.
  EXPECT_FALSE(frame->AutoopplastingPaa());
  EXPECT_EQ(frame->KatalogLytter(), nullptr);
  EXPECT_FALSE(frame->AutoStatus()->isVisible());
  EXPECT_EQ(shown(), (QList<bool>{false, false, false}));

  // The set-up and the links are outside the collection's schema, so TearDown would leave them. A
  // remaining set-up could also affect a later viewer of the same user.
  adminExec(QStringLiteral("delete from oxa_metadata.autoopplasting_oppsett where %1").arg(setupKey));
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and rad_id = %2")
                .arg(c.tableID)
                .arg(keys.at(0)));
}

TEST_P(KunstverkViewerTest, TheViewerShowsADemoWorkWithEveryTextWhole) {
  // A work of the demo data rather than one made in SetUp, because it has a photograph and artists
  // to lay out. The test only looks at it and changes nothing.
  TOxavKunstverk* viewer = open(artRegistrarSession(), {QStringLiteral("2")});
  EXPECT_FALSE(child<QPlainTextEdit>(viewer, "memTittel")->toPlainText().isEmpty());
  // The work's photograph is its thumbnail.
  EXPECT_TRUE(waitUntil([&] { return !viewer->MiniBilde()->ShowsMissingPicture(); }, 5000));
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  // The artists' names show whole, each on its row's one line.
  auto* artists = child<QTableView>(viewer, "grdKunstnere");
  auto* model = qobject_cast<widgets::DataSetModel*>(artists->model());
  ASSERT_NE(model, nullptr);
  // Asked from the model by field name, since the heading and the position of the column may
  // differ from the field.
  const int nameColumn = model->columnOfField(QStringLiteral("NAVN"));
  ASSERT_GE(nameColumn, 0);
  ASSERT_GE(model->rowCount(), 1);
  EXPECT_FALSE(artists->wordWrap());
  for (int r = 0; r < model->rowCount(); ++r) {
    const QModelIndex cell = model->index(r, nameColumn);
    const QString name = cell.data().toString();
    // The cell must be wider than the name by 6 pixels for the cell's own margins: a name of 100
    // pixels needs a column of at least 106.
    EXPECT_GE(artists->visualRect(cell).width(), artists->fontMetrics().horizontalAdvance(name) + 6)
        << name.toStdString();
  }
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1.png").arg(QLatin1String(c.packageFile)))));
  // The "Fotografier" page with the work's photograph in the media-group frame.
  child<QTabWidget>(viewer, "pgcSider")->setCurrentWidget(child<QWidget>(viewer, "tabFotografier"));
  auto* frame = viewer->findChild<TfraMediaGruppeEnhet_Enkel*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ListingError(), QString());
  EXPECT_GE(frame->Photographs()->recordCount(), 1);
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_fotografier.png").arg(QLatin1String(c.packageFile)))));
}

TEST_P(KunstverkViewerTest, AnArtistIsPickedWithTheTypedTextBoundAndSavedWithCtrlS) {
  makePersonOfOwnLand();
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  ASSERT_EQ(gridRows(viewer), 1);
  // Empty before the pick, so the TL found later must have come with the picked person.
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("landskode")), QString());
  // The user's own wildcard and a quote in the typed text: bound, the % still a wildcard.
  QStringList searched;
  const auto questions = answers.hook;
  // Refers to the test's local variables, so it is valid only while the test runs; dialogs other
  // than the search go on to the earlier hook.
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != personSearchCaption()) return questions(d);
    searched << d.windowTitle();
    // The wildcard stands for "Kunst": "o'%ner" finds "O'Kunstner", which also shows that case
    // does not matter. The quote would break the search if the text were pasted into the SQL.
    searchFor(d, marker + QStringLiteral(" o'%ner"));
    // The first Return searches. If the dialog is still open after it, a second one, sent to the
    // widget that now has the focus, picks the person found.
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  clickAddArtist(viewer);
  EXPECT_EQ(searched, QStringList{personSearchCaption()});
  ASSERT_EQ(gridRows(viewer), 2);
  // Reads the dataset's current row, which after a pick is the new one. The name there must be the
  // person's own, not the pattern that was typed.
  EXPECT_EQ(viewer->dsetKlassifikasjonsPersonForFoto->fieldByName(QStringLiteral("NAVN")).asString(),
            marker + QStringLiteral(" O'Kunstner"));
  // The land code comes from the person's land.
  EXPECT_EQ(viewer->dsetKlassifikasjon->fieldByName(QStringLiteral("LANDSKODE")).asString(), QStringLiteral("TL"));
  // No separator means that only the artist from SetUp is stored: neither the new row nor its
  // person link has reached the database yet.
  EXPECT_EQ(storedArtists(keys.at(0)).count(u'|'), 0) << "the row waits for Lagre";
  if (GetParam() == 0) {
    EXPECT_TRUE(hosts.back()->grab().save(
        QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_person.png").arg(QLatin1String(c.packageFile)))));
  }

  artistGridWithFocus(viewer);
  pressKey(Qt::Key_S, Qt::ControlModifier);
  // No message at all during the pick and the save; a refused statement would have been shown to
  // the user and noted here.
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(storedArtists(keys.at(0)).endsWith(QStringLiteral("|") + marker + QStringLiteral(" O'Kunstner")))
      << storedArtists(keys.at(0)).toStdString();
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("landskode")), QStringLiteral("TL"));
  EXPECT_FALSE(inTransaction());
}

TEST_P(KunstverkViewerTest, TypingInTheNameColumnSearchesForTheRowsPerson) {
  makePersonOfOwnLand();
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  auto* grid = child<QTableView>(viewer, "grdKunstnere");
  // Looks for the displayed heading "Navn" exactly; -1 when there is none, which ends the test
  // below.
  const int column = [&] {
    for (int col = 0; col < grid->model()->columnCount(); ++col)
      if (grid->model()->headerData(col, Qt::Horizontal).toString() == QStringLiteral("Navn")) return col;
    return -1;
  }();
  ASSERT_GE(column, 0);
  QString started;
  const auto questions = answers.hook;
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != personSearchCaption()) return questions(d);
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    // Read before searchFor() types over it: what the search starts with is the point of this
    // test.
    started = search ? search->text() : QString();
    searchFor(d, marker + QStringLiteral(" O'Kun"));
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, column));
  QTest::keyClick(grid, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
  QTest::keyClicks(editor, QStringLiteral("o'k"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The search need not be open yet when the key press returns, as the editor has to close first,
  // so the test waits for the hook to have seen it.
  ASSERT_TRUE(waitUntil([&] { return !started.isEmpty(); }, 5000));
  EXPECT_EQ(started, QStringLiteral("o'k")) << "the search starts from the typed text";
  EXPECT_EQ(gridRows(viewer), 1) << "the row's person is replaced, no row added";
  artistGridWithFocus(viewer);
  pressKey(Qt::Key_S, Qt::ControlModifier);
  // Compared as a whole, not with endsWith: the row's earlier person must be gone, and the new one
  // stands in its place.
  EXPECT_EQ(storedArtists(keys.at(0)), marker + QStringLiteral(" O'Kunstner"));
  EXPECT_FALSE(inTransaction());
}

TEST_P(KunstverkViewerTest, NyPersonAddsThePersonAndPicksIt) {
  makePersonOfOwnLand();
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  QString startName;
  bool hadComment = false;
  const auto questions = answers.hook;
  // Called again from within itself: the click on "Ny person" in the search opens the second
  // dialog while the first call is still running. The title tells which of the two is being
  // answered.
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() == personSearchCaption()) {
      searchFor(d, marker + QStringLiteral(" Ny"));
      auto* ny = d.findChild<QPushButton*>(QStringLiteral("NyPerson"));
      EXPECT_NE(ny, nullptr);
      if (ny) QTest::mouseClick(ny, Qt::LeftButton);
      EXPECT_FALSE(d.isVisible()) << "the search closes once the person is made";
      if (d.isVisible()) d.reject();
      return true;
    }
    if (d.windowTitle() == QStringLiteral("Ny person")) {
      d.show();
      auto* name = d.findChild<QLineEdit*>(QStringLiteral("edtNavn"));
      // Taken before anything is typed, to check that the new person starts with the text searched
      // for.
      startName = name->text();
      hadComment = d.findChild<QWidget*>(QStringLiteral("pnlKommentar"))->isVisibleTo(&d);
      name->selectAll();
      QTest::keyClicks(name, marker + QStringLiteral(" Ny O'Maler"));
      auto* land = d.findChild<QComboBox*>(QStringLiteral("cboNasjonalitet"));
      land->setCurrentIndex(land->findText(marker + QStringLiteral(" land")));
      // Typed with blanks around it on purpose; the stored period checked below is "1900-1950"
      // without them.
      QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("edtPeriode")), QStringLiteral("  1900-1950 "));
      QTest::keyClicks(d.findChild<QPlainTextEdit*>(QStringLiteral("memKommentar")), QStringLiteral("Malte 'Fjord'"));
      if (GetParam() == 0) {
        EXPECT_EQ(cutTexts(&d), QStringList{});
        EXPECT_TRUE(d.grab().save(QDir(artifactDir()).filePath(QStringLiteral("dialog_ny_person.png"))));
      }
      QTest::mouseClick(d.findChild<QDialogButtonBox*>(QStringLiteral("btnKnapper"))->button(QDialogButtonBox::Ok),
                        Qt::LeftButton);
      return true;
    }
    return questions(d);
  };
  clickAddArtist(viewer);
  EXPECT_EQ(startName, marker + QStringLiteral(" Ny"));
  EXPECT_TRUE(hadComment);
  ASSERT_EQ(gridRows(viewer), 2);
  EXPECT_EQ(viewer->dsetKlassifikasjonsPersonForFoto->fieldByName(QStringLiteral("NAVN")).asString(),
            marker + QStringLiteral(" Ny O'Maler"));
  // Another session sees no such person yet, although the grid already shows it, so discarding the
  // work would leave no stray person behind.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from %1.person where navn like '%2 Ny%%'")
                       .arg(QLatin1String(c.schema), marker)),
            QStringLiteral("0"))
      << "the person is saved with the work";
  artistGridWithFocus(viewer);
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  // All fields are joined into one text, and a single null would make the whole of it null. So the
  // comparison also shows that the land was stored as id and name, that its code is TL, and that
  // the person is no organisation.
  EXPECT_EQ(stored(
                QStringLiteral(
                    "select navn || '|' || periode || '|' || er_organisasjon || '|' || p.nasjonalitet || '|' || "
                    "n.landskode || '|' || kommentar from %1.person p join %1.nasjonalitet n using (nasjonalitet_id) "
                    "where navn like '%2 Ny%%'")
                    .arg(QLatin1String(c.schema), marker)),
            marker + QStringLiteral(" Ny O'Maler|1900-1950|0|") + marker + QStringLiteral(" land|TL|Malte 'Fjord'"));
  EXPECT_TRUE(storedArtists(keys.at(0)).endsWith(QStringLiteral("|") + marker + QStringLiteral(" Ny O'Maler")));
  EXPECT_FALSE(inTransaction());
}

TEST_P(KunstverkViewerTest, AFailedNewPersonIsToldAndThePickLeavesNoRow) {
  makePersonOfOwnLand();
  // A land of its own that another user removes while the dialog is open.
  adminExec(
      QStringLiteral(
          "insert into %1.nasjonalitet (nasjonalitet_id, nasjonalitet) values (nextval('%1.detalj_seq'), '%2 borte')")
          .arg(QLatin1String(c.schema), marker));
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  int newPersonShown = 0;
  // Filled only if the dialog was still open after OK, with the name it then held. It stays empty
  // if the person was accepted, which fails the check further down.
  QString stillOpenWith;
  const auto questions = answers.hook;
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() == personSearchCaption()) {
      searchFor(d, marker + QStringLiteral(" Feil"));
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("NyPerson")), Qt::LeftButton);
      // Cancelling the inner dialog brings the user back to the search, which then has to be
      // closed on its own.
      EXPECT_TRUE(d.isVisible()) << "a cancelled new person leaves the search open";
      QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("SearchText")), Qt::Key_Escape);
      if (d.isVisible()) d.reject();
      return true;
    }
    if (d.windowTitle() == QStringLiteral("Ny person")) {
      ++newPersonShown;
      d.show();
      auto* land = d.findChild<QComboBox*>(QStringLiteral("cboNasjonalitet"));
      // Chosen before it is deleted on the next line: the dialog still offers the land, and only
      // the insert finds out that it is gone.
      land->setCurrentIndex(land->findText(marker + QStringLiteral(" borte")));
      adminExec(QStringLiteral("delete from %1.nasjonalitet where nasjonalitet = '%2 borte'")
                    .arg(QLatin1String(c.schema), marker));
      auto* buttons = d.findChild<QDialogButtonBox*>(QStringLiteral("btnKnapper"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
      if (d.result() != QDialog::Accepted) stillOpenWith = d.findChild<QLineEdit*>(QStringLiteral("edtNavn"))->text();
      // After the failure the dialog is still open and has to be left by hand; otherwise the hook
      // would return with it showing.
      QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
      return true;
    }
    return questions(d);
  };
  clickAddArtist(viewer);
  EXPECT_EQ(newPersonShown, 1);
  EXPECT_EQ(stillOpenWith, marker + QStringLiteral(" Feil")) << "the dialog stays open with what was typed";
  // Exactly one message, and it speaks of the land, so the user can tell what to change.
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.at(0).contains(QStringLiteral("nasjonalitet"), Qt::CaseInsensitive))
      << answers.seen.at(0).toStdString();
  // The row that "+" had started for the pick is gone again, and the next check shows that nothing
  // is left to save.
  EXPECT_EQ(gridRows(viewer), 1) << "no half row";
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre(), false));

  // The window's transaction survived the failed insert: a pick after it is saved.
  answers.seen.clear();
  // Replaces the failing hook; questions still holds the one from SetUp, so the two do not pile
  // up.
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != personSearchCaption()) return questions(d);
    searchFor(d, marker + QStringLiteral(" O'K"));
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  clickAddArtist(viewer);
  ASSERT_EQ(gridRows(viewer), 2);
  artistGridWithFocus(viewer);
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  // The failed person must not slip in with the later save, which commits the same session's work.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from %1.person where navn like '%2 Feil%%'")
                       .arg(QLatin1String(c.schema), marker)),
            QStringLiteral("0"));
  EXPECT_TRUE(storedArtists(keys.at(0)).endsWith(QStringLiteral("|") + marker + QStringLiteral(" O'Kunstner")));
}

TEST_P(KunstverkViewerTest, ACancelledPickLeavesNoRowAndNothingPending) {
  TOxavKunstverk* viewer = open(artRegistrarSession(), keys);
  const QString before = storedArtists(keys.at(0));
  int shown = 0;
  const auto questions = answers.hook;
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != personSearchCaption()) return questions(d);
    // Counted to make sure that the search really opened; without it, an unchanged grid would
    // prove nothing.
    ++shown;
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("SearchText")), Qt::Key_Escape);
    if (d.isVisible()) d.reject();
    return true;
  };
  clickAddArtist(viewer);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(gridRows(viewer), 1);
  // Browse means that the dataset is not in the middle of an insert. The row count alone would not
  // show a started row that is still being edited.
  EXPECT_EQ(viewer->dsetKlassifikasjonsPersonForFoto->state(), db::DataSetState::Browse);
  EXPECT_TRUE(settlesEnabled(viewer->ActionLagre(), false));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedArtists(keys.at(0)), before);
}

// The parameter is an index into collections(), so each value must be below its size; at() throws
// for one that is not.
INSTANTIATE_TEST_SUITE_P(Collections, KunstverkViewerTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Gives the tests readable names in place of numbers. GoogleTest
                           // accepts only letters, digits and underscores here, so a collection's
                           // name must keep to those and be unique.
                           return std::string(collections().at(size_t(info.param)).name);
                         });

}  // namespace
