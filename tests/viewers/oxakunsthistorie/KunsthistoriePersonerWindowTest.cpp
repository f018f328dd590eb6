// The persons of an art-history work card as a registrar links them: the card opened from the
// table's search window, its viewer made by the package file as the program makes it, "+" under
// the person grid, the person searched with the typed text and picked (or made with "Ny Person"),
// the role chosen in the row's "Rolle" list, and "Lagre"; the grid and the database checked. A row
// without its person or its role is refused in the card's words and nothing is saved.
#include "ViewersWindowFixture.h"

#include "Fra_Verk_kunsthistorie.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kWorkTable = 3201;
constexpr int kArtHistoryApplication = 32;
const QString kSearchCaption = QStringLiteral("Legg til person tilknyttet verket");
const QString kPersonAndRole = QStringLiteral("Du må fylle ut både person og rolle før du kan lagre posten.");

class KunsthistoriePersonerWindowTest : public ViewersWindowTest {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Personkort"));
    // A card of the test's own without persons, a land of its own with a land code, and a person
    // of that land whose name has a quote.
    adminExec(
        QStringLiteral("do $$ declare id numeric; begin call kunsthistorie.new_empty_arkivkort(id, '%1'); "
                       "update oxa_hist_kunst.verk_klassifikasjon set tittel = '%1' where verksident = id; end $$;"
                       "insert into oxa_hist_kunst.nasjonalitet (nasjonalitet_id, nasjonalitet, landskode) "
                       "values (nextval('oxa_hist_kunst.detalj_seq'), '%1 land', 'PL');"
                       "insert into oxa_hist_kunst.person (navn, periode, nasjonalitet_id, nasjonalitet) "
                       "select '%1 O''Maler', 'Barokk', nasjonalitet_id, nasjonalitet "
                       "from oxa_hist_kunst.nasjonalitet where nasjonalitet = '%1 land'")
            .arg(marker));
    key = stored(
        QStringLiteral("select verksident from oxa_hist_kunst.verk_ny where annen_arkivident = '%1'").arg(marker));
    package = std::make_unique<LoadedViewerPackage>(QStringLiteral("OXAKunsthistorie.so"));
    startUser(userSession(QStringLiteral("registrator"), QStringLiteral("OXA_BRUKER, OXA_KUNST")),
              kArtHistoryApplication, [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                made = package->create(QStringLiteral("TframeVerkKunsthistorie"), user.get(), table->TABELL_ID());
                viewer = dynamic_cast<TframeVerkKunsthistorie*>(made);
              });
    // The person search and the new person are answered by the case; a message is read and
    // closed; any question fails the case.
    answers.hook = [this](QDialog& dialog) {
      if (dialog.windowTitle() == kSearchCaption && search) {
        search(dialog);
        return true;
      }
      if (dialog.windowTitle() == QStringLiteral("Ny person") && newPerson) {
        newPerson(dialog);
        return true;
      }
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box && box->icon() != QMessageBox::Question) {
        told << box->text();
        box->accept();
        return true;
      }
      ADD_FAILURE() << "an unexpected dialog: " << dialog.windowTitle().toStdString() << " "
                    << (box ? box->text().toStdString() : std::string());
      dialog.reject();
      return true;
    };
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    adminExec(QStringLiteral("update oxa_hist_kunst.verk_ny set siste_klassifikasjon = null where verksident = %1;"
                             "delete from oxa_hist_kunst.verk_ny where verksident = %1;"
                             "delete from oxa_hist_kunst.person where navn like '%2%%';"
                             "delete from oxa_hist_kunst.nasjonalitet where nasjonalitet like '%2%%'")
                  .arg(key, marker));
  }

  // The card's search window with the card shown in its viewer.
  TframeVerkKunsthistorie* openCard() {
    TOxaMetaData_Table* table = user->GetMetaData()->FindTableByID(kWorkTable);
    EXPECT_NE(table, nullptr);
    if (!table) return nullptr;
    TfrmObjektRedigering* w = searchWindow(table, {key}, QSize(1200, 980), told);
    if (!w) return nullptr;
    showRow(w);
    // The row is shown at the double click, and once more when the click's row change is taken up.
    auto* rowChange = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
    EXPECT_TRUE(waitUntil([&] { return viewer && viewer->HasWork() && !(rowChange && rowChange->isActive()); }, 10000))
        << told.join(u'\n').toStdString();
    return viewer;
  }
  // The search dialog: the text typed over what it starts with, searched with Return, and the
  // first row taken with Return.
  static void typeAndPick(QDialog& d, const QString& text) {
    d.show();
    d.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* line = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    EXPECT_NE(line, nullptr);
    if (!line) return;
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    if (d.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }
  QTableView* grid() { return child<QTableView>(viewer, "grdPersoner"); }
  int columnOf(const QString& caption) {
    for (int col = 0; col < grid()->model()->columnCount(); ++col)
      if (!grid()->isColumnHidden(col) && grid()->model()->headerData(col, Qt::Horizontal).toString() == caption)
        return col;
    return -1;
  }
  QString cell(int row, const QString& caption) {
    const int col = columnOf(caption);
    return col < 0 ? QString() : grid()->model()->index(row, col).data().toString();
  }
  // Once the search has closed the user is back in the card's window.
  bool backInTheWindow() {
    return waitUntil([&] { return QApplication::activeWindow() == grid()->window(); }, 5000);
  }
  void clickNavigator(widgets::DataNavigator::Button button) {
    QToolButton* b = child<widgets::DataNavigator>(viewer, "navPersoner")->button(button);
    ASSERT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The role typed into the row's "Rolle" list, as a user picks it with the keys.
  void chooseRole(int row, const QString& role) {
    const int col = columnOf(QStringLiteral("Rolle"));
    ASSERT_GE(col, 0);
    ASSERT_TRUE(backInTheWindow());
    grid()->setFocus();
    grid()->setCurrentIndex(grid()->model()->index(row, col));
    QTest::keyClick(grid(), Qt::Key_F2);
    auto* list = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr) << "the role is chosen from a list";
    EXPECT_GE(list->findText(role), 0);
    QTest::keyClicks(list, role);
    QTest::keyClick(list, Qt::Key_Tab);
  }
  QString storedPersons() {
    return stored(QStringLiteral("select coalesce(string_agg(p.navn || '/' || r.navn, '|' order by vp.verk_person_id), "
                                 "'-') from oxa_hist_kunst.verk_person vp "
                                 "join oxa_hist_kunst.person p on p.person_id = vp.person_id "
                                 "join oxa_hist_kunst.personrolle r on r.personrolle_id = vp.personrolle_id "
                                 "where vp.verksident = %1")
                      .arg(key));
  }
  QString storedLandCode() {
    return stored(QStringLiteral("select coalesce(k.landskode, '-') from oxa_hist_kunst.verk_klassifikasjon k "
                                 "join oxa_hist_kunst.verk_ny v on v.siste_klassifikasjon = k.klassifikasjons_ident "
                                 "where v.verksident = %1")
                      .arg(key));
  }

  QString marker;
  QString key;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TframeVerkKunsthistorie> viewer;
  DialogAnswers answers;
  std::function<void(QDialog&)> search;
  std::function<void(QDialog&)> newPerson;
  QStringList told;
};

