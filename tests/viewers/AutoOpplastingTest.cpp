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
#include "OXA_MetaDataModel.h"
#include "OXA_PhotoUploading.h"
#include "OXA_Package_MetaData_Pakke.h"
#include "db/Session.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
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

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives. With it a failed comparison shows the quoted text instead of a
// dump of the string's elements.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace oxa;
using namespace oxa::test;

namespace {

// The viewer the pictures belong to, as the upload sees it: which object it shows.
struct HostViewer : IOxaPhotoUploading_ExternalObjectViewer {
  // Empty means that no object is shown. Tests change it in the middle of a run to play the user
  // moving to another object.
  QString current;
  // Counts the refreshes, so a test can tell a viewer that still shows the picture's object (1)
  // from one that has moved on (0).
  int refreshed = 0;
  void RefreshObject() override { ++refreshed; }
  bool HasCurrentObject() override { return !current.isEmpty(); }
  void GetCurrentObjectID(QString& id) override { id = current; }
  void SaveChanges() override {}
};

// The model of all the demo's tables on a registrar's session.
struct UploadDemo {
  UploadDemo() {
    // The initialisers run once for the whole process, however many tests build a demo of their
    // own.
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
    // The session and the package are in place before the controller is activated, and the tables
    // are looked up only after that.
    controller->SetActive(true);
    services = CreateDBServices(session.get(), false);
    verk = controller->GetMetaData()->FindTableByID(204);
    fotokort = controller->GetMetaData()->FindTableByID(105);
    // The four folders of a run: raw originals, developed pictures, transferred pictures, and one
    // for scripts, source files and markers that must not lie in a watched folder. They sit in a
    // temporary folder of each demo, so the full path of a picture identifies it in the database.
    for (const char* sub : {"raw", "fremkalt", "overfort", "program"})
      QDir(dir.path()).mkpath(QString::fromLatin1(sub));
  }
  // The responder goes first, because it can hold references to locals of the test that are
  // already gone. Services and controller follow while the session they were built on still
  // exists.
  ~UploadDemo() {
    SetDialogResponder({});
    services.reset();
    controller.reset();
  }
  QString sub(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
  // A new work of art of the demo, committed: the object pictures are filed on.
  QString newWork() {
    // The unique title serves as the key to read the new id back, so the select finds this row
    // alone.
    const QString title = uniqueName(QStringLiteral("verk"));
    adminExec(QStringLiteral("insert into kunst.verk (inventarnr, tittel) values ('%1', '%1')").arg(title));
    return adminValue(QStringLiteral("select verk_id from kunst.verk where tittel = '%1'").arg(title));
  }
  // A set-up that would pass the readiness check, built in memory without reading or storing
  // anything. The raw extension is left unset, so a raw file is looked for as .tif unless the test
  // sets another; the viewer name is fixed, and the settings test finds its stored row by it.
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
    // At three bytes a pixel the picture alone is 97200 bytes, at least 12 of the fake program's
    // pieces of 8192, so there are many moments at which the file is seen incomplete. The same
    // seed gives the same bytes.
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
    // A fatal assertion leaves only this function, not the test that called it, and is possible
    // here because the function returns nothing. The file is closed when f goes out of scope, so
    // its bytes are out when the call returns.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QString md5(const QByteArray& bytes) {
    // Lower-case hex, the form PostgreSQL's md5() gives, so the two can be compared as text.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
  }
  // The objects of kunst.verk a file of that name was filed on, and whether its content and raw
  // original are the given bytes.
  static QString filedAs(const QString& path) {
    // Gives one entry per object, as object id, md5 of the picture, md5 of the raw original or
    // '-', whether the file row has no relation, and the relation of the link to the object:
    // "17:<md5>:<md5>:true:2". A picture filed twice gives two entries joined by a comma, so
    // comparing with a single entry also proves that it was filed once.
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
    // The server lists and reads its own folder, so the role behind adminValue needs the right to
    // do so. A folder that does not exist gives no rows, and a file that vanishes between listing
    // and reading is not counted. Only the first 100000000 bytes are hashed, so a larger file
    // cannot be found by its md5 here.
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

  // Declared first and therefore destroyed last: the folders are removed after the services, the
  // controller and the session are gone.
  QTemporaryDir dir;
  std::unique_ptr<db::Session> session;
  // Holds the session as a plain pointer, so the session is declared before it and outlives it.
  std::unique_ptr<TOXA_DOAMetaController> controller;
  std::shared_ptr<IOxaOracleDOADBServices> services;
  // This and the next pointer come from the controller's metadata and are not deleted here. They
  // are null if the demo lacks the table.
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
  // The raw file is copied first, so it is there before the first piece of the TIFF. Each dd
  // writes one block at its own offset, and notrunc keeps what is already written: a source of
  // 20000 bytes gives pieces of 8192, 8192 and 3616. The file "ferdig" in the program folder tells
  // that the script has ended. All paths are filled in by one arg call, so a percent sign inside a
  // path is not taken for a placeholder.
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
  // Closed before it is run: the script must be complete on disk, and Linux refuses to execute a
  // file that is still open for writing.
  f.close();
  // Without the execute right the set-up would refuse to start it, as
  // TheDevelopingProgramStartsOnlyWhenItIsAnExecutableFile shows.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return script;
}

}  // namespace

TEST(AutoOpplastingSetup, TheSetUpIsStoredPerUserTableAndViewerAndReadBack) {
  UploadDemo demo;
  ASSERT_NE(demo.verk, nullptr);
  ASSERT_NE(demo.fotokort, nullptr);
  // A name of its own for each run, so rows stored by earlier runs in the shared database cannot
  // be read back here.
  const QString viewer = uniqueName(QStringLiteral("TViewer"));
  auto o = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, viewer, nullptr, demo.verk);
  QStringList lines;
  o->GetLogging()->GetLines(lines);
  EXPECT_EQ(lines, QStringList{QStringLiteral("Startet...")});
  o->Hent();  // nothing stored yet
  EXPECT_TRUE(o->GetFremkalteMappe().isEmpty());
  EXPECT_EQ(o->GetMediakortTabell(), nullptr);
  // With no extension set, this getter falls back to the standard one.
  EXPECT_EQ(o->GetRawEkstensjonEllerStandard(), QStringLiteral("tif"));

