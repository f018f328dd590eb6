// A scanned document of 20 pages sent to the archive as a new document by the program's own
// sender: the document and its first logical document made, every page written to the media
// server, registered as a media file of the document with its page number, and committed, all in
// one transaction. The pages are split from the scan beforehand, outside the time measured.
//
// The baseline is a plain libpq client making the same server calls in one transaction: the two
// package routines, then for each page the server path, the bytes written there as a binary
// parameter, the registration and the page number, then the commit.
//
// Both work in a copy of the demo database made for the run and dropped after it, so that the
// documents they make leave the demo as it was.
#include "BenchServices.h"
#include "BenchSupport.h"

#include "OXA_DOABasis.h"
#include "TiffFixtures.h"
#include "U_ToparkUpload.h"
#include "U_ToparkUpload_Imp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 20;
constexpr int kMappe = 1;
const char* const kCopy = "oxa_bench_topark_upload";

struct Run {
  std::unique_ptr<oxa::db::Session> session;
  std::shared_ptr<oxa::IOxaOracleDOADBServices> services;
  QTemporaryDir dir;
  int tabellId = 0;
  oxa::TDokumentSiderData sider;
  int nextDokNr = 0;
  // The baseline's connection, kept for the run as the program keeps its session.
  PGconn* conn = nullptr;
  ~Run() {
    if (conn) PQfinish(conn);
  }
};
Run* g_run = nullptr;

bool ok(PGresult* res) {
  const auto s = PQresultStatus(res);
  const bool good = s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
  if (!good) std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(res));
  return good;
}

// Runs one statement on the cluster's maintenance database; false when it failed.
bool onCluster(const std::string& sql) {
  PGconn* c = PQconnectdb("dbname=postgres user=postgres");
  bool good = PQstatus(c) == CONNECTION_OK;
  if (good) {
    PGresult* r = PQexec(c, sql.c_str());
    good = ok(r);
    PQclear(r);
  } else {
    std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
  }
  PQfinish(c);
  return good;
}

int pagesOf(int dokNr) {
  return g_run->services->SelectInteger(
      QStringLiteral("select count(*) from dokarkiv.dokument_side where doknr = %1").arg(dokNr), 0);
}

void uploadOurs(int dokNr) {
  oxa::TToparkFilerTilServer sender(g_run->services, g_run->tabellId);
  sender.OrigFilnavn = QStringLiteral("%1.tif").arg(dokNr);
  sender.SendTilServer(dokNr, kMappe, oxa::TToparkDokumentValg::NyttDokument, g_run->sider);
}

// The same calls as the sender makes, in one transaction; false when any failed.
bool uploadLibpq(PGconn* c, int dokNr) {
  const QByteArray tabell = QByteArray::number(g_run->tabellId);
  const QByteArray mappe = QByteArray::number(kMappe);
  const QByteArray prosessBw = oxa::TToparkProsess::StandardSortHvitt().toUtf8();
  const QByteArray prosessAnnen = oxa::TToparkProsess::StandardAnnen().toUtf8();
  const QByteArray nr = QByteArray::number(dokNr);
  const QByteArray orig = nr + ".tif";
  PGresult* begin = PQexec(c, "begin");
  bool good = ok(begin);
  PQclear(begin);
  {
    const char* v[] = {nr.constData(), mappe.constData()};
    PGresult* p = PQexecParams(
        c,
        "call dokarkiv.topark__new_fysisk_dokument(v_doknr => $1, v_antallsider => null, v_id_mappe => $2, "
        "v_id_scanningsperson => null, v_registrert => null, v_scanningsdato => null, "
        "v_tilgangssatus => null, v_id_oppbevaringssted => null)",
        2, nullptr, v, nullptr, nullptr, 0);
    good = good && ok(p);
    PQclear(p);
    const char* w[] = {nr.constData()};
    p = PQexecParams(c, "call dokarkiv.topark__new_empty_logisk_dokument(v_fysisk_dokument_nr => $1)", 1, nullptr, w,
                     nullptr, nullptr, 0);
    good = good && ok(p);
    PQclear(p);
  }
  for (int i = 0; good && i < g_run->sider.Count(); ++i) {
    const oxa::TDokumentSideData& side = *g_run->sider.Item(i);
    QFile f(side.FilNavn);
    if (!f.open(QIODevice::ReadOnly)) {
      good = false;
      break;
    }
    const QByteArray bytes = f.readAll();
    const char* pv[] = {tabell.constData()};
    PGresult* p = PQexecParams(c, "select * from media_server.get_dest_path(format_id => null, tabell_id => $1)", 1,
                               nullptr, pv, nullptr, nullptr, 0);
    good = ok(p);
    const QByteArray path = good ? QByteArray(PQgetvalue(p, 0, 0)) : QByteArray();
    PQclear(p);
    const char* wv[] = {bytes.constData(), path.constData()};
    const int wl[] = {int(bytes.size()), 0};
    const int wf[] = {1, 0};
    p = PQexecParams(c, "call media_server.write_to_file($1, $2)", 2, nullptr, wv, wl, wf, 0);
    good = good && ok(p);
    PQclear(p);
    const QByteArray& prosess = side.ErSortHvitt ? prosessBw : prosessAnnen;
    const char* lv[] = {path.constData(), tabell.constData(), nr.constData(), prosess.constData(), orig.constData()};
    p = PQexecParams(c,
                     "select * from media_server.load_image_til_mediakort(v_tmp_location => $1, "
                     "v_mediakort_tabell_id => $2, v_mediakort_id => $3, v_relasjon_id => null, "
                     "v_prosess_string => $4, v_orig_filename => $5)",
                     5, nullptr, lv, nullptr, nullptr, 0);
    good = good && ok(p);
    const QByteArray mediafil = good ? QByteArray(PQgetvalue(p, 0, PQfnumber(p, "v_mediafil_id"))) : QByteArray();
    PQclear(p);
    const QByteArray sideNr = QByteArray::number(side.SideNr);
    const char* sv[] = {mediafil.constData(), sideNr.constData()};
    p = PQexecParams(c, "call dokarkiv.topark__set_sidenummer(v_mediafil_id => $1, v_sidenummer => $2)", 2, nullptr, sv,
                     nullptr, nullptr, 0);
    good = good && ok(p);
    PQclear(p);
  }
  PGresult* end = PQexec(c, good ? "commit" : "rollback");
  PQclear(end);
  return good;
}

