// The administrator's version window on the test database: storing the program from its button,
// roles edited in the grid and saved on the window's own session, deleting a version with the
// key, the package list's two choices, and a user without rights.
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXAF_FDynamicVersionControl.h"
#include "OXA_ProgramModules.h"
#include "VersionControlTestSupport.h"
#include "db/Query.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

using namespace oxa;
using namespace oxa::test;

namespace {

// A cell without an item reads as an empty string, so the list has one entry per row. An index
// that indexOf finds in it can therefore be used as a row number, and -1 means that no row has the
// text.
QStringList column(QTableWidget* grid, int c) {
  QStringList values;
  for (int r = 0; r < grid->rowCount(); ++r) values << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
  return values;
}

// Types the text into the cell as a user does: F2, the text over what was there, Enter.
void typeIntoCell(QTableWidget* grid, int row, int c, const QString& text) {
  // The key press goes to the grid and F2 opens the editor of its current cell, so focus and
  // current cell are set first. An ASSERT in this helper ends the helper alone; the calling test
  // runs on and has to check the cell itself.
  grid->setFocus();
  grid->setCurrentCell(row, c);
  QTest::keyClick(grid, Qt::Key_F2);
  // The open editor is found by its type among the grid's children. There is none when the cell
  // did not go into editing.
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The old text is selected so that the first key replaces it: 5 typed over 1 gives 5, not 15 or
  // 51.
  editor->selectAll();
  QTest::keyClicks(editor, text);
  // Return only asks for the text to be handed over. Callers wait with waitUntil before they trust
  // the cell.
  QTest::keyClick(editor, Qt::Key_Return);
}

// Reads through a session of its own, so it sees what has been committed and nothing that the
// window or m_main still holds open. The tests use it to tell saved from merely shown.
QString selectText(const QString& sql) {
  auto s = newSession();
  db::Query q(s.get());
  q.setSql(sql);
  q.execute();
  // No row and a null field both give an empty string. A test that expects QString() therefore
  // cannot tell them apart, while a count(*) query answers with 0 or more.
  return q.eof() || q.fieldIsNull(0) ? QString() : q.fieldAsString(0);
}

// Each test works on its own copy of the version 2 program under a unique name, and finds its rows
// by that name. Dialogs do not wait for a user: the responder set in SetUp answers them from
// m_answer and m_input and notes what was shown in m_messages, m_asked and m_questions, which the
// tests then compare.
class VersionControlDlgTest : public ::testing::Test {
 protected:
  // The modules are started once for the whole suite and ended in the reverse order below,
  // OXA_Basis before L1basis.
  static void SetUpTestSuite() {
    InitL1basis();
    InitOXA_Basis();
  }
  static void TearDownTestSuite() {
    FinalizeOXA_Basis();
    FinalizeL1basis();
  }
  // When an ASSERT fails here, googletest skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(m_stage.isValid());
    // The file name is in lower case while the database id is the same name in upper case. The
    // tests therefore use m_name for files and messages, and m_name.toUpper() in grids and
    // queries.
    m_name = uniqueName(QStringLiteral("oxaprobe")).toLower();
    copyExecutable(QStringLiteral(OXA_TEST_PROBE_V2), m_stage.filePath(m_name));
    m_main = newSession();
    m_control.SetApplicationFile(m_stage.filePath(m_name));
    // The control gets a plain pointer; the session stays owned by m_main.
    m_control.SetSession(m_main.get());
    useTestKeys(m_control);
    // The kinds of dialog are tried in turn, and what is neither a message box, an input dialog
    // nor the window being run counts as a question. The order matters: a message box must be
    // caught first, or it would be counted in m_questions.
    SetDialogResponder([this](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        // The text is noted before the box is closed, so a test can compare m_messages as soon as
        // the call that raised the box has returned.
        m_messages << box->text();
        d.reject();
        return;
      }
      // A name typed, or an item picked, as the test says.
      if (auto* input = qobject_cast<QInputDialog*>(&d)) {
        // The label is kept so that a test can check what was asked for. For a list of items,
        // m_input has to be the full text of the item.
        m_asked << input->labelText();
        input->setTextValue(m_input);
        input->accept();
        return;
      }
      if (m_runWindow && qobject_cast<TVersionControlDlg*>(&d)) {
        // Runs the real modal loop of the window, so this call comes back only when the window has
        // been closed. The result is set on the dialog for the caller who asked for it to be
        // shown.
        d.setResult(d.exec());
        return;
      }
      // The question before a row goes: answered as the test says.
      m_questions++;
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == m_answer) b->click();
    });
  }
  // The responder holds a pointer to this fixture and is taken away before the fixture is
  // destroyed. The rows stored under the unique name go next, also after a failed test.
  void TearDown() override {
    SetDialogResponder({});
    forgetProgram(m_name);
  }

  // Turns to the first page itself, so it works whichever page a test has left open. The message
  // box is answered during the click, and its text is in m_messages on return.
  void pressRegisterApplication(TVersionControlDlg& dlg) {
    dlg.Pages()->setCurrentIndex(0);
    QTest::mouseClick(dlg.RegisterApplicationButton(), Qt::LeftButton);
  }

  QTemporaryDir m_stage;
  QString m_name;
  // Declared before m_control, so it is destroyed after it: the control holds a plain pointer to
  // this session. Keep the two in this order.
  std::unique_ptr<db::Session> m_main;
  TOxaModuleVersionControl m_control;
  QStringList m_messages;
  int m_questions = 0;
  // The button text the responder looks for. Deletions are confirmed unless a test sets another
  // answer.
  QString m_answer = QStringLiteral("&Ja");
  QString m_input;
  QStringList m_asked;
  // Set only by the test that runs the window modally. The other tests show the window with show()
  // and drive it from outside.
  bool m_runWindow = false;
};

