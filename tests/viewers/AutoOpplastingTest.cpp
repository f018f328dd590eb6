// The automatic upload against the demo database, as a photographer: the set-up stored per user,
// table and viewer; the developing program started only when it can be; developed TIFFs written
// slowly by a fake developing program, taken only when whole and filed on the object the viewer
// showed when they appeared; failed transfers undone with the file back in the developed folder;
// and the "Velg" dialog and the settings dialog as a user works them.

#include "DbTestSupport.h"
#include "Exception.h"
#include "F_BildeInnlegging_Forvalg.h"
#include "F_CaptureOneProperties.h"
#include "L1basis.h"
#include "MediaTestSupport.h"
#include "OXA_BasisDialogs.h"
#include "OXA_CaptureOne_Imp.h"
#include "OXA_DOAMetaController.h"
#include "OXA_Logging.h"
#include "OXA_MetaData_Imp.h"
#include "OXA_PhotoUploading.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/Session.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <functional>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;
using namespace oxa::test;

namespace {

// The viewer the pictures belong to, as the upload sees it: which object it shows.
struct HostViewer : IOxaPhotoUploading_ExternalObjectViewer {
  QString current;
  int refreshed = 0;
  void RefreshObject() override { ++refreshed; }
  bool HasCurrentObject() override { return !current.isEmpty(); }
  void GetCurrentObjectID(QString& id) override { id = current; }
  void SaveChanges() override {}
};

// The model of all the demo's tables on a registrar's session.
struct UploadDemo {
  UploadDemo() {
    static bool started = false;
    if (!started) {
      InitL1basis();
      InitOXA_Basis();
      InitFoundationGUI();
      InitOXA_CaptureOneGUI();
      started = true;
    }
    SetMetaDataNoticeSink([](const QString&) {});
    session = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
    session->setRoles(QStringLiteral("OXA_BRUKER, OXA_FOTO, OXA_KUNST, OXA_ARKIV, OXA_EKS"));
    controller = std::make_unique<TOXA_DOAMetaController>();
    controller->ApplicationID = -1;
    controller->Session = session.get();
    controller->GenericOperationsPackage = new TOxaOraclePackage(controller.get());
    controller->SetActive(true);
    services = CreateDBServices(session.get(), false);
    verk = controller->GetMetaData()->FindTableByID(204);
    fotokort = controller->GetMetaData()->FindTableByID(105);
    for (const char* sub : {"raw", "fremkalt", "overfort", "program"})
      QDir(dir.path()).mkpath(QString::fromLatin1(sub));
  }
  ~UploadDemo() {
    SetDialogResponder({});
    services.reset();
    controller.reset();
  }
  QString sub(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
  // A new work of art of the demo, committed: the object pictures are filed on.
  QString newWork() {
    const QString title = uniqueName(QStringLiteral("verk"));
    adminExec(QStringLiteral("insert into kunst.verk (inventarnr, tittel) values ('%1', '%1')").arg(title));
    return adminValue(QStringLiteral("select verk_id from kunst.verk where tittel = '%1'").arg(title));
  }
  std::shared_ptr<TOxaMediaAutoOpplasting> oppsett() {
    auto o = std::make_shared<TOxaMediaAutoOpplasting>(services, QStringLiteral("TTestVerkViewer"), nullptr, verk);
    o->SetFremkalteMappe(sub("fremkalt"));
    o->SetRawMappe(sub("raw"));
    o->SetOverfoerteMappe(sub("overfort"));
    o->SetMediakortTabell(fotokort);
    o->SetRelasjonID(2);
    o->SetProcessString(QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" default=\"1\">\r\n</IMAGE>"));
    return o;
  }
  // An uncompressed TIFF of noise, unique to the seed.
  QByteArray tiff(quint32 seed) {
    QImage image(180, 180, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
  }
  // The objects of kunst.verk a file of that name was filed on, and whether its content and raw
  // original are the given bytes.
  static QString filedAs(const QString& path) {
    return adminValue(
        QStringLiteral(
            "select string_agg(o.rad_id || ':' || md5((f.bilde).content) || ':' || "
            "coalesce(md5(k.innhald), '-') || ':' || (f.relasjon_id is null) || ':' || o.relasjon_id, ',') "
            "from oxa_felles.media_fil f "
            "join oxa_felles.mediagruppe_enhet e on e.mediakort_tabell_id = f.mediakort_tabell_id "
            " and e.mediakort_id = f.mediakort_id "
            "join oxa_felles.mediagruppe_eksterntobjekt o on o.mediagruppe_enhet_id = e.mediagruppe_enhet_id "
            " and o.tabell_id = 204 "
            "left join oxa_felles.media_kjelde k on k.mediafil_id = f.mediafil_id and k.format_id = 1 "
            "where f.orig_filnamn = '%1'")
            .arg(path));
  }
  static int rowsOf(const QString& path) {
    return adminValue(QStringLiteral("select count(*) from oxa_felles.media_fil where orig_filnamn = '%1'").arg(path))
        .toInt();
  }
  // Files of the media folder of the photo cards that hold these bytes: left behind.
  static int serverCopies(const QByteArray& bytes) {
    return adminValue(
               QStringLiteral(
                   "select count(*) from oxa_felles.media_format m, "
                   "lateral (select m.mappe || '/' || current_database() || '/105' d) p, "
                   "lateral pg_ls_dir(p.d, true, false) f "
                   "where m.format_id = 1 and md5(pg_read_binary_file(p.d || '/' || f, 0, 100000000, true)) = '%1'")
                   .arg(md5(bytes)))
        .toInt();
  }
  static QString logText(IOxaMediaAutoOpplasting& o) {
    QStringList lines;
    o.GetLogging()->GetLines(lines);
    return lines.join(QLatin1Char('\n'));
  }

  QTemporaryDir dir;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  TOxaMetaData_Table* verk = nullptr;
  TOxaMetaData_Table* fotokort = nullptr;
};

// A fake developing program: writes the raw file, then the developed TIFF into the developed
// folder in pieces, pausing between them as a slow program does.
QString writeFakeDeveloper(const UploadDemo& demo, const QString& stem, const QString& tiffSource,
                           const QString& rawSource) {
  const QString script = demo.sub("program") + QStringLiteral("/fremkaller.sh");
  QFile f(script);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  f.write(QStringLiteral("#!/bin/sh\n"
                         "cp '%1' '%2/%3.CR2'\n"
                         "size=$(wc -c < '%4')\n"
                         "i=0\n"
                         "while [ $((i * 8192)) -lt \"$size\" ]; do\n"
                         "  dd if='%4' of='%5' bs=8192 skip=$i seek=$i count=1 conv=notrunc status=none\n"
                         "  i=$((i + 1))\n"
                         "  sleep 0.15\n"
                         "done\n"
                         "touch '%6/ferdig'\n")
              .arg(rawSource, demo.sub("raw"), stem, tiffSource, developed, demo.sub("program"))
              .toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return script;
}

}  // namespace

TEST(AutoOpplastingSetup, TheSetUpIsStoredPerUserTableAndViewerAndReadBack) {
  UploadDemo demo;
  ASSERT_NE(demo.verk, nullptr);
  ASSERT_NE(demo.fotokort, nullptr);
  const QString viewer = uniqueName(QStringLiteral("TViewer"));
  auto o = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, viewer, nullptr, demo.verk);
  QStringList lines;
  o->GetLogging()->GetLines(lines);
  EXPECT_EQ(lines, QStringList{QStringLiteral("Startet...")});
  o->Hent();  // nothing stored yet
  EXPECT_TRUE(o->GetFremkalteMappe().isEmpty());
  EXPECT_EQ(o->GetMediakortTabell(), nullptr);
  EXPECT_EQ(o->GetRawEkstensjonEllerStandard(), QStringLiteral("tif"));

