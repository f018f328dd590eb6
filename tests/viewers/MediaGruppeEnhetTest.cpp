// The full media-group frame: the photographs of a thing, in a small viewer of the demo's things
// that hands the frame its "Nytt Foto" and its way of taking a link away, and one photograph, in
// the frame registered as the viewer of the photographs' table. Photographs, versions, recordings
// and files are the test's own; each step is checked against what another session sees.
#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "Fra_MediaGruppeEnhet.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_MetaData_Imp.h"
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

// The link rows in SetUp write this number out as 12 in their SQL, so the two must be changed
// together.
constexpr int kThingsTable = 12;
constexpr int kPhotographTable = 1001;

// A viewer of things that places the full frame under the thing's title. It gives the frame its
// own "Nytt Foto" and takes a link away on the window's session, so that the removal goes with
// the next save as the rest does.
class ThingViewer : public TOxaObjectViewerFrame {
 public:
  // The constructor builds the title, the empty panel and the action; the photograph frame itself
  // waits for ConnectToDatabase, since it needs the services and the metadata. Until then
  // photographs is null.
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
  // The frame is given the new key before m_key changes. Should the frame throw, or take a link
  // away while it still deals with the earlier thing, m_key and the title still name that earlier
  // thing. ConnectToDatabase must have run, as photographs is used without a check.
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override {
    photographs->ViewObject(key, nullptr);
    m_key = key;
    title->setText(key);
  }
  // The frame holds the edits, so it decides whether the window may close; this viewer has nothing
  // of its own to save.
  void ParentWindowClosing(TCloseAction& action) override { photographs->ParentWindowClosing(action); }

  QLineEdit* title = nullptr;
  QWidget* pnlMediaGruppe = nullptr;
  QAction* nyttFoto = nullptr;
  int nyttFotoRuns = 0;
  QList<qint64> removed;
  TfraMediaGruppeEnhet* photographs = nullptr;

