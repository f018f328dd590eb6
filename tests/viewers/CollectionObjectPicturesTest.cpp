// A photographer's pictures reaching the objects of the collections whose viewers show them as
// collection objects: an art work (the art collection's viewer) and a church object (the viewer the
// church, rural, textile and ethnographic collections share). The viewer comes from its package in
// the program's package folder, the table is opened through the meta controller as the explorer
// opens it, and "Nytt Foto" is pressed on the photographs' tab: the "Velg" dialog says which media
// card holds the pictures, the batch window takes the files chosen in its file dialog. What the
// user then sees is checked where they look (the thumbnail, the photographs' list) and in the
// database as another session reads it; also on an object just made with the viewer's own "Ny",
// and for a user who may not make the media cards. A photograph dragged from the photographs'
// window onto the object's thumbnail, and a developed picture the automatic upload takes from the
// watched folder once the photographer has set it up and switched it on in the viewer, reach the
// object the same way.
#include "PhotoArchiveViewerFixture.h"
#include "PhotographerTestSupport.h"

#include "F_BildeInnlegging.h"
#include "F_BildeInnlegging_Forvalg.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_MiniBilde.h"
#include "OXA_CaptureOne.h"
#include "OXA_Logging.h"
#include "OXAV_Kirkesamlingen_Gjenstand.h"
#include "OXAV_Kunstsamling_Verk.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectHTML.h"
#include "db/DataSet.h"
#include "widgets/DataGrid.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QCheckBox>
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

// The photo card the demo pairs with both tables.
constexpr int kFotokort = 105;

// The two kinds of host: the table, its package and class, the role the window enables for the
// collection, where the photographs' tab is, and how the test's rows are made and removed.
struct ArtWorks {
  using Viewer = TOxavKunstsamlingVerk;
  static constexpr const char* kTable = "VERK";
  static constexpr const char* kSchema = "KUNSTSAMLING";
  static constexpr const char* kPackage = "OXAKunstsamling.so";
  static constexpr const char* kClass = "TOxavKunstsamlingVerk";
  static constexpr const char* kRole = "OXA_KUNST";
  static constexpr int kApplication = 30;
  static constexpr int kTableID = 3001;
  static constexpr const char* kPages = "pgcSider";
  static constexpr const char* kPhotoTab = "tabFotografier";
  static constexpr const char* kFirstTab = "tabKunstverk";
  static QString rows() { return QStringLiteral("kunstsamling.verk"); }
  static QString key() { return QStringLiteral("verksident"); }
  static QString screenshot() { return QStringLiteral("viewer_OXAKunstsamling_nytt_foto.png"); }
  static QString shot(const char* what) {
    return QStringLiteral("viewer_OXAKunstsamling_%1.png").arg(QLatin1String(what));
  }
  static QStringList make(const QString& marker) {
    for (int i = 0; i < 2; ++i)
      adminExec(QStringLiteral("do $$ declare id numeric; begin "
                               "call kunsthistorie.new_empty_arkivkort(id, null, 'kunstsamling'); "
                               "update kunstsamling.verk_klassifikasjon set tittel = '%1 %2' where verksident = id; "
                               "end $$")
                    .arg(marker)
                    .arg(i));
    return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                 "kunstsamling.verk_klassifikasjon where tittel like '%1 %%'")
                      .arg(marker))
        .split(u',');
  }
  static void remove(const QString& ids) {
    adminExec(QStringLiteral("update kunstsamling.verk set siste_klassifikasjon = null where verksident in (%1);"
                             "delete from kunstsamling.verk_klassifikasjon where verksident in (%1);"
                             "delete from kunstsamling.verk where verksident in (%1)")
                  .arg(ids));
  }
  static QAction* newAction(Viewer* v) { return v->ActionNyttVerk(); }
  static QAction* saveAction(Viewer* v) { return v->ActionLagre(); }
  // What a new object needs before it is saved: the package made it whole.
  static void fillNew(Viewer*) {}
};

