// The art history's work frame on the demo database as a registrar uses it: a work card edited,
// saved, discarded and browsed, a card without a classification given one once, the curriculum
// picked into the illustration memo at the caret, the role and collection texts shown, and a
// table of another person universe refused in words.
#include "SystemViewersTestSupport.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_Verk_kunsthistorie.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtCore/QDir>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kWorkTable = 3201;
// Opening the work frame on this table id is the refused case:
// ATableOfAnotherPersonUniverseIsRefusedInWords expects a message that names "personunivers 2".
constexpr int kPersonTable = 3203;
constexpr int kArtHistoryApplication = 32;

// Each open() takes a new session from here, so a viewer never shares a transaction with one
// opened earlier in the same test.
std::unique_ptr<db::Session> artRegistrarSession() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
}

// Gives each test three work cards of its own, named by a unique marker and the numbers 0 to 2. A
// test opens the frame with open(), acts through widgets and keys, and compares what the form
// shows with what storedClass() or stored() reads. Those reads do not see what the viewer has
// pending, so an old value there means "not committed yet". The viewer opened last is at the back
// of demos and hosts.
class VerkKunsthistorieFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    marker = uniqueName(QStringLiteral("Kort"));
    // One block for each card: the procedure returns the new id, the update titles its
    // classification and puts it in collection 2, and the insert links person 1 in role 1. The
    // first test expects these to show as "Louvre", "Lorenzo Bellani" and "Kunstner".
    for (int i = 0; i < 3; ++i)
      adminExec(QStringLiteral(
                    "do $$ declare id numeric; begin "
                    "call kunsthistorie.new_empty_arkivkort(id, '%1 %2'); "
                    "update oxa_hist_kunst.verk_klassifikasjon set tittel = '%1 %2', samling_id = 2 "
                    "where verksident = id; "
                    "insert into oxa_hist_kunst.verk_person (verksident, person_id, personrolle_id) values (id, 1, 1); "
                    "end $$")
                    .arg(marker)
                    .arg(i));
    // The ids come back as one comma-joined text in ascending order, so keys.at(0) is the card
    // titled with the marker and " 0". QString::arg leaves "%%" as it is, and LIKE matches the
    // same with two wildcards as with one.
    keys = stored(QStringLiteral(
                      "select string_agg(verksident::text, ',' order by verksident) from oxa_hist_kunst.verk_ny "
                      "where annen_arkivident like '%1 %%'")
                      .arg(marker))
               .split(u',');
    // Splitting an empty result still gives a list with one empty entry, so the exact count is
    // what shows that the cards were made.
    ASSERT_EQ(keys.size(), 3);
    answers.install();
  }
  // The responder goes first, so that no dialog during the teardown is answered by a test's plan.
  // The hosts go before the demos they were built on, and both before the delete, because a
  // transaction left open by a viewer could lock these rows and make the delete wait.
  void TearDown() override {
    SetDialogResponder({});
    for (auto& h : hosts) h.reset();
    for (auto& d : demos) d.reset();
    adminExec(QStringLiteral("update oxa_hist_kunst.verk_ny set siste_klassifikasjon = null where verksident in (%1);"
                             "delete from oxa_hist_kunst.verk_ny where verksident in (%1)")
                  .arg(keys.join(u',')));
  }
  // The schema is set on the services before the frame is built on them. The returned frame
  // belongs to the host just added, so the pointer is good only until that host is reset.
  TframeVerkKunsthistorie* open(const QStringList& showKeys, int tableID = kWorkTable) {
    demos.push_back(std::make_unique<ViewerDemo>(artRegistrarSession(), kArtHistoryApplication));
    demos.back()->services->SetCurrentSchema(QStringLiteral("OXA_HIST_KUNST"));
    hosts.push_back(
        showHost(TOxaObjectViewerFrame::FrameClass<TframeVerkKunsthistorie>(QStringLiteral("TframeVerkKunsthistorie")),
                 *demos.back(), tableID, showKeys, QSize(900, 760)));
    // The cast is unchecked and holds because the host was given this very frame class above.
    return static_cast<TframeVerkKunsthistorie*>(hosts.back()->viewer());
  }
  // Joins through siste_klassifikasjon, so it reads the classification the card points to now and
  // not an older one of the same card. The field is pasted into the select list, which lets a
  // caller pass an expression such as coalesce(motiv, '').
  QString storedClass(const QString& key, const QString& field) {
    return stored(QStringLiteral("select %1 from oxa_hist_kunst.verk_klassifikasjon k join oxa_hist_kunst.verk_ny v "
                                 "on v.siste_klassifikasjon = k.klassifikasjons_ident where v.verksident = %2")
                      .arg(field, key));
  }
  // Answers the illustration picker: the entry, then OK; an empty entry cancels.
  void pickInPicker(const QString& entry) {
    // Must be set before the key that opens the picker is pressed. Returning false leaves any
    // other dialog to the planned answers.
    answers.hook = [entry](QDialog& dialog) {
      if (dialog.windowTitle() != QStringLiteral("Velg grunnfagsillu-info")) return false;
      if (entry.isEmpty()) {
        dialog.reject();
        return true;
      }
      auto* combo = dialog.findChild<QComboBox*>();
      // An entry that is not in the list gives index -1, which clears the selection, so the memo's
      // text would then miss the expected entry.
      combo->setCurrentIndex(combo->findText(entry));
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return true;
    };
  }

  QString marker;
  // In ascending order of id; the row numbers given to showRow() index this same list when it is
  // passed to open().
  QStringList keys;
  DialogAnswers answers;
  // Declared before hosts: members are destroyed in reverse order, so a host never outlives the
  // demo it refers to.
  std::vector<std::unique_ptr<ViewerDemo>> demos;
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

