// Saving all 50 pages of a demo document as one multi-page TIFF file through the program's own
// code: the pages read from the database, decoded and written page after page into a file that
// takes its name when whole.
//
// The baseline does the same work with nothing of the program: a plain libpq client that makes
// the calls the program makes (the list of the pages, then each page's bytes in binary) on a
// connection it keeps, as the save reads on the window's session, and joins the pages with
// libtiff, uncompressed, as the program writes them. What the pages cost to fetch from the server
// is in both. Both connections have read the pages once before the rounds that count.
//
// Printed beside it, not measured against: the fetch alone, and libtiff's tiffcp joining the same
// 50 page files, fetched beforehand. tiffcp reads nothing from the server, so the ratio against it
// follows the server's speed on the machine rather than the save's.
#include "BenchServices.h"
#include "BenchSupport.h"

#include "OXA_DOABasis.h"
#include "U_Topark_MultiPageSave.h"
#include "db/Query.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <libpq-fe.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDokNr = 53050;

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  int tabellId = 0;
  QStringList pages;
  PGconn* conn = nullptr;
  ~Run() {
    if (conn) PQfinish(conn);
  }
};
Run* g_run = nullptr;

// ---- The plain client -----------------------------------------------------------------------------

// The plain client's connection, with the archive's schema first.
PGconn* connectLibpq() {
  PGconn* c = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    PQfinish(c);
    return nullptr;
  }
  PGresult* r = PQexec(c, "select set_config('search_path', 'dokarkiv, ' || current_setting('search_path'), false)");
  const bool good = PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  if (!good) {
    PQfinish(c);
    return nullptr;
  }
  return c;
}

// libtiff reads a page from its bytes in memory.
struct MemoryFile {
  const char* data;
  toff_t size;
  toff_t pos = 0;
  static tmsize_t read(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<MemoryFile*>(h);
    const toff_t left = m->pos < m->size ? m->size - m->pos : 0;
    const toff_t take = std::min<toff_t>(left, toff_t(n));
    std::memcpy(buf, m->data + m->pos, size_t(take));
    m->pos += take;
    return tmsize_t(take);
  }
  static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryFile*>(h);
    if (whence == SEEK_CUR) off += m->pos;
    else if (whence == SEEK_END) off += m->size;
    m->pos = off;
    return off;
  }
  static int close(thandle_t) { return 0; }
  static toff_t sizeOf(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
};

// Copies one page's lines into the next page of the file, uncompressed, as the program writes it.
bool appendPage(TIFF* out, const char* bytes, int length, int index, int count) {
  MemoryFile m{bytes, toff_t(length)};
  TIFF* in = TIFFClientOpen("side", "rm", &m, &MemoryFile::read, &MemoryFile::write, &MemoryFile::seek,
                            &MemoryFile::close, &MemoryFile::sizeOf, &MemoryFile::map, &MemoryFile::unmap);
  if (!in) return false;
  uint32_t w = 0, h = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(out, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count));
  std::vector<char> line(size_t(TIFFScanlineSize(in)));
  bool good = true;
  for (uint32_t y = 0; good && y < h; ++y)
    good = TIFFReadScanline(in, line.data(), y) >= 0 && TIFFWriteScanline(out, line.data(), y) >= 0;
  TIFFClose(in);
  return good && TIFFWriteDirectory(out);
}