struct ChurchObjects {
  using Viewer = TOXAV_Kirkesamlingen_Gjenstand;
  static constexpr const char* kTable = "KS_GJENSTAND";
  static constexpr const char* kSchema = "KIRKE";
  static constexpr const char* kPackage = "OXAKirkesamlingen.so";
  static constexpr const char* kClass = "TOXAV_Kirkesamlingen_Gjenstand";
  static constexpr const char* kRole = "OXA_KIRKE";
  static constexpr int kApplication = 21;
  static constexpr int kTableID = 2101;
  static constexpr const char* kPages = "pgcGjenstand";
  static constexpr const char* kPhotoTab = "tabFoto";
  static constexpr const char* kFirstTab = "tabGjenstand";
  static QString rows() { return QStringLiteral("kirke.ks_gjenstand"); }
  static QString key() { return QStringLiteral("gjenstand_id"); }
  static QString screenshot() { return QStringLiteral("viewer_OXAKirkesamlingen_nytt_foto.png"); }
  static QString shot(const char* what) {
    return QStringLiteral("viewer_OXAKirkesamlingen_%1.png").arg(QLatin1String(what));
  }
  static QStringList make(const QString& marker) {
    adminExec(QStringLiteral("insert into kirke.ks_gjenstand (gjenstand_id, museumsnr, gjenstandsnavn) "
                             "select nextval('kirke.ks_gjenstand_id_seq'), '%1', 'Foto ' || n "
                             "from generate_series(0, 1) n")
                  .arg(marker));
    return stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by gjenstand_id) from "
                                 "kirke.ks_gjenstand where museumsnr = '%1'")
                      .arg(marker))
        .split(u',');
  }
  static void remove(const QString& ids) {
    adminExec(QStringLiteral("delete from kirke.ks_gjenstand where gjenstand_id in (%1)").arg(ids));
  }
  static QAction* newAction(Viewer* v) { return v->actNy; }
  static QAction* saveAction(Viewer* v) { return v->actLagre; }
  static void fillNew(Viewer* v) {
    auto* number = child<QLineEdit>(v, "edtMuseumsnr");
    ASSERT_TRUE(number->hasFocus()) << "\"Ny\" puts the focus on Museumsnr";
    QTest::keyClicks(number, QStringLiteral("NF-1"));
  }
};

template <class Kind>
class CollectionObjectPicturesTest : public PhotoArchiveViewerTest<typename Kind::Viewer> {
 protected:
  using Viewer = typename Kind::Viewer;
  using Base = PhotoArchiveViewerTest<Viewer>;
  CollectionObjectPicturesTest() : Base(Kind::kTable, Kind::kSchema) {}

