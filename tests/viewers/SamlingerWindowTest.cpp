// The collection viewers in the search-and-browse window, as a registrar has them: the table
// opened through the meta controller as the explorer opens it, its rows searched, a row
// double-clicked into the collection's viewer, a field edited and saved there with Ctrl+S, and the
// next and previous rows shown with Alt+Right and Alt+Left, the database checked after each step;
// the next row shown once, so that what the user types in it stays.
#include "SamlingerTestSupport.h"
#include "ViewersWindowFixture.h"

#include "OXAV_Bygdesamlingen_Gjenstand.h"
#include "OXAV_FrameOXAOdontologiViewer.h"
#include "OXAV_Kirkesamlingen_Gjenstand.h"
#include "OXA_MetaDataModel.h"
#include "V_EnkelEtnografi_Gjenstand.h"
#include "V_Tekstilsamlingen_Gjenstand.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>

using namespace oxa;
using namespace oxa::test;

namespace {

struct WindowCase {
  const char* name;
  int application;
  const char* schema;
  const char* table;      // in the model, without schema
  const char* key;        // key column
  const char* textField;  // a text column the viewer edits, and its control
  const char* control;
  const char* role;
  TOxaObjectViewerFrameClass frameClass;
};

std::vector<WindowCase> windowCases() {
  return {
      {"Odontologi", 20, "odonto", "objekt", "objekt_id", "betegnelse", "edtBetegnelse", "OXA_ODONTOLOGI",
       TOxaObjectViewerFrame::FrameClass<TOXAOdontologiViewer>(QStringLiteral("TOXAOdontologiViewer"))},
      {"Kirkesamlingen", 21, "kirke", "ks_gjenstand", "gjenstand_id", "gjenstandsnavn", "edtGjenstandsnavn",
       "OXA_KIRKE",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Kirkesamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Kirkesamlingen_Gjenstand"))},
      {"Bygdesamlingen", 22, "bygd", "bs_gjenstand", "gjenstand_id", "gjenstandsnavn", "edtGjenstandsnavn", "OXA_BYGD",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Bygdesamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Bygdesamlingen_Gjenstand"))},
      {"Tekstilsamlingen", 23, "tekstil", "tekstil_gjenstand", "gjenstand_id", "gjenstandsnavn", "edtGjenstandsnavn",
       "OXA_TEKSTIL",
       TOxaObjectViewerFrame::FrameClass<TOXAV_Tekstilsamlingen_Gjenstand>(
           QStringLiteral("TOXAV_Tekstilsamlingen_Gjenstand"))},
      {"Etnografi", 24, "etno", "etno_gjenstand", "gjenstand_id", "gjenstandsnavn", "edtGjenstandsnavn", "OXA_ETNO",
       TOxaObjectViewerFrame::FrameClass<TOXAV_EnkelEtnografi_Gjenstand>(
           QStringLiteral("TOXAV_EnkelEtnografi_Gjenstand"))},
  };
}

class SamlingerWindowTest : public ViewersWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    c = windowCases().at(size_t(GetParam()));
    marker = uniqueName(QStringLiteral("Vindu")).left(28);
    const QString number = QLatin1String(c.application == 20 ? "museumsnummer" : "museumsnr");
    adminExec(QStringLiteral("insert into %1 (%2, %3, %4) select nextval('%5'), '%6', 'Vindu ' || n "
                             "from generate_series(0, 1) n")
                  .arg(full(), QLatin1String(c.key), number, QLatin1String(c.textField),
                       c.application == 20 ? QStringLiteral("odonto.objekt_seq") : full() + QStringLiteral("_id_seq"),
                       marker));
    keys = stored(QStringLiteral("select string_agg(%1::text, ',' order by %1) from %2 where %3 = '%4'")
                      .arg(QLatin1String(c.key), full(), number, marker))
               .split(u',');
    ASSERT_EQ(keys.size(), 2);
    startUser(collectionSession(QLatin1String(c.role), QLatin1String(c.schema)), c.application,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                viewer = c.frameClass.CreateForTable(nullptr, user.get(), table->TABELL_ID());
                made = viewer;
              });
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    adminExec(QStringLiteral("delete from %1 where %2 in (%3)").arg(full(), QLatin1String(c.key), keys.join(u',')));
  }
  QString full() const { return QStringLiteral("%1.%2").arg(QLatin1String(c.schema), QLatin1String(c.table)); }
  QString storedText(const QString& key) {
    return stored(QStringLiteral("select %1 from %2 where %3 = %4")
                      .arg(QLatin1String(c.textField), full(), QLatin1String(c.key), key));
  }
  QString shownKey() {
    if (!viewer) return {};
    if (auto* basic = dynamic_cast<IOxaCommonBasicObjectViewer*>(viewer.data())) return basic->GetCurrentKey();
    QString id;
    if (auto* photo = dynamic_cast<IOxaPhotoUploading_ExternalObjectViewer*>(viewer.data()))
      photo->GetCurrentObjectID(id);
    return id;
  }

