// "Lagre" follows the user's edits in every kind of viewer as the session tells its pending work,
// and an edit left open costs the server nothing. Each viewer is made through its package file as
// the program makes it, in the search-and-browse window with the table opened through the meta
// controller as the explorer opens it and the row double-clicked. A field is typed into: "Lagre"
// offers itself; the user's hands leave the keyboard for a while, and the server sees no
// statement from the program meanwhile; Ctrl+S saves and "Lagre" goes grey; typed again and
// undone with the viewer's own command, "Lagre" goes grey again and nothing of it is stored.
#include "SamlingerTestSupport.h"
#include "ViewersWindowFixture.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>

using namespace oxa;
using namespace oxa::test;

namespace {

// How the user undoes an edit: the viewer's "Angre", or "Oppfrisk" with "Nei" to the question
// whether to save first; either by its button on the viewer's tool bar.
enum class Undo { Angre, Oppfrisk };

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
  // What the control shows for the first row, and the statement reading it back (%1 the key).
  std::function<QString(const QString& marker)> shown;
  QString storedSql;
  Undo undo;
};

// What a row of the test's own shows first: the marker and the row's number.
QString firstRowText(const QString& marker) { return marker + QStringLiteral(" 0"); }

std::unique_ptr<db::Session> artRegistrar() {
  return userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST"));
}

// A work of an art collection's schema, made as the art history's package makes an empty one.
ViewerCase artWork(const char* name, const char* package, const char* viewerClass, const char* schemaName,
                   int application, int tableID) {
  const QString schema = QString::fromLatin1(schemaName);
  return {name,
          package,
          viewerClass,
          application,
          artRegistrar,
          [tableID](IOXAMetaData& model) { return model.FindTableByID(tableID); },
          [schema](const QString& marker) {
            for (int i = 0; i < 2; ++i)
              adminExec(QStringLiteral(
                            "do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, null, '%1'); "
                            "update %1.verk_klassifikasjon set tittel = '%2 %3' where verksident = id; "
                            "update %1.verk set regnr = 'W%3' where verksident = id; end $$")
                            .arg(schema, marker)
                            .arg(i));
            return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                         "%1.verk_klassifikasjon where tittel like '%2 %%'")
                              .arg(schema, marker))
                .split(u',');
          },
          [schema](const QString&, const QStringList& keys) {
            adminExec(QStringLiteral("update %1.verk set siste_klassifikasjon = null where verksident in (%2);"
                                     "delete from %1.verk where verksident in (%2)")
                          .arg(schema, keys.join(u',')));
          },
          "memTittel",
          firstRowText,
          QStringLiteral("select tittel from %1.verk_klassifikasjon where verksident = ").arg(schema) +
              QStringLiteral("%1"),
          Undo::Oppfrisk};
}

// An object of a collection, in the collection's schema as the window of its table works.
ViewerCase collectionObject(const char* name, const char* package, const char* viewerClass, int application,
                            const char* schemaName, const char* tableName, const char* role) {
  const QString schema = QString::fromLatin1(schemaName);
  const QString full = schema + u'.' + QString::fromLatin1(tableName);
  return {name,
          package,
          viewerClass,
          application,
          [schema, role] { return collectionSession(QString::fromLatin1(role), schema); },
          [schema, tableName](IOXAMetaData& model) {
            return model.FindTableByName(QString::fromLatin1(tableName).toUpper(), schema.toUpper());
          },
          [full](const QString& marker) {
            adminExec(QStringLiteral("insert into %1 (gjenstand_id, museumsnr, gjenstandsnavn) "
                                     "select nextval('%1_id_seq'), '%2', '%2 ' || n from generate_series(0, 1) n")
                          .arg(full, marker));
            return stored(QStringLiteral("select string_agg(gjenstand_id::text, ',' order by gjenstand_id) from %1 "
                                         "where museumsnr = '%2'")
                              .arg(full, marker))
                .split(u',');
          },
          [full](const QString& marker, const QStringList&) {
            adminExec(QStringLiteral("delete from %1 where museumsnr = '%2'").arg(full, marker));
          },
          "edtGjenstandsnavn",
          firstRowText,
          QStringLiteral("select gjenstandsnavn from %1 where gjenstand_id = ").arg(full) + QStringLiteral("%1"),
          Undo::Angre};
}

