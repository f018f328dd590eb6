// All pages of a demo document saved as one multi-page TIFF file by each version filter, read back
// with libtiff: the number of pages, their order and kinds, and each page's pixels against the
// stored page the database holds. A failure half way, a stop and a document without pages leave no
// file; the pages print to a PDF file. Each job is started as the viewers start it, behind its
// progress window, and its outcome is what the user sees when that window has gone.
#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_Topark_MultiPageSave.h"
#include "db/Query.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtCore/QThread>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/mount.h>
#include <tiffio.h>

using namespace oxa;
using namespace oxa::test;

namespace {

constexpr int kTwelve = 53012;  // 12 pages: grey scan, JPEG display copy, black-and-white copy
constexpr int kFifty = 53050;   // 50 grey scans
constexpr int kNoPages = 53000;

// A click as the window system delivers it: a window that a modal window blocks does not get it.
void clickInWindow(QWidget* w) {
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

class ToparkMultiPageSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tableId = documentTableId();
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { told << text; });
  }
  void TearDown() override { SetMessagePresenter({}); }

  // The media files the filter must give, in the order of the file, asked of the database apart
  // from the program.
  QStringList expectedFiles(int dokNr, int filter) {
    const QString base =
        QStringLiteral("from oxa_felles.media_fil f join dokarkiv.dokument_side s on s.mediafil_id = f.mediafil_id "
                       "where f.mediakort_tabell_id = %1 and f.mediakort_id = %2")
            .arg(tableId)
            .arg(dokNr);
    QString sql;
    if (filter == 0)
      sql =
          QStringLiteral(
              "select string_agg(f.mediafil_id::text, ',' order by s.sidenummer, (f.bilde).fileformat, f.mediafil_id) ") +
          base;
    else if (filter == 1)
      sql = QStringLiteral("select string_agg(id::text, ',' order by nr) from (select distinct on (s.sidenummer) "
                           "s.sidenummer nr, f.mediafil_id id ") +
            base + QStringLiteral(" order by s.sidenummer, s.fremvisning desc, f.mediafil_id) v");
    else
      sql = QStringLiteral("select string_agg(f.mediafil_id::text, ',' order by s.sidenummer, f.mediafil_id) ") + base +
            QStringLiteral(" and f.orig_filnamn like '%\\_bw.tif'");
    const QString ids = adminValue(sql);
    return ids.isEmpty() ? QStringList() : ids.split(u',');
  }
  QImage stored(const QString& mediafilId) {
    const QByteArray hex =
        adminValue(
            QStringLiteral("select encode(getcontent(bilde), 'hex') from oxa_felles.media_fil where mediafil_id = %1")
                .arg(mediafilId))
            .toLatin1();
    return QImage::fromData(QByteArray::fromHex(hex));
  }
  // The progress window of a page job, shown or not yet; null when there is none.
  static QProgressDialog* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("ToparkSiderProgress")) return qobject_cast<QProgressDialog*>(w);
    return nullptr;
  }
  // Started as the viewers start it; true when the job was done. The call comes back at once, and
  // the outcome is known when the job's window has gone.
  bool run(std::unique_ptr<TToparkMultiPageJob> job, const QString& text) {
    std::optional<bool> done;
    ToparkStartSideJobb(std::move(job), text, nullptr, [&done](bool ok) { done = ok; });
    EXPECT_TRUE(waitUntil([&] { return done.has_value() && !progressWindow(); }, 120000));
    return done.value_or(false);
  }
  bool save(int dokNr, int filter, const QString& path, std::function<void(int, const TToparkSide&)> after = {}) {
    auto job = std::make_unique<TToparkMultiPageOperation_Save>(demo.services, tableId, dokNr, filter, path);
    job->EtterSide = std::move(after);
    return run(std::move(job), QStringLiteral("Lagrer"));
  }
  // Every page of the file matches its stored page, pixel for pixel, in grey.
  void expectPages(const QString& path, const QStringList& files) {
    ASSERT_EQ(infoOf(path).pages, files.size());
    for (int i = 0; i < files.size(); ++i) {
      const QImage want = stored(files.at(i));
      ASSERT_FALSE(want.isNull()) << files.at(i).toStdString();
      const PageInfo info = infoOf(path, i);
      ASSERT_EQ(int(info.width), want.width()) << "side " << i;
      ASSERT_EQ(int(info.height), want.height()) << "side " << i;
      EXPECT_EQ(info.bits, want.depth() == 1 ? 1 : 8) << "side " << i;
      EXPECT_EQ(info.samples, 1) << "side " << i;
      const std::vector<uint32_t> got = rgbaOf(path, i);
      int different = 0;
      for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
          if (int(TIFFGetR(got[size_t(y) * want.width() + x])) != qGray(want.pixel(x, y))) ++different;
      EXPECT_EQ(different, 0) << "side " << i << " (mediafil " << files.at(i).toStdString() << ")";
    }
  }

  ArchiveDemo demo;
  int tableId = 0;
  QTemporaryDir dir;
  QStringList told;
};