// Takes card 0 through a save, then makes an edit and declines it when moving to card 1, and comes
// back to see that only the saved edit remains.
TEST_F(VerkKunsthistorieFrameTest, ACardIsEditedSavedDiscardedAndBrowsed) {
  TframeVerkKunsthistorie* frame = open(keys);
  auto* title = child<QPlainTextEdit>(frame, "memTittel");
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 0"));
  EXPECT_EQ(child<QLineEdit>(frame, "edtAnnenArkivident")->text(), marker + QStringLiteral(" 0"));
  // The collection's and the role's texts are there.
  EXPECT_EQ(child<QComboBox>(frame, "cboSamling")->currentText(), QStringLiteral("Louvre"));
  auto* persons = child<QTableView>(frame, "grdPersoner");
  // Gathers the visible cells of the first row in model order; hidden columns are skipped, so the
  // list holds just what the user reads.
  QStringList shown;
  for (int col = 0; col < persons->model()->columnCount(); ++col)
    if (!persons->isColumnHidden(col)) shown << persons->model()->index(0, col).data().toString();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Lorenzo Bellani"), QStringLiteral("Kunstner")}));
  // The name shows whole, on its row's one line.
  EXPECT_FALSE(persons->wordWrap());
  // Measures the first visible column only, the one with the name, and then leaves the loop. The
  // cell must be at least the text's width plus 6 pixels.
  for (int col = 0; col < persons->model()->columnCount(); ++col) {
    if (persons->isColumnHidden(col)) continue;
    const QModelIndex name = persons->model()->index(0, col);
    EXPECT_GE(persons->visualRect(name).width(),
              persons->fontMetrics().horizontalAdvance(QStringLiteral("Lorenzo Bellani")) + 6);
    break;
  }

  typeOver(title, marker + QStringLiteral(" endret"));
  // Clicks near the left edge, where the check box has its indicator; the middle of a wide check
  // box can lie outside the part that reacts to a click.
  QTest::mouseClick(child<QCheckBox>(frame, "chkBegrensTilgang"), Qt::LeftButton, {}, QPoint(6, 8));
  // Both edits are still only in the form here, so the database must have the old title.
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" 0"));
  // The click before this was in another control; the shortcut is sent with the focus in an edit
  // of the card.
  title->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("tittel")), marker + QStringLiteral(" endret"));
  EXPECT_EQ(stored(QStringLiteral("select begrens_tilgang from oxa_hist_kunst.verk_ny where verksident = %1")
                       .arg(keys.at(0))),
            QStringLiteral("1"));
  EXPECT_FALSE(demos.back()->session->inTransaction());

  typeOver(child<QPlainTextEdit>(frame, "memMotiv"), QStringLiteral("Kastes"));
  // Planned before the key press, because leaving a card with a pending edit asks at once whether
  // to save it.
  answers.plan({QStringLiteral("&No")});
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" 1"));
  // The coalesce makes a null motive read as empty text, so the check holds whether the field is
  // null or blank.
  EXPECT_TRUE(storedClass(keys.at(0), QStringLiteral("coalesce(motiv, '')")).isEmpty());
  EXPECT_FALSE(demos.back()->session->inTransaction());
  title->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(title->toPlainText(), marker + QStringLiteral(" endret"));
}

