// Span filling eight pixels at a time, for processors with AVX2. Each lane
// computes exactly what the one-pixel loop computes for its pixel: depths
// in 64-bit lanes, compared strictly; texel positions and intensities in
// 32-bit lanes, since pixels are sampled and shaded from their unsigned
// 32-bit forms, which lanes stepping modulo 2^32 keep exactly. Intensities
// of a span this loop fills lie within 0 to 2^24 - 1, where the product of
// a channel and an intensity never reaches 2^32, and the shade of a
// channel, (channel × intensity) >> 16, is channel × the intensity's whole
// part plus the high half of the 16-bit product with its fraction.
#include "render/SpanFill.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#define VU3D_AVX2 __attribute__((target("avx2")))

namespace {

VU3D_AVX2 inline __m256i Splat(uint32_t value) { return _mm256_set1_epi32(static_cast<int32_t>(value)); }

// start + k × step in lane k, modulo 2^32.
VU3D_AVX2 inline __m256i Ramp(int64_t start, int64_t step) {
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_add_epi32(Splat(static_cast<uint32_t>(start)),
                          _mm256_mullo_epi32(k, Splat(static_cast<uint32_t>(step))));
}

// Byte masks of the 24 bytes of eight pixels, by the pixels drawn.
constexpr std::array<std::array<uint8_t, 32>, 256> PixelMasks = [] {
  std::array<std::array<uint8_t, 32>, 256> masks{};
  for (int drawn = 0; drawn < 256; ++drawn)
    for (int k = 0; k < 8; ++k)
      if (drawn >> k & 1) masks[drawn][3 * k] = masks[drawn][3 * k + 1] = masks[drawn][3 * k + 2] = 0xFF;
  return masks;
}();

// Intensities as 16-bit words, the whole part and the fraction of each
// pixel's, for each of its four bytes; for the pixels of the low and the
// high half of each 128-bit lane, as unpacked bytes lie.
struct TShadeWords {
  __m256i WholeLow, FractionLow, WholeHigh, FractionHigh;
};

VU3D_AVX2 inline TShadeWords FlatWords(int64_t intensity) {
  const __m256i whole = _mm256_set1_epi16(static_cast<int16_t>(intensity >> 16));
  const __m256i fraction = _mm256_set1_epi16(static_cast<int16_t>(intensity & 0xFFFF));
  return {whole, fraction, whole, fraction};
}

// The 16-bit words at bytes `first` and `second` of each 128-bit lane,
// each repeated for the four bytes of its pixel.
VU3D_AVX2 inline __m256i Repeat(__m256i intensity, int first, int second) {
  const auto a = static_cast<char>(first), b = static_cast<char>(first + 1);
  const auto c = static_cast<char>(second), d = static_cast<char>(second + 1);
  return _mm256_shuffle_epi8(intensity, _mm256_setr_epi8(a, b, a, b, a, b, a, b, c, d, c, d, c, d, c, d,  //
                                                         a, b, a, b, a, b, a, b, c, d, c, d, c, d, c, d));
}

VU3D_AVX2 inline TShadeWords InterpolatedWords(__m256i intensity) {
  // Bytes 0-1 of a lane are its fraction, 2-3 its whole part.
  return {Repeat(intensity, 2, 6), Repeat(intensity, 0, 4), Repeat(intensity, 10, 14), Repeat(intensity, 8, 12)};
}

// The shades of 16-bit channels, held at 255; a sum that saturates is
// held anyway.
VU3D_AVX2 inline __m256i ShadeWords(__m256i channels, __m256i whole, __m256i fraction) {
  const __m256i shaded = _mm256_adds_epu16(_mm256_mullo_epi16(channels, whole), _mm256_mulhi_epu16(channels, fraction));
  return _mm256_min_epu16(shaded, _mm256_set1_epi16(255));
}

// Shades the bytes of eight colours by their pixels' intensities.
VU3D_AVX2 inline __m256i Shade(__m256i colors, const TShadeWords& w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = ShadeWords(_mm256_unpacklo_epi8(colors, zero), w.WholeLow, w.FractionLow);
  const __m256i hi = ShadeWords(_mm256_unpackhi_epi8(colors, zero), w.WholeHigh, w.FractionHigh);
  return _mm256_packus_epi16(lo, hi);
}

// What every block of a face's spans works with, taken out of its style
// once: the pixel stores could otherwise alias it.
struct TSpanConstants {
  const int32_t* Texels;
  __m256i ColumnMask, RowMask, Stride;  // of the texture
  __m256i Color;                        // the material colour, blue in the low byte
};

VU3D_AVX2 TSpanConstants Constants(const TFaceStyle& style) {
  const TTexelSource& t = style.Texels;
  TSpanConstants c;
  c.Texels = reinterpret_cast<const int32_t*>(t.Bits);
  c.ColumnMask = Splat(t.Width - 1), c.RowMask = Splat(t.Height - 1);
  c.Stride = Splat(static_cast<uint32_t>(t.Stride));
  c.Color = Splat(style.B | style.G << 8 | style.R << 16);
  return c;
}

// The eight texels under the pixels, blue in the low byte of each lane.
// They are read as 32-bit words (a bitmap keeps slack past its last row
// for this) whose upper byte goes unused; by eight loads, which take less
// time than one gather on the processors measured.
VU3D_AVX2 inline __m256i Texels(const TSpanConstants& c, __m256i u, __m256i v) {
  const __m256i column = _mm256_and_si256(_mm256_srli_epi32(u, 16), c.ColumnMask);
  const __m256i line = _mm256_and_si256(_mm256_srli_epi32(v, 16), c.RowMask);
  const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(line, c.Stride),
                                          _mm256_add_epi32(column, _mm256_add_epi32(column, column)));
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(c.Texels);
  auto word = [&](int k) { int32_t w; __builtin_memcpy(&w, bits + at[k], 4); return w; };
  const __m128i lo = _mm_setr_epi32(word(0), word(1), word(2), word(3));
  const __m128i hi = _mm_setr_epi32(word(4), word(5), word(6), word(7));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The low three bytes of each lane, in order, as the first 24 bytes.
VU3D_AVX2 inline __m256i PackPixels(__m256i colors) {
  const __m256i bytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(colors, bytes);
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

// Writes the pixels whose bit is set in `drawn`; the others keep their
// bytes, which are read and written back, so all eight must lie within the
// row.
VU3D_AVX2 inline void PutPixels(uint8_t* pixels, __m256i packed, int drawn) {
  __m128i* lo = reinterpret_cast<__m128i*>(pixels);
  __m128i* hi = reinterpret_cast<__m128i*>(pixels + 16);
  if (drawn != 0xFF) {
    const __m256i old = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(lo)), _mm_loadl_epi64(hi), 1);
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PixelMasks[drawn].data()));
    packed = _mm256_blendv_epi8(old, packed, mask);
  }
  _mm_storeu_si128(lo, _mm256_castsi256_si128(packed));
  _mm_storel_epi64(hi, _mm256_extracti128_si256(packed, 1));
}

