// The automatic upload of one developed picture as a raw developer writes it: a 16-bit RGB TIFF of
// 5000 x 5000 pixels (150 MB) with its raw file of 20 MB, written whole into the watched folder.
// Measured from the moment the file is whole (its last byte written, and the quiet time the upload
// waits for a file to stand still gone by) to its registration: the listener's job judges the
// file by its structure, moves it aside, uploads it and the raw file, files them on the object the
// viewer shows, moves the file to the transferred folder and commits.
//
// The baseline is a plain libpq client storing the same bytes with the same server calls in one
// transaction: the server path, the picture written there as a binary parameter, its registration
// on a new photo card of the object, the raw file written and registered as the picture's source,
// and the commit. Each round's cards are deleted afterwards.
#include "BenchServices.h"
#include "BenchSupport.h"
#include "MediaServerPq.h"

#include "Exception.h"
#include "OXA_CaptureOne.h"
#include "OXA_CaptureOne_Imp.h"
#include "OXA_DOABasis.h"
#include "OXA_Logging.h"
#include "OXA_PhotoUploading.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
// In milliseconds. The listener waits this long and AutoUploadOurs takes the same span off its
// measured time, so both must use this one constant or waiting would count as upload work.
constexpr int kStilleTid = 100;
const QString kProsess = QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" default=\"1\">\r\n</IMAGE>");

// An uncompressed 16-bit RGB TIFF, its directory first, strips of 8 rows.
QByteArray tiff16() {
  // With these figures there are 625 strips of 240,000 bytes. The side must stay a multiple of the
  // rows per strip, since the division would otherwise drop the last rows.
  constexpr quint32 kSide = 5000, kRows = 8, kStrips = kSide / kRows, kStripBytes = kSide * 6 * kRows;
  // Byte offsets of what follows the directory: 8 header bytes, a 2-byte entry count, ten entries
  // of 12 bytes and a 4-byte end mark put the bit depths at 134, the strip offsets at 140 and the
  // strip lengths at 2640; the pixels start at 5140. Adding an entry means changing the 10 here
  // and in the count written below.
  constexpr quint32 kBits = 8 + 2 + 10 * 12 + 4, kOffsets = kBits + 6, kCounts = kOffsets + 4 * kStrips;
  constexpr quint32 kDataStart = kCounts + 4 * kStrips;
  QByteArray b;
  b.reserve(qsizetype(kDataStart) + qsizetype(kStrips) * kStripBytes);
  auto u16 = [&](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)), u16(quint16(v >> 16)); };
  auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
    // The last field holds the value itself when it fits in four bytes, otherwise the file offset
    // where the values lie. The three bit depths take six bytes, so their entry carries kBits, and
    // the two strip tables are pointed to likewise.
    u16(tag), u16(type), u32(count);
    if (type == 3 && count == 1) u16(quint16(value)), u16(0);
    else u32(value);
  };
  b.append("II"), u16(42), u32(8);
  u16(10);
  // TIFF wants the entries in ascending order of tag.
  entry(256, 4, 1, kSide);
  entry(257, 4, 1, kSide);
  entry(258, 3, 3, kBits);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, kStrips, kOffsets);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, kRows);
  entry(279, 4, kStrips, kCounts);
  entry(284, 3, 1, 1);
  u32(0);
  u16(16), u16(16), u16(16);
  for (quint32 i = 0; i < kStrips; ++i) u32(kDataStart + i * kStripBytes);
  for (quint32 i = 0; i < kStrips; ++i) u32(kStripBytes);
  // Everything before this point must come to exactly kDataStart bytes, because the strip offsets
  // already written count from there.
  const qsizetype start = b.size();
  b.resize(start + qsizetype(kStrips) * kStripBytes);
  auto* p = reinterpret_cast<quint16*>(b.data() + start);
  // The sums pass 65535 and wrap in the 16-bit cast: the last sample of the picture is 324534,
  // stored as 62390. Samples are written in the machine's own byte order, which matches the "II"
  // header on a little-endian machine.
  for (quint32 y = 0; y < kSide; ++y)
    for (quint32 x = 0; x < kSide; ++x)
      for (quint32 c = 0; c < 3; ++c) *p++ = quint16((x * 13 + y * 7 + c * 4099) * 3);
  return b;
}

// Stands in for the window showing an object: it only hands out the work's ID, and refreshing or
// saving does nothing because there is no window behind it.
struct HostViewer : oxa::IOxaPhotoUploading_ExternalObjectViewer {
  QString current;
  void RefreshObject() override {}
  bool HasCurrentObject() override { return !current.isEmpty(); }
  void GetCurrentObjectID(QString& id) override { id = current; }
  void SaveChanges() override {}
};

