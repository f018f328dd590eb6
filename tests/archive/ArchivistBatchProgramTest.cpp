// A batch of scans sent from "Mange til server..." as the archivist sends it, in the program as the
// run command starts it: twenty scans cost the server one logon, not one each. The count is the
// server's own (pg_stat_database.sessions of the test database, which is this test's alone).
#include "ArchivistProgramSupport.h"
#include "DbTestSupport.h"
#include "F_MultipleFilerTilServer.h"
#include "L1basis.h"
#include "ProgramHome.h"
#include "TiffFixtures.h"
#include "U_FilerTilServerUtils.h"
#include "U_MappeTre.h"
#include "db/Query.h"
#include "db/Session.h"
#include "ui_V_FysiskDokument.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_arkivar");
constexpr int kScans = 20;

class ArchivistBatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.make(kService, QStringLiteral("registrator"));
    base = 2000000 + testNumber() * 100;
    cleanUp();
    // A folder of the archivist's with twenty documents of one old page each.
    adminExec(
        QStringLiteral("insert into dokarkiv.mappe (id, navn) values (%1, 'Arkivarmappe %1');"
                       "insert into dokarkiv.prosjekt (id, navn, mappe_id) values (%1, 'Arkivar %1', %1);"
                       "do $$ begin for d in %2..%3 loop "
                       "call dokarkiv.topark__new_fysisk_dokument(d, null, %1, null, null, null, null, null); "
                       "call dokarkiv.topark__new_empty_logisk_dokument(d); "
                       "with f as (insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id) "
                       "values (%4, d, 1) returning mediafil_id) insert into dokarkiv.dokument_side (mediafil_id, "
                       "doknr, sidenummer) select mediafil_id, d, 1 from f; end loop; end $$")
            .arg(base)
            .arg(base + 1)
            .arg(base + kScans)
            .arg(tableId()));
    QDir().mkpath(dir.filePath(QStringLiteral("skann")));
    for (int d = base + 1; d <= base + kScans; ++d)
      writeScan(dir.filePath(QStringLiteral("skann/%1.tif").arg(d)), mixedPages(2, 40, 50));
  }
  void TearDown() override {
    SetDialogResponder({});
    cleanUp();
  }
  static QString tableId() {
    return adminValue(QStringLiteral(
        "select tabell_id from oxa_metadata.skjema__tabell where upper(navn) = 'DOKARKIV.FYSISK_DOKUMENT'"));
  }
  void cleanUp() {
    adminExec(
        QStringLiteral("do $$ declare d integer; begin "
                       "for d in select doknr from dokarkiv.fysisk_dokument where id_mappe = %1 loop "
                       "delete from dokarkiv.dokument_side where doknr = d; "
                       "delete from oxa_felles.media_fil where mediakort_id = d and mediakort_tabell_id = %2; "
                       "delete from dokarkiv.logisk_dokument where fysisk_dokument_nr = d; "
                       "delete from dokarkiv.fysisk_dokument where doknr = d; end loop; "
                       "delete from dokarkiv.prosjekt where id = %1; delete from dokarkiv.mappe where id = %1; end $$")
            .arg(base)
            .arg(tableId()));
  }
  // Logons to the test database so far, as the server counts them, read on a session held for the
  // whole test, so that reading adds none.
  qint64 logons() {
    db::Query q(counter.get());
    q.setSql(QStringLiteral("select sessions from pg_stat_database where datname = current_database()"));
    q.execute();
    return q.fieldAsInteger(0);
  }
  // Waits until the program has done logging on what it logs on by itself (the session made ready
  // for the next window after the viewer took one): the count stands still for two seconds.
  qint64 settledLogons() {
    qint64 last = logons();
    for (int i = 0; i < 30; ++i) {
      QThread::msleep(2000);
      QCoreApplication::processEvents();
      const qint64 now = logons();
      if (now == last) return now;
      last = now;
    }
    return last;
  }

  void sendBatch(QMainWindow* main);

  ProgramHome home;
  QTemporaryDir dir;
  int base = 0;
  std::unique_ptr<db::Session> counter;
  QStringList asked;
};

