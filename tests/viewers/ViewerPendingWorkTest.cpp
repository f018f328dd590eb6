// "Lagre" follows the user's edits in every kind of viewer as the session tells its pending work,
// and an edit left open costs the server nothing. Each viewer is made through its package file as
// the program makes it, in the search-and-browse window with the table opened through the meta
// controller as the explorer opens it and the row double-clicked. A field is typed into: "Lagre"
// offers itself; the user's hands leave the keyboard for a while, and the server sees no
// statement from the program meanwhile; Ctrl+S saves and "Lagre" goes grey; typed again and
// undone with the viewer's own command, "Lagre" goes grey again and nothing of it is stored.
#include "ViewerPackageCases.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QToolBar>

using namespace oxa;
using namespace oxa::test;
using oxa::test::viewer_packages::textOf;

namespace {

// How the user undoes an edit: the viewer's "Angre", or "Oppfrisk" with "Nei" to the question
// whether to save first; either by its button on the viewer's tool bar.
enum class Undo { Angre, Oppfrisk };

// A viewer package's case (ViewerPackageCases.h) and how its user undoes an edit.
struct ViewerCase {
  const char* name;
  const char* package;
  const char* viewerClass;
  int application;
  std::function<std::unique_ptr<db::Session>()> logon;
  std::function<TOxaMetaData_Table*(IOXAMetaData&)> table;
  // The test's own two rows, named by the marker; their keys in order.
  std::function<QStringList(const QString& marker)> makeRows;
  std::function<void(const QString& marker, const QStringList& keys)> dropRows;
  const char* control;
  // The statement reading the control's column back (%1 the key).
  QString storedSql;
  Undo undo;
};

template <class Viewer>
ViewerCase caseOf(Undo undo) {
  return {Viewer::name, Viewer::package, Viewer::viewerClass, Viewer::application, &Viewer::logon,
          // A case type may name its schema's table by a function of the same name.
          [](IOXAMetaData& model) { return Viewer::table(model); }, &Viewer::makeRows, &Viewer::dropRows,
          Viewer::control, Viewer::columnSql(), undo};
}

std::vector<ViewerCase> viewerCases() {
  using namespace viewer_packages;
  return {caseOf<ArtWork>(Undo::Oppfrisk),        caseOf<HistoricalArtWork>(Undo::Oppfrisk),
          caseOf<ArtHistoryWork>(Undo::Oppfrisk), caseOf<ChurchObject>(Undo::Angre),
          caseOf<RuralObject>(Undo::Angre),       caseOf<CommonBasic>(Undo::Angre),
          caseOf<ArtHistoryPerson>(Undo::Angre),  caseOf<Odontology>(Undo::Angre)};
}

const QString kSaveQuestion = QStringLiteral("Ønsker du å lagre endringene");

// What the server shows of the program's connections: each one's process and the start of its
// last statement, read by a connection of the test's own.
QStringList programActivity(const QString& application, int windowSession) {
  return stored(QStringLiteral("select string_agg(pid || ' ' || coalesce(query_start::text, '-'), ',' order by pid) "
                               "from pg_stat_activity where application_name = '%1' or pid = %2")
                    .arg(application)
                    .arg(windowSession))
      .split(u',', Qt::SkipEmptyParts);
}

class ViewerPendingWorkTest : public TableSearchWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    TableSearchWindowTest::SetUp();
    c = viewerCases().at(size_t(GetParam()));
    marker = uniqueName(QStringLiteral("Venter")).left(28);
    keys = c.makeRows(marker);
    ASSERT_EQ(keys.size(), 2);
    package = std::make_unique<LoadedViewerPackage>(QString::fromLatin1(c.package));
    // Every connection of the user's program carries the marker as its name on the server.
    auto session = c.logon();
    session->setModuleName(marker);
    logOn(std::move(session), c.application);
    TOxaMetaData_Table* table = c.table(*user->GetMetaData());
    ASSERT_NE(table, nullptr);
    tableID = table->TABELL_ID();
    viewerOf(tableID, *package, QString::fromLatin1(c.viewerClass), viewer);
  }
  void TearDown() override {
    TableSearchWindowTest::TearDown();
    if (!keys.isEmpty()) c.dropRows(marker, keys);
  }
  QAction* actionOf(const std::function<bool(QAction*)>& which, const char* what) {
    for (QAction* action : viewer->findChildren<QAction*>())
      if (which(action)) return action;
    ADD_FAILURE() << "no action " << what;
    return nullptr;
  }
  // What is told is posted: it has come once what is queued by now has run, twice over for what
  // a tell itself queues.
  static void settle() {
    ASSERT_TRUE(waitForQueued());
    ASSERT_TRUE(waitForQueued());
  }
  // A click on the tool bar's button of the action, as the user clicks it.
  void clickButtonOf(QAction* action) {
    for (QToolBar* bar : viewer->findChildren<QToolBar*>())
      if (QWidget* button = bar->widgetForAction(action)) {
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "no button for " << action->text().toStdString();
  }

  ViewerCase c;
  QString marker;
  QStringList keys;
  int tableID = 0;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
};