  o->SetFremkallingsprogram(QStringLiteral("/opt/fremkaller/bin/fremkall"));
  o->SetRawMappe(QStringLiteral("/data/raw"));
  o->SetFremkalteMappe(QStringLiteral("/data/fremkalt"));
  o->SetOverfoerteMappe(QStringLiteral("/data/overfort"));
  o->SetRawEkstensjon(QStringLiteral("CR2"));
  o->SetProcessString(QStringLiteral("<IMAGE type=\"Digital_Foto\"/>"));
  o->SetMediakortTabell(demo.fotokort);
  o->SetRelasjonID(2);
  // The viewer's window holds an edit it has not saved.
  const QString pending = uniqueName(QStringLiteral("ulagra"));
  demo.services->ExecuteSQL(
      QStringLiteral("insert into kunst.verk (inventarnr, tittel) values ('%1', '%1')").arg(pending));
  // The precondition of what follows: without an open transaction on the viewer's session the
  // checks after Lagre would prove nothing.
  ASSERT_TRUE(demo.session->inTransaction());
  o->Lagre();
  // Stored and committed on a session of its own; the window's edit is neither committed nor lost.
  EXPECT_TRUE(demo.session->inTransaction());
  // Seen from another session the edit does not exist, so Lagre did not commit it; the next check
  // sees it from the viewer's own session, so Lagre did not roll it back either.
  EXPECT_EQ(adminValue(QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(pending)), u"0");
  EXPECT_EQ(demo.services->SelectInteger(
                QStringLiteral("select count(*) from kunst.verk where tittel = '%1'").arg(pending), -1),
            1);
  // Drops the edit, so the test leaves no work of art behind.
  demo.services->Rollback();
  // The user is stored in upper case although the session logged in as "registrator".
  EXPECT_EQ(adminValue(
                QStringLiteral("select usr || ' ' || tabell_id || ' ' || mediakort_tabell_id || ' ' || relasjon_id "
                               "from oxa_metadata.autoopplasting_oppsett where viewer_id = '%1'")
                    .arg(viewer)),
            QStringLiteral("REGISTRATOR 204 105 2"));