  o->SetFremkallingsprogram(QStringLiteral("/opt/fremkaller/bin/fremkall"));
  o->SetRawMappe(QStringLiteral("/data/raw"));
  o->SetFremkalteMappe(QStringLiteral("/data/fremkalt"));
  o->SetOverfoerteMappe(QStringLiteral("/data/overfort"));
  o->SetRawEkstensjon(QStringLiteral("CR2"));
  o->SetProcessString(QStringLiteral("<IMAGE type=\"Digital_Foto\"/>"));
  o->SetMediakortTabell(demo.fotokort);
  o->SetRelasjonID(2);
  o->Lagre();
  // No commit of its own: the row goes with the window's next commit.
  EXPECT_TRUE(demo.session->inTransaction());
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from oxa_metadata.autoopplasting_oppsett where viewer_id = '%1'")
                           .arg(viewer)),
            u"0");
  demo.services->Commit();
  EXPECT_EQ(adminValue(
                QStringLiteral("select usr || ' ' || tabell_id || ' ' || mediakort_tabell_id || ' ' || relasjon_id "
                               "from oxa_metadata.autoopplasting_oppsett where viewer_id = '%1'")
                    .arg(viewer)),
            QStringLiteral("REGISTRATOR 204 105 2"));

  auto again = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, viewer, nullptr, demo.verk);
  again->Hent();
  EXPECT_EQ(again->GetFremkallingsprogram(), QStringLiteral("/opt/fremkaller/bin/fremkall"));
  EXPECT_EQ(again->GetRawMappe(), QStringLiteral("/data/raw"));
  EXPECT_EQ(again->GetFremkalteMappe(), QStringLiteral("/data/fremkalt"));
  EXPECT_EQ(again->GetOverfoerteMappe(), QStringLiteral("/data/overfort"));
  EXPECT_EQ(again->GetRawEkstensjonEllerStandard(), QStringLiteral("CR2"));
  EXPECT_EQ(again->GetProcessString(), QStringLiteral("<IMAGE type=\"Digital_Foto\"/>"));
  EXPECT_EQ(again->GetMediakortTabell(), demo.fotokort);
  EXPECT_EQ(again->GetRelasjonID(), 2);
  EXPECT_EQ(again->GetRelasjonTekst(), QStringLiteral("Detalj"));
  EXPECT_EQ(again->GetMediakortTabellTekst(), QStringLiteral("Fotokort"));
  // Another viewer of the same table has a set-up of its own.
  auto other = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, viewer + u'2', nullptr, demo.verk);
  other->Hent();
  EXPECT_TRUE(other->GetFremkalteMappe().isEmpty());

  // Nobody reads or writes another user's set-up, whatever the client sends.
  TMediaBase base;
  base.SetDBServices(demo.services);
  EXPECT_THROW(base.GET_AUTOOPPLASTING_OPPSETT(QStringLiteral("ADMINISTRATOR"), 204, viewer), Exception);
  EXPECT_THROW(base.SET_AUTOOPPLASTING_OPPSETT(QStringLiteral("ADMINISTRATOR"), 204, {}, viewer), Exception);
  EXPECT_FALSE(
      base.GET_AUTOOPPLASTING_OPPSETT(QStringLiteral("registrator"), 204, viewer + u'3')->FREMKALTE_MAPPE.isValid())
      << "a missing row reads as nulls";
  demo.services->Rollback();
}

