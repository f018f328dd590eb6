// The translation viewer on the demo database as an administrator uses it: a string and its
// translations edited, saved, discarded and browsed; strings made and deleted; and what a user
// without the right and a lost connection leave behind. Another user's lock and change of a string
// are among the cases every viewer package meets (ViewerLostConnectionTest.cpp).
#include "SystemViewersTestSupport.h"

#include "OXAF_NewStringDialog.h"
#include "OXAV_FrameOXATranslationViewer.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

using namespace oxa;
using namespace oxa::test;

namespace {

// Each test gets three strings of its own, with a Norwegian and an English translation apiece. The
// session is chosen by the test when it calls open(), since what a user may do depends on who is
// logged on. The stored helpers show what is committed, the grid what the viewer holds.
class TranslationViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids of this run all begin with this text, including those typed in the new-string
    // dialog, so one pattern finds them in TearDown.
    prefix = uniqueName(QStringLiteral("TEST")).toUpper();
    for (int i = 0; i < 3; ++i) {
      adminExec(QStringLiteral("insert into oxa_translation.strings (id, default_lang_code, category, owner, creator) "
                               "values ('%1', 'NOR', 'Meny', 'TEST', 'ADMINISTRATOR')")
                    .arg(id(i)));
      // The first arg fills %1 in both rows and the second fills %2: string 0 reads "Tekst 0" in
      // Norwegian and "Text 0" in English.
      adminExec(QStringLiteral("insert into oxa_translation.translations (id, lang_code, string, creator) values "
                               "('%1', 'NOR', 'Tekst %2', 'ADMINISTRATOR'), ('%1', 'ENG', 'Text %2', 'ADMINISTRATOR')")
                    .arg(id(i))
                    .arg(i));
    }
    answers.install();
  }
  void TearDown() override {
    // Taken away before the window closes, unlike a plain answer list would need: a test's hook
    // may hold references to variables of the test body, and those are gone by now.
    SetDialogResponder({});
    host.reset();
    demo.reset();
    // Strings a test created and saved are caught too, as their ids start with the same prefix.
    // QString::arg leaves the doubled percent sign alone, and LIKE reads it as it would a single
    // one.
    adminExec(QStringLiteral("delete from oxa_translation.strings where id like '%1%%'").arg(prefix));
  }
  QString id(int i) const { return prefix + QStringLiteral("_%1").arg(i); }
  // Takes over the session and builds the demo on it, then the host on the demo, in that order
  // because the host uses the demo. The viewer pointer is borrowed from the host and must not be
  // used after host.reset().
  void open(std::unique_ptr<db::Session> session, const QStringList& keys) {
    demo = std::make_unique<ViewerDemo>(std::move(session), kSystemApplication);
    host = showHost(TOxaObjectViewerFrame::FrameClass<TOXATranslationViewer>(QStringLiteral("TOXATranslationViewer")),
                    *demo, kStringsTable, keys);
    viewer = static_cast<TOXATranslationViewer*>(host->viewer());
  }
  // Comes back empty when there is no such translation, which the tests use as proof that nothing
  // was committed. The id goes into the SQL text, so this is for ids without an apostrophe.
  QString storedTranslation(const QString& string, const QString& lang) {
    return stored(QStringLiteral("select string from oxa_translation.translations where id = '%1' and lang_code = '%2'")
                      .arg(string, lang));
  }
  int storedCount(const QString& sql) { return stored(sql).toInt(); }
  // How many strings of the id the database holds, the id bound.
  static int storedStrings(const QString& stringId) {
    auto other = newSession();
    db::Query q(other.get());
    q.setSql(QStringLiteral("select count(*) from oxa_translation.strings where id = :id"));
    q.declareVariable(QStringLiteral("id"), db::DataType::Text);
    q.setVariable(QStringLiteral("id"), stringId);
    q.execute();
    return int(q.fieldAsInteger(0));
  }
  QTreeView* grid() const { return child<widgets::DataGrid>(viewer, "gridTranslations")->view(); }
  // The grid row of the translation in a language.
  int rowOf(const QString& lang) const {
    db::DataSet* t = viewer->Translations;
    for (int r = 0; r < t->recordCount(); ++r)
      if (t->textAt(r, t->fieldByName(QStringLiteral("LANG_CODE")).index()) == lang) return r;
    return -1;
  }
  // Types into a cell of the grid as a person does: F2, the text, Enter.
  void typeIntoCell(int row, int column, const QString& text) {
    QTreeView* view = grid();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, column));
    QTest::keyClick(view, Qt::Key_F2);
    // The editor F2 opens takes the focus. If the focus is still on the view, no editor came, and
    // typing on would go to the grid itself.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, view) << "no editor opened";
    // The language is chosen from a list, so a text that is not offered is a failure and not
    // something to type in.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int item = combo->findText(text);
      ASSERT_GE(item, 0) << text.toStdString() << " not offered";
      combo->setCurrentIndex(item);
    } else {
      // Selected first so that the keys replace the old text instead of being added to it.
      if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
      QTest::keyClicks(editor, text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the editor's value when it closes the editor, a moment after Enter.
    db::Field& field = viewer->Translations->fieldByName(column == 0 ? QStringLiteral("STRING")
                                                                     : QStringLiteral("LANG_CODE"));
    EXPECT_TRUE(waitUntil([&] { return field.asString() == text; }, 5000)) << text.toStdString();
  }
  // Whether "Lagre" comes to offer itself (or not) as the viewer follows the last change.
  bool pending(bool is = true) { return settlesEnabled(viewer->ActionLagre(), is); }
  // A tool-bar button pressed, as it stands after the last change.
  void act(QAction* action) {
    // The action's state follows the data a moment late, and triggering a disabled QAction does
    // nothing, so it is awaited before it is triggered.
    ASSERT_TRUE(settlesEnabled(action)) << action->text().toStdString();
    action->trigger();
  }

  QString prefix;
  DialogAnswers answers;
  std::unique_ptr<ViewerDemo> demo;
  std::unique_ptr<ViewerHost> host;
  TOXATranslationViewer* viewer = nullptr;
};