// Covers both outcomes of the button, first stored and then refused. The name is unique to this
// test, so the grid starts empty and the counts below are exact.
TEST_F(VersionControlDlgTest, StoresTheProgramFromItsButtonAndListsTheVersion) {
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Applikasjonsvedlikahald"));
  EXPECT_EQ(dlg.ApplicationGrid()->rowCount(), 0);
  pressRegisterApplication(dlg);
  // The whole list is compared, so a second, unexpected message fails the test too.
  EXPECT_EQ(m_messages, QStringList{QStringLiteral("Registrering av moduler er utført")});
  EXPECT_EQ(column(dlg.ApplicationGrid(), 0), QStringList{m_name.toUpper()});
  EXPECT_EQ(column(dlg.ApplicationGrid(), 1), QStringList{QStringLiteral("2.0.0.0")});
  ASSERT_TRUE(dlg.grab().save(artifactDir() + QStringLiteral("/version-control-dialog.png")));
  // Committed on the window's session: visible to others, and the main session holds nothing.
  EXPECT_EQ(selectText(QStringLiteral("select count(*) from oxa_metadata.app__app_versjonar where app_id = '%1'")
                           .arg(m_name.toUpper())),
            QStringLiteral("1"));
  EXPECT_FALSE(m_main->inTransaction());

  // The same version again: the error is shown, nothing more is stored, and the window goes on.
  m_messages.clear();
  pressRegisterApplication(dlg);
  ASSERT_EQ(m_messages.size(), 1);
  // The message names the program as the file is spelled, in lower case, while the grid shows the
  // id in upper case.
  EXPECT_EQ(m_messages[0], QStringLiteral("Denne versjonen av %1 er allereie registrert").arg(m_name));
  EXPECT_EQ(dlg.ApplicationGrid()->rowCount(), 1);
  // A refused registration must not leave a transaction open on the window's session, where a
  // later save could commit its remains.
  EXPECT_FALSE(dlg.EditSession()->inTransaction());
}