struct FilterCase {
  int filter;
  int pages;
  int bits;  // of every page; 0: mixed
};

class ToparkMultiPageFilterTest : public ToparkMultiPageSaveTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ToparkMultiPageFilterTest, TheFileHoldsThePagesOfTheFilterInOrder) {
  const FilterCase c = GetParam();
  const QString path = dir.filePath(QStringLiteral("%1_%2.tif").arg(kTwelve).arg(c.filter));
  const QStringList files = expectedFiles(kTwelve, c.filter);
  ASSERT_EQ(files.size(), c.pages);
  ASSERT_TRUE(save(kTwelve, c.filter, path)) << told.join(u'\n').toStdString();
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  expectPages(path, files);
  if (c.bits) {
    EXPECT_EQ(infoOf(path, c.pages - 1).bits, c.bits);
  }
  // Nothing but the file is left in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Filters, ToparkMultiPageFilterTest,
                         ::testing::Values(FilterCase{vfDefaultVersjon, 12, 8}, FilterCase{vfAlleVersjoner, 36, 0},
                                           FilterCase{vfSortHvitt, 12, 1}));

TEST_F(ToparkMultiPageSaveTest, FilterAllKeepsEachPagesVersionsTogetherByFormat) {
  const QString path = dir.filePath(QStringLiteral("alle.tif"));
  ASSERT_TRUE(save(kTwelve, vfAlleVersjoner, path)) << told.join(u'\n').toStdString();
  // Per page: the JPEG display copy (JFIF before TIFF), the grey scan, the black-and-white copy.
  for (int page = 0; page < 12; ++page) {
    EXPECT_EQ(infoOf(path, page * 3).bits, 8);
    EXPECT_EQ(infoOf(path, page * 3 + 1).bits, 8);
    EXPECT_EQ(infoOf(path, page * 3 + 2).bits, 1);
  }
}

TEST_F(ToparkMultiPageSaveTest, FiftyScansAreSavedAsFiftyPagesLowestFirst) {
  const QString path = dir.filePath(QStringLiteral("femti.tif"));
  ASSERT_TRUE(save(kFifty, vfDefaultVersjon, path)) << told.join(u'\n').toStdString();
  expectPages(path, expectedFiles(kFifty, vfDefaultVersjon));
}

TEST_F(ToparkMultiPageSaveTest, AFailureAtPageSevenLeavesTheChosenFileAsItWas) {
  const QString path = dir.filePath(QStringLiteral("dokument.tif"));
  // No file before: none after.
  EXPECT_FALSE(save(kTwelve, vfDefaultVersjon, path, [](int index, const TToparkSide&) {
    if (index == 6) throw Exception(QStringLiteral("Disken er full"));
  }));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.at(0).contains(QStringLiteral("Disken er full"))) << told.at(0).toStdString();

  // A file there before keeps what it had.
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("gammel fil");
  }
  told.clear();
  EXPECT_FALSE(save(kTwelve, vfDefaultVersjon, path, [](int index, const TToparkSide&) {
    if (index == 6) throw Exception(QStringLiteral("Disken er full"));
  }));
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), QByteArray("gammel fil"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("dokument.tif")});

  // And a save that runs whole replaces it.
  told.clear();
  ASSERT_TRUE(save(kTwelve, vfDefaultVersjon, path)) << told.join(u'\n').toStdString();
  EXPECT_EQ(infoOf(path).pages, 12);
}