void prepare() {
  Run& r = *g_run;
  oxa::bench::startWithServices(r.session, r.services);
  r.services->SetCurrentSchema(QStringLiteral("DOKARKIV"));
  r.tabellId = r.services->SelectInteger(QStringLiteral("select dokarkiv.dokument_tabell_id()"), 0);
  r.nextDokNr = r.services->SelectInteger(QStringLiteral(
                                              "select coalesce(max(doknr), 0) + 1000 from dokarkiv.fysisk_dokument"),
                                          0);
  r.services->Commit();
  // An A4 scan at 150 dpi, its pages black and white (fax) and grey (LZW) in turn.
  std::vector<oxa::test::FixturePage> pages;
  for (int i = 0; i < kPages; ++i)
    pages.push_back({i % 2 == 0 ? oxa::test::PageKind::OneBit : oxa::test::PageKind::Grey, 1240, 1754});
  const QString scan = r.dir.filePath(QStringLiteral("%1.tif").arg(r.nextDokNr));
  oxa::test::writeScan(scan, pages);
  oxa::SplitMultiPageTiff(scan, false, r.dir.filePath(QStringLiteral("sider")), &r.sider);
  qint64 bytes = 0;
  for (int i = 0; i < r.sider.Count(); ++i) bytes += QFile(r.sider.Item(i)->FilNavn).size();
  std::fprintf(stderr, "%d pages, %lld bytes\n", r.sider.Count(), static_cast<long long>(bytes));
  if (r.sider.Count() != kPages) throw oxa::Exception(QStringLiteral("the scan did not split into its pages"));
  r.conn = PQconnectdb(oxa::bench::connInfo().c_str());
  if (PQstatus(r.conn) != CONNECTION_OK) throw oxa::Exception(QStringLiteral("no connection for the baseline"));
  // One upload of each, not measured: both connections have read the routines and the tables
  // once before the rounds that count, as a program that has run a while has.
  uploadOurs(r.nextDokNr++);
  if (!uploadLibpq(r.conn, r.nextDokNr++)) throw oxa::Exception(QStringLiteral("the baseline's upload failed"));
}

void UploadArchive(benchmark::State& state) {
  for (auto _ : state) {
    const int dokNr = g_run->nextDokNr++;
    const auto start = Clock::now();
    uploadOurs(dokNr);
    const auto end = Clock::now();
    const int stored = pagesOf(dokNr);
    g_run->services->Commit();
    if (stored != kPages) {
      state.SkipWithError("not every page went in");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void UploadLibpq(benchmark::State& state) {
  for (auto _ : state) {
    const int dokNr = g_run->nextDokNr++;
    const auto start = Clock::now();
    const bool good = uploadLibpq(g_run->conn, dokNr);
    const auto end = Clock::now();
    const int stored = pagesOf(dokNr);
    g_run->services->Commit();
    if (!good || stored != kPages) {
      state.SkipWithError("not every page went in");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(UploadLibpq)->UseManualTime()->Iterations(1)->Repetitions(7);
BENCHMARK(UploadArchive)->UseManualTime()->Iterations(1)->Repetitions(7);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* demo = getenv("PGDATABASE");
  const std::string source = demo && *demo ? demo : "oxa_demo";
  onCluster(std::string("drop database if exists ") + kCopy + " with (force)");
  if (!onCluster(std::string("create database ") + kCopy + " template " + source)) return 1;
  setenv("PGDATABASE", kCopy, 1);
  int rc = 0;
  {
    Run run;
    g_run = &run;
    try {
      prepare();
      oxa::bench::runRegistered(argc, argv, true);
      const double libpq = oxa::bench::nanosPerIteration("UploadLibpq/iterations:1/repeats:7/manual_time");
      const double ours = oxa::bench::nanosPerIteration("UploadArchive/iterations:1/repeats:7/manual_time");
      if (libpq <= 0 || ours <= 0) {
        rc = 1;
      } else {
        std::fprintf(stderr, "upload of 20 pages: archive %.1f ms, libpq %.1f ms\n", ours / 1e6, libpq / 1e6);
        oxa::bench::printMeasure("archive.upload_document_20_pages", ours / libpq, "ratio", 1.2);
      }
    } catch (const oxa::Exception& e) {
      std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
      rc = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      rc = 1;
    }
    run.services.reset();
    run.session.reset();
  }
  setenv("PGDATABASE", source.c_str(), 1);
  onCluster(std::string("drop database if exists ") + kCopy + " with (force)");
  return rc;
}