TEST_F(KunsthistoriePersonerWindowTest, APersonIsSearchedPickedGivenARoleAndSaved) {
  ASSERT_NE(openCard(), nullptr);
  ASSERT_EQ(grid()->model()->rowCount(), 0);
  bool hadNyPerson = false;
  // The user's own wildcard and a quote in the typed text: bound, the % still a wildcard.
  search = [&](QDialog& d) {
    hadNyPerson = d.findChild<QPushButton*>(QStringLiteral("NyPerson")) != nullptr;
    typeAndPick(d, marker + QStringLiteral(" o'%ler"));
  };
  clickNavigator(widgets::DataNavigator::Insert);
  EXPECT_TRUE(hadNyPerson);
  ASSERT_EQ(grid()->model()->rowCount(), 1);
  EXPECT_EQ(cell(0, QStringLiteral("Navn")), marker + QStringLiteral(" O'Maler"));
  // The land code comes from the person's land.
  EXPECT_EQ(child<QComboBox>(viewer, "cboLandskode")->currentText(), QStringLiteral("PL"));
  chooseRole(0, QStringLiteral("Kunstner"));
  EXPECT_EQ(cell(0, QStringLiteral("Rolle")), QStringLiteral("Kunstner"));
  EXPECT_EQ(storedPersons(), QStringLiteral("-")) << "the row waits for Lagre";
  EXPECT_TRUE(viewer->ActionLagre()->isEnabled());

  ASSERT_TRUE(backInTheWindow());
  grid()->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  EXPECT_EQ(storedPersons(), marker + QStringLiteral(" O'Maler/Kunstner"));
  EXPECT_EQ(storedLandCode(), QStringLiteral("PL"));
  EXPECT_FALSE(userSession_->inTransaction());
  EXPECT_TRUE(grid()->window()->grab().save(
      QDir(artifactDir()).filePath(QStringLiteral("viewer_OXAKunsthistorie_personer.png"))));
}

