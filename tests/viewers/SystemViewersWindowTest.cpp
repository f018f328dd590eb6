// The system's viewers in the search-and-browse window, as an administrator has them: the table opened
// through the meta controller as the explorer opens it, its rows searched, a row double-clicked
// into the viewer, the object edited and saved there, discarded, and the next row shown with
// Alt+Right, the database checked after each step.
#include "ViewersWindowFixture.h"

#include "OXAV_FrameOXATranslationViewer.h"
#include "OXAV_SystemSak.h"
#include "OXA_MetaDataModel.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

using namespace oxa;
using namespace oxa::test;

namespace {

class SystemViewersWindowTest : public TableSearchWindowTest {
 protected:
  void SetUp() override {
    TableSearchWindowTest::SetUp();
    marker = uniqueName(QStringLiteral("Vindussak"));
    adminExec(
        QStringLiteral("insert into oxa_system.systemsak (beskrivelse) select '%1 ' || n from generate_series(0, 1) n")
            .arg(marker));
    keys = stored(QStringLiteral("select string_agg(saksnr::text, ',' order by saksnr) from oxa_system.systemsak "
                                 "where beskrivelse like '%1 %%'")
                      .arg(marker))
               .split(u',');
    // The administrator's own session and model of the system's tables; the windows' viewers are
    // those the tables' viewer connections name.
    viewerOf(kSystemSakTable, caseViewer);
    viewerOf(kStringsTable, textViewer);
    logOn(administratorSession(), kSystemApplication);
  }
  void TearDown() override {
    TableSearchWindowTest::TearDown();
    adminExec(QStringLiteral("delete from oxa_system.systemsak where beskrivelse like '%1%%'").arg(marker));
    adminExec(QStringLiteral("delete from oxa_translation.strings where id like '%1%%'").arg(marker.toUpper()));
  }
  QString storedDescription(const QString& key) {
    return stored(QStringLiteral("select beskrivelse from oxa_system.systemsak where saksnr = %1").arg(key));
  }

  QString marker;
  QStringList keys;
  QPointer<TOXAV_SystemSak> caseViewer;
  QPointer<TOXATranslationViewer> textViewer;

  // The table's search window, shown and active, with the rows of the keys found.
  TfrmObjektRedigering* searchWindow(int tableID, const QStringList& found) {
    return openTable(tableID, found, QSize(1000, 760));
  }
};

TEST_F(SystemViewersWindowTest, ACaseIsEditedSavedDiscardedAndBrowsedInTheSearchWindow) {
  TfrmObjektRedigering* w = searchWindow(kSystemSakTable, keys);
  ASSERT_NE(w, nullptr);
  // The first row, double-clicked, shows in the case viewer.
  showRow(w);
  ASSERT_NE(caseViewer, nullptr) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return caseViewer->GetCurrentKey() == keys.at(0); }, 5000))
      << caseViewer->GetCurrentKey().toStdString();
  auto* description = child<QPlainTextEdit>(caseViewer, "memBeskrivelse");
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 0"));

  // Edited and saved with Ctrl+S on the window's session.
  typeOver(description, marker + QStringLiteral(" i vinduet"));
  ASSERT_TRUE(settlesEnabled(caseViewer->ActionLagre()));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(storedDescription(keys.at(0)), marker + QStringLiteral(" i vinduet"));
  EXPECT_TRUE(settlesEnabled(caseViewer->ActionLagre(), false)) << "nothing is left to save";

  // Discarded with Angre: nothing stored, the form as the database has it.
  typeOver(description, QStringLiteral("Kastes"));
  ASSERT_TRUE(settlesEnabled(caseViewer->ActionAngre()));
  caseViewer->ActionAngre()->trigger();
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" i vinduet"));
  EXPECT_EQ(storedDescription(keys.at(0)), marker + QStringLiteral(" i vinduet"));

  // Alt+Right: the next row of the search result, its case in the viewer.
  description->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return caseViewer->GetCurrentKey() == keys.at(1); }, 5000))
      << caseViewer->GetCurrentKey().toStdString();
  EXPECT_EQ(description->toPlainText(), marker + QStringLiteral(" 1"));
  description->setFocus();
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return caseViewer->GetCurrentKey() == keys.at(0); }, 5000));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}


TEST_F(SystemViewersWindowTest, AStringIsEditedAndSavedInTheSearchWindowAndTheNextOneShows) {
  const QString prefix = marker.toUpper();
  for (int i = 0; i < 2; ++i)
    adminExec(
        QStringLiteral(
            "insert into oxa_translation.strings (id, default_lang_code, category) values ('%1_%2', 'NOR', 'Meny');"
            "insert into oxa_translation.translations (id, lang_code, string) values ('%1_%2', 'NOR', 'Tekst %2')")
            .arg(prefix)
            .arg(i));
  TfrmObjektRedigering* w = searchWindow(kStringsTable, {prefix + QStringLiteral("_0"), prefix + QStringLiteral("_1")});
  ASSERT_NE(w, nullptr);
  showRow(w);
  ASSERT_NE(textViewer, nullptr) << messages.join(u'\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return textViewer->GetCurrentKey() == prefix + QStringLiteral("_0"); }, 5000))
      << textViewer->GetCurrentKey().toStdString();
  auto* language = child<QLineEdit>(textViewer, "edtDefaultLangCode");
  typeOver(language, QStringLiteral("ENG"));
  ASSERT_TRUE(settlesEnabled(textViewer->ActionLagre()));
  pressKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(stored(
                QStringLiteral("select default_lang_code from oxa_translation.strings where id = '%1_0'").arg(prefix)),
            QStringLiteral("ENG"));
  language->setFocus();
  pressKey(Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(waitUntil([&] { return textViewer->GetCurrentKey() == prefix + QStringLiteral("_1"); }, 5000))
      << textViewer->GetCurrentKey().toStdString();
  EXPECT_EQ(child<QLineEdit>(textViewer, "edtID")->text(), prefix + QStringLiteral("_1"));
  EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(u'\n').toStdString();
}

}  // namespace
