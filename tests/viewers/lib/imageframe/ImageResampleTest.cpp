// The resampling filters against references computed here from the filters' own formulas (a plain
// two-dimensional weighted sum, not the separable bands of the code), on a demo stamp picture;
// what every filter must keep (a constant picture stays constant, the result has the size asked
// for); and the zoom steps and the magnifier's rectangle against their formulas.
#include "DbTestSupport.h"
#include "OXA_ImageEnView.h"
#include "OXA_ImageResample.h"
#include "OxaImageEnExt.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace oxa;
using namespace oxa::test;

namespace {

// The kernels as the filters are defined, written out again.
double refKernel(int code, double x) {
  const double a = std::abs(x);
  auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v); };
  auto mitchell = [](double t, double B, double C) {
    if (t < 1) return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6;
    if (t < 2)
      return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) / 6;
    return 0.0;
  };
  switch (code) {
    case 1:  // Triangle
    case 8:  // Linear
      return a < 1 ? 1 - a : 0;
    case 2:  // Hermite
      return a < 1 ? 2 * a * a * a - 3 * a * a + 1 : 0;
    case 3:  // Bell
      return a < 0.5 ? 0.75 - a * a : (a < 1.5 ? 0.5 * (a - 1.5) * (a - 1.5) : 0);
    case 4:  // BSpline
      return a < 1 ? 0.5 * a * a * a - a * a + 2.0 / 3 : (a < 2 ? (2 - a) * (2 - a) * (2 - a) / 6 : 0);
    case 5:  // Lanczos3
      return a < 3 ? sinc(a) * sinc(a / 3) : 0;
    case 6:  // Mitchell
      return mitchell(a, 1.0 / 3, 1.0 / 3);
    case 7:  // Nearest: a box, half open
      return (x >= -0.5 && x < 0.5) ? 1 : 0;
  }
  return 0;
}
double refRadius(int code) {
  switch (code) {
    case 3: return 1.5;
    case 4:
    case 6: return 2;
    case 5: return 3;
    case 7: return 0.5;
    default: return 1;
  }
}

// One axis' weights by source pixel (edges repeated), normalised.
std::vector<std::pair<int, double>> refWeights(int code, int srcSize, double start, double length, int dstSize, int i) {
  const double scale = length / dstSize;
  const double widen = (code != 8 && scale > 1) ? scale : 1;
  const double centre = start + (i + 0.5) * scale - 0.5;
  std::map<int, double> w;
  double sum = 0;
  for (int j = int(std::floor(centre - refRadius(code) * widen)) - 1;
       j <= int(std::ceil(centre + refRadius(code) * widen)) + 1; ++j) {
    const double k = refKernel(code, (j - centre) / widen);
    if (k == 0) continue;
    w[std::clamp(j, 0, srcSize - 1)] += k;
    sum += k;
  }
  if (sum == 0) return {{std::clamp(int(std::lround(centre)), 0, srcSize - 1), 1.0}};
  std::vector<std::pair<int, double>> out;
  for (auto [j, k] : w) out.push_back({j, k / sum});
  return out;
}

// The whole picture scaled by the plain two-dimensional sum.
QImage reference(const QImage& src, const QSize& target, int code) {
  QImage out(target, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < target.height(); ++y) {
    const auto wy = refWeights(code, src.height(), 0, src.height(), target.height(), y);
    for (int x = 0; x < target.width(); ++x) {
      const auto wx = refWeights(code, src.width(), 0, src.width(), target.width(), x);
      double r = 0, g = 0, b = 0;
      for (auto [j, ky] : wy)
        for (auto [i, kx] : wx) {
          const QRgb c = src.pixel(i, j);
          r += kx * ky * qRed(c);
          g += kx * ky * qGreen(c);
          b += kx * ky * qBlue(c);
        }
      auto v = [](double d) { return std::clamp(int(d + 0.5), 0, 255); };
      out.setPixel(x, y, qRgba(v(r), v(g), v(b), 255));
    }
  }
  return out;
}

int maxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max(
          {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// The demo's stamp picture of the first picture of the thing "Drikkehorn" (120 x 80, a JPEG).
QImage demoStamp() {
  const QString b64 = adminValue(
      QStringLiteral("select encode(getcontent(icon_representation), 'base64') from oxa_felles.media_fil "
                     "where mediakort_tabell_id = 1100 and mediakort_id = 1 order by mediafil_id limit 1"));
  return QImage::fromData(QByteArray::fromBase64(b64.toLatin1())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class ResampleFilterTest : public ::testing::TestWithParam<int> {};

TEST_P(ResampleFilterTest, MatchesTheFormulaOnADemoPictureShrunkAndEnlarged) {
  const int code = GetParam();
  const QImage stamp = demoStamp();
  ASSERT_FALSE(stamp.isNull());
  for (const QSize target : {QSize(47, 31), QSize(263, 177)}) {
    const QImage got = ResampleImage(stamp, QRectF(QPointF(0, 0), QSizeF(stamp.size())), target, TResampleFilter(code));
    ASSERT_EQ(got.size(), target);
    EXPECT_LE(maxDifference(got, reference(stamp, target, code)), 1)
        << ResampleFilterName(TResampleFilter(code)).toStdString() << " to " << target.width() << "x"
        << target.height();
  }
}

TEST_P(ResampleFilterTest, AConstantPictureStaysConstantAndTheSizeIsAsAsked) {
  const int code = GetParam();
  QImage flat(301, 203, QImage::Format_RGB32);
  flat.fill(QColor(37, 180, 222));
  // A part with fractional edges, shrunk much (bands over threads) and enlarged.
  for (const QSize target : {QSize(640, 480), QSize(33, 17), QSize(1, 1)}) {
    const QImage got = ResampleImage(flat, QRectF(10.25, 7.5, 250.5, 180.75), target, TResampleFilter(code));
    ASSERT_EQ(got.size(), target);
    for (int y = 0; y < got.height(); ++y)
      for (int x = 0; x < got.width(); ++x) ASSERT_EQ(got.pixel(x, y), qRgb(37, 180, 222)) << x << "," << y;
  }
  EXPECT_TRUE(ResampleImage(flat, QRectF(0, 0, 10, 10), QSize(0, 5), TResampleFilter(code)).isNull());
}

INSTANTIATE_TEST_SUITE_P(OurFilters, ResampleFilterTest, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

TEST(ResampleTaps, KnownKernelsGiveTheirWeights) {
  // Lanczos3 halving 12 pixels to 6: output 2 lies at source 4.5, the kernel widened by 2.
  const auto taps = ResampleTapsFor(TResampleFilter::Lanczos3, 12, 0, 12, 6);
  ASSERT_EQ(taps.size(), 6u);
  const auto want = refWeights(5, 12, 0, 12, 6, 2);
  ASSERT_EQ(taps[2].weights.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(taps[2].first + int(k), want[k].first);
    EXPECT_NEAR(taps[2].weights[k], want[k].second, 1e-6);
  }
  // Linear doubling: every output pixel mixes two neighbours 3:1, the edges repeat. Output 3 lies
  // at source 1.25: three quarters of pixel 1, one of pixel 2.
  const auto lin = ResampleTapsFor(TResampleFilter::Linear, 4, 0, 4, 8);
  ASSERT_EQ(lin[3].weights.size(), 2u);
  EXPECT_EQ(lin[3].first, 1);
  EXPECT_NEAR(lin[3].weights[0], 0.75, 1e-6);
  EXPECT_NEAR(lin[3].weights[1], 0.25, 1e-6);
  EXPECT_EQ(lin[0].first, 0);
  ASSERT_EQ(lin[0].weights.size(), 1u);
  EXPECT_NEAR(lin[0].weights[0], 1.0, 1e-6);
  // Every filter's weights add up to 1.
  for (int code = 1; code <= 8; ++code)
    for (const auto& t : ResampleTapsFor(TResampleFilter(code), 50, 3.3, 31.7, 13)) {
      double sum = 0;
      for (float w : t.weights) sum += w;
      EXPECT_NEAR(sum, 1.0, 1e-5) << code;
    }
}

TEST(ResampleFilters, NamesAndCodesAreTheViewsOwn) {
  EXPECT_EQ(ResampleFilterNames(), (QStringList{"Ingen filter", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3",
                                                "Mitchell", "Nearest", "Linear", "FastLinear"}));
  TResampleFilter f;
  ASSERT_TRUE(ResampleFilterByName(QStringLiteral("Mitchell"), f));
  EXPECT_EQ(int(f), 6);
  EXPECT_FALSE(ResampleFilterByName(QStringLiteral("Bicubic"), f));
}

TEST(ZoomSteps, StepOutNeverGoesBelowTwo) {
  const std::pair<int, int> cases[] = {{100, 90}, {13, 3}, {12, 2}, {10, 2}, {2, 2}, {1, 2}};
  for (auto [from, to] : cases) EXPECT_EQ(TImageEnView::ZoomAfterStepOut(from), to) << from;
}

TEST(MagnifierRectangle, FollowsItsFormula) {
  struct Case {
    QSize picture;
    QPoint point;
    QSize view;
    int scroll, zoom;
    QRect want;
  };
  const Case cases[] = {
      // width 300 × 10000 / 100 / 100 = 300, height 220; near the top left corner: at 0.
      {{900, 600}, {100, 100}, {300, 220}, 100, 100, {0, 0, 300, 220}},
      // In the middle: around the point, halves truncated.
      {{900, 600}, {450, 301}, {300, 220}, 100, 100, {300, 191, 300, 220}},
      // Near the bottom right: kept inside.
      {{900, 600}, {880, 590}, {300, 220}, 100, 100, {600, 380, 300, 220}},
      // 3000 % over 100 %: 10 × 7.33 rounded to 7.
      {{900, 600}, {400, 300}, {300, 220}, 3000, 100, {395, 297, 10, 7}},
      // 200 % over a main zoom of 50 %: the same as 100 over 100.
      {{900, 600}, {450, 300}, {300, 220}, 200, 50, {300, 190, 300, 220}},
      // Larger than the picture: the whole picture.
      {{900, 600}, {450, 300}, {300, 220}, 100, 10, {0, 0, 900, 600}},
      // Outside the picture (0 counts as outside, as the picture's width does): none.
      {{900, 600}, {0, 10}, {300, 220}, 100, 100, {}},
      {{900, 600}, {900, 10}, {300, 220}, 100, 100, {}},
      {{900, 600}, {10, 600}, {300, 220}, 100, 100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TOxaImageEnExt::SourceRect(c.picture, c.point, c.view, c.scroll, c.zoom), c.want)
        << c.point.x() << "," << c.point.y() << " at " << c.scroll << "/" << c.zoom;
}
