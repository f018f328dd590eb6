// A photographer's day: 100 JPEGs of about 2 MB each uploaded as new photo cards by the batch
// insertion's own run (checked, written to the media folder, registered, committed file by file).
//
// The baseline is a plain libpq client making the same server calls for each file in its own
// transaction: the server path, the bytes written there as a binary parameter, the registration
// on a new card, and the commit. Each round's cards are deleted afterwards. The peak memory of the
// program during a run of ours is measured too: it must stay under three files' size above what it
// was before the run, whatever the number of files.
#include "BenchServices.h"
#include "BenchSupport.h"
#include "MediaServerPq.h"

#include "OXA_DOABasis.h"
#include "U_BildeInnleggingKjoring_Imp.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 100;
const QString kProsess = QStringLiteral("<IMAGE type=\"Digital_Foto\" rec_process=\"1\" default=\"1\">\r\n</IMAGE>");

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  QStringList files;
  qint64 fileBytes = 0;
};
Run* g_run = nullptr;

void prepare() {
  Run& r = *g_run;
  oxa::bench::startWithServices(r.session, r.services);
  // Noise at the highest quality: about 2 MB a picture, which no step can compress.
  const int side = 1000;
  for (int i = 0; i < kFiles; ++i) {
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(quint32(1000 + i));
    for (int y = 0; y < side; ++y) random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), side);
    const QString path = r.dir.filePath(QStringLiteral("dag_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    if (!image.save(path, "JPEG", 100)) throw oxa::Exception(QStringLiteral("no file"));
    r.files << path;
    r.fileBytes = std::max(r.fileBytes, QFile(path).size());
  }
  std::fprintf(stderr, "%d picture files, the largest %lld bytes\n", kFiles, static_cast<long long>(r.fileBytes));
}

// The peak resident memory since the last reset (VmHWM), in bytes; getrusage's peak cannot be
// reset.
long highWaterBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return oxa::bench::peakRssBytes();
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024L;
  return oxa::bench::peakRssBytes();
}

// The cards of a round, and their files, are deleted so that every round starts alike.
void cleanUp() {
  const QString folder = g_run->dir.path();
  g_run->services->ExecuteSQL(
      QStringLiteral("delete from foto.fotokort where fotokort_id in (select mediakort_id from oxa_felles.media_fil "
                     "where mediakort_tabell_id = 105 and orig_filnamn like '%1/%')")
          .arg(folder));
  g_run->services->ExecuteSQL(
      QStringLiteral("delete from oxa_felles.media_fil where mediakort_tabell_id = 105 and orig_filnamn like '%1/%'")
          .arg(folder));
  g_run->services->Commit();
}

oxa::TBildeInnleggingResultat runOurs() {
  oxa::TBildeInnleggingKjoring run(g_run->services);
  oxa::TBildeInnleggingMaal maal;
  maal.mediakortTabellId = 105;
  return run.KjorFiler(g_run->files, kProsess, maal, false, false, {});
}

void BatchOurs(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto r = runOurs();
    const auto end = Clock::now();
    cleanUp();
    if (r.antallLastetOpp != kFiles) {
      state.SkipWithError("not every file went in");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BatchLibpq(benchmark::State& state) {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    state.SkipWithError("no connection");
    PQfinish(c);
    return;
  }
  const QByteArray prosess = kProsess.toUtf8();
  for (auto _ : state) {
    const auto start = Clock::now();
    PGresult* rel = PQexec(c, "select media_base.get_mediakort_relasjons_id(105)");
    const QByteArray relasjon = PQgetisnull(rel, 0, 0) ? QByteArray() : QByteArray(PQgetvalue(rel, 0, 0));
    PQclear(rel);
    int done = 0;
    for (const QString& file : g_run->files) {
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly)) break;
      const QByteArray bytes = f.readAll();
      const QByteArray name = file.toUtf8();
      PQclear(PQexec(c, "begin"));
      const QByteArray path = oxa::bench::pqWriteToServer(c, bytes, 105);
      const bool written = !path.isEmpty();
      const char* loadValues[] = {path.constData(), relasjon.isEmpty() ? nullptr : relasjon.constData(),
                                  prosess.constData(), name.constData()};
      PGresult* l =
          PQexecParams(c,
                       "select * from media_server.load_image_til_nytt_mediakort(v_tmp_location => $1, "
                       "v_mediakort_tabell_id => 105, v_init_mediakort => null, v_relasjon_id => $2::numeric, "
                       "v_prosess_string => $3, v_orig_filename => $4)",
                       4, nullptr, loadValues, nullptr, nullptr, 0);
      const bool loaded = written && oxa::bench::pqOk(l);
      PQclear(l);
      PQclear(PQexec(c, loaded ? "commit" : "rollback"));
      if (loaded) ++done;
    }
    const auto end = Clock::now();
    cleanUp();
    if (done != kFiles) {
      state.SkipWithError("not every file went in");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  PQfinish(c);
}

}  // namespace

BENCHMARK(BatchLibpq)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BatchOurs)->UseManualTime()->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  Run run;
  g_run = &run;
  try {
    prepare();
    cleanUp();
    // The memory of one whole run of ours: the peak is reset first (Linux), so that making the
    // pictures above does not hide the run's own peak.
    {
      QFile clear(QStringLiteral("/proc/self/clear_refs"));
      if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    }
    const long before = highWaterBytes();
    const auto r = runOurs();
    const long after = highWaterBytes();
    cleanUp();
    if (r.antallLastetOpp != kFiles) {
      std::fprintf(stderr, "%s\n", r.feilmeldinger.toUtf8().constData());
      return 1;
    }
    std::fprintf(stderr, "peak memory: %.1f MB before the run, %.1f MB after\n", before / 1e6, after / 1e6);
    oxa::bench::runRegistered(argc, argv, true);
    const double libpq = oxa::bench::nanosPerIteration("BatchLibpq/iterations:1/repeats:3/manual_time");
    const double ours = oxa::bench::nanosPerIteration("BatchOurs/iterations:1/repeats:3/manual_time");
    run.services.reset();
    run.session.reset();
    if (libpq <= 0 || ours <= 0) return 1;
    std::fprintf(stderr, "100 files of 2 MB: batch %.0f ms, libpq %.0f ms\n", ours / 1e6, libpq / 1e6);
    oxa::bench::printMeasure("media.batch_insert_100", ours / libpq, "ratio", 1.0);
    oxa::bench::printMeasure("media.batch_insert_100_peak_memory", double(after - before) / double(run.fileBytes),
                             "files", 3.0);
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  return 0;
}
