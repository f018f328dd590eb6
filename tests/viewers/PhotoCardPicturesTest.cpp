// A photographer's pictures reaching the photo sheets and the photo cards of the photo archive, each
// way the two viewers offer: the batch window of new cards ("Nye Fotokort", "Nye Kort"), "Nytt
// Foto" on the card's "Fotografier" tab, and a photograph dropped on the card's thumbnail. The
// viewer comes from its package in the program's package folder, the table is opened through the
// meta controller as the explorer opens it, the windows are opened by their buttons and the files
// chosen in the file dialog. What the user then sees is checked where they look (the thumbnail's
// picture, its medium picture, the "Fotografier" list and "Vis Mediafil", the window's result), and
// the database as another session reads it. The automatic upload, which files developed pictures
// only on collection objects, is set up on a card as anywhere else, and switched on it says why it
// cannot run.
#include "PhotoArchiveViewerFixture.h"
#include "PhotographerTestSupport.h"

#include "F_BildeInnlegging.h"
#include "F_ImageViewer.h"
#include "F_MediumBildeViser.h"
#include "Fra_Fotoark1.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_MiniBilde.h"
#include "Fra_WEKInfoFotoKort.h"
#include "OXA_CaptureOne.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"
#include "widgets/PictureView.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

// The two viewers: the table, the package and class, and how their rows are made and removed.
struct PhotoSheets {
  using Viewer = TOXAVFotoark1;
  static constexpr const char* kTable = "FOTOARK";
  static constexpr const char* kSchema = "OXA_FOTOARK";
  static constexpr const char* kPackage = "OXAFotoark1.so";
  static constexpr const char* kClass = "TOXAVFotoark1";
  static constexpr int kTableID = 4101;
  static QString rows() { return QStringLiteral("oxa_fotoark.fotoark"); }
  static QString key() { return QStringLiteral("fotoark_id"); }
  static QString saveQuestion() {
    return QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på fotokortet?");
  }
  static QString screenshot() { return QStringLiteral("viewer_OXAFotoark1_nytt_bilde.png"); }
  static void remove(const QString& ids) {
    adminExec(QStringLiteral("delete from oxa_fotoark.fotoark where fotoark_id in (%1)").arg(ids));
  }
};

struct PhotoCards {
  using Viewer = TframeWEKInfoFotoKort;
  static constexpr const char* kTable = "FOTO_KORT";
  static constexpr const char* kSchema = "OXA_WEK";
  static constexpr const char* kPackage = "OXAWEKINFO.so";
  static constexpr const char* kClass = "TframeWEKInfoFotoKort";
  static constexpr int kTableID = 4001;
  static QString rows() { return QStringLiteral("oxa_wek.foto_kort"); }
  static QString key() { return QStringLiteral("foto_kort_id"); }
  static QString saveQuestion() {
    return QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
  }
  static QString screenshot() { return QStringLiteral("viewer_OXAWEKINFO_nytt_bilde.png"); }
  static void remove(const QString& ids) {
    adminExec(
        QStringLiteral("update oxa_wek.foto_kort set siste_klassifikasjon = null where foto_kort_id in (%1)").arg(ids));
    adminExec(QStringLiteral("delete from oxa_wek.foto_klassifikasjon where foto_kort_id in (%1)").arg(ids));
    adminExec(QStringLiteral("delete from oxa_wek.foto_kort where foto_kort_id in (%1)").arg(ids));
  }
};

template <class Kind>
class PhotoCardPicturesTest : public PhotoArchiveViewerTest<typename Kind::Viewer> {
 protected:
  using Viewer = typename Kind::Viewer;
  using Base = PhotoArchiveViewerTest<Viewer>;
  PhotoCardPicturesTest() : Base(Kind::kTable, Kind::kSchema) {}