  WindowCase c;
  QString marker;
  QStringList keys;
  DialogAnswers answers;
  QPointer<TOxaObjectViewerFrame> viewer;
};

TEST_P(SamlingerWindowTest, AnObjectIsFoundEditedSavedAndBrowsedInTheSearchWindow) {
  TOxaMetaData_Table* table = user->GetMetaData()->FindTableByName(QString::fromLatin1(c.table).toUpper(),
                                                                   QString::fromLatin1(c.schema).toUpper());
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 860));
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(HasFailure()) << "the window is active and the search ended";

  // The first row, double-clicked, shows in the collection's viewer.
  showRow(w);
  ASSERT_TRUE(waitUntil([&] { return shownKey() == keys.at(0); }, 5000)) << shownKey().toStdString();
  auto* edit = child<QLineEdit>(viewer, c.control);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("Vindu 0"));

  // Edited and saved with Ctrl+S on the window's session.
  typeOver(edit, QStringLiteral("Vindu lagret"));
  QAction* save = actionForKey(viewer, QKeySequence::Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(settlesEnabled(save)) << "Lagre follows the typing";
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedText(keys.at(0)), QStringLiteral("Vindu lagret"));

  // Alt+Right and Alt+Left step through the search result.
  edit->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return shownKey() == keys.at(1); }, 5000)) << shownKey().toStdString();
  EXPECT_EQ(edit->text(), QStringLiteral("Vindu 1"));
  edit->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return shownKey() == keys.at(0); }, 5000));
  EXPECT_EQ(edit->text(), QStringLiteral("Vindu lagret"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// "Neste" moves the grid to the next row, whose object the viewer then shows: once, also when the
// move first saved the object left at the save question. Were the window's row timer to show it
// again, the user who had begun typing in it would be asked about the edit out of nowhere, or
// lose it.
TEST_P(SamlingerWindowTest, TheNextObjectIsShownOnceAndWhatIsTypedInItStays) {
  TOxaMetaData_Table* table = user->GetMetaData()->FindTableByName(QString::fromLatin1(c.table).toUpper(),
                                                                   QString::fromLatin1(c.schema).toUpper());
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 860));
  ASSERT_NE(w, nullptr);
  auto* rowTimer = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
  ASSERT_NE(rowTimer, nullptr);
  // The viewer under the grid, as a registrar works with both in sight; the first row clicked.
  w->findChild<QAction*>(QStringLiteral("acVisningsmodus"))->trigger();
  ASSERT_EQ(w->GetVisningsmodus(), 1);
  QAbstractItemView* grid = w->findChild<oxa::widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
  ASSERT_TRUE(waitUntil([&] { return shownKey() == keys.at(0) && !rowTimer->isActive(); }, 5000))
      << shownKey().toStdString();
  auto* edit = child<QLineEdit>(viewer, c.control);
  ASSERT_NE(edit, nullptr);

  // The first object's edit saved at the question the move asks.
  typeOver(edit, QStringLiteral("Vindu 0 lagret"));
  answers.hook = [&](QDialog& dialog) {
    for (auto* button : dialog.findChildren<QAbstractButton*>())
      if (button->text().contains(QStringLiteral("Lagre")) || button->text().contains(QStringLiteral("Yes")) ||
          button->text().contains(QStringLiteral("Ja"))) {
        answers.seen << QStringLiteral("spurt");
        button->click();
        return true;
      }
    return false;
  };
  edit->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return shownKey() == keys.at(1); }, 5000)) << shownKey().toStdString();
  EXPECT_EQ(answers.seen, QStringList{QStringLiteral("spurt")});
  answers.seen.clear();
  EXPECT_EQ(storedText(keys.at(0)), QStringLiteral("Vindu 0 lagret"));
  EXPECT_EQ(edit->text(), QStringLiteral("Vindu 1"));
  typeOver(edit, QStringLiteral("Vindu skrevet"));
  // Past any show the row's move has still due.
  ASSERT_TRUE(waitUntil([&] { return !rowTimer->isActive(); }, 5000));
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(shownKey(), keys.at(1));
  EXPECT_EQ(edit->text(), QStringLiteral("Vindu skrevet")) << "what was typed stays";

  edit->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedText(keys.at(1)), QStringLiteral("Vindu skrevet"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samlinger, SamlingerWindowTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(windowCases().at(size_t(info.param)).name);
                         });

}  // namespace
