// Splitting a scanned document of 50 pages (black-and-white pages compressed as fax, grey pages
// compressed with LZW, an A4 page at 150 dpi each) into one uncompressed file per page, as the
// archive's upload does before it sends the pages.
//
// The baseline does the same work with nothing of the program: a plain libtiff loop that reads
// each page's strips decoded and writes them into a file of its own, uncompressed, one page after
// the other. libtiff's tiffsplit is timed beside it but is not the baseline: it copies each page's
// compressed strips as they are, so it writes a tenth of the bytes and decodes nothing, and how far
// it is ahead depends on the machine's disk and file system more than on the split.
#include "BenchSupport.h"

#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_ToparkUpload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// One page of the scan into a file of its own: the same tags, its strips decoded and written as
// they are, uncompressed.
bool copyPageUncompressed(TIFF* in, const QString& path) {
  TIFF* out = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!out) return false;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t bits = 1, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, std::min(rowsPerStrip, height));
  std::vector<uint8_t> strip(size_t(TIFFStripSize(in)));
  bool good = true;
  for (uint32_t i = 0; good && i < TIFFNumberOfStrips(in); ++i) {
    const tmsize_t n = TIFFReadEncodedStrip(in, i, strip.data(), tmsize_t(strip.size()));
    good = n >= 0 && TIFFWriteRawStrip(out, i, strip.data(), n) >= 0;
  }
  good = good && TIFFWriteDirectory(out);
  TIFFClose(out);
  return good;
}

void SplitLibtiff(benchmark::State& state) {
  for (auto _ : state) {
    const QString out = freshFolder("libtiff");
    const auto start = Clock::now();
    TIFF* in = TIFFOpen(QFile::encodeName(g_run->scan).constData(), "r");
    int pages = 0;
    bool good = in != nullptr;
    while (good) {
      good = copyPageUncompressed(in, out + QStringLiteral("/side_%1.tif").arg(++pages));
      if (!TIFFReadDirectory(in)) break;
    }
    if (in) TIFFClose(in);
    const auto end = Clock::now();
    if (!good || pages != 50) {
      state.SkipWithError("the libtiff loop failed");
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
BENCHMARK(SplitLibtiff)->UseManualTime()->MinTime(0.5)->Repetitions(5);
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
  const double libtiff = oxa::bench::nanosPerIteration("SplitLibtiff/min_time:0.500/repeats:5/manual_time");
  const double ours = oxa::bench::nanosPerIteration("SplitArchive/min_time:0.500/repeats:5/manual_time");
  if (tiffsplit <= 0 || libtiff <= 0 || ours <= 0) return 1;
  std::fprintf(stderr, "split of 50 pages: archive %.1f ms, libtiff loop %.1f ms, tiffsplit %.1f ms\n", ours / 1e6,
               libtiff / 1e6, tiffsplit / 1e6);
  oxa::bench::printMeasure("archive.split_50_pages", ours / libtiff, "ratio", 1.2);
  return 0;
}