TEST(AutoOpplastingSetup, ReadinessSaysWhatIsMissing) {
  UploadDemo demo;
  struct Case {
    bool folders;
    bool mediakort;
    bool samlingsobjekt;
    QString message;
  };
  const Case cases[] = {
      {false, true, true,
       QStringLiteral("Både fremkallings, overføring og raw-sti må settes før man kan auto-opplaste bilder")},
      {true, false, true,
       QStringLiteral("Den tilhørende mediakort-typen må velges i oppsettet før man kan auto-opplaste bilder")},
      {true, true, false,
       QStringLiteral("Foreløpig er systemet slik at man kun kan auto-opplaste til samlingsobjekter")},
      {true, true, true, QString()},
  };
  for (const Case& c : cases) {
    auto o = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, QStringLiteral("TV"),
                                                       c.mediakort ? demo.fotokort : nullptr,
                                                       c.samlingsobjekt ? demo.verk : nullptr);
    if (c.folders) {
      o->SetFremkalteMappe(QStringLiteral("/a"));
      o->SetRawMappe(QStringLiteral("/b"));
      o->SetOverfoerteMappe(QStringLiteral("/c"));
    }
    QString message = QStringLiteral("x");
    EXPECT_EQ(o->KanAutoOpplaste(message), c.message.isEmpty());
    EXPECT_EQ(message, c.message);
  }
}

