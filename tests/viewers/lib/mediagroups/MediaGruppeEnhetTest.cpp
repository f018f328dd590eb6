// The full media-group frame: the photographs of a thing, in a small viewer of the demo's things
// that hands the frame its "Nytt Foto" and its way of taking a link away, and one photograph, in
// the frame its package makes as the viewer of the photographs' table, in that table's search
// window. Photographs, versions, recordings and files are the test's own; each step is checked
// against what another session sees. Another user's lock and change of a photograph are among the
// cases every viewer package meets (ViewerLostConnectionTest.cpp).
#include "MediaGroupTestSupport.h"
#include "ViewersWindowFixture.h"

#include "DbTestSupport.h"
#include "Fra_MediaGruppeEnhet.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_MetaDataModel.h"
#include "OXA_PhotoUploading.h"
#include "OXA_PhotoUploading_Imp.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kThingsTable = 12;
constexpr int kPhotographTable = 1001;
// The photo archive's application, which has the photographs' table.
constexpr int kPhotoApplication = 40;

// A viewer of things that places the full frame under the thing's title. It gives the frame its
// own "Nytt Foto" and takes a link away on the window's session, so that the removal goes with
// the next save as the rest does.
class ThingViewer : public TOxaObjectViewerFrame {
 public:
  explicit ThingViewer(QWidget* parent = nullptr) : TOxaObjectViewerFrame(parent, QStringLiteral("ThingViewer")) {
    auto* layout = new QVBoxLayout(this);
    title = new QLineEdit(this);
    title->setObjectName(QStringLiteral("edtTing"));
    title->setReadOnly(true);
    layout->addWidget(title);
    pnlMediaGruppe = new QWidget(this);
    pnlMediaGruppe->setObjectName(QStringLiteral("pnlMediaGruppe"));
    (new QVBoxLayout(pnlMediaGruppe))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlMediaGruppe, 1);
    nyttFoto = new QAction(QStringLiteral("Nytt Foto"), this);
    nyttFoto->setToolTip(QStringLiteral("Legg inn et nytt fotografi av tingen"));
    connect(nyttFoto, &QAction::triggered, this, [this] { ++nyttFotoRuns; });
  }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override {
    photographs->ViewObject(key, nullptr);
    m_key = key;
    title->setText(key);
  }
  void ParentWindowClosing(TCloseAction& action) override { photographs->ParentWindowClosing(action); }

  QLineEdit* title = nullptr;
  QWidget* pnlMediaGruppe = nullptr;
  QAction* nyttFoto = nullptr;
  int nyttFotoRuns = 0;
  QList<qint64> removed;
  TfraMediaGruppeEnhet* photographs = nullptr;

 protected:
  void ConnectToDatabase() override {
    if (photographs) return;
    photographs = new TfraMediaGruppeEnhet(pnlMediaGruppe);
    pnlMediaGruppe->layout()->addWidget(photographs);
    const auto services = GetDBServices();
    photographs->Init(
        services, kThingsTable,
        [this, services](qint64 enhet) {
          removed << enhet;
          TMediaServer server;
          server.SetDBServices(services);
          server.FJERN_MEDIAGRUPPE_FRA_EOBJEKT(double(enhet), double(kThingsTable), m_key.toDouble());
          photographs->Photographs()->refresh();
        },
        nyttFoto, true, 1, MetaTable()->GetMetaData());
  }

 private:
  QString m_key;
};

const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
const QString kDeleteQuestion = QStringLiteral(
    "Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");

// The photographs of the frame's tests; the scan of the first has a file.
const MediaGroupRows kPhotographs = {800000, "Ting med foto", "Fullfoto", "F", Qt::darkCyan};
void addScanFile(const PhotographIDs& ids) {
  adminExec(QStringLiteral(
                "insert into oxa_felles.media_fil (mediafil_id, mediakort_tabell_id, mediakort_id, media_objekt_id, "
                "bilde) values (%1, 105, %2, %3, compat.ordimage_from(decode('%4', 'hex')))")
                .arg(ids.file(0))
                .arg(ids.unit(0))
                .arg(ids.version(1))
                .arg(QString::fromLatin1(captionedPng(Qt::darkYellow, QStringLiteral("Skann")).toHex())));
}

