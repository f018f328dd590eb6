#include "OXA_ImageResample.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QThreadPool>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oxa {

namespace {

// Below this many output pixels a band of its own is not worth a thread.
constexpr qint64 MinPixelsPerBand = 64 * 1024;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double cubic(double x, double b, double c) {
  x = std::abs(x);
  if (x < 1.0) return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
  if (x < 2.0)
    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
  return 0.0;
}

// Whether the kernel grows with the scale when the picture shrinks.
bool widens(TResampleFilter filter) { return filter != TResampleFilter::Linear; }

// The rows of the source the bands read, as premultiplied ARGB: RGB32 and premultiplied ARGB32
// are read as they are, other formats converted for the part that is needed only.
struct SourceView {
  QImage image;  // the picture or the converted part
  int left = 0;  // where image's (0, 0) lies in the picture
  int top = 0;
};

SourceView sourceFor(const QImage& picture, const QRect& needed) {
  if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied)
    return {picture, 0, 0};
  return {picture.copy(needed).convertToFormat(QImage::Format_ARGB32_Premultiplied), needed.left(), needed.top()};
}

struct Band {
  int firstRow;  // of the output
  int rows;
};

}  // namespace

QStringList ResampleFilterNames() {
  return {QStringLiteral("Ingen filter"), QStringLiteral("Triangle"), QStringLiteral("Hermite"),
          QStringLiteral("Bell"),         QStringLiteral("BSpline"),  QStringLiteral("Lanczos3"),
          QStringLiteral("Mitchell"),     QStringLiteral("Nearest"),  QStringLiteral("Linear"),
          QStringLiteral("FastLinear")};
}

bool ResampleFilterByName(const QString& name, TResampleFilter& filter) {
  const int i = int(ResampleFilterNames().indexOf(name));
  if (i < 0) return false;
  filter = TResampleFilter(i);
  return true;
}

QString ResampleFilterName(TResampleFilter filter) { return ResampleFilterNames().value(int(filter)); }

bool IsQtFilter(TResampleFilter filter) {
  return filter == TResampleFilter::None || filter == TResampleFilter::FastLinear;
}

double ResampleSupport(TResampleFilter filter) {
  switch (filter) {
    case TResampleFilter::None:
    case TResampleFilter::Nearest: return 0.5;
    case TResampleFilter::Bell: return 1.5;
    case TResampleFilter::BSpline:
    case TResampleFilter::Mitchell: return 2.0;
    case TResampleFilter::Lanczos3: return 3.0;
    default: return 1.0;
  }
}

double ResampleKernel(TResampleFilter filter, double x) {
  const double a = std::abs(x);
  switch (filter) {
    case TResampleFilter::None:
    case TResampleFilter::Nearest:
      // Half open, so that a point midway between two pixels takes one of them, not both.
      return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
    case TResampleFilter::Triangle:
    case TResampleFilter::Linear:
    case TResampleFilter::FastLinear: return a < 1.0 ? 1.0 - a : 0.0;
    case TResampleFilter::Hermite: return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
    case TResampleFilter::Bell:
      if (a < 0.5) return 0.75 - a * a;
      if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
      return 0.0;
    case TResampleFilter::BSpline: return cubic(a, 1.0, 0.0);
    case TResampleFilter::Lanczos3: return a < 3.0 ? sinc(a) * sinc(a / 3.0) : 0.0;
    case TResampleFilter::Mitchell: return cubic(a, 1.0 / 3.0, 1.0 / 3.0);
  }
  return 0.0;
}

std::vector<TResampleTaps> ResampleTapsFor(TResampleFilter filter, int srcSize, double srcStart, double srcLength,
                                           int dstSize) {
  std::vector<TResampleTaps> taps(std::max(0, dstSize));
  if (srcSize <= 0 || dstSize <= 0 || srcLength <= 0) return taps;
  const double scale = srcLength / dstSize;
  const double widen = (widens(filter) && scale > 1.0) ? scale : 1.0;
  const double radius = ResampleSupport(filter) * widen;
  std::vector<double> raw;
  for (int i = 0; i < dstSize; ++i) {
    // The output pixel's centre in the source, in the coordinates of the source pixels' centres.
    const double centre = srcStart + (i + 0.5) * scale - 0.5;
    const int lo = int(std::ceil(centre - radius));
    const int hi = int(std::floor(centre + radius));
    TResampleTaps& t = taps[i];
    t.first = std::clamp(lo, 0, srcSize - 1);
    const int last = std::clamp(hi, 0, srcSize - 1);
    raw.assign(size_t(last - t.first + 1), 0.0);
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) {
      const double w = ResampleKernel(filter, (j - centre) / widen);
      if (w == 0.0) continue;
      // Beyond the edge the edge pixel repeats: its weight goes to the edge pixel.
      raw[size_t(std::clamp(j, 0, srcSize - 1) - t.first)] += w;
      sum += w;
    }
    if (sum == 0.0) {
      // A kernel that misses every pixel (a box between two centres): the nearest one.
      t.first = std::clamp(int(std::lround(centre)), 0, srcSize - 1);
      t.weights = {1.0f};
      continue;
    }
    t.weights.resize(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) t.weights[k] = float(raw[k] / sum);
  }
  return taps;
}

