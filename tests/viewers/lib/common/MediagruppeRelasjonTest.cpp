// The relation roles of linked photographs and the question "Velg relasjon", against the demo
// database's roles: 1 "Avbilder", 2 "Detalj", 3 "Miljø" are standard; 4, 5 and 6 are not.
#include "ViewerTestSupport.h"

#include "DbTestSupport.h"
#include "Exception.h"
#include "F_MediagruppeRelasjonDialog.h"
#include "L1basis.h"
#include "OXA_PhotoUploading.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

using namespace oxa;
using namespace oxa::test;

namespace {

// Tests the shared list of relation roles and the modal question that lets a user pick one of
// them. GetMediagruppeRoller keeps the list it has loaded for later callers, so the fixture
// releases it around each test and a test starts with nothing loaded. For the dialog, a responder
// set with SetDialogResponder plays the user while VelgMediagruppeRelasjon waits: look reads the
// widgets before and after the planned action, and the clicks go through clickRow, clickBox and
// press. The role id returned, or EAbort for a cancel, is then compared with the case.
class MediagruppeRelasjonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseMediagruppeRoller();
    demo = std::make_unique<ViewerDemo>();
  }
  void TearDown() override {
    // The responders capture locals of the test by reference, so none may stay set once the test
    // body has returned.
    SetDialogResponder({});
    ReleaseMediagruppeRoller();
    demo.reset();
  }
  std::unique_ptr<ViewerDemo> demo;
};

// Walks the list by index, so the names come out in the list's own order and a comparison also
// checks that order.
QStringList namesOf(IOxaMediagruppeRelasjoner& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) {
    std::shared_ptr<IOxaMediagruppeRolle> role;
    list.GetItem(i, role);
    QString navn;
    role->GetNavn(navn);
    names << navn;
  }
  return names;
}

const QStringList kStandard = {QStringLiteral("Avbilder"), QStringLiteral("Detalj"), QStringLiteral("Miljø")};
// Built from kStandard, which must therefore stay defined above it. The order matches the ids:
// index i holds the role with id i + 1, so row 5 is "Merke eller signatur" with id 6.
const QStringList kAll = kStandard + QStringList{QStringLiteral("Før konservering"),
                                                 QStringLiteral("Etter konservering"),
                                                 QStringLiteral("Merke eller signatur")};