// Made once and committed on its own: the card shows with it, nothing stays open, and showing it
// again makes no second one.
TEST_F(VerkKunsthistorieFrameTest, ACardWithoutAClassificationGetsOneOnce) {
  // Clears only the link. Classification rows the card already has stay in the table, which is why
  // the counts below are compared with the number found now: with one row before, two are expected
  // after.
  adminExec(QStringLiteral("update oxa_hist_kunst.verk_ny set siste_klassifikasjon = null where verksident = %1")
                .arg(keys.at(1)));
  const QString before = stored(
      QStringLiteral("select count(*) from oxa_hist_kunst.verk_klassifikasjon where verksident = %1").arg(keys.at(1)));
  TframeVerkKunsthistorie* frame = open(keys);
  // The frame opens on row 0, so this is the first time the card without a classification is
  // shown.
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_FALSE(stored(QStringLiteral("select siste_klassifikasjon from oxa_hist_kunst.verk_ny where verksident = %1")
                          .arg(keys.at(1)))
                   .isEmpty());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_hist_kunst.verk_klassifikasjon where verksident = %1")
                       .arg(keys.at(1)))
                .toInt(),
            before.toInt() + 1);
  EXPECT_FALSE(demos.back()->session->inTransaction());
  EXPECT_TRUE(child<QPlainTextEdit>(frame, "memTittel")->isEnabled());
  // Leaves the card and returns to it, so that it is shown a second time; the count must stay at
  // one more than before.
  ASSERT_TRUE(hosts.back()->showRow(0));
  ASSERT_TRUE(hosts.back()->showRow(1));
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_hist_kunst.verk_klassifikasjon where verksident = %1")
                       .arg(keys.at(1)))
                .toInt(),
            before.toInt() + 1);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_F(VerkKunsthistorieFrameTest, CtrlSpaceInsertsTheCurriculumAtTheCaret) {
  TframeVerkKunsthistorie* frame = open(keys);
  auto* memo = child<QPlainTextEdit>(frame, "memGrunnfagsilluInfo");
  // Two blanks stand between the words. Position 4 is after "Før" and the first blank, so the
  // inserted text gets a blank on both sides.
  typeOver(memo, QStringLiteral("Før  etter"));
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(4);
  memo->setTextCursor(cursor);
  pickInPicker(QStringLiteral("Barokkens kunst"));
  QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Før Barokkens kunst etter"));
  // The caret ends behind the inserted text: 4 plus the 15 characters of "Barokkens kunst" is 19.
  EXPECT_EQ(memo->textCursor().position(), 4 + int(QStringLiteral("Barokkens kunst").size()));
  // Cancel leaves it; a blank without Ctrl is a blank.
  pickInPicker(QString());
  QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Før Barokkens kunst etter"));
  // Typed at the caret, position 19, so this blank joins the one already before "etter" and makes
  // two.
  QTest::keyClick(memo, Qt::Key_Space);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Før Barokkens kunst  etter"));
  frame->ActionLagre()->trigger();
  EXPECT_EQ(storedClass(keys.at(0), QStringLiteral("grunnfagsillu_info")),
            QStringLiteral("Før Barokkens kunst  etter"));
}