 protected:
  void ConnectToDatabase() override {
    // A second call returns at once, so the viewer keeps its one frame and Init runs once on it.
    if (photographs) return;
    photographs = new TfraMediaGruppeEnhet(pnlMediaGruppe);
    pnlMediaGruppe->layout()->addWidget(photographs);
    const auto services = GetDBServices();
    photographs->Init(
        services, kThingsTable,
        [this, services](qint64 enhet) {
          // Runs when the frame asks for a link to be taken away. The id is noted for the test,
          // the link is removed through the same services the frame uses, and the list is
          // refreshed so that the photograph disappears from it. m_key is read at that moment, so
          // the link goes from the thing now shown. A double holds ids of this size, below 900000,
          // exactly.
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

// The tests compare this text whole, whereas the delete question is compared by its beginning,
// because the list of other links follows it.
const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
const QString kDeleteQuestion =
    QStringLiteral("Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");

// A test drives the frame as a user would and plans its dialogs in advance: answers holds the
// buttons to press in order, seen collects the questions that came up, and messages collects what
// was presented without a question. SetUp and TearDown surround each test with fresh rows, a fresh
// demo and fresh hosts.
class MediaGruppeEnhetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last three digits of the process id pick the hundred: process 12345 gives 345, so base
    // is 834500 and the ids run to 834599. The highest possible id is 899999. The tests of one
    // process share the same hundred, so each clears it before it starts as well as after.
    base = 800000 + int(QCoreApplication::applicationPid() % 1000) * 100;
    cleanUp();
    for (int i = 0; i < 3; ++i)
      adminExec(QStringLiteral("insert into eks.ting (ting_id, tittel) values (%1, 'Ting med foto %2')")
                    .arg(base + i)
                    .arg(i));
    const QList<QColor> colours = {Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkCyan};
    // The photographs are named by number, "Fullfoto 0" with film number "F-0" up to "Fullfoto 3"
    // with "F-3", and the tests compare against those texts. The picture is drawn here and sent as
    // hex, which the database decodes.
    for (int i = 0; i < 4; ++i)
      adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_enhet (mediagruppe_enhet_id, mediakort_tabell_id, "
                               "mediakort_id, tittel, filmnr_negativnr, sidenr, frimerkebilde) values "
                               "(%1, 105, %1, 'Fullfoto %2', 'F-%2', 1, compat.ordimage_from(decode('%3', 'hex')))")
                    .arg(unit(i))
                    .arg(i)
                    .arg(QString::fromLatin1(captionedPng(colours[i], QStringLiteral("Foto %1").arg(i)).toHex())));
    // The first photograph: a negative and a scan of it, each with its recording; the scan has a file.
    adminExec(QStringLiteral(
                  "insert into oxa_felles.media_objekt (media_objekt_id, mediagruppe_enhets_id, media_objekt_type, "
                  "tilstand, tittel) values (%1, %2, 1, 'Ripete', 'Negativet'), (%3, %2, 2, 'God', 'Skanningen');"
                  "insert into oxa_felles.opptak (opptaks_id, opptaksmaal_id, opptaksmetode_id, opptaksdato, "
                  "opptaksenhet, enhetsinnstillinger, programvare) values "
                  "(%1, %1, 1, date '1931-05-17', 'Boksekamera', 'Blender 11', null), "
                  "(%3, %3, 2, date '2020-02-03', 'Filmskanner', '2400 ppi', 'Skanneprogram');"
                  "insert into oxa_felles.opptak_person (opptaks_id, person_id, personrolle_id) values "
                  "(%1, 1, 1), (%3, 3, 2);"
                  "insert into oxa_felles.objekt_person (media_objekt_id, person_id, personrolle_id) values (%1, 6, 11);"
                  "insert into oxa_felles.media_fil (mediafil_id, mediakort_tabell_id, mediakort_id, media_objekt_id, "
                  "bilde) values (%4, 105, %2, %3, compat.ordimage_from(decode('%5', 'hex')))")
                  .arg(version(0))
                  .arg(unit(0))
                  .arg(version(1))
                  .arg(file(0))
                  .arg(QString::fromLatin1(captionedPng(Qt::darkYellow, QStringLiteral("Skann")).toHex())));
    // The first thing has three photographs (the first its default), the second shares one.
    adminExec(QStringLiteral("insert into oxa_felles.mediagruppe_eksterntobjekt (mediagruppe_enhet_id, tabell_id, "
                             "rad_id, relasjon_id, er_default) values "
                             "(%1, 12, %4, 1, '1'), (%2, 12, %4, 2, '0'), (%3, 12, %4, 3, '0'), (%2, 12, %5, 1, '1')")
                  .arg(unit(0))
                  .arg(unit(1))
                  .arg(unit(2))
                  .arg(base)
                  .arg(base + 1));
    // The roles are released once the rows are in place and before the demo is made, and again in
    // TearDown, so that one test's roles aren't carried into the next.
    ReleaseMediagruppeRoller();
    SetDialogResponder([this](QDialog& dialog) { respond(dialog); });
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { messages << text; });
    demo = std::make_unique<ViewerDemo>();
    demo->services->SetCurrentSchema(QStringLiteral("EKS"));
  }
  void TearDown() override {
    // Both callbacks hold this fixture and are taken away before anything else, so that nothing
    // calls into it once it is gone. The hosts are closed before the demo, because they were given
    // its controller as a plain pointer.
    SetDialogResponder({});
    SetMessagePresenter({});
    hosts.clear();
    demo.reset();
    ReleaseMediagruppeRoller();
    cleanUp();
  }
  void cleanUp() {
    // The links are found from both sides, by thing and by photograph, and go before the rows they
    // join. The range takes in both ends, the same hundred SetUp chose, and an empty range is no
    // error.
    adminExec(QStringLiteral("delete from oxa_felles.media_fil where mediafil_id between %1 and %2; "
                             "delete from oxa_felles.mediagruppe_eksterntobjekt where rad_id between %1 and %2 or "
                             "mediagruppe_enhet_id between %1 and %2; delete from oxa_felles.mediagruppe_enhet where "
                             "mediagruppe_enhet_id between %1 and %2; delete from eks.ting where ting_id between %1 "
                             "and %2")
                  .arg(base)
                  .arg(base + 99));
  }
  // The hundred is split into tens: things from base, photographs from base + 10, versions from
  // base + 20, files from base + 30. With base 834500, unit(1) is 834511 and version(1) is 834521.
  // An index must stay below ten or it runs into the next kind.
  qint64 unit(int i) const { return base + 10 + i; }
  qint64 version(int i) const { return base + 20 + i; }
  qint64 file(int i) const { return base + 30 + i; }
  QString thing(int i) const { return QString::number(base + i); }