TEST_F(TranslationViewerTest, AStringAndItsTranslationsAreEditedSavedDiscardedAndBrowsed) {
  open(administratorSession(), {id(0), id(1), id(2)});
  EXPECT_EQ(child<QLineEdit>(viewer, "edtID")->text(), id(0));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtDefaultLangCode")->text(), QStringLiteral("NOR"));
  EXPECT_EQ(viewer->Translations->recordCount(), 2);
  // The tool bar settles through queued work, so its state is read after that has run.
  ASSERT_TRUE(waitForQueued());
  EXPECT_TRUE(viewer->ActionNy()->isEnabled());
  EXPECT_FALSE(viewer->ActionLagre()->isEnabled());
  EXPECT_FALSE(viewer->ActionAngre()->isEnabled());

  // The default language and a translation changed, then saved with Ctrl+S.
  typeOver(child<QLineEdit>(viewer, "edtDefaultLangCode"), QStringLiteral("ENG"));
  // The string's own field and a row of its translations are changed together, so one save has to
  // write both.
  typeIntoCell(rowOf(QStringLiteral("ENG")), 0, QStringLiteral("Changed text"));
  EXPECT_TRUE(pending());
  EXPECT_FALSE(viewer->ActionNy()->isEnabled()) << "Ny waits while changes are pending";
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("ENG")), QStringLiteral("Text 0")) << "nothing saved before Lagre";
  // Moves the focus out of the grid before the shortcut, so the save is asked for from the
  // viewer's own field.
  child<QLineEdit>(viewer, "edtDefaultLangCode")->setFocus();
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(QStringLiteral("select default_lang_code from oxa_translation.strings where id = '%1'").arg(id(0))),
            QStringLiteral("ENG"));
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("ENG")), QStringLiteral("Changed text"));
  // Saved means three things here: the values are stored, Lagre is disabled again and no
  // transaction is left open.
  EXPECT_TRUE(pending(false));
  EXPECT_FALSE(demo->session->inTransaction());

  // A new translation from the navigator: posted, it has its own row id at once and waits for
  // Lagre; Angre drops it.
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Insert),
                    Qt::LeftButton);
  // The data set's record number serves as the grid row of the line just inserted.
  const int fresh = viewer->Translations->recNo();
  typeIntoCell(fresh, 0, QStringLiteral("Text på svensk"));
  typeIntoCell(viewer->Translations->recNo(), 1, QStringLiteral("SWE"));
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  ASSERT_GE(rowOf(QStringLiteral("SWE")), 0);
  // The new row is known by its string and language: it is edited again without a refresh.
  typeIntoCell(rowOf(QStringLiteral("SWE")), 0, QStringLiteral("Text på svenska"));
  // This second post changes a row that was inserted in the same uncommitted transaction; a
  // failure to find it again would show up as a message in answers.seen.
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(viewer->Translations->textAt(rowOf(QStringLiteral("SWE")),
                                         viewer->Translations->fieldByName("STRING").index()),
            QStringLiteral("Text på svenska"));
  EXPECT_TRUE(storedTranslation(id(0), QStringLiteral("SWE")).isEmpty()) << "a posted translation waits for Lagre";
  // One Angre takes away both posts, the insert and the later change, since neither was committed.
  act(viewer->ActionAngre());
  EXPECT_EQ(rowOf(QStringLiteral("SWE")), -1);
  EXPECT_TRUE(storedTranslation(id(0), QStringLiteral("SWE")).isEmpty());
  EXPECT_FALSE(demo->session->inTransaction());

  // Next with Alt+Right, a change discarded at the question, previous with Alt+Left.
  typeIntoCell(rowOf(QStringLiteral("NOR")), 0, QStringLiteral("Forkastes"));
  answers.plan({QStringLiteral("&Forkast")});
  child<QLineEdit>(viewer, "edtDefaultLangCode")->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  // Exactly one question for the whole step. The number is used again at the end of the test.
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Objekt er endret")))
      << answers.seen.first().toStdString();
  EXPECT_EQ(viewer->GetCurrentKey(), id(1));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtID")->text(), id(1));
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("NOR")), QStringLiteral("Tekst 0"));
  child<QLineEdit>(viewer, "edtDefaultLangCode")->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(viewer->GetCurrentKey(), id(0));
  // Back on the first string the grid shows the stored text, not the one that was discarded.
  EXPECT_EQ(viewer->Translations->textAt(rowOf(QStringLiteral("NOR")),
                                         viewer->Translations->fieldByName("STRING").index()),
            QStringLiteral("Tekst 0"));
  // A translation removed from the grid waits for Lagre, then is gone.
  viewer->Translations->setRecNo(rowOf(QStringLiteral("NOR")));
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Delete),
                    Qt::LeftButton);
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("NOR")), QStringLiteral("Tekst 0"));
  act(viewer->ActionLagre());
  EXPECT_TRUE(storedTranslation(id(0), QStringLiteral("NOR")).isEmpty());
  // Still just the question from browsing: neither the delete in the grid nor the save brought up
  // a dialog of its own.
  EXPECT_TRUE(answers.seen.size() == 1) << answers.seen.join(u'\n').toStdString();
}