// State shared by both benchmarks. The services are built over the session, so they are declared
// after it and destroyed before it. The round number runs on across both sides and all
// repetitions, which keeps file names from recurring.
struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  QByteArray picture, raw;
  QString work;
  int round = 0;
  QString sub(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
};
// Registered benchmark functions receive only their state, so main sets this before running them.
Run* g_run = nullptr;

// Throws when the file can't be opened or fewer bytes are accepted than given. The file is closed
// on return.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw oxa::Exception(QStringLiteral("kan ikke skrive ") + path);
}

// The round's cards and files are deleted so that every round starts alike.
void cleanUp() {
  const QString cards = QStringLiteral("select mediakort_id from oxa_felles.media_fil where mediakort_tabell_id = 105 "
                                       "and orig_filnamn like '%1/%'")
                            .arg(g_run->dir.path());
  // The cards go first: they are found through the media_fil rows, which the next statement
  // deletes.
  g_run->services->ExecuteSQL(QStringLiteral("delete from foto.fotokort where fotokort_id in (%1)").arg(cards));
  g_run->services->ExecuteSQL(
      QStringLiteral("delete from oxa_felles.media_fil where mediakort_tabell_id = 105 and orig_filnamn like '%1/%'")
          .arg(g_run->dir.path()));
  g_run->services->Commit();
}

// Runs the listener on this thread's event loop and times it by its signals, one file per
// iteration.
void AutoUploadOurs(benchmark::State& state) {
  Run& r = *g_run;
  HostViewer host;
  host.current = r.work;
  // The table IDs 105 and 204, relation 2 and the process string are the same as in the libpq
  // statements; the ratio means something only while both sides register alike.
  oxa::TAutoOpplastingParametre p;
  p.fremkalteMappe = r.sub("fremkalt");
  p.rawMappe = r.sub("raw");
  p.overfoerteMappe = r.sub("overfort");
  p.rawEkstensjon = QStringLiteral("CR2");
  p.processString = kProsess;
  p.mediakortTabellId = 105;
  p.mediakortSkjema = QStringLiteral("FOTO");
  p.samlingsobjektTabellId = 204;
  p.relasjonId = 2;
  oxa::TOxaPhotoDevelopDirectoryListener listener(r.services, p, oxa::CreateOxaLogging(), &host);
  listener.SetStilleTid(kStilleTid);
  auto* signaler = static_cast<oxa::TOxaAutoOpplastingSignaler*>(listener.Signaler());
  QString done, failed;
  QObject::connect(signaler, &oxa::TOxaAutoOpplastingSignaler::Overfort,
                   [&](const QString& file, const QString&) { done = file; });
  QObject::connect(signaler, &oxa::TOxaAutoOpplastingSignaler::Feilet,
                   [&](const QString& file, const QString& why) { failed = file + QStringLiteral(": ") + why; });
  for (auto _ : state) {
    const QString stem = QStringLiteral("utvikla_%1").arg(++r.round);
    // The raw file is written before the picture, so it is already complete when the picture turns
    // up in the watched folder.
    write(r.sub("raw") + u'/' + stem + QStringLiteral(".CR2"), r.raw);
    const QString developed = r.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
    done.clear();
    write(developed, r.picture);
    // Timing starts at the end of the quiet time: with the picture written at 0 ms and the signal
    // at 700 ms, 600 ms are recorded.
    const auto whole = Clock::now() + std::chrono::milliseconds(kStilleTid);
    QElapsedTimer limit;
    limit.start();
    // Ends when the signal names this very file, when a failure is reported, or after ten minutes.
    while (done != developed && failed.isEmpty() && limit.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto end = Clock::now();
    QFile::remove(r.sub("overfort") + u'/' + stem + QStringLiteral(".tif"));
    cleanUp();
    // After a timeout no failure text exists, so a blank line is printed before the benchmark is
    // marked as failed.
    if (done != developed) {
      std::fprintf(stderr, "%s\n", failed.toUtf8().constData());
      state.SkipWithError("the file was not uploaded");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - whole).count());
  }
}