// Two sessions have work at the same time: m_main holds an uncommitted row and the window saves a
// role. Seen from a third session, the role must be there and the row must not.
TEST_F(VersionControlDlgTest, ARoleTypedInTheGridIsSavedOnTheWindowsOwnSessionOnly) {
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  pressRegisterApplication(dlg);
  // Pending work of the main session that the window must not commit.
  const QString other = uniqueName(QStringLiteral("annan")).toUpper();
  // Left uncommitted on purpose. If the window saved through m_main, this row would become visible
  // to the query further down.
  m_main->execute(
      QStringLiteral("insert into app__applikasjon (app_id, app_namn) values ('%1', 'x')").arg(other).toUtf8());

  QTableWidget* grid = dlg.ApplicationGrid();
  grid->setFocus();
  grid->setCurrentCell(0, 2);
  QTest::keyClick(grid, Qt::Key_F2);
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Typed without selecting first: the role of a new version is empty, and the check on the next
  // line would show any text left from before.
  QTest::keyClicks(editor, QStringLiteral("oxa_foto"));
  EXPECT_EQ(editor->text(), QStringLiteral("oxa_foto"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor hands its text over once the events have run.
  EXPECT_TRUE(waitUntil([&] { return grid->item(0, 2)->text() == QStringLiteral("oxa_foto"); }, 5000));
  const QString roleSql = QStringLiteral("select \"ktrl#les_rolle\" from oxa_metadata.app__app_versjonar "
                                         "where app_id = '%1'")
                              .arg(m_name.toUpper());
  EXPECT_EQ(selectText(roleSql), QString());  // not saved yet
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  // The single message is the one from the registration, which this test does not clear. Saving
  // adds none.
  EXPECT_TRUE(m_messages.size() == 1) << m_messages.join(u'\n').toStdString();
  // The role is typed as oxa_foto and stored as OXA_FOTO.
  EXPECT_EQ(selectText(roleSql), QStringLiteral("OXA_FOTO"));
  EXPECT_EQ(selectText(
                QStringLiteral("select count(*) from oxa_metadata.app__applikasjon where app_id = '%1'").arg(other)),
            QStringLiteral("0"));
  // Drops the row held open since the start. TearDown clears by m_name and would not find it under
  // its own name.
  m_main->rollback();
}

// The deletion passes three stages: refused by the answer, taken out of the grid, and taken out of
// the database when the window is accepted.
TEST_F(VersionControlDlgTest, AVersionIsDeletedWithTheKeyAfterTheQuestion) {
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  pressRegisterApplication(dlg);
  QTableWidget* grid = dlg.ApplicationGrid();
  grid->setFocus();
  grid->setCurrentCell(0, 0);
  // Rows are not added here.
  QTest::keyClick(grid, Qt::Key_Insert);
  // Entry 0 is the message from the registration, so the refusal is entry 1. With value() a
  // missing entry reads as an empty string and fails the comparison, where an index out of range
  // would stop the run.
  EXPECT_EQ(m_messages.value(1), QStringLiteral("Du kan ikke legge til eller fjerne rader"));
  EXPECT_EQ(grid->rowCount(), 1);
  m_answer = QStringLiteral("&Nei");
  QTest::keyClick(grid, Qt::Key_Delete);
  // The question was put once and answered with no, so the row must still be there.
  EXPECT_EQ(m_questions, 1);
  EXPECT_EQ(grid->rowCount(), 1);
  m_answer = QStringLiteral("&Ja");
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(grid->rowCount(), 0);
  // Gone only for the window until it is saved; OK saves.
  const QString countSql =
      QStringLiteral("select count(*) from oxa_metadata.app__app_versjonar where app_id = '%1'").arg(m_name.toUpper());
  EXPECT_EQ(selectText(countSql), QStringLiteral("1"));
  // Accepting the dialog is what OK does. The row counted as 1 just before is gone from the
  // database after it.
  dlg.accept();
  EXPECT_EQ(selectText(countSql), QStringLiteral("0"));
}

// The package has versions but no viewer, so it is missing from the list at first and appears when
// all packages are chosen.
TEST_F(VersionControlDlgTest, AllPackagesListsPackagesWithoutViewersToo) {
  const QString package = uniqueName(QStringLiteral("libpakke")).toLower() + QStringLiteral(".so");
  // The package is laid beside the staged program because registration refuses files from other
  // folders.
  copyExecutable(QStringLiteral(OXA_TEST_PROBE_BASE_PACKAGE), m_stage.filePath(package));
  TVersionControlDlg dlg(nullptr, &m_control);
  // Takes the place of the file dialog. The lambda refers to package, which is declared before the
  // window and so outlives it.
  dlg.SetFileChooser([&](const QString&) { return QStringList{m_stage.filePath(package)}; });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.Pages()->setCurrentIndex(1);
  QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
  EXPECT_EQ(m_messages, QStringList{QStringLiteral("Registrering av moduler er utført")});
  EXPECT_FALSE(column(dlg.PackagesGrid(), 0).contains(package.toUpper()));
  QTest::mouseClick(dlg.AllPackagesButton(), Qt::LeftButton);
  // indexOf gives -1 when the package is not listed, and the ASSERT below stops before that is
  // used as a row.
  const int row = int(column(dlg.PackagesGrid(), 0).indexOf(package.toUpper()));
  ASSERT_GE(row, 0);
  // Making the row current is what fills the grid of versions.
  dlg.PackagesGrid()->setCurrentCell(row, 0);
  EXPECT_EQ(column(dlg.PackageVersionsGrid(), 1), QStringList{QStringLiteral("3.0.0.7")});
  // TearDown clears by the program's name, so the package is deleted here by its own id.
  adminExec(QStringLiteral("delete from oxa_metadata.app__pakke where pakke_id = '%1'").arg(package.toUpper()));
}

// Uses a control of its own, since the fixture's control works on a session with rights. The
// session is declared first and so outlives the control and the window, which both use it.
TEST_F(VersionControlDlgTest, AUserWithoutRightsIsToldSoAndTheWindowStaysUsable) {
  auto user = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  TOxaModuleVersionControl control;
  control.SetApplicationFile(m_stage.filePath(m_name));
  control.SetSession(user.get());
  useTestKeys(control);
  // The window reads its lists while it is constructed. The refusal is shown as a message box
  // there, and the constructor still completes.
  TVersionControlDlg dlg(nullptr, &control);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("permission denied"))) << m_messages[0].toStdString();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.ApplicationGrid()->rowCount(), 0);
  // Storing is refused by the server, and nothing is stored.
  m_messages.clear();
  pressRegisterApplication(dlg);
  // At least one message is required, not exactly one, and the check on the success text below
  // goes through all of them.
  ASSERT_GE(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("permission denied"))) << m_messages[0].toStdString();
  EXPECT_FALSE(m_messages.contains(QStringLiteral("Registrering av moduler er utført")));
  // Read through selectText's own session, since the user's session may not be allowed to read the
  // table.
  EXPECT_EQ(selectText(QStringLiteral("select count(*) from oxa_metadata.app__app_versjonar where app_id = '%1'")
                           .arg(m_name.toUpper())),
            QStringLiteral("0"));
  EXPECT_FALSE(dlg.EditSession()->inTransaction());
  EXPECT_TRUE(dlg.isVisible());
}