// A save to a full disk says so in Norwegian, with libtiff's and the system's own words after it,
// and leaves nothing on the disk. The disk is a small file system of the case's own.
TEST_F(ToparkMultiPageSaveTest, ASaveToAFullDiskSaysTheDiskIsFull) {
  const QString mount = dir.filePath(QStringLiteral("liten-disk"));
  ASSERT_TRUE(QDir().mkpath(mount));
  const QByteArray at = QFile::encodeName(mount);
  if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{at};
  const QString path = QDir(mount).filePath(QStringLiteral("dokument.tif"));
  EXPECT_FALSE(save(kTwelve, vfDefaultVersjon, path));
  ASSERT_EQ(told.size(), 1);
  const QString said = told.at(0);
  EXPECT_TRUE(said.startsWith(
      QStringLiteral("Kan ikke skrive %1: Disken er full.\n\nDetaljer fra TIFF-biblioteket: ").arg(path)))
      << said.toStdString();
  // libtiff's own words come after the Norwegian, never in their place.
  EXPECT_GT(said.size(), said.indexOf(QStringLiteral("TIFF-biblioteket: ")) + 20) << said.toStdString();
  EXPECT_TRUE(QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
  // The same save to a disk with room runs whole.
  told.clear();
  const QString roomy = dir.filePath(QStringLiteral("dokument.tif"));
  ASSERT_TRUE(save(kTwelve, vfDefaultVersjon, roomy)) << told.join(u'\n').toStdString();
  EXPECT_EQ(infoOf(roomy).pages, 12);
}

// "Avbryt", Esc and the window's close button stop the save after the page it is at, and the progress
// window stays up (keeping the other windows blocked) until the job has ended; no file is left.
TEST_F(ToparkMultiPageSaveTest, AvbrytStopsTheSaveAndTheWindowStaysUpUntilItHasStopped) {
  const QString path = dir.filePath(QStringLiteral("avbrutt.tif"));
  std::atomic<bool> goOn{false};
  std::atomic<int> pages{0};
  auto job = std::make_unique<TToparkMultiPageOperation_Save>(demo.services, tableId, kFifty, vfDefaultVersjon, path);
  // The second page waits until the user has pressed the buttons.
  job->EtterSide = [&](int index, const TToparkSide&) {
    ++pages;
    if (index == 1)
      while (!goOn) QThread::msleep(5);
  };
  std::optional<bool> done;
  ToparkStartSideJobb(std::move(job), QStringLiteral("Lagrer"), nullptr, [&done](bool ok) { done = ok; });
  // The call has come back while the job runs.
  EXPECT_FALSE(done.has_value());
  QPointer<QProgressDialog> progress;
  ASSERT_TRUE(waitUntil([&] {
    progress = progressWindow();
    return progress && progress->isVisible();
  })) << "the progress window shows while the job runs";
  EXPECT_EQ(QApplication::activeModalWidget(), progress.data());
  QStringList seen;
  QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
  seen << QStringLiteral("Avbryt: %1, %2").arg(progress->isVisible()).arg(progress->labelText());
  QTest::keyClick(progress, Qt::Key_Escape);
  seen << QStringLiteral("Esc: %1").arg(progress->isVisible());
  progress->close();
  seen << QStringLiteral("lukk: %1").arg(progress->isVisible());
  progress->grab().save(QDir(artifactDir()).filePath(QStringLiteral("topark_sider_avbryter.png")));
  EXPECT_FALSE(progress->findChild<QPushButton*>()->isEnabled());
  EXPECT_FALSE(done.has_value());
  goOn = true;
  ASSERT_TRUE(waitUntil([&] { return done.has_value() && !progress; }));
  EXPECT_FALSE(*done);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Avbryt: 1, Avbryter etter siden som behandles nå ..."),
                               QStringLiteral("Esc: 1"), QStringLiteral("lukk: 1")}));
  EXPECT_EQ(pages, 2) << "stopped after the page it was at";
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
  // A stop is the user's own: nothing to tell.
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window that started the save closed while the save runs (as the program closes its windows
// at its end): the save stops and is waited for, no file is left and nothing is reported as saved,
// and the program's other windows take input again. A next save runs whole.
TEST_F(ToparkMultiPageSaveTest, TheSaveStopsWithTheWindowThatStartedIt) {
  const QString path = dir.filePath(QStringLiteral("lukket.tif"));
  // Another of the program's windows, with a button the user may press.
  QMainWindow other;
  auto* button = new QPushButton(QStringLiteral("Søk"), &other);
  other.setCentralWidget(button);
  int pressed = 0;
  QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
  other.show();
  auto* viewer = new QMainWindow;
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->show();
  QPointer<QMainWindow> viewerAlive(viewer);
  std::atomic<int> pages{0};
  auto job = std::make_unique<TToparkMultiPageOperation_Save>(demo.services, tableId, kFifty, vfDefaultVersjon, path);
  TToparkMultiPageJob* running = job.get();
  // The second page waits until the job is asked to stop.
  job->EtterSide = [&pages, running](int index, const TToparkSide&) {
    ++pages;
    if (index == 1)
      while (!running->isCancelled()) QThread::msleep(5);
  };
  bool called = false;
  ToparkStartSideJobb(std::move(job), QStringLiteral("Lagrer"), viewer, [&called](bool) { called = true; });
  QPointer<QProgressDialog> progress;
  ASSERT_TRUE(waitUntil([&] {
    progress = viewer->findChild<QProgressDialog*>(QStringLiteral("ToparkSiderProgress"));
    return progress && progress->isVisible() && pages >= 2;
  }));
  EXPECT_EQ(QApplication::activeModalWidget(), progress.data());
  clickInWindow(button);
  EXPECT_EQ(pressed, 0) << "the other windows are blocked while the job runs";
  viewer->close();
  ASSERT_TRUE(waitUntil([&] { return !viewerAlive && !progress && !progressWindow(); }));
  // Events the job had posted before it stopped are dropped with it.
  EXPECT_TRUE(waitForQueued());
  EXPECT_FALSE(called);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The other window takes the user's click again.
  clickInWindow(button);
  EXPECT_EQ(pressed, 1);
  ASSERT_TRUE(save(kTwelve, vfDefaultVersjon, path)) << told.join(u'\n').toStdString();
  EXPECT_EQ(infoOf(path).pages, 12);
}


// The pages are read on the window's session: a change the window has not committed yet is still
// there, uncommitted, after a save that ran whole and after one that failed half way.
TEST_F(ToparkMultiPageSaveTest, TheWindowsUncommittedChangeOutlivesTheSave) {
  db::Session& s = *demo.session;
  const QString table = uniqueName(QStringLiteral("vindu_endring"));
  auto rows = [&] {
    db::Query q(&s);
    q.setSql(QStringLiteral("select count(*) from pg_temp.%1").arg(table));
    q.execute();
    return int(q.fieldAsInteger(0));
  };
  db::Query change(&s);
  change.setSql(QStringLiteral("create temporary table %1 (n integer)").arg(table));
  change.execute();
  change.setSql(QStringLiteral("insert into pg_temp.%1 values (1)").arg(table));
  change.execute();
  ASSERT_TRUE(s.inTransaction());

  ASSERT_TRUE(save(kTwelve, vfDefaultVersjon, dir.filePath(QStringLiteral("hel.tif"))))
      << told.join(u'\n').toStdString();
  EXPECT_TRUE(s.inTransaction());
  EXPECT_EQ(rows(), 1);

  EXPECT_FALSE(
      save(kTwelve, vfDefaultVersjon, dir.filePath(QStringLiteral("halv.tif")), [](int index, const TToparkSide&) {
        if (index == 6) throw Exception(QStringLiteral("Disken er full"));
      }));
  EXPECT_TRUE(s.inTransaction());
  EXPECT_EQ(rows(), 1);
  s.rollback();
}

TEST_F(ToparkMultiPageSaveTest, ADocumentWithoutPagesWritesNothingAndSaysSo) {
  const QString path = dir.filePath(QStringLiteral("tom.tif"));
  EXPECT_FALSE(save(kNoPages, vfDefaultVersjon, path));
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.at(0).contains(QStringLiteral("har ingen sider å lagre"))) << told.at(0).toStdString();

  told.clear();
  const QString pdf = dir.filePath(QStringLiteral("tom.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  EXPECT_FALSE(run(std::make_unique<TToparkMultiPageOperation_Print>(demo.services, tableId, kNoPages, vfDefaultVersjon,
                                                                     &printer),
                   QStringLiteral("Skriver ut")));
  EXPECT_FALSE(QFile::exists(pdf));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.at(0).contains(QStringLiteral("har ingen sider å skrive ut"))) << told.at(0).toStdString();
}