// Works on a connection of its own, so its rows must be committed before cleanUp, which uses the
// services' session, can find them.
void AutoUploadLibpq(benchmark::State& state) {
  Run& r = *g_run;
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError("no connection");
    PQfinish(c);
    return;
  }
  const QByteArray prosess = kProsess.toUtf8();
  const QByteArray work = r.work.toUtf8();
  for (auto _ : state) {
    const QString stem = QStringLiteral("libpq_%1").arg(++r.round);
    const QString rawFile = r.sub("raw") + u'/' + stem + QStringLiteral(".CR2");
    const QString developed = r.sub("fremkalt") + u'/' + stem + QStringLiteral(".tif");
    write(rawFile, r.raw);
    write(developed, r.picture);
    const QByteArray name = developed.toUtf8();
    // Both files are whole by now; reading them back is part of the measured time.
    const auto start = Clock::now();
    QFile pf(developed), rf(rawFile);
    // From here on this flag carries the outcome: each later step runs only if the one before
    // succeeded, and the flag finally decides between commit and rollback.
    bool stored = pf.open(QIODevice::ReadOnly) && rf.open(QIODevice::ReadOnly);
    const QByteArray picture = pf.readAll(), raw = rf.readAll();
    PQclear(PQexec(c, "begin"));
    const QByteArray picturePath = stored ? oxa::bench::pqWriteToServer(c, picture, 105) : QByteArray();
    QByteArray fileID;
    if (!picturePath.isEmpty()) {
      const char* values[] = {picturePath.constData(), work.constData(), prosess.constData(), name.constData()};
      PGresult* l = PQexecParams(
          c,
          "select v_mediafil_id from media_server.load_image_til_samlingsobjekt(v_tmp_location => $1, "
          "v_mediakort_tabell_id => 105, v_samlingsobjekt_tabell_id => 204, v_samlingsobjekt_id => $2::numeric, "
          "v_init_mediakort => null, v_relasjon_mediakort_id => null, v_relasjon_samlingsobjekt_id => 2, "
          "v_prosess_string => $3, v_orig_filename => $4)",
          4, nullptr, values, nullptr, nullptr, 0);
      // The ID is copied into the byte array because the text belongs to the result, which is
      // cleared next.
      if (oxa::bench::pqOk(l)) fileID = PQgetvalue(l, 0, 0);
      PQclear(l);
    }
    const QByteArray rawPath = fileID.isEmpty() ? QByteArray() : oxa::bench::pqWriteToServer(c, raw, 105);
    stored = !rawPath.isEmpty();
    if (stored) {
      const char* values[] = {rawPath.constData(), fileID.constData()};
      PGresult* s = PQexecParams(c,
                                 "select * from media_server.set_file_as_mediasrc(fullpath => $1, mediaobjekt_id => "
                                 "$2::numeric, v_format_id => 1, v_tabell_id => 105)",
                                 2, nullptr, values, nullptr, nullptr, 0);
      stored = oxa::bench::pqOk(s);
      PQclear(s);
    }
    PQclear(PQexec(c, stored ? "commit" : "rollback"));
    const auto end = Clock::now();
    QFile::remove(developed);
    QFile::remove(rawFile);
    cleanUp();
    // Breaks instead of returning, so that the connection is still closed below.
    if (!stored) {
      state.SkipWithError("the file was not stored");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  PQfinish(c);
}

}  // namespace

// These settings become part of the benchmark names that main looks up. Changing them here alone
// makes the lookup give 0 and the program return 1.
BENCHMARK(AutoUploadLibpq)->UseManualTime()->Iterations(1)->Repetitions(2);
BENCHMARK(AutoUploadOurs)->UseManualTime()->Iterations(1)->Repetitions(2);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Run run;
  g_run = &run;
  try {
    oxa::bench::startWithServices(run.session, run.services);
    for (const char* sub : {"raw", "fremkalt", "overfort"}) QDir(run.dir.path()).mkpath(QString::fromLatin1(sub));
    run.picture = tiff16();
    run.raw.resize(20 * 1024 * 1024);
    // The fixed seed gives the same noise in every run. The size, 20,971,520 bytes, divides evenly
    // into 32-bit words, so no byte is left unfilled.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(run.raw.data()), run.raw.size() / 4);
    run.work = run.services->SelectString(QStringLiteral("select min(verk_id)::text from kunst.verk"));
    if (run.work.isEmpty()) throw oxa::Exception(QStringLiteral("ingen verk i demoen"));
    std::fprintf(stderr, "picture %lld bytes, raw file %lld bytes, quiet time %d ms\n",
                 static_cast<long long>(run.picture.size()), static_cast<long long>(run.raw.size()), kStilleTid);
    cleanUp();
    oxa::bench::runRegistered(argc, argv, true);
    const double libpq = oxa::bench::nanosPerIteration("AutoUploadLibpq/iterations:1/repeats:2/manual_time");
    const double ours = oxa::bench::nanosPerIteration("AutoUploadOurs/iterations:1/repeats:2/manual_time");
    // Services before session, as they are built over it.
    run.services.reset();
    run.session.reset();
    // A time of 0 means that side has no successful run, and no ratio can be formed.
    if (libpq <= 0 || ours <= 0) return 1;
    std::fprintf(stderr, "150 MB developed file: automatic upload %.0f ms, libpq %.0f ms\n", ours / 1e6, libpq / 1e6);
    oxa::bench::printMeasure("media.auto_upload_150mb", ours / libpq, "ratio", 1.5);
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  return 0;
}
