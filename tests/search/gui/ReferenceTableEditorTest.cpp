// The reference-table editor on the subject words of the photo collection: rows edited (in the
// grid and on the "Redigere" page), inserted and deleted in the window's transaction, saved and
// undone, closing with unsaved changes, and duplicates merged into one row; and the object
// selector that picks rows in it.
#include "EditorsFixture.h"

#include "OXA_MetaData.h"
#include "OXA_MetaData_ExpressGrid.h"
#include "OXA_ObjectListClasses.h"
#include "db/AccessTexts.h"
#include "widgets/DataInspector.h"

#include <QtCore/QLocale>
#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeView>

using namespace oxa;
using oxa::test::EditorsTest;
using oxa::test::adminExec;

namespace {

class ReferenceTableEditorTest : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    words = table("EMNEORD", "FOTO");
    ASSERT_NE(words, nullptr);
    prefix = test::uniqueName(QStringLiteral("Ord"));
  }
  void TearDown() override {
    EditorsTest::TearDown();
    adminExec(QStringLiteral("delete from foto.fotokort_emneord where emneord_id in "
                             "(select emneord_id from foto.emneord where emneord like '%1%')")
                  .arg(prefix));
    adminExec(QStringLiteral("delete from foto.emneord where emneord like '%1%'").arg(prefix));
  }

  // Subject words of this test, committed; answers their keys in order.
  QStringList addWords(const QStringList& suffixes) {
    QStringList keys;
    for (const QString& suffix : suffixes) {
      adminExec(QStringLiteral("insert into foto.emneord (emneord) values ('%1_%2')").arg(prefix, suffix));
      keys << committed(
          QStringLiteral("select emneord_id from foto.emneord where emneord = '%1_%2'").arg(prefix, suffix));
    }
    return keys;
  }
  QString word(const char* suffix) const { return prefix + u'_' + QString::fromLatin1(suffix); }
  QStringList committedWords() {
    return committed(
        QStringLiteral("select emneord from foto.emneord where emneord like '%1%' order by emneord").arg(prefix));
  }

  // The editor as the program opens a reference table.
  TfrmReferanseTabellRedigering* openWords() {
    controller->BrowseTable(std::make_shared<TOxaBrowseTableArguments>(words, nullptr));
    auto* editor = topLevel<TfrmReferanseTabellRedigering>();
    EXPECT_NE(editor, nullptr) << messages.join(u'\n').toStdString();
    if (editor) editor->resize(1000, 1400);
    return editor;
  }

  // The record of the word; -1 when the editor does not show it.
  static int recordOf(TfrmReferanseTabellRedigering* editor, const QString& text) {
    db::DataSet* ds = editor->DataSet();
    ds->fetchAll();
    const int field = ds->fieldByName(QStringLiteral("EMNEORD")).index();
    for (int r = 0; r < ds->recordCount(); ++r)
      if (ds->textAt(r, field) == text) return r;
    return -1;
  }

  // Clicks the record's row in the grid, with Ctrl to add it to the marked rows.
  static void clickRecord(QWidget* window, int record, bool ctrl) {
    auto* grid = window->findChild<widgets::DataGrid*>(QStringLiteral("grid1"));
    ASSERT_NE(grid, nullptr);
    QTreeView* view = grid->view();
    const QModelIndex index = view->model()->index(record, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                      view->visualRect(index).center());
  }

  // Types the text into the word's cell of the focused record and leaves the cell.
  static void typeWord(TfrmReferanseTabellRedigering* editor, int record, const QString& text) {
    auto* grid = editor->findChild<widgets::DataGrid*>(QStringLiteral("grid1"));
    QTreeView* view = grid->view();
    const QModelIndex index = view->model()->index(record, grid->findColumnByField(QStringLiteral("EMNEORD")));
    view->setCurrentIndex(index);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F2);
    // The open cell editor; closed ones may wait for their deletion.
    QLineEdit* cell = nullptr;
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible()) cell = edit;
    ASSERT_NE(cell, nullptr) << "the cell opens for typing";
    cell->selectAll();
    QTest::keyClicks(cell, text);
    QTest::keyClick(cell, Qt::Key_Return);
    // The cell's text is taken when the key has been handled.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static bool canSave(QObject* editor) { return part<QAction>(editor, "acLagre")->isEnabled(); }

  // The window shown and active, so that its keys reach it.
  static void activate(QWidget* editor) {
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  }

  // Clicks the tab of the "Redigere" page; answers the page's inspector.
  static widgets::DataInspector* clickEditPage(QWidget* editor) {
    auto* pages = part<QTabWidget>(editor, "PageControl1");
    const int page = pages->indexOf(part<QWidget>(editor, "tshRedigere"));
    EXPECT_EQ(pages->tabText(page), QStringLiteral("Redigere"));
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
    EXPECT_EQ(pages->currentIndex(), page);
    return part<widgets::DataInspector>(editor, "dataInspector1");
  }

  // Clicks the value of the field on the "Redigere" page and types the text over what it holds
  // (an empty text empties it); answers the open editor, which keeps the focus.
  static QLineEdit* typeIntoPage(widgets::DataInspector* inspector, const char* field, const QString& text) {
    QTreeView* view = inspector->view();
    const QModelIndex index = view->model()->index(inspector->rowOfField(QString::fromLatin1(field)), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QLineEdit* cell = nullptr;
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>())
      if (edit->isVisible()) cell = edit;
    EXPECT_NE(cell, nullptr) << "the value opens for typing";
    if (!cell) return nullptr;
    cell->selectAll();
    if (text.isEmpty()) QTest::keyClick(cell, Qt::Key_Backspace);
    else QTest::keyClicks(cell, text);
    return cell;
  }

  static QString pageText(widgets::DataInspector* inspector, const char* field) {
    return inspector->text(inspector->rowOfField(QString::fromLatin1(field)));
  }

  TOxaMetaData_Table* words = nullptr;
  QString prefix;
};

