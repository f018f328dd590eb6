// A 24-megapixel JPEG file fitted to a 1600 x 1000 view with Lanczos3 through the single-image
// frame's own view (decoded, fitted, the visible part resampled and painted), against ImageMagick's
// `convert FILE -filter Lanczos -resize 1600x1000 OUT.bmp` and libvips' `vipsthumbnail FILE -s
// 1600x1000` on the same file, in the same run. A tool that is not installed is said and left out.
//
// The picture is made here: soft gradients under fine noise, as a scanned negative looks, saved at
// quality 92 (6000 x 4000).
#include "BenchSupport.h"

#include "OXA_ImageEnView.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtWidgets/QApplication>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir* g_dir = nullptr;
QString g_file;
QString g_convert;
QString g_vips;

QString makePicture(const QString& path) {
  QImage image(6000, 4000, QImage::Format_RGB32);
  QRandomGenerator random(24);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int noise = int(random.bounded(48)) - 24;
      line[x] = qRgb(std::clamp(x * 255 / 6000 + noise, 0, 255), std::clamp(y * 255 / 4000 + noise, 0, 255),
                     std::clamp(255 - x * 255 / 6000 + noise, 0, 255));
    }
  }
  QImageWriter writer(path, "jpeg");
  writer.setQuality(92);
  writer.write(image);
  return path;
}

bool runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void FitOurs(benchmark::State& state) {
  oxa::TImageEnView view;
  view.SetDelayedZoomFilter(false);
  view.SetFilter(oxa::TResampleFilter::Lanczos3);
  view.setFrameStyle(0);
  view.resize(1600, 1000);
  for (auto _ : state) {
    const auto start = Clock::now();
    view.SetFitMethod(oxa::widgets::PictureView::FitToWindow);
    view.LoadImage(g_file);
    const QPixmap shown = view.viewport()->grab();
    const auto end = Clock::now();
    if (view.LastPaintFilter() != oxa::TResampleFilter::Lanczos3 || view.VisibleTarget().width() < 1400) {
      state.SkipWithError("the view did not fit the picture with Lanczos3");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void FitConvert(benchmark::State& state) {
  const QString out = g_dir->filePath(QStringLiteral("convert.bmp"));
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = runTool(g_convert, {g_file, QStringLiteral("-filter"), QStringLiteral("Lanczos"),
                                        QStringLiteral("-resize"), QStringLiteral("1600x1000"), out});
    const auto end = Clock::now();
    if (!ok) {
      state.SkipWithError("convert failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void FitVips(benchmark::State& state) {
  const QString out = g_dir->filePath(QStringLiteral("vips.jpg"));
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = runTool(g_vips,
                            {g_file, QStringLiteral("-s"), QStringLiteral("1600x1000"), QStringLiteral("-o"), out});
    const auto end = Clock::now();
    if (!ok) {
      state.SkipWithError("vipsthumbnail failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  QTemporaryDir dir;
  g_dir = &dir;
  g_file = makePicture(dir.filePath(QStringLiteral("bilde_24mp.jpg")));
  // ImageMagick's own binary: the first `convert` on PATH may be a wrapper script around it, whose
  // start-up would be counted as the tool's work.
  for (const char* name : {"convert-im6.q16", "convert-im6.q16hdri", "magick"}) {
    g_convert = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!g_convert.isEmpty()) break;
  }
  g_vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
  benchmark::RegisterBenchmark("FitOurs", FitOurs)->UseManualTime()->MinTime(1.0)->Repetitions(5);
  if (!g_convert.isEmpty())
    benchmark::RegisterBenchmark("FitConvert", FitConvert)->UseManualTime()->MinTime(1.0)->Repetitions(5);
  else std::fprintf(stderr, "ImageMagick's convert is not installed: left out\n");
  if (!g_vips.isEmpty())
    benchmark::RegisterBenchmark("FitVips", FitVips)->UseManualTime()->MinTime(1.0)->Repetitions(5);
  else std::fprintf(stderr, "libvips' vipsthumbnail is not installed (libvips-tools): left out\n");
  oxa::bench::runRegistered(argc, argv, true);
  const double ours = oxa::bench::nanosPerIteration("FitOurs/min_time:1.000/repeats:5/manual_time");
  if (ours <= 0) return 1;
  std::fprintf(stderr, "24 MP JPEG to 1600 x 1000 with Lanczos3: ours %.1f ms\n", ours / 1e6);
  if (!g_convert.isEmpty()) {
    const double convert = oxa::bench::nanosPerIteration("FitConvert/min_time:1.000/repeats:5/manual_time");
    std::fprintf(stderr, "convert %.1f ms\n", convert / 1e6);
    if (convert > 0) oxa::bench::printMeasure("image.fit_24mp_lanczos3", ours / convert, "ratio", 1.0);
  }
  if (!g_vips.isEmpty()) {
    const double vips = oxa::bench::nanosPerIteration("FitVips/min_time:1.000/repeats:5/manual_time");
    std::fprintf(stderr, "vipsthumbnail %.1f ms\n", vips / 1e6);
    if (vips > 0) oxa::bench::printMeasure("image.fit_24mp_lanczos3_vips", ours / vips, "ratio", 1.0);
  }
  return 0;
}