TEST(AutoOpplastingSetup, TheDevelopingProgramStartsOnlyWhenItIsAnExecutableFile) {
  UploadDemo demo;
  auto o = demo.oppsett();
  const QString notExecutable = demo.sub("program") + QStringLiteral("/les_meg.txt");
  UploadDemo::write(notExecutable, "tekst");
  const QString marker = demo.sub("program") + QStringLiteral("/startet");
  const QString program = demo.sub("program") + QStringLiteral("/fremkall; touch ") + marker;
  for (const QString& path : QStringList{QString(), demo.sub("program") + QStringLiteral("/finst_ikkje"), notExecutable,
                                         demo.sub("program"), program}) {
    o->SetFremkallingsprogram(path);
    try {
      o->StartFremkallingsprogram();
      ADD_FAILURE() << "started: " << path.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(),
                QStringLiteral("Du må først fortelle systemet hvor Capture One applikasjonen befinner seg."));
    }
  }
  EXPECT_FALSE(QFileInfo::exists(marker)) << "a path is never read by a shell";
}

TEST(AutoOpplasting, AFileWrittenSlowlyIsTakenOnlyWhenWholeAndGoesToTheObjectShownWhenItAppeared) {
  UploadDemo demo;
  const QString shownFirst = demo.newWork(), shownLater = demo.newWork();
  auto o = demo.oppsett();
  o->SetRawEkstensjon(QStringLiteral("CR2"));
  const QString stem = uniqueName(QStringLiteral("IMG"));
  const QByteArray tiff = demo.tiff(quint32(qHash(stem)));
  const QByteArray raw = "RAW-" + stem.toUtf8() + QByteArray(3000, 'r');
  const QString tiffSource = demo.sub("program") + QStringLiteral("/kilde.tif");
  const QString rawSource = demo.sub("program") + QStringLiteral("/kilde.CR2");
  UploadDemo::write(tiffSource, tiff);
  UploadDemo::write(rawSource, raw);
  o->SetFremkallingsprogram(writeFakeDeveloper(demo, stem, tiffSource, rawSource));

  HostViewer host;
  host.current = shownFirst;
  auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
      o->LagKatalogLytter(&host, false, nullptr));
  ASSERT_NE(listener, nullptr);
  // Short enough that the pauses of the program alone would let a half file through.
  listener->SetStilleTid(60);
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  QStringList overfort;
  QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()),
                   &TOxaAutoOpplastingSignaler::Overfort,
                   [&](const QString& file, const QString& id) { overfort << file + u'>' + id; });
  // At every scan: while the file is not whole, nothing of it is in the database.
  int scansWhileHalf = 0;
  bool takenHalf = false;
  QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()), &TOxaAutoOpplastingSignaler::Sjekket,
                   [&] {
                     const qint64 size = QFileInfo(developed).size();
                     if (QFileInfo::exists(developed) && size < tiff.size()) {
                       ++scansWhileHalf;
                       if (UploadDemo::rowsOf(developed) > 0) takenHalf = true;
                       // The photographer moves on to the next object while the program still writes.
                       if (scansWhileHalf == 2) host.current = shownLater;
                     }
                   });

  o->StartFremkallingsprogram();
  ASSERT_TRUE(waitUntil([&] { return !overfort.isEmpty(); }, 60000)) << UploadDemo::logText(*o).toStdString();
  EXPECT_FALSE(takenHalf);
  EXPECT_GE(scansWhileHalf, 2);
  EXPECT_EQ(overfort, QStringList{developed + u'>' + shownFirst});
  EXPECT_EQ(UploadDemo::filedAs(developed), QString(shownFirst + u':' + UploadDemo::md5(tiff) + u':' +
                                                    UploadDemo::md5(raw) + QStringLiteral(":true:2")));
  EXPECT_FALSE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::md5(fileBytes(demo.sub("overfort") + u'/' + stem + QStringLiteral(".tif"))),
            UploadDemo::md5(tiff));
  EXPECT_EQ(host.refreshed, 0) << "the viewer shows another object now";
  const QString log = UploadDemo::logText(*o);
  EXPECT_TRUE(log.contains(QStringLiteral("<Laster opp: ") + developed + u'>')) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("   Ferdig overført\n   Lagt på objekt: ") + shownFirst))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("</Laster opp: ") + developed + u'>')) << log.toStdString();
  EXPECT_FALSE(demo.session->inTransaction()) << "the viewer's session is not used";
  EXPECT_EQ(UploadDemo::serverCopies(tiff) + UploadDemo::serverCopies(raw), 0);
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(demo.sub("program") + QStringLiteral("/ferdig")); }, 30000));
}