// Synchronising restarts the program even when nothing was out of date, and the program ends the
// way it does for a restart, through its own message loop, while the restarter waits for it.
TEST_F(VersionControlDlgTest, SynchronisingRestartsAndEndsTheProgramThroughItsOwnMessageLoop) {
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  pressRegisterApplication(dlg);
  // Hidden again so that isVisible() further down means that the modal run has shown the window,
  // not that it is left over from the registration.
  dlg.hide();
  m_messages.clear();
  // The window runs modally as the main window runs it; message boxes are still answered.
  m_runWindow = true;
  qint64 restarter = 0;
  // The callback stands in for the end of the program: it keeps the process id it is given, so
  // that the test can stop that process afterwards, and then lets the message loop end.
  TOxaModuleVersionControl::SetRestartTerminator([&](qint64 pid) {
    restarter = pid;
    EndProgramForRestart();
  });
  bool returned = false;
  // Starts as true, and returned starts as false, so both checks at the end fail if Execute does
  // not come back.
  bool accepted = true;
  // The call is put off until QApplication::exec() below is running, because Execute blocks in a
  // loop of its own inside the program's loop.
  QTimer::singleShot(0, &dlg, [&] {
    accepted = dlg.Execute();
    returned = true;
  });
  // The user, once the window shows: the packages' page and its button.
  QTimer user;
  bool clicked = false;
  QObject::connect(&user, &QTimer::timeout, &dlg, [&] {
    // The timer fires every 10 ms, also while the click is still being handled in a nested loop.
    // The flag is set before the first click so that the button is pressed once.
    if (clicked || !dlg.isVisible()) return;
    clicked = true;
    QTest::mouseClick(dlg.Pages()->tabBar(), Qt::LeftButton, {}, dlg.Pages()->tabBar()->tabRect(1).center());
    QTest::mouseClick(dlg.SynchroniseButton(), Qt::LeftButton);
  });
  user.start(10);
  // A window of the program that closes with the end of the run, as the main window does.
  auto* window = new QWidget;
  // The widget is made with new and deletes itself when closed. The QPointer then turns null,
  // which is how the test sees that it was closed before the loop ended.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QPointer<QWidget> windowLeft(window);
  // Returns when the synchronisation has called the terminator and EndProgramForRestart has ended
  // the loop. Everything before this line only prepares for it.
  const int code = QApplication::exec();
  user.stop();
  // The callback refers to local variables of this test, so it must be removed before they go out
  // of scope.
  TOxaModuleVersionControl::SetRestartTerminator({});
  // The check matters: kill() with process id 0 would signal the whole process group, this test
  // program included.
  if (restarter > 0) ::kill(pid_t(restarter), SIGTERM);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(clicked);
  ASSERT_GT(restarter, 0);
  // The window's modal loop returned to its caller, and the window is gone from the screen.
  EXPECT_TRUE(returned);
  EXPECT_FALSE(accepted);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(windowLeft.isNull()) << "closed and gone before the loop ended";
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  // The restart file must name the program to start, in the encoding of file names, and the id of
  // the process whose end is awaited, which is this one.
  const QByteArray restartFile = readFile(m_control.GetRestartIniFile());
  EXPECT_TRUE(restartFile.contains(QFile::encodeName(m_stage.filePath(m_name)))) << restartFile.toStdString();
  EXPECT_TRUE(restartFile.contains(QByteArray("handle=" + QByteArray::number(QCoreApplication::applicationPid()))));
  // Nothing was out of date, so the program file is byte for byte the one copied in SetUp.
  EXPECT_EQ(readFile(m_stage.filePath(m_name)), readFile(QStringLiteral(OXA_TEST_PROBE_V2)));
  // The message loop runs again for whatever comes next.
  bool ran = false;
  // Shows that ending the loop left no lasting state behind that would keep later tests from
  // handling events.
  QTimer::singleShot(0, [&] { ran = true; });
  EXPECT_TRUE(waitUntil([&] { return ran; }, 5000));
}