bool buttonShown(TfraMediaGruppeEnhet* frame, QAction* action) {
  for (auto* bar : frame->findChildren<QToolBar*>())
    if (QWidget* button = bar->widgetForAction(action)) return button->isVisible();
  return false;
}
// The user types into a field of the frame.
void typeInto(TfraMediaGruppeEnhet* frame, const char* name, const QString& text) {
  auto* edit = frame->findChild<QLineEdit*>(QString::fromLatin1(name));
  ASSERT_NE(edit, nullptr) << name;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}
QStringList column(db::DataSet* ds, const char* field) {
  QStringList values;
  if (!ds->active()) return values;
  for (int r = 0; r < ds->recordCount(); ++r)
    values << ds->valueAt(r, ds->fieldByName(QString::fromLatin1(field)).index()).toString();
  return values;
}
// What is committed, as another session sees it.
QString committed(const QString& sql) {
  auto other = newSession();
  db::Query q(other.get());
  q.setSql(sql);
  q.execute();
  return q.eof() ? QString() : q.fieldAsString(0);
}
QString committedUnit(qint64 unitID) {
  return committed(QStringLiteral("select tittel || '|' || coalesce(filmnr_negativnr, '') from "
                                  "oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1")
                       .arg(unitID));
}

class MediaGruppeEnhetTest : public MediaGroupTest {
 protected:
  MediaGruppeEnhetTest() : MediaGroupTest(kPhotographs) {}
  void addRows() override { addScanFile(*this); }

  ViewerHost* openThings(const QStringList& keys) {
    return openHost(TOxaObjectViewerFrame::FrameClass<ThingViewer>(QStringLiteral("TThingViewer")), demo->thingsTableID,
                    keys);
  }
  static ThingViewer* thingViewer(ViewerHost* host) { return static_cast<ThingViewer*>(host->viewer()); }

  QString committedLinks(int i) {
    return committed(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by mediagruppe_enhet_id) "
                                    "from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = 12 and rad_id = %1")
                         .arg(base + i));
  }
  QString committedUnit(int i) { return ::committedUnit(unit(i)); }
};

// The frame as its package registers it, the viewer of the photographs' table in that table's
// search window, as a registrar of photographs opens it, with the photographs of the tests above.
class MediaGruppeEnhetWindowTest : public TableSearchWindowTest, protected PhotographIDs {
 protected:
  void SetUp() override {
    TableSearchWindowTest::SetUp();
    base = kPhotographs.firstID + testNumber() * 100;
    dropMediaGroupRows(*this);
    makeMediaGroupRows(*this, kPhotographs, [this] { addScanFile(*this); });
    ReleaseMediagruppeRoller();
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { messages << text; });
    package = std::make_unique<LoadedViewerPackage>(QStringLiteral("OXAFelles_Mediagrupper.so"));
    viewerOf(kPhotographTable, *package, QStringLiteral("TfraMediaGruppeEnhet"), viewer);
    logOn(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_FOTO")), kPhotoApplication);
  }
  void TearDown() override {
    SetMessagePresenter({});
    TableSearchWindowTest::TearDown();
    ReleaseMediagruppeRoller();
    dropMediaGroupRows(*this);
  }