TEST_F(MediagruppeRelasjonTest, TheRolesAreReadOnceInTheDatabasesOrderAndListedAsAsked) {
  std::shared_ptr<IOxaMediagruppeRelasjoner> list;
  GetMediagruppeRoller(demo->services, list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(namesOf(*list), kAll);
  std::shared_ptr<IOxaMediagruppeRolle> role;
  // The lookup goes by id, not by position: id 4 is the role at index 3. The flag decides what a
  // miss does, false for a plain false result and true for an exception.
  ASSERT_TRUE(list->FindByID(4, false, role));
  QString text;
  role->GetBeskrivelse(text);
  EXPECT_EQ(text, QStringLiteral("Fotografiet er tatt før objektet ble konservert"));
  EXPECT_FALSE(role->ErStandard());
  ASSERT_TRUE(list->FindByID(2, true, role));
  EXPECT_TRUE(role->ErStandard());

  // An unknown id: nothing, or with the flag the internal error that names it.
  EXPECT_FALSE(list->FindByID(77, false, role));
  // The variable still held role 2 from the lookup above, so this shows that a miss also clears
  // the output.
  EXPECT_EQ(role, nullptr);
  try {
    list->FindByID(77, true, role);
    ADD_FAILURE() << "no error for a missing role";
  } catch (const Exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Forventet å finne MediagruppeRelasjon med id=77")))
        << e.what();
  }

  // The standard roles, or all; with ids each name has its role's id beside it.
  struct Case {
    bool withIDs;
    bool all;
    QStringList names;
    QList<int> ids;
  };
  for (const Case& c : {Case{false, false, kStandard, {}}, Case{true, false, kStandard, {1, 2, 3}},
                        Case{true, true, kAll, {1, 2, 3, 4, 5, 6}}, Case{false, true, kAll, {}}}) {
    // The list starts with an entry of its own, to show that FillStrings appends and leaves what
    // was there.
    QStringList names{QStringLiteral("først")};
    QList<int> ids;
    // The id list is passed in each case, but it is filled only when withIDs is set; otherwise it
    // is expected to stay empty.
    list->FillStrings(names, c.withIDs, c.all, &ids);
    EXPECT_EQ(names, QStringList{QStringLiteral("først")} + c.names) << c.withIDs << c.all;
    EXPECT_EQ(ids, c.ids) << c.withIDs << c.all;
  }

  // Later callers get the same list, whatever services they bring.
  std::shared_ptr<IOxaMediagruppeRelasjoner> again;
  GetMediagruppeRoller(nullptr, again);
  // Compares the pointers: the caller must get the very same object, not a list with equal
  // content.
  EXPECT_EQ(again, list);
}

TEST_F(MediagruppeRelasjonTest, ALoadThatFailsIsReportedAndTriedAgainAtTheNextCall) {
  auto lost = newSession();
  auto lostServices = CreateDBServices(lost.get(), false);
  // The services are created while the session is logged on and lose it here, so the failure comes
  // when the roles are read and not when the services are made.
  lost->logOff();
  std::shared_ptr<IOxaMediagruppeRelasjoner> list;
  EXPECT_THROW(GetMediagruppeRoller(lostServices, list), std::exception);
  EXPECT_EQ(list, nullptr);
  // The dialog passes the error on to its caller, which reports it; no dialog opens.
  bool asked = false;
  // Rejecting keeps a dialog that opens against expectation from waiting for a user; the flag then
  // fails the test.
  SetDialogResponder([&](QDialog& dialog) {
    asked = true;
    dialog.reject();
  });
  // The failed call above left nothing loaded, so the dialog has to load the roles itself and
  // meets the same error.
  EXPECT_THROW(VelgMediagruppeRelasjon(lostServices, 0), std::exception);
  EXPECT_FALSE(asked);
  // The next call loads the whole list.
  GetMediagruppeRoller(demo->services, list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(namesOf(*list), kAll);
}

// What a person sees in the dialog: the listed names, the chosen one and the box.
struct Seen {
  QStringList names;
  QString chosen;
  bool all = false;
};

Seen look(QDialog& dialog) {
  Seen seen;
  auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"));
  for (int row = 0; row < list->rowCount(); ++row) seen.names << list->item(row, 0)->text();
  const auto selected = list->selectedItems();
  // A selected item may lie in any column, so its row is used to fetch the name from column 0.
  // Without a selection, chosen stays empty.
  if (!selected.isEmpty()) seen.chosen = list->item(selected.first()->row(), 0)->text();
  seen.all = dialog.findChild<QCheckBox*>(QStringLiteral("chkVisAlle"))->isChecked();
  return seen;
}

// Item rectangles are given in the viewport's coordinates, so the click has to go to the viewport
// and not to the table itself. The row must exist, since its item is used unchecked.
void clickRow(QDialog& dialog, int row) {
  auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(row, 0)).center());
}

void clickBox(QDialog& dialog) {
  auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("chkVisAlle"));
  // Aims near the left edge, where the tick box is drawn. A check box reacts only to clicks on its
  // indicator or text, so the centre of a wide one could miss.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// The caption must match the button's text exactly. If no button has it, the test fails and the
// dialog is rejected, so that the waiting call still ends.
void press(QDialog& dialog, const QString& caption) {
  for (auto* button : dialog.findChildren<QPushButton*>())
    if (button->text() == caption) {
      button->click();
      return;
    }
  ADD_FAILURE() << "no button " << caption.toStdString();
  dialog.reject();
}