// Goes through the connection between viewers and tables from both sides, and then saves a
// priority changed from 1 to 5.
TEST_F(VersionControlDlgTest, TheViewersPageShowsViewersWithTheirTablesAndSavesTheirPriority) {
  const QString viewer = uniqueName(QStringLiteral("TfraVisar"));
  adminExec(
      QStringLiteral("insert into oxa_metadata.app__viewer (viewer_namn, prioritet) values ('%1', 1)").arg(viewer));
  // The viewer was inserted with its name alone, yet it is found here by viewer_id: the database
  // gives the id the same text as the name.
  adminExec(QStringLiteral("insert into oxa_metadata.app__viewer_tabell (viewer_id, tabell_id) values ('%1', 105)")
                .arg(viewer));
  // The destructor clears the viewer also when an ASSERT leaves the test early. It is declared
  // before the window, so it runs after the window is gone.
  struct Cleanup {
    QString viewer;
    ~Cleanup() { adminExec(QStringLiteral("delete from oxa_metadata.app__viewer where viewer_id = '%1'").arg(viewer)); }
  } cleanup{viewer};
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.Pages()->setCurrentIndex(2);
  const int row = int(column(dlg.ViewersGrid(), 0).indexOf(viewer));
  ASSERT_GE(row, 0);
  dlg.ViewersGrid()->setCurrentCell(row, 0);
  ASSERT_EQ(dlg.ViewerTablesGrid()->rowCount(), 1);
  EXPECT_TRUE(dlg.ViewerTablesGrid()->item(0, 0)->text().contains(QStringLiteral("FOTOKORT")))
      << dlg.ViewerTablesGrid()->item(0, 0)->text().toStdString();
  // The table's own list names the viewer.
  QTableWidget* tables = dlg.TablesGrid();
  int tableRow = -1;
  // The table's number is kept as data under Qt::UserRole, so the row is found by it and not by
  // the text shown.
  for (int r = 0; r < tables->rowCount(); ++r)
    if (tables->item(r, 0)->data(Qt::UserRole).toString() == QStringLiteral("105")) tableRow = r;
  ASSERT_GE(tableRow, 0);
  tables->setCurrentCell(tableRow, 0);
  EXPECT_TRUE(column(dlg.TableViewersGrid(), 0).contains(viewer));

  // The priority typed in the grid is stored when the window saves.
  QTableWidget* grid = dlg.ViewersGrid();
  // The row found earlier is still used here, since only other grids have been worked on in
  // between.
  typeIntoCell(grid, row, 1, QStringLiteral("5"));
  EXPECT_TRUE(waitUntil([&] { return grid->item(row, 1)->text() == QStringLiteral("5"); }, 5000));
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_EQ(selectText(
                QStringLiteral("select prioritet from oxa_metadata.app__viewer where viewer_id = '%1'").arg(viewer)),
            QStringLiteral("5"));
  ASSERT_TRUE(dlg.grab().save(artifactDir() + QStringLiteral("/version-control-dialog-viewers.png")));
}

