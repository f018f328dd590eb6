// The four collection viewers on one card (church, rural, textile, ethnographic) as a registrar
// uses them: an object edited, saved, discarded and browsed, a new object numbered from the
// collection's sequence and dated today, the save question with an open transaction of the window
// (an unlinked photograph), and what a refused save leaves behind; the database is checked after
// each step. The rural viewer on a table named bys_gjenstand reads and numbers from that table.
// Another user's lock and a lost connection are among the cases every viewer package passes
// (ViewerLostConnectionTest, ViewerSaveDisciplineTest).
#include "SamlingerTestSupport.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "OXAV_Bygdesamlingen_Gjenstand.h"
#include "OXAV_Kirkesamlingen_Gjenstand.h"
#include "V_EnkelEtnografi_Gjenstand.h"
#include "V_Tekstilsamlingen_Gjenstand.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtTest/QTest>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>

using namespace oxa;
using namespace oxa::test;

namespace {

struct Collection {
  const char* name;  // the test's name, and the package file's for the screenshot
  const char* schema;
  const char* table;
  int application;
  int tableID;
  const char* role;
  TOxaObjectViewerFrameClass frameClass;
  const char* ownField;  // a field only this collection's form shows, and its control
  const char* ownControl;
};

std::vector<Collection> collections() {
  return {
      {"OXAKirkesamlingen", "kirke", "ks_gjenstand", 21, 2101, "OXA_KIRKE",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Kirkesamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Kirkesamlingen_Gjenstand")),
       "utfoert_av", "edtUtfoertAv"},
      {"OXABygdesamlingen", "bygd", "bs_gjenstand", 22, 2201, "OXA_BYGD",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Bygdesamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Bygdesamlingen_Gjenstand")),
       "gammelt_nummer", "edtGammeltNummer"},
      {"OXATEKSTILSAMLINGEN", "tekstil", "tekstil_gjenstand", 23, 2301, "OXA_TEKSTIL",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Tekstilsamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Tekstilsamlingen_Gjenstand")),
       "kjonn_alder", "edtKjonnAlder"},
      {"OXAENKELETNOGRAFI", "etno", "etno_gjenstand", 24, 2401, "OXA_ETNO",
       TOxaObjectViewerFrame::FrameClass<TOXAV_EnkelEtnografi_Gjenstand>(
           QStringLiteral("TOXAV_EnkelEtnografi_Gjenstand")),
       "etnisk_gruppe", "memEtniskGruppe"},
      {"OXABygdesamlingenBys", "bygd", "bys_gjenstand", 22, 2202, "OXA_BYGD",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Bygdesamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Bygdesamlingen_Gjenstand")),
       "gammelt_nummer", "edtGammeltNummer"},
  };
}

class GjenstandKortViewerTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    c = collections().at(size_t(GetParam()));
    marker = uniqueName(QStringLiteral("Kort")).left(28);
    // Three objects of the test's own, numbered from the collection's sequence.
    adminExec(QStringLiteral("insert into %1 (gjenstand_id, museumsnr, gjenstandsnavn, antall_deler) "
                             "select nextval('%2_id_seq'), '%3', 'Gjenstand ' || n, n from generate_series(0, 2) n")
                  .arg(full(), full(), marker));
    keys = stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by gjenstand_id) from %1 "
                                 "where museumsnr = '%2'")
                      .arg(full(), marker))
               .split(u',');
    ASSERT_EQ(keys.size(), 3);
    answers.install();
    answers.hook = [this](QDialog& dialog) { return answers.pressStandard(dialog); };
  }
  void TearDown() override {
    // The window closes while the answers still stand.
    host.reset();
    demo.reset();
    SetDialogResponder({});
    adminExec(QStringLiteral("delete from %1 where museumsnr like '%2%%' or gjenstand_id in (%3)")
                  .arg(full(), marker, made.isEmpty() ? QStringLiteral("-1") : made.join(u',')));
  }
  QString full() const { return QStringLiteral("%1.%2").arg(QLatin1String(c.schema), QLatin1String(c.table)); }
  TOXAV_GjenstandKort* open(const QStringList& showKeys) {
    demo = std::make_unique<ViewerDemo>(collectionSession(QLatin1String(c.role), QLatin1String(c.schema)),
                                        c.application);
    host = showHost(c.frameClass, *demo, c.tableID, showKeys, QSize(900, 700));
    return static_cast<TOXAV_GjenstandKort*>(host->viewer());
  }
  QString storedField(const QString& key, const QString& field) {
    return stored(QStringLiteral("select %1 from %2 where gjenstand_id = %3").arg(field, full(), key));
  }
  void act(TOXAV_GjenstandKort* viewer, QAction* action) {
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }
  // The "Foto" tab in front, as the user clicks it.
  void showPhotoTab(TOXAV_GjenstandKort* viewer) {
    auto* tabs = child<QTabWidget>(viewer, "pgcGjenstand");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == QStringLiteral("Foto")) tabs->setCurrentIndex(i);
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Foto"));
  }
  // The photographs the frame lists, by unit id.
  static QList<qint64> listed(TfraMediaGruppeEnhet_Enkel* frame) {
    QList<qint64> ids;
    db::DataSet* ds = frame->Photographs();
    if (!ds || !ds->active()) return ids;
    for (int r = 0; r < ds->recordCount(); ++r)
      ids << ds->valueAt(r, ds->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).index()).toLongLong();
    return ids;
  }
  // The user clicks the action's button on the frame's tool bar.
  static void clickFrameAction(TfraMediaGruppeEnhet_Enkel* frame, QAction* action) {
    for (auto* bar : frame->findChildren<QToolBar*>()) {
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        ASSERT_TRUE(button->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    FAIL() << "no button for " << action->text().toStdString();
  }
  QString currentKey(TOXAV_GjenstandKort* viewer) {
    QString id;
    viewer->GetCurrentObjectID(id);
    return id;
  }

  Collection c;
  QString marker;
  QStringList keys;
  QStringList made;
  DialogAnswers answers;
  std::unique_ptr<ViewerDemo> demo;
  std::unique_ptr<ViewerHost> host;
};

TEST_P(GjenstandKortViewerTest, AnObjectIsEditedSavedDiscardedAndBrowsed) {
  TOXAV_GjenstandKort* viewer = open(keys);
  EXPECT_EQ(viewer->TableName(), QLatin1String(c.table)) << "the table the viewer reads";
  auto* name = child<QLineEdit>(viewer, "edtGjenstandsnavn");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Gjenstand 0"));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtMuseumsnr")->text(), marker);

  // Typed and saved with Ctrl+S: the database has it, the session nothing pending. Initials are
  // capitals whatever is typed; the check box is a "1".
  typeOver(name, QStringLiteral("Alterkalk endret"));
  typeOver(child<QLineEdit>(viewer, "edtRegInitialer"), QStringLiteral("kh"));
  child<QCheckBox>(viewer, "chkRegistrert")->setFocus();
  pressKey(Qt::Key_Space);
  auto* own = viewer->findChild<QWidget*>(QLatin1String(c.ownControl));
  ASSERT_NE(own, nullptr) << c.ownControl;
  typeOver(own, QStringLiteral("Eget felt"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Gjenstand 0"));
  EXPECT_TRUE(settlesEnabled(viewer->actLagre));
  name->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Alterkalk endret"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("reg_initialer")), QStringLiteral("KH"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("registrert")), QStringLiteral("1"));
  EXPECT_EQ(storedField(keys.at(0), QLatin1String(c.ownField)), QStringLiteral("Eget felt"));
  EXPECT_FALSE(demo->session->inTransaction());

  // Discarded with Angre: nothing stored, the form as the database has it.
  typeOver(name, QStringLiteral("Kastes"));
  act(viewer, viewer->actAngre);
  EXPECT_EQ(name->text(), QStringLiteral("Alterkalk endret"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Alterkalk endret"));
  EXPECT_FALSE(demo->session->inTransaction());

  // Alt+Right with an edit pending: "Nei" discards it, the next object shows.
  typeOver(name, QStringLiteral("Avvist"));
  answers.plan({QStringLiteral("&No")});
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(currentKey(viewer), keys.at(1));
  EXPECT_EQ(name->text(), QStringLiteral("Gjenstand 1"));
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Alterkalk endret"));
  EXPECT_FALSE(demo->session->inTransaction());
  // "Ja" saves on the way back.
  typeOver(name, QStringLiteral("Lagres ved spørsmålet"));
  answers.plan({QStringLiteral("&Yes")});
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(currentKey(viewer), keys.at(0));
  EXPECT_EQ(storedField(keys.at(1), QStringLiteral("gjenstandsnavn")), QStringLiteral("Lagres ved spørsmålet"));
  EXPECT_EQ(answers.seen.size(), 2) << answers.seen.join(u'\n').toStdString();
  for (const QString& q : answers.seen)
    EXPECT_EQ(q, QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"));
}

TEST_P(GjenstandKortViewerTest, ANewObjectTakesItsKeyFromTheSequenceAndTodaysDate) {
  TOXAV_GjenstandKort* viewer = open(keys);
  const qint64 highest = stored(QStringLiteral("select max(gjenstand_id) from %1").arg(full())).toLongLong();
  child<QLineEdit>(viewer, "edtGjenstandsnavn")->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  const QString key = currentKey(viewer);
  made << key;
  EXPECT_GT(key.toLongLong(), highest);
  EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(viewer, "edtMuseumsnr"));
  EXPECT_EQ(child<QDateEdit>(viewer, "dteRegistreringsdato")->date(), QDate::currentDate());
  EXPECT_EQ(storedField(key, QStringLiteral("count(*)")), QStringLiteral("0")) << "the new object waits for Lagre";
  QTest::keyClicks(QApplication::focusWidget(), marker + QStringLiteral("-ny"));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedField(key, QStringLiteral("museumsnr")), marker + QStringLiteral("-ny"));
  EXPECT_EQ(storedField(key, QStringLiteral("registreringsdato::date")), QDate::currentDate().toString(Qt::ISODate));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

TEST_P(GjenstandKortViewerTest, NyWithUnsavedEditsAsksAndCancellingKeepsTheOldObject) {
  TOXAV_GjenstandKort* viewer = open(keys);
  auto* name = child<QLineEdit>(viewer, "edtGjenstandsnavn");
  typeOver(name, QStringLiteral("Uferdig"));
  answers.plan({QStringLiteral("Cancel")});
  pressKey(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(answers.seen.size(), 1);
  EXPECT_EQ(currentKey(viewer), keys.at(0));
  EXPECT_EQ(name->text(), QStringLiteral("Uferdig")) << "the edit stays, for the user to finish";
  EXPECT_EQ(viewer->dsetGjenstand->recordCount(), 1) << "no new record";
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Gjenstand 0"));
}

// A photograph unlinked in the media groups waits in the window's transaction: the save question
// counts it, "Lagre" and "Angre" too, and "Nei" rolls it back for good.
TEST_P(GjenstandKortViewerTest, AnUnlinkedPhotographIsPendingForTheQuestionLagreAndAngre) {
  // A photograph linked to the first object, for good.
  adminExec(
      QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id) values (%1, %2) "
                     "on conflict do nothing; "
                     "insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id) "
                     "select mediagruppe_enhet_id, %1, %2 from oxa_felles.mediagruppe_enhet "
                     "where mediakort_tabell_id = %1 and mediakort_id = %2")
          .arg(c.tableID)
          .arg(keys.at(0)));
  const QString links = QStringLiteral(
                            "select count(*) from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                            "and rad_id = %2")
                            .arg(c.tableID)
                            .arg(keys.at(0));
  TOXAV_GjenstandKort* viewer = open(keys);
  EXPECT_TRUE(settlesEnabled(viewer->actLagre, false));
  // What the media-group frame does when the user removes the link: on the window's session,
  // without commit.
  host->services()->ExecuteSQL(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                                              "and rad_id = %2")
                                   .arg(c.tableID)
                                   .arg(keys.at(0)));
  ASSERT_TRUE(demo->session->inTransaction());
  EXPECT_TRUE(settlesEnabled(viewer->actLagre));
  EXPECT_TRUE(viewer->actAngre->isEnabled());
  child<QLineEdit>(viewer, "edtGjenstandsnavn")->setFocus();
  answers.plan({QStringLiteral("&No")});
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(answers.seen.size(), 1) << "the open transaction is asked about";
  EXPECT_EQ(currentKey(viewer), keys.at(1));
  EXPECT_FALSE(demo->session->inTransaction()) << "Nei rolled it back";
  EXPECT_EQ(stored(links), QStringLiteral("1")) << "the declined unlinking is not committed";
  // Nothing declined comes back: moving on and saving something else commits no unlinking.
  child<QLineEdit>(viewer, "edtGjenstandsnavn")->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join(u'\n').toStdString();
  typeOver(child<QLineEdit>(viewer, "edtGjenstandsnavn"), QStringLiteral("Etter"));
  act(viewer, viewer->actLagre);
  EXPECT_EQ(stored(links), QStringLiteral("1"));
  // Angre drops an unlinking as well.
  host->services()->ExecuteSQL(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                                              "and rad_id = %2")
                                   .arg(c.tableID)
                                   .arg(keys.at(0)));
  act(viewer, viewer->actAngre);
  EXPECT_FALSE(demo->session->inTransaction());
  EXPECT_EQ(stored(links), QStringLiteral("1"));
  adminExec(
      QStringLiteral("delete from oxa_felles.mediagruppe_enhet where mediakort_tabell_id = %1 and mediakort_id = %2")
          .arg(c.tableID)
          .arg(keys.at(0)));
}

// The "Foto" tab lists the object's photographs; a link removed there waits with the card's
// edits: Ctrl+S commits it, "Nei" when leaving the object drops it.
TEST_P(GjenstandKortViewerTest, ThePhotoTabListsThePhotographsAndAnUnlinkWaitsForTheCardsSave) {
  // Two photographs of the test's own on the first object, one on the second.
  const QString units = QStringLiteral(
                            "select string_agg(mediagruppe_enhet_id::text, ',' order by mediagruppe_enhet_id) "
                            "from oxa_felles.mediagruppe_enhet where tittel like '%1%%'")
                            .arg(marker);
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediakort_tabell_id, mediakort_id, tittel) "
                           "select %1, -gjenstand_id * 10 - n, '%2 ' || n from %3, generate_series(0, 1) n "
                           "where gjenstand_id = %4")
                .arg(c.tableID)
                .arg(marker, full(), keys.at(0)));
  const QStringList unitIDs = stored(units).split(u',');
  ASSERT_EQ(unitIDs.size(), 2);
  adminExec(
      QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, rad_id, "
                     "relasjon_id, er_default) values (%1, %3, %4, 1, '1'), (%2, %3, %4, 1, '0'), "
                     "(%2, %3, %5, 1, '1')")
          .arg(unitIDs.at(0), unitIDs.at(1))
          .arg(c.tableID)
          .arg(keys.at(0), keys.at(1)));
  const QString links = QStringLiteral(
                            "select coalesce(string_agg(mediagruppe_enhet_id::text, ',' order by 1), '') "
                            "from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and rad_id = %2")
                            .arg(c.tableID);
  TOXAV_GjenstandKort* viewer = open(keys);
  TfraMediaGruppeEnhet_Enkel* frame = viewer->MediaGrupper();
  ASSERT_NE(frame, nullptr);
  showPhotoTab(viewer);
  EXPECT_EQ(frame->ListingError(), QString());
  EXPECT_EQ(frame->ShownKey(), keys.at(0));
  EXPECT_EQ(listed(frame), (QList<qint64>{unitIDs.at(0).toLongLong(), unitIDs.at(1).toLongLong()}));

  // "Fjern Kobling" on the current photograph: gone from the list, pending, not committed.
  const qint64 unlinked = frame->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger();
  answers.plan({QStringLiteral("&Yes")});
  clickFrameAction(frame, frame->ActionFjernKobling());
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_EQ(answers.seen.at(0),
            QStringLiteral("Er du sikker på at du ønsker å fjerne dette fotografiet fra dette arkivkortet?"));
  EXPECT_FALSE(listed(frame).contains(unlinked));
  EXPECT_EQ(listed(frame).size(), 1);
  EXPECT_EQ(stored(links.arg(keys.at(0))), unitIDs.join(u',')) << "another session still sees both";
  EXPECT_EQ(answers.seen.size(), 1) << "showing the same object again asks nothing";
  EXPECT_TRUE(settlesEnabled(viewer->actLagre));

  // Ctrl+S in the card saves it.
  child<QLineEdit>(viewer, "edtGjenstandsnavn")->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  const QString kept = unitIDs.at(unlinked == unitIDs.at(0).toLongLong() ? 1 : 0);
  EXPECT_EQ(stored(links.arg(keys.at(0))), kept);
  EXPECT_FALSE(demo->session->inTransaction());
  EXPECT_FALSE(frame->HasPendingChanges());

  // Another unlink, and "Nei" on leaving the object: nothing of it is committed.
  answers.plan({QStringLiteral("&Yes")});
  clickFrameAction(frame, frame->ActionFjernKobling());
  EXPECT_EQ(listed(frame), QList<qint64>{});
  answers.plan({QStringLiteral("&No")});
  child<QLineEdit>(viewer, "edtGjenstandsnavn")->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(currentKey(viewer), keys.at(1));
  EXPECT_EQ(answers.seen.size(), 3) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(answers.seen.last(), QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"));
  EXPECT_FALSE(demo->session->inTransaction());
  EXPECT_EQ(stored(links.arg(keys.at(0))), kept);
  EXPECT_EQ(frame->ShownKey(), keys.at(1));
  EXPECT_EQ(listed(frame), QList<qint64>{unitIDs.at(1).toLongLong()});
  // Back at the first object its remaining photograph is listed again.
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(listed(frame), QList<qint64>{kept.toLongLong()});
  adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id in (%1); "
                           "delete from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)")
                .arg(unitIDs.join(u',')));
}