TEST_F(MediagruppeRelasjonTest, TheDialogOffersTheStandardRolesAndKeepsAChosenRoleInView) {
  struct Case {
    const char* name;
    int preselected;
    std::function<void(QDialog&)> act;  // what the user does before the dialog closes
    Seen first;                         // what the dialog shows when it opens
    Seen last;                          // what it shows when the user is done
    int answer;                         // -1: cancelled
  };
  const auto none = [](QDialog& d) { press(d, QStringLiteral("OK")); };
  const std::vector<Case> cases = {
      {"nothing chosen: the first role", 0, none, {kStandard, "Avbilder", false}, {kStandard, "Avbilder", false}, 1},
      {"a standard role", 2, none, {kStandard, "Detalj", false}, {kStandard, "Detalj", false}, 2},
      {"an unknown role: the first", 77, none, {kStandard, "Avbilder", false}, {kStandard, "Avbilder", false}, 1},
      {"a role that is not standard shows all",
       5,
       none,
       {kAll, "Etter konservering", true},
       {kAll, "Etter konservering", true},
       5},
      {"clearing the box with such a role chosen keeps all",
       5,
       [](QDialog& d) {
         // Hiding the other roles would take the chosen role 5 out of view, so the box is expected
         // to be ticked again and all six names to remain.
         clickBox(d);
         press(d, QStringLiteral("OK"));
       },
       {kAll, "Etter konservering", true},
       {kAll, "Etter konservering", true},
       5},
      {"clearing it with a standard role chosen keeps that role",
       5,
       [](QDialog& d) {
         // Row 1 is "Detalj", id 2, which is also in the short list. Clearing the box can then
         // shrink the list from six rows to three and keep the choice.
         clickRow(d, 1);
         clickBox(d);
         press(d, QStringLiteral("OK"));
       },
       {kAll, "Etter konservering", true},
       {kStandard, "Detalj", false},
       2},
      {"all roles shown on request, one chosen by a double click",
       0,
       [](QDialog& d) {
         clickBox(d);
         // A double click: a click, a second press, the double click the system reports, a release.
         auto* list = d.findChild<QTableWidget*>(QStringLiteral("lvRelasjoner"));
         // Row 5 exists only after the box has been ticked, as the standard list has three rows,
         // so the position is worked out after that click.
         const QPoint at = list->visualItemRect(list->item(5, 0)).center();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
       },
       {kStandard, "Avbilder", false},
       {kAll, "Merke eller signatur", true},
       6},
      {"Avbryt",
       2,
       [](QDialog& d) {
         // Moves the choice away from the preselected role before cancelling. After the cancel no
         // row is expected to be selected, and the answer is -1.
         clickRow(d, 0);
         press(d, QStringLiteral("Avbryt"));
       },
       {kStandard, "Detalj", false},
       {kStandard, "", false},
       -1},
  };
  bool shot = false;  // a picture of the dialog at its smallest, with every role listed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen first;
    Seen last;
    QString caption;
    SetDialogResponder([&](QDialog& dialog) {
      caption = dialog.windowTitle();
      dialog.show();
      // The clicks are placed by the widgets' geometry, so the window must be on screen first. A
      // failed ASSERT leaves only this lambda, and the comparisons after the call still run.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      first = look(dialog);
      // Three cases start with role 5; the flag keeps the picture to the first of them, taken
      // before the user's action.
      if (c.preselected == 5 && !shot) {
        dialog.resize(dialog.minimumSize());
        EXPECT_TRUE(dialog.grab().save(viewerArtifactsDir() + QStringLiteral("/velg_relasjon.png")));
        shot = true;
      }
      c.act(dialog);
      // The action has already closed the dialog with a result, but the object is still alive here
      // and its widgets can be read.
      last = look(dialog);
      dialog.hide();
    });
    int answer = -1;
    try {
      answer = VelgMediagruppeRelasjon(demo->services, c.preselected);
    } catch (const EAbort&) {
      // A cancel arrives as EAbort and becomes -1, which is no role's id. Other exceptions are not
      // caught and fail the test.
      answer = -1;
    }
    EXPECT_EQ(caption, QStringLiteral("Velg relasjon"));
    EXPECT_EQ(first.names, c.first.names);
    EXPECT_EQ(first.chosen, c.first.chosen);
    EXPECT_EQ(first.all, c.first.all);
    EXPECT_EQ(last.names, c.last.names);
    EXPECT_EQ(last.chosen, c.last.chosen);
    EXPECT_EQ(last.all, c.last.all);
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
