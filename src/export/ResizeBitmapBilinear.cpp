/*
 * Resizes a picture by mapping each destination pixel back to a point in the source. A point that
 * falls on a source pixel is copied; another is blended from its two or four neighbours, weighted
 * by the inverse of their distance. Column positions are worked out once for the picture and row
 * positions once per row, and the last set of weights is reused while the fractions stay the same.
 * The result is built aside and replaces the source at the end.
 */
#include "export/ResizeBitmapBilinear.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

static_assert(sizeof(long double) > sizeof(double), "the resize filter needs the 80-bit extended type");

struct TSample {
  int x, y;
  double dx, dy;  // distances of the sample point from the pixel
};

// Where destination coordinate `d` of `size2` samples a source of `size`:
// the extended value for the integer pixel, the double one for blending.
struct TSourcePoint {
  int pixel;
  double position;
};

TSourcePoint SourcePoint(int32_t d, int32_t size2, int32_t size) {
  // The half-pixel shift aligns the first samples: from 2 to 4 pixels, d = 0 gives -0.5, clamped
  // to 0, and d = 2 gives 4 / 4 - 0.5 = 0.5. The product is 64-bit so that large sizes do not
  // overflow.
  const long double r = static_cast<long double>(int64_t{size} * d) / size2 - 0.5L;
  int pixel = static_cast<int>(r);
  if (pixel > size - 1) pixel = size - 1;
  if (pixel < 0) pixel = 0;
  double position = static_cast<double>(r);
  if (position > size - 1) position = size - 1;
  if (position < 0) position = 0;
  return {pixel, position};
}

// The point must not lie on a pixel in both directions: the distance would be 0 and WeightsFor
// would divide by it. ResizeBitmap copies such pixels instead.
int SamplesAround(double sx, double sy, TSample samples[4]) {
  const double x0 = std::floor(sx), y0 = std::floor(sy);
  const double fx = static_cast<double>(static_cast<long double>(sx) - x0);
  const double fy = static_cast<double>(static_cast<long double>(sy) - y0);
  const double gx = static_cast<double>(1.0L - fx);
  const double gy = static_cast<double>(1.0L - fy);
  const int x = static_cast<int>(x0), y = static_cast<int>(y0);
  samples[0] = {x, y, fx, fy};
  // On a column or row line two neighbours suffice, and the one across may lie outside the picture
  // at its last column or row.
  if (fx == 0) {
    samples[1] = {x, y + 1, fx, gy};
    return 2;
  }
  if (fy == 0) {
    samples[1] = {x + 1, y, gx, fy};
    return 2;
  }
  samples[1] = {x + 1, y, gx, fy};
  samples[2] = {x, y + 1, fx, gy};
  samples[3] = {x + 1, y + 1, gx, gy};
  return 4;
}

// The weights depend on the fractions of the sample point alone, and those
// repeat along rows and columns: each distinct pair is weighed once.
struct TWeights {
  // No fraction is negative, so the first lookup never matches.
  double fx = -1, fy = -1;
  double w[4] = {};
  double S = 0;
};

const TWeights& WeightsFor(const TSample* samples, int count, TWeights& weights) {
  // The count needs no comparison, as it follows from which fraction is 0.
  if (samples[0].dx == weights.fx && samples[0].dy == weights.fy) return weights;
  weights.fx = samples[0].dx;
  weights.fy = samples[0].dy;
  long double sum = 0;
  for (int i = 0; i < count; ++i) {
    const long double dx = samples[i].dx, dy = samples[i].dy;
    weights.w[i] = static_cast<double>(1.0L / std::sqrt(dx * dx + dy * dy));
    sum += weights.w[i];
  }
  weights.S = static_cast<double>(sum);
  return weights;
}

void Blend(const std::vector<const uint8_t*>& rows, const TSample* samples, int count, const TWeights& weights,
           uint8_t* out) {
  for (int channel = 0; channel < 3; ++channel) {
    long double sum = 0;
    for (int i = 0; i < count; ++i)
      sum += static_cast<long double>(rows[samples[i].y][samples[i].x * 3 + channel]) * weights.w[i];
    // Truncates: values 10 and 21 at distance 0.5 have weight 2 each, so (20 + 42) / 4 = 15.5
    // becomes 15.
    out[channel] = static_cast<uint8_t>(static_cast<int64_t>(sum / weights.S));
  }
}

}  // namespace

void ResizeBitmap(TBitmap24& bitmap, int32_t newWidth, int32_t newHeight) {
  const int32_t W = bitmap.Width(), H = bitmap.Height();
  TBitmap24 work(newWidth, newHeight);
  // Nothing to sample: the new picture keeps the black it starts with.
  if (bitmap.Empty()) {
    bitmap = std::move(work);
    return;
  }
  std::vector<const uint8_t*> sourceRows(H);
  // These pointers refer to the old picture, which must stay untouched until the last row is done.
  for (int y = 0; y < H; ++y) sourceRows[y] = bitmap.ScanLine(y);
  std::vector<TSourcePoint> columns(work.Width());
  for (int32_t X = 0; X < work.Width(); ++X) columns[X] = SourcePoint(X, work.Width(), W);

  TWeights weights;
  for (int32_t Y = 0; Y < work.Height(); ++Y) {
    const TSourcePoint py = SourcePoint(Y, work.Height(), H);
    uint8_t* out = work.ScanLine(Y);
    for (const TSourcePoint& px : columns) {
      if (px.pixel == px.position && py.pixel == py.position) {
        std::memcpy(out, sourceRows[py.pixel] + px.pixel * 3, 3);
      } else {
        TSample samples[4];
        const int count = SamplesAround(px.position, py.position, samples);
        Blend(sourceRows, samples, count, WeightsFor(samples, count, weights), out);
      }
      out += 3;
    }
  }
  bitmap = std::move(work);
}