  // A second object that shares only user, table and viewer with the first, so whatever it holds
  // after Hent has come from the database.
  auto again = std::make_shared<TOxaMediaAutoOpplasting>(demo.services, viewer, nullptr, demo.verk);
  again->Hent();
  EXPECT_EQ(again->GetFremkallingsprogram(), QStringLiteral("/opt/fremkaller/bin/fremkall"));
  EXPECT_EQ(again->GetRawMappe(), QStringLiteral("/data/raw"));
  EXPECT_EQ(again->GetFremkalteMappe(), QStringLiteral("/data/fremkalt"));
  EXPECT_EQ(again->GetOverfoerteMappe(), QStringLiteral("/data/overfort"));
  EXPECT_EQ(again->GetRawEkstensjonEllerStandard(), QStringLiteral("CR2"));
  EXPECT_EQ(again->GetProcessString(), QStringLiteral("<IMAGE type=\"Digital_Foto\"/>"));
  // Compares pointers: the stored table id is resolved to the very table object of the
  // controller's metadata.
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
  // Calls the database routines directly, past the set-up class, to show that the server itself
  // refuses a foreign user name. The user's own name is accepted in lower case too.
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
  // Each of the first three cases lacks exactly one thing and has the others, so its message can
  // come from that one alone. An empty message marks the case that is ready.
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
    // The test does not create these folders. Being ready asks for paths that are set, not for
    // folders that exist.
    if (c.folders) {
      o->SetFremkalteMappe(QStringLiteral("/a"));
      o->SetRawMappe(QStringLiteral("/b"));
      o->SetOverfoerteMappe(QStringLiteral("/c"));
    }
    // Starts with a text, so the ready case also proves that the call empties the message.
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
  // Read by a shell, this would run a second command that creates the marker file. Taken as a
  // plain path it names a file that does not exist.
  const QString program = demo.sub("program") + QStringLiteral("/fremkall; touch ") + marker;
  for (const QString& path : QStringList{QString(), demo.sub("program") + QStringLiteral("/finst_ikkje"), notExecutable,
                                         demo.sub("program"), program}) {
    // In turn: no path, a missing file, a file without the execute right, a folder, and the path
    // with a shell command in it. They all end in the same message, so the user is told what to do
    // and not which check failed.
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

TEST(AutoOpplastingSetup, TheDevelopingProgramIsNamedAsTheUsersRegisterNamesIt) {
  UploadDemo demo;
  struct Case {
    const char* what;
    QString sql;  // run on the user's session before the set-up is made
    QString message;
  };
  const Case cases[] = {
      {"the demo's program", QString(),
       QStringLiteral("Du må først fortelle systemet hvor Capture One applikasjonen befinner seg.")},
      {"another program", QStringLiteral("call pk_register.writeasstring('Fremkallingsprogramnavn', 'Mørkerommet')"),
       QStringLiteral("Du må først fortelle systemet hvor Mørkerommet applikasjonen befinner seg.")},
      {"none named", QStringLiteral("call pk_register.deletefromregister('Fremkallingsprogramnavn')"),
       QStringLiteral("Du må først fortelle systemet hvor fremkallingsprogrammet befinner seg.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty statement of the first case leaves the demo's register as it is. The others change
    // it inside the open transaction of the user's session.
    if (!c.sql.isEmpty()) demo.services->ExecuteSQL(c.sql);
    auto o = demo.oppsett();
    // An empty path makes the start fail whatever is installed on the machine, which brings out
    // the message with the name in it.
    o->SetFremkallingsprogram(QString());
    try {
      o->StartFremkallingsprogram();
      ADD_FAILURE() << "started";
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    // Takes back the change to the register, so the next case starts from the demo's own value.
    demo.services->Rollback();
  }
}

TEST(AutoOpplasting, AFileWrittenSlowlyIsTakenOnlyWhenWholeAndGoesToTheObjectShownWhenItAppeared) {
  UploadDemo demo;
  const QString shownFirst = demo.newWork(), shownLater = demo.newWork();
  auto o = demo.oppsett();
  o->SetRawEkstensjon(QStringLiteral("CR2"));
  const QString stem = uniqueName(QStringLiteral("IMG"));
  // The seed comes from the unique stem, so each run has a picture of its own and a search of the
  // server's folder by md5 does not meet one from an earlier run.
  const QByteArray tiff = demo.tiff(quint32(qHash(stem)));
  const QByteArray raw = "RAW-" + stem.toUtf8() + QByteArray(3000, 'r');
  const QString tiffSource = demo.sub("program") + QStringLiteral("/kilde.tif");
  const QString rawSource = demo.sub("program") + QStringLiteral("/kilde.CR2");
  UploadDemo::write(tiffSource, tiff);
  UploadDemo::write(rawSource, raw);
  o->SetFremkallingsprogram(writeFakeDeveloper(demo, stem, tiffSource, rawSource));

  HostViewer host;
  host.current = shownFirst;
  // LagKatalogLytter hands out a more general type; the cast reaches the quiet time and the
  // signaler that the test needs. The listener is given the address of host, which is declared
  // before it and so outlives this pointer.
  auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
      o->LagKatalogLytter(&host, false, nullptr));
  ASSERT_NE(listener, nullptr);
  // Short enough that the pauses of the program alone would let a half file through.
  listener->SetStilleTid(60);
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  QStringList overfort;
  // Connected without a receiver object, so the lambda is called directly when the signal is
  // emitted. It notes file and object together, which lets one comparison check both and the
  // number of transfers.
  QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()),
                   &TOxaAutoOpplastingSignaler::Overfort,
                   [&](const QString& file, const QString& id) { overfort << file + u'>' + id; });
  // At every scan: while the file is not whole, nothing of it is in the database.
  int scansWhileHalf = 0;
  bool takenHalf = false;
  QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()), &TOxaAutoOpplastingSignaler::Sjekket,
                   [&] {
                     // The size is read anew at each scan and compared with the source: a file
                     // that exists but is shorter is one the program is still writing.
                     const qint64 size = QFileInfo(developed).size();
                     if (QFileInfo::exists(developed) && size < tiff.size()) {
                       ++scansWhileHalf;
                       if (UploadDemo::rowsOf(developed) > 0) takenHalf = true;
                       // The photographer moves on to the next object while the program still writes.
                       if (scansWhileHalf == 2) host.current = shownLater;
                     }
                   });

