// An archivist's whole way in the program as the run command starts it, with the archive's packages
// loaded from the package folder and nothing handed in: a table of an archive opened from the
// explorer shows a document in its viewer; from there "Filer til server..." opens the window, a
// scan of three pages dragged from the local tree onto a folder becomes a new document whose pages
// the tree shows with their stamps; page 2's copy opened from the tree shows the document with that
// page on "Kopier"; "Alle sider" saves the three pages into one file, in order. A file whose name
// is no document number is listed in "Mange til server..." with its reason, and the window stays
// usable. The database is checked on the way.
#include "ArchivistProgramSupport.h"
#include "DbTestSupport.h"
#include "F_FilerTilServer.h"
#include "F_MultipleFilerTilServer.h"
#include "F_NyObjektRedigering.h"
#include "Fra_ImageEnSingleImage.h"
#include "L1basis.h"
#include "OXA_ImageEnView.h"
#include "ProgramHome.h"
#include "Questions.h"
#include "TiffFixtures.h"
#include "U_FilerTilServerUtils.h"
#include "U_MappeTre.h"
#include "V_FysiskDokument.h"
#include "db/DataSet.h"
#include "ui_V_FysiskDokument.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <algorithm>

namespace oxa::test {
namespace {

const QString kService = QStringLiteral("oxa_arkivar");

// An archive's document viewer as the explorer reaches it, and the archive's schema.
struct ArchiveViewer {
  const char* name;
  const char* path;
  const char* schema;
};

const std::vector<ArchiveViewer>& viewers() {
  static const std::vector<ArchiveViewer> list = {
      {"Innskanna", "Datakilder/Arkivet/Innskanna dokument", "dokarkiv"},
      {"Topark", "Datakilder/Arkivet/Toparkdokument", "dokarkiv"},
      {"Dokumentfiler", "Datakilder/Arkivet/Dokumentfiler", "oxa_marvek_arkiv"},
  };
  return list;
}

// The drag a user makes from the local tree: enter, move and drop on the node.
bool drop(QTreeWidget* tree, QMimeData* dragged, QTreeWidgetItem* target) {
  std::unique_ptr<QMimeData> data(dragged);
  tree->scrollToItem(target);
  const QPoint at = tree->visualItemRect(target).center();
  QWidget* vp = tree->viewport();
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  if (!move.isAccepted()) return false;
  QDropEvent dropped(at, move.dropAction(), data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &dropped);
  return dropped.isAccepted();
}

// The pop-up menu of a node as the right mouse button opens it; the command chosen by its text.
void popup(QTreeWidget* tree, QTreeWidgetItem* node, const QString& command) {
  tree->scrollToItem(node);
  const QPoint at = tree->visualItemRect(node).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &e);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions())
    if (a->text() == command) {
      menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  menu->close();
  FAIL() << "no command " << command.toStdString();
}

class ArchivistProgramTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    home.make(kService, QStringLiteral("registrator"));
    base = 1000000 + testNumber() * 100 + GetParam() * 10;
    cleanUp();
    adminExec(QStringLiteral("insert into %1.mappe (id, navn) values (%2, 'Arkivarmappe %2');"
                             "insert into %1.prosjekt (id, navn, mappe_id) values (%2, 'Arkivar %2', %2)")
                  .arg(schema())
                  .arg(base));
  }
  void TearDown() override {
    SetDialogResponder({});
    cleanUp();
  }
  QString schema() const { return QString::fromLatin1(viewers().at(size_t(GetParam())).schema); }
  // The archive that records the scanned files' names numbers its documents from its sequence.
  bool recordsNames() const { return schema() == QStringLiteral("oxa_marvek_arkiv"); }
  void cleanUp() {
    adminExec(
        QStringLiteral(
            "do $$ declare d integer; begin "
            "for d in select doknr from %1.fysisk_dokument where id_mappe = %2 loop "
            "delete from %1.dokument_side where doknr = d; "
            "delete from oxa_felles.media_fil where mediakort_id = d and mediakort_tabell_id = "
            "(select tabell_id from oxa_metadata.skjema__tabell where upper(navn) = upper('%1.fysisk_dokument')); "
            "delete from %1.logisk_dokument where fysisk_dokument_nr = d; "
            "delete from %1.fysisk_dokument where doknr = d; end loop; "
            "delete from %1.prosjekt where id = %2; delete from %1.mappe where id = %2; end $$")
            .arg(schema())
            .arg(base));
  }
  QString value(const QString& sql) { return adminValue(sql.arg(schema())); }

  // The questions the archivist meets are declared on the way; the save dialog gets the file.
  void answer() {
    questions.other = [this](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (!files || saveAs.isEmpty()) return false;
      files->selectFile(saveAs);
      static_cast<QDialog*>(files)->accept();
      return true;
    };
    questions.install();
  }

  // The archivist's way from the viewer of the window the program opened.
  void walk(QMainWindow* main);

  ProgramHome home;
  QTemporaryDir dir;
  int base = 0;
  Questions questions;
  QString saveAs;
};

