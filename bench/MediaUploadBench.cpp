// Uploading one picture file of 20 MB through the media server, as every uploader of the program
// does it: the server path, the file's bytes written there through the session, and the
// registration that takes the file into a media file of an existing photo card (rolled back after
// each round, which leaves neither file nor row).
//
// The baseline is psql sending the same bytes to the same server with \lo_import, in a
// transaction that is rolled back, as one run of the psql program.
#include "BenchServices.h"
#include "BenchSupport.h"

#include "OXA_DOABasis.h"
#include "OXA_PhotoUploading_Imp.h"

#include <QtGui/QGuiApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  QString file;
  QString script;
};
Run* g_run = nullptr;

void prepare() {
  Run& r = *g_run;
  oxa::bench::startWithServices(r.session, r.services);
  // A photograph as a camera or scanner gives it: a JPEG of noise at the highest quality, which
  // no step can compress, of about 20 MB.
  const int side = 3250;
  QImage image(side, side, QImage::Format_RGB32);
  QRandomGenerator random(42);
  for (int y = 0; y < side; ++y) random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), side);
  r.file = r.dir.filePath(QStringLiteral("bilete.jpg"));
  if (!image.save(r.file, "JPEG", 100)) throw oxa::Exception(QStringLiteral("no file"));
  std::fprintf(stderr, "picture file: %lld bytes\n", static_cast<long long>(QFile(r.file).size()));
  r.script = r.dir.filePath(QStringLiteral("import.sql"));
  QFile s(r.script);
  if (!s.open(QIODevice::WriteOnly)) throw oxa::Exception(QStringLiteral("no script"));
  s.write("begin;\n\\lo_import '" + r.file.toUtf8() + "'\nrollback;\n");
}

void UploadPsql(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const int rc = QProcess::execute(QStringLiteral("psql"),
                                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                      QString::fromStdString(oxa::bench::connInfo()), QStringLiteral("-o"),
                                      QStringLiteral("/dev/null"), QStringLiteral("-f"), g_run->script});
    const auto end = Clock::now();
    if (rc != 0) {
      state.SkipWithError("psql failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void UploadMediaServer(benchmark::State& state) {
  oxa::TMediaServer server;
  server.SetDBServices(g_run->services);
  for (auto _ : state) {
    const auto start = Clock::now();
    const QString path = server.GET_DEST_PATH(1, 105).toString();
    oxa::UploadFileToServer(g_run->services, g_run->file, path);
    QVariant fileID;
    server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 1, QVariant(), QVariant(), g_run->file, fileID);
    const auto end = Clock::now();
    g_run->services->Rollback();
    if (fileID.toLongLong() <= 0) {
      state.SkipWithError("no media file");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

// One round step by step, for the log.
void logSteps() {
  oxa::TMediaServer server;
  server.SetDBServices(g_run->services);
  const auto t0 = Clock::now();
  const QString path = server.GET_DEST_PATH(1, 105).toString();
  const auto t1 = Clock::now();
  oxa::UploadFileToServer(g_run->services, g_run->file, path);
  const auto t2 = Clock::now();
  QVariant fileID;
  server.LOAD_IMAGE_TIL_MEDIAKORT(path, 105, 1, QVariant(), QVariant(), g_run->file, fileID);
  const auto t3 = Clock::now();
  g_run->services->Rollback();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::fprintf(stderr, "steps: path %.1f ms, write %.1f ms, registration %.1f ms\n", ms(t0, t1), ms(t1, t2),
               ms(t2, t3));
}

BENCHMARK(UploadPsql)->UseManualTime()->MinTime(5.0);
BENCHMARK(UploadMediaServer)->UseManualTime()->MinTime(5.0);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  Run run;
  g_run = &run;
  try {
    prepare();
  } catch (const oxa::Exception& e) {
    std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    return 1;
  }
  logSteps();
  oxa::bench::runRegistered(argc, argv);
  const double psql = oxa::bench::nanosPerIteration("UploadPsql/min_time:5.000/manual_time");
  const double ours = oxa::bench::nanosPerIteration("UploadMediaServer/min_time:5.000/manual_time");
  run.services.reset();
  run.session.reset();
  if (psql <= 0 || ours <= 0) return 1;
  std::fprintf(stderr, "upload of 20 MB: media server %.1f ms, psql \\lo_import %.1f ms\n", ours / 1e6, psql / 1e6);
  oxa::bench::printMeasure("media.upload_20mb", ours / psql, "ratio", 0.8);
  return 0;
}