TEST_F(ReferenceTableEditorTest, RowsAreEditedInsertedAndDeletedUntilSavedOrUndone) {
  addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Emneord"));
  EXPECT_EQ(editor->KeyFieldName(), QStringLiteral("EMNEORD_ID"));
  EXPECT_FALSE(canSave(editor));
  const int a = recordOf(editor, word("a"));
  ASSERT_GE(a, 0);
  EXPECT_TRUE(editor->DataSet()->readOnly()) << "read-only until editing is allowed";

  click(editor, "btnTillatRedigering");
  typeWord(editor, a, word("a2"));
  EXPECT_TRUE(canSave(editor));
  EXPECT_EQ(committedWords(), QStringList({word("a"), word("b")})) << "not saved yet";
  trigger(editor, "acLagre");
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b")}));
  EXPECT_FALSE(canSave(editor));

  // A new row, undone.
  trigger(editor, "acNyRad");
  ASSERT_EQ(editor->DataSet()->state(), db::DataSetState::Insert);
  typeWord(editor, editor->DataSet()->recNo(), word("c"));
  EXPECT_EQ(editor->DataSet()->state(), db::DataSetState::Browse);
  EXPECT_GE(recordOf(editor, word("c")), 0);
  EXPECT_TRUE(canSave(editor));
  trigger(editor, "acAngre");
  EXPECT_LT(recordOf(editor, word("c")), 0);
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b")}));

  // A new row, saved.
  trigger(editor, "acNyRad");
  typeWord(editor, editor->DataSet()->recNo(), word("d"));
  trigger(editor, "acLagre");
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b"), word("d")}));

  // A row deleted, after the question.
  clickRecord(editor, recordOf(editor, word("b")), false);
  pressNext(QMessageBox::Ok);
  part<widgets::DataNavigator>(editor, "DBNavigator2")->button(widgets::DataNavigator::Delete)->click();
  EXPECT_LT(recordOf(editor, word("b")), 0);
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b"), word("d")}));
  trigger(editor, "acLagre");
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("d")}));

  // An edit undone shows the saved text again.
  typeWord(editor, recordOf(editor, word("a2")), word("a3"));
  trigger(editor, "acAngre");
  EXPECT_GE(recordOf(editor, word("a2")), 0);
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("d")}));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Slette posten?")})
      << "the question before the deletion, nothing else";
  screenshot(editor, QStringLiteral("reference_table_editor.png"));
}

TEST_F(ReferenceTableEditorTest, ARefusedWriteIsShownAndNothingIsSaved) {
  addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  click(editor, "btnTillatRedigering");
  // The words are unique: the second cannot take the first's text.
  typeWord(editor, recordOf(editor, word("b")), word("a"));
  ASSERT_EQ(messages.size(), 1);
  trigger(editor, "acAngre");
  EXPECT_EQ(committedWords(), QStringList({word("a"), word("b")}));
  EXPECT_GE(recordOf(editor, word("b")), 0) << "the window works on";
}

