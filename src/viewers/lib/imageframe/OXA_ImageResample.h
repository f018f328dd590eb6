#pragma once
// Scaling a part of a picture to a size with one of the image view's resampling filters. Qt
// scales with two filters of its own (pixel picking and smooth); the other eight are resampled
// here: separably (rows, then columns), each output pixel the weighted sum of the source pixels
// under the filter's kernel, widened by the scale when the picture is made smaller so that every
// source pixel counts. Large outputs are split into bands that the global thread pool works on.
//
// The filters carry the codes the view's filter box and the magnifier's menu use.

#include "oxa_viewers_imageframe_export.h"
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <vector>

namespace oxa {

enum class TResampleFilter {
  None = 0,        // "Ingen filter": the nearest pixel, as Qt picks it
  Triangle = 1,    // tent, radius 1, widened when shrinking
  Hermite = 2,     // cubic with flat ends, radius 1
  Bell = 3,        // quadratic, radius 1.5
  BSpline = 4,     // cubic B-spline, radius 2
  Lanczos3 = 5,    // windowed sinc, radius 3
  Mitchell = 6,    // Mitchell-Netravali cubic (B = C = 1/3), radius 2
  Nearest = 7,     // box, radius 0.5: the nearest pixel when enlarging, the mean when shrinking
  Linear = 8,      // two-tap linear interpolation, never widened
  FastLinear = 9,  // Qt's smooth scaling
};

// The filters' texts in the order of their codes: "Ingen filter", "Triangle", ... "FastLinear".
OXA_VIEWERS_IMAGEFRAME_EXPORT QStringList ResampleFilterNames();
// The filter of a text of ResampleFilterNames; false when the text is none of them.
OXA_VIEWERS_IMAGEFRAME_EXPORT bool ResampleFilterByName(const QString& name, TResampleFilter& filter);
OXA_VIEWERS_IMAGEFRAME_EXPORT QString ResampleFilterName(TResampleFilter filter);
// True for the filters Qt scales with itself (None, FastLinear).
bool IsQtFilter(TResampleFilter filter);

// The filter's kernel at distance x (in source pixels, unwidened) and the radius beyond which it
// is 0. For None and FastLinear, the box and the tent.
double ResampleKernel(TResampleFilter filter, double x);
double ResampleSupport(TResampleFilter filter);

// The source pixels and their weights (summing to 1) of one output pixel along one axis.
struct TResampleTaps {
  int first = 0;               // the first source pixel
  std::vector<float> weights;  // of first, first + 1, ...
};
// The taps of each of dstSize output pixels covering [srcStart, srcStart + srcLength) of an axis
// of srcSize pixels. Pixels beyond the axis' ends repeat its edge pixels.
OXA_VIEWERS_IMAGEFRAME_EXPORT std::vector<TResampleTaps> ResampleTapsFor(TResampleFilter filter, int srcSize,
                                                                         double srcStart, double srcLength,
                                                                         int dstSize);

// The part source (in picture pixels) of the picture scaled to target with the filter, as
// premultiplied ARGB32. An empty target or source gives a null picture.
OXA_VIEWERS_IMAGEFRAME_EXPORT QImage ResampleImage(const QImage& picture, const QRectF& source, const QSize& target,
                                                   TResampleFilter filter);

}  // namespace oxa