// The list of a document's page versions names each version's file format as its picture has it
// now, and sorts a page's versions by it: a display copy whose JPEG is replaced by a TIFF is listed
// as TIFF, after the scan. In a transaction that is rolled back, by every filter, both ways.
TEST_F(ToparkMultiPageSaveTest, ThePageListNamesEachVersionByThePictureItHasNow) {
  auto s = newSession();
  auto value = [&](const QString& sql, const QVariantMap& binds = {}) {
    db::Query q(s.get());
    q.setSql(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it) {
      q.declareVariable(it.key(), db::DataType::Integer);
      q.setVariable(it.key(), it.value());
    }
    q.execute();
    return q.eof() || q.fieldIsNull(0) ? QString() : q.fieldAsString(0);
  };
  const QVariantMap doc{{QStringLiteral("tabell"), tableId}, {QStringLiteral("doknr"), kTwelve}};
  const QString firstPage = QStringLiteral(
      "select string_agg(f.mediafil_id::text, ',' order by f.mediafil_id) from oxa_felles.media_fil f "
      "join dokarkiv.dokument_side s on s.mediafil_id = f.mediafil_id "
      "where f.mediakort_tabell_id = :tabell and f.mediakort_id = :doknr and s.sidenummer = 1 and (f.bilde).fileformat ");
  const QStringList tiffs = value(firstPage + QStringLiteral("= 'TIFF'"), doc).split(u',');
  const QString copy = value(firstPage + QStringLiteral("= 'JFIF'"), doc);
  ASSERT_EQ(tiffs.size(), 2);
  ASSERT_FALSE(copy.isEmpty());
  // The first page as each filter lists it: its versions with their formats, in order.
  auto listed = [&](int filter, bool ascending) {
    return value(QStringLiteral("select string_agg(d.bildeid || ':' || d.format, ',' order by n) "
                                "from dokarkiv.dokument_sider(:tabell, :doknr, :filter, %1) "
                                "with ordinality d(bildeid, sidenr, format, innholdsformat, n) where d.sidenr = 1")
                     .arg(ascending ? QStringLiteral("true") : QStringLiteral("false")),
                 {{QStringLiteral("tabell"), tableId},
                  {QStringLiteral("doknr"), kTwelve},
                  {QStringLiteral("filter"), filter}});
  };
  EXPECT_EQ(listed(vfAlleVersjoner, true), QStringLiteral("%1:JFIF,%2:TIFF,%3:TIFF").arg(copy, tiffs[0], tiffs[1]));

  db::Query replace(s.get());
  replace.setSql(QStringLiteral("update oxa_felles.media_fil set bilde = (select bilde from oxa_felles.media_fil "
                                "where mediafil_id = :scan) where mediafil_id = :copy"));
  replace.declareVariable(QStringLiteral("scan"), db::DataType::Integer);
  replace.declareVariable(QStringLiteral("copy"), db::DataType::Integer);
  replace.setVariable(QStringLiteral("scan"), tiffs[0].toInt());
  replace.setVariable(QStringLiteral("copy"), copy.toInt());
  replace.execute();

  QStringList nowTiff = QStringList(tiffs) << copy;
  std::sort(nowTiff.begin(), nowTiff.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  struct Case {
    int filter;
    QString firstPage;  // empty: not checked
    int versions;
  };
  const Case cases[] = {
      {vfAlleVersjoner, nowTiff.join(QStringLiteral(":TIFF,")) + QStringLiteral(":TIFF"), 36},
      {vfDefaultVersjon, copy + QStringLiteral(":TIFF"), 12},
      {vfSortHvitt, QString(), 12},
  };
  for (const Case& c : cases) {
    for (const bool ascending : {true, false}) {
      SCOPED_TRACE(testing::Message() << "filter " << c.filter << (ascending ? " stigende" : " synkende"));
      if (!c.firstPage.isEmpty()) {
        EXPECT_EQ(listed(c.filter, ascending), c.firstPage);
      }
      // Every version listed carries its picture's format.
      const QString counts = value(
          QStringLiteral(
              "select count(*) || ' ' || count(*) filter (where d.format is distinct from coalesce((f.bilde).fileformat, '')) "
              "from dokarkiv.dokument_sider(:tabell, :doknr, :filter, %1) d "
              "join oxa_felles.media_fil f on f.mediafil_id = d.bildeid")
              .arg(ascending ? QStringLiteral("true") : QStringLiteral("false")),
          {{QStringLiteral("tabell"), tableId},
           {QStringLiteral("doknr"), kTwelve},
           {QStringLiteral("filter"), c.filter}});
      EXPECT_EQ(counts, QStringLiteral("%1 0").arg(c.versions));
    }
  }
  s->rollback();
  EXPECT_EQ(listed(vfAlleVersjoner, true), QStringLiteral("%1:JFIF,%2:TIFF,%3:TIFF").arg(copy, tiffs[0], tiffs[1]));
}

TEST_F(ToparkMultiPageSaveTest, AnUnknownFilterIsRefused) {
  EXPECT_THROW(TToparkMultiPageOperation_Save(demo.services, tableId, kTwelve, 3,
                                              dir.filePath(QStringLiteral("x.tif"))),
               std::exception);
  EXPECT_THROW(ToparkSider(demo.services, tableId, kTwelve, -1), std::exception);
}

TEST_F(ToparkMultiPageSaveTest, ThePagesPrintToAPdfFileOnePageEach) {
  const QString pdf = dir.filePath(QStringLiteral("dokument.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  auto job = std::make_unique<TToparkMultiPageOperation_Print>(demo.services, tableId, kTwelve, vfSortHvitt, &printer);
  std::atomic<int> pages{0};
  job->EtterSide = [&pages](int, const TToparkSide&) { ++pages; };
  ASSERT_TRUE(run(std::move(job), QStringLiteral("Skriver ut"))) << told.join(u'\n').toStdString();
  EXPECT_EQ(pages, 12);
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 12);
  // Within margins of an inch: no page is wider than the paper less two inches.
  EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Inch), QMarginsF(1, 1, 1, 1));
}

TEST_F(ToparkMultiPageSaveTest, TheViewersChoiceOffersTheThreeFiltersDefaultFirst) {
  const auto filters = ToparkVersjonsfiltre();
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters.at(0), qMakePair(QStringLiteral("Default versjon av sidene"), 1));
  EXPECT_EQ(filters.at(1), qMakePair(QStringLiteral("Alle versjoner av sidene"), 0));
  EXPECT_EQ(filters.at(2), qMakePair(QStringLiteral("Alle sort-hvitt versjoner"), 2));
}

}  // namespace