TEST_F(VerkKunsthistorieFrameTest, ATableOfAnotherPersonUniverseIsRefusedInWords) {
  // The refusal comes while the frame is being opened, so the message is already in answers.seen
  // when open() returns. The frame itself still exists, but has no current object and nothing to
  // delete.
  TframeVerkKunsthistorie* frame = open({QStringLiteral("1")}, kPersonTable);
  const QString told = answers.seen.join(u'\n');
  EXPECT_TRUE(told.contains(QStringLiteral("personunivers 2"))) << told.toStdString();
  QString id;
  frame->GetCurrentObjectID(id);
  EXPECT_TRUE(id.isEmpty());
  EXPECT_FALSE(frame->ActionSlettVerk()->isEnabled());
}

// A link changed in the "Fotografier" frame (a photograph unlinked, or made the default one) waits
// with the card: Ctrl+S in the card commits it, "Nei" when the user leaves the card commits nothing.
TEST_F(VerkKunsthistorieFrameTest, ALinkChangedInThePhotographsFrameIsSavedByCtrlSAndDroppedByNei) {
  // Makes two photographs with negative card ids derived from the work's key: key 57 gives -570
  // and -571, key 58 gives -580 and -581, so two works never share one.
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id, tittel) "
                           "select %1, -%2 * 10 - n, '%3 foto ' || n from generate_series(0, 1) n")
                .arg(kWorkTable)
                .arg(keys.at(0), marker));
  const QStringList units = stored(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by 1) from "
                                                  "oxa_felles.mediagruppe_enhet where tittel like '%1 foto %%'")
                                       .arg(marker))
                                .split(u',');
  ASSERT_EQ(units.size(), 2);
  // Reads the card's links as one text of id and default flag, for example "81:1,82:0". The
  // coalesce gives empty text instead of null when no link is left.
  const QString links = QStringLiteral("select coalesce(string_agg(mediagruppe_enhet_id || ':' || er_default, ',' "
                                       "order by mediagruppe_enhet_id), '') from oxa_felles.mediagruppe_eksterntobjekt "
                                       "where tabell_id = %1 and rad_id = %2")
                            .arg(kWorkTable)
                            .arg(keys.at(0));
  const QString asLinked = units.at(0) + QStringLiteral(":1,") + units.at(1) + QStringLiteral(":0");
  // One run of the loop below: which action is used on the second photograph, how its question is
  // answered, whether the card is then saved or left with "Nei", and the links expected in the
  // database.
  struct Case {
    const char* name;
    // A pointer to the getter and not the action itself, because each case opens a viewer of its
    // own and the action does not exist until then.
    QAction* (TfraMediaGruppeEnhet_Enkel::*action)() const;
    QStringList press;  // the answer to the action's question, when it asks
    bool save;
    QString stored;
  };
  // With photographs 81 and 82, unlinking the second leaves "81:1" and making it the default gives
  // "81:0,82:1". The two cases declined with "Nei" must end as they began, "81:1,82:0".
  const Case cases[] = {
      {"unlink, Ctrl+S",
       &TfraMediaGruppeEnhet_Enkel::ActionFjernKobling,
       {"&Yes"},
       true,
       units.at(0) + QStringLiteral(":1")},
      {"unlink, Nei", &TfraMediaGruppeEnhet_Enkel::ActionFjernKobling, {"&Yes"}, false, asLinked},
      {"default, Ctrl+S",
       &TfraMediaGruppeEnhet_Enkel::ActionSettDefaultFoto,
       {},
       true,
       units.at(0) + QStringLiteral(":0,") + units.at(1) + QStringLiteral(":1")},
      {"default, Nei", &TfraMediaGruppeEnhet_Enkel::ActionSettDefaultFoto, {}, false, asLinked},
  };
  answers.hook = [this](QDialog& dialog) { return answers.pressStandard(dialog); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have committed a change, so the links are put back for each one: the
    // first photograph is the default, the second is not.
    adminExec(
        QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and rad_id = %2; "
                       "insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, "
                       "relasjon_id, er_default) values (%3, %1, %2, 1, '1'), (%4, %1, %2, 1, '0')")
            .arg(kWorkTable)
            .arg(keys.at(0), units.at(0), units.at(1)));
    TframeVerkKunsthistorie* viewer = open(keys);
    // The page has to be the current one for the photographs frame to be visible and its list
    // clickable.
    child<QTabWidget>(viewer, "pgcSider")->setCurrentWidget(child<QWidget>(viewer, "tabFotografier"));
    auto* frame = viewer->findChild<TfraMediaGruppeEnhet_Enkel*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->ListingError(), QString());
    ASSERT_EQ(frame->Photographs()->recordCount(), 2);
    // The second photograph, clicked in the list.
    QTreeView* list = frame->PhotographGrid()->view();
    const QModelIndex second = list->model()->index(1, 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    ASSERT_EQ(frame->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asString(), units.at(1));
    QAction* action = (frame->*c.action)();
    answers.plan(c.press);
    QWidget* button = nullptr;
    // The frame can have several tool bars; widgetForAction gives null for a bar without the
    // action, and the first button found is kept.
    for (auto* bar : frame->findChildren<QToolBar*>())
      if (!button) button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(stored(links), asLinked) << "not committed yet";
    // The change is already made in the viewer's own transaction, while stored() reads from
    // outside it and still sees the old links.
    EXPECT_TRUE(demos.back()->session->inTransaction());
    EXPECT_TRUE(settlesEnabled(viewer->ActionLagre())) << "the card's Lagre counts the link";
    child<QPlainTextEdit>(viewer, "memTittel")->setFocus();
    // Drops the question the unlinking asked, so that only dialogs from the save or the move are
    // counted below.
    answers.seen.clear();
    if (c.save) {
      pressKey(Qt::Key_S, Qt::ControlModifier);
      EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
    } else {
      answers.plan({QStringLiteral("&No")});
      pressKey(Qt::Key_Right, Qt::AltModifier);
      EXPECT_EQ(answers.seen,
                QStringList{QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?")});
      // The photographs frame has followed the card to the next work.
      EXPECT_EQ(frame->ShownKey(), keys.at(1));
    }
    EXPECT_FALSE(demos.back()->session->inTransaction());
    EXPECT_EQ(stored(links), c.stored);
    // Nothing declined comes back with a later save.
    child<QPlainTextEdit>(viewer, "memTittel")->setFocus();
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored(links), c.stored);
    // Closes this viewer before the next case resets the links. Its demo stays until the teardown,
    // which may reset the emptied entry again without harm.
    hosts.back().reset();
  }
  // The links refer to the photographs, so they are deleted first.
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id in (%1); "
                           "delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)")
                .arg(units.join(u',')));
}

// Uses a card of the demo data and not one made in SetUp. No text may be cut at the host's size,
// and a picture of the window is saved among the artifacts.
TEST_F(VerkKunsthistorieFrameTest, TheFrameShowsADemoCardWithEveryTextWhole) {
  TframeVerkKunsthistorie* frame = open({QStringLiteral("2")});
  EXPECT_FALSE(child<QPlainTextEdit>(frame, "memTittel")->toPlainText().isEmpty());
  EXPECT_EQ(cutTexts(hosts.back().get()), QStringList{});
  EXPECT_TRUE(hosts.back()->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXAKunsthistorie.png"))));
}

}  // namespace