  // Called for each dialog that would otherwise wait for a user. A message box is noted by its
  // text and another dialog by its title. With no answer planned, the test is marked as failed and
  // the dialog is rejected, so the run doesn't hang on it. Otherwise the next answer is taken from
  // the front and that button is clicked, which ends the box as a user's click does.
  void respond(QDialog& dialog) {
    QString text = dialog.windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
    seen << text;
    if (answers.isEmpty()) {
      ADD_FAILURE() << "no answer for " << text.toStdString();
      dialog.reject();
      return;
    }
    const QMessageBox::StandardButton which = answers.takeFirst();
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr) << text.toStdString();
    ASSERT_NE(box->button(which), nullptr) << text.toStdString();
    box->button(which)->click();
  }

  ViewerHost* openHost(const TOxaObjectViewerFrameClass& frameClass, int tableID, const QStringList& keys) {
    hosts.push_back(
        std::make_unique<ViewerHost>(frameClass, demo->controller.get(), tableID, demo->services, keys));
    ViewerHost* host = hosts.back().get();
    // The page is chosen before the window is shown, so the frame is visible from the start; the
    // button checks in click depend on that.
    host->pages()->setCurrentIndex(1);
    host->resize(900, 820);
    host->show();
    host->activateWindow();
    // EXPECT is used because the function returns a value, and ASSERT would need a void function.
    // Keyboard focus needs an active window, which the typing helpers count on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(host));
    return host;
  }
  ViewerHost* openThings(const QStringList& keys) {
    return openHost(TOxaObjectViewerFrame::FrameClass<ThingViewer>(QStringLiteral("TThingViewer")),
                    demo->thingsTableID, keys);
  }
  // The frame as the package registers it, for the photographs' table, in that table's schema as
  // its search window has it.
  ViewerHost* openPhotographs(const QStringList& keys) {
    // The schema stays changed for the rest of the test. The next test gets a new demo, and SetUp
    // sets EKS on it again.
    demo->services->SetCurrentSchema(QStringLiteral("OXA_FELLES"));
    return openHost(TOxaObjectViewerFrame::FrameClass<TfraMediaGruppeEnhet>(QStringLiteral("TfraMediaGruppeEnhet")),
                    kPhotographTable, keys);
  }
  // The cast is unchecked, so the host must come from openThings; a host from openPhotographs
  // holds the frame itself as its viewer.
  static ThingViewer* thingViewer(ViewerHost* host) { return static_cast<ThingViewer*>(host->viewer()); }

  // The user clicks the action's button on the frame's tool bar.
  static void click(TfraMediaGruppeEnhet* frame, QAction* action) {
    // The button is found through the action, whichever bar it sits on. It must be visible and
    // enabled before the click, so a click that would do nothing shows up as a failure. The events
    // are then processed, so that work the click has queued is done before the test looks.
    for (auto* bar : frame->findChildren<QToolBar*>()) {
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        ASSERT_TRUE(button->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        return;
      }
    }
    FAIL() << "no button for " << action->text().toStdString();
  }
  // The first bar that has the action decides. An action that is on no bar counts as not shown,
  // the same as a hidden button.
  static bool buttonShown(TfraMediaGruppeEnhet* frame, QAction* action) {
    for (auto* bar : frame->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) return button->isVisible();
    return false;
  }
  static void clickPhotograph(TfraMediaGruppeEnhet* frame, qint64 unitID) {
    widgets::DataGrid* grid = frame->PhotographGrid();
    const QList<int> rows = grid->recordsInViewOrder(true);
    const int titleColumn = grid->findColumnByField(QStringLiteral("TITTEL"));
    for (int view = 0; view < rows.size(); ++view) {
      if (grid->cellValue(grid->findColumnByField(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")), rows[view]).toLongLong() !=
          unitID)
        continue;
      const QModelIndex index = grid->viewModel()->index(view, titleColumn);
      // The line is scrolled into view before its rectangle is asked for, because the rectangle is
      // in viewport coordinates and changes with scrolling.
      grid->view()->scrollTo(index);
      const QRect cell = grid->view()->visualRect(index);
      QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      // Confirms that the click moved the data set to this photograph, since the actions and
      // fields tested afterwards work on its current record.
      ASSERT_EQ(frame->Photographs()->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger(), unitID);
      return;
    }
    FAIL() << "photograph " << unitID << " is not listed";
  }
  // The user types into a field of the frame.
  static void typeInto(TfraMediaGruppeEnhet* frame, const char* name, const QString& text) {
    auto* edit = frame->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    // With the old text selected, the first key replaces it, so the field ends up holding just the
    // given text. Real key clicks are sent because setText wouldn't count as an edit by the user.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static QList<qint64> listed(TfraMediaGruppeEnhet* frame) {
    QList<qint64> ids;
    db::DataSet* ds = frame->Photographs();
    // A closed data set gives an empty list, so the caller can't tell it from an open one without
    // rows.
    if (!ds->active()) return ids;
    for (int r = 0; r < ds->recordCount(); ++r)
      ids << ds->valueAt(r, ds->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).index()).toLongLong();
    return ids;
  }
  static QStringList column(db::DataSet* ds, const char* field) {
    QStringList values;
    if (!ds->active()) return values;
    for (int r = 0; r < ds->recordCount(); ++r)
      values << ds->valueAt(r, ds->fieldByName(QString::fromLatin1(field)).index()).toString();
    return values;
  }
  // What is committed, as another session sees it.
  QString committed(const QString& sql) {
    // A new session for each question sees what has been committed and none of the frame's pending
    // changes. No row gives an empty string, and so an expected QString() means that nothing was
    // found.
    auto other = newSession();
    db::Query q(other.get());
    q.setSql(sql);
    q.execute();
    return q.eof() ? QString() : q.fieldAsString(0);
  }
  QString committedLinks(int i) {
    // The ids are put in order in one string, such as "834510,834511,834512" for the first thing.
    // With no links the aggregate is null, which the tests compare as an empty string.
    return committed(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by mediagruppe_enhet_id) "
                                    "from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = 12 and rad_id = %1")
                         .arg(base + i));
  }
  QString committedUnit(int i) {
    // Title and film number are joined as "Fullfoto 0|F-0". Without coalesce a missing film number
    // would turn the whole string into null.
    return committed(QStringLiteral("select tittel || '|' || coalesce(filmnr_negativnr, '') from "
                                    "oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1")
                         .arg(unit(i)));
  }

  int base = 0;
  QList<QMessageBox::StandardButton> answers;
  QStringList seen;
  QStringList messages;
  std::unique_ptr<ViewerDemo> demo;
  // Declared after demo, so that even without TearDown the hosts would be destroyed before the
  // demo they use.
  std::vector<std::unique_ptr<ViewerHost>> hosts;
};