  o->StartFremkallingsprogram();
  // The log goes into the failure text, since a timeout alone would not tell at which step the
  // transfer stopped.
  ASSERT_TRUE(waitUntil([&] { return !overfort.isEmpty(); }, 60000)) << UploadDemo::logText(*o).toStdString();
  EXPECT_FALSE(takenHalf);
  // Guards the test itself. With fewer than two scans of the half file the viewer would never have
  // moved on, and filing on the first object would prove nothing.
  EXPECT_GE(scansWhileHalf, 2);
  EXPECT_EQ(overfort, QStringList{developed + u'>' + shownFirst});
  // Filed on the object shown first although the viewer shows the other by now: the object is
  // bound to the file when it is first noticed, not when it is sent.
  EXPECT_EQ(UploadDemo::filedAs(developed), QString(shownFirst + u':' + UploadDemo::md5(tiff) + u':' +
                                                    UploadDemo::md5(raw) + QStringLiteral(":true:2")));
  EXPECT_FALSE(QFileInfo::exists(developed));
  // The developed folder no longer holds the file, and the transferred folder has it byte for
  // byte, so it was moved and not converted.
  EXPECT_EQ(UploadDemo::md5(fileBytes(demo.sub("overfort") + u'/' + stem + QStringLiteral(".tif"))),
            UploadDemo::md5(tiff));
  EXPECT_EQ(host.refreshed, 0) << "the viewer shows another object now";
  const QString log = UploadDemo::logText(*o);
  EXPECT_TRUE(log.contains(QStringLiteral("<Laster opp: ") + developed + u'>')) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("   Ferdig overført\n   Lagt på objekt: ") + shownFirst))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("</Laster opp: ") + developed + u'>')) << log.toStdString();
  EXPECT_FALSE(demo.session->inTransaction()) << "the viewer's session is not used";
  // The content belongs in the database; a copy of picture or raw file left in the server's media
  // folder would be counted here.
  EXPECT_EQ(UploadDemo::serverCopies(tiff) + UploadDemo::serverCopies(raw), 0);
  // The upload can finish during the script's last pause. Waiting for its end keeps the temporary
  // folder from being removed while the script still runs in it.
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
  // The two cases fail at opposite ends of the transfer: one when the picture is registered on its
  // object, the other at the last move, when there is already work on the server to undo.
  for (const Case& c : {Case{"object", true, false}, Case{"target", false, true}}) {
    SCOPED_TRACE(c.what);
    const QString work = demo.newWork();
    // An id that no object of the demo has; host reports it as if the object were still shown.
    host.current = c.missingObject ? QStringLiteral("999999999") : work;
    const QString stem = uniqueName(QStringLiteral("FEIL"));
    const QByteArray tiff = demo.tiff(quint32(qHash(stem)));
    const QByteArray raw = "RAW-" + stem.toUtf8();
    // The raw file ends in .tif because this set-up leaves the extension at its standard. It is
    // there before the picture, so a missing raw file cannot be what stops the transfer.
    UploadDemo::write(demo.sub("raw") + u'/' + stem + QStringLiteral(".tif"), raw);
    const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
    if (c.blockedTarget) {
      // A folder with the picture's own name, and not empty, so the move can neither replace it
      // nor put the file in its place.
      QDir(demo.sub("overfort")).mkpath(stem + QStringLiteral(".tif/opptatt"));
    }
    auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
        o->LagKatalogLytter(&host, false, nullptr));
    listener->SetStilleTid(60);
    QStringList failed;
    QObject::connect(static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler()),
                     &TOxaAutoOpplastingSignaler::Feilet,
                     [&](const QString& file, const QString& message) { failed << file + u'|' + message; });
    // Written only once the listener and the connection to Feilet exist, so the failure cannot
    // pass unnoticed.
    UploadDemo::write(developed, tiff);
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }, 60000)) << UploadDemo::logText(*o).toStdString();
    // Back where the photographer left it, whole, and nothing of it on the server.
    EXPECT_EQ(UploadDemo::md5(fileBytes(developed)), UploadDemo::md5(tiff));
    // No file under the temporary name may remain beside the one put back.
    EXPECT_FALSE(QFileInfo::exists(developed + QStringLiteral(".oxatmp")));
    EXPECT_EQ(UploadDemo::rowsOf(developed), 0);
    EXPECT_EQ(UploadDemo::serverCopies(tiff) + UploadDemo::serverCopies(raw), 0);
    // The transfer is over and its session let go: the listener holds none while it waits.
    EXPECT_FALSE(listener->Overforer());
    EXPECT_TRUE(UploadDemo::logText(*o).contains(QStringLiteral("Problem under automatisk opplasting av bilde: ")));
    // Not taken again while it stays as it is: the scans go on without a second try.
    listener->CheckDevelopedFiles();
    listener->CheckDevelopedFiles();
    EXPECT_EQ(failed.size(), 1);
    // Both cases use the same folders. A file left here would be picked up as new by the listener
    // of the next round.
    QFile::remove(developed);
  }
}