  void SetUp() override {
    ViewersWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    this->marker = uniqueName(QStringLiteral("Bilde"));
    adminExec(QStringLiteral("insert into %1 (tittel) select '%2 ' || n from generate_series(0, 1) n")
                  .arg(Kind::rows(), this->marker));
    this->keys = stored(QStringLiteral("select string_agg(%1::text, ',' order by %1) from %2 where tittel like '%3 %%'")
                            .arg(Kind::key(), Kind::rows(), this->marker))
                     .split(u',');
    this->startRegistrar(QString::fromLatin1(Kind::kPackage), QString::fromLatin1(Kind::kClass));
    this->answers.hook = [this](QDialog& d) { return answer(d); };
  }
  void TearDown() override {
    for (QWidget* w :
         {static_cast<QWidget*>(TfrmMediumBildeViser::Instance()), static_cast<QWidget*>(TfrmImageViewer::Instance())})
      delete w;
    ViewersWindowTest::TearDown();
    // Only a test that made the set-up takes it away: the tests of one binary run side by side on
    // one database, and the registrar's set-up of the kind is one row.
    if (setupMade)
      adminExec(QStringLiteral("delete from oxa_metadata.autoopplasting_oppsett where %1").arg(setupKey()));
    // The test's cards and those its uploads made, with their photographs and links.
    const QString ids = stored(QStringLiteral("select string_agg(id::text, ',') from ("
                                              "select %1 as id from %2 where tittel like '%3 %%' union "
                                              "select mediakort_id from oxa_felles.media_fil where "
                                              "mediakort_tabell_id = %4 and orig_filnamn like '%5/%%') x")
                                   .arg(Kind::key(), Kind::rows(), this->marker)
                                   .arg(Kind::kTableID)
                                   .arg(dir.path()));
    if (ids.isEmpty()) return;
    adminExec(
        QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and rad_id in (%2)")
            .arg(Kind::kTableID)
            .arg(ids));
    adminExec(QStringLiteral(
                  "delete from oxa_felles.mediagruppe_enhet where mediakort_tabell_id = %1 and mediakort_id in (%2)")
                  .arg(Kind::kTableID)
                  .arg(ids));
    adminExec(QStringLiteral("delete from oxa_felles.media_fil where mediakort_tabell_id = %1 and mediakort_id in (%2)")
                  .arg(Kind::kTableID)
                  .arg(ids));
    Kind::remove(ids);
  }

  // A picture file of one colour with its name written on it, as a camera's JPEG.
  QString picture(const QString& stem, const QColor& colour) { return colourPicture(dir.path(), stem, colour); }

  // What the test answers: the batch window is worked as the user works it (the files chosen in
  // its file dialog, "Legg inn bilder!" pressed, the run waited for), the relation question gets
  // the first role, a message is read and closed, and questions get the answers the test expects.
  bool answer(QDialog& d) { return photographer.answer(d) || this->pressStandard(d); }

