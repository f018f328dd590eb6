// The photographs of an object in a viewer of things: the media-group frame placed in a small
// viewer of the demo's things, on its window's session, with photographs, versions, recordings and
// persons of the test's own. Each step is checked against what the window's session and another
// session see.
#include "MediaGroupTestSupport.h"

#include "DbTestSupport.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "F_BildeInnlegging.h"
#include "F_BildeInnlegging_Forvalg.h"
#include "Fra_ObjektMedMediaObjekter.h"
#include "L1basis.h"
#include "OXA_Basis_Imp.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_PhotoUploading.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

using namespace oxa;
using namespace oxa::test;

namespace {

// The id that the link rows hold in tabell_id for the table of things; rad_id then holds ting_id.
// The frame has to arrive at the same number through the metadata, which the first test checks
// with LinkTableID().
constexpr int kThingsTable = 12;

// A viewer of things with their photographs: the title of the thing, and under it the media-group
// frame in its container. "Lagre" (Ctrl+S) saves the viewer and the frame; leaving a thing asks
// about what is pending.
class ThingPhotographsViewer : public TframeObjektMedMediaObjekter {
 public:
  // Builds the widgets only. The photograph frame needs the session and the metadata, so it is
  // made in ConnectToDatabase and placed in pnlMediaGruppe. The widgets belong to their Qt
  // parents, so the raw pointers kept here need no deleting.
  explicit ThingPhotographsViewer(QWidget* parent = nullptr)
      : TframeObjektMedMediaObjekter(parent, QStringLiteral("ThingPhotographsViewer")) {
    auto* layout = new QVBoxLayout(ClientPanel());
    title = new QLineEdit(ClientPanel());
    title->setObjectName(QStringLiteral("edtTittel"));
    layout->addWidget(title);
    pnlMediaGruppe = new QWidget(ClientPanel());
    pnlMediaGruppe->setObjectName(QStringLiteral("pnlMediaGruppe"));
    (new QVBoxLayout(pnlMediaGruppe))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlMediaGruppe, 1);
    auto* save = new QAction(QStringLiteral("Lagre"), this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The shortcut works while the focus is in the viewer or in one of its children, including the
    // photograph frame. The tests therefore give the title field the focus before they press the
    // keys.
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save);
    // Qt does not support exceptions thrown out of a slot, and saving can throw. That is why the
    // body runs inside RunHandled, here and in the undo action.
    connect(save, &QAction::triggered, this, [this] { RunHandled([this] { SaveChanges(); }); });
    // "Angre" on the viewer's tool bar drops everything pending and stays at the thing.
    undo = new QAction(QStringLiteral("Angre"), this);
    auto* bar = new QToolBar(ClientPanel());
    bar->setObjectName(QStringLiteral("tbVert"));
    bar->addAction(undo);
    layout->insertWidget(0, bar);
    connect(undo, &QAction::triggered, this, [this] {
      RunHandled([this] {
        const auto services = GetDBServices();
        // The order matters. The viewer's own edits are dropped and the transaction rolled back
        // before the frame discards its edits, so what the frame lists afterwards is what the
        // server holds and not a removal that was still pending.
        services->CancelPendingEdits(this);
        services->Rollback();
        photographs->DiscardEdits();
      });
    });
  }
  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) override {
    // The question comes before m_key is replaced, so an answer of yes saves the thing still on
    // the screen. Showing the same key again, as happens after new photographs, asks nothing.
    if (key != m_key) AskSaveIfModified();
    m_key = key;
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    title->setText(
        ok ? GetDBServices()->SelectString(QStringLiteral("select tittel from eks.ting where ting_id = %1").arg(id))
           : QString());
    // The key is passed on as it came, also when it is no number. The title and the thumbnail are
    // then blank, while the frame shows its own error about the key.
    photographs->VisMediaGrupper(key);
    // min() gives exactly one row, which is null when the thing has no default photograph. The 0
    // given as second argument stands for no photograph, as it does for a key that is no number.
    ShowMediagruppeThumbnail(
        ok ? GetDBServices()->SelectInteger(QStringLiteral("select min(mediagruppe_enhet_id) from "
                                                           "oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 "
                                                           "and rad_id = %2 and er_default = '1'")
                                                .arg(kThingsTable)
                                                .arg(id),
                                            0)
           : 0);
  }
  void GetCurrentObjectID(QString& id) override { id = m_key; }
  // The frame's edits are posted first, then the viewer's own, and one commit ends the transaction
  // for both. If a post throws, the commit is not reached, so a part of the changes is not stored
  // alone.
  void SaveChanges() override {
    photographs->PostEdits();
    const auto services = GetDBServices();
    services->PostPendingEdits(this);
    services->Commit();
  }

  QLineEdit* title = nullptr;
  QAction* undo = nullptr;
  QWidget* pnlMediaGruppe = nullptr;
  // Null until ConnectToDatabase has run. ViewObject, SaveChanges and the undo action use it
  // without a check, so the viewer has to be connected before any of them is called.
  TfraMediaGruppeEnhet_Enkel* photographs = nullptr;

 protected:
  void ConnectToDatabase() override {
    TframeObjektMedMediaObjekter::ConnectToDatabase();
    // Connecting again must not put a second frame into the container, so the frame that is there
    // is kept.
    if (photographs) return;
    // The photo cards are the kind of card that new photographs are made in from this viewer. The
    // insertion test finds this table selected beforehand when the choice of card opens.
    TOxaMetaData_Table* cards = MetaTable()->GetMetaData()->FindTableByName(QStringLiteral("FOTOKORT"),
                                                                            QStringLiteral("FOTO"));
    photographs = LagMediaGruppeEnhetForSamlingsobjekt(pnlMediaGruppe, GetDBServices(), MetaTable(), this, cards);
  }

 private:
  // Held as text exactly as the host gave it, because a key need not be a number. It is empty
  // until the first object is shown.
  QString m_key;
};