QImage ResampleImage(const QImage& picture, const QRectF& source, const QSize& target, TResampleFilter filter) {
  if (picture.isNull() || target.isEmpty() || source.isEmpty()) return {};
  QImage out(target, QImage::Format_ARGB32_Premultiplied);
  if (IsQtFilter(filter)) {
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, filter == TResampleFilter::FastLinear);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(target)), picture, source);
    return out;
  }

  const std::vector<TResampleTaps> xs = ResampleTapsFor(filter, picture.width(), source.left(), source.width(),
                                                        target.width());
  const std::vector<TResampleTaps> ys = ResampleTapsFor(filter, picture.height(), source.top(), source.height(),
                                                        target.height());
  int colFirst = picture.width(), colLast = 0, rowFirst = picture.height(), rowLast = 0;
  for (const TResampleTaps& t : xs) {
    colFirst = std::min(colFirst, t.first);
    colLast = std::max(colLast, t.first + int(t.weights.size()) - 1);
  }
  for (const TResampleTaps& t : ys) {
    rowFirst = std::min(rowFirst, t.first);
    rowLast = std::max(rowLast, t.first + int(t.weights.size()) - 1);
  }
  const SourceView src = sourceFor(picture, QRect(QPoint(colFirst, rowFirst), QPoint(colLast, rowLast)));
  const bool opaque = src.image.format() == QImage::Format_RGB32;
  const int width = target.width();

  // Bands of output rows; each reads through the rows its taps need, across first, then down.
  const qint64 pixels = qint64(target.width()) * target.height();
  const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  const int bandCount = int(
      std::clamp<qint64>(pixels / MinPixelsPerBand, 1, std::min<qint64>(target.height(), qint64(threads) * 4)));
  std::vector<Band> bands;
  for (int b = 0; b < bandCount; ++b) {
    const int from = int(qint64(target.height()) * b / bandCount);
    const int to = int(qint64(target.height()) * (b + 1) / bandCount);
    if (to > from) bands.push_back({from, to - from});
  }

  auto work = [&](const Band& band) {
    int first = picture.height(), last = -1;
    for (int y = band.firstRow; y < band.firstRow + band.rows; ++y) {
      first = std::min(first, ys[size_t(y)].first);
      last = std::max(last, ys[size_t(y)].first + int(ys[size_t(y)].weights.size()) - 1);
    }
    const int count = last - first + 1;
    // The band's source rows scaled across: four floats (B, G, R, A) per output column.
    std::vector<float> across(size_t(count) * size_t(width) * 4);
    for (int r = 0; r < count; ++r) {
      const auto* line = reinterpret_cast<const QRgb*>(src.image.constScanLine(first + r - src.top));
      float* dst = across.data() + size_t(r) * size_t(width) * 4;
      for (int x = 0; x < width; ++x) {
        const TResampleTaps& t = xs[size_t(x)];
        const QRgb* p = line + (t.first - src.left);
        float b = 0, g = 0, rr = 0, a = 0;
        for (size_t k = 0; k < t.weights.size(); ++k) {
          const float w = t.weights[k];
          const QRgb c = p[k];
          b += w * float(qBlue(c));
          g += w * float(qGreen(c));
          rr += w * float(qRed(c));
          a += w * float(opaque ? 255 : qAlpha(c));
        }
        dst[0] = b;
        dst[1] = g;
        dst[2] = rr;
        dst[3] = a;
        dst += 4;
      }
    }
    std::vector<float> acc(size_t(width) * 4);
    for (int y = band.firstRow; y < band.firstRow + band.rows; ++y) {
      const TResampleTaps& t = ys[size_t(y)];
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const float w = t.weights[k];
        const float* row = across.data() + size_t(t.first + int(k) - first) * size_t(width) * 4;
        for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * row[i];
      }
      auto* outLine = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < width; ++x) {
        const float* v = acc.data() + size_t(x) * 4;
        // The sharper kernels overshoot at edges: kept within what a premultiplied pixel can be.
        const int a = std::clamp(int(v[3] + 0.5f), 0, 255);
        const int bb = std::clamp(int(v[0] + 0.5f), 0, a);
        const int g = std::clamp(int(v[1] + 0.5f), 0, a);
        const int r = std::clamp(int(v[2] + 0.5f), 0, a);
        outLine[x] = qRgba(r, g, bb, a);
      }
    }
  };
  if (bands.size() == 1) work(bands.front());
  else QtConcurrent::blockingMap(bands, work);
  return out;
}

}  // namespace oxa