  void SetUp() override {
    ViewersWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    this->marker = uniqueName(QStringLiteral("NyttFoto")).left(28);
    this->keys = Kind::make(this->marker);
    ASSERT_EQ(this->keys.size(), 2);
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    // The photo cards the test's uploads made, with their photographs and links, then the
    // objects (those made in the viewer too).
    const QString cards = stored(QStringLiteral("select string_agg(distinct mediakort_id::text, ',') from "
                                                "oxa_felles.media_fil where mediakort_tabell_id = %1 and "
                                                "orig_filnamn like '%2/%%'")
                                     .arg(kFotokort)
                                     .arg(dir.path()));
    if (!cards.isEmpty()) {
      adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_enhet where mediakort_tabell_id = %1 and "
                               "mediakort_id in (%2)")
                    .arg(kFotokort)
                    .arg(cards));
      adminExec(QStringLiteral("delete from oxa_felles.media_fil where mediakort_tabell_id = %1 and "
                               "mediakort_id in (%2)")
                    .arg(kFotokort)
                    .arg(cards));
      adminExec(QStringLiteral("delete from foto.fotokort where fotokort_id in (%1)").arg(cards));
    }
    QStringList objects = this->keys;
    if (!made.isEmpty()) objects << made;
    adminExec(QStringLiteral("delete from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and "
                             "rad_id in (%2)")
                  .arg(Kind::kTableID)
                  .arg(objects.join(u',')));
    Kind::remove(objects.join(u','));
    if (!ownUser.isEmpty())
      adminExec(QStringLiteral("delete from oxa_metadata.autoopplasting_oppsett where upper(usr) = upper('%1'); "
                               "drop owned by %1; drop role %1")
                    .arg(ownUser));
  }

  // The user with the collection's role (the window adds the table's own), whose windows' viewers
  // come from the package file as the program makes them; answer() takes the dialogs.
  void start(std::unique_ptr<db::Session> session) {
    auto package = this->loadPackage(QString::fromLatin1(Kind::kPackage));
    ASSERT_NE(package, nullptr);
    const QString viewerClass = QString::fromLatin1(Kind::kClass);
    ASSERT_TRUE(package->HasViewer(viewerClass));
    session->setCurrentSchema(QString::fromLatin1(Kind::kSchema).toLower());
    this->startUser(std::move(session), Kind::kApplication,
                    [this, package, viewerClass](TOxaMetaData_Table* table, TObjectViewerState,
                                                 IOXAObjectViewer*& made) {
                      IOXAObjectViewer* viewer = nullptr;
                      package->CreateViewer(viewerClass,
                                            std::make_shared<TOxaLoadablePackageViewerData>(this->user.get(),
                                                                                            table->TABELL_ID(),
                                                                                            nullptr),
                                            viewer);
                      this->shownViewer = viewer ? dynamic_cast<Viewer*>(viewer->GetControl()) : nullptr;
                      made = this->shownViewer;
                    });
    this->answers.hook = [this](QDialog& d) { return answer(d); };
    this->answers.install();
  }
  void startRegistrar() {
    start(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, ") + Kind::kRole));
  }
  // A login of the test's own with the roles granted (beside the user role and the collection's),
  // started as the registrar is; what it stores for itself is the test's alone.
  void startOwnUser(const QString& prefix, const QString& moreRoles) {
    ownUser = uniqueName(prefix).toLower();
    adminExec(QStringLiteral("create role %1 login noinherit password 'pw'; grant oxa_bruker, %2%3 to %1; "
                             "grant connect on database %4 to %1")
                  .arg(ownUser, QString::fromLatin1(Kind::kRole).toLower(), moreRoles,
                       stored(QStringLiteral("select current_database()"))));
    auto session = newSessionAs(ownUser, QStringLiteral("pw"));
    session->setRoles(QStringLiteral("OXA_BRUKER, ") + Kind::kRole);
    session->commit();
    start(std::move(session));
  }

  // The dialogs as the photographer answers them: "Velg" noted as it opened and left with "Ok";
  // the batch window, its file dialog and messages as PhotographerAnswers does. Any other dialog
  // is left to the standard answers, which note it as unexpected.
  bool answer(QDialog& d) {
    if (qobject_cast<TfrmBildeInnlegging_Forvalg*>(&d)) {
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      auto* cards = d.findChild<QTableWidget*>(QStringLiteral("grdMediakortType"));
      auto* relations = d.findChild<QTableWidget*>(QStringLiteral("grdRelasjon"));
      velg << (cards->currentRow() < 0 ? QString() : cards->item(cards->currentRow(), 1)->text()) + u'/' +
                  (relations->currentRow() < 0 ? QString() : relations->item(relations->currentRow(), 0)->text());
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
      return true;
    }
    return photographer.answer(d) || this->pressStandard(d);
  }

  Viewer* open() { return this->openViewerLarge(this->keys); }
  TfraMediaGruppeEnhet_Enkel* frame() const {
    return this->shownViewer ? this->shownViewer->template findChild<TfraMediaGruppeEnhet_Enkel*>() : nullptr;
  }
  void showTab(const char* tab) {
    auto* pages = child<QTabWidget>(this->shownViewer, Kind::kPages);
    const int index = pages->indexOf(child<QWidget>(this->shownViewer, tab));
    ASSERT_GE(index, 0) << tab;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
    ASSERT_EQ(pages->currentIndex(), index);
  }
  // A click on the button of the action in the tool bars inside the widget.
  static void clickTool(QWidget* in, QAction* action) {
    for (auto* bar : in->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 5000))
            << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    FAIL() << "no button for " << action->text().toStdString();
  }
  void nyttFoto() {
    showTab(Kind::kPhotoTab);
    clickTool(frame(), frame()->ActionNyttFoto());
  }

  // The object shown has the one picture of the colour on a new photo card: in the database (the
  // card, its photograph linked to the object as its default in the relation "Avbilder", the
  // object naming it), on the thumbnail and in the "Fotografier" list.
  void expectShowsNewPicture(const QString& key, const QString& path, const QColor& colour) {
    const QString card = stored(QStringLiteral("select mediakort_id from oxa_felles.media_fil where "
                                               "mediakort_tabell_id = %1 and orig_filnamn = '%2'")
                                    .arg(kFotokort)
                                    .arg(path));
    ASSERT_FALSE(card.isEmpty()) << "a photo card holds the picture";
    EXPECT_EQ(stored(QStringLiteral("select count(*) from foto.fotokort where fotokort_id = %1").arg(card)),
              QStringLiteral("1"));
    const QString unit = stored(QStringLiteral("select mediagruppe_enhet_id from oxa_felles.mediagruppe_enhet "
                                               "where mediakort_tabell_id = %1 and mediakort_id = %2")
                                    .arg(kFotokort)
                                    .arg(card));
    expectShowsPhotograph(key, unit, colour);
  }
  // The object shown has the one photograph: linked to it as its default in the relation
  // "Avbilder" and named by it in the database, on the thumbnail and in the "Fotografier" list. The
  // colour is the picture's, or none to take the photograph's stamp as it is stored.
  void expectShowsPhotograph(const QString& key, const QString& unit, QColor colour) {
    Viewer* viewer = this->shownViewer;
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(this->shownKey(), key);
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select relasjon_id || '/' || er_default from "
                                    "oxa_felles.mediagruppe_eksterntobjekt where mediagruppe_enhet_id = %1 and "
                                    "tabell_id = %2 and rad_id = %3")
                         .arg(unit)
                         .arg(frame()->LinkTableID())
                         .arg(key)),
              QStringLiteral("1/1"));
    if (!colour.isValid()) {
      colour = middleColour(QImage::fromData(QByteArray::fromBase64(
          stored(QStringLiteral("select encode(getbfile(frimerkebilde), 'base64') from oxa_felles.mediagruppe_enhet "
                                "where mediagruppe_enhet_id = %1")
                     .arg(unit))
              .toLatin1())));
      ASSERT_TRUE(colour.isValid()) << "the photograph has a stamp";
    }
    EXPECT_EQ(stored(QStringLiteral("select mediagruppe_enhets_id from %1 where %2 = %3")
                         .arg(Kind::rows(), Kind::key(), key)),
              unit);

    TfraMiniBilde* mini = viewer->MiniBilde();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->ShowsMissingPicture());
    EXPECT_TRUE(near(middleColour(mini->ShownImage()), colour))
        << colourText(middleColour(mini->ShownImage())) << " for " << colourText(colour);
    showTab(Kind::kPhotoTab);
    TfraMediaGruppeEnhet_Enkel* photographs = frame();
    ASSERT_EQ(photographs->ShownKey(), key);
    ASSERT_TRUE(waitUntil([&] { return photographs->Photographs()->recordCount() == 1; }, 5000))
        << photographs->ListingError().toStdString();
    EXPECT_EQ(photographs->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asString(), unit);
    EXPECT_EQ(photographs->PhotographGrid()->recordsInViewOrder(false).size(), 1);
    EXPECT_TRUE(near(
        middleColour(
            photographs->Photographs()->fieldByName(QStringLiteral("FRIMERKEBILDE")).isNull()
                ? QImage()
                : QImage::fromData(
                      photographs->Photographs()->fieldByName(QStringLiteral("FRIMERKEBILDE")).value().toByteArray())),
        colour))
        << "the stamp in the list";
  }

  PhotographerAnswers photographer;
  QTemporaryDir& dir = photographer.dir;
  QStringList& chosen = photographer.chosen;
  QStringList& told = photographer.told;
  int& batchWindows = photographer.batchWindows;
  QStringList velg;  // each "Velg" dialog as it opened: the media-card table's id / the relation
  QStringList made;  // objects made in the viewer
  QString ownUser;   // a login role of the test's own
};