void ArchivistProgramTest::walk(QMainWindow* main) {
  const QList<TfrmObjektRedigering*> opened = TfrmObjektRedigering::OpenWindows();
  ASSERT_EQ(opened.size(), 1);
  TfrmFysiskDokument* viewer = documentViewer(opened.first());
  ASSERT_NE(viewer, nullptr) << "the archive's document viewer shows the table";

  // "Filer til server..." from the viewer's tool bar.
  QAction* filer = viewer->Form()->actFilerTilServer;
  ASSERT_TRUE(filer->isVisible());
  ASSERT_TRUE(filer->isEnabled());
  filer->trigger();
  TfrmFilerTilServer* window = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* f = qobject_cast<TfrmFilerTilServer*>(w); f && f->isVisible()) window = f;
  ASSERT_NE(window, nullptr) << questions.asked.join(u'\n').toStdString();
  // The window works on the document table of the viewer's archive.
  EXPECT_EQ(window->Arkiv().skjema.toLower(), schema());
  EXPECT_EQ(QString::number(window->Arkiv().tabellId),
            value(QStringLiteral("select tabell_id from oxa_metadata.skjema__tabell where upper(navn) = "
                                 "upper('%1.fysisk_dokument')")));
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->resize(1150, 760);

  // A scan of three pages, found in the local tree from the root.
  const QString scan = dir.filePath(QStringLiteral("%1.tif").arg(base + 1));
  writeScan(scan, mixedPages(3, 120, 170));
  auto* drive = window->findChild<QComboBox*>(QStringLiteral("cbDrive"));
  drive->setCurrentIndex(1);
  const QModelIndex file = window->Lokal()->Model()->index(scan);
  ASSERT_TRUE(file.isValid());
  window->LokalTre()->setCurrentIndex(file);

  // Dropped on the folder: asked about the new document, sent, and the folder shows it.
  TMappeTreWidget* tree = window->MappeTre();
  QTreeWidgetItem* projects = child(tree, nullptr, QStringLiteral("Prosjektmapper"));
  ASSERT_NE(projects, nullptr);
  expand(tree, projects);
  QTreeWidgetItem* folder = child(tree, projects, QStringLiteral("Arkivar %1").arg(base));
  ASSERT_NE(folder, nullptr);
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, window->Lokal()->Model()->mimeData({file}), folder));
  ASSERT_TRUE(waitUntil([&] { return !window->Sender(); }, 120000));
  ASSERT_EQ(questions.asked.size(), 1) << questions.asked.join(u'\n').toStdString();
  EXPECT_TRUE(questions.pending().isEmpty());
  // The document, in the folder: numbered by its file's name, or, in the archive that records the
  // files' names, by the archive's sequence, with the name recorded.
  const QString made = value(
      QStringLiteral("select string_agg(doknr || ':' || coalesce(dokfilnavn, ''), ',') from %1.fysisk_dokument "
                     "where id_mappe = ") +
      QString::number(base));
  ASSERT_EQ(made.count(u':'), 1) << made.toStdString();
  const int dokNr = made.section(u':', 0, 0).toInt();
  if (recordsNames()) {
    EXPECT_EQ(made.section(u':', 1), QFileInfo(scan).fileName());
  } else {
    EXPECT_EQ(dokNr, base + 1);
    EXPECT_EQ(made.section(u':', 1), QString());
  }
  // Nothing of it landed in another archive.
  const QString other = schema() == QStringLiteral("dokarkiv") ? QStringLiteral("oxa_marvek_arkiv")
                                                               : QStringLiteral("dokarkiv");
  if (!adminValue(QStringLiteral("select to_regnamespace('%1')").arg(other)).isEmpty()) {
    EXPECT_EQ(adminValue(QStringLiteral("select count(*) from %1.fysisk_dokument where doknr = %2 or dokfilnavn = '%3'")
                             .arg(other)
                             .arg(base + 1)
                             .arg(QFileInfo(scan).fileName())),
              QStringLiteral("0"));
  }
  // Every page has its number and its stamp picture.
  EXPECT_EQ(value(QStringLiteral("select string_agg(sidenummer || ':' || (frimerke is not null), ',' order by "
                                 "sidenummer) from %1.dokument_side where doknr = ") +
                  QString::number(dokNr)),
            QStringLiteral("1:true,2:true,3:true"));

  // The tree: the document, its three pages, each with its stamp for its picture.
  expand(tree, folder);
  QTreeWidgetItem* doc = child(tree, folder, QString::number(dokNr));
  ASSERT_NE(doc, nullptr);
  expand(tree, doc);
  ASSERT_EQ(doc->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* page = doc->child(i);
    EXPECT_TRUE(page->text(0).startsWith(QStringLiteral("Side: %1  ").arg(i + 1))) << page->text(0).toStdString();
    const QString id = page->text(0).section(QStringLiteral("mediagruppeid: "), 1).chopped(1);
    QImage stamp;
    ASSERT_TRUE(stamp.loadFromData(QByteArray::fromHex(
        value(QStringLiteral("select encode(frimerke, 'hex') from %1.dokument_side where mediafil_id = ") + id)
            .toLatin1())));
    const QImage shown = page->icon(0).pixmap(stamp.size()).toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_Grayscale8), stamp.convertToFormat(QImage::Format_Grayscale8))
        << "page " << i + 1;
  }

  // Page 2's copy opened from the tree: the document in the viewer of its table, page 2 on "Kopier".
  QTreeWidgetItem* page2 = doc->child(1);
  expand(tree, page2);
  ASSERT_EQ(page2->childCount(), 1);
  const QString copy = value(
      QStringLiteral("select mediafil_id from %1.dokument_side where sidenummer = 2 and doknr = ") +
      QString::number(dokNr));
  EXPECT_TRUE(page2->child(0)->text(0).endsWith(QStringLiteral("Mediaobjekt: ") + copy))
      << page2->child(0)->text(0).toStdString();
  popup(tree, page2->child(0), QStringLiteral("Åpne Dokumentsidekopi"));
  TfrmFysiskDokument* shown = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    const QList<TfrmObjektRedigering*> windows = TfrmObjektRedigering::OpenWindows();
    shown = windows.size() > 1 ? documentViewer(windows.last()) : nullptr;
    return shown && shown->CurrentDoknr() == dokNr;
  })) << questions.asked.join(u'\n').toStdString();
  auto* form = shown->Form();
  EXPECT_EQ(form->pgcDokument->currentWidget(), form->tabKopier);
  EXPECT_EQ(shown->ShownPage(), copy);
  db::DataSet* pages = shown->DataSetByName(QStringLiteral("dsetSideKopi"));
  EXPECT_EQ(pages->fieldByName(QStringLiteral("SIDENR")).asInteger(), 2);
  ASSERT_TRUE(waitUntil([&] { return shown->EnkeltBilde()->Viewer()->HasPicture(); }));
  const QImage picture = shown->EnkeltBilde()->Viewer()->Picture();
  const PageInfo second = infoOf(scan, 1);
  EXPECT_EQ(picture.size(), QSize(int(second.width), int(second.height)));
  const std::vector<uint32_t> pixels = rgbaOf(scan, 1);
  ASSERT_EQ(pixels.size(), size_t(second.width) * second.height);
  // A pixel of the page's pattern, as libtiff reads it (0xAABBGGRR).
  const uint32_t p = pixels[size_t(5) * second.width + 7];
  EXPECT_EQ(picture.pixelColor(7, 5).red(), int(p & 0xff));

  // "Alle sider": the three pages in one file, in order.
  saveAs = dir.filePath(QStringLiteral("alle"));
  QTest::mouseClick(form->btnLagreAlleSider, Qt::LeftButton);
  const QString saved = saveAs + QStringLiteral(".tif");
  // The save runs behind its progress window; the file is there, whole, when the window has gone.
  const auto progressWindowThere = [] {
    const QList<QWidget*> all = QApplication::allWidgets();
    return std::any_of(all.begin(), all.end(),
                       [](QWidget* w) { return w->objectName() == QStringLiteral("ToparkSiderProgress"); });
  };
  EXPECT_TRUE(waitUntil([&] { return !progressWindowThere() && QFileInfo::exists(saved); }, 60000))
      << questions.asked.join(u'\n').toStdString();
  ASSERT_TRUE(QFileInfo::exists(saved)) << questions.asked.join(u'\n').toStdString();
  ASSERT_EQ(infoOf(saved).pages, 3);
  for (int i = 0; i < 3; ++i) {
    const PageInfo in = infoOf(scan, i);
    const PageInfo out = infoOf(saved, i);
    EXPECT_EQ(out.width, in.width) << "page " << i + 1;
    EXPECT_EQ(out.height, in.height) << "page " << i + 1;
    EXPECT_EQ(rgbaOf(saved, i), rgbaOf(scan, i)) << "page " << i + 1;
  }

  // "Mange til server..." from the same viewer: a file whose name is no document number is listed
  // with its reason, beside a file of a document the archive does not have; the window stays
  // usable, and the file of the new document is sorted for sending.
  QDir().mkpath(dir.filePath(QStringLiteral("mange")));
  for (const QString& name : {QStringLiteral("12a"), QString::number(base + 9), QString::number(dokNr)})
    writeScan(dir.filePath(QStringLiteral("mange/%1.tif").arg(name)), mixedPages(1, 40, 50));
  QString reasons;
  int sendable = -1;
  bool markerEnabled = false;
  QTimer::singleShot(0, [&] {
    auto* many = qobject_cast<TfrmMultipleFilerTilServer*>(QApplication::activeModalWidget());
    if (!many) return;
    many->findChild<QComboBox*>(QStringLiteral("cbDrive"))->setCurrentIndex(1);
    many->LokalTre()->setCurrentIndex(many->Lokal()->Model()->index(dir.filePath(QStringLiteral("mange"))));
    QTest::mouseClick(many->findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
    QStringList lines;
    for (int i = 0; i < many->IkkeOverfores()->count(); ++i) lines << many->IkkeOverfores()->item(i)->text();
    reasons = lines.join(u'\n');
    sendable = many->Overfores()->count();
    markerEnabled = many->findChild<QPushButton*>(QStringLiteral("btnMarker"))->isEnabled();
    many->grab().save(QDir(artifactDir()).filePath(QStringLiteral("archivist_many_%1.png").arg(GetParam())));
    many->reject();
  });
  viewer->Form()->actMangeTilServer->trigger();
  EXPECT_EQ(sendable, 1);
  EXPECT_TRUE(markerEnabled);
  EXPECT_TRUE(reasons.contains(QStringLiteral("12a.tif  –  Forventet å finne dokumentnummer i filnavn, men fant: 12a")))
      << reasons.toStdString();
  EXPECT_TRUE(reasons.contains(QStringLiteral("%1.tif  –  Dokument %1 finnes ikke i arkivet").arg(base + 9)))
      << reasons.toStdString();
  main->grab().save(QDir(artifactDir()).filePath(QStringLiteral("archivist_%1.png").arg(GetParam())));
}

TEST_P(ArchivistProgramTest, ScansAreSentFoundOpenedAndSavedFromTheArchiveViewer) {
  const ArchiveViewer& v = viewers().at(size_t(GetParam()));
  answer();
  bool walked = false;
  SetMainWindowCheckHook([&](QMainWindow* main) {
    walked = true;
    walk(main);
  });
  const int exitCode = RunProgramWith({QStringLiteral("oxa"), QStringLiteral("-u"),
                                       QStringLiteral("registrator/@") + kService, QStringLiteral("--open"),
                                       QString::fromUtf8(v.path), QStringLiteral("--show-object"),
                                       QStringLiteral("--main-window-check")});
  SetMainWindowCheckHook({});
  EXPECT_TRUE(walked);
  EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(ArchiveViewers, ArchivistProgramTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(viewers().at(size_t(info.param)).name);
                         });

}  // namespace
}  // namespace oxa::test