void ArchivistBatchProgramTest::sendBatch(QMainWindow* main) {
  const QList<TfrmObjektRedigering*> opened = TfrmObjektRedigering::OpenWindows();
  ASSERT_EQ(opened.size(), 1);
  TfrmFysiskDokument* viewer = documentViewer(opened.first());
  ASSERT_NE(viewer, nullptr) << "the archive's document viewer shows the table";
  counter = newSession();

  qint64 before = -1, after = -1;
  int sendable = -1, left = -1;
  QTimer::singleShot(0, [&] {
    auto* many = qobject_cast<TfrmMultipleFilerTilServer*>(QApplication::activeModalWidget());
    if (!many) return;
    // The scans' folder marked: every scan is sorted for sending.
    many->findChild<QComboBox*>(QStringLiteral("cbDrive"))->setCurrentIndex(1);
    many->LokalTre()->setCurrentIndex(many->Lokal()->Model()->index(dir.filePath(QStringLiteral("skann"))));
    QTest::mouseClick(many->findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
    sendable = many->Overfores()->count();
    // The documents' folder chosen in the tree.
    TMappeTreWidget* tree = many->MappeTre();
    QTreeWidgetItem* projects = child(tree, nullptr, QStringLiteral("Prosjektmapper"));
    if (!projects) return;
    expand(tree, projects);
    QTreeWidgetItem* folder = child(tree, projects, QStringLiteral("Arkivar %1").arg(base));
    if (!folder) return;
    tree->setCurrentItem(folder);
    auto* send = many->findChild<QPushButton*>(QStringLiteral("btnOverfor"));
    if (!send->isEnabled()) return;
    before = settledLogons();
    QTest::mouseClick(send, Qt::LeftButton);
    // The scans go as jobs one after another while the window stays usable.
    waitUntil([&] { return !many->Overforer(); }, 240000);
    // A logon is counted once its session has done its first work: the job session's is at once.
    waitUntil([&] { return logons() > before; });
    after = logons();
    left = many->Overfores()->count();
    many->grab().save(QDir(artifactDir()).filePath(QStringLiteral("archivist_batch_sent.png")));
    many->reject();
  });
  viewer->Form()->actMangeTilServer->trigger();
  ASSERT_EQ(sendable, kScans);
  ASSERT_GE(before, 0) << "the batch was not sent: " << asked.join(u'\n').toStdString();
  EXPECT_EQ(left, 0) << "every scan sent";
  EXPECT_EQ(after - before, 1) << "logons for a batch of " << kScans << " scans";
  EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
  // Every document has the scan's two pages in place of its old one.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from dokarkiv.dokument_side s join dokarkiv.fysisk_dokument d "
                                      "on d.doknr = s.doknr where d.id_mappe = %1 and s.sidenummer in (1, 2)")
                           .arg(base)),
            QString::number(2 * kScans));
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_felles.media_fil where mediakort_tabell_id = %1 and "
                                      "mediakort_id between %2 and %3")
                           .arg(tableId())
                           .arg(base + 1)
                           .arg(base + kScans)),
            QString::number(2 * kScans));
  counter.reset();
  main->grab().save(QDir(artifactDir()).filePath(QStringLiteral("archivist_batch.png")));
}

TEST_F(ArchivistBatchProgramTest, TwentyScansSentFromManyToServerLogOnOnce) {
  // Any question the program asks fails the case: the documents lie in the folder chosen.
  SetDialogResponder([this](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) asked << box->text();
    dialog.reject();
  });
  bool sent = false;
  SetMainWindowCheckHook([&](QMainWindow* main) {
    sent = true;
    sendBatch(main);
  });
  const int exitCode = RunProgramWith({QStringLiteral("oxa"), QStringLiteral("-u"),
                                       QStringLiteral("registrator/@") + kService, QStringLiteral("--open"),
                                       QStringLiteral("Datakilder/Arkivet/Toparkdokument"),
                                       QStringLiteral("--show-object"), QStringLiteral("--main-window-check")});
  SetMainWindowCheckHook({});
  EXPECT_TRUE(sent);
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace oxa::test