// Viewers stored for a case, the first showing table 105, taken away again with every viewer
// named (also those the case gives their names later).
struct StoredViewers {
  // Made must not be empty, since its first name gets the table. The names in later are not
  // inserted, only remembered for the deletion, so a viewer that has been renamed is found under
  // either name.
  StoredViewers(const QStringList& made, const QStringList& later = {}) : names(made + later) {
    for (const QString& name : made)
      adminExec(
          QStringLiteral("insert into oxa_metadata.app__viewer (viewer_namn, prioritet) values ('%1', 1)").arg(name));
    adminExec(QStringLiteral("insert into oxa_metadata.app__viewer_tabell (viewer_id, tabell_id) values ('%1', 105)")
                  .arg(made.first()));
  }
  ~StoredViewers() {
    // Two names A and B joined this way give in ('A', 'B'); the outer quotes come from the query
    // text.
    adminExec(QStringLiteral("delete from oxa_metadata.app__viewer where viewer_id in ('%1')").arg(names.join("', '")));
  }
  QStringList names;
};

// The viewer's id follows its name, so a rename has to carry the connection to the table over to
// the new id, first in the grids and then in the database.
TEST_F(VersionControlDlgTest, AViewerRenamedInTheGridKeepsItsTablesUnderItsNewName) {
  const QString viewer = uniqueName(QStringLiteral("TfraGamal"));
  const QString renamed = uniqueName(QStringLiteral("TfraNy"));
  const StoredViewers stored{{viewer}, {renamed}};
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.Pages()->setCurrentIndex(2);
  QTableWidget* grid = dlg.ViewersGrid();
  const int row = int(column(grid, 0).indexOf(viewer));
  ASSERT_GE(row, 0);
  typeIntoCell(grid, row, 0, renamed);
  // Waits until the new name is there and the old one is gone, so that a half-updated grid does
  // not pass.
  ASSERT_TRUE(waitUntil([&] { return column(grid, 0).contains(renamed) && !column(grid, 0).contains(viewer); }, 5000))
      << column(grid, 0).join(u',').toStdString();
  // Read through the current row and not through row, which was found under the old name.
  EXPECT_EQ(grid->item(grid->currentRow(), 0)->text(), renamed) << "the renamed viewer stays the current one";
  EXPECT_EQ(dlg.ViewerTablesGrid()->rowCount(), 1) << "its table goes with it";
  EXPECT_EQ(selectText(
                QStringLiteral("select count(*) from oxa_metadata.app__viewer where viewer_id = '%1'").arg(renamed)),
            QStringLiteral("0"))
      << "nothing stored before Lagre";
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  // Id and name are read together: both must be the new name after saving.
  EXPECT_EQ(selectText(QStringLiteral("select viewer_id || ' ' || viewer_namn from oxa_metadata.app__viewer "
                                      "where viewer_namn = '%1'")
                           .arg(renamed)),
            renamed + u' ' + renamed);
  // string_agg joins all the viewer's tables, so exactly 105 means that none was lost and none was
  // added.
  EXPECT_EQ(selectText(QStringLiteral("select string_agg(tabell_id::text, ',') from oxa_metadata.app__viewer_tabell "
                                      "where viewer_id = '%1'")
                           .arg(renamed)),
            QStringLiteral("105"));
}

// A name another viewer has already is refused, in Norwegian with the name, and the grid shows
// the viewer under its stored name again, with its tables; nothing is stored.
TEST_F(VersionControlDlgTest, ANameAnotherViewerHasIsRefusedAndTheViewerKeepsItsOwn) {
  const QString viewer = uniqueName(QStringLiteral("TfraEin"));
  const QString other = uniqueName(QStringLiteral("TfraAnnan"));
  // Both viewers are stored, but only the first of them, the one to be renamed, has table 105.
  const StoredViewers stored{{viewer, other}};
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.Pages()->setCurrentIndex(2);
  QTableWidget* grid = dlg.ViewersGrid();
  const int row = int(column(grid, 0).indexOf(viewer));
  ASSERT_GE(row, 0);
  m_messages.clear();
  typeIntoCell(grid, row, 0, other);
  // Waits for both the message and the old name, since the refusal is complete only when the grid
  // has been put back.
  ASSERT_TRUE(waitUntil([&] { return !m_messages.isEmpty() && column(grid, 0).contains(viewer); }, 5000))
      << column(grid, 0).join(u',').toStdString();
  ASSERT_EQ(m_messages.size(), 1) << m_messages.join(u'\n').toStdString();
  EXPECT_TRUE(m_messages.first().contains(QStringLiteral("finnes allerede"))) << m_messages.first().toStdString();
  EXPECT_EQ(column(grid, 0).count(other), 1) << "the other viewer alone has the name";
  EXPECT_EQ(grid->item(grid->currentRow(), 0)->text(), viewer) << "the refused viewer stays the current one";
  EXPECT_EQ(dlg.ViewerTablesGrid()->rowCount(), 1) << "with its table";
  // Saving after the refusal must find nothing to store, which the query below confirms.
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  // The left join keeps a viewer without tables and shows it with a dash. Sorted by id, TfraAnnan
  // comes before TfraEin, so the expected text has the form TfraAnnan…:-,TfraEin…:105.
  EXPECT_EQ(selectText(QStringLiteral("select string_agg(viewer_id || ':' || coalesce(t.tabell_id::text, '-'), ',' "
                                      "order by viewer_id) from oxa_metadata.app__viewer v left join "
                                      "oxa_metadata.app__viewer_tabell t using (viewer_id) where viewer_id in "
                                      "('%1', '%2')")
                           .arg(viewer, other)),
            QStringList({other + QStringLiteral(":-"), viewer + QStringLiteral(":105")}).join(u','));
}