// The host's question, asked when a thing with pending changes is left. The two below are the
// frame's own. Tests compare these texts with what the dialogs showed, so a changed wording in the
// program has to be followed here.
const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?");
const QString kUnlinkQuestion = QStringLiteral(
    "Er du sikker på at du ønsker å fjerne dette fotografiet fra dette arkivkortet?");
const QString kDeleteQuestion = QStringLiteral(
    "Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");

class MediaGruppeEnhetEnkelTest : public MediaGroupTest {
 protected:
  // The number is the start of the ids these rows use; thing i is found at base + i. "Testfoto"
  // and "N" return in the grid as "Testfoto 0" and "N-0" for the first photograph.
  MediaGruppeEnhetEnkelTest() : MediaGroupTest({700000, "Fotografert ting", "Testfoto", "N", Qt::darkMagenta}) {}
  // The first photograph's negative has analog data.
  void addRows() override {
    // The first version alone gets such a row, which is why the analog tab disappears when the
    // scan is marked. farge is '0' and reflekskopi '1', so one check box has to be clear and the
    // other checked.
    adminExec(
        QStringLiteral("insert into oxa_felles.analog_foto (analog_foto_id, farge, positiv, reflekskopi, filmformat, "
                       "basemateriale, bildeform) values (%1, '0', '0', '1', '6x9 cm', 'Glass', 'Liggende')")
            .arg(version(0)));
  }

  // Hides the base's function of the same name and fills in the viewer class. The table id is read
  // from demo at the time of the call, so a test may replace demo first and then open a host.
  ViewerHost* openHost(const QStringList& keys) {
    return MediaGroupTest::openHost(TOxaObjectViewerFrame::FrameClass<ThingPhotographsViewer>(
                                        QStringLiteral("TThingPhotographsViewer")),
                                    demo->thingsTableID, keys);
  }
  // The cast holds because each host in these tests is opened through openHost above, with this
  // viewer class.
  static ThingPhotographsViewer* viewerOf(ViewerHost* host) {
    return static_cast<ThingPhotographsViewer*>(host->viewer());
  }
  static TfraMediaGruppeEnhet_Enkel* frameOf(ViewerHost* host) { return viewerOf(host)->photographs; }

  // Shortcuts reach the active window, so the helper waits for that first. Giving the title the
  // focus also takes it away from an editor in the frame, as it would be for a user who clicks
  // elsewhere. A failed ASSERT ends the helper, not the test.
  static void typeInHost(ViewerHost* host, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    ThingPhotographsViewer* viewer = viewerOf(host);
    viewer->title->setFocus();
    QTest::keyClick(viewer->title, key, modifiers);
  }

  // The links of the thing as a session sees them: "unit:role:default", by unit.
  QStringList linksOn(db::Session* session, int i) {
    db::Query q(session);
    // The role and the default mark are part of the text, so one comparison catches a lost link, a
    // changed role and a moved default. The sorting makes the order of the rows predictable.
    q.setSql(
        QStringLiteral("select mediagruppe_enhet_id || ':' || relasjon_id || ':' || er_default "
                       "from oxa_felles.mediagruppe_eksterntobjekt where tabell_id = %1 and rad_id = %2 order by 1")
            .arg(kThingsTable)
            .arg(base + i));
    q.execute();
    QStringList links;
    for (; !q.eof(); q.next()) links << q.fieldAsString(0);
    return links;
  }
  QStringList committedLinks(int i) {
    // A new session is opened for each call. It sees committed rows and nothing else, whereas the
    // window's own session also sees the changes of its open transaction.
    auto other = newSession();
    return linksOn(other.get(), i);
  }
  // Has to produce the same text as the SQL in linksOn, with the default mark as 1 or 0. link(2,
  // 3, false) is the unit id of the third photograph followed by ":3:0".
  QString link(int u, int role, bool isDefault) const {
    return QStringLiteral("%1:%2:%3").arg(unit(u)).arg(role).arg(isDefault ? 1 : 0);
  }
};