  // The photographs' search window with the photographs of the keys, the first double-clicked into
  // the frame.
  TfraMediaGruppeEnhet* openPhotographs(const QStringList& keys) {
    window = openTable(kPhotographTable, keys, QSize(1200, 1000));
    if (!window) return nullptr;
    showRow(window);
    EXPECT_TRUE(waitUntil([&] { return frame() && listed(frame()) == QList<qint64>{keys.first().toLongLong()}; }, 5000))
        << answers.seen.join(u'\n').toStdString();
    return frame();
  }
  TfraMediaGruppeEnhet* frame() const { return dynamic_cast<TfraMediaGruppeEnhet*>(viewer.data()); }
  // The user turns to the result and double-clicks the row into the frame.
  void showResultRow(int row) {
    showResult(window);
    showRow(window, row);
  }

  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
  QPointer<TfrmObjektRedigering> window;
};

TEST_F(MediaGruppeEnhetTest, ListsAThingsPhotographsWithRecordingsAndFilesAndSavesAnEditedTitle) {
  ViewerHost* host = openThings({thing(0), thing(1)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->Koblet());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)})) << "the default photograph first";
  EXPECT_TRUE(
      frame->PhotographGrid()->columnVisible(frame->PhotographGrid()->findColumnByField(QStringLiteral("KILDETYPE"))));
  EXPECT_EQ(column(frame->Photographs(), "KILDETYPE"), (QStringList{"Avbilder", "Detalj", "Miljø"}));
  EXPECT_EQ(column(frame->Recordings(), "OPPTAKSMETODE"), (QStringList{"Analogt kamera", "Skanning"}));
  EXPECT_EQ(column(frame->Recordings(), "MEDIATYPE"), (QStringList{"Originalnegativ", "Skannet kopi"}));
  EXPECT_EQ(column(frame->Files(), "MEDIAFIL_ID"), QStringList{QString::number(file(0))});
  EXPECT_EQ(column(frame->Files(), "LOKASJON"), QStringList{QStringLiteral("Databasen")});
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pgcDetaljer"));
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Fotografi"));
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edtFilmnr"))->text(), QStringLiteral("F-0"));
  EXPECT_FALSE(frame->ActionLagre()->isEnabled());
  EXPECT_TRUE(buttonShown(frame, frame->ActionFjernKobling()));

  // "Nytt Foto" is the viewer's action.
  click(frame, frame->ActionNyttFoto());
  EXPECT_EQ(thingViewer(host)->nyttFotoRuns, 1);
  EXPECT_EQ(frame->ActionNyttFoto()->toolTip(), QStringLiteral("Legg inn et nytt fotografi av tingen"));

  typeInto(frame, "edtTittel", QStringLiteral("Kirken fra sør"));
  typeInto(frame, "edtFilmnr", QStringLiteral("F-100"));
  EXPECT_TRUE(frame->ActionLagre()->isEnabled());
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-0")) << "nothing committed before the save";
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedUnit(0), QStringLiteral("Kirken fra sør|F-100"));
  EXPECT_FALSE(frame->HasPendingChanges());

  // The next thing: its one photograph, no question.
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  EXPECT_TRUE(frame->Recordings()->isEmpty());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AnUnlinkAndAnEditWaitForTheSaveAndNeiDiscardsBoth) {
  ViewerHost* host = openThings({thing(0), thing(1)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  clickPhotograph(frame, unit(2));
  click(frame, frame->ActionFjernKobling());
  EXPECT_EQ(thingViewer(host)->removed, QList<qint64>{unit(2)});
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1)}));
  typeInto(frame, "edtTittel", QStringLiteral("Forkastet"));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2,%3").arg(unit(0)).arg(unit(1)).arg(unit(2)))
      << "the link goes with the save";

  // "Nei" when the next thing is shown: nothing of it is committed, now or later.
  answers.plan({QStringLiteral("&No")});
  ASSERT_TRUE(host->showRow(1));
  EXPECT_TRUE(answers.said({kSaveQuestion}));
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  EXPECT_FALSE(frame->HasPendingChanges());
  ASSERT_TRUE(host->showRow(0));
  EXPECT_EQ(answers.seen.size(), 1) << "the question does not come back";
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)}));
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edtTittel"))->text(), QStringLiteral("Fullfoto 0"));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2,%3").arg(unit(0)).arg(unit(1)).arg(unit(2)));
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-0"));

  // "Avbryt" keeps the unlink pending and the thing shown; "Ja" then saves it.
  clickPhotograph(frame, unit(2));
  click(frame, frame->ActionFjernKobling());
  answers.plan({QStringLiteral("Cancel")});
  EXPECT_FALSE(host->showRow(1));
  EXPECT_EQ(host->row(), 0);
  EXPECT_TRUE(frame->HasPendingChanges());
  answers.plan({QStringLiteral("&Yes")});
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2").arg(unit(0)).arg(unit(1)));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// An unlink waits for the save when the server ends the session. The click on another
// photograph meets the end and tells it; the unlink must still be the user's after that: "Lagre"
// stays on, the next thing asks, and the save tells that the change was lost. Before, "Lagre"
// went grey and the step went on without a word.
TEST_F(MediaGruppeEnhetTest, AnUnlinkTheServerEndedStillAsksAndTheSaveTellsItWasLost) {
  const QString lost = QStringLiteral("Forbindelsen til databasen er brutt");
  ViewerHost* host = openThings({thing(0), thing(1)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  clickPhotograph(frame, unit(2));
  click(frame, frame->ActionFjernKobling());
  ASSERT_TRUE(frame->ActionLagre()->isEnabled());
  ASSERT_TRUE(terminateBackend(demo->session->sessionId()));

  // "Nei" to logging on again, each time it is offered.
  answers.plan({QStringLiteral("&No")});
  clickPhotograph(frame, unit(0));
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen[0].contains(lost)) << answers.seen[0].toStdString();
  EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("ble IKKE lagret"))) << answers.seen[0].toStdString();
  EXPECT_TRUE(frame->ActionLagre()->isEnabled()) << "the unlink is still there to be saved";

  answers.plan({QStringLiteral("&Yes"), QStringLiteral("&No")});
  host->showRow(1);
  ASSERT_EQ(answers.seen.size(), 3) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(answers.seen[1].contains(kSaveQuestion)) << answers.seen[1].toStdString();
  EXPECT_TRUE(answers.seen[2].contains(lost)) << answers.seen[2].toStdString();
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2,%3").arg(unit(0)).arg(unit(1)).arg(unit(2)));
}