TEST_F(MediaGruppeEnhetTest, ListsAThingsPhotographsWithRecordingsAndFilesAndSavesAnEditedTitle) {
  ViewerHost* host = openThings({thing(0), thing(1)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->Koblet());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)})) << "the default photograph first";
  EXPECT_TRUE(frame->PhotographGrid()->columnVisible(
      frame->PhotographGrid()->findColumnByField(QStringLiteral("KILDETYPE"))));
  // The words come from relasjon_id 1, 2 and 3 in SetUp's links, in that order. The recordings
  // below get theirs in the same way from method and media type 1 and 2.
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
  // Both edits are on the frame's session by now, but another session must still read the old
  // title and film number. The same query after the click shows that one save wrote both.
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-0")) << "nothing committed before the save";
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedUnit(0), QStringLiteral("Kirken fra sør|F-100"));
  EXPECT_FALSE(frame->HasPendingChanges());

  // The next thing: its one photograph, no question.
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  EXPECT_TRUE(frame->Recordings()->isEmpty());
  // The save left nothing pending, so moving to the next thing must raise no question; the planned
  // answers are empty, and any dialog would have failed the test as well.
  EXPECT_TRUE(seen.isEmpty()) << seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AnUnlinkAndAnEditWaitForTheSaveAndNeiDiscardsBoth) {
  ViewerHost* host = openThings({thing(0), thing(1)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  clickPhotograph(frame, unit(2));
  // The action works on the current photograph, which is why unit(2) is clicked first. The
  // viewer's own callback takes the link away, so the list shrinks at once although the link is
  // still there for others.
  click(frame, frame->ActionFjernKobling());
  EXPECT_EQ(thingViewer(host)->removed, QList<qint64>{unit(2)});
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1)}));
  typeInto(frame, "edtTittel", QStringLiteral("Forkastet"));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2,%3").arg(unit(0)).arg(unit(1)).arg(unit(2)))
      << "the link goes with the save";

  // "Nei" when the next thing is shown: nothing of it is committed, now or later.
  answers = {QMessageBox::No};
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(seen, QStringList{kSaveQuestion});
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  EXPECT_FALSE(frame->HasPendingChanges());
  // Going back reads the thing again from the database: all three photographs and the old title
  // must return, which shows that the removal and the typed title were both rolled back and not
  // merely hidden.
  ASSERT_TRUE(host->showRow(0));
  EXPECT_EQ(seen.size(), 1) << "the question does not come back";
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)}));
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edtTittel"))->text(), QStringLiteral("Fullfoto 0"));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2,%3").arg(unit(0)).arg(unit(1)).arg(unit(2)));
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-0"));

  // "Avbryt" keeps the unlink pending and the thing shown; "Ja" then saves it.
  clickPhotograph(frame, unit(2));
  click(frame, frame->ActionFjernKobling());
  answers = {QMessageBox::Cancel};
  // A cancelled question makes showRow return false and leaves the host on row 0. The removal is
  // still pending, and so the next attempt asks again and "Ja" can commit it.
  EXPECT_FALSE(host->showRow(1));
  EXPECT_EQ(host->row(), 0);
  EXPECT_TRUE(frame->HasPendingChanges());
  answers = {QMessageBox::Yes};
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(committedLinks(0), QStringLiteral("%1,%2").arg(unit(0)).arg(unit(1)));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AsTheViewerOfThePhotographsItShowsOnePhotographAndSavesWhenAsked) {
  // Photograph 0 has versions and recordings, while photograph 3 has neither and is linked to no
  // thing. Moving from one to the other shows the lists both filled and empty.
  ViewerHost* host = openPhotographs({QString::number(unit(0)), QString::number(unit(3))});
  auto* frame = dynamic_cast<TfraMediaGruppeEnhet*>(host->viewer());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->IsInitialised());
  EXPECT_FALSE(frame->Koblet());
  EXPECT_EQ(listed(frame), QList<qint64>{unit(0)});
  EXPECT_FALSE(frame->PhotographGrid()->columnVisible(
      frame->PhotographGrid()->findColumnByField(QStringLiteral("KILDETYPE"))));
  EXPECT_FALSE(buttonShown(frame, frame->ActionFjernKobling())) << "links are the creator's";
  EXPECT_FALSE(frame->ActionNyttFoto()->isEnabled()) << "no action given";
  EXPECT_EQ(column(frame->Recordings(), "OPPTAKSENHET"), (QStringList{"Boksekamera", "Filmskanner"}));

  // The recording of the scan is edited, and the film number; "Ja" saves both.
  frame->Recordings()->locate(QStringLiteral("OPPTAKS_ID"), version(1));
  // The recording fields follow the current recording, so the scan is located first; otherwise the
  // text would go into another recording. The film number belongs to the photograph, which makes
  // this one save across two tables.
  typeInto(frame, "edtProgramvare", QStringLiteral("Skanneprogram 9"));
  typeInto(frame, "edtFilmnr", QStringLiteral("F-9"));
  QDir().mkpath(viewerArtifactsDir());
  const QString shot = viewerArtifactsDir() + QStringLiteral("/viewer_MediaGruppeEnhet.png");
  // The picture is taken while the edits are still on screen. It is kept as a file and compared
  // with nothing; the test fails just when it can't be written.
  ASSERT_TRUE(host->grab().save(shot)) << shot.toStdString();

  answers = {QMessageBox::Yes};
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(seen, QStringList{kSaveQuestion});
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-9"));
  EXPECT_EQ(committed(QStringLiteral("select programvare from oxa_felles.opptak where opptaks_id = %1").arg(version(1))),
            QStringLiteral("Skanneprogram 9"));
  EXPECT_EQ(listed(frame), QList<qint64>{unit(3)});
  EXPECT_TRUE(frame->Recordings()->isEmpty());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, DeletingSaysWhatElseLinksThePhotographAndGoesWithTheSave) {
  ViewerHost* host = openThings({thing(0)});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  // Photograph 1 is the one that both things share, so the question has another link to report
  // while the first thing is shown.
  clickPhotograph(frame, unit(1));
  answers = {QMessageBox::No};
  click(frame, frame->ActionSlettFoto());
  // Asserted, not just expected, because seen[0] below needs an entry to read.
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].startsWith(kDeleteQuestion)) << seen[0].toStdString();
  EXPECT_TRUE(seen[0].contains(QStringLiteral("Fotografiet er også koblet til: Ting %1.").arg(thing(1))))
      << seen[0].toStdString();
  EXPECT_EQ(listed(frame).size(), 3) << "\"Nei\" deletes nothing";

  answers = {QMessageBox::Yes};
  click(frame, frame->ActionSlettFoto());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(2)}));
  // The photograph is gone from the frame's list, yet another session still sees the second
  // thing's link to it. After the save both that link and the photograph itself must be gone.
  EXPECT_EQ(committedLinks(1), QString::number(unit(1))) << "nothing deleted before the save";
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedLinks(1), QString());
  EXPECT_EQ(committed(QStringLiteral("select count(*) from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id = %1")
                          .arg(unit(1))),
            QStringLiteral("0"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AnEditOfAPhotographAnotherUserHoldsIsRefusedAndLeavesNothingPending) {
  ViewerHost* host = openPhotographs({QString::number(unit(0))});
  auto* frame = dynamic_cast<TfraMediaGruppeEnhet*>(host->viewer());
  ASSERT_NE(frame, nullptr);
  auto otherUser = newSession();
  // The other session changes the row and doesn't commit, so it holds the row's lock while the
  // user types here.
  otherUser->executeChange(
      QStringLiteral("update oxa_felles.mediagruppe_enhet set tittel = 'Annen' where mediagruppe_enhet_id = %1")
          .arg(unit(0))
          .toUtf8());
  auto* title = frame->findChild<QLineEdit*>(QStringLiteral("edtTittel"));
  title->setFocus();
  // The cursor is put at the end with nothing selected, so an accepted key would give "Fullfoto
  // 0X". The refused key must leave "Fullfoto 0", with one message and nothing pending.
  title->end(false);
  QTest::keyClicks(title, QStringLiteral("X"));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(title->text(), QStringLiteral("Fullfoto 0")) << "the field shows what the record holds";
  EXPECT_FALSE(frame->HasPendingChanges());
  // The rollback frees the row and drops the title "Annen". The next key is then accepted after
  // the restored text, and the saved title is "Fullfoto 0Y".
  otherUser->rollback();

  messages.clear();
  QTest::keyClicks(title, QStringLiteral("Y"));
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0Y|F-0"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, ClosingTheWindowAsksAndAvbrytKeepsItOpenWhileNeiDropsTheEdit) {
  ViewerHost* host = openPhotographs({QString::number(unit(0))});
  auto* frame = dynamic_cast<TfraMediaGruppeEnhet*>(host->viewer());
  ASSERT_NE(frame, nullptr);
  typeInto(frame, "edtFilmnr", QStringLiteral("F-77"));
  answers = {QMessageBox::Cancel};
  // close returns false when the window refuses to close. The edit must survive that, since the
  // second attempt has to ask about it again.
  EXPECT_FALSE(host->close());
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(frame->HasPendingChanges()) << "the edit stays";
  answers = {QMessageBox::No};
  EXPECT_TRUE(host->close());
  EXPECT_EQ(seen, (QStringList{kSaveQuestion, kSaveQuestion}));
  // A transaction still open after "Nei" could carry the dropped film number into a later commit,
  // so the session itself is checked as well as the stored row.
  EXPECT_FALSE(demo->session->transactionBlockOpen()) << "nothing left for a later commit";
  EXPECT_EQ(committedUnit(0), QStringLiteral("Fullfoto 0|F-0"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetTest, AListingThatFailsIsShownAndTheNextRowListsAgain) {
  // The four rows are a good key, one that is no whole number, another good key and an empty one.
  // Each showRow returns true: a listing that fails doesn't keep the host from moving, and the
  // failure is shown in the frame's label, not as a message.
  ViewerHost* host = openThings({thing(0), QStringLiteral("x17"), thing(1), QString()});
  TfraMediaGruppeEnhet* frame = thingViewer(host)->photographs;
  auto* error = frame->findChild<QLabel*>(QStringLiteral("lblFeil"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->isVisible());
  ASSERT_TRUE(host->showRow(1));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Fotografiene kunne ikke vises: Objektets nøkkel er ikke et heltall: x17"));
  EXPECT_FALSE(frame->ActionSlettFoto()->isEnabled());
  // The label must be cleared by the next good listing, so that an old error doesn't stand above
  // photographs that were read correctly.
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