// Thing 0 has the photographs 0, 1 and 2, with 0 as its default. Thing 1 has photograph 1 alone,
// which it shares with thing 0, and thing 2 has none. The tests below rest on this arrangement.
TEST_F(MediaGruppeEnhetEnkelTest, ListsTheThingsPhotographsWithVersionsRecordingAndAnalogDataAndStepsThroughThings) {
  ViewerHost* host = openHost({thing(0), thing(1), thing(2)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), viewerOf(host)->pnlMediaGruppe);
  EXPECT_EQ(frame->LinkTableID(), kThingsTable);
  EXPECT_FALSE(frame->OperationMode());

  // The default photograph first, then the others.
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)}));
  widgets::DataGrid* grid = frame->PhotographGrid();
  // The first row as shown, which need not be the first record of the data set. Columns are looked
  // up by field name for the same reason: their position is a matter of layout.
  const int first = grid->recordsInViewOrder(true).first();
  EXPECT_EQ(grid->cellText(grid->findColumnByField(QStringLiteral("TITTEL")), first), QStringLiteral("Testfoto 0"));
  EXPECT_EQ(grid->cellText(grid->findColumnByField(QStringLiteral("FILMNR_NEGATIVNR")), first), QStringLiteral("N-0"));
  EXPECT_EQ(grid->cellText(grid->findColumnByField(QStringLiteral("RELASJONSNAVN")), first),
            QStringLiteral("Avbilder"));
  EXPECT_EQ(grid->columnCaption(0), QStringLiteral("Frimerke"));
  EXPECT_FALSE(grid->columnVisible(grid->findColumnByField(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"))));

  // The versions of the current photograph, and the recording of the first.
  db::DataSet* versions = frame->Versions();
  // Nothing has been clicked yet, so opening the thing must itself make the first photograph
  // current and load its versions.
  ASSERT_TRUE(versions->active());
  EXPECT_EQ(versions->recordCount(), 2);
  EXPECT_EQ(versions->fieldByName(QStringLiteral("VERSJONSTYPE")).asString(), QStringLiteral("Originalnegativ"));
  EXPECT_EQ(versions->fieldByName(QStringLiteral("PERSONER")).asString(), QStringLiteral("Ingrid Fotland (Fotograf)"));
  auto* unitEdit = frame->findChild<QComboBox*>(QStringLiteral("cmbOpptaksenhet"));
  ASSERT_NE(unitEdit, nullptr);
  EXPECT_EQ(unitEdit->currentText(), QStringLiteral("Boksekamera"));
  auto* settings = frame->findChild<QLineEdit*>(QStringLiteral("edtEnhetsinnstillinger"));
  EXPECT_EQ(settings->text(), QStringLiteral("Blender 11"));
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pgcDetaljer"));
  EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabOpptaksdata"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Analoge data"));
  // The user turns to the analog data and the file's data, and back.
  const auto turnTo = [tabs, frame](const char* tab) {
    // A real click on the tab is used, so the page changes the way it does for a user. The ASSERT
    // inside ends the lambda only, and the test goes on with the failure recorded.
    const int index = tabs->indexOf(frame->findChild<QWidget*>(QString::fromLatin1(tab)));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << tab;
  };
  turnTo("tabAnalogtFoto");
  EXPECT_TRUE(frame->findChild<QCheckBox*>(QStringLiteral("chkReflekskopi"))->isChecked());
  EXPECT_FALSE(frame->findChild<QCheckBox*>(QStringLiteral("chkFarge"))->isChecked());
  turnTo("tabMediaobjektdata");
  EXPECT_EQ(frame->findChild<QLineEdit*>(QStringLiteral("edtMoTittel"))->text(), QStringLiteral("Negativet"));
  // Goes back to the recording first, so that the tab about to be hidden is not the one being
  // shown.
  turnTo("tabOpptaksdata");

  // The scan has no analog data: its tab goes out of sight.
  QTreeView* fileView = frame->findChild<widgets::DataGrid*>(QStringLiteral("grdMediaobjekter"))->view();
  // Item views receive the mouse on their viewport and not on the view itself, and the rectangle
  // from visualRect is in the viewport's coordinates. Row 1 is the scan.
  QTest::mouseClick(fileView->viewport(), Qt::LeftButton, Qt::NoModifier,
                    fileView->visualRect(fileView->model()->index(1, 0)).center());
  EXPECT_EQ(versions->fieldByName(QStringLiteral("VERSJONSTYPE")).asString(), QStringLiteral("Skannet kopi"));
  EXPECT_FALSE(tabs->isTabVisible(2));
  EXPECT_EQ(unitEdit->currentText(), QStringLiteral("Filmskanner"));

  // The automatic upload's own actions show only while it is on, and it starts off.
  EXPECT_FALSE(frame->findChild<QCheckBox*>(QStringLiteral("chkAutoopplasting"))->isChecked());
  for (const char* name : {"acInstillinger", "acFremkallingsprogram", "acLogg"})
    EXPECT_FALSE(frame->findChild<QAction*>(QString::fromLatin1(name))->isVisible()) << name;
  EXPECT_TRUE(frame->ActionSlettFoto()->isEnabled());
  EXPECT_FALSE(frame->ActionLagre()->isEnabled()) << "nothing pending";

  // Alt+Right to the second thing: its one photograph; to the third: none, and nothing to act on.
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(host->row(), 1);
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  // Photograph 1 has no versions of its own, so the versions of the photograph shown before must
  // be gone and not stay on the screen.
  EXPECT_EQ(frame->Versions()->recordCount(), 0);
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(host->row(), 2);
  EXPECT_TRUE(listed(frame).isEmpty());
  EXPECT_FALSE(frame->ActionSlettFoto()->isEnabled());
  EXPECT_FALSE(frame->ActionFjernKobling()->isEnabled());
  EXPECT_FALSE(frame->ActionSettDefaultFoto()->isEnabled());
  // Making a new photograph needs a thing but no current photograph, so this action stays enabled
  // where the other three are not.
  EXPECT_TRUE(frame->ActionNyttFoto()->isEnabled());
  typeInHost(host, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  // Stepping back and forth has only read. An open transaction here would mean that looking at a
  // thing could hold locks or lead to a question about saving.
  EXPECT_FALSE(demo->session->transactionBlockOpen()) << "showing objects commits and opens nothing";
}

TEST_F(MediaGruppeEnhetEnkelTest, TheDemoThingsShowTheirPhotographsVersionsAndFiles) {
  // The demo's first thing: three photographs of photo cards, each with its negative and its scan.
  ViewerHost* host = openHost({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  db::DataSet* photographs = frame->Photographs();
  ASSERT_EQ(photographs->recordCount(), 3);
  EXPECT_EQ(photographs->fieldByName(QStringLiteral("RELASJONSNAVN")).asString(), QStringLiteral("Avbilder"));
  EXPECT_FALSE(photographs->fieldByName(QStringLiteral("FRIMERKEBILDE")).isNull());
  db::DataSet* versions = frame->Versions();
  ASSERT_EQ(versions->recordCount(), 2);
  // Moves to the scan to read its size, 640 by 427. The cursor goes back to the first version
  // below, so the picture shows the frame as it looks after opening.
  versions->last();
  EXPECT_EQ(versions->fieldByName(QStringLiteral("VERSJONSTYPE")).asString(), QStringLiteral("Skannet kopi"));
  EXPECT_EQ(versions->fieldByName(QStringLiteral("BREDDE")).asInteger(), 640);
  EXPECT_EQ(versions->fieldByName(QStringLiteral("HOYDE")).asInteger(), 427);
  EXPECT_FALSE(versions->fieldByName(QStringLiteral("MEDIAFIL_ID")).isNull());
  versions->first();
  QCoreApplication::processEvents();
  // Room for every part of the frame, as a registrar's window has it.
  host->resize(960, 1080);
  QCoreApplication::processEvents();

  const QString shot = QDir(viewerArtifactsDir()).absoluteFilePath(QStringLiteral("viewer_OXAFelles_Mediagrupper.png"));
  ASSERT_TRUE(host->grab().save(shot)) << shot.toStdString();
  EXPECT_TRUE(cutTexts(host).isEmpty()) << cutTexts(host).join(u'\n').toStdString();

  // The second thing shares a photograph with the first; the seventh has two of its own.
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(photographs->recordCount(), 2);
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(photographs->recordCount(), 2);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_FALSE(demo->session->transactionBlockOpen());
}

TEST_F(MediaGruppeEnhetEnkelTest, CtrlHeldWhileTheFrameIsSetUpShowsTheOperationStaffsIdsAndFileNames) {
  // The user holds Ctrl down while the viewer opens.
  QWidget keyboard;
  keyboard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
  // Ctrl has to be down while openHost builds the frame, because that is when the mode is chosen.
  // Releasing it afterwards does not end the mode, as the assertion after the release shows.
  QTest::keyPress(&keyboard, Qt::Key_Control, Qt::ControlModifier);
  ViewerHost* host = openHost({QStringLiteral("1")});
  QTest::keyRelease(&keyboard, Qt::Key_Control);
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  ASSERT_TRUE(frame->OperationMode());
  widgets::DataGrid* grid = frame->PhotographGrid();
  const int id = grid->findColumnByField(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  EXPECT_TRUE(grid->columnVisible(id));
  // In this mode a caption is the bare column name, for the staff to use in queries, and not a
  // Norwegian heading.
  EXPECT_EQ(grid->columnCaption(id), QStringLiteral("Mediagruppe_enhets_id"));
  auto* files = frame->findChild<widgets::DataGrid*>(QStringLiteral("grdMediaobjekter"));
  EXPECT_EQ(files->columnCaption(files->findColumnByField(QStringLiteral("SERVER_FILNAVN"))),
            QStringLiteral("server_filnavn"));
  EXPECT_EQ(files->columnCaption(files->findColumnByField(QStringLiteral("MEDIAFIL_ID"))),
            QStringLiteral("mediafil_ID"));
  db::DataSet* versions = frame->Versions();
  versions->last();
  EXPECT_EQ(versions->fieldByName(QStringLiteral("SERVER_FILNAVN")).asString(),
            QStringLiteral("C:\\Bilete\\fotokort_1.jpg"));

  // Without Ctrl a frame is made for the ordinary user.
  hosts.clear();
  ViewerHost* plain = openHost({QStringLiteral("1")});
  EXPECT_FALSE(frameOf(plain)->OperationMode());
  // For ordinary users the server's file name is not among the fields at all. It is left out of
  // the data and not merely hidden as a column.
  EXPECT_EQ(frameOf(plain)->Versions()->findField(QStringLiteral("SERVER_FILNAVN")), nullptr);
}

TEST_F(MediaGruppeEnhetEnkelTest, RemovingALinkWaitsForTheSaveAndNeiDiscardsIt) {
  ViewerHost* host = openHost({thing(0), thing(1)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  // Written in the order linksOn returns, so the lists can be compared directly: photograph 0 in
  // role 1 as the default, then 1 in role 2 and 2 in role 3.
  const QStringList before = {link(0, 1, true), link(1, 2, false), link(2, 3, false)};
  ASSERT_EQ(committedLinks(0), before);

  // "Nei" to the question changes nothing; "Avbryt" neither, silently.
  clickPhotograph(frame, unit(2));
  // The planned answers are used up in order, one for each question. The two clicks below
  // therefore meet "No" first and "Cancel" second.
  answers.plan({QStringLiteral("&No"), QStringLiteral("Cancel")});
  click(frame, frame->ActionFjernKobling());
  click(frame, frame->ActionFjernKobling());
  EXPECT_TRUE(answers.said({kUnlinkQuestion, kUnlinkQuestion}));
  EXPECT_EQ(linksOn(demo->session.get(), 0), before);
  EXPECT_FALSE(demo->session->transactionBlockOpen());

  // "Ja": gone from the list and the window's session, not yet from the server.
  answers.seen.clear();
  answers.plan({QStringLiteral("&Yes")});
  click(frame, frame->ActionFjernKobling());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1)}));
  // The removal has been carried out on the server, but inside the window's open transaction. The
  // window's session sees two links while a new session still sees three, until the save commits.
  EXPECT_EQ(linksOn(demo->session.get(), 0), (QStringList{link(0, 1, true), link(1, 2, false)}));
  EXPECT_EQ(committedLinks(0), before);
  EXPECT_TRUE(frame->ActionLagre()->isEnabled());

  // The frame's "Lagre" commits it.
  click(frame, frame->ActionLagre());
  EXPECT_EQ(committedLinks(0), (QStringList{link(0, 1, true), link(1, 2, false)}));
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  EXPECT_FALSE(frame->ActionLagre()->isEnabled());

  // Another removed, then the user leaves the thing and answers "Nei": the link stays, in the
  // window and on the server, and nothing asks again.
  clickPhotograph(frame, unit(1));
  // The first answer is for the removal, the second for the host's question about saving, which
  // comes when Alt+Right leaves the thing.
  answers.plan({QStringLiteral("&Yes"), QStringLiteral("&No")});
  answers.seen.clear();
  click(frame, frame->ActionFjernKobling());
  EXPECT_EQ(listed(frame), QList<qint64>{unit(0)});
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(answers.said({kUnlinkQuestion, kSaveQuestion}));
  EXPECT_EQ(host->row(), 1);
  // "Nei" has to roll back at once. A transaction left open would carry the removal over to the
  // next thing and into its next save.
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  typeInHost(host, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1)}));
  EXPECT_EQ(committedLinks(0), (QStringList{link(0, 1, true), link(1, 2, false)}));
  EXPECT_TRUE(host->close());
  // Still the two questions from before: closing the window has nothing left to ask about.
  EXPECT_EQ(answers.seen.size(), 2) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, TheHostsUndoDropsTheFramesPendingLinkAndEditAndShowsWhatTheServerHolds) {
  ViewerHost* host = openHost({thing(0)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  clickPhotograph(frame, unit(1));
  answers.plan({QStringLiteral("&Yes")});
  click(frame, frame->ActionFjernKobling());
  ASSERT_EQ(listed(frame), (QList<qint64>{unit(0), unit(2)}));
  // The edit goes to another photograph than the one removed, so two kinds of pending change wait
  // at once: a deleted link and a half-typed field.
  clickPhotograph(frame, unit(0));
  auto* software = frame->findChild<QLineEdit*>(QStringLiteral("edtProgramvare"));
  software->setFocus();
  QTest::keyClicks(software, QStringLiteral("Glemt"));
  ASSERT_TRUE(frame->HasPendingChanges());

  auto* hostBar = viewerOf(host)->findChild<QToolBar*>(QStringLiteral("tbVert"));
  QTest::mouseClick(hostBar->widgetForAction(viewerOf(host)->undo), Qt::LeftButton);
  EXPECT_FALSE(frame->HasPendingChanges());
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(1), unit(2)}));
  // The field was empty on the server, so the typed text has to go from the editor as well as from
  // the record.
  EXPECT_EQ(software->text(), QString());
  EXPECT_EQ(committedLinks(0), (QStringList{link(0, 1, true), link(1, 2, false), link(2, 3, false)}));
  // Nothing of it comes back: the window closes without a question.
  answers.seen.clear();
  EXPECT_TRUE(host->close());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  // The coalesce gives '-' for null, so the comparison separates a value that was not written from
  // one that was written as an empty text.
  EXPECT_EQ(adminValue(QStringLiteral("select coalesce(programvare, '-') from oxa_felles.opptak where opptaks_id = %1")
                           .arg(version(0))),
            QStringLiteral("-"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, ADragCarriesTheMarkedPhotographsAsObjectsOfThePhotographTable) {
  ViewerHost* host = openHost({thing(0)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  widgets::DataGrid* grid = frame->PhotographGrid();
  // Opening a thing leaves a row marked. With the marking cleared there is still a current
  // photograph, but that alone must not start a drag.
  grid->clearSelection();
  EXPECT_EQ(frame->StartPhotographsDrag(), nullptr) << "no drag without a marked photograph";

  // The user marks the second photograph and, with Ctrl, the third.
  clickPhotograph(frame, unit(1));
  const QRect third = grid->view()->visualRect(
      grid->viewModel()->index(2, grid->findColumnByField(QStringLiteral("TITTEL"))));
  // Ctrl adds the row to the marking, where a plain click would replace it. Row 2 is the third
  // photograph, since the default is listed first and the others follow.
  QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
  ASSERT_EQ(grid->selectedRecords().size(), 2);

  // The caller owns the returned data, hence the unique_ptr. Its content is just the process id;
  // the table and the ids of the photographs lie in the current drag object within the process.
  std::unique_ptr<QMimeData> data(frame->StartPhotographsDrag());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data(QStringLiteral("application/x-oxa-table-objects-drag")),
            QByteArray::number(QCoreApplication::applicationPid()));
  auto* object = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->GetSourceTable(), nullptr);
  EXPECT_TRUE(object->GetSourceTable()->MatchesName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES")));
  QStringList ids = *object->GetObjectIDs();
  // The ids are sorted because the order in which the marked rows are handed over is not what is
  // tested.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QString::number(unit(1)), QString::number(unit(2))}));
}

TEST_F(MediaGruppeEnhetEnkelTest, TheDefaultPhotographAndAnEditedRecordingGoWithTheHostsSave) {
  ViewerHost* host = openHost({thing(0), thing(1)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  clickPhotograph(frame, unit(2));
  click(frame, frame->ActionSettDefaultFoto());
  EXPECT_TRUE(answers.seen.isEmpty()) << "set without a question";
  EXPECT_EQ(listed(frame).first(), unit(2)) << "the default is listed first";
  // The list already shows the new default first, but another session still sees the old one,
  // because nothing has been committed.
  EXPECT_EQ(committedLinks(0), (QStringList{link(0, 1, true), link(1, 2, false), link(2, 3, false)}));

  // The user types the software of the first photograph's recording.
  clickPhotograph(frame, unit(0));
  auto* software = frame->findChild<QLineEdit*>(QStringLiteral("edtProgramvare"));
  software->setFocus();
  QTest::keyClicks(software, QStringLiteral("Mørkerom"));
  EXPECT_TRUE(frame->HasPendingChanges());

  // Ctrl+S of the host saves both.
  typeInHost(host, Qt::Key_S, Qt::ControlModifier);
  // A thing keeps one default: making photograph 2 the default took the mark from photograph 0.
  // The roles 1, 2 and 3 are untouched.
  EXPECT_EQ(committedLinks(0), (QStringList{link(0, 1, false), link(1, 2, false), link(2, 3, true)}));
  EXPECT_EQ(adminValue(
                QStringLiteral("select programvare from oxa_felles.opptak where opptaks_id = %1").arg(version(0))),
            QStringLiteral("Mørkerom"));
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, PersonsArePickedThroughTheSearchWithTheTypedTextBoundAndSavedWithTheHost) {
  ViewerHost* host = openHost({thing(0)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  clickPhotograph(frame, unit(0));
  ASSERT_EQ(frame->Versions()->fieldByName(QStringLiteral("MEDIA_OBJEKT_ID")).asInteger(), version(0));

  // "Legg til person..." on the recording: the user searches with an apostrophe and a wildcard of
  // the name, and picks the one hit.
  QStringList searched;
  // The hook sees each dialog before the planned answers do. It returns true when it has dealt
  // with the dialog and false for dialogs it does not know. EXPECT is used inside it because
  // ASSERT needs a function that returns void, and this one returns bool.
  answers.hook = [&](QDialog& d) {
    if (d.windowTitle() != QStringLiteral("Velg person")) return false;
    searched << d.windowTitle();
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* search = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    EXPECT_NE(search, nullptr);
    if (!search) return true;
    QTest::mouseClick(search, Qt::LeftButton);
    // The percent sign works as a wildcard, so "o'bri%hag" finds "O'Brien-Hagen", and letter case
    // does not matter. The apostrophe would end the SQL text early if the search were pasted into
    // the statement instead of bound.
    QTest::keyClicks(search, QStringLiteral("o'bri%hag"));
    QTest::keyClick(search, Qt::Key_Return);
    // A single hit may close the dialog at the first Return. If it is still open, a second Return
    // in the focused widget picks the hit.
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
  };
  // The search looks in the person universe the server gives for the photograph: that of its
  // table of media cards.
  const QString universe = adminValue(QStringLiteral("select media_base.get_personuniversformgruppe(%1)").arg(unit(0)));
  EXPECT_FALSE(universe.isEmpty());
  // The expected value is worked out a second way, through the metadata of the card table the
  // photograph belongs to, so the function and the table have to agree.
  EXPECT_EQ(universe, adminValue(QStringLiteral("select m.personunivers_id from oxa_felles.mediagruppe_enhet e join "
                                                "oxa_metadata.mb__mediakort_tabell m on m.tabell_id = "
                                                "e.mediakort_tabell_id where e.mediagruppe_enhet_id = %1")
                                     .arg(unit(0))));
  EXPECT_EQ(frame->GetPersonuniversFormgruppe().toString(), universe);
  auto* bar = frame->findChild<QToolBar*>(QStringLiteral("tbOpptakPerson"));
  ASSERT_NE(bar, nullptr);
  QAction* add = frame->findChild<QAction*>(QStringLiteral("acLeggTilOpptakPerson"));
  // The dialog runs inside this click, so the person has been picked by the time the next line is
  // reached.
  QTest::mouseClick(bar->widgetForAction(add), Qt::LeftButton);
  EXPECT_EQ(searched, QStringList{QStringLiteral("Velg person")});
  auto* persons = frame->findChild<widgets::DataGrid*>(QStringLiteral("grdOpptakPersoner"));
  db::DataSet* ds = persons->dataSet();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("PERSON_ID")).asInteger(), 6);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("NAVN")).asString(), QStringLiteral("Nils O'Brien-Hagen"));
  EXPECT_TRUE(frame->HasPendingChanges());

  // The photographer that was there is taken away.
  ds->first();
  ASSERT_EQ(ds->fieldByName(QStringLiteral("NAVN")).asString(), QStringLiteral("Ingrid Fotland"));
  QTest::mouseClick(bar->widgetForAction(frame->findChild<QAction*>(QStringLiteral("acFjernOpptakPerson"))),
                    Qt::LeftButton);
  const QString persons0 = QStringLiteral("select string_agg(person_id::text, ',' order by person_id) from "
                                          "oxa_felles.opptak_person where opptaks_id = %1")
                               .arg(version(0));
  // The window's transaction holds one person added and one removed, but another session still
  // sees photographer 1 alone. After the save it is person 6 alone.
  EXPECT_EQ(adminValue(persons0), QStringLiteral("1")) << "nothing saved yet";

  typeInHost(host, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(adminValue(persons0), QStringLiteral("6"));
  EXPECT_FALSE(demo->session->transactionBlockOpen());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, NyttFotoSavesTheHostAndOpensTheBatchInsertionForTheThing) {
  // The model of every application: the things and the photo cards new photographs are made in.
  demo = std::make_unique<ViewerDemo>(newSession(), -1);
  demo->services->SetCurrentSchema(QStringLiteral("EKS"));
  ViewerHost* host = openHost({thing(0)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  // The user has typed into the recording; the host stores it before the window opens.
  auto* settings = frame->findChild<QLineEdit*>(QStringLiteral("edtEnhetsinnstillinger"));
  // Setting the focus from code neither selects the text nor moves the cursor from its end, so the
  // typed words are added to "Blender 11".
  settings->setFocus();
  QTest::keyClicks(settings, QStringLiteral(", gult filter"));
  int windows = 0;
  QStringList chosen;
  // Two dialogs follow one another: the choice of card, which is confirmed, and then the insertion
  // window, which is rejected at once. Counting the second shows that it really opened, and
  // rejecting it means no photograph is made.
  answers.hook = [&](QDialog& d) {
    // "Velg": the photo card the host is set up with, in the first relation, and "Ok".
    if (qobject_cast<TfrmBildeInnlegging_Forvalg*>(&d)) {
      auto* cards = d.findChild<QTableWidget*>(QStringLiteral("grdMediakortType"));
      chosen << cards->item(cards->currentRow(), 1)->text();
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
      return true;
    }
    auto* window = qobject_cast<TfrmBildeInnlegging*>(&d);
    if (!window) return false;
    ++windows;
    d.reject();
    return true;
  };
  click(frame, frame->ActionNyttFoto());
  EXPECT_EQ(chosen, QStringList{QStringLiteral("105")});
  EXPECT_EQ(windows, 1);
  // The recording is stored even though the insertion window was rejected, because the host saves
  // before that window opens.
  EXPECT_EQ(adminValue(QStringLiteral("select enhetsinnstillinger from oxa_felles.opptak where opptaks_id = %1")
                           .arg(version(0))),
            QStringLiteral("Blender 11, gult filter"));
  EXPECT_EQ(listed(frame).size(), 3) << "the thing was shown again";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, AnEditOfARowAnotherUserHoldsIsRefusedAndLeavesNothingPending) {
  ViewerHost* host = openHost({thing(0)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  // Another user edits the same recording and has not saved.
  auto otherUser = newSession();
  // The statement is executed but not committed, so the other session keeps the lock on the row
  // until its rollback below.
  otherUser->executeChange(QStringLiteral("update oxa_felles.opptak set programvare = 'Annen' where opptaks_id = %1")
                               .arg(version(0))
                               .toUtf8());
  auto* software = frame->findChild<QLineEdit*>(QStringLiteral("edtProgramvare"));
  software->setFocus();
  QTest::keyClicks(software, QStringLiteral("X"));
  // The conflict shows at the first key typed and not at the save, so the user learns of it before
  // writing more. There is exactly one message, and the letter is taken back.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(software->text(), QString()) << "the field shows what the record holds";
  EXPECT_FALSE(frame->HasPendingChanges());
  // Releases the lock and drops the value 'Annen', so the field is empty again when the user tries
  // once more.
  otherUser->rollback();

  // Once the other user has let go, the edit goes through and is saved.
  messages.clear();
  QTest::keyClicks(software, QStringLiteral("Y"));
  typeInHost(host, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(adminValue(
                QStringLiteral("select programvare from oxa_felles.opptak where opptaks_id = %1").arg(version(0))),
            QStringLiteral("Y"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, DeletingSaysWhatElseHoldsThePhotographAndDeletesOnlyWhatNothingElseHolds) {
  ViewerHost* host = openHost({thing(0), thing(1)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);

  // The second photograph is the second thing's too: the question says so, and it stays there.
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
  // The photograph leaves this thing's list like one that is deleted. What really happens differs:
  // thing 1 still holds it, so its own row has to survive the save.
  EXPECT_EQ(listed(frame), (QList<qint64>{unit(0), unit(2)}));

  // The third belongs to nothing else: the plain question, and it goes with its versions.
  answers.seen.clear();
  clickPhotograph(frame, unit(2));
  answers.plan({QStringLiteral("&Yes")});
  click(frame, frame->ActionSlettFoto());
  // The whole text is compared here, so any added sentence about other holders would fail. The
  // question for photograph 1 above was checked with contains because it has such an addition.
  EXPECT_TRUE(answers.said({kDeleteQuestion}));
  EXPECT_EQ(listed(frame), QList<qint64>{unit(0)});
  // Counted outside the window's transaction: both photographs still exist for others, although
  // the window no longer lists them.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id "
                                      "in (%1, %2)")
                           .arg(unit(1))
                           .arg(unit(2))),
            QStringLiteral("2"))
      << "nothing deleted before the save";

  typeInHost(host, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(committedLinks(0), QStringList{link(0, 1, true)});
  // Thing 1 keeps its link to the shared photograph, in role 1 and as its default, just as before
  // the deletion.
  EXPECT_EQ(committedLinks(1), QStringList{link(1, 1, true)});
  EXPECT_EQ(adminValue(QStringLiteral("select string_agg(mediagruppe_enhet_id::text, ',' order by 1) from "
                                      "oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1, %2)")
                           .arg(unit(1))
                           .arg(unit(2))),
            QString::number(unit(1)));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MediaGruppeEnhetEnkelTest, AListingThatFailsIsShownAndTheViewerGoesOn) {
  // The key in the middle is no number, so its listing has to fail between two that work.
  ViewerHost* host = openHost({thing(0), QStringLiteral("x17"), thing(1)});
  TfraMediaGruppeEnhet_Enkel* frame = frameOf(host);
  auto* error = frame->findChild<QLabel*>(QStringLiteral("lblFeil"));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->isVisible());

  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(host->row(), 1) << "the host shows its object";
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("Fotografiene kunne ikke vises: Objektets nøkkel er ikke et heltall: x17"));
  // After a failed listing no photograph is current, so the actions must not reach back to one of
  // the previous thing.
  EXPECT_FALSE(frame->ActionSlettFoto()->isEnabled());

  // The next thing lists again.
  typeInHost(host, Qt::Key_Right, Qt::AltModifier);
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(listed(frame), QList<qint64>{unit(1)});

  // Empty key: nothing listed, nothing to act on, no error.
  frame->VisMediaGrupper(QString());
  EXPECT_TRUE(listed(frame).isEmpty());
  EXPECT_FALSE(error->isVisible());
  EXPECT_FALSE(frame->ActionFjernKobling()->isEnabled());
  // The failed listing was told in the frame's own label. No message box came up, so stepping
  // through the things is not interrupted.
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
