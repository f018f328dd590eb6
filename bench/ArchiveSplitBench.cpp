// Splitting a scanned document of 50 pages (black-and-white pages compressed as fax, grey pages
// compressed with LZW, an A4 page at 150 dpi each) into one uncompressed file per page, as the
// archive's upload does before it sends the pages.
//
// The baseline is libtiff's own tiffsplit on the same file, as one run of that program: it copies
// each page's compressed strips as they are, where the archive writes its pages uncompressed.
#include "BenchSupport.h"

#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_ToparkUpload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  QTemporaryDir dir;
  QString scan;
};
Run* g_run = nullptr;

void prepare() {
  std::vector<oxa::test::FixturePage> pages;
  for (int i = 0; i < 50; ++i)
    pages.push_back({i % 2 == 0 ? oxa::test::PageKind::OneBit : oxa::test::PageKind::Grey, 1240, 1754});
  g_run->scan = g_run->dir.filePath(QStringLiteral("4321.tif"));
  oxa::test::writeScan(g_run->scan, pages);
  std::fprintf(stderr, "scan: %lld bytes\n", static_cast<long long>(QFileInfo(g_run->scan).size()));
}

// A fresh, empty folder for one round's pages, made and removed outside the time measured.
QString freshFolder(const char* name) {
  QDir folder(g_run->dir.filePath(QString::fromLatin1(name)));
  folder.removeRecursively();
  QDir().mkpath(folder.path());
  return folder.path();
}

void SplitTiffsplit(benchmark::State& state) {
  for (auto _ : state) {
    const QString out = freshFolder("tiffsplit");
    const auto start = Clock::now();
    const int rc = QProcess::execute(QStringLiteral("tiffsplit"), {g_run->scan, out + QStringLiteral("/side_")});
    const auto end = Clock::now();
    if (rc != 0 || QDir(out).entryList(QDir::Files).size() != 50) {
      state.SkipWithError("tiffsplit failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void SplitArchive(benchmark::State& state) {
  for (auto _ : state) {
    const QString out = freshFolder("topark");
    oxa::TDokumentSiderData pages;
    const auto start = Clock::now();
    oxa::SplitMultiPageTiff(g_run->scan, false, out, &pages);
    const auto end = Clock::now();
    if (pages.Count() != 50) {
      state.SkipWithError("split failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

BENCHMARK(SplitTiffsplit)->UseManualTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(SplitArchive)->UseManualTime()->MinTime(0.5)->Repetitions(5);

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
  const double tiffsplit = oxa::bench::nanosPerIteration("SplitTiffsplit/min_time:0.500/repeats:5/manual_time");
  const double ours = oxa::bench::nanosPerIteration("SplitArchive/min_time:0.500/repeats:5/manual_time");
  if (tiffsplit <= 0 || ours <= 0) return 1;
  std::fprintf(stderr, "split of 50 pages: archive %.1f ms, tiffsplit %.1f ms\n", ours / 1e6, tiffsplit / 1e6);
  oxa::bench::printMeasure("archive.split_50_pages", ours / tiffsplit, "ratio", 1.2);
  return 0;
}