// The list of the pages and each page's bytes, as the job asks for them; each page is handed to
// onPage. False when a call fails.
bool fetchLibpq(PGconn* c, const std::function<bool(int index, int count, const char* bytes, int length)>& onPage) {
  const std::string tabell = std::to_string(g_run->tabellId), doknr = std::to_string(kDokNr);
  const char* listValues[] = {tabell.c_str(), doknr.c_str(), "1", "true"};
  PGresult* list = PQexecParams(c, "select bildeid, sidenr, format from dokument_sider($1, $2, $3, $4)", 4, nullptr,
                                listValues, nullptr, nullptr, 0);
  bool good = PQresultStatus(list) == PGRES_TUPLES_OK;
  const int count = good ? PQntuples(list) : 0;
  for (int i = 0; good && i < count; ++i) {
    const char* id[] = {PQgetvalue(list, i, 0)};
    PGresult* page =
        PQexecParams(c,
                     "select case when coalesce(getsourcename(mf.bilde), '') = '' then getcontent(mf.bilde) "
                     "else getbfile(mf.bilde) end content from oxa_felles.media_fil mf "
                     "where mediafil_id = $1",
                     1, nullptr, id, nullptr, nullptr, 1);
    good = PQresultStatus(page) == PGRES_TUPLES_OK && PQntuples(page) == 1 &&
           onPage(i, count, PQgetvalue(page, 0, 0), PQgetlength(page, 0, 0));
    PQclear(page);
  }
  PQclear(list);
  return good && count == 50;
}

bool saveLibpq(PGconn* c, const QString& path) {
  // Under a name of its own beside the chosen one, renamed when whole, as the program does.
  const QByteArray temp = QFile::encodeName(path + QStringLiteral(".tmp"));
  TIFF* out = TIFFOpen(temp.constData(), "w");
  if (!out) return false;
  const bool good = fetchLibpq(c, [out](int index, int count, const char* bytes, int length) {
    return appendPage(out, bytes, length, index, count);
  });
  TIFFClose(out);
  return good && std::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
}

void prepare() {
  Run& r = *g_run;
  oxa::bench::startWithServices(r.session, r.services);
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
    const QString path = r.dir.filePath(
        QStringLiteral("side_%1.tif").arg(q.fieldAsInteger(0), 2, 10, QLatin1Char('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw oxa::Exception(QStringLiteral("no page file"));
    f.write(q.fieldAsBytes(1));
    r.pages << path;
  }
  if (r.pages.size() != 50) throw oxa::Exception(QStringLiteral("the demo document has not 50 pages"));
  r.conn = connectLibpq();
  if (!r.conn) throw oxa::Exception(QStringLiteral("no connection for the plain client"));
  if (!fetchLibpq(r.conn, [](int, int, const char*, int) { return true; }))
    throw oxa::Exception(QStringLiteral("the plain client's fetch failed"));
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

void SaveLibpq(benchmark::State& state) {
  const QString out = g_run->dir.filePath(QStringLiteral("libpq.tif"));
  for (auto _ : state) {
    QFile::remove(out);
    const auto start = Clock::now();
    const bool good = saveLibpq(g_run->conn, out);
    const auto end = Clock::now();
    if (!good) {
      state.SkipWithError("the plain client's save failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void FetchLibpq(benchmark::State& state) {
  for (auto _ : state) {
    qint64 bytes = 0;
    const auto start = Clock::now();
    const bool good = fetchLibpq(g_run->conn, [&bytes](int, int, const char*, int length) {
      bytes += length;
      return true;
    });
    const auto end = Clock::now();
    if (!good || bytes == 0) {
      state.SkipWithError("the plain client's fetch failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(SaveTiffcp)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(SaveArchive)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(SaveLibpq)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(FetchLibpq)->UseManualTime()->MinTime(0.5)->Repetitions(5);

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
  const double libpq = oxa::bench::nanosPerIteration("SaveLibpq/min_time:0.500/repeats:5/manual_time");
  const double fetch = oxa::bench::nanosPerIteration("FetchLibpq/min_time:0.500/repeats:5/manual_time");
  if (tiffcp <= 0 || ours <= 0 || libpq <= 0 || fetch <= 0) return 1;
  std::fprintf(
      stderr,
      "save of 50 pages: archive %.1f ms, tiffcp %.1f ms, libpq and libtiff %.1f ms (its fetch alone %.1f ms)\n",
      ours / 1e6, tiffcp / 1e6, libpq / 1e6, fetch / 1e6);
  oxa::bench::printMeasure("archive.save_multipage_50", ours / libpq, "ratio", 1.2);
  run.services.reset();
  run.session.reset();
  return 0;
}