TEST_F(MediaGruppeEnhetWindowTest, AsTheViewerOfThePhotographsItShowsOnePhotographAndSavesWhenAsked) {
  TfraMediaGruppeEnhet* frame = openPhotographs({QString::number(unit(0)), QString::number(unit(3))});
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->IsInitialised());
  EXPECT_FALSE(frame->Koblet());
  EXPECT_EQ(listed(frame), QList<qint64>{unit(0)});
  EXPECT_FALSE(
      frame->PhotographGrid()->columnVisible(frame->PhotographGrid()->findColumnByField(QStringLiteral("KILDETYPE"))));
  EXPECT_FALSE(buttonShown(frame, frame->ActionFjernKobling())) << "links are the creator's";
  EXPECT_FALSE(frame->ActionNyttFoto()->isEnabled()) << "no action given";
  EXPECT_EQ(column(frame->Recordings(), "OPPTAKSENHET"), (QStringList{"Boksekamera", "Filmskanner"}));

  // The recording of the scan is edited, and the film number; "Ja" saves both.
  frame->Recordings()->locate(QStringLiteral("OPPTAKS_ID"), version(1));
  typeInto(frame, "edtProgramvare", QStringLiteral("Skanneprogram 9"));
  typeInto(frame, "edtFilmnr", QStringLiteral("F-9"));
  const QString shot = viewerArtifactsDir() + QStringLiteral("/viewer_MediaGruppeEnhet.png");
  ASSERT_TRUE(window->grab().save(shot)) << shot.toStdString();

  answers.plan({QStringLiteral("&Yes")});
  showResultRow(1);
  EXPECT_TRUE(waitUntil([&] { return listed(frame) == QList<qint64>{unit(3)}; }, 5000));
  EXPECT_TRUE(answers.said({kSaveQuestion}));
  EXPECT_EQ(committedUnit(unit(0)), QStringLiteral("Fullfoto 0|F-9"));
  EXPECT_EQ(committed(
                QStringLiteral("select programvare from oxa_felles.opptak where opptaks_id = %1").arg(version(1))),
            QStringLiteral("Skanneprogram 9"));
  EXPECT_TRUE(frame->Recordings()->isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, DeletingSaysWhatElseLinksThePhotographAndGoesWithTheSave) {
  ViewerHost* host = openThings({thing(0)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  clickPhotograph(frame, unit(1));
  answers.plan({QStringLiteral("&No")});
  click(frame, frame->ActionSlettFoto());
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen[0].contains(kDeleteQuestion)) << answers.seen[0].toStdString();
  EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("Fotografiet er også koblet til: Ting %1.").arg(thing(1))))
      << answers.seen[0].toStdString();
  EXPECT_EQ(listed(frame).size(), 3) << "\"Nei\" deletes nothing";

  answers.plan({QStringLiteral("&Yes")});
  click(frame, frame->ActionSlettFoto());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(2)}));
  EXPECT_EQ(committedLinks(1), QString::number(unit(1))) << "nothing deleted before the save";
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedLinks(1), QString());
  EXPECT_EQ(committed(
                QStringLiteral("select count(*) from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1")
                    .arg(unit(1))),
            QStringLiteral("0"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetWindowTest, ClosingTheWindowAsksAndAvbrytKeepsItOpenWhileNeiDropsTheEdit) {
  TfraMediaGruppeEnhet* frame = openPhotographs({QString::number(unit(0))});
  ASSERT_NE(frame, nullptr);
  typeInto(frame, "edtFilmnr", QStringLiteral("F-77"));
  answers.plan({QStringLiteral("Cancel")});
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(frame->HasPendingChanges()) << "the edit stays";
  // The edit holds its row on the frame's session, as the server sees it.
  auto* services = dynamic_cast<IOxaOracleDOADBServices*>(frame->GetDBServices().get());
  ASSERT_NE(services, nullptr);
  const QString serverState = QStringLiteral(
                                  "select coalesce(max(state), 'ingen') from pg_stat_activity where pid = %1")
                                  .arg(services->GetSession()->sessionId());
  EXPECT_EQ(stored(serverState), QStringLiteral("idle in transaction"));
  answers.plan({QStringLiteral("&No")});
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(answers.said({kSaveQuestion, kSaveQuestion}));
  EXPECT_NE(stored(serverState), QStringLiteral("idle in transaction")) << "nothing left for a later commit";
  EXPECT_EQ(committedUnit(unit(0)), QStringLiteral("Fullfoto 0|F-0"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AListingThatFailsIsShownAndTheNextRowListsAgain) {
  ViewerHost* host = openThings({thing(0), QStringLiteral("x17"), thing(1), QString()});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  auto* error = frame->findChild<QLabel*>(QStringLiteral("lblFeil"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->isVisible());
  ASSERT_TRUE(host->showRow(1));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Fotografiene kunne ikke vises: Objektets nøkkel er ikke et heltall: x17"));
  EXPECT_FALSE(frame->ActionSlettFoto()->isEnabled());
  ASSERT_TRUE(host->showRow(2));
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  // An empty key lists nothing and leaves nothing to act on.
  ASSERT_TRUE(host->showRow(3));
  EXPECT_TRUE(listed(frame).isEmpty());
  EXPECT_FALSE(error->isVisible());
  EXPECT_FALSE(frame->ActionSlettFoto()->isEnabled());
  EXPECT_FALSE(frame->ActionFjernKobling()->isEnabled());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