TEST(AutoOpplasting, NothingIsScannedWithoutAnObjectAndAMissingRawFileIsLoggedOnce) {
  UploadDemo demo;
  auto o = demo.oppsett();
  HostViewer host;  // shows nothing
  const QString stem = uniqueName(QStringLiteral("UTAN"));
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
  // A fixed seed will do, since this test counts rows by path and does not look for the content.
  UploadDemo::write(developed, demo.tiff(7));
  auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
      o->LagKatalogLytter(&host, false, nullptr));
  listener->SetStilleTid(30);
  QSignalSpy scans(listener->Signaler(), SIGNAL(Sjekket()));
  // Waits for a scan that the listener makes by itself, then three more are called by hand. None
  // of them may touch the file or add to the log while no object is shown.
  ASSERT_TRUE(waitUntil([&] { return scans.count() >= 1; }));
  for (int i = 0; i < 3; ++i) listener->CheckDevelopedFiles();
  EXPECT_TRUE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::logText(*o), QStringLiteral("Startet..."));

  // An object is shown (the frame scans when its viewer shows another object): the file is noted
  // for it, but its raw file (tif, the standard) is missing.
  host.current = demo.newWork();
  // Called directly in place of the frame, which is not part of this test.
  listener->CheckDevelopedFiles();
  const QString rawPath = demo.sub("raw") + u'/' + stem + QStringLiteral(".tif");
  ASSERT_TRUE(
      waitUntil([&] { return UploadDemo::logText(*o).contains(QStringLiteral("Fant ikke tilhørende raw-fil")); },
                30000));
  // Counts from here, so the three scans waited for are ones made after the message was logged.
  // The exact count of 1 then shows that they did not repeat it.
  const int before = int(scans.count());
  ASSERT_TRUE(waitUntil([&] { return scans.count() >= before + 3; }, 30000));
  EXPECT_EQ(UploadDemo::logText(*o).count(QStringLiteral("Fant ikke tilhørende raw-fil: ") + rawPath +
                                          QStringLiteral(" for filen: ") + developed),
            1);
  EXPECT_TRUE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::rowsOf(developed), 0);
  // The raw file comes: the picture goes in, and the viewer showing its object shows it.
  UploadDemo::write(rawPath, "RAW");
  // The raw file alone changes; the developed file is not written again. Its arrival is enough for
  // the transfer to go through on a later scan.
  ASSERT_TRUE(waitUntil([&] { return host.refreshed == 1; }, 30000)) << UploadDemo::logText(*o).toStdString();
  EXPECT_EQ(UploadDemo::rowsOf(developed), 1);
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
  // The demo offers a single choice of media type and card for this table, so only the relation is
  // left for the user to pick.
  ASSERT_EQ(types->rowCount(), 1);
  EXPECT_EQ(types->item(0, 0)->text(), QStringLiteral("Foto"));
  ASSERT_EQ(cards->rowCount(), 1);
  EXPECT_EQ(cards->item(0, 1)->text(), QStringLiteral("105"));
  ASSERT_EQ(relations->rowCount(), 2);
  EXPECT_EQ(relations->item(0, 0)->text(), QStringLiteral("Avbilder"));
  // The user picks "Detalj" with the keys and leaves with Enter.
  relations->setFocus();
  // Moves from the first row, "Avbilder", to the second, "Detalj", whose relation id is 2.
  QTest::keyClick(relations, Qt::Key_Down);
  EXPECT_EQ(dialog.ValgtRelasjon(), 2);
  EXPECT_EQ(dialog.ValgtMediakortTabell(), demo.fotokort);
  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
  EXPECT_TRUE(ok->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The picture is taken after the dialog was accepted: grab paints a widget even when it is not
  // on the screen.
  ASSERT_TRUE(dialog.grab().save(artifactDir() + QStringLiteral("/BildeInnlegging_Velg.png")));

  // A table without media cards to choose: nothing to pick, "Ok" stays off.
  TfrmBildeInnlegging_Forvalg none(demo.services, demo.controller->GetMetaData()->FindTableByID(205));
  // Looked up without showing the dialog, so the lists and the state of the button are set when it
  // is constructed.
  EXPECT_EQ(none.findChild<QTableWidget*>(QStringLiteral("grdMediatype"))->rowCount(), 0);
  EXPECT_FALSE(none.findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled());
}