TEST_F(KunsthistoriePersonerWindowTest, NyPersonWithoutItsCommentPanelIsMadeAndPicked) {
  ASSERT_NE(openCard(), nullptr);
  bool hadComment = true;
  QString startName;
  search = [&](QDialog& d) {
    d.show();
    auto* line = d.findChild<QLineEdit*>(QStringLiteral("SearchText"));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, marker + QStringLiteral(" Ny"));
    auto* ny = d.findChild<QPushButton*>(QStringLiteral("NyPerson"));
    ASSERT_NE(ny, nullptr);
    QTest::mouseClick(ny, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible()) << "the search closes once the person is made";
    if (d.isVisible()) d.reject();
  };
  newPerson = [&](QDialog& d) {
    d.show();
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("edtNavn"));
    startName = name->text();
    hadComment = d.findChild<QWidget*>(QStringLiteral("pnlKommentar"))->isVisibleTo(&d);
    name->selectAll();
    QTest::keyClicks(name, marker + QStringLiteral(" Ny Tegner"));
    auto* land = d.findChild<QComboBox*>(QStringLiteral("cboNasjonalitet"));
    land->setCurrentIndex(land->findText(marker + QStringLiteral(" land")));
    QTest::mouseClick(d.findChild<QDialogButtonBox*>(QStringLiteral("btnKnapper"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
  };
  clickNavigator(widgets::DataNavigator::Insert);
  EXPECT_EQ(startName, marker + QStringLiteral(" Ny"));
  EXPECT_FALSE(hadComment);
  ASSERT_EQ(grid()->model()->rowCount(), 1);
  EXPECT_EQ(cell(0, QStringLiteral("Navn")), marker + QStringLiteral(" Ny Tegner"));
  chooseRole(0, QStringLiteral("Kunstner"));
  ASSERT_TRUE(backInTheWindow());
  grid()->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  EXPECT_EQ(storedPersons(), marker + QStringLiteral(" Ny Tegner/Kunstner"));
  EXPECT_EQ(storedLandCode(), QStringLiteral("PL"));
}

// A row is refused in the card's words, whether it lacks its person or its role, whether the
// user posts it under the grid or saves the card; nothing of it reaches the database, and the
// card goes on once the row is cancelled.
TEST_F(KunsthistoriePersonerWindowTest, ARowWithoutPersonOrRoleIsRefusedAndNothingIsSaved) {
  struct Case {
    const char* name;
    bool pickPerson;
    bool chooseRole;
    bool save;  // "Lagre" (Ctrl+S) instead of the navigator's post
  };
  const Case cases[] = {{"no person, posted", false, false, false},
                        {"no person but a role, saved", false, true, true},
                        {"no role, posted", true, false, false},
                        {"no role, saved", true, false, true}};
  // The card has its land code already: a pick changes nothing else on it.
  adminExec(
      QStringLiteral("update oxa_hist_kunst.verk_klassifikasjon set landskode = 'XX' where verksident = %1").arg(key));
  ASSERT_NE(openCard(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    search = [&](QDialog& d) {
      if (c.pickPerson) typeAndPick(d, marker + QStringLiteral(" O'Maler"));
      else d.reject();
    };
    clickNavigator(widgets::DataNavigator::Insert);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    if (c.chooseRole) chooseRole(0, QStringLiteral("Kunstner"));
    told.clear();
    if (c.save) {
      ASSERT_TRUE(backInTheWindow());
      grid()->setFocus();
      pressKey(Qt::Key_S, Qt::ControlModifier);
    } else {
      clickNavigator(widgets::DataNavigator::Post);
    }
    EXPECT_EQ(told, QStringList{kPersonAndRole});
    EXPECT_EQ(storedPersons(), QStringLiteral("-"));
    EXPECT_EQ(storedLandCode(), QStringLiteral("XX"));
    // The window stays usable: the row is cancelled, and nothing is left to save.
    clickNavigator(widgets::DataNavigator::Cancel);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return !viewer->ActionLagre()->isEnabled(); }, 5000));
  }
  EXPECT_FALSE(userSession_->inTransaction());
}

}  // namespace