TEST_F(TranslationViewerTest, ADeletedStringWaitsForLagreAndAPostedTranslationDoesNotSaveIt) {
  open(administratorSession(), {id(0), id(1)});
  answers.plan({QStringLiteral("&Slett")});
  act(viewer->ActionSlett());
  ASSERT_EQ(answers.seen.size(), 1);
  EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Vil du slette objektet?")))
      << answers.seen.first().toStdString();
  // Kept for the whole test: string 0 must still be counted at the end, when string 1 has been
  // deleted.
  const QString count = QStringLiteral("select count(*) from oxa_translation.strings where id = '%1'").arg(id(0));
  EXPECT_EQ(storedCount(count), 1);
  // The string's deletion waits; a translation of the next string posted meanwhile commits
  // nothing either.
  answers.plan({QStringLiteral("&Avbryt")});
  host->showRow(1);
  EXPECT_EQ(answers.seen.size(), 2) << "leaving asks about the pending deletion";
  answers.plan({QStringLiteral("&Forkast")});
  // showRow() reports success this time, and the committed count shows that the discarded deletion
  // did not reach the database.
  ASSERT_TRUE(host->showRow(1)) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedCount(count), 1) << "Forkast dropped the deletion";
  typeIntoCell(rowOf(QStringLiteral("ENG")), 0, QStringLiteral("Only this"));
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  // Posting sends the translation to the server without committing it, so another session still
  // reads "Text 1".
  EXPECT_EQ(storedTranslation(id(1), QStringLiteral("ENG")), QStringLiteral("Text 1"));
  act(viewer->ActionAngre());
  EXPECT_EQ(storedTranslation(id(1), QStringLiteral("ENG")), QStringLiteral("Text 1"));

  // Deleted and saved: gone with its translations.
  answers.plan({QStringLiteral("&Slett")});
  // The viewer is on string 1 now, so that is the one deleted. String 0, whose deletion was
  // dropped, has to survive the commit.
  act(viewer->ActionSlett());
  act(viewer->ActionLagre());
  EXPECT_EQ(storedCount(QStringLiteral("select count(*) from oxa_translation.strings where id = '%1'").arg(id(1))), 0);
  EXPECT_EQ(storedCount(QStringLiteral("select count(*) from oxa_translation.translations where id = '%1'").arg(id(1))),
            0);
  EXPECT_EQ(storedCount(count), 1);
}