using Kinds = ::testing::Types<ArtWorks, ChurchObjects>;
TYPED_TEST_SUITE(CollectionObjectPicturesTest, Kinds);

// "Nytt Foto" on the photographs' tab: "Velg" starts on the photo card the user's set-up names, and
// the picture chosen goes on a new photo card that the object shows at once, as its default
// photograph, on the thumbnail and in the list.
TYPED_TEST(CollectionObjectPicturesTest, NyttFotoFilesThePictureOnANewPhotoCardOfTheObjectShown) {
  this->startRegistrar();
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  const QString key = this->keys.at(0);
  this->showTab(TypeParam::kPhotoTab);
  EXPECT_EQ(this->frame()->Photographs()->recordCount(), 0);
  EXPECT_TRUE(viewer->MiniBilde()->ShowsMissingPicture());
  const QColor red(200, 40, 40);
  this->chosen = {colourPicture(this->dir.path(), QStringLiteral("rod"), red)};

  this->nyttFoto();
  EXPECT_EQ(this->velg, QStringList{QStringLiteral("105/Avbilder")});
  EXPECT_EQ(this->batchWindows, 1);
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  this->expectShowsNewPicture(key, this->chosen.at(0), red);
  EXPECT_FALSE(this->windowInTransaction()) << "the upload left nothing pending";

  this->showTab(TypeParam::kPhotoTab);
  QCoreApplication::processEvents();
  EXPECT_TRUE(this->window->grab().save(QDir(viewerArtifactsDir()).filePath(TypeParam::screenshot())));
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// The viewer's own "Ny": the photographs' tab, the thumbnail and the HTML page leave the object
// shown before (which has a photograph) for the new one, also once it is saved; "Nytt Foto" on it
// then files the picture on it.
TYPED_TEST(CollectionObjectPicturesTest, AfterNyAndItsSaveThePhotographsFollowTheNewObject) {
  // The first object has a photograph of the photo collection, as its default.
  const QString unit = stored(QStringLiteral("select min(mediagruppe_enhet_id) from oxa_felles.mediagruppe_enhet "
                                             "where mediakort_tabell_id = %1 and frimerkebilde is not null")
                                  .arg(kFotokort));
  ASSERT_FALSE(unit.isEmpty());
  adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, "
                           "rad_id, relasjon_id, er_default) values (%1, %2, %3, 1, '1'); "
                           "update %4 set mediagruppe_enhets_id = %1 where %5 = %3")
                .arg(unit)
                .arg(TypeParam::kTableID)
                .arg(this->keys.at(0), TypeParam::rows(), TypeParam::key()));
  this->startRegistrar();
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  this->showTab(TypeParam::kPhotoTab);
  ASSERT_EQ(this->frame()->Photographs()->recordCount(), 1);
  ASSERT_FALSE(viewer->MiniBilde()->ShowsMissingPicture());
  auto* html = viewer->template findChild<TOxaObjectViewHTML*>();

  this->showTab(TypeParam::kFirstTab);
  this->clickTool(viewer, TypeParam::newAction(viewer));
  const QString key = this->shownKey();
  ASSERT_FALSE(key.isEmpty());
  ASSERT_NE(key, this->keys.at(0));
  this->made << key;
  TypeParam::fillNew(viewer);
  EXPECT_EQ(this->frame()->ShownKey(), key) << "the photographs' tab follows the new object";
  EXPECT_EQ(this->frame()->Photographs()->recordCount(), 0);
  EXPECT_TRUE(viewer->MiniBilde()->ShowsMissingPicture()) << "the thumbnail follows the new object";
  if (html) {
    EXPECT_EQ(html->ObjectKey(), key) << "the page follows the new object";
  }

  this->clickTool(viewer, TypeParam::saveAction(viewer));
  EXPECT_EQ(stored(
                QStringLiteral("select count(*) from %1 where %2 = %3").arg(TypeParam::rows(), TypeParam::key(), key)),
            QStringLiteral("1"));
  EXPECT_FALSE(this->windowInTransaction());
  EXPECT_EQ(this->shownKey(), key);
  EXPECT_EQ(this->frame()->ShownKey(), key);
  EXPECT_EQ(this->frame()->Photographs()->recordCount(), 0);
  if (html) {
    EXPECT_EQ(html->ObjectKey(), key);
    EXPECT_TRUE(html->LastError().isEmpty()) << html->LastError().toStdString();
  }

  const QColor blue(40, 60, 200);
  this->chosen = {colourPicture(this->dir.path(), QStringLiteral("blaa"), blue)};
  this->nyttFoto();
  EXPECT_EQ(this->batchWindows, 1);
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  this->expectShowsNewPicture(key, this->chosen.at(0), blue);
  // The object shown before kept its own photograph.
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                                  "and rad_id = %2")
                       .arg(TypeParam::kTableID)
                       .arg(this->keys.at(0))),
            QStringLiteral("1"));
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// A user whose roles may not make photo cards: after "Velg" the refusal is told in Norwegian, no
// batch window opens, nothing is made, and the viewer goes on with the object.
TYPED_TEST(CollectionObjectPicturesTest, AUserWhoMayNotMakeThePhotoCardsIsToldSoAndNothingIsMade) {
  this->startOwnUser(QStringLiteral("fotoloes"), QString());
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  this->chosen = {colourPicture(this->dir.path(), QStringLiteral("gronn"), QColor(40, 170, 60))};

  this->nyttFoto();
  EXPECT_EQ(this->velg.size(), 1);
  EXPECT_EQ(this->batchWindows, 0);
  EXPECT_EQ(this->told, QStringList{QStringLiteral("Du har ikke rettigheter til å lage nye kort i Fotokort "
                                                   "(FOTO.FOTOKORT), der bildene skal ligge. Be administratoren om "
                                                   "tilgang, eller velg en annen mediakorttype.")});
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn like '%1/%%'")
                       .arg(this->dir.path())),
            QStringLiteral("0"));
  EXPECT_EQ(stored(QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                                  "and rad_id = %2")
                       .arg(TypeParam::kTableID)
                       .arg(this->keys.at(0))),
            QStringLiteral("0"));
  // The viewer goes on: the object and its (empty) photographs shown, "Nytt Foto" still offered.
  EXPECT_EQ(this->shownKey(), this->keys.at(0));
  EXPECT_EQ(this->frame()->ShownKey(), this->keys.at(0));
  EXPECT_TRUE(this->frame()->ActionNyttFoto()->isEnabled());
  EXPECT_FALSE(this->windowInTransaction());
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// A photograph of the photo collection dragged from its search window onto the object's
// thumbnail: asked, the role chosen, and kept pending with the object until "Lagre"; the object
// then names it and shows it. A picture file dragged from the file manager is refused while it is
// over the thumbnail: the thumbnail links photographs the database holds, it uploads no files.
TYPED_TEST(CollectionObjectPicturesTest, APhotographDroppedOnTheThumbnailIsShownByTheObject) {
  this->startRegistrar();
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  const QString key = this->keys.at(0);
  TfraMiniBilde* mini = viewer->MiniBilde();
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->ShowsMissingPicture());
  const QString links = QStringLiteral("select count(*) from oxa_felles.mediagruppe_eksterntobjekt where "
                                       "tabell_id = %1 and rad_id = %2")
                            .arg(this->frame()->LinkTableID())
                            .arg(key);

  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(colourPicture(this->dir.path(), QStringLiteral("fil"), QColor(200, 40, 40)))});
  EXPECT_FALSE(this->dropOn(mini, file)) << "a file is no photograph of the database";
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(stored(links), QStringLiteral("0"));

  const QString unit = stored(QStringLiteral("select min(mediagruppe_enhet_id) from oxa_felles.mediagruppe_enhet "
                                             "where mediakort_tabell_id = %1 and frimerkebilde is not null")
                                  .arg(kFotokort));
  ASSERT_FALSE(unit.isEmpty());
  TOxaMetaData_Table* units = this->user->GetMetaData()->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"),
                                                                         QStringLiteral("OXA_FELLES"));
  ASSERT_NE(units, nullptr);
  this->answers.plan({QStringLiteral("&Yes")});
  auto drag = this->rowsDrag(units, {unit});
  ASSERT_TRUE(this->dropOn(mini, *drag));
  ASSERT_TRUE(waitUntil([&] { return this->answers.press.isEmpty(); }, 5000))
      << this->answers.seen.join(u'\n').toStdString();
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(this->answers.seen,
            QStringList{QStringLiteral("Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?")});
  this->answers.seen.clear();
  EXPECT_EQ(this->photographer.roleDialogs, 1);
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  EXPECT_EQ(stored(links), QStringLiteral("0")) << "the link waits for Lagre";
  EXPECT_TRUE(this->windowInTransaction());

  this->clickTool(viewer, TypeParam::saveAction(viewer));
  EXPECT_FALSE(this->windowInTransaction());
  EXPECT_EQ(stored(links), QStringLiteral("1"));
  this->expectShowsPhotograph(key, unit, QColor());
  EXPECT_FALSE(this->frame()->HasPendingChanges());
  // The session tells its work when the events come round, as the user's next look does.
  EXPECT_TRUE(waitUntil([&] { return !this->frame()->ActionLagre()->isEnabled(); }, 5000))
      << "the photographs' tab has nothing left to save";
  this->showTab(TypeParam::kPhotoTab);
  QCoreApplication::processEvents();
  EXPECT_TRUE(this->window->grab().save(QDir(viewerArtifactsDir()).filePath(TypeParam::shot("slapp_foto"))));
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

