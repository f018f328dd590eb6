// Another user in the way of an edit, for every viewer package alike (ViewerPackageCases.h). Each
// viewer is made through its package file as the program makes it, in the search-and-browse
// window with the table opened through the meta controller as the explorer opens it and the row
// double-clicked.
//
// An edit pending when the server ends the session: a field is typed into; the server ends the
// window's session; another user changes the same row and saves it; "Lagre" (Ctrl+S) tells the
// loss and offers a new logon, which the user takes; the viewer then shows what the server holds
// and names what was lost, and a second "Lagre" writes nothing of what was typed before: the
// other user's change stands.
//
// "Lagre" is Ctrl+S, or a click on the button of a viewer's "Lagre" that has no key.
//
// A row another user holds: typing into it is refused with "Posten er låst av en annen bruker",
// the field shows the stored value and nothing waits for "Lagre"; once the other user lets go the
// same typing is saved. A row another user changed and saved after it was shown: typing into it
// is refused with "Posten er endret av en annen bruker", the viewer shows the other user's row and
// writes nothing over it; typing again from there is saved. A row another user changed and saved,
// read again with the viewer's "Oppfrisk" (or, in a viewer without one, with the edit refused):
// the viewer and the window's row of the object both show what the other user saved.
#include "ViewerPackageCases.h"

#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>

using namespace oxa;
using namespace oxa::test;
using namespace oxa::test::viewer_packages;

namespace {

const QString kLogOnAgain = QStringLiteral("Vil du logge på igjen?");
const QString kConnectionLost = QStringLiteral("Forbindelsen til databasen er brutt");
const QString kChangesLost = QStringLiteral("ble ikke lagret før forbindelsen til databasen ble brutt, og gikk tapt");
const QString kShowsServer = QStringLiteral("viser nå det som er lagret i databasen");
const QString kLocked = QStringLiteral("Posten er låst av en annen bruker");
const QString kChanged = QStringLiteral("Posten er endret av en annen bruker");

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
      else if (box && (text.contains(kChangesLost) || text.contains(kLocked) || text.contains(kChanged)))
        button = box->button(QMessageBox::Ok);
      if (box && !button && box->buttons().size() == 1 && (text.contains(kLocked) || text.contains(kChanged)))
        button = box->buttons().first();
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
  // The table's search window with the test's rows, the first double-clicked into the viewer and
  // shown; the field typed into, or null when that failed.
  QWidget* openFirstRow() {
    TOxaMetaData_Table* table = Viewer::table(*user->GetMetaData());
    EXPECT_NE(table, nullptr);
    if (!table) return nullptr;
    TfrmObjektRedigering* w = searchWindow(table, keys, QSize(1200, 1000), answers.seen);
    if (!w) return nullptr;
    window = w;
    showRow(w);
    EXPECT_NE(viewer, nullptr) << answers.seen.join(u'\n').toStdString();
    if (!viewer) return nullptr;
    auto* field = child<QWidget>(viewer, Viewer::control);
    EXPECT_NE(field, nullptr);
    if (!field) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return textOf(field) == value(QStringLiteral(" 0")); }, 10000))
        << textOf(field).toStdString();
    // The click that focused the row shows it again once the window's delay is over: the user
    // starts typing after that.
    auto* rowShown = w->findChild<QTimer*>(QStringLiteral("ChangeNodeTimer"));
    EXPECT_NE(rowShown, nullptr);
    if (!rowShown) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return !rowShown->isActive(); }, 5000));
    return field;
  }
  // What the field holds for the text after the marker.
  QString value(const QString& text) { return fieldValue<Viewer>(marker + text); }
  // "Lagre" as the user gives it, from the field.
  void saveFrom(QWidget* field, QAction* save) {
    field->setFocus();
    giveSave(save, saveWithoutKey<Viewer>() == nullptr);
  }
  // Typed into the field and saved, without a question or a message.
  void typeAndSave(QWidget* field, QAction* save) {
    answers.seen.clear();
    const QString typed = value(QStringLiteral(" etter"));
    typeOver(field, typed);
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000)) << answers.seen.join(u'\n').toStdString();
    saveFrom(field, save);
    EXPECT_TRUE(waitUntil([&] { return storedValue(keys.at(0)) == typed; }, 5000))
        << storedValue(keys.at(0)).toStdString();
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
    EXPECT_FALSE(viewerSession()->inTransaction()) << "nothing is left pending";
  }
  db::Session* viewerSession() {
    auto* services = dynamic_cast<IOxaOracleDOADBServices*>(viewer->GetDBServices().get());
    return services ? services->GetSession() : nullptr;
  }
  // The viewer's "Lagre", the action of Ctrl+S (or the one the viewer has without a key).
  QAction* saveAction() {
    const char* named = saveWithoutKey<Viewer>();
    for (QAction* action : viewer->findChildren<QAction*>())
      if (named ? action->objectName() == QLatin1String(named) : action->shortcut() == QKeySequence(QKeySequence::Save))
        return action;
    ADD_FAILURE() << "no action has Ctrl+S";
    return nullptr;
  }

  // The viewer's tool bar button with the caption, as the user finds it.
  QToolButton* button(const QString& caption) {
    for (QToolButton* b : viewer->findChildren<QToolButton*>())
      if (b->isVisible() && b->defaultAction() && b->defaultAction()->text().remove(u'&') == caption) return b;
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
  }
  // The texts of the window's first row (the first key's object), column by column, as the grid shows them.
  QStringList firstRowTexts() const {
    QStringList texts;
    auto* grid = window ? window->findChild<widgets::DataGrid*>(QStringLiteral("grid1")) : nullptr;
    if (!grid) return texts;
    const QAbstractItemModel* model = grid->view()->model();
    for (int column = 0; column < model->columnCount(); ++column) texts << model->index(0, column).data().toString();
    return texts;
  }

  QString marker;
  QStringList keys;
  DialogAnswers answers;
  std::unique_ptr<LoadedViewerPackage> package;
  QPointer<TOxaObjectViewerFrame> viewer;
  QPointer<TfrmObjektRedigering> window;
};