  Viewer* open() { return this->openViewerLarge(this->keys); }
  // The registrar's stored set-up of the automatic upload in this viewer.
  bool setupMade = false;
  static QString setupKey() {
    return QStringLiteral("usr = 'REGISTRATOR' and tabell_id = %1 and viewer_id = '%2'")
        .arg(Kind::kTableID)
        .arg(QLatin1String(Kind::kClass));
  }
  void showTab(const char* pages, const char* tab) {
    auto* faner = child<QTabWidget>(this->shownViewer, pages);
    QWidget* side = child<QWidget>(this->shownViewer, tab);
    const int index = faner->indexOf(side);
    ASSERT_GE(index, 0) << tab;
    QTest::mouseClick(faner->tabBar(), Qt::LeftButton, {}, faner->tabBar()->tabRect(index).center());
    ASSERT_EQ(faner->currentIndex(), index);
  }
  // A click on the button of the action in the media-group frame's tool bars.
  void clickFrameTool(QAction* action) {
    for (auto* bar : this->shownViewer->MediaGrupper()->template findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    FAIL() << "no button for " << action->text().toStdString();
  }
  QString unitOfCard(const QString& key) {
    return stored(QStringLiteral("select mediagruppe_enhet_id from oxa_felles.mediagruppe_enhet "
                                 "where mediakort_tabell_id = %1 and mediakort_id = %2")
                      .arg(Kind::kTableID)
                      .arg(key));
  }
  QString storedCard(const QString& key, const QString& column) {
    return stored(QStringLiteral("select %1 from %2 where %3 = %4").arg(column, Kind::rows(), Kind::key(), key));
  }

  // The card shown names the photograph and shows it: in the database (its own link, its default
  // link, the picture as a version of the photograph), on the thumbnail and in its medium picture,
  // in the "Fotografier" list and in "Vis Mediafil". The colour is the picture's, or none to take
  // the photograph's stamp as it is stored.
  void expectShowsPhotograph(const QString& key, const QString& unit, QColor colour, const std::string& how) {
    SCOPED_TRACE(how);
    Viewer* viewer = this->shownViewer;
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(this->shownKey(), key);
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_EQ(storedCard(key, QStringLiteral("mediagruppe_enhets_id")), unit);
    EXPECT_EQ(stored(QStringLiteral("select er_default from oxa_felles.mediagruppe_eksterntobjekt where "
                                    "mediagruppe_enhet_id = %1 and tabell_id = %2 and rad_id = %3")
                         .arg(unit)
                         .arg(Kind::kTableID)
                         .arg(key)),
              QStringLiteral("1"));
    if (!colour.isValid()) {
      const QByteArray stamp = QByteArray::fromBase64(
          stored(QStringLiteral("select encode(getbfile(frimerkebilde), 'base64') from oxa_felles.mediagruppe_enhet "
                                "where mediagruppe_enhet_id = %1")
                     .arg(unit))
              .toLatin1());
      colour = middleColour(QImage::fromData(stamp));
      ASSERT_TRUE(colour.isValid()) << "the photograph has a stamp";
    }

    const int toldBefore = int(told.size());
    TfraMiniBilde* mini = viewer->MiniBilde();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->ShowsMissingPicture());
    EXPECT_TRUE(near(middleColour(mini->ShownImage()), colour))
        << colourText(middleColour(mini->ShownImage())) << " for " << colourText(colour);
    // A double click on the thumbnail: its medium picture.
    QTest::mouseDClick(mini, Qt::LeftButton, {}, mini->rect().center());
    EXPECT_EQ(told.size(), toldBefore) << told.join(u'\n').toStdString();
    TfrmMediumBildeViser* medium = TfrmMediumBildeViser::Instance();
    ASSERT_NE(medium, nullptr) << "the medium picture window";
    EXPECT_TRUE(near(middleColour(medium->Image()->Picture()), colour))
        << colourText(middleColour(medium->Image()->Picture()));
    medium->close();

    // "Fotografier": the photograph, with its stamp, and its picture in "Vis Mediafil".
    showTab("pgcHoved", "tabFotografier");
    TfraMediaGruppeEnhet_Enkel* frame = viewer->MediaGrupper();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return frame->Photographs()->active() && frame->Photographs()->recordCount() == 1; }, 5000))
        << frame->ListingError().toStdString();
    EXPECT_EQ(frame->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asString(), unit);
    EXPECT_EQ(frame->PhotographGrid()->recordsInViewOrder(false).size(), 1);
    // The version that is a picture (a negative may have none) chosen, and "Vis Mediafil".
    db::DataSet* versions = frame->Versions();
    ASSERT_TRUE(waitUntil([&] { return versions->active() && !versions->isEmpty(); }, 5000));
    for (versions->first(); !versions->eof(); versions->next())
      if (!versions->fieldByName(QStringLiteral("MEDIAFIL_ID")).isNull()) break;
    ASSERT_FALSE(versions->eof()) << "a version with a picture";
    clickFrameTool(frame->ActionVisMediafil());
    EXPECT_EQ(told.size(), toldBefore) << told.join(u'\n').toStdString();
    TfrmImageViewer* bilde = TfrmImageViewer::Instance();
    ASSERT_NE(bilde, nullptr) << "Vis Mediafil";
    EXPECT_TRUE(near(middleColour(bilde->Gear()->Picture()), colour))
        << colourText(middleColour(bilde->Gear()->Picture()));
    bilde->close();
    showTab("pgcHoved", "tabKlassifikasjon");
  }

  void screenshot() {
    showTab("pgcHoved", "tabFotografier");
    QCoreApplication::processEvents();
    EXPECT_TRUE(this->window->grab().save(QDir(viewerArtifactsDir()).filePath(Kind::screenshot())));
    showTab("pgcHoved", "tabKlassifikasjon");
  }


  PhotographerAnswers photographer;
  QTemporaryDir& dir = photographer.dir;
  QStringList& chosen = photographer.chosen;
  QStringList& told = photographer.told;
  int& batchWindows = photographer.batchWindows;
};

