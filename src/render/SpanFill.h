#pragma once
// What the pixel loop of a face reads: one span of a scan line and the
// style of its face. Two loops fill spans: one pixel at a time
// (Rasterizer.cpp), and eight at a time on processors with AVX2
// (WideSpan.cpp); both give the same pixels and depths.
#include <cstddef>
#include <cstdint>

#include "scene/Structure3D.h"

// Reduction of a 16.16 texel position to a column or row: the upper 16 bits
// of its unsigned 32-bit form, modulo the size. Negative positions thus wrap
// through 65536.
inline uint32_t Texel(uint32_t position, uint32_t size, bool powerOfTwo) {
  const uint32_t t = position >> 16;
  // A texture of a power-of-two size needs no division.
  if (powerOfTwo) return t & (size - 1);
  return t < size ? t : t % size;
}

// The texture of a face as the pixel loops read it.
struct TTexelSource {
  const uint8_t* Bits = nullptr;
  size_t Stride = 0;
  uint32_t Width = 0, Height = 0;
  bool PowerOfTwo = false;

  explicit TTexelSource(const TMmapK* map) {
    if (!map) return;
    Bits = map->Bitmap->Bits();
    Stride = static_cast<size_t>(map->Bitmap->Stride());
    Width = static_cast<uint32_t>(map->Width);
    Height = static_cast<uint32_t>(map->Height);
    PowerOfTwo = (Width & (Width - 1)) == 0 && (Height & (Height - 1)) == 0;
  }
  const uint8_t* At(uint32_t u, uint32_t v) const {
    return Bits + Texel(v, Height, PowerOfTwo) * Stride + 3 * Texel(u, Width, PowerOfTwo);
  }
};

// What a face draws with, fixed for the whole face.
struct TFaceStyle {
  const TMmapK* Texture;  // null when untextured
  TTexelSource Texels;
  bool Interpolated;
  int64_t FlatIntensity;
  uint32_t R, G, B;       // material colour
  const uint8_t* Shades;  // shade of each channel value at FlatIntensity, for textured flat faces one pixel at a time
  bool Wide;              // filled by the eight-pixel loop
};

// One span of a scan line, from its first pixel on, clipped to the buffer.
struct TSpan {
  int64_t X0, X1;  // pixels X0 to X1 - 1
  int64_t Depth, DepthStep;
  int64_t U, UStep, V, VStep;
  int64_t Intensity, IntensityStep;
};

// A span and where its line lies in the frame buffer and z-buffer.
struct TSpanJob {
  TSpan Span;
  uint8_t* Row;
  int64_t* Depths;
};

// Whether this processor runs the eight-pixel loop.
bool WideSpansSupported();

constexpr int64_t WideIntensityLimit = int64_t(1) << 24;

// Fills spans of one face eight pixels at a time. The face must be
// untextured or have a texture of power-of-two sides, and the intensity of
// every pixel of the spans lie within 0 to WideIntensityLimit - 1. Rows are
// `width` pixels long; no byte of another row is touched, so that other
// threads may draw there meanwhile.
void FillSpansWide(const TSpanJob* spans, size_t count, const TFaceStyle& style, int64_t width);