using Viewers = AllViewers;
TYPED_TEST_SUITE(ViewerLostConnectionTest, Viewers, ViewerNames);

TYPED_TEST(ViewerLostConnectionTest, AnEditPendingWhenTheServerEndsTheSessionNeverOverwritesAnotherUsersChange) {
  QWidget* field = this->openFirstRow();
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(this->HasFailure());
  const QString key = this->keys.at(0);

  // Typed, not saved: "Lagre" offers itself. The server ends the window's session; another user
  // saves the same row.
  QAction* save = this->saveAction();
  ASSERT_NE(save, nullptr);
  typeOver(field, QStringLiteral("Skrevet før bruddet"));
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  auto* services = dynamic_cast<IOxaOracleDOADBServices*>(this->viewer->GetDBServices().get());
  ASSERT_NE(services, nullptr);
  ASSERT_TRUE(terminateBackend(services->GetSession()->sessionId()));
  const QString theirs = this->value(QStringLiteral(" endret av en annen"));
  adminExec(TypeParam::changeSql().arg(key, theirs));

  // "Lagre" meets the ended session: the user is told and logs on again.
  ASSERT_TRUE(save->isEnabled()) << "the edit is still the user's";
  this->saveFrom(field, save);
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
  this->saveFrom(field, save);
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(this->storedValue(key), theirs);
  EXPECT_EQ(textOf(field), theirs);
  EXPECT_EQ(this->answers.seen.size(), 2) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_FALSE(services->GetSession()->inTransaction()) << "nothing is left pending";
  EXPECT_TRUE(waitUntil([&] { return !save->isEnabled(); }, 5000)) << "nothing is left to save";

  // The viewer goes on on the new logon: an edit now is saved.
  const QString later = this->value(QStringLiteral(" lagret etterpå"));
  typeOver(field, later);
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }, 5000));
  this->saveFrom(field, save);
  EXPECT_TRUE(waitUntil([&] { return this->storedValue(key) == later; }, 5000))
      << this->storedValue(key).toStdString() << "\n"
      << this->answers.seen.join(u'\n').toStdString();
}

}  // namespace

namespace {

// Another user holds the row while the user types into it, then lets go.
TYPED_TEST(ViewerLostConnectionTest, ARowAnotherUserHoldsIsToldAndStaysAsItWasUntilItIsLetGo) {
  QWidget* field = this->openFirstRow();
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(this->HasFailure());
  const QString key = this->keys.at(0);
  const QString original = this->value(QStringLiteral(" 0"));
  QAction* save = this->saveAction();
  ASSERT_NE(save, nullptr);

  // The other user's change of the row, not yet saved: the row is theirs until they are done.
  auto other = newSession();
  other->executeChange(TypeParam::changeSql().arg(key, original).toUtf8());
  ASSERT_TRUE(other->inTransaction());
  // The first key is refused; the user reads why before typing on.
  typeOver(field, QStringLiteral("X"));
  ASSERT_TRUE(waitForQueued());
  ASSERT_EQ(this->answers.seen.size(), 1) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.first().contains(kLocked)) << this->answers.seen.first().toStdString();
  EXPECT_EQ(textOf(field), original);
  EXPECT_FALSE(save->isEnabled()) << "nothing waits for Lagre";
  EXPECT_FALSE(this->viewerSession()->inTransaction()) << "nothing is left pending";
  other->rollback();