// The chooser notes the folder it is asked to start in. Its file is never created, so the refusal
// rests on the folder alone.
TEST_F(VersionControlDlgTest, RegisterPackagesStartsInThePackageFolderThenWhereTheFilesWereChosen) {
  QTemporaryDir elsewhere;
  QStringList starts;
  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.SetFileChooser([&](const QString& start) {
    starts << start;
    return QStringList{elsewhere.filePath(QStringLiteral("OXAAnnanPakke.so"))};
  });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.PackageFolder(), m_control.BplDirectory());
  dlg.Pages()->setCurrentIndex(1);
  QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
  // A file outside the program's folder is refused, with the reason.
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Pakker kan bare registreres fra programmets katalog")))
      << m_messages[0].toStdString();
  QTest::mouseClick(dlg.RegisterPackagesButton(), Qt::LeftButton);
  // The second start is the folder of the file chosen first, although that file was refused.
  EXPECT_EQ(starts, (QStringList{m_control.BplDirectory(), QFileInfo(elsewhere.path()).absoluteFilePath()}));
}

// What the program reads at start-up to choose each table's viewer.
QStringList connectionsOf(int table) {
  // Each row becomes one text of viewer, package and priority, for instance "X OXAFOTOARK1.SO 3".
  // A fresh session is used, so only saved connections are listed.
  auto s = newSession();
  db::Query q(s.get());
  q.setSql(
      QStringLiteral("select viewer_id || ' ' || pakke_id || ' ' || prioritet from oxa_metadata.app__tabell_viewer "
                     "where tabell_id = %1 order by 1")
          .arg(table));
  q.execute();
  QStringList rows;
  for (; !q.eof(); q.next()) rows << q.fieldAsString(0);
  return rows;
}