// The "Redigere" page shows the grid's current row field by field; what is typed there is saved
// with Ctrl+S as the grid's changes are, and shows in the grid.
TEST_F(ReferenceTableEditorTest, TheEditPageEditsTheGridsCurrentRow) {
  addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  activate(editor);
  widgets::DataInspector* page = clickEditPage(editor);
  ASSERT_NE(page, nullptr);
  auto* grid = part<widgets::DataGrid>(editor, "grid1");
  const int wordRow = page->rowOfField(QStringLiteral("EMNEORD"));
  ASSERT_GE(wordRow, 0);
  EXPECT_EQ(page->caption(wordRow), QStringLiteral("Emneord")) << "the label of the metadata";

  clickRecord(editor, recordOf(editor, word("a")), false);
  EXPECT_EQ(pageText(page, "EMNEORD"), word("a"));
  EXPECT_FALSE(page->rowEditable(wordRow)) << "read-only until editing is allowed";

  click(editor, "btnTillatRedigering");
  EXPECT_TRUE(page->rowEditable(wordRow));
  QLineEdit* cell = typeIntoPage(page, "EMNEORD", word("a2"));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(canSave(editor)) << "typing started the change";
  EXPECT_EQ(committedWords(), QStringList({word("a"), word("b")}));
  QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b")}));
  EXPECT_FALSE(canSave(editor));
  const int a = recordOf(editor, word("a2"));
  ASSERT_GE(a, 0);
  EXPECT_EQ(grid->cellText(grid->findColumnByField(QStringLiteral("EMNEORD")), a), word("a2"));
  EXPECT_EQ(pageText(page, "EMNEORD"), word("a2"));

  // Another row in the grid shows on the page.
  clickRecord(editor, recordOf(editor, word("b")), false);
  EXPECT_EQ(pageText(page, "EMNEORD"), word("b"));
  // And a change in the grid's cell shows there too.
  typeWord(editor, recordOf(editor, word("b")), word("b2"));
  EXPECT_EQ(pageText(page, "EMNEORD"), word("b2"));
  trigger(editor, "acAngre");
  clickRecord(editor, recordOf(editor, word("b")), false);
  EXPECT_EQ(pageText(page, "EMNEORD"), word("b")) << "undone";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  screenshot(editor, QStringLiteral("reference_table_editor_edit_page.png"));
}

// A value refused on the "Redigere" page is told in Norwegian, Ctrl+S saves nothing, and the page
// keeps what was typed until it is mended or undone.
TEST_F(ReferenceTableEditorTest, AValueRefusedOnTheEditPageIsToldAndNothingIsSaved) {
  addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  activate(editor);
  click(editor, "btnTillatRedigering");
  widgets::DataInspector* page = clickEditPage(editor);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* name;
    QString typed;
    QString message;  // how the message begins
  };
  const Case cases[] = {
      {"too long for the column", QString(61, u'x'),
       QStringLiteral("Verdien i feltet Emneord er for lang: feltet har plass til 60 tegn.")},
      {"another row's word", word("a"),
       QStringLiteral("Verdien «%1» i feltet Emneord finnes allerede i en annen post.").arg(word("a"))},
      {"empty", QString(), QStringLiteral("Feltet Emneord må ha en verdi")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    clickRecord(editor, recordOf(editor, word("b")), false);
    QLineEdit* cell = typeIntoPage(page, "EMNEORD", c.typed);
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
    EXPECT_EQ(committedWords(), QStringList({word("a"), word("b")})) << "nothing saved";
    EXPECT_EQ(pageText(page, "EMNEORD"), c.typed) << "what was typed stays";
    EXPECT_TRUE(canSave(editor)) << "the change is still pending, not reported saved";

    // The page works on: the change is undone, and the row shows what the server holds. (The undo
    // reads the table again, where other users' words may have come meanwhile: the row is picked
    // again.)
    part<QToolButton>(editor, "btnAngre")->click();
    clickRecord(editor, recordOf(editor, word("b")), false);
    EXPECT_EQ(pageText(page, "EMNEORD"), word("b"));
    EXPECT_FALSE(canSave(editor));
  }
  // A good value after the refusals is saved.
  clickRecord(editor, recordOf(editor, word("b")), false);
  QLineEdit* cell = typeIntoPage(page, "EMNEORD", word("b3"));
  ASSERT_NE(cell, nullptr);
  messages.clear();
  QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(committedWords(), QStringList({word("a"), word("b3")}));
}