using Kinds = ::testing::Types<PhotoSheets, PhotoCards>;
TYPED_TEST_SUITE(PhotoCardPicturesTest, Kinds);

// "Nye Fotokort" / "Nye Kort": two pictures chosen in the batch window become two new cards, which
// join the window's result after the card shown; "Neste" shows each with its picture.
TYPED_TEST(PhotoCardPicturesTest, NewCardsFromTheBatchWindowShowTheirPicturesAndJoinTheResult) {
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  auto* grid = this->window->template findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->footerText(), QStringLiteral(" Antall: 2"));
  const QColor red(200, 40, 40), blue(40, 60, 200);
  this->chosen = {this->picture(QStringLiteral("rod"), red), this->picture(QStringLiteral("blaa"), blue)};

  this->clickTool(viewer->ActionNye());
  EXPECT_EQ(this->batchWindows, 1);
  EXPECT_EQ(this->told, QStringList{QStringLiteral("Antall nye kort opprettet: 2\r\nAntall bilder lastet inn på "
                                                   "allerede eksisterende kort: 0")})
      << this->answers.seen.join(u'\n').toStdString();
  QStringList made;
  for (const QString& path : this->chosen)
    made << stored(QStringLiteral("select mediakort_id from oxa_felles.media_fil where mediakort_tabell_id = %1 "
                                  "and orig_filnamn = '%2'")
                       .arg(TypeParam::kTableID)
                       .arg(path));
  ASSERT_FALSE(made.contains(QString())) << made.join(u',').toStdString();

  // The result: four rows, the new ones among them, and the card shown still shown.
  EXPECT_EQ(grid->footerText(), QStringLiteral(" Antall: 4"));
  const QStringList shownKeys = this->columnTexts(this->window, TypeParam::key().toUpper());
  EXPECT_EQ(QSet<QString>(shownKeys.begin(), shownKeys.end()),
            (QSet<QString>{this->keys.at(0), this->keys.at(1), made.at(0), made.at(1)}))
      << shownKeys.join(u',').toStdString();
  EXPECT_EQ(this->shownKey(), this->keys.at(0));
  EXPECT_TRUE(viewer->MiniBilde()->ShowsMissingPicture()) << "the card shown got no picture";

  // "Neste" through the result reaches each new card, which shows its picture.
  const QColor colours[] = {red, blue};
  for (int i = int(shownKeys.indexOf(this->keys.at(0))) + 1; i < shownKeys.size(); ++i) {
    this->step(Qt::Key_Right, shownKeys.at(i));
    const int n = int(made.indexOf(shownKeys.at(i)));
    if (n < 0) continue;
    this->expectShowsPhotograph(made.at(n), this->unitOfCard(made.at(n)), colours[n],
                                "new card " + std::to_string(n + 1));
    if (n == 0) this->screenshot();
  }
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// "Nytt Foto" on the card's "Fotografier" tab: the picture goes to the card shown, which lists it
// and shows it at once; a second picture joins the same photograph.
TYPED_TEST(PhotoCardPicturesTest, NyttFotoOnTheFotografierTabFilesThePictureOnTheCardShown) {
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  const QString key = this->keys.at(0);
  const QColor green(40, 170, 60);
  this->chosen = {this->picture(QStringLiteral("gronn"), green)};
  this->showTab("pgcHoved", "tabFotografier");
  EXPECT_EQ(viewer->MediaGrupper()->Photographs()->recordCount(), 0);
  this->clickFrameTool(viewer->MediaGrupper()->ActionNyttFoto());
  EXPECT_EQ(this->batchWindows, 1);
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.media_fil where mediakort_tabell_id = %1 and "
                                  "mediakort_id = %2")
                       .arg(TypeParam::kTableID)
                       .arg(key)),
            QStringLiteral("1"));
  const QString unit = this->unitOfCard(key);
  this->expectShowsPhotograph(key, unit, green, "Nytt Foto");
  // The picture is a version of the photograph, with its recording.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.media_fil f join oxa_felles.media_objekt m on "
                                  "m.media_objekt_id = f.media_objekt_id join oxa_felles.opptak o on "
                                  "o.opptaksmaal_id = m.media_objekt_id where f.mediakort_tabell_id = %1 and "
                                  "f.mediakort_id = %2 and m.mediagruppe_enhets_id = %3")
                       .arg(TypeParam::kTableID)
                       .arg(key, unit)),
            QStringLiteral("1"));

  // A second picture of the same card: the same photograph, one more version, the stamp kept.
  this->chosen = {this->picture(QStringLiteral("gul"), QColor(220, 200, 40))};
  this->showTab("pgcHoved", "tabFotografier");
  this->clickFrameTool(viewer->MediaGrupper()->ActionNyttFoto());
  EXPECT_EQ(this->batchWindows, 2);
  EXPECT_EQ(this->unitOfCard(key), unit);
  EXPECT_EQ(
      stored(QStringLiteral("select count(*) from oxa_felles.media_objekt where mediagruppe_enhets_id = %1").arg(unit)),
      QStringLiteral("2"));
  this->expectShowsPhotograph(key, unit, green, "a second picture");
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// A photograph of the photo collection dropped on the card's thumbnail: asked, the role chosen,
// and kept pending with the card (the save question does not come back at once) until the user
// saves; the card names it and shows it.
TYPED_TEST(PhotoCardPicturesTest, APhotographDroppedOnTheThumbnailIsShownByTheCard) {
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  const QString key = this->keys.at(1);
  this->step(Qt::Key_Right, key);
  const QString unit = stored(QStringLiteral("select min(mediagruppe_enhet_id) from oxa_felles.mediagruppe_enhet "
                                             "where mediakort_tabell_id = 105 and frimerkebilde is not null"));
  ASSERT_FALSE(unit.isEmpty());
  TOxaMetaData_Table* units = this->user->GetMetaData()->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"),
                                                                         QStringLiteral("OXA_FELLES"));
  ASSERT_NE(units, nullptr);
  this->answers.plan({QStringLiteral("&Yes")});
  auto drag = this->rowsDrag(units, {unit});
  ASSERT_TRUE(this->dropOn(viewer->MiniBilde(), *drag));
  ASSERT_TRUE(waitUntil([&] { return this->answers.press.isEmpty(); }, 5000))
      << this->answers.seen.join(u'\n').toStdString();
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(this->answers.seen,
            QStringList{QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?")});
  this->answers.seen.clear();
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt where "
                                  "mediagruppe_enhet_id = %1 and tabell_id = %2 and rad_id = %3")
                       .arg(unit)
                       .arg(TypeParam::kTableID)
                       .arg(key)),
            QStringLiteral("0"))
      << "the link waits for Lagre";
  this->save();
  ASSERT_TRUE(waitForQueued());
  this->expectShowsPhotograph(key, unit, QColor(), "a drop");
  EXPECT_EQ(stored(QStringLiteral("select relasjon_id from oxa_felles.mediagruppe_eksterntobjekt where "
                                  "mediagruppe_enhet_id = %1 and tabell_id = %2 and rad_id = %3")
                       .arg(unit)
                       .arg(TypeParam::kTableID)
                       .arg(key)),
            QStringLiteral("1"));
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// A photograph whose picture and stamp are kept as files on the server (the demo's card 13 of the
// photo collection) shows as any other: its stamp on the thumbnail, its picture, read from the
// file, in the medium picture and in "Vis Mediafil". One whose file is gone from the server says
// so where the picture would be, and in "Vis Mediafil"; the window goes on working.
TYPED_TEST(PhotoCardPicturesTest, APhotographKeptAsAFileOnTheServerShowsAndAMissingFileSaysSo) {
  const QString unit = stored(QStringLiteral("select mediagruppe_enhet_id from oxa_felles.mediagruppe_enhet "
                                             "where mediakort_tabell_id = 105 and mediakort_id = 13"));
  const QString file = stored(QStringLiteral("select mediafil_id from oxa_felles.media_fil "
                                             "where mediakort_tabell_id = 105 and mediakort_id = 13"));
  ASSERT_FALSE(unit.isEmpty());
  ASSERT_FALSE(file.isEmpty());
  // In the database the picture and the stamp name their files and hold no bytes of their own.
  EXPECT_EQ(stored(QStringLiteral("select getsourcelocation(bilde) || ' ' || (getsourcename(bilde) like "
                                  "'%/kjelder/fotokort_13.jpg') || ' ' || length(getcontent(bilde)) "
                                  "from oxa_felles.media_fil where mediafil_id = %1")
                       .arg(file)),
            QStringLiteral("orig true 0"));
  EXPECT_EQ(stored(QStringLiteral("select (getsourcename(frimerkebilde) like '%/kjelder/fotokort_13_frimerke.jpg') "
                                  "|| ' ' || length(getcontent(frimerkebilde)) from oxa_felles.mediagruppe_enhet "
                                  "where mediagruppe_enhet_id = %1")
                       .arg(unit)),
            QStringLiteral("true 0"));
  const QImage onServer = QImage::fromData(QByteArray::fromBase64(
      stored(QStringLiteral("select encode(getbfile(bilde), 'base64') from oxa_felles.media_fil where mediafil_id = %1")
                 .arg(file))
          .toLatin1()));
  ASSERT_FALSE(onServer.isNull());

  // The test's first card gets the photograph; its second a copy whose files the server lacks.
  const QString key = this->keys.at(0), other = this->keys.at(1);
  adminExec(
      QStringLiteral("select media_server.vis_paa_objekt(%1, %2, %3, 1)").arg(unit).arg(TypeParam::kTableID).arg(key));
  const QString missing = uniqueName(QStringLiteral("borte")) + QStringLiteral(".jpg");
  adminExec(
      QStringLiteral("do $$\n"
                     "declare\n"
                     "  v_bilde compat.ordimage := (select bilde from oxa_felles.media_fil where mediafil_id = %1);\n"
                     "  v_fil   integer;\n"
                     "  v_enhet integer := media_server.mediagruppe_enhet(%2, %3);\n"
                     "begin\n"
                     "  v_bilde.srcname := 'kjelder/%4';\n"
                     "  insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde, "
                     "orig_filnamn, prosess_string)\n"
                     "  values (%2, %3, 1, v_bilde, '%4', '<IMAGE type=\"Digital_Foto\"></IMAGE>') "
                     "returning mediafil_id into v_fil;\n"
                     "  perform media_server.kort_fikk_bilde(v_enhet, %2, %3, null, v_fil, "
                     "(select getbfile(bilde) from oxa_felles.media_fil where mediafil_id = %1));\n"
                     "end $$")
          .arg(file)
          .arg(TypeParam::kTableID)
          .arg(other, missing));
  const QString missingFile = stored(
      QStringLiteral("select mediafil_id from oxa_felles.media_fil where orig_filnamn = '%1'").arg(missing));
  ASSERT_FALSE(missingFile.isEmpty());
  const QString gone = QStringLiteral("Bildefila kjelder/%1 finnes ikke på tjeneren (mediemappa orig)").arg(missing);

  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  this->expectShowsPhotograph(key, unit, QColor(), "a photograph kept as a file on the server");
  // The medium picture is the file's picture, pixel for pixel (in a window of its own: the one
  // closed above goes first).
  ASSERT_TRUE(waitUntil([] { return TfrmMediumBildeViser::Instance() == nullptr; }, 5000));
  TfraMiniBilde* mini = viewer->MiniBilde();
  QTest::mouseDClick(mini, Qt::LeftButton, {}, mini->rect().center());
  TfrmMediumBildeViser* medium = TfrmMediumBildeViser::Instance();
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(differingPixels(medium->Image()->Picture().convertToFormat(QImage::Format_RGB32),
                            onServer.convertToFormat(QImage::Format_RGB32)),
            0);
  const QString shots = QDir(viewerArtifactsDir())
                            .filePath(QStringLiteral("viewer_%1_bilde_paa_tenaren.png")
                                          .arg(QString::fromLatin1(TypeParam::kTable).toLower()));
  EXPECT_TRUE(this->window->grab().save(shots));

  // The card whose picture's file is gone: the thumbnail shows its stamp (kept in the database);
  // the medium picture says why it shows nothing, without a message box; "Vis Mediafil" says it in
  // one.
  this->step(Qt::Key_Right, other);
  EXPECT_FALSE(mini->ShowsMissingPicture());
  const int toldBefore = int(this->told.size());
  QTest::mouseDClick(mini, Qt::LeftButton, {}, mini->rect().center());
  ASSERT_EQ(TfrmMediumBildeViser::Instance(), medium) << "the medium picture window, still open, is reused";
  EXPECT_FALSE(medium->Image()->HasPicture());
  EXPECT_TRUE(medium->Image()->ErrorText().startsWith(QStringLiteral("Mediefil %1: ").arg(missingFile)))
      << medium->Image()->ErrorText().toStdString();
  EXPECT_TRUE(medium->Image()->ErrorText().contains(gone)) << medium->Image()->ErrorText().toStdString();
  EXPECT_EQ(this->told.size(), toldBefore) << this->told.join(u'\n').toStdString();
  EXPECT_TRUE(medium->grab().save(shots.chopped(4) + QStringLiteral("_borte.png")));
  medium->close();

  this->showTab("pgcHoved", "tabFotografier");
  TfraMediaGruppeEnhet_Enkel* frame = viewer->MediaGrupper();
  ASSERT_TRUE(
      waitUntil([&] { return frame->Photographs()->active() && frame->Photographs()->recordCount() == 1; }, 5000))
      << frame->ListingError().toStdString();
  db::DataSet* versions = frame->Versions();
  ASSERT_TRUE(waitUntil([&] { return versions->active() && !versions->isEmpty(); }, 5000));
  for (versions->first(); !versions->eof(); versions->next())
    if (versions->fieldByName(QStringLiteral("MEDIAFIL_ID")).asString() == missingFile) break;
  ASSERT_FALSE(versions->eof()) << "the version of the missing file";
  this->clickFrameTool(frame->ActionVisMediafil());
  ASSERT_EQ(this->told.size(), toldBefore + 1) << this->told.join(u'\n').toStdString();
  EXPECT_TRUE(this->told.last().contains(gone)) << this->told.last().toStdString();
  // The picture window, opened for it, shows no picture (none shown before either), and says why.
  TfrmImageViewer* bilde = TfrmImageViewer::Instance();
  ASSERT_NE(bilde, nullptr);
  EXPECT_FALSE(bilde->Gear()->HasPicture());
  EXPECT_TRUE(bilde->Gear()->ErrorText().contains(gone)) << bilde->Gear()->ErrorText().toStdString();
  bilde->close();
  this->showTab("pgcHoved", "tabKlassifikasjon");

  // The window goes on: back to the first card, which shows its photograph again, and nothing was
  // saved or changed by the failure.
  this->step(Qt::Key_Left, key);
  EXPECT_FALSE(mini->ShowsMissingPicture());
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.media_fil where mediafil_id = %1").arg(missingFile)),
            QStringLiteral("1"));
  EXPECT_EQ(this->storedCard(other, QStringLiteral("mediagruppe_enhets_id")), this->unitOfCard(other));

  // A stamp whose file is gone too: the thumbnail shows that it has no picture, not the picture of
  // the card shown before.
  adminExec(QStringLiteral("update oxa_felles.mediagruppe_enhet set frimerkebilde.srcname = 'kjelder/frimerke_%1' "
                           "where mediagruppe_enhet_id = %2")
                .arg(missing, this->unitOfCard(other)));
  this->step(Qt::Key_Right, other);
  EXPECT_TRUE(mini->ShowsMissingPicture());
  // The card's photographs are still listed, the one without its stamp among them.
  this->showTab("pgcHoved", "tabFotografier");
  ASSERT_TRUE(
      waitUntil([&] { return frame->Photographs()->active() && frame->Photographs()->recordCount() == 1; }, 5000))
      << frame->ListingError().toStdString();
  EXPECT_TRUE(frame->ListingError().isEmpty()) << frame->ListingError().toStdString();
  EXPECT_TRUE(frame->Photographs()->fieldByName(QStringLiteral("FRIMERKEBILDE")).isNull());
  this->showTab("pgcHoved", "tabKlassifikasjon");
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// The automatic upload on the card's "Fotografier" tab: Ctrl+click on "Autoopplasting" opens
// "Innstillinger", where the photographer types the folders and makes the process string (there is
// no media card to choose: the card is the one) and leaves the upload off. Switched on with a
// click, it cannot run for a card: no folder is watched, and the status button says why.
TYPED_TEST(PhotoCardPicturesTest, TheAutomaticUploadSwitchedOnForACardSaysWhyItCannotRun) {
  this->setupMade = true;
  adminExec(QStringLiteral("delete from oxa_metadata.autoopplasting_oppsett where %1").arg(this->setupKey()));
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  this->showTab("pgcHoved", "tabFotografier");
  TfraMediaGruppeEnhet_Enkel* frame = viewer->MediaGrupper();
  ASSERT_NE(frame, nullptr);
  QCheckBox* box = frame->AutoopplastingBox();
  ASSERT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());

  QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(this->photographer.settings, QStringList{QStringLiteral("-")});
  EXPECT_EQ(this->photographer.setupWindows, 1);
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(frame->AutoopplastingPaa());
  EXPECT_EQ(stored(QStringLiteral("select fremkalte_mappe || '|' || raw_ekstensjon || '|' || mediakort_tabell_id "
                                  "from oxa_metadata.autoopplasting_oppsett where %1")
                       .arg(this->setupKey())),
            this->photographer.developedFolder() + QStringLiteral("|CR2|") + QString::number(TypeParam::kTableID));
  EXPECT_FALSE(this->windowInTransaction());

  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(frame->AutoopplastingPaa());
  EXPECT_EQ(frame->KatalogLytter(), nullptr) << "no folder is watched";
  EXPECT_TRUE(frame->AutoStatus()->isVisible());
  EXPECT_EQ(frame->AutoStatus()->toolTip(),
            QStringLiteral("Foreløpig er systemet slik at man kun kan auto-opplaste til samlingsobjekter"));
  EXPECT_TRUE(frame->ActionLogg()->isVisible());
  QCoreApplication::processEvents();
  EXPECT_TRUE(this->window->grab().save(QDir(viewerArtifactsDir())
                                            .filePath(QStringLiteral("viewer_%1_autoopplasting_vindu.png")
                                                          .arg(QString::fromLatin1(TypeParam::kPackage).chopped(3)))));

  // Off again: the status goes; the card and its photographs are as they were.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(frame->AutoopplastingPaa());
  EXPECT_FALSE(frame->AutoStatus()->isVisible());
  EXPECT_EQ(frame->Photographs()->recordCount(), 0);
  EXPECT_FALSE(this->windowInTransaction());
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

}  // namespace
