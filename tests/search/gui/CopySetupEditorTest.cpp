// The copy set-up picker and editor as a viewer and its user meet them: the combo box of set-ups,
// editing them through "...", ticking fields in the tree, saving on the editor's own connection,
// and a save that fails.
#include "CopySetupsFixture.h"

#include "F_Kopieringsoppsett_Imp.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "db/DataSet.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace oxa;
using namespace oxa::test;

namespace {

class CopySetupEditor : public PhotoControllerTest {
 protected:
  void TearDown() override {
    SetDialogResponder({});
    dropSetups();
    PhotoControllerTest::TearDown();
  }
  // Answers the editor with act and every question with the next answer (QMessageBox::Yes, No or
  // Cancel), recording the questions and errors shown.
  void respond(std::function<void(TfrmKopiOppsett&)> act) {
    SetDialogResponder([this, act](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        messages << box->text();
        const auto answer = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        if (QAbstractButton* button = box->button(answer)) button->click();
        else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        return;
      }
      auto* form = qobject_cast<TfrmKopiOppsett*>(&dialog);
      ASSERT_TRUE(form);
      form->show();
      act(*form);
      if (form->isVisible()) form->reject();
    });
  }
  static QTreeWidgetItem* node(TfrmKopiOppsett& form, const QString& text) {
    const auto found = form.Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
  }
  // The user ticks or unticks the node's box with the space bar.
  static void toggle(TfrmKopiOppsett& form, QTreeWidgetItem* item) {
    ASSERT_TRUE(item);
    form.Tree()->setCurrentItem(item, 1);
    QTest::keyClick(form.Tree(), Qt::Key_Space);
  }
  QString storedXml(int id) {
    return services->SelectString(
        QStringLiteral("select kopi_oppsett_innhold from kopi_oppsett__oppsett where kopi_oppsett_id = %1").arg(id));
  }
  QStringList messages;
  QList<QMessageBox::StandardButton> answers;
};

const QString kWordsAndYear = QStringLiteral(
    "<oppsett>\r\n   <tabell navn=\"FOTOKORT\" skjema=\"FOTO\">\r\n      <felt navn=\"AAR\"/>\r\n   </tabell>\r\n"
    "   <tabell navn=\"FOTOKORT_EMNEORD\" skjema=\"FOTO\">\r\n      <felt navn=\"EMNEORD_ID\"/>\r\n   </tabell>\r\n"
    "</oppsett>\r\n");

TEST_F(CopySetupEditor, ABlankChoiceIsNoSetUpAndReadsNothing) {
  QComboBox combo;
  auto picker = CreateKopieringsoppsettCombobox(QStringLiteral("fotokort"), &combo, services);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("..blank.."));
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_FALSE(picker->HasSelectedSetup());
  // A closed data set would fail any read: nothing is read while the blank entry is chosen.
  db::DataSet closed(session.get());
  picker->AddDataset(QStringLiteral("FOTOKORT"), false, true, &closed);
  picker->ReadRows();
  combo.setCurrentIndex(combo.findText(QStringLiteral("Fotograf og stad")));
  EXPECT_TRUE(picker->HasSelectedSetup());
  EXPECT_FALSE(errorOf([&] { picker->ReadRows(); }).isEmpty());
  EXPECT_TRUE(errorOf([&] {
                CreateKopieringsoppsettCombobox(QStringLiteral("INGEN"), &combo, services);
              }).contains(QStringLiteral("Ukjent kopi-oppsettstype: INGEN")));
}

TEST_F(CopySetupEditor, EditingKeepsTheChoiceWhileTheSetUpExists) {
  const int id = storeSetup(kWordsAndYear);
  QComboBox combo;
  auto picker = CreateKopieringsoppsettCombobox(QStringLiteral("FOTOKORT"), &combo, services);
  combo.setCurrentIndex(combo.findData(id));
  int shownID = 0;
  respond([&](TfrmKopiOppsett& form) {
    shownID = int(form.SetupData()->fieldByName(QStringLiteral("KOPI_OPPSETT_ID")).asInteger());
  });
  picker->EditSetups();
  EXPECT_EQ(shownID, id);
  EXPECT_EQ(combo.currentData().toInt(), id);

  // The user deletes it: afterwards nothing is chosen.
  answers = {QMessageBox::Yes};
  respond([&](TfrmKopiOppsett& form) {
    QTest::mouseClick(form.NavigatorButton(QStringLiteral("Delete")), Qt::LeftButton);
  });
  picker->EditSetups();
  EXPECT_EQ(combo.findData(id), -1);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_FALSE(picker->HasSelectedSetup());
}

TEST_F(CopySetupEditor, UntickingTheLastFieldOfATableDropsTheTable) {
  const int id = storeSetup(kWordsAndYear);
  respond([&](TfrmKopiOppsett& form) {
    QTreeWidgetItem* word = node(form, QStringLiteral("Emneord"));
    ASSERT_TRUE(word);
    EXPECT_TRUE(TOxaKopieringsoppsett_TreeList::IsTicked(word));
    toggle(form, word);
    EXPECT_TRUE(form.Modified());
    form.Tree()->grab().save(artifactDir() + QStringLiteral("/copy-setup-editor-tree.png"));
    form.grab().save(artifactDir() + QStringLiteral("/copy-setup-editor.png"));
    QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(form.Modified());
  });
  ShowCopySetupEditor(1, controller.get(), services, id);
  EXPECT_EQ(storedXml(id), QStringLiteral("<oppsett>\r\n   <tabell navn=\"FOTOKORT\" skjema=\"FOTO\">\r\n"
                                          "      <felt navn=\"AAR\"/>\r\n   </tabell>\r\n</oppsett>\r\n"));
  EXPECT_EQ(messages, QStringList());
}