std::vector<ViewerCase> viewerCases() {
  std::vector<ViewerCase> cases;
  cases.push_back(artWork("Kunstsamling", "OXAKunstsamling.so", "TOxavKunstsamlingVerk", "kunstsamling", 30, 3001));
  cases.push_back(artWork("HistKunstSku", "OXAHISTKUNSTSKU.so", "TOxav_HistKunstSku_Verk", "histkunstsku", 31, 3101));
  cases.push_back(
      {"Kunsthistorie", "OXAKunsthistorie.so", "TframeVerkKunsthistorie", 32, artRegistrar,
       [](IOXAMetaData& model) { return model.FindTableByID(3201); },
       [](const QString& marker) {
         for (int i = 0; i < 2; ++i)
           adminExec(QStringLiteral("do $$ declare id numeric; begin "
                                    "call kunsthistorie.new_empty_arkivkort(id, '%1 %2'); "
                                    "update oxa_hist_kunst.verk_klassifikasjon set tittel = '%1 %2', samling_id = 2 "
                                    "where verksident = id; "
                                    "insert into oxa_hist_kunst.verk_person (verksident, person_id, personrolle_id) "
                                    "values (id, 1, 1); end $$")
                         .arg(marker)
                         .arg(i));
         return stored(QStringLiteral("select string_agg(verksident::text, ',' order by verksident) from "
                                      "oxa_hist_kunst.verk_ny where annen_arkivident like '%1 %%'")
                           .arg(marker))
             .split(u',');
       },
       [](const QString&, const QStringList& keys) {
         adminExec(QStringLiteral("update oxa_hist_kunst.verk_ny set siste_klassifikasjon = null "
                                  "where verksident in (%1);"
                                  "delete from oxa_hist_kunst.verk_ny where verksident in (%1)")
                       .arg(keys.join(u',')));
       },
       "memTittel", firstRowText,
       QStringLiteral("select k.tittel from oxa_hist_kunst.verk_klassifikasjon k join oxa_hist_kunst.verk_ny v "
                      "on v.siste_klassifikasjon = k.klassifikasjons_ident where v.verksident = %1"),
       Undo::Oppfrisk});
  cases.push_back(collectionObject("Kirkesamlingen", "OXAKirkesamlingen.so", "TOXAV_Kirkesamlingen_Gjenstand", 21,
                                   "kirke", "ks_gjenstand", "OXA_KIRKE"));
  cases.push_back(collectionObject("Bygdesamlingen", "OXABygdesamlingen.so", "TOXAV_Bygdesamlingen_Gjenstand", 22,
                                   "bygd", "bs_gjenstand", "OXA_BYGD"));
  cases.push_back(
      {"SystemSak", "OXASystemSakPackage.so", "TOXAV_SystemSak", kSystemApplication, administratorSession,
       [](IOXAMetaData& model) {
         return model.FindTableByName(QStringLiteral("SYSTEMSAK"), QStringLiteral("OXA_SYSTEM"));
       },
       [](const QString& marker) {
         adminExec(QStringLiteral(
                       "insert into oxa_system.systemsak (beskrivelse) select '%1 ' || n from generate_series(0, 1) n")
                       .arg(marker));
         return stored(QStringLiteral("select string_agg(saksnr::text, ',' order by saksnr) from "
                                      "oxa_system.systemsak where beskrivelse like '%1 %%'")
                           .arg(marker))
             .split(u',');
       },
       [](const QString& marker, const QStringList&) {
         adminExec(QStringLiteral("delete from oxa_system.systemsak where beskrivelse like '%1%%'").arg(marker));
       },
       "memBeskrivelse", firstRowText, QStringLiteral("select beskrivelse from oxa_system.systemsak where saksnr = %1"),
       Undo::Angre});
  cases.push_back({"KunsthistoriePerson", "OXAKunsthistoriePerson.so", "TOXAV_KunsthistoriePerson", 32, artRegistrar,
                   [](IOXAMetaData& model) { return model.FindTableByID(3203); },
                   [](const QString& marker) {
                     adminExec(QStringLiteral("insert into oxa_hist_kunst.person (navn, periode, nasjonalitet_id) "
                                              "select '%1 ' || n, 'Barokk', 2 from generate_series(0, 1) n")
                                   .arg(marker));
                     return stored(QStringLiteral("select string_agg(person_id::text, ',' order by person_id) from "
                                                  "oxa_hist_kunst.person where navn like '%1 %%'")
                                       .arg(marker))
                         .split(u',');
                   },
                   [](const QString& marker, const QStringList&) {
                     adminExec(QStringLiteral("delete from oxa_hist_kunst.person where navn like '%1%%'").arg(marker));
                   },
                   "edtNavn", firstRowText,
                   QStringLiteral("select navn from oxa_hist_kunst.person where person_id = %1"), Undo::Angre});
  cases.push_back(
      {"Odontologi", "OXAOdontologi.so", "TOXAOdontologiViewer", 20,
       [] { return collectionSession(QStringLiteral("OXA_ODONTOLOGI"), QStringLiteral("odonto")); },
       [](IOXAMetaData& model) { return model.FindTableByName(QStringLiteral("OBJEKT"), QStringLiteral("ODONTO")); },
       [](const QString& marker) {
         adminExec(QStringLiteral("insert into odonto.objekt (objekt_id, museumsnummer, betegnelse) "
                                  "select nextval('odonto.objekt_seq'), '%1', '%1 ' || n from generate_series(0, 1) n")
                       .arg(marker));
         return stored(QStringLiteral("select string_agg(objekt_id::text, ',' order by objekt_id) from "
                                      "odonto.objekt where museumsnummer = '%1'")
                           .arg(marker))
             .split(u',');
       },
       [](const QString& marker, const QStringList&) {
         adminExec(QStringLiteral("delete from odonto.objekt where museumsnummer = '%1'").arg(marker));
       },
       "edtBetegnelse", firstRowText, QStringLiteral("select betegnelse from odonto.objekt where objekt_id = %1"),
       Undo::Angre});
  return cases;
}