TEST_P(GjenstandKortViewerTest, ASaveTheServerRefusesIsToldAndNothingIsHalfSaved) {
  TOXAV_GjenstandKort* viewer = open(keys);
  auto* name = child<QLineEdit>(viewer, "edtGjenstandsnavn");
  typeOver(name, QStringLiteral("Lagres ikke"));
  // "Undernr" holds ten characters on the server.
  typeOver(child<QLineEdit>(viewer, "edtUndernr"), QStringLiteral("12345678901234"));
  act(viewer, viewer->actLagre);
  ASSERT_TRUE(saidIn(answers.seen, kTooLongWords)) << "the refusal is told: " << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("gjenstandsnavn")), QStringLiteral("Gjenstand 0"))
      << "nothing half saved";
  // The viewer goes on: Angre brings back the stored object, and a good edit is saved.
  act(viewer, viewer->actAngre);
  EXPECT_EQ(name->text(), QStringLiteral("Gjenstand 0"));
  typeOver(child<QLineEdit>(viewer, "edtAntallDeler"), QStringLiteral("4"));
  act(viewer, viewer->actLagre);
  EXPECT_EQ(storedField(keys.at(0), QStringLiteral("antall_deler")), QStringLiteral("4"));
}

TEST_P(GjenstandKortViewerTest, AKeyZeroIsRefusedWithAMessage) {
  TOXAV_GjenstandKort* viewer = open(keys);
  viewer->dsetGjenstand->close();
  viewer->dsetGjenstand->setSql(QStringLiteral("select '0' as rowid, 0 as gjenstand_id"));
  viewer->dsetGjenstand->open();
  QString told;
  try {
    viewer->HasCurrentObject();
  } catch (const std::exception& e) {
    told = QString::fromUtf8(e.what());
  }
  EXPECT_TRUE(told.contains(QStringLiteral("nøkkelen 0"))) << told.toStdString();
}