TEST_F(CopySetupEditor, AFlatTypeShowsNoTickForTablesItDoesNotHave) {
  const int id = storeSetup(kWordsAndYear, 2);
  QStringList ticks;
  respond([&](TfrmKopiOppsett& form) {
    for (QTreeWidgetItemIterator it(form.Tree()); *it; ++it) {
      EXPECT_EQ((*it)->childCount(), 0);  // flat: fields only
      ticks << (TOxaKopieringsoppsett_TreeList::IsTicked(*it) ? QStringLiteral("1") : QStringLiteral("0"));
    }
  });
  ShowCopySetupEditor(2, controller.get(), services, id);
  ASSERT_FALSE(ticks.isEmpty());
  EXPECT_EQ(ticks.join(QString()), QString(ticks.size(), QLatin1Char('0')));
}

TEST_F(CopySetupEditor, TheQuestionAboutAllFieldsOfATable) {
  const int id = storeSetup(kWordsAndYear);
  struct Answer {
    QMessageBox::StandardButton button;
    bool tableTicked;
    bool fieldsTicked;
  };
  for (const Answer& a : {Answer{QMessageBox::No, true, false}, Answer{QMessageBox::Yes, true, true},
                          Answer{QMessageBox::Cancel, false, false}}) {
    answers = {a.button};
    messages.clear();
    respond([&](TfrmKopiOppsett& form) {
      QTreeWidgetItem* card = node(form, QStringLiteral("Fotokort"));
      ASSERT_TRUE(card);
      toggle(form, card);
      EXPECT_EQ(TOxaKopieringsoppsett_TreeList::IsTicked(card), a.tableTicked);
      EXPECT_EQ(TOxaKopieringsoppsett_TreeList::IsTicked(node(form, QStringLiteral("Motiv"))), a.fieldsTicked);
      EXPECT_TRUE(TOxaKopieringsoppsett_TreeList::IsTicked(node(form, QStringLiteral("År"))));  // ticked before
      EXPECT_EQ(form.Modified(), a.button == QMessageBox::Yes);
      answers = {QMessageBox::No};  // do not save when closing
    });
    ShowCopySetupEditor(1, controller.get(), services, id);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), QStringLiteral("Ønsker du å markere alle felter for denne tabellen?"));
  }
  EXPECT_EQ(storedXml(id), kWordsAndYear);
}

// Another user edits the set-up row meanwhile: the save fails, says so, and keeps the ticks; once
// the row is free, the same ticks are saved. The viewer's own pending change is never committed
// by the editor.
TEST_F(CopySetupEditor, AFailedSaveKeepsTheChangesAndSaysSo) {
  const int id = storeSetup(kWordsAndYear);
  const int card = 20;
  services->ExecuteSQL(QStringLiteral("update foto.fotokort set motiv = 'ulagra' where fotokort_id = %1").arg(card));
  ASSERT_TRUE(session->inTransaction());

  auto otherSession = newSession();
  db::DataSet other(otherSession.get());
  other.setSql(QStringLiteral("select * from oxa_metadata.kopi_oppsett__oppsett where kopi_oppsett_id = %1").arg(id));
  other.open();
  other.edit();  // holds the row

  answers = {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes};
  respond([&](TfrmKopiOppsett& form) {
    toggle(form, node(form, QStringLiteral("Motiv")));
    QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(form.Modified());
    EXPECT_TRUE(TOxaKopieringsoppsett_TreeList::IsTicked(node(form, QStringLiteral("Motiv"))));
    EXPECT_EQ(form.SetupData()->state(), db::DataSetState::Browse);
    form.reject();  // asks to save; Cancel keeps the window open
    EXPECT_TRUE(form.isVisible());
    other.cancel();
    otherSession->rollback();  // the other user gives the row up
    form.reject();             // Yes: saved now, and closed
    EXPECT_FALSE(form.isVisible());
  });
  ShowCopySetupEditor(1, controller.get(), services, id);
  ASSERT_EQ(messages.size(), 3) << messages.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("Oppsettet ble ikke lagret"))) << messages[0].toStdString();
  EXPECT_EQ(messages[1], QStringLiteral("Lagre endringer foretatt på oppsettet?"));
  EXPECT_TRUE(storedXml(id).contains(QStringLiteral("<felt navn=\"MOTIV\"/>")));
  // The viewer's change is still its own to commit or undo.
  EXPECT_TRUE(session->inTransaction());
  services->Rollback();
  EXPECT_NE(services->SelectString(QStringLiteral("select motiv from foto.fotokort where fotokort_id = %1").arg(card)),
            QStringLiteral("ulagra"));
}

}  // namespace