TEST_F(ReferenceTableEditorTest, ClosingWithUnsavedChangesAsks) {
  addWords({QStringLiteral("a")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  QPointer<TfrmReferanseTabellRedigering> alive(editor);
  click(editor, "btnTillatRedigering");
  typeWord(editor, recordOf(editor, word("a")), word("x"));

  // Cancel keeps the window and the change.
  pressNext(QMessageBox::Cancel);
  editor->close();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(messages, QStringList{QStringLiteral("Lagre endringer?")});
  EXPECT_GE(recordOf(editor, word("x")), 0);
  EXPECT_TRUE(canSave(editor));

  // No undoes it and closes.
  pressNext(QMessageBox::No);
  editor->close();
  EXPECT_TRUE(test::waitUntil([&] { return !alive; }));
  EXPECT_EQ(committedWords(), QStringList{word("a")});

  // Yes saves and closes.
  editor = openWords();
  alive = editor;
  click(editor, "btnTillatRedigering");
  typeWord(editor, recordOf(editor, word("a")), word("y"));
  pressNext(QMessageBox::Yes);
  editor->close();
  EXPECT_TRUE(test::waitUntil([&] { return !alive; }));
  EXPECT_EQ(committedWords(), QStringList{word("y")});
}

TEST_F(ReferenceTableEditorTest, MarkedRowsMergeIntoTheDestinationWhichIsLeftOutOfTheMerge) {
  const QStringList keys = addWords(
      {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  // Photos 1 to 3 carry words 1 to 3; photo 1 carries the destination already.
  adminExec(QStringLiteral(
                "insert into foto.fotokort_emneord (fotokort_id, emneord_id) values (1, %1), (2, %2), (3, %3), (1, %4)")
                .arg(keys[0], keys[1], keys[2], keys[3]));
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(part<QTabWidget>(editor, "PageControl1")->isTabVisible(1)) << "the table is flagged for merging";

  // Without a destination the merge refuses.
  click(editor, "btnSlaaSammen");
  EXPECT_EQ(messages, QStringList{QStringLiteral("Du må først velge destinasjon!")});
  messages.clear();

  clickRecord(editor, recordOf(editor, word("4")), false);
  click(editor, "btnDestinasjon");
  EXPECT_EQ(editor->Destination().toString(), keys[3]);
  EXPECT_EQ(part<QLineEdit>(editor, "txtDestinasjon")->text(),
            keys[3] + QStringLiteral(" | ") + keys[3] + QStringLiteral(" | ") + word("4"));
  screenshot(editor, QStringLiteral("reference_table_editor_merge.png"));

  // The three words and the destination itself marked.
  for (const char* w : {"1", "2", "3"}) clickRecord(editor, recordOf(editor, word(w)), true);
  pressNext(QMessageBox::Yes);
  click(editor, "btnSlaaSammen");
  EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();  // the question only
  EXPECT_LT(recordOf(editor, word("1")), 0);
  EXPECT_GE(recordOf(editor, word("4")), 0);
  EXPECT_EQ(editor->Destination().toString(), keys[3]) << "the destination stays chosen";
  EXPECT_EQ(committedWords().size(), 4) << "the merge waits for Lagre";
  EXPECT_TRUE(canSave(editor));

  trigger(editor, "acLagre");
  EXPECT_EQ(committedWords(), QStringList{word("4")});
  EXPECT_EQ(committed(QStringLiteral("select fotokort_id from foto.fotokort_emneord where emneord_id = %1 order by 1")
                          .arg(keys[3])),
            QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(ReferenceTableEditorTest, CountingTellsTheRowsOfTheTable) {
  // The techniques, which no test changes.
  words = table("TEKNIKK", "FOTO");
  ASSERT_NE(words, nullptr);
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  const QString count = committed(QStringLiteral("select count(*) from foto.teknikk")).value(0);
  click(editor, "btnAntall");
  EXPECT_EQ(messages, QStringList{QStringLiteral("Antall rader i tabellen: ") + count});
}

TEST_F(ReferenceTableEditorTest, SearchingNarrowsTheRowsAndLeavesOnlyStoppUsableMeanwhile) {
  addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  auto* form = part<widgets::PropertyGrid>(editor, "searchInspector");
  widgets::PropertyGridRow* wordRow = nullptr;
  for (widgets::PropertyGridRow* row : form->rows())
    if (OXA_InspectorRowHasNodeField(row) &&
        OXA_GetInspectorRowNodeField(row)->GetField()->NAVN() == QLatin1String("EMNEORD"))
      wordRow = row;
  ASSERT_NE(wordRow, nullptr);
  wordRow->setText(prefix + QStringLiteral("%"));
  trigger(editor, "acUtfoerSoek");
  EXPECT_TRUE(editor->IsSearching());
  EXPECT_TRUE(part<QAction>(editor, "acStopp")->isEnabled());
  EXPECT_FALSE(part<widgets::DataGrid>(editor, "grid1")->isEnabled()) << "only Stopp is usable meanwhile";
  ASSERT_TRUE(test::waitUntil([&] { return !editor->IsSearching(); }, 20000));
  EXPECT_FALSE(part<QAction>(editor, "acStopp")->isEnabled());
  EXPECT_TRUE(part<widgets::DataGrid>(editor, "grid1")->isEnabled());
  editor->DataSet()->fetchAll();
  EXPECT_EQ(editor->DataSet()->recordCount(), 2);
  EXPECT_GE(recordOf(editor, word("b")), 0);

  trigger(editor, "acBlankSoek");
  EXPECT_EQ(wordRow->text(), QString());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}


// ---- Other users, and a session the server ends ----------------------------------------------------------

// Another user's lock or change stops the edit with the program's message box, in Norwegian under a
// locale that names no language, with OK alone (nothing waits that could be tried again); the
// window holds nothing of the row afterwards, so the other user goes on with it at once.
TEST_F(ReferenceTableEditorTest, AnotherUsersLockOrChangeIsToldAndLeavesTheRowFree) {
  const QStringList keys = addWords({QStringLiteral("a"), QStringLiteral("b")});
  db::setAccessTextLanguage(db::textLanguageFor(QLocale::c()));
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  click(editor, "btnTillatRedigering");
  struct Case {
    const char* name;
    QString otherUser;  // run by the other user before the edit
    bool commitOther;
    QString message;
    QString shownAfter;  // the word the window shows for the row afterwards
  };
  const Case cases[] = {
      {"locked", QStringLiteral("select * from foto.emneord where emneord_id = %1 for update").arg(keys[0]), false,
       QStringLiteral("Posten er låst av en annen bruker"), word("a")},
      {"changed",
       QStringLiteral("update foto.emneord set emneord = '%2' where emneord_id = %1").arg(keys[0], word("other")), true,
       QStringLiteral("Posten er endret av en annen bruker"), word("other")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = test::newSession();
    db::Query q(other.get());
    q.setSql(c.otherUser);
    q.execute();
    if (c.commitOther) other->commit();
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    answers.push_back([&](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      ASSERT_NE(box, nullptr) << "a message box was expected";
      text = box->text();
      buttons = box->standardButtons();
      icon = box->icon();
      box->button(QMessageBox::Ok)->click();
    });
    const int record = recordOf(editor, word("a"));
    ASSERT_GE(record, 0);
    typeWord(editor, record, word("mine"));
    EXPECT_EQ(text, c.message);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_NE(icon, QMessageBox::NoIcon);
    EXPECT_EQ(editor->DataSet()->state(), db::DataSetState::Browse);
    EXPECT_FALSE(canSave(editor)) << "nothing of the row is pending in the window";
    EXPECT_FALSE(editor->DataSet()->session()->transactionBlockOpen());
    EXPECT_GE(recordOf(editor, c.shownAfter), 0);
    // The other user takes the row again at once (NOWAIT fails while another holds it).
    other->rollback();
    q.setSql(QStringLiteral("select * from foto.emneord where emneord_id = %1 for update nowait").arg(keys[0]));
    EXPECT_NO_THROW(q.execute());
    other->rollback();
  }
  db::setAccessTextLanguage(db::TextLanguage::English);
  EXPECT_EQ(committedWords(), QStringList({word("b"), word("other")}));
}

// The server ends the window's session with a change typed in but not saved. The user is asked to
// log on again; then the grid shows what the server holds, nothing is offered for saving, and the
// message names the row whose change was lost. The window works on.
TEST_F(ReferenceTableEditorTest, AChangeLostWithTheSessionIsNamedAndTheServersRowShown) {
  const QStringList keys = addWords({QStringLiteral("a"), QStringLiteral("b")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  click(editor, "btnTillatRedigering");
  typeWord(editor, recordOf(editor, word("a")), word("lost"));
  ASSERT_TRUE(canSave(editor));
  ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(test::terminateBackend(editor->DataSet()->session()->sessionId()));

  pressNext(QMessageBox::Yes);  // log on again
  trigger(editor, "acLagre");
  ASSERT_TRUE(test::waitUntil([&] { return messages.size() >= 2; })) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Vil du logge på igjen?"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[1].contains(keys[0] + QStringLiteral(" (") + word("lost") + u')')) << messages[1].toStdString();
  EXPECT_TRUE(messages[1].contains(QStringLiteral("gikk tapt"))) << messages[1].toStdString();
  EXPECT_GE(recordOf(editor, word("a")), 0) << "the server's value";
  EXPECT_LT(recordOf(editor, word("lost")), 0);
  EXPECT_FALSE(canSave(editor));
  EXPECT_EQ(committedWords(), QStringList({word("a"), word("b")}));

  typeWord(editor, recordOf(editor, word("a")), word("a2"));
  ASSERT_TRUE(canSave(editor));
  trigger(editor, "acLagre");
  EXPECT_EQ(committedWords(), QStringList({word("a2"), word("b")}));
  EXPECT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
}


TEST_F(ReferenceTableEditorTest, MarkedRowsLeaveAsObjectsOfTheTableWhenDragged) {
  const QStringList keys = addWords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  TfrmReferanseTabellRedigering* editor = openWords();
  ASSERT_NE(editor, nullptr);
  editor->show();
  TOxaMetaData_Table* from = nullptr;
  QStringList carried;
  bool ourData = false;
  int drags = 0;
  TfrmReferanseTabellRedigering::SetDragRunner([&](QWidget*, QMimeData* data) {
    ++drags;
    ourData = OxaIsOwnTableObjectsDragData(data);
    if (auto* object = dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current())) {
      from = object->GetSourceTable();
      carried = *object->GetObjectIDs();
    }
  });
  clickRecord(editor, recordOf(editor, word("1")), false);
  clickRecord(editor, recordOf(editor, word("3")), true);
  // The button goes down on a marked row, and the mouse moves with it held.
  QTreeView* view = editor->findChild<widgets::DataGrid*>(QStringLiteral("grid1"))->view();
  const QPoint start = view->visualRect(view->model()->index(recordOf(editor, word("3")), 0)).center();
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  for (int step = 1; step <= 3; ++step) {
    const QPoint p = start + QPoint(step * QApplication::startDragDistance(), 0);
    QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  }
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  TfrmReferanseTabellRedigering::SetDragRunner(nullptr);

  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(ourData) << "the data other windows take table objects by";
  EXPECT_EQ(from, words);
  carried.sort();
  EXPECT_EQ(carried, (QStringList{keys[0], keys[2]})) << "the marked rows, both still marked";
}

// ---- The object selector -------------------------------------------------------------------------------

TEST_F(ReferenceTableEditorTest, TheSelectorAnswersTheMarkedKeysAndAddsEachRunToTheEarlierOnes) {
  const QStringList keys = addWords({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  auto selector = CreateObjectSelector(words, nullptr);
  ASSERT_EQ(selector->GetTable(), words);
  EXPECT_EQ(selector->GetDBServices(), controller->GetDBServices()) << "the current controller's services";
  EXPECT_TRUE(selector->GetMultiSelect());

  // Picks the words in the dialog, then presses the button.
  auto pick = [&](QStringList picked, const char* button) {
    answers.push_back([=](QDialog& d) {
      d.resize(1000, 1200);
      d.show();
      auto* form = d.findChild<TfrmReferanseTabellRedigering*>();
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(form->IsPicking());
      EXPECT_TRUE(part<QWidget>(form, "pnlBottom")->isVisible());
      bool first = true;
      for (const QString& w : picked) {
        clickRecord(form, recordOf(form, w), !first);
        first = false;
      }
      click(form, button);
    });
  };

  pick({word("1"), word("2"), word("3")}, "btnOK");
  ASSERT_TRUE(selector->Execute());
  ASSERT_NE(selector->GetSelectedIDs(), nullptr);
  const QStringList first = *selector->GetSelectedIDs();
  QStringList picked = first;
  picked.sort();
  EXPECT_EQ(picked, keys);

  // A second round adds its key after those of the first, a key picked before included.
  pick({word("2")}, "btnOK");
  ASSERT_TRUE(selector->Execute());
  EXPECT_EQ(*selector->GetSelectedIDs(), first + QStringList{keys[1]}) << "a second run appends";

  pick({word("3")}, "btnAvbryt");
  EXPECT_FALSE(selector->Execute());
  EXPECT_EQ(*selector->GetSelectedIDs(), first + QStringList{keys[1]}) << "a cancelled run leaves the list";

  std::unique_ptr<QStringList> extracted = selector->ExtractSelectedIDs();
  ASSERT_NE(extracted, nullptr);
  EXPECT_EQ(selector->GetSelectedIDs(), nullptr);
  pick({word("1")}, "btnOK");
  EXPECT_THROW(selector->Execute(), Exception);
  EXPECT_TRUE(answers.empty());
}

TEST_F(ReferenceTableEditorTest, AReadOnlySelectorOffersNoEditingAndOneObjectAtATime) {
  addWords({QStringLiteral("1"), QStringLiteral("2")});
  auto selector = CreateObjectSelector(words, controller->GetDBServices()->CloneConnection());
  selector->SetReadOnly(true);
  selector->SetMultiSelect(false);
  answers.push_back([&](QDialog& d) {
    d.resize(1000, 1200);
    d.show();
    auto* form = d.findChild<TfrmReferanseTabellRedigering*>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(part<QToolButton>(form, "btnTillatRedigering")->isEnabled());
    clickRecord(form, recordOf(form, word("1")), false);
    clickRecord(form, recordOf(form, word("2")), true);
    // A double click confirms.
    auto* view = form->findChild<widgets::DataGrid*>(QStringLiteral("grid1"))->view();
    const QModelIndex index = view->model()->index(recordOf(form, word("2")), 0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
  });
  ASSERT_TRUE(selector->Execute());
  EXPECT_EQ(*selector->GetSelectedIDs(),
            committed(QStringLiteral("select emneord_id from foto.emneord where emneord = '%1'").arg(word("2"))));
}

TEST_F(ReferenceTableEditorTest, OneObjectToPickIsMarkedAsARowWhileBrowsingAndAsACellWhileEditing) {
  addWords({QStringLiteral("1"), QStringLiteral("2")});
  auto selector = CreateObjectSelector(words, controller->GetDBServices()->CloneConnection());
  selector->SetMultiSelect(false);
  struct Marked {
    int browsing = 0, editing = 0, columns = 0;
  } marked;
  answers.push_back([&](QDialog& d) {
    d.resize(1000, 1200);
    d.show();
    auto* form = d.findChild<TfrmReferanseTabellRedigering*>();
    ASSERT_NE(form, nullptr);
    QTreeView* view = form->findChild<widgets::DataGrid*>(QStringLiteral("grid1"))->view();
    marked.columns = view->model()->columnCount();
    clickRecord(form, recordOf(form, word("1")), false);
    marked.browsing = int(view->selectionModel()->selectedIndexes().size());
    auto* allow = part<QToolButton>(form, "btnTillatRedigering");
    ASSERT_TRUE(allow->isEnabled());
    QTest::mouseClick(allow, Qt::LeftButton);
    ASSERT_TRUE(allow->isChecked());
    clickRecord(form, recordOf(form, word("2")), false);
    marked.editing = int(view->selectionModel()->selectedIndexes().size());
    screenshot(&d, QStringLiteral("reference_table_pick_one_editing.png"));
    click(form, "btnOK");
  });
  ASSERT_TRUE(selector->Execute());
  EXPECT_GT(marked.columns, 1);
  EXPECT_EQ(marked.browsing, marked.columns) << "the whole row";
  EXPECT_EQ(marked.editing, 1) << "the cell only";
  EXPECT_EQ(*selector->GetSelectedIDs(),
            committed(QStringLiteral("select emneord_id from foto.emneord where emneord = '%1'").arg(word("2"))));
}

}  // namespace
