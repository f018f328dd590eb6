// Saving all 50 pages of a demo document as one multi-page TIFF file through the program's own
// code: the pages read from the database, decoded and written page after page into a file that
// takes its name when whole.
//
// The baseline is libtiff's tiffcp joining the same 50 page files, fetched from the database
// beforehand, into one file, as one run of that program.
#include "BenchSupport.h"

#include "L1basis.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "U_Topark_MultiPageSave.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDokNr = 53050;

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  int tabellId = 0;
  QStringList pages;
};
Run* g_run = nullptr;

void prepare() {
  Run& r = *g_run;
  oxa::InitL1basis();
  oxa::InitOXA_Basis();
  r.session = oxa::bench::newSession();
  r.services = oxa::CreateDBServices(r.session.get(), false);
  r.services->SetCurrentSchema(QStringLiteral("DOKARKIV"));
  r.tabellId = r.services->SelectInteger(QStringLiteral("select dokarkiv.dokument_tabell_id()"), 0);
  // The page files as the program would save them, one by one, for tiffcp.
  oxa::db::Query q(r.session.get());
  q.setSql(QStringLiteral("select s.sidenummer, getcontent(f.bilde) from dokarkiv.dokument_side s "
                          "join oxa_felles.media_fil f on f.mediafil_id = s.mediafil_id where s.doknr = :doknr "
                          "order by s.sidenummer"));
  q.declareVariable(QStringLiteral("doknr"), oxa::db::DataType::Integer);
  q.setVariable(QStringLiteral("doknr"), kDokNr);
  q.execute();
  for (; !q.eof(); q.next()) {
    const QString path = r.dir.filePath(QStringLiteral("side_%1.tif").arg(q.fieldAsInteger(0), 2, 10, QLatin1Char('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw oxa::Exception(QStringLiteral("no page file"));
    f.write(q.fieldAsBytes(1));
    r.pages << path;
  }
  if (r.pages.size() != 50) throw oxa::Exception(QStringLiteral("the demo document has not 50 pages"));
}

void SaveTiffcp(benchmark::State& state) {
  const QString out = g_run->dir.filePath(QStringLiteral("tiffcp.tif"));
  for (auto _ : state) {
    QFile::remove(out);
    const auto start = Clock::now();
    const int rc = QProcess::execute(QStringLiteral("tiffcp"), QStringList(g_run->pages) << out);
    const auto end = Clock::now();
    if (rc != 0 || !QFile::exists(out)) {
      state.SkipWithError("tiffcp failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void SaveArchive(benchmark::State& state) {
  const QString out = g_run->dir.filePath(QStringLiteral("topark.tif"));
  for (auto _ : state) {
    QFile::remove(out);
    oxa::TToparkMultiPageOperation_Save job(g_run->services, g_run->tabellId, kDokNr, oxa::vfDefaultVersjon, out);
    QEventLoop loop;
    QObject::connect(&job, &oxa::TOxaJob::finished, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    job.start();
    if (job.isRunning()) loop.exec();
    const auto end = Clock::now();
    if (job.result() != oxa::TOxaJob::Result::Done || job.Sider() != 50) {
      state.SkipWithError(job.errorText().toStdString().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(SaveTiffcp)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(SaveArchive)->UseManualTime()->MinTime(0.5)->Repetitions(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Run run;
  g_run = &run;
  try {
    prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  oxa::bench::runRegistered(argc, argv, true);
  const double tiffcp = oxa::bench::nanosPerIteration("SaveTiffcp/min_time:0.500/repeats:5/manual_time");
  const double ours = oxa::bench::nanosPerIteration("SaveArchive/min_time:0.500/repeats:5/manual_time");
  if (tiffcp <= 0 || ours <= 0) return 1;
  std::fprintf(stderr, "save of 50 pages: archive %.1f ms, tiffcp %.1f ms\n", ours / 1e6, tiffcp / 1e6);
  oxa::bench::printMeasure("archive.save_multipage_50", ours / tiffcp, "ratio", 1.2);
  run.services.reset();
  run.session.reset();
  return 0;
}