TEST_F(TranslationViewerTest, ANewStringKeepsApostrophesAndSemicolonsAsTyped) {
  open(administratorSession(), {id(0)});
  // Pasted into an SQL text, the apostrophe would end the literal and the semicolon the statement.
  // The new text below tries the same with a comment sign as well. Both have to come back letter
  // for letter.
  const QString newId = prefix + QStringLiteral("_O'Neil; drop");
  const QString newText = QStringLiteral("Det er 'Per's'; select 1; --");
  QStringList languages, categories;
  // Runs while the new-string dialog is open, that is, inside the key press below. It may
  // therefore refer to the variables of this test, and what it collects is ready once pressKey
  // returns. False is given for a dialog of another kind.
  answers.hook = [&](QDialog& dialog) {
    auto* d = qobject_cast<TfrmNewStringDialog*>(&dialog);
    if (!d) return false;
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ny string"));
    EXPECT_EQ(child<QComboBox>(d, "cboSpraak")->currentText(), QStringLiteral("NOR"));
    for (int i = 0; i < child<QComboBox>(d, "cboSpraak")->count(); ++i)
      languages << child<QComboBox>(d, "cboSpraak")->itemText(i);
    for (int i = 0; i < child<QComboBox>(d, "cboKategori")->count(); ++i)
      categories << child<QComboBox>(d, "cboKategori")->itemText(i);
    QTest::keyClicks(child<QPlainTextEdit>(d, "memTekst"), newText);
    QTest::keyClicks(child<QLineEdit>(d, "edtID"), newId);
    child<QComboBox>(d, "cboKategori")->setCurrentText(QStringLiteral("Melding"));
    child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    return true;
  };
  child<QLineEdit>(viewer, "edtDefaultLangCode")->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  // The lists were filled by the hook, so these checks also fail if the dialog never opened.
  EXPECT_TRUE(languages.contains(QStringLiteral("ENG")));
  EXPECT_TRUE(categories.contains(QStringLiteral("Meny")));
  EXPECT_EQ(viewer->GetCurrentKey(), newId) << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(child<QLineEdit>(viewer, "edtID")->text(), newId);
  // The one translation is the text typed in the dialog, in the language it proposed.
  EXPECT_EQ(viewer->Translations->recordCount(), 1);
  EXPECT_EQ(storedStrings(newId), 0) << "the new string waits for Lagre";
  act(viewer->ActionLagre());
  // Read back through a query of its own with the id bound.
  auto other = newSession();
  db::Query q(other.get());
  q.setSql(QStringLiteral("select s.category, s.default_lang_code, t.string from oxa_translation.strings s "
                          "join oxa_translation.translations t on t.id = s.id where s.id = :id"));
  q.declareVariable(QStringLiteral("id"), db::DataType::Text);
  q.setVariable(QStringLiteral("id"), newId);
  q.execute();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.fieldAsString(0), QStringLiteral("Melding"));
  EXPECT_EQ(q.fieldAsString(1), QStringLiteral("NOR"));
  EXPECT_EQ(q.fieldAsString(2), newText);

  // OK without an id is refused in words, and the dialog left without a new string leaves the
  // viewer on the string it showed.
  answers.seen.clear();
  // Replaces the first hook: the dialog gets OK with its fields left as they came, hence without
  // an id.
  answers.hook = [&](QDialog& dialog) {
    auto* d = qobject_cast<TfrmNewStringDialog*>(&dialog);
    if (!d) return false;
    child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    return true;
  };
  act(viewer->ActionNy());
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Du må fylle ut «ID»")))
      << answers.seen.join(u'\n').toStdString();
  // The new string from the first half is still the one shown, so the refused attempt did not move
  // the viewer.
  EXPECT_EQ(viewer->GetCurrentKey(), newId);
  EXPECT_EQ(child<QLineEdit>(viewer, "edtID")->text(), newId);
}

