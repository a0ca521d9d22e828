#pragma once
// Conversions from the per-vertex floating point of the renderer to the
// integers it draws with.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace FixedPoint {

// Bounds within which converted values are held. Positions of vertices near
// the camera plane grow without bound; holding them keeps every 16.16 step
// of the rasterizer free of overflow, and no value a picture can show is
// changed by it.
constexpr double ValueLimit = 1099511627776.0;        // 2^40: positions, texels, intensities
constexpr double DepthLimit = 1152921504606846976.0;  // 2^60

// Truncation toward zero of a value held within ±limit; NaN from a damaged
// vertex reads as 0.
inline int64_t TruncHeld(double value, double limit) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, -limit, limit));
}

}  // namespace FixedPoint