// The automatic upload as the photographer sets it up and switches it on from the object's
// photographs' tab: Ctrl+click on "Autoopplasting" opens "Innstillinger" (the folders typed, the
// process string made with "Rediger XML", the photo card and "Avbilder" chosen with "Endre...")
// and leaves the upload off; a click switches it on. The developing program then leaves a raw
// file and its developed TIFF in the watched folder: the picture goes on a new photo card, which
// the object shows at once on the thumbnail and in the list, with nothing left pending in the
// window. Switched off, the folder is no longer watched.
TYPED_TEST(CollectionObjectPicturesTest, TheAutomaticUploadSwitchedOnInTheViewerShowsADevelopedPictureOnTheObject) {
  // A photographer of the test's own: the set-up stored is the test's alone.
  this->startOwnUser(QStringLiteral("fotograf"), QStringLiteral(", oxa_bildeopplasting"));
  // The church's photographer presses "Rediger XML" before choosing the card: the card is asked
  // for first, once, and the set-up comes out the same.
  this->photographer.xmlFirst = std::is_same_v<TypeParam, ChurchObjects>;
  auto* viewer = this->open();
  ASSERT_NE(viewer, nullptr);
  const QString key = this->keys.at(0);
  this->showTab(TypeParam::kPhotoTab);
  TfraMediaGruppeEnhet_Enkel* frame = this->frame();
  ASSERT_NE(frame, nullptr);
  QCheckBox* box = frame->AutoopplastingBox();
  ASSERT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(frame->AutoStatus()->isVisible());

  QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(this->photographer.settings, QStringList{QStringLiteral("Fotokort/Avbilder")});
  EXPECT_EQ(this->photographer.setupWindows, 1);
  EXPECT_EQ(this->velg.size(), 1);
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(frame->AutoopplastingPaa());
  // Stored for this photographer, table and viewer, on its own: the window holds nothing.
  EXPECT_EQ(stored(QStringLiteral("select raw_mappe || '|' || fremkalte_mappe || '|' || overfoerte_mappe || '|' || "
                                  "raw_ekstensjon || '|' || mediakort_tabell_id || '|' || relasjon_id || '|' || "
                                  "(process_string like '%<IMAGE%') from oxa_metadata.autoopplasting_oppsett where "
                                  "upper(usr) = upper('%1') and tabell_id = %2 and viewer_id = '%3'")
                       .arg(this->ownUser)
                       .arg(TypeParam::kTableID)
                       .arg(QLatin1String(TypeParam::kClass))),
            QStringList({this->photographer.rawFolder(), this->photographer.developedFolder(),
                         this->photographer.transferredFolder(), QStringLiteral("CR2"), QString::number(kFotokort),
                         QStringLiteral("1"), QStringLiteral("true")})
                .join(u'|'));
  EXPECT_FALSE(this->windowInTransaction());

  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
  ASSERT_TRUE(frame->AutoopplastingPaa());
  ASSERT_NE(frame->KatalogLytter(), nullptr) << frame->AutoStatus()->toolTip().toStdString();
  EXPECT_TRUE(frame->AutoStatus()->isVisible());

  // The developing program: the raw file, then the developed TIFF, whole when it gets its name.
  const QColor green(40, 170, 60);
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(green);
  QByteArray tiff;
  {
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "TIFF"));
  }
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const QString stem = uniqueName(QStringLiteral("IMG"));
  write(this->photographer.rawFolder() + u'/' + stem + QStringLiteral(".CR2"), "RAW " + stem.toUtf8());
  const QString developed = this->photographer.developedFolder() + u'/' + stem + QStringLiteral(".tif");
  write(developed + QStringLiteral(".part"), tiff);
  ASSERT_TRUE(QFile::rename(developed + QStringLiteral(".part"), developed));

  TfraMiniBilde* mini = viewer->MiniBilde();
  ASSERT_TRUE(
      waitUntil([&] { return frame->Photographs()->recordCount() == 1 && !mini->ShowsMissingPicture(); }, 60000))
      << [&] {
           QStringList lines;
           frame->AutoOpplasting()->GetLogging()->GetLines(lines);
           return lines.join(u'\n').toStdString();
         }();
  this->expectShowsNewPicture(key, developed, green);
  EXPECT_TRUE(QFileInfo::exists(this->photographer.transferredFolder() + u'/' + stem + QStringLiteral(".tif")));
  EXPECT_FALSE(QFileInfo::exists(developed));
  EXPECT_TRUE(frame->AutoStatus()->toolTip().contains(QStringLiteral("til objekt ") + key))
      << frame->AutoStatus()->toolTip().toStdString();
  EXPECT_FALSE(this->windowInTransaction());
  EXPECT_FALSE(TypeParam::saveAction(viewer)->isEnabled()) << "nothing for the user to save";
  QCoreApplication::processEvents();
  EXPECT_TRUE(this->window->grab().save(QDir(viewerArtifactsDir()).filePath(TypeParam::shot("autoopplasting_vindu"))));

  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(frame->AutoopplastingPaa());
  EXPECT_EQ(frame->KatalogLytter(), nullptr);
  EXPECT_FALSE(frame->AutoStatus()->isVisible());
  EXPECT_TRUE(this->told.isEmpty()) << this->told.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
}

}  // namespace