TEST_F(TranslationViewerTest, ANewStringTheServerRefusesKeepsWhatWasTypedAndSaysWhyInNorwegian) {
  open(administratorSession(), {id(0)});
  const QString newId = prefix + QStringLiteral("_NY");
  const QString text = QStringLiteral("Teksten som ble skrevet");
  // Each press of OK, what the dialog then holds and whether it closed.
  struct Press {
    QString id, category;
    QString said;
  };
  // Tried in turn in one and the same dialog. The three refusals come first and the accepted one
  // last, because acceptance closes the dialog.
  const Press presses[] = {
      // The id of a string that is there: the server refuses it.
      {id(0), QStringLiteral("Meny"),
       QStringLiteral("Det finnes allerede en streng med ID «%1». Velg en annen ID.").arg(id(0))},
      // No category.
      {newId, QString(), QStringLiteral("Du må fylle ut «Kategori» før strengen kan opprettes.")},
      // No language.
      {newId, QStringLiteral("Meny"), QStringLiteral("Du må fylle ut «Språk» før strengen kan opprettes.")},
      // All given: made.
      {newId, QStringLiteral("Meny"), QString()},
  };
  // Findings are gathered as texts and reported together after the dialog, so one wrong press does
  // not hide what the later ones do.
  QStringList problems;
  answers.hook = [&](QDialog& dialog) {
    auto* d = qobject_cast<TfrmNewStringDialog*>(&dialog);
    if (!d) return false;
    // Typed once, before the loop. That it is still there after the refusals is part of what is
    // tested.
    QTest::keyClicks(child<QPlainTextEdit>(d, "memTekst"), text);
    for (const Press& press : presses) {
      answers.seen.clear();
      typeOver(child<QLineEdit>(d, "edtID"), press.id);
      child<QComboBox>(d, "cboKategori")->setCurrentText(press.category);
      // The language is not part of Press but follows from the expected message: the press that
      // should complain of "Språk" gets an empty choice, the others get NOR. This also puts the
      // language back for the last press.
      child<QComboBox>(d, "cboSpraak")
          ->setCurrentText(press.said.contains(QStringLiteral("Språk")) ? QString() : QStringLiteral("NOR"));
      child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
      if (press.said.isEmpty()) {
        if (d->result() != QDialog::Accepted) problems << QStringLiteral("not made: ") + answers.seen.join(u'|');
        continue;
      }
      if (d->result() == QDialog::Accepted) problems << QStringLiteral("closed after: ") + press.said;
      // Exactly one message is wanted, and the list was emptied before the press, so a second
      // complaint counts as a problem too.
      if (answers.seen.size() != 1 || !answers.seen.first().contains(press.said))
        problems << QStringLiteral("said: ") + answers.seen.join(u'|') + QStringLiteral(" instead of: ") + press.said;
      // What was typed is all there still.
      if (child<QPlainTextEdit>(d, "memTekst")->toPlainText() != text) problems << QStringLiteral("text lost");
      if (child<QLineEdit>(d, "edtID")->text() != press.id) problems << QStringLiteral("id lost");
      // The duplicate id is refused by the server in the middle of the work; the dialog must not
      // stay open on a transaction that was begun for it.
      if (demo->session->inTransaction()) problems << QStringLiteral("left pending: ") + press.said;
    }
    return true;
  };
  child<QLineEdit>(viewer, "edtDefaultLangCode")->setFocus();
  pressKey(Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
  EXPECT_EQ(viewer->GetCurrentKey(), newId);
  EXPECT_EQ(storedStrings(newId), 0) << "the new string waits for Lagre";
  // The refused press used the id of string 0, so its text is checked to be the old one and not
  // the one typed in the dialog.
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("NOR")), QStringLiteral("Tekst 0"));
  act(viewer->ActionLagre());
  EXPECT_EQ(storedStrings(newId), 1);
  EXPECT_EQ(storedTranslation(newId, QStringLiteral("NOR")), text);
}