TEST(AutoOpplastingDialogs, TheSettingsDialogShowsTheProgramAndStoresWhatTheUserChanged) {
  UploadDemo demo;
  auto o = demo.oppsett();
  o->SetFremkallingsprogram(demo.sub("program") + QStringLiteral("/finst_ikkje"));
  bool shown = false;
  // Answers both dialogs of this test by their titles. "Velg" is opened from inside
  // "Innstillinger", so the responder is entered a second time while its first call is still at
  // the click on btnEndre.
  SetDialogResponder([&](QDialog& d) {
    if (d.windowTitle() == QStringLiteral("Velg")) {
      auto* relations = d.findChild<QTableWidget*>(QStringLiteral("grdRelasjon"));
      // Row 0 is "Avbilder", relation 1, where the set-up holds 2, so the change can be seen in
      // the dialog and in the stored row.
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
    // Asks isHidden, which tells whether the group itself was hidden and does not depend on its
    // window.
    EXPECT_FALSE(d.findChild<QGroupBox*>(QStringLiteral("grpMediakort"))->isHidden());
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtRelasjon"))->text(), QStringLiteral("Detalj"));
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtMediakort"))->text(), QStringLiteral("Fotokort"));
    EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("txtFremkallingsprogram"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Full filnavn for Capture One, evt til annet program")));
    auto* ext = d.findChild<QComboBox*>(QStringLiteral("cboRawEkstensjon"));
    ext->setFocus();
    // With the whole text selected the typed letters replace the old extension instead of being
    // added to it.
    ext->lineEdit()->selectAll();
    QTest::keyClicks(ext->lineEdit(), QStringLiteral("SRF"));
    // Returns only when the nested "Velg" has been answered, so the new relation can be checked on
    // the next line.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnEndre")), Qt::LeftButton);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtRelasjon"))->text(), QStringLiteral("Avbilder"));
    ASSERT_TRUE(d.grab().save(artifactDir() + QStringLiteral("/AutoOpplasting_Innstillinger.png")));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
  });
  ASSERT_TRUE(o->RedigerOppsett(nullptr));
  // The checks inside the responder count only if the settings dialog was met at all; this shows
  // that it was.
  EXPECT_TRUE(shown);
  EXPECT_EQ(o->GetRawEkstensjon(), QStringLiteral("SRF"));
  EXPECT_EQ(o->GetRelasjonID(), 1);
  // Stored on their own at once; the viewer's session was not drawn into a transaction.
  EXPECT_FALSE(demo.session->inTransaction());
  EXPECT_EQ(adminValue(
                QStringLiteral("select raw_ekstensjon || ' ' || relasjon_id from oxa_metadata.autoopplasting_oppsett "
                               "where usr = 'REGISTRATOR' and tabell_id = 204 and viewer_id = 'TTestVerkViewer'")),
            QStringLiteral("SRF 1"));
}

namespace {

// A developing program writing a 16-bit RGB TIFF of 5000 x 5000 pixels (150 MB of picture, its
// directory first) into the developed folder from a thread of its own, a piece at a time. Half way
// it stops until told to go on, as a program does that waits for the disk; so the file stands
// still half written.
struct SlowTiffWriter {
  // 5000 rows in strips of 8 give 625 strips, with no rows left over. Another side must stay
  // divisible by the rows per strip, or the last rows would have no strip.
  static constexpr quint32 kSide = 5000, kRowsPerStrip = 8, kStrips = kSide / kRowsPerStrip;
  // Three samples of two bytes make 6 bytes a pixel: 5000 * 6 * 8 = 240000 bytes a strip.
  static constexpr quint32 kStripBytes = kSide * 6 * kRowsPerStrip;
  // File header, directory of ten entries, three sample sizes and the two strip tables: 8 + 2 +
  // 120 + 4 + 6 + 5000 = 5140. This must agree with what header() writes, since the strip offsets
  // are counted from it.
  static constexpr quint32 kDataStart = 8 + 2 + 10 * 12 + 4 + 6 + 2 * 4 * kStrips;
  static constexpr qint64 kSize = qint64(kDataStart) + qint64(kStrips) * kStripBytes;

  static QByteArray header() {
    QByteArray b;
    // Low byte first, as the "II" mark at the start of the file promises.
    auto u16 = [&](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)), u16(quint16(v >> 16)); };
    // Twelve bytes an entry. A single 16-bit value stands in the first half of the four-byte value
    // field and is padded with zeros; other entries give a 32-bit value or the offset of a table.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
      u16(tag), u16(type), u32(count);
      if (type == 3 && count == 1) u16(quint16(value)), u16(0);
      else u32(value);
    };
    // The tables follow the directory without a gap: sample sizes at 134, strip offsets at 140,
    // strip lengths at 2640, picture data at 5140.
    const quint32 bits = 8 + 2 + 10 * 12 + 4, offsets = bits + 6, counts = offsets + 4 * kStrips;
    b.append("II"), u16(42), u32(8);
    // The number of entries, which kDataStart also counts on. TIFF wants them in rising order of
    // their tags, so a new one goes in its place and raises both numbers.
    u16(10);
    entry(256, 4, 1, kSide);
    entry(257, 4, 1, kSide);
    entry(258, 3, 3, bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, kStrips, offsets);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, kRowsPerStrip);
    entry(279, 4, kStrips, counts);
    entry(284, 3, 1, 1);
    // No further directory: the file holds one picture.
    u32(0);
    u16(16), u16(16), u16(16);
    for (quint32 i = 0; i < kStrips; ++i) u32(kDataStart + i * kStripBytes);
    for (quint32 i = 0; i < kStrips; ++i) u32(kStripBytes);
    return b;
  }
  static QByteArray strip(quint32 i) {
    // Left uninitialised because the loops fill it exactly: 8 rows of 5000 pixels with 3 samples
    // of 2 bytes.
    QByteArray b(kStripBytes, Qt::Uninitialized);
    auto* p = reinterpret_cast<quint16*>(b.data());
    for (quint32 y = i * kRowsPerStrip; y < (i + 1) * kRowsPerStrip; ++y)
      for (quint32 x = 0; x < kSide; ++x)
        for (quint32 c = 0; c < 3; ++c) *p++ = quint16((x * 13 + y * 7 + c * 4099) * 3);
    return b;
  }

  explicit SlowTiffWriter(QString path) : m_path(std::move(path)) {}
  ~SlowTiffWriter() {
    // Lets the thread go before joining it, or a test that ended early would wait out the
    // two-minute pause. The join is needed because destroying a running std::thread ends the
    // process.
    goOn();
    if (m_thread.joinable()) m_thread.join();
  }
  void start() {
    m_thread = std::thread([this] {
      QFile f(m_path);
      if (!f.open(QIODevice::WriteOnly)) return;
      QCryptographicHash md5(QCryptographicHash::Md5);
      const QByteArray head = header();
      f.write(head);
      md5.addData(head);
      for (quint32 i = 0; i < kStrips; ++i) {
        // Strip 312 is the first one held back. The file then has 5140 + 312 * 240000 = 74885140
        // bytes, exactly where that strip should begin, while the directory already lists all 625.
        if (i == kStrips / 2) {
          // Brings everything written so far out to the file, so that its size stands still during
          // the pause.
          f.flush();
          halfWritten = true;
          std::unique_lock lock(m_mutex);
          // The flag is checked under the lock, so a goOn that comes before the wait is not lost.
          // The time limit lets the thread end even if nobody calls it.
          m_goOn.wait_for(lock, std::chrono::minutes(2), [this] { return m_go; });
        }
        const QByteArray s = strip(i);
        // Hashed as it is written, so the test has the md5 without reading 150 MB back from disk,
        // where the file has been moved away by then.
        md5.addData(s);
        f.write(s);
        if (i % 16 == 0) f.flush();
      }
      f.close();
      m_md5 = QString::fromLatin1(md5.result().toHex());
      // Set last, after the file is closed and the md5 stored. It stays false if the file could
      // not be opened.
      done = true;
    });
  }
  void goOn() {
    std::lock_guard lock(m_mutex);
    m_go = true;
    m_goOn.notify_all();
  }
  QString md5() {
    // The join makes m_md5 ready to read without a lock. It may be called once only, as a thread
    // cannot be joined twice; the destructor checks for that.
    m_thread.join();
    return m_md5;
  }

  // Atomic because the writing thread sets them while another thread may read them without taking
  // the mutex.
  std::atomic<bool> halfWritten{false}, done{false};

 private:
  QString m_path, m_md5;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_goOn;
  bool m_go = false;
};

}  // namespace

