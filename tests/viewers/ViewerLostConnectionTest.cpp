// An edit pending in a viewer when the server ends the session, for every kind of viewer: the
// photo card, the photo sheet, the works of both art collections and the common basic viewer (the
// system's case log). Each is made through its package file as the program makes it, in the
// search-and-browse window with the table opened through the meta controller as the explorer
// opens it and the row double-clicked. A field is typed into; the server ends the window's
// session; another user changes the same row and saves it; "Lagre" (Ctrl+S) tells the loss and
// offers a new logon, which the user takes; the viewer then shows what the server holds and names
// what was lost, and a second "Lagre" writes nothing of what was typed before: the other user's
// change stands.
#include "ViewerPackageCases.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaData_Imp.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using namespace oxa;
using namespace oxa::test;
using namespace oxa::test::viewer_packages;

namespace {

const QString kLogOnAgain = QStringLiteral("Vil du logge på igjen?");
const QString kConnectionLost = QStringLiteral("Forbindelsen til databasen er brutt");
const QString kChangesLost = QStringLiteral("ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt");
const QString kShowsServer = QStringLiteral("viser nå det som er lagret i databasen");

template <class Viewer>
class ViewerLostConnectionTest : public ViewersWindowTest {
 protected:
  void SetUp() override {
    ViewersWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Tapt"));
    keys = Viewer::makeRows(marker);
    package = std::make_unique<LoadedViewerPackage>(QString::fromLatin1(Viewer::package));
    startUser(Viewer::logon(), Viewer::application,
              [this](TOxaMetaData_Table* table, TObjectViewerState, IOXAObjectViewer*& made) {
                made = package->create(QString::fromLatin1(Viewer::viewerClass), user.get(), table->TABELL_ID());
                viewer = dynamic_cast<TOxaObjectViewerFrame*>(made);
              });
    // The questions this case expects are answered as the user answers them; any other fails it.
    answers.hook = [this](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      const QString text = box ? box->text() : dialog.windowTitle();
      answers.seen << text;
      QAbstractButton* button = nullptr;
      if (box && text.contains(kLogOnAgain)) button = box->button(QMessageBox::Yes);
      else if (box && text.contains(kChangesLost)) button = box->button(QMessageBox::Ok);
      if (!button) {
        ADD_FAILURE() << "an unexpected question: " << text.toStdString();
        dialog.reject();
        return true;
      }
      button->click();
      return true;
    };
    answers.install();
  }
  void TearDown() override {
    ViewersWindowTest::TearDown();
    Viewer::dropRows(marker, keys);
  }
  QString storedValue(const QString& key) { return stored(Viewer::columnSql().arg(key)); }
  // The viewer's "Lagre", the action of Ctrl+S.
  QAction* saveAction() {
    for (QAction* action : viewer->findChildren<QAction*>())
      if (action->shortcut() == QKeySequence(QKeySequence::Save)) return action;
    ADD_FAILURE() << "no action has Ctrl+S";
    return nullptr;
  }

  QString marker;
  QStringList keys;
  DialogAnswers answers;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
};

using Viewers = AllViewers;
TYPED_TEST_SUITE(ViewerLostConnectionTest, Viewers, ViewerNames);

TYPED_TEST(ViewerLostConnectionTest, AnEditPendingWhenTheServerEndsTheSessionNeverOverwritesAnotherUsersChange) {
  TOxaMetaData_Table* table = TypeParam::table(*this->user->GetMetaData());
  ASSERT_NE(table, nullptr);
  TfrmObjektRedigering* w = this->searchWindow(table, this->keys, QSize(1200, 1000), this->answers.seen);
  ASSERT_NE(w, nullptr);
  this->showRow(w);
  ASSERT_NE(this->viewer, nullptr) << this->answers.seen.join(u'\n').toStdString();
  auto* field = child<QWidget>(this->viewer, TypeParam::control);
  ASSERT_NE(field, nullptr);
  const QString key = this->keys.at(0);
  ASSERT_TRUE(waitUntil([&] { return textOf(field) == this->marker + QStringLiteral(" 0"); }, 10000))
      << textOf(field).toStdString();
  // The click that focused the row shows it again once the window's delay is over: the user
  // starts typing after that.
  auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
  ASSERT_NE(rowShown, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));

  // Typed, not saved: "Lagre" offers itself. The server ends the window's session; another user
  // saves the same row.
  QAction* save = this->saveAction();
  ASSERT_NE(save, nullptr);
  typeOver(field, QStringLiteral("Skrevet før bruddet"));
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  auto* services = dynamic_cast<IOxaOracleDOADBServices*>(this->viewer->GetDBServices().get());
  ASSERT_NE(services, nullptr);
  ASSERT_TRUE(terminateBackend(services->GetSession()->sessionId()));
  const QString theirs = this->marker + QStringLiteral(" endret av en annen");
  adminExec(TypeParam::changeSql().arg(key, theirs));

  // "Lagre" meets the ended session: the user is told and logs on again.
  ASSERT_TRUE(save->isEnabled()) << "the edit is still the user's";
  field->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(this->answers.seen.isEmpty()) << "the lost connection is told";
  EXPECT_TRUE(this->answers.seen.first().contains(kConnectionLost)) << this->answers.seen.first().toStdString();
  EXPECT_TRUE(this->answers.seen.first().contains(kLogOnAgain)) << this->answers.seen.first().toStdString();
  // Once logged on, the viewer names what was lost and shows what the server holds.
  ASSERT_TRUE(waitUntil([&] { return this->answers.seen.size() >= 2; }, 10000))
      << this->answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.at(1).contains(kChangesLost)) << this->answers.seen.at(1).toStdString();
  EXPECT_TRUE(this->answers.seen.at(1).contains(kShowsServer)) << this->answers.seen.at(1).toStdString();
  EXPECT_TRUE(waitUntil([&] { return textOf(field) == theirs; }, 5000)) << textOf(field).toStdString();

  // "Lagre" again, as a user would to be sure: nothing typed before the loss is written.
  field->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(this->storedValue(key), theirs);
  EXPECT_EQ(textOf(field), theirs);
  EXPECT_EQ(this->answers.seen.size(), 2) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_FALSE(services->GetSession()->inTransaction()) << "nothing is left pending";
  EXPECT_TRUE(waitUntil([&] { return !save->isEnabled(); }, 5000)) << "nothing is left to save";

  // The viewer goes on on the new logon: an edit now is saved.
  typeOver(field, this->marker + QStringLiteral(" lagret etterpå"));
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(
      waitUntil([&] { return this->storedValue(key) == this->marker + QStringLiteral(" lagret etterpå"); }, 5000))
      << this->storedValue(key).toStdString() << "\n"
      << this->answers.seen.join(u'\n').toStdString();
}

}  // namespace