TEST_F(TranslationViewerTest, AUserWithoutTheRightIsToldInWordsAndNothingIsLeftPending) {
  // The same viewer on the session of a user who may read strings but not change them.
  open(registrarSession(), {id(0), id(1)});
  ASSERT_EQ(child<QLineEdit>(viewer, "edtID")->text(), id(0)) << "the registrar reads the strings";
  // A single letter is enough: the refusal is expected when the edit begins, not at Lagre, and the
  // field must show NOR again.
  typeOver(child<QLineEdit>(viewer, "edtDefaultLangCode"), QStringLiteral("E"));
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Du har ikke rett"))) << answers.seen.first().toStdString();
  EXPECT_EQ(child<QLineEdit>(viewer, "edtDefaultLangCode")->text(), QStringLiteral("NOR"));
  EXPECT_FALSE(demo->session->inTransaction());

  // A translation is refused by the package when posted; cancelled, nothing stays.
  answers.seen.clear();
  // Unlike the field above, the grid accepts the typing; the refusal comes when the row is posted.
  typeIntoCell(rowOf(QStringLiteral("ENG")), 0, QStringLiteral("Not mine"));
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Post),
                    Qt::LeftButton);
  ASSERT_FALSE(answers.seen.isEmpty());
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Du har ikke rett til å endre tekster")))
      << answers.seen.join(u'\n').toStdString();
  // The refused row is still being edited, so it is cancelled to bring back the stored text.
  QTest::mouseClick(child<widgets::DataNavigator>(viewer, "navTranslations")->button(widgets::DataNavigator::Cancel),
                    Qt::LeftButton);
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("ENG")), QStringLiteral("Text 0"));
  // Whatever the refused call left open goes with Angre.
  ASSERT_TRUE(waitForQueued());
  // Whether Angre is offered at this point is left open; it is used if it is. What counts is the
  // check after it, that no transaction remains.
  if (viewer->ActionAngre()->isEnabled()) act(viewer->ActionAngre());
  EXPECT_FALSE(demo->session->inTransaction());

  // A new string is refused too; the viewer is left usable.
  answers.seen.clear();
  answers.hook = [&](QDialog& dialog) {
    auto* d = qobject_cast<TfrmNewStringDialog*>(&dialog);
    if (!d) return false;
    QTest::keyClicks(child<QLineEdit>(d, "edtID"), prefix + QStringLiteral("_NEKTA"));
    child<QComboBox>(d, "cboKategori")->setCurrentText(QStringLiteral("Meny"));
    child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    return true;
  };
  // The refusal must come out of the dialog as a message in words, and the count below shows that
  // no string was stored.
  act(viewer->ActionNy());
  EXPECT_TRUE(answers.seen.join(u'\n').contains(QStringLiteral("Du har ikke rett til å endre tekster")))
      << answers.seen.join(u'\n').toStdString();
  EXPECT_EQ(storedCount(
                QStringLiteral("select count(*) from oxa_translation.strings where id = '%1_NEKTA'").arg(prefix)),
            0);
  // Moving to the next string proves that the viewer still works after three refusals.
  ASSERT_TRUE(host->showRow(1));
  EXPECT_EQ(child<QLineEdit>(viewer, "edtID")->text(), id(1));
}

// The server ends the viewer's connection while a translation is pending: "Lagre" says the
// connection is gone and offers a new logon; logged on again, the viewer names the translation
// that was lost and shows what the server holds, and nothing of it is saved.
TEST_F(TranslationViewerTest, ALostConnectionIsToldTheLogonOfferedAndNothingIsSaved) {
  open(administratorSession(), {id(0), id(1)});
  const int row = rowOf(QStringLiteral("NOR"));
  ASSERT_GE(row, 0);
  // Kept to compare with after the loss, so the check does not depend on the wording SetUp used.
  const QString before = storedTranslation(id(0), QStringLiteral("NOR"));
  typeIntoCell(row, 0, QStringLiteral("tapt tekst"));
  // The change has to be known as pending before the connection is cut, or there would be nothing
  // to lose.
  ASSERT_TRUE(pending());
  answers.seen.clear();
  ASSERT_TRUE(terminateBackend(demo->session->sessionId()));
  answers.plan({QStringLiteral("&Yes")});
  // Triggered directly, without the wait in act(): Lagre was seen enabled just before the
  // connection ended, and waiting would let the tool bar look at the dead session first.
  viewer->ActionLagre()->trigger();
  // Two messages are awaited, the question about logging on and then the account of what was lost.
  // Stopping here on fewer also keeps the at(0) and at(1) below within the list.
  ASSERT_TRUE(waitUntil([&] { return answers.seen.size() >= 2; }, 5000)) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(answers.seen.at(0).contains(QStringLiteral("Forbindelsen til databasen er brutt")))
      << answers.seen.at(0).toStdString();
  EXPECT_TRUE(answers.seen.at(0).contains(QStringLiteral("Vil du logge på igjen?")))
      << answers.seen.at(0).toStdString();
  EXPECT_TRUE(answers.seen.at(1).contains(QStringLiteral("tapt tekst")) &&
              answers.seen.at(1).contains(QStringLiteral("gikk tapt")))
      << answers.seen.at(1).toStdString();
  EXPECT_EQ(storedTranslation(id(0), QStringLiteral("NOR")), before);
  EXPECT_TRUE(pending(false)) << "nothing typed before the loss waits to be saved";
}