// Writes the pixels whose bit is set in `drawn` one by one and touches no
// other byte: for the block that reaches past the end of its row, whose
// next row may be another thread's.
VU3D_AVX2 inline void PutPixelsApart(uint8_t* pixels, __m256i packed, int drawn) {
  alignas(32) uint8_t bytes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), packed);
  for (int k = 0; k < 8; ++k)
    if (drawn >> k & 1) __builtin_memcpy(pixels + 3 * k, bytes + 3 * k, 3);
}

template <bool Textured, bool Interpolated>
VU3D_AVX2 inline void Fill(const TSpan& s, const TSpanConstants& c, uint8_t* row, int64_t* depths, int64_t width) {
  // Depths are formed modulo 2^64: a lane past the span's end may wrap,
  // but is never drawn, and every lane within it holds the depth the
  // one-pixel loop reaches.
  const uint64_t d = static_cast<uint64_t>(s.Depth), step = static_cast<uint64_t>(s.DepthStep);
  __m256i depthLo = _mm256_setr_epi64x(static_cast<int64_t>(d), static_cast<int64_t>(d + step),
                                       static_cast<int64_t>(d + 2 * step), static_cast<int64_t>(d + 3 * step));
  __m256i depthHi = _mm256_add_epi64(depthLo, _mm256_set1_epi64x(static_cast<int64_t>(4 * step)));
  const __m256i depthStep = _mm256_set1_epi64x(static_cast<int64_t>(8 * step));
  __m256i u = Ramp(s.U, s.UStep), v = Ramp(s.V, s.VStep), intensity = Ramp(s.Intensity, s.IntensityStep);
  const __m256i uStep = Splat(8 * static_cast<uint32_t>(s.UStep)), vStep = Splat(8 * static_cast<uint32_t>(s.VStep));
  const __m256i intensityStep = Splat(8 * static_cast<uint32_t>(s.IntensityStep));
  const TShadeWords flat = FlatWords(s.Intensity);
  const __m256i flatColors = Shade(c.Color, flat);

  const int64_t count = s.X1 - s.X0;
  uint8_t* pixels = row + 3 * s.X0;
  long long* z = reinterpret_cast<long long*>(depths + s.X0);
  for (int64_t i = 0; i < count; i += 8, pixels += 24, z += 8) {
    // The last block may hold fewer than eight pixels: the rest are
    // neither read nor written.
    const int64_t left = count - i;
    __m256i validLo = _mm256_set1_epi64x(-1), validHi = validLo, zLo, zHi;
    if (left >= 8) {
      zLo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z));
      zHi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + 4));
    } else {
      validLo = _mm256_cmpgt_epi64(_mm256_set1_epi64x(left), _mm256_setr_epi64x(0, 1, 2, 3));
      validHi = _mm256_cmpgt_epi64(_mm256_set1_epi64x(left), _mm256_setr_epi64x(4, 5, 6, 7));
      zLo = _mm256_maskload_epi64(z, validLo);
      zHi = _mm256_maskload_epi64(z + 4, validHi);
    }
    const __m256i passLo = _mm256_and_si256(_mm256_cmpgt_epi64(zLo, depthLo), validLo);
    const __m256i passHi = _mm256_and_si256(_mm256_cmpgt_epi64(zHi, depthHi), validHi);
    const int drawn = _mm256_movemask_pd(_mm256_castsi256_pd(passLo)) |
                      _mm256_movemask_pd(_mm256_castsi256_pd(passHi)) << 4;
    if (drawn) {
      if (left >= 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z), _mm256_blendv_epi8(zLo, depthLo, passLo));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + 4), _mm256_blendv_epi8(zHi, depthHi, passHi));
      } else {
        _mm256_maskstore_epi64(z, passLo, depthLo);
        _mm256_maskstore_epi64(z + 4, passHi, depthHi);
      }
      const TShadeWords words = Interpolated ? InterpolatedWords(intensity) : flat;
      __m256i colors = flatColors;
      if constexpr (Textured)
        colors = Shade(Texels(c, u, v), words);
      else if constexpr (Interpolated)
        colors = Shade(c.Color, words);
      if (s.X0 + i + 8 <= width)
        PutPixels(pixels, PackPixels(colors), drawn);
      else
        PutPixelsApart(pixels, PackPixels(colors), drawn);
    }
    depthLo = _mm256_add_epi64(depthLo, depthStep);
    depthHi = _mm256_add_epi64(depthHi, depthStep);
    if constexpr (Textured) u = _mm256_add_epi32(u, uStep), v = _mm256_add_epi32(v, vStep);
    if constexpr (Interpolated) intensity = _mm256_add_epi32(intensity, intensityStep);
  }
}

template <bool Textured, bool Interpolated>
VU3D_AVX2 void FillAll(const TSpanJob* spans, size_t count, const TFaceStyle& style, int64_t width) {
  const TSpanConstants c = Constants(style);
  for (size_t k = 0; k < count; ++k)
    Fill<Textured, Interpolated>(spans[k].Span, c, spans[k].Row, spans[k].Depths, width);
}

}  // namespace

bool WideSpansSupported() { return __builtin_cpu_supports("avx2"); }

void FillSpansWide(const TSpanJob* spans, size_t count, const TFaceStyle& style, int64_t width) {
  if (style.Texture)
    style.Interpolated ? FillAll<true, true>(spans, count, style, width)
                       : FillAll<true, false>(spans, count, style, width);
  else
    style.Interpolated ? FillAll<false, true>(spans, count, style, width)
                       : FillAll<false, false>(spans, count, style, width);
}

#else

// Elsewhere every span is filled one pixel at a time.
bool WideSpansSupported() { return false; }
void FillSpansWide(const TSpanJob*, size_t, const TFaceStyle&, int64_t) {}

#endif