TEST(AutoOpplasting, AFailedTransferIsRolledBackAndTheFileIsBackInTheDevelopedFolder) {
  UploadDemo demo;
  auto o = demo.oppsett();
  HostViewer host;
  struct Case {
    const char* what;
    bool missingObject;  // the object was deleted by someone else: the registration fails
    bool blockedTarget;  // the transferred folder holds a folder of the file's name: the last move fails
  };
  for (const Case& c : {Case{"object", true, false}, Case{"target", false, true}}) {
    SCOPED_TRACE(c.what);
    const QString work = demo.newWork();
    host.current = c.missingObject ? QStringLiteral("999999999") : work;
    const QString stem = uniqueName(QStringLiteral("FEIL"));
    const QByteArray tiff = demo.tiff(quint32(qHash(stem)));
    const QByteArray raw = "RAW-" + stem.toUtf8();
    UploadDemo::write(demo.sub("raw") + u'/' + stem + QStringLiteral(".tif"), raw);
    const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
    if (c.blockedTarget) {
      QDir(demo.sub("overfort")).mkpath(stem + QStringLiteral(".tif/opptatt"));
    }
    auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
        o->LagKatalogLytter(&host, false, nullptr));
    listener->SetStilleTid(60);
    QStringList failed;
    QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()),
                     &TOxaAutoOpplastingSignaler::Feilet,
                     [&](const QString& file, const QString& message) { failed << file + u'|' + message; });
    UploadDemo::write(developed, tiff);
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, 60000)) << UploadDemo::logText(*o).toStdString();
    // Back where the photographer left it, whole, and nothing of it on the server.
    EXPECT_EQ(UploadDemo::md5(fileBytes(developed)), UploadDemo::md5(tiff));
    EXPECT_FALSE(QFileInfo::exists(developed + QStringLiteral(".oxatmp")));
    EXPECT_EQ(UploadDemo::rowsOf(developed), 0);
    EXPECT_EQ(UploadDemo::serverCopies(tiff) + UploadDemo::serverCopies(raw), 0);
    EXPECT_FALSE(dynamic_cast<IOxaOracleDOADBServices&>(listener->EgneServices()).GetSession()->inTransaction());
    EXPECT_TRUE(UploadDemo::logText(*o).contains(QStringLiteral("Problem under automatisk opplasting av bilde: ")));
    // Not taken again while it stays as it is: the scans go on without a second try.
    listener->CheckDevelopedFiles();
    listener->CheckDevelopedFiles();
    EXPECT_EQ(failed.size(), 1);
    QFile::remove(developed);
  }
}

TEST(AutoOpplasting, NothingIsScannedWithoutAnObjectAndAMissingRawFileIsLoggedOnce) {
  UploadDemo demo;
  auto o = demo.oppsett();
  HostViewer host;  // shows nothing
  const QString stem = uniqueName(QStringLiteral("UTAN"));
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  UploadDemo::write(developed, demo.tiff(7));
  auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
      o->LagKatalogLytter(&host, false, nullptr));
  listener->SetStilleTid(30);
  QSignalSpy scans(listener->Signaler(), SIGNAL(Sjekket()));
  ASSERT_TRUE(waitUntil([&] { return scans.count() >= 1; }));
  for (int i = 0; i < 3; ++i) listener->CheckDevelopedFiles();
  EXPECT_TRUE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::logText(*o), QStringLiteral("Startet..."));

  // An object is shown (the frame scans when its viewer shows another object): the file is noted
  // for it, but its raw file (tif, the standard) is missing.
  host.current = demo.newWork();
  listener->CheckDevelopedFiles();
  const QString rawPath = demo.sub("raw") + u'/' + stem + QStringLiteral(".tif");
  ASSERT_TRUE(
      waitUntil([&] { return UploadDemo::logText(*o).contains(QStringLiteral("Fant ikke tilhørende raw-fil")); },
                30000));
  const int before = int(scans.count());
  ASSERT_TRUE(waitUntil([&] { return scans.count() >= before + 3; }, 30000));
  EXPECT_EQ(UploadDemo::logText(*o).count(QStringLiteral("Fant ikke tilhørende raw-fil: ") + rawPath +
                                          QStringLiteral(" for filen: ") + developed),
            1);
  EXPECT_TRUE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::rowsOf(developed), 0);
  // The raw file comes: the picture goes in.
  UploadDemo::write(rawPath, "RAW");
  ASSERT_TRUE(waitUntil([&] { return UploadDemo::rowsOf(developed) == 1; }, 30000))
      << UploadDemo::logText(*o).toStdString();
  EXPECT_EQ(host.refreshed, 1);
}