// Follows one viewer through the window as a user would: connected to a table, given another
// priority, disconnected, and then a second viewer added and deleted. After each save the result
// is read back from the database.
TEST_F(VersionControlDlgTest, TheViewersAndTablesTheAdministratorConnectsAreWhatTheProgramReads) {
  const QString viewer = uniqueName(QStringLiteral("TOXAVPrøve"));
  const QString added = uniqueName(QStringLiteral("TOXAVNy"));
  adminExec(
      QStringLiteral("insert into oxa_metadata.app__viewer (viewer_namn, prioritet) values ('%1', 3)").arg(viewer));
  // The viewer has a package but no table yet, so it has no connection until one is picked in the
  // window.
  adminExec(
      QStringLiteral("insert into oxa_metadata.app__viewer_pakke (viewer_id, pakke_id) values ('%1', 'OXAFOTOARK1.SO')")
          .arg(viewer));
  // Both names are cleared, also the one the window adds later, in case the test stops before it
  // is deleted again.
  struct Cleanup {
    QString viewer, added;
    ~Cleanup() {
      adminExec(
          QStringLiteral("delete from oxa_metadata.app__viewer where viewer_id in ('%1', '%2')").arg(viewer, added));
    }
  } cleanup{viewer, added};
  // The beginning of the viewer's row in connectionsOf. With the priority added it is the whole
  // row, and contains() on the list asks for an exact match.
  const QString mine = viewer + QStringLiteral(" OXAFOTOARK1.SO ");
  ASSERT_FALSE(connectionsOf(105).join(u'|').contains(viewer));

  TVersionControlDlg dlg(nullptr, &m_control);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.Pages()->tabBar(), Qt::LeftButton, {}, dlg.Pages()->tabBar()->tabRect(2).center());
  QTableWidget* viewers = dlg.ViewersGrid();
  const int row = int(column(viewers, 0).indexOf(viewer));
  ASSERT_GE(row, 0);
  // Item views take mouse events on their viewport, and visualItemRect gives its coordinates.
  QTest::mouseClick(viewers->viewport(), Qt::LeftButton, {}, viewers->visualItemRect(viewers->item(row, 0)).center());
  ASSERT_EQ(viewers->currentRow(), row);

  // The viewer's tables: Insert picks the photo cards, and saving stores the connection.
  QTableWidget* tables = dlg.ViewerTablesGrid();
  tables->setFocus();
  QString photoCards;
  // Builds the text of the item to pick from the two columns shown for table 105. If the row is
  // missing the text stays empty, and the ASSERT stops before the dialog is asked.
  for (int r = 0; r < dlg.TablesGrid()->rowCount(); ++r)
    if (dlg.TablesGrid()->item(r, 0)->data(Qt::UserRole).toString() == QStringLiteral("105"))
      photoCards = dlg.TablesGrid()->item(r, 0)->text() + QStringLiteral(" - ") + dlg.TablesGrid()->item(r, 1)->text();
  ASSERT_FALSE(photoCards.isEmpty());
  m_input = photoCards;
  QTest::keyClick(tables, Qt::Key_Insert);
  EXPECT_EQ(m_asked, QStringList{QStringLiteral("Tabell")});
  ASSERT_EQ(tables->rowCount(), 1);
  EXPECT_TRUE(tables->item(0, 0)->text().contains(QStringLiteral("FOTOKORT")))
      << tables->item(0, 0)->text().toStdString();
  EXPECT_TRUE(connectionsOf(105).filter(viewer).isEmpty());  // not before it is saved
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(connectionsOf(105).contains(mine + QStringLiteral("3"))) << connectionsOf(105).join(u'|').toStdString();

  // The priority typed in the grid is the connection's at the next start.
  typeIntoCell(viewers, int(column(viewers, 0).indexOf(viewer)), 1, QStringLiteral("0"));
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  // Priority 0 must be stored as a value of its own. A null would make the joined text null and
  // the row would not match.
  EXPECT_TRUE(connectionsOf(105).contains(mine + QStringLiteral("0"))) << connectionsOf(105).join(u'|').toStdString();

  // Delete on the connection, confirmed, and saved: the table no longer has the viewer.
  viewers->setCurrentCell(int(column(viewers, 0).indexOf(viewer)), 0);
  tables->setFocus();
  tables->setCurrentCell(0, 0);
  QTest::keyClick(tables, Qt::Key_Delete);
  EXPECT_EQ(tables->rowCount(), 0);
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(connectionsOf(105).filter(viewer).isEmpty());

  // A new viewer by its name, then deleted again.
  m_asked.clear();
  m_input = added;
  viewers->setFocus();
  QTest::keyClick(viewers, Qt::Key_Insert);
  EXPECT_EQ(m_asked, QStringList{QStringLiteral("Framvisar")});
  const int addedRow = int(column(viewers, 0).indexOf(added));
  ASSERT_GE(addedRow, 0);
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(selectText(
                QStringLiteral("select viewer_id from oxa_metadata.app__viewer where viewer_namn = '%1'").arg(added)),
            added);
  viewers->setCurrentCell(addedRow, 0);
  QTest::keyClick(viewers, Qt::Key_Delete);
  EXPECT_FALSE(column(viewers, 0).contains(added));
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(selectText(
                QStringLiteral("select count(*) from oxa_metadata.app__viewer where viewer_namn = '%1'").arg(added)),
            QStringLiteral("0"));
  // Nothing has cleared m_messages since the start, so this covers all the steps above.
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  // Rows go only where they can: the versions refuse.
  dlg.Pages()->setCurrentIndex(0);
  dlg.ApplicationGrid()->setFocus();
  QTest::keyClick(dlg.ApplicationGrid(), Qt::Key_Insert);
  EXPECT_EQ(m_messages, QStringList{QStringLiteral("Du kan ikke legge til eller fjerne rader")});
}

// The window cannot work without a version control, and its constructor says so with an exception
// before a window exists. Reaching ADD_FAILURE means that it was constructed anyway.
TEST_F(VersionControlDlgTest, TheWindowNeedsTheVersionControl) {
  try {
    TVersionControlDlg dlg(nullptr, nullptr);
    ADD_FAILURE() << "made";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Versjonskontroll initialisert med feil constructor")));
  }
}

}  // namespace