TEST_F(TranslationViewerTest, WhoMadeATranslationIsReadOnTheMenusGroundAndTabPassesOverIt) {
  open(administratorSession(), {id(0)});
  ASSERT_EQ(viewer->Translations->recordCount(), 2);
  QTreeView* view = grid();
  const QAbstractItemModel* model = view->model();
  // Column 0 is the text, 1 the language and 2 the creator; the steps and the colour checks below
  // go by these numbers.
  ASSERT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CREATOR"));
  EXPECT_FALSE(model->index(0, 2).data().toString().isEmpty());

  // Tab and Shift+Tab from cell to cell, over the creator's column.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(0, 0)).center());
  ASSERT_EQ(view->currentIndex(), model->index(0, 0));
  struct Step {
    Qt::Key key;
    int row, column;
  };
  // From (0,0) the first Tab goes to the language at (0,1). The next passes over (0,2) to (1,0),
  // and Shift+Tab goes back over it to (0,1). Two more Tabs end at (1,1).
  for (const Step& step : {Step{Qt::Key_Tab, 0, 1}, Step{Qt::Key_Tab, 1, 0}, Step{Qt::Key_Backtab, 0, 1},
                           Step{Qt::Key_Tab, 1, 0}, Step{Qt::Key_Tab, 1, 1}}) {
    // Sent to whatever has the focus, as moving between cells may open an editor that then
    // receives the keys.
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(view->currentIndex().row(), step.row);
    EXPECT_EQ(view->currentIndex().column(), step.column);
  }
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(pending(false)) << "passing through the cells changed nothing";

  // The creator's cells stand on the menu's ground, the texts on the grid's own.
  QCoreApplication::processEvents();
  const QImage shown = view->viewport()->grab().toImage();
  ASSERT_TRUE(shown.save(QDir(artifactDir()).filePath(QStringLiteral("translation_creator_column.png"))));
  const QColor menu = QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
  const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
  // If the two colours were alike, the pixel checks below would prove nothing, so the test stops
  // here in that case.
  ASSERT_NE(menu.rgb(), base.rgb());
  const QRect creator = view->visualRect(model->index(0, 2));
  const QRect text = view->visualRect(model->index(0, 0));
  // The pixel is taken just inside the cell's upper right corner, away from its edge and from
  // where the text begins, so that it shows the ground.
  EXPECT_EQ(shown.pixelColor(creator.right() - 2, creator.top() + 2).rgb(), menu.rgb());
  EXPECT_EQ(shown.pixelColor(text.right() - 2, text.top() + 2).rgb(), base.rgb());
}

TEST_F(TranslationViewerTest, TheViewerShowsADemoStringWithEveryTextWhole) {
  open(administratorSession(), {QStringLiteral("MENY_FIL")});
  // The string and its four translations belong to the demo data. The pictures and the text check
  // are taken once the rows have arrived.
  EXPECT_TRUE(waitUntil([&] { return viewer->Translations->recordCount() == 4; }));
  ASSERT_TRUE(waitForQueued());
  EXPECT_EQ(cutTexts(host.get()), QStringList{});
  EXPECT_TRUE(host->grab().save(QDir(artifactDir()).filePath(QStringLiteral("viewer_OXATranslationPackage.png"))));
}

}  // namespace