TEST(AutoOpplastingDialogs, VelgOffersTheMediaCardsAndRelationsOfTheCollectionTable) {
  UploadDemo demo;
  TfrmBildeInnlegging_Forvalg dialog(demo.services, demo.verk);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Velg"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("txtSamlingsobjekt"))->text(), QStringLiteral("Kunstverk"));
  auto* types = dialog.findChild<QTableWidget*>(QStringLiteral("grdMediatype"));
  auto* cards = dialog.findChild<QTableWidget*>(QStringLiteral("grdMediakortType"));
  auto* relations = dialog.findChild<QTableWidget*>(QStringLiteral("grdRelasjon"));
  ASSERT_EQ(types->rowCount(), 1);
  EXPECT_EQ(types->item(0, 0)->text(), QStringLiteral("Foto"));
  ASSERT_EQ(cards->rowCount(), 1);
  EXPECT_EQ(cards->item(0, 1)->text(), QStringLiteral("105"));
  ASSERT_EQ(relations->rowCount(), 2);
  EXPECT_EQ(relations->item(0, 0)->text(), QStringLiteral("Avbilder"));
  // The user picks "Detalj" with the keys and leaves with Enter.
  relations->setFocus();
  QTest::keyClick(relations, Qt::Key_Down);
  EXPECT_EQ(dialog.ValgtRelasjon(), 2);
  EXPECT_EQ(dialog.ValgtMediakortTabell(), demo.fotokort);
  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
  EXPECT_TRUE(ok->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_TRUE(dialog.grab().save(artifactDir() + QStringLiteral("/BildeInnlegging_Velg.png")));

  // A table without media cards to choose: nothing to pick, "Ok" stays off.
  TfrmBildeInnlegging_Forvalg none(demo.services, demo.controller->GetMetaData()->FindTableByID(205));
  EXPECT_EQ(none.findChild<QTableWidget*>(QStringLiteral("grdMediatype"))->rowCount(), 0);
  EXPECT_FALSE(none.findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled());
}

TEST(AutoOpplastingDialogs, TheSettingsDialogShowsTheProgramAndStoresWhatTheUserChanged) {
  UploadDemo demo;
  auto o = demo.oppsett();
  o->SetFremkallingsprogram(demo.sub("program") + QStringLiteral("/finst_ikkje"));
  bool shown = false;
  SetDialogResponder([&](QDialog& d) {
    if (d.windowTitle() == QStringLiteral("Velg")) {
      auto* relations = d.findChild<QTableWidget*>(QStringLiteral("grdRelasjon"));
      relations->setCurrentCell(0, 0);
      QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
      return;
    }
    if (d.windowTitle() != QStringLiteral("Innstillinger")) return;
    shown = true;
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("lblProgramStatus"))
                    ->text()
                    .startsWith(QStringLiteral("Programmet finnes ikke eller kan ikke startes")));
    EXPECT_FALSE(d.findChild<QGroupBox*>(QStringLiteral("grpMediakort"))->isHidden());
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtRelasjon"))->text(), QStringLiteral("Detalj"));
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtMediakort"))->text(), QStringLiteral("Fotokort"));
    auto* ext = d.findChild<QComboBox*>(QStringLiteral("cboRawEkstensjon"));
    ext->setFocus();
    ext->lineEdit()->selectAll();
    QTest::keyClicks(ext->lineEdit(), QStringLiteral("SRF"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnEndre")), Qt::LeftButton);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtRelasjon"))->text(), QStringLiteral("Avbilder"));
    ASSERT_TRUE(d.grab().save(artifactDir() + QStringLiteral("/AutoOpplasting_Innstillinger.png")));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  });
  ASSERT_TRUE(o->RedigerOppsett(nullptr));
  EXPECT_TRUE(shown);
  EXPECT_EQ(o->GetRawEkstensjon(), QStringLiteral("SRF"));
  EXPECT_EQ(o->GetRelasjonID(), 1);
  EXPECT_TRUE(demo.session->inTransaction()) << "stored with the window's next commit";
  demo.services->Rollback();
}