TEST_P(ViewerPendingWorkTest, LagreFollowsTheEditsAndAnOpenEditCostsTheServerNothing) {
  TfrmObjektRedigering* w = openTable(tableID, keys, QSize(1200, 1000));
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(viewer, nullptr) << answers.seen.join(u'\n').toStdString();
  auto* field = child<QWidget>(viewer, c.control);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(waitUntil([&] { return textOf(field) == marker + QStringLiteral(" 0"); }, 10000))
      << textOf(field).toStdString();
  // The click that focused the row shows it again once the window's delay is over: the user
  // starts typing after that.
  auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
  ASSERT_NE(rowShown, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));
  settle();

  QAction* save = actionOf([](QAction* a) { return a->shortcut() == QKeySequence(QKeySequence::Save); }, "Ctrl+S");
  const QString undoText = c.undo == Undo::Angre ? QStringLiteral("Angre") : QStringLiteral("Oppfrisk");
  QAction* undo = actionOf([&](QAction* a) { return a->text() == undoText; }, "to undo with");
  ASSERT_TRUE(save && undo);
  EXPECT_FALSE(save->isEnabled()) << "nothing typed yet";

  // Typed: "Lagre" offers itself.
  const QString typed = marker + QStringLiteral(" skrevet");
  typeOver(field, typed);
  settle();
  EXPECT_TRUE(save->isEnabled()) << "typed into";

  // The hands leave the keyboard with the edit open: no statement reaches the server from any
  // connection of the program meanwhile, and no new one is made.
  auto* services = dynamic_cast<IOxaOracleDOADBServices*>(viewer->GetDBServices().get());
  ASSERT_NE(services, nullptr);
  const int windowSession = services->GetSession()->sessionId();
  ASSERT_TRUE(services->GetSession()->transactionBlockOpen()) << "the edit holds its row";
  const QStringList before = programActivity(marker, windowSession);
  ASSERT_TRUE(before.join(u',').contains(QString::number(windowSession) + u' ')) << before.join(u'\n').toStdString();
  // Time passing idle is what is tested here: nothing the program does may come of it.
  QTest::qWait(3000);
  const QStringList after = programActivity(marker, windowSession);
  for (const QString& connection : after)
    EXPECT_TRUE(before.contains(connection))
        << "a statement or a logon while nothing was typed: " << connection.toStdString() << "\nbefore:\n"
        << before.join(u'\n').toStdString();
  EXPECT_TRUE(save->isEnabled()) << "still typed into";

  // Ctrl+S saves; nothing is left to save.
  field->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  settle();
  EXPECT_EQ(stored(c.storedSql.arg(keys.at(0))), typed);
  EXPECT_FALSE(save->isEnabled()) << "saved";

  // Typed again and undone: nothing of it is stored, and nothing is left to save.
  typeOver(field, marker + QStringLiteral(" angret"));
  settle();
  EXPECT_TRUE(save->isEnabled()) << "typed into again";
  // "Oppfrisk" asks whether to save first: "Nei".
  if (c.undo == Undo::Oppfrisk) answers.plan({QStringLiteral("&No")});
  clickButtonOf(undo);
  settle();
  EXPECT_EQ(textOf(field), typed);
  EXPECT_EQ(stored(c.storedSql.arg(keys.at(0))), typed);
  EXPECT_FALSE(save->isEnabled()) << "undone";
  EXPECT_FALSE(services->GetSession()->inTransaction()) << "nothing is left pending";
  EXPECT_TRUE(answers.said(c.undo == Undo::Angre ? QStringList() : QStringList{kSaveQuestion}));
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerPendingWorkTest, ::testing::Range(0, int(viewerCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(viewerCases().at(size_t(info.param)).name);
                         });

}  // namespace