TEST(AutoOpplasting, ALarge16BitTiffWrittenSlowlyIsTakenOnceWhenWholeWhileTheWindowStaysResponsive) {
  UploadDemo demo;
  const QString work = demo.newWork();
  auto o = demo.oppsett();
  o->SetRawEkstensjon(QStringLiteral("CR2"));
  const QString stem = uniqueName(QStringLiteral("STOR"));
  const QByteArray raw = "RAW-" + stem.toUtf8();
  // In place before the picture, so that only the state of the TIFF decides when it is taken.
  UploadDemo::write(demo.sub("raw") + u'/' + stem + QStringLiteral(".CR2"), raw);
  const QString developed = demo.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");

  HostViewer host;
  host.current = work;
  auto listener = std::dynamic_pointer_cast<TOxaPhotoDevelopDirectoryListener>(
      o->LagKatalogLytter(&host, false, nullptr));
  ASSERT_NE(listener, nullptr);
  // Much shorter than the writer's pause, so the half file counts as quiet and has to be refused
  // for its content.
  listener->SetStilleTid(300);
  auto* signaler = static_cast<TOxaAutoOpplastingSignaler*>(listener->Signaler());
  QStringList overfort, hoppetOver;
  // Stays at -1 until the file is passed over for the first time; 0 then means that it was looked
  // up and not found.
  int rowsWhenPassedOver = -1;
  SlowTiffWriter writer(developed);
  // The window's own timer: it must keep ticking while the file is judged and sent.
  QElapsedTimer clock;
  qint64 last = 0, longestGap = 0;
  int ticks = 0;
  QObject::connect(signaler, &TOxaAutoOpplastingSignaler::Overfort,
                   [&](const QString& file, const QString& id) { overfort << file + u'>' + id; });
  // This is what drives the test on: the writer stands still until the listener has passed the
  // half file over, and only then writes the rest. If the half file were taken instead, the checks
  // of hoppetOver and of the md5 would fail.
  QObject::connect(signaler, &TOxaAutoOpplastingSignaler::HoppetOver, [&](const QString& file, const QString& why) {
    hoppetOver << file + u'|' + why;
    if (rowsWhenPassedOver < 0) rowsWhenPassedOver = UploadDemo::rowsOf(developed);
    // The program goes on writing.
    writer.goOn();
    // The look into the database above is the test's, not the program's: it does not count.
    last = clock.elapsed();
  });
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    // The timer runs in the GUI thread's event loop, so the time between two ticks, less the
    // interval of 10 ms, is how long that thread was kept busy.
    longestGap = std::max(longestGap, now - last);
    last = now;
    ++ticks;
  });
  // Started before the timer and the writer, because last begins at 0 and the first gap is
  // measured from here.
  clock.start();
  ticker.start();
  writer.start();

  ASSERT_TRUE(waitUntil([&] { return !overfort.isEmpty(); }, 300000)) << UploadDemo::logText(*o).toStdString();
  ticker.stop();
  // Joins the writer, so done and the md5 are final when they are read below.
  const QString md5 = writer.md5();
  ASSERT_TRUE(writer.done);
  // Passed over while it stood still half written, said once in the log with why; taken once,
  // whole, when the program had finished.
  ASSERT_GE(hoppetOver.size(), 1);
  // The directory comes first and is complete, so the half file looks like a valid TIFF until its
  // strips are held against its length. The reason must name a strip that ends beyond the file.
  EXPECT_TRUE(hoppetOver.first().startsWith(developed + QStringLiteral("|stripe ")) &&
              hoppetOver.first().contains(QStringLiteral("slutter utenfor filen")))
      << hoppetOver.first().toStdString();
  EXPECT_EQ(rowsWhenPassedOver, 0);
  const QString log = UploadDemo::logText(*o);
  EXPECT_EQ(log.count(QStringLiteral("Hopper over ") + developed), 1) << log.toStdString();
  EXPECT_EQ(overfort, QStringList{developed + u'>' + work});
  EXPECT_EQ(UploadDemo::rowsOf(developed), 1);
  EXPECT_EQ(UploadDemo::filedAs(developed),
            QString(work + u':' + md5 + u':' + UploadDemo::md5(raw) + QStringLiteral(":true:2")));
  // Compares the size only; the content is covered by the md5 of what the database holds.
  EXPECT_EQ(QFileInfo(demo.sub("overfort") + u'/' + stem + QStringLiteral(".tif")).size(), SlowTiffWriter::kSize);
  EXPECT_FALSE(QFileInfo::exists(developed));
  EXPECT_EQ(UploadDemo::serverCopies(raw), 0);
  // The refresh may come after the signal that ended the wait above, so it is waited for.
  EXPECT_TRUE(waitUntil([&] { return host.refreshed == 1; }));
  // The window kept ticking throughout: no wait of the GUI thread for the file or the server.
  EXPECT_GT(ticks, 50);
  // Judging or sending a file of this size on the GUI thread stops it for seconds; a busy test
  // machine alone stops it for a fraction of one.
  EXPECT_LT(longestGap, 3000) << "the GUI thread stood still for " << longestGap << " ms";
  // The picture leaves the shared test database again.
  adminExec(QStringLiteral("delete from oxa_felles.media_fil where orig_filnamn = '%1'").arg(developed));
}