// The text of a line edit or a memo.
QString textOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  return {};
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

class ViewerPendingWorkTest : public ViewersWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    c = viewerCases().at(size_t(GetParam()));
    marker = uniqueName(QStringLiteral("Venter")).left(28);
    keys = c.makeRows(marker);
    ASSERT_EQ(keys.size(), 2);
    package = std::make_unique<LoadedViewerPackage>(QString::fromLatin1(c.package));
    // Every connection of the user's program carries the marker as its name on the server.
    auto session = c.logon();
    session->setModuleName(marker);
    startUser(std::move(session), c.application,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                made = package->create(QString::fromLatin1(c.viewerClass), user.get(), table->TABELL_ID());
                viewer = dynamic_cast<TOxaObjectViewerFrame*>(made);
              });
    // Only the save question of "Oppfrisk" is expected, and it is declined; anything else fails.
    answers.hook = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      const QString text = box ? box->text() : dialog.windowTitle();
      answers.seen << text;
      if (box && text.contains(kSaveQuestion) && box->button(QMessageBox::No)) {
        box->button(QMessageBox::No)->click();
        return true;
      }
      ADD_FAILURE() << "an unexpected question: " << text.toStdString();
      dialog.reject();
      return true;
    };
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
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
  DialogAnswers answers;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
};

TEST_P(ViewerPendingWorkTest, LagreFollowsTheEditsAndAnOpenEditCostsTheServerNothing) {
  TOxaMetaData_Table* table = c.table(*user->GetMetaData());
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 1000), answers.seen);
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(viewer, nullptr) << answers.seen.join(u'\n').toStdString();
  auto* field = child<QWidget>(viewer, c.control);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(waitUntil([&] { return textOf(field) == c.shown(marker); }, 10000)) << textOf(field).toStdString();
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
  clickButtonOf(undo);
  settle();
  EXPECT_EQ(textOf(field), typed);
  EXPECT_EQ(stored(c.storedSql.arg(keys.at(0))), typed);
  EXPECT_FALSE(save->isEnabled()) << "undone";
  EXPECT_FALSE(services->GetSession()->inTransaction()) << "nothing is left pending";
  for (const QString& seen : answers.seen) EXPECT_TRUE(seen.contains(kSaveQuestion)) << seen.toStdString();
  EXPECT_EQ(answers.seen.size(), c.undo == Undo::Angre ? 0 : 1) << answers.seen.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerPendingWorkTest, ::testing::Range(0, int(viewerCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(viewerCases().at(size_t(info.param)).name);
                         });

}  // namespace