  // The row let go of: typing is saved with Ctrl+S, and nothing more is told.
  ASSERT_NO_FATAL_FAILURE(this->typeAndSave(field, save));
}

// Another user changes and saves the row after it was shown, before the user types into it.
TYPED_TEST(ViewerLostConnectionTest, ARowAnotherUserChangedIsRefusedAndShownAsTheServerHoldsIt) {
  QWidget* field = this->openFirstRow();
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(this->HasFailure());
  const QString key = this->keys.at(0);
  QAction* save = this->saveAction();
  ASSERT_NE(save, nullptr);

  const QString theirs = this->value(QStringLiteral(" endret av en annen"));
  adminExec(TypeParam::changeSql().arg(key, theirs));
  // The first key is refused; the user reads why before typing on.
  typeOver(field, QStringLiteral("X"));
  ASSERT_TRUE(waitForQueued());
  ASSERT_EQ(this->answers.seen.size(), 1) << this->answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(this->answers.seen.first().contains(kChanged)) << this->answers.seen.first().toStdString();
  EXPECT_TRUE(waitUntil([&] { return textOf(field) == theirs; }, 5000)) << textOf(field).toStdString();
  EXPECT_FALSE(save->isEnabled()) << "nothing waits for Lagre";
  EXPECT_FALSE(this->viewerSession()->inTransaction()) << "nothing is left pending";
  EXPECT_EQ(this->storedValue(key), theirs);

  // From the other user's row the user types again, and that is saved.
  ASSERT_NO_FATAL_FAILURE(this->typeAndSave(field, save));
}

// Another user changes and saves the row the viewer shows; the user reads it again with the
// viewer's button.
TYPED_TEST(ViewerLostConnectionTest, ReadAgainTheViewerAndTheWindowsRowShowWhatAnotherUserSaved) {
  QWidget* field = this->openFirstRow();
  ASSERT_NE(field, nullptr);
  ASSERT_FALSE(this->HasFailure());
  const QString key = this->keys.at(0);
  const QString original = this->value(QStringLiteral(" 0"));
  QList<int> columns;
  const QStringList before = this->firstRowTexts();
  for (int c = 0; c < before.size(); ++c)
    if (before.at(c) == original) columns << c;
  ASSERT_FALSE(columns.isEmpty()) << "the window's row shows the field: " << before.join(u'|').toStdString();
  // What the showing itself set off (a row read after a classification it committed) is done first.
  ASSERT_TRUE(waitForQueued());

  const QString theirs = this->value(QStringLiteral(" endret av en annen"));
  adminExec(TypeParam::changeSql().arg(key, theirs));
  if constexpr (TypeParam::readAgainCaption != nullptr) {
    QToolButton* readAgain = this->button(QString::fromUtf8(TypeParam::readAgainCaption));
    ASSERT_NE(readAgain, nullptr);
    ASSERT_TRUE(readAgain->isEnabled());
    QTest::mouseClick(readAgain, Qt::LeftButton);
    ASSERT_TRUE(waitForQueued());
    EXPECT_TRUE(this->answers.seen.isEmpty()) << this->answers.seen.join(u'\n').toStdString();
  } else {
    // The viewer has nothing to read again until the user types: the edit is refused, and says why.
    typeOver(field, QStringLiteral("X"));
    ASSERT_TRUE(waitForQueued());
    ASSERT_EQ(this->answers.seen.size(), 1) << this->answers.seen.join(u'\n').toStdString();
    EXPECT_TRUE(this->answers.seen.first().contains(kChanged)) << this->answers.seen.first().toStdString();
  }

  EXPECT_TRUE(waitUntil([&] { return textOf(field) == theirs; }, 5000)) << textOf(field).toStdString();
  // The row may show the title in more than one column (the work's own and its classification's).
  EXPECT_TRUE(waitUntil(
      [&] {
        const QStringList shown = this->firstRowTexts();
        return std::any_of(columns.begin(), columns.end(), [&](int c) { return shown.value(c) == theirs; });
      },
      5000))
      << this->firstRowTexts().join(u'|').toStdString();
  EXPECT_EQ(this->storedValue(key), theirs);
  EXPECT_FALSE(this->viewerSession()->inTransaction()) << "nothing is left pending";
}

}  // namespace
