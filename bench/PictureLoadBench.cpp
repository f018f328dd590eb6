// Showing the demo's large picture (a JPEG of about 20 MB, 3600 x 2700) in the medium picture
// window, as a double click on a thumbnail does: the media file's bytes read from the database
// through the picture loader, decoded by their own format, laid out and painted in the window.
//
// The baseline is a plain libpq client fetching the same bytes with the same statement (the
// bytes in binary form, the quickest way libpq offers) and decoding them with QImageReader, in
// the same run.
#include "BenchServices.h"
#include "BenchSupport.h"

#include "D_ImageLoader.h"
#include "F_MediumBildeViser.h"
#include "Exception.h"
#include "OXA_DOABasis.h"
#include "db/Query.h"
#include "widgets/PictureView.h"

#include <libpq-fe.h>

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  PGconn* conn = nullptr;
  qint64 mediaFileID = 0;
  qint64 bytes = 0;
  QSize size;
};
Run* g_run = nullptr;

const char* const kSql =
    "select mediafil_ID, getcontent(mf.bilde) content from oxa_felles.media_fil mf where mediafil_id=$1";

void prepare() {
  Run& r = *g_run;
  oxa::bench::startWithServices(r.session, r.services);
  oxa::db::Query q(r.session.get());
  q.setSql(QStringLiteral("select mediafil_id, getcontentlength(bilde) from oxa_felles.media_fil "
                          "where mediakort_tabell_id = 105 and mediakort_id = 22 order by mediafil_id limit 1"));
  q.execute();
  if (q.eof()) throw oxa::Exception(QStringLiteral("the demo database has no large picture (photo card 22)"));
  r.mediaFileID = q.fieldAsInteger(0);
  r.bytes = q.fieldAsInteger(1);
  r.conn = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(r.conn) != CONNECTION_OK) throw oxa::Exception(QString::fromUtf8(PQerrorMessage(r.conn)));
}

// Fetches and decodes as a plain libpq client would; answers the picture.
QImage fetchAndDecode(int resultFormat) {
  const QByteArray id = QByteArray::number(g_run->mediaFileID);
  const char* values[] = {id.constData()};
  PGresult* res = PQexecParams(g_run->conn, kSql, 1, nullptr, values, nullptr, nullptr, resultFormat);
  QImage image;
  if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1) {
    QByteArray bytes;
    if (resultFormat == 1) {
      bytes = QByteArray(PQgetvalue(res, 0, 1), PQgetlength(res, 0, 1));
    } else {
      size_t n = 0;
      unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res, 0, 1)), &n);
      bytes = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n));
      PQfreemem(raw);
    }
    PQclear(res);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    image = reader.read();
  } else {
    PQclear(res);
  }
  return image;
}

void LoadPictureLibpq(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const QImage image = fetchAndDecode(1);
    const auto end = Clock::now();
    if (image.size() != g_run->size) {
      state.SkipWithError("libpq client: no picture");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// The same with the bytes as text, as libpq gives them unless asked otherwise; for the log.
void LoadPictureLibpqText(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const QImage image = fetchAndDecode(0);
    const auto end = Clock::now();
    if (image.size() != g_run->size) {
      state.SkipWithError("libpq client: no picture");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void LoadPictureMediumWindow(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    oxa::TfrmMediumBildeViser::VisMediumBilde(g_run->services, g_run->mediaFileID);
    // Shown: the window laid out and painted.
    QApplication::processEvents();
    const auto end = Clock::now();
    auto* window = oxa::TfrmMediumBildeViser::Instance();
    if (!window || window->Image()->Picture().size() != g_run->size) {
      state.SkipWithError("medium window: no picture");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

// One round step by step, for the log.
void logSteps() {
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  const auto t0 = Clock::now();
  const bool blob = oxa::ErBlobKilde(g_run->services, g_run->mediaFileID);
  const auto t1 = Clock::now();
  QBuffer stream;
  oxa::HentMediafilTilStream(g_run->services, g_run->mediaFileID, &stream);
  const auto t2 = Clock::now();
  const QImage image = oxa::DecodePicture(stream.data());
  const auto t3 = Clock::now();
  oxa::TfrmMediumBildeViser::VisMediumBilde(g_run->services, g_run->mediaFileID);
  QApplication::processEvents();
  const auto t4 = Clock::now();
  std::fprintf(stderr, "steps: source %.1f ms (%s), bytes %.1f ms, decode %.1f ms; whole window %.1f ms\n", ms(t0, t1),
               blob ? "database" : "file", ms(t1, t2), ms(t2, t3), ms(t3, t4));
}

BENCHMARK(LoadPictureLibpq)->UseManualTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(LoadPictureLibpqText)->UseManualTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(LoadPictureMediumWindow)->UseManualTime()->MinTime(1.0)->Repetitions(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  Run run;
  g_run = &run;
  try {
    prepare();
    run.size = fetchAndDecode(1).size();
    if (run.size.isEmpty()) throw oxa::Exception(QStringLiteral("the large picture cannot be decoded"));
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  // The window once, so that every round measured shows the picture in a window already there,
  // as every double click after the first does.
  oxa::TfrmMediumBildeViser::VisMediumBilde(run.services, run.mediaFileID);
  if (auto* window = oxa::TfrmMediumBildeViser::Instance()) window->resize(800, 600);
  QApplication::processEvents();

  logSteps();
  logSteps();
  oxa::bench::runRegistered(argc, argv, true);
  const double libpq = oxa::bench::nanosPerIteration("LoadPictureLibpq/min_time:1.000/repeats:5/manual_time");
  const double ours = oxa::bench::nanosPerIteration("LoadPictureMediumWindow/min_time:1.000/repeats:5/manual_time");
  const double libpqText = oxa::bench::nanosPerIteration("LoadPictureLibpqText/min_time:1.000/repeats:5/manual_time");
  delete oxa::TfrmMediumBildeViser::Instance();
  PQfinish(run.conn);
  run.services.reset();
  run.session.reset();
  if (libpq <= 0 || ours <= 0) return 1;
  std::fprintf(stderr,
               "picture of %lld bytes, %d x %d: medium window %.1f ms, libpq client %.1f ms "
               "(%.1f ms with the bytes as text)\n",
               static_cast<long long>(run.bytes), run.size.width(), run.size.height(), ours / 1e6, libpq / 1e6,
               libpqText / 1e6);
  oxa::bench::printMeasure("media.load_picture", ours / libpq, "ratio", 1.1);
  return 0;
}