TEST_P(GjenstandKortViewerTest, TheViewerShowsADemoObjectWithEveryTextWhole) {
  TOXAV_GjenstandKort* viewer = open({QStringLiteral("1"), QStringLiteral("2")});
  EXPECT_FALSE(child<QLineEdit>(viewer, "edtGjenstandsnavn")->text().isEmpty());
  EXPECT_TRUE(viewer->MiniBilde() != nullptr);
  EXPECT_EQ(cutTexts(host.get()), QStringList{});
  if (c.tableID == 2202) return;
  EXPECT_TRUE(
      host->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_%1.png").arg(QLatin1String(c.name)))));
  // The "Foto" tab with the demo object's photograph in the media-group frame.
  showPhotoTab(viewer);
  ASSERT_NE(viewer->MediaGrupper(), nullptr);
  EXPECT_EQ(viewer->MediaGrupper()->ListingError(), QString());
  EXPECT_FALSE(listed(viewer->MediaGrupper()).isEmpty()) << "the demo object's photograph";
  EXPECT_EQ(cutTexts(host.get()), QStringList{});
  // What showing the tab queued (the photographs' listing) is done before the screenshot.
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(
      host->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_%1_foto.png").arg(QLatin1String(c.name)))));
  // The registration groups are on the first tab; the other tabs are whole too.
  auto* tabs = child<QTabWidget>(viewer, "pgcGjenstand");
  for (int i = 1; i < 5; ++i) {
    tabs->setCurrentIndex(i);
    EXPECT_EQ(cutTexts(host.get()), QStringList{}) << tabs->tabText(i).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Samlinger, GjenstandKortViewerTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(collections().at(size_t(info.param)).name);
                         });

}  // namespace
