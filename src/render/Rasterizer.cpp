// The renderer's integer rasterizer: outlines in wired mode; in solid mode
// z-buffered faces, lit and optionally textured, then z-buffered polylines.
// Everything per pixel is integer arithmetic on 16.16 values, stepped
// incrementally; rows are addressed once per scan line.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "render/FixedPoint.h"
#include "render/RasterWork.h"
#include "render/Renderer.h"
#include "render/SpanFill.h"
#include "scene/Structure3D.h"

namespace {

using TScreenPoint = TRenderer::TScreenPoint;
__extension__ typedef __int128 Int128;

const TMaterial& MaterialOf(const T3DScene& scene, const TElement& element) {
  const int32_t m = element.MaterialIndex;
  return m >= 0 && m < scene.MaterialCount ? *scene.Materials[m] : *scene.Materials[0];
}

// The diffuse map a face is textured with, or null. A map whose size does
// not match its bitmap, or is empty, is not sampled.
const TMmapK* TextureOf(const TMaterial& material) {
  const TMmapK& map = material.MapKd;
  if (!map.Loaded || !map.Bitmap || map.Width <= 0 || map.Height <= 0) return nullptr;
  if (map.Bitmap->Width() != map.Width || map.Bitmap->Height() != map.Height) return nullptr;
  return &map;
}

int64_t Intensity(const TRenderer& renderer, const T3DVector& normal) {
  const double dot = DotProduct(normal, renderer.LightDirection);
  if (dot < 0) return renderer.AmbientFixed;
  return FixedPoint::TruncHeld(renderer.DiffuseFixed * dot, FixedPoint::ValueLimit) + renderer.AmbientFixed;
}

struct TScreenBox {
  int64_t MinX = INT64_MAX, MaxX = INT64_MIN, MinY = INT64_MAX, MaxY = INT64_MIN;
  int32_t Top = 0;  // first vertex on the smallest y

  void Add(const TScreenPoint& p, int32_t index) {
    if (p.Y < MinY) {
      MinY = p.Y;
      Top = index;
    }
    MaxY = std::max(MaxY, p.Y);
    MinX = std::min(MinX, p.X);
    MaxX = std::max(MaxX, p.X);
  }
  // An empty box (no vertices) lies outside too.
  bool Outside(int32_t width, int32_t height) const {
    return MinX >= width || MaxX < 0 || MinY >= height || MaxY < 0;
  }
  bool Reaches(const TBand& band) const { return band.Reaches(MinY, MaxY); }
};

// ---- projected vertices ----
//
// Faces share their vertices: a frame projects each vertex once, when an
// element first needs it, and keeps the result for the others.

// Readies the store for a new frame. The store is sized for the vertices
// the scene holds, and keeps its memory while they are fewer; where that
// fails, vertices are projected each time. Indexes past the store are
// projected each time too.
void StartProjections(const T3DScene& scene, TRasterWork& work) {
  const size_t count = std::min(static_cast<size_t>(std::max(scene.VertexCount, 0)), scene.Vertices.size());
  if (work.ScreenFrame.size() != count) {
    try {
      work.Screen.resize(count);
      work.ScreenFrame.assign(count, 0);
    } catch (const std::bad_alloc&) {
      work.Screen.clear();
      work.ScreenFrame.clear();
    }
  }
  // Frame numbers start again at 1 when they have gone round.
  if (++work.Frame == 0) {
    std::fill(work.ScreenFrame.begin(), work.ScreenFrame.end(), 0);
    work.Frame = 1;
  }
}

TScreenPoint ProjectedVertex(const TRenderer& renderer, const T3DScene& scene, TRasterWork& work, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= work.ScreenFrame.size())
    return renderer.ProjectVertex(EntryOrZero(scene.Vertices, index));
  if (work.ScreenFrame[index] != work.Frame) {
    work.Screen[index] = renderer.ProjectVertex(scene.Vertices[index]);
    work.ScreenFrame[index] = work.Frame;
  }
  return work.Screen[index];
}

// Projects vertices first to last of the store. A frame drawn on several
// threads projects them all before drawing, each thread a share, so that
// the drawing only reads the store.
void ProjectVertices(const TRenderer& renderer, const T3DScene& scene, TRasterWork& work, size_t first,
                     size_t last) {
  for (size_t i = first; i < last; ++i) {
    work.Screen[i] = renderer.ProjectVertex(scene.Vertices[i]);
    work.ScreenFrame[i] = work.Frame;
  }
}

// Projects every vertex of the element into a thread's working storage.
TScreenBox ProjectElement(const TRenderer& renderer, const T3DScene& scene, TRasterWork& work, TElementWork& thread,
                          const TElement& element) {
  TScreenBox box;
  TProjectedVertex* p = thread.Projected;
  for (int32_t k = 0; k < element.VertexCount; ++k) {
    p[k].Screen = ProjectedVertex(renderer, scene, work, element.VertexIndex(k));
    box.Add(p[k].Screen, k);
  }
  return box;
}

void PutPixel(uint8_t* row, int64_t x, int b, int g, int r) {
  uint8_t* p = row + 3 * x;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

// ---- lazy clearing of a solid frame ----
//
// A solid frame clears each row of the frame buffer and z-buffer when it
// first draws into it, rather than all rows before drawing: the row then
// comes into the cache cleared just before its pixels are tested, instead
// of being written out by the clear and read back by the drawing. Rows that
// nothing drew into are cleared when the frame ends, so the frame leaves
// both buffers exactly as a full clear followed by the drawing would.

void FillBackgroundRow(const TRenderer& renderer, TRasterWork& work) {
  for (size_t x = 0; x < work.BackgroundRow.size(); x += 3)
    PutPixel(work.BackgroundRow.data(), static_cast<int64_t>(x / 3), ColorB(renderer.BackColor),
             ColorG(renderer.BackColor), ColorR(renderer.BackColor));
}

void StartSolidBand(TRasterWork& work, const TBand& band) {
  std::fill(work.RowCleared.begin() + band.Top, work.RowCleared.begin() + band.Bottom, 0);
}

void ClearRow(TRenderer& renderer, TRasterWork& work, int64_t y) {
  std::copy(work.BackgroundRow.begin(), work.BackgroundRow.end(), renderer.FrameBuffer.ScanLine(static_cast<int>(y)));
  int64_t* depths = renderer.ZBuffer.data() + y * renderer.ViewWidth;
  std::fill(depths, depths + renderer.ViewWidth, TRenderer::ZBufferClear);
  work.RowCleared[y] = 1;
}

inline void ClearRowOnce(TRenderer& renderer, TRasterWork& work, int64_t y) {
  if (!work.RowCleared[y]) ClearRow(renderer, work, y);
}

void FinishSolidBand(TRenderer& renderer, TRasterWork& work, const TBand& band) {
  for (int64_t y = band.Top; y < band.Bottom; ++y) ClearRowOnce(renderer, work, y);
}

void FillBackgroundBand(TRenderer& renderer, const TRasterWork& work, const TBand& band) {
  for (int64_t y = band.Top; y < band.Bottom; ++y)
    std::copy(work.BackgroundRow.begin(), work.BackgroundRow.end(), renderer.FrameBuffer.ScanLine(static_cast<int>(y)));
}

// ---- outlines ----

// The first step i, at least 0, whose minor offset (2 i minorSteps + steps)
// div (2 steps) reaches `offset`, minorSteps > 0: the ceiling of
// (2 steps offset - steps) / (2 minorSteps). Far past any step of the
// segment, it is held within the 64-bit range.
int64_t FirstStepReaching(int64_t offset, int64_t steps, int64_t minorSteps) {
  const Int128 numerator = static_cast<Int128>(2) * steps * offset - steps, denominator = 2 * minorSteps;
  if (numerator <= 0) return 0;
  const Int128 step = (numerator + denominator - 1) / denominator;
  return step > INT64_MAX ? INT64_MAX : static_cast<int64_t>(step);
}

// One-pixel line from A to B by Bresenham's rule: one pixel per step along
// the major axis, the minor coordinate rounded to the nearest pixel with
// ties going away from A. A is drawn and B is not, the way the platform's
// line drawing ends a segment, so a closed outline sets each of its pixels
// once. Steps outside the buffer are skipped in one go, so a segment to a
// far vertex costs no more than the buffer is wide. Only the rows of the
// band are drawn.
void DrawWireSegment(TBitmap24& frame, const TBand& band, TColor color, TScreenPoint a, TScreenPoint b) {
  const bool xMajor = std::llabs(b.X - a.X) >= std::llabs(b.Y - a.Y);
  const int64_t major0 = xMajor ? a.X : a.Y, minor0 = xMajor ? a.Y : a.X;
  const int64_t majorDelta = xMajor ? b.X - a.X : b.Y - a.Y;
  const int64_t minorDelta = xMajor ? b.Y - a.Y : b.X - a.X;
  // Coordinates from low to high - 1 along each axis are drawn.
  const int64_t majorLow = xMajor ? 0 : band.Top, majorHigh = xMajor ? frame.Width() : band.Bottom;
  const int64_t minorLow = xMajor ? band.Top : 0, minorHigh = xMajor ? band.Bottom : frame.Width();
  const int64_t steps = std::llabs(majorDelta), minorSteps = std::llabs(minorDelta);
  const int64_t majorDir = majorDelta < 0 ? -1 : 1, minorDir = minorDelta < 0 ? -1 : 1;

  // Steps i in [first, last) fall inside the drawn range along the major axis.
  int64_t first, last;
  if (majorDir > 0) {
    first = std::max<int64_t>(0, majorLow - major0);
    last = std::min(steps, majorHigh - major0);
  } else {
    first = std::max<int64_t>(0, major0 - (majorHigh - 1));
    last = std::min(steps, major0 - majorLow + 1);
  }
  // The minor offset after i steps is (2 i minorSteps + steps) div (2 steps);
  // it never falls as i grows, so the steps whose offset lies within the
  // drawn range along the minor axis are a range too.
  const int64_t offsetLow = minorDir > 0 ? minorLow - minor0 : minor0 - (minorHigh - 1);
  const int64_t offsetHigh = minorDir > 0 ? minorHigh - 1 - minor0 : minor0 - minorLow;
  if (minorSteps == 0) {
    if (offsetLow > 0 || offsetHigh < 0) return;
  } else {
    first = std::max(first, FirstStepReaching(offsetLow, steps, minorSteps));
    last = std::min(last, FirstStepReaching(offsetHigh + 1, steps, minorSteps));
  }
  if (first >= last) return;

  // `error` carries the remainder of the minor offset.
  const Int128 start = static_cast<Int128>(2) * first * minorSteps + steps;
  int64_t minor = static_cast<int64_t>(start / (2 * steps));
  int64_t error = static_cast<int64_t>(start % (2 * steps));
  for (int64_t i = first; i < last; ++i) {
    const int64_t along = major0 + majorDir * i, across = minor0 + minorDir * minor;
    if (across >= minorLow && across < minorHigh) {
      const int64_t x = xMajor ? along : across, y = xMajor ? across : along;
      PutPixel(frame.ScanLine(static_cast<int>(y)), x, ColorB(color), ColorG(color), ColorR(color));
    }
    error += 2 * minorSteps;
    if (error >= 2 * steps) {
      error -= 2 * steps;
      ++minor;
    }
  }
}

// ---- faces ----

// Shade of one colour channel: the 16.16 intensity product taken modulo
// 2^32, as unsigned, and held at 255.
inline int ShadeChannel(uint32_t channel, int64_t intensity) {
  const uint32_t shaded = (channel * static_cast<uint32_t>(intensity)) >> 16;
  return shaded > 255 ? 255 : static_cast<int>(shaded);
}

TEdgeRecord MakeEdge(const TProjectedVertex& a, const TProjectedVertex& b) {
  TEdgeRecord e;
  e.StartY = a.Screen.Y, e.StartX = a.Screen.X, e.StartU = a.U, e.StartV = a.V;
  e.EndY = b.Screen.Y, e.EndX = b.Screen.X, e.EndU = b.U, e.EndV = b.V;
  e.Height = e.EndY - e.StartY;
  e.CurrentX = e.StartX * 65536;
  e.XStep = (e.EndX - e.StartX) * 65536 / e.Height;
  e.CurrentU = e.StartU * 65536;
  e.UStep = (e.EndU - e.StartU) * 65536 / e.Height;
  e.CurrentV = e.StartV * 65536;
  e.VStep = (e.EndV - e.StartV) * 65536 / e.Height;
  e.StartDepth = a.Screen.Depth, e.EndDepth = b.Screen.Depth, e.CurrentDepth = e.StartDepth;
  e.DepthStep = (e.EndDepth - e.StartDepth) / e.Height;
  e.StartIntensity = a.Intensity, e.EndIntensity = b.Intensity, e.CurrentIntensity = e.StartIntensity;
  e.IntensityStep = (e.EndIntensity - e.StartIntensity) / e.Height;
  return e;
}

// Walks from the top vertex toward the bottom y, one vertex at a time in
// the direction `dir`, storing every edge that changes y.
void BuildChain(TEdgeChain& chain, const TProjectedVertex* p, int32_t n, int32_t top, int64_t bottom,
                int32_t dir) {
  chain.Count = 0;
  int32_t cur = top, prev = top;
  while (p[cur].Screen.Y < bottom) {
    cur = (cur + dir + n) % n;
    if (p[prev].Screen.Y != p[cur].Screen.Y) chain.Edges[chain.Count++] = MakeEdge(p[prev], p[cur]);
    prev = cur;
  }
}

void Advance(TEdgeRecord& e, int64_t lines) {
  e.CurrentX += e.XStep * lines;
  e.CurrentU += e.UStep * lines;
  e.CurrentV += e.VStep * lines;
  e.CurrentDepth += e.DepthStep * lines;
  e.CurrentIntensity += e.IntensityStep * lines;
}

int64_t RoundFixed(int64_t p) { return (p + 32768) / 65536; }

// The table of the flat intensity; a lookup per channel is cheaper than
// the product and its clamp.
const uint8_t* ShadeTable(TElementWork& work, int64_t intensity) {
  if (work.ShadeTableIntensity != intensity) {
    for (uint32_t k = 0; k < 256; ++k) work.ShadeTable[k] = static_cast<uint8_t>(ShadeChannel(k, intensity));
    work.ShadeTableIntensity = intensity;
  }
  return work.ShadeTable;
}

// Shade of one channel under an intensity that the span's range check has
// shown to need neither the modulo nor the hold at 255.
template <bool Held>
inline int Shade(uint32_t channel, int64_t intensity) {
  if constexpr (Held) return ShadeChannel(channel, intensity);
  return static_cast<int>((channel * static_cast<uint32_t>(intensity)) >> 16);
}

template <bool Textured, bool Interpolated, bool Held>
void FillPixels(TSpan s, const TFaceStyle& style, uint8_t* row, int64_t* depths) {
  // Locals, since the pixel stores could otherwise alias the style.
  const TTexelSource texture = style.Texels;
  const uint32_t kr = style.R, kg = style.G, kb = style.B;
  const uint8_t* shades = style.Shades;
  // Texels are sampled from the unsigned 32-bit forms of u and v, which
  // 32-bit steps keep exactly.
  uint32_t u = static_cast<uint32_t>(s.U), v = static_cast<uint32_t>(s.V);
  const uint32_t uStep = static_cast<uint32_t>(s.UStep), vStep = static_cast<uint32_t>(s.VStep);
  for (int64_t x = s.X0; x < s.X1; ++x) {
    if (s.Depth < depths[x]) {
      depths[x] = s.Depth;
      uint32_t r = kr, g = kg, b = kb;
      if constexpr (Textured) {
        const uint8_t* texel = texture.At(u, v);
        b = texel[0], g = texel[1], r = texel[2];
      }
      if constexpr (Textured && !Interpolated)
        PutPixel(row, x, shades[b], shades[g], shades[r]);
      else
        PutPixel(row, x, Shade<Held>(b, s.Intensity), Shade<Held>(g, s.Intensity), Shade<Held>(r, s.Intensity));
    }
    s.Depth += s.DepthStep;
    if constexpr (Textured) u += uStep, v += vStep;
    if constexpr (Interpolated) s.Intensity += s.IntensityStep;
  }
}

// Steps the span to its first pixel inside the buffer and stops it at the
// buffer's right edge. A span that ends left of the buffer draws nothing and
// is not stepped: its steps carried far past its own end could leave the
// 64-bit range.
void ClipSpan(TSpan& s, int64_t width) {
  if (s.X1 <= 0) {
    s.X0 = s.X1;
    return;
  }
  if (s.X0 < 0) {
    const int64_t skip = -s.X0;
    s.Depth += s.DepthStep * skip;
    s.U += s.UStep * skip;
    s.V += s.VStep * skip;
    s.Intensity += s.IntensityStep * skip;
    s.X0 = 0;
  }
  s.X1 = std::min(s.X1, width);
}

// The current values of an edge while the walk steps it down the lines
// between two edge ends, held apart from its record so that they can stay
// in registers. A face without texture or interpolated intensity never
// reads those values, so they are not stepped.
struct TEdgeCursor {
  int64_t X, XStep, Depth, DepthStep, U, UStep, V, VStep, Intensity, IntensityStep;

  explicit TEdgeCursor(const TEdgeRecord& e)
      : X(e.CurrentX), XStep(e.XStep), Depth(e.CurrentDepth), DepthStep(e.DepthStep), U(e.CurrentU),
        UStep(e.UStep), V(e.CurrentV), VStep(e.VStep), Intensity(e.CurrentIntensity),
        IntensityStep(e.IntensityStep) {}

  void StoreTo(TEdgeRecord& e) const {
    e.CurrentX = X, e.CurrentDepth = Depth, e.CurrentU = U, e.CurrentV = V, e.CurrentIntensity = Intensity;
  }

  template <bool Textured, bool Interpolated>
  void Step() {
    X += XStep, Depth += DepthStep;
    if constexpr (Textured) U += UStep, V += VStep;
    if constexpr (Interpolated) Intensity += IntensityStep;
  }
};

// The span between two edges on the current line, xl < xr, clipped to the
// buffer; false when it draws nothing.
template <bool Textured, bool Interpolated>
bool MakeSpan(const TEdgeCursor& left, const TEdgeCursor& right, int64_t xl, int64_t xr, int64_t flatIntensity,
              int64_t width, TSpan& s) {
  const int64_t w = xr - xl;
  s = TSpan{xl, xr, left.Depth, (right.Depth - left.Depth) / w, 0, 0, 0, 0, flatIntensity, 0};
  if constexpr (Textured) {
    s.U = left.U + 32768, s.UStep = (right.U - left.U) / w;
    s.V = left.V + 32768, s.VStep = (right.V - left.V) / w;
  }
  if constexpr (Interpolated) s.Intensity = left.Intensity, s.IntensityStep = (right.Intensity - left.Intensity) / w;
  if (xl >= 0 && xr <= width) return true;
  ClipSpan(s, width);
  return s.X0 < s.X1;
}

// Intensities step linearly, so a span's first and last pixels bound them
// all.
void IntensityBounds(const TSpan& s, int64_t& least, int64_t& most) {
  const int64_t last = s.Intensity + s.IntensityStep * (s.X1 - 1 - s.X0);
  least = std::min(s.Intensity, last), most = std::max(s.Intensity, last);
}

// Whether the wide loop fills the span: of an interpolated face, only
// intensities it can shade.
inline bool FilledWide(const TSpan& s, const TFaceStyle& style) {
  if (!style.Wide) return false;
  if (!style.Interpolated) return true;
  int64_t least, most;
  IntensityBounds(s, least, most);
  return least >= 0 && most < WideIntensityLimit;
}

void FillSpan(const TSpan& s, const TFaceStyle& style, uint8_t* row, int64_t* depths) {
  if (style.Texture && !style.Interpolated) return FillPixels<true, false, true>(s, style, row, depths);
  // Up to 65793 a channel of 255 shades to at most 255 and its product
  // stays below 2^32: then neither the hold nor the modulo acts.
  int64_t least, most;
  IntensityBounds(s, least, most);
  const bool held = least < 0 || most > 65793;
  if (style.Texture)
    held ? FillPixels<true, true, true>(s, style, row, depths) : FillPixels<true, true, false>(s, style, row, depths);
  else if (style.Interpolated)
    held ? FillPixels<false, true, true>(s, style, row, depths) : FillPixels<false, true, false>(s, style, row, depths);
  else
    held ? FillPixels<false, false, true>(s, style, row, depths) : FillPixels<false, false, false>(s, style, row, depths);
}

// Draws the lines from y up to `next`, over which both edges stay the
// same. Where the edges cross, the chains trade sides for the rest of the
// face. Spans for the wide loop are added to the face's list.
template <bool Textured, bool Interpolated>
void WalkLines(TRenderer& renderer, TRasterWork& work, const TBand& band, const TFaceStyle& style,
               TEdgeChain*& left, TEdgeChain*& right, int32_t& l, int32_t& r, int64_t y, int64_t next,
               size_t& wide) {
  TEdgeCursor a(left->Edges[l]), b(right->Edges[r]);
  uint8_t* const frame = renderer.FrameBuffer.Bits();
  const size_t stride = static_cast<size_t>(renderer.FrameBuffer.Stride());
  const int64_t width = renderer.ViewWidth;
  for (; y < next; ++y) {
    int64_t xl = RoundFixed(a.X), xr = RoundFixed(b.X);
    if (xl > xr) {
      std::swap(xl, xr);
      std::swap(a, b);
      std::swap(left, right);
      std::swap(l, r);
    }
    ClearRowOnce(renderer, work, y);
    // The span is made where the wide loop will find it; a line adds one
    // at most, so the list has room.
    TSpanJob& job = band.SpanJobs[wide];
    if (xl < xr && MakeSpan<Textured, Interpolated>(a, b, xl, xr, style.FlatIntensity, width, job.Span)) {
      job.Row = frame + static_cast<size_t>(y) * stride;
      job.Depths = renderer.ZBuffer.data() + y * width;
      if (FilledWide(job.Span, style))
        ++wide;
      else
        FillSpan(job.Span, style, job.Row, job.Depths);
    }
    a.Step<Textured, Interpolated>();
    b.Step<Textured, Interpolated>();
  }
  a.StoreTo(left->Edges[l]);
  b.StoreTo(right->Edges[r]);
}

// ---- polylines ----

// Draws into the rows Top to Bottom - 1 of the buffer.
struct TDepthPen {
  TRenderer& Renderer;
  TRasterWork& Work;
  int64_t Width, Top, Bottom;
  int R, G, B;

  void Try(int64_t x, int64_t y, int64_t depth) const {
    if (x < 0 || x >= Width || y < Top || y >= Bottom) return;
    ClearRowOnce(Renderer, Work, y);
    int64_t& stored = Renderer.ZBuffer[y * Width + x];
    if (depth >= stored) return;
    stored = depth;
    PutPixel(Renderer.FrameBuffer.ScanLine(static_cast<int>(y)), x, B, G, R);
  }
};

// Steps along y, both ends included; rows outside the buffer are skipped in
// one go.
void DepthSegmentAlongY(const TDepthPen& pen, TScreenPoint a, TScreenPoint b) {
  if (b.Y < a.Y) std::swap(a, b);
  const int64_t dy = b.Y - a.Y;
  const int64_t xStep = (b.X - a.X) * 65536 / dy, depthStep = (b.Depth - a.Depth) / dy;
  const int64_t first = std::max(a.Y, pen.Top), last = std::min(b.Y, pen.Bottom - 1);
  int64_t xf = a.X * 65536 + xStep * (first - a.Y), depth = a.Depth + depthStep * (first - a.Y);
  for (int64_t y = first; y <= last; ++y) {
    // A negative position is a column outside the buffer, as its unsigned
    // 32-bit form would be.
    pen.Try((xf + 32768) >> 16, y, depth);
    xf += xStep;
    depth += depthStep;
  }
}

// Steps along x, both ends included; the row moves only after a full unit
// has accumulated.
void DepthSegmentAlongX(const TDepthPen& pen, TScreenPoint a, TScreenPoint b) {
  if (b.X < a.X) std::swap(a, b);
  const int64_t dx = b.X - a.X;
  const int64_t yStep = (b.Y - a.Y) * 65536 / dx, depthStep = (b.Depth - a.Depth) / dx;
  const int64_t increment = std::llabs(yStep), direction = yStep > 0 ? 1 : -1;
  const int64_t first = std::max<int64_t>(a.X, 0), last = std::min<int64_t>(b.X, pen.Width - 1);
  const int64_t skipped = increment * (first - a.X);
  int64_t y = a.Y + direction * (skipped / 65536), accumulator = skipped % 65536;
  int64_t depth = a.Depth + depthStep * (first - a.X);
  for (int64_t x = first; x <= last; ++x) {
    pen.Try(x, y, depth);
    depth += depthStep;
    accumulator += increment;
    if (accumulator >= 65536) {
      accumulator -= 65536;
      y += direction;
    }
  }
}

void DrawDepthSegment(const TDepthPen& pen, const TScreenPoint& a, const TScreenPoint& b) {
  const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
  if (dx == 0 && dy == 0)
    pen.Try(a.X, a.Y, a.Depth);
  else if (std::llabs(dx) <= std::llabs(dy))
    DepthSegmentAlongY(pen, a, b);
  else
    DepthSegmentAlongX(pen, a, b);
}

// Each element lives in an allocation of its own, while their index lists
// lie in order in the scene: the element a face reads is fetched a few
// elements ahead, so that drawing one face overlaps the memory reads of the
// next.
constexpr int32_t PrefetchDistance = 4;

void PrefetchElement(const std::vector<std::unique_ptr<TElement>>& elements, int32_t index, int32_t count) {
  if (index >= count) return;
  const TElement& e = *elements[index];
  __builtin_prefetch(&e.Kind);
  __builtin_prefetch(&e.VertexCount);
}

// Rows and pixels below which a band costs more than it saves; the bands
// a thread takes on average, so that a thread woken late or slowed leaves
// its share to the others.
constexpr int64_t MinBandRows = 16;
constexpr int64_t MinBandPixels = 4096;
constexpr int64_t BandsPerThread = 4;

// The first of the k-th of `count` even shares of n.
int64_t Share(int64_t n, int64_t k, int64_t count) { return n * k / count; }

}  // namespace

void TRenderer::Render(const T3DScene& scene) {
  // After a failed SetViewport the buffers are not the size of the view:
  // nothing can be drawn into them. A view without pixels (the command
  // line's, which shows nothing) has nothing to draw either, so no vertex is
  // projected for it.
  const size_t pixels = static_cast<size_t>(FrameBuffer.Width()) * FrameBuffer.Height();
  TRasterWork& work = *RasterWork;
  const bool drawable = scene.ElementCount > 0 && pixels > 0 && FrameBuffer.Width() == ViewWidth &&
                        FrameBuffer.Height() == ViewHeight && ZBuffer.size() == pixels &&
                        work.RowCleared.size() == static_cast<size_t>(ViewHeight) &&
                        work.SpanJobs.size() == static_cast<size_t>(ViewHeight);
  DrawnFrames += pixels > 0;
  if (!drawable || (RenderMode != rmSolid && RenderMode != rmWired)) return FrameBuffer.Fill(BackColor);
  StartProjections(scene, work);
  FillBackgroundRow(*this, work);
  int32_t threads = 1;
  const int32_t bands = BandCount(scene, threads);
  if (bands == 1) {
    TBand band{0, ViewHeight, work.Elements[0], work.SpanJobs.data(), nullptr};
    return DrawBand(scene, band);
  }
  // Every vertex is projected, then the rows of every element found, each
  // thread a share, before any band draws.
  const size_t vertices = work.ScreenFrame.size();
  auto project = [&](int k, int) {
    ProjectVertices(*this, scene, work, Share(vertices, k, bands), Share(vertices, k + 1, bands));
  };
  work.Pool.Run(bands, threads, project);
  auto findRows = [&](int k, int thread) {
    for (int64_t i = Share(scene.ElementCount, k, bands); i < Share(scene.ElementCount, k + 1, bands); ++i) {
      const TScreenBox box = ProjectElement(*this, scene, work, work.Elements[thread], *scene.Elements[i]);
      work.ElementRows[i] = {box.MinY, box.MaxY};
    }
  };
  work.Pool.Run(bands, threads, findRows);
  auto draw = [&](int k, int thread) {
    const int64_t top = Share(ViewHeight, k, bands);
    TBand band{top, Share(ViewHeight, k + 1, bands), work.Elements[thread], work.SpanJobs.data() + top,
               work.ElementRows.data()};
    DrawBand(scene, band);
  };
  work.Pool.Run(bands, threads, draw);
}

void TRenderer::SetWideSpans(bool on) { RasterWork->WideSpans = on && WideSpansSupported(); }

int32_t TRenderer::BandCount(const T3DScene& scene, int32_t& threads) {
  TRasterWork& work = *RasterWork;
  const int64_t fit = std::min<int64_t>(ViewHeight / MinBandRows, int64_t{ViewWidth} * ViewHeight / MinBandPixels);
  const int32_t wanted = static_cast<int32_t>(std::clamp<int64_t>(fit, 1, work.Threads));
  if (wanted == 1) return 1;
  // Threads and their storage are made once, by the first frame that
  // needs them; where they cannot be had, fewer threads draw.
  const size_t ready = static_cast<size_t>(work.Pool.Reserve(wanted));
  try {
    if (work.Elements.size() < ready) work.Elements.resize(ready);
    work.ElementRows.resize(static_cast<size_t>(scene.ElementCount));
  } catch (const std::bad_alloc&) {
    return 1;
  }
  threads = static_cast<int32_t>(std::min({ready, work.Elements.size(), static_cast<size_t>(wanted)}));
  return static_cast<int32_t>(std::min<int64_t>(fit, threads * BandsPerThread));
}

void TRenderer::DrawBand(const T3DScene& scene, TBand& band) {
  TRasterWork& work = *RasterWork;
  const int32_t count = scene.ElementCount;
  auto reaches = [&](int32_t i) { return !band.Rows || band.Reaches(band.Rows[i].First, band.Rows[i].Last); };
  if (RenderMode == rmWired) {
    FillBackgroundBand(*this, work, band);
    for (int32_t i = 0; i < count; ++i)
      if (reaches(i)) DrawElementWire(scene, i, band);
    return;
  }
  StartSolidBand(work, band);
  for (int32_t i = 0; i < count; ++i) {
    if (!reaches(i)) continue;
    PrefetchElement(scene.Elements, i + PrefetchDistance, count);
    if (scene.Elements[i]->Kind == ekFace) DrawFace(scene, i, band);
  }
  for (int32_t i = 0; i < count; ++i)
    if (reaches(i) && scene.Elements[i]->Kind == ekLine) DrawLine(scene, i, band);
  FinishSolidBand(*this, work, band);
}

void TRenderer::DrawElementWire(const T3DScene& scene, int32_t index, TBand& band) {
  const TElement& element = *scene.Elements[index];
  const int32_t n = element.VertexCount;
  const TProjectedVertex* p = band.Work.Projected;
  const TScreenBox box = ProjectElement(*this, scene, *RasterWork, band.Work, element);
  if (box.Outside(ViewWidth, ViewHeight) || !box.Reaches(band)) return;
  for (int32_t k = 0; k < n; ++k) DrawWireSegment(FrameBuffer, band, WireColor, p[k].Screen, p[(k + 1) % n].Screen);
}

void TRenderer::DrawFace(const T3DScene& scene, int32_t index, TBand& band) {
  const TElement& element = *scene.Elements[index];
  const int32_t n = element.VertexCount;
  TRasterWork& work = *RasterWork;
  TProjectedVertex* p = band.Work.Projected;
  const TScreenBox box = ProjectElement(*this, scene, work, band.Work, element);
  if (box.Outside(ViewWidth, ViewHeight) || !box.Reaches(band)) return;

  const TMaterial& material = MaterialOf(scene, element);
  const TMmapK* texture = TextureOf(material);
  TFaceStyle style{texture, TTexelSource(texture), DiffuseModel == dmInterpolated, Intensity(*this, element.Normal),
                   static_cast<uint32_t>(material.Kd.R), static_cast<uint32_t>(material.Kd.G),
                   static_cast<uint32_t>(material.Kd.B), nullptr, false};
  // The wide loop takes the faces whose texels it can reach by masks; of
  // a flat face, only an intensity it can shade. Interpolated spans are
  // checked one by one.
  const bool flatInRange = style.FlatIntensity >= 0 && style.FlatIntensity < WideIntensityLimit;
  style.Wide = work.WideSpans && (!texture || style.Texels.PowerOfTwo) && (style.Interpolated || flatInRange);
  if (style.Texture && !style.Interpolated && !style.Wide) style.Shades = ShadeTable(band.Work, style.FlatIntensity);
  for (int32_t k = 0; k < n; ++k) {
    if (style.Interpolated) p[k].Intensity = Intensity(*this, EntryOrZero(scene.Normals, element.NormalIndex(k)));
    if (style.Texture) {
      const T3DVector& tc = EntryOrZero(scene.TexCoords, element.TexCoordIndex(k));
      p[k].U = FixedPoint::TruncHeld((style.Texture->Width - 1) * tc.x, FixedPoint::ValueLimit);
      p[k].V = FixedPoint::TruncHeld((style.Texture->Height - 1) * tc.y, FixedPoint::ValueLimit);
    }
  }

  TEdgeChain* left = &band.Work.LeftChain;
  TEdgeChain* right = &band.Work.RightChain;
  BuildChain(*left, p, n, box.Top, box.MaxY, -1);
  BuildChain(*right, p, n, box.Top, box.MaxY, +1);

  // Lines below the band draw nothing, so the walk stops at its bottom.
  const int64_t end = std::min(box.MaxY, band.Bottom);
  size_t wide = 0;
  int32_t l = 0, r = 0;
  for (int64_t y = box.MinY; y < end;) {
    // An outline that is not monotone in y can leave a chain short; its
    // last edge then serves to the end.
    if (left->Edges[l].EndY == y && l + 1 < left->Count) ++l;
    if (right->Edges[r].EndY == y && r + 1 < right->Count) ++r;
    // The lines up to where an edge ends keep both edges.
    int64_t next = end;
    if (left->Edges[l].EndY > y) next = std::min(next, left->Edges[l].EndY);
    if (right->Edges[r].EndY > y) next = std::min(next, right->Edges[r].EndY);
    if (y < band.Top) {
      // Lines above the band only advance the edges, by as much as line
      // by line steps would.
      next = std::min(next, band.Top);
      Advance(left->Edges[l], next - y);
      Advance(right->Edges[r], next - y);
      y = next;
      continue;
    }
    if (style.Texture)
      style.Interpolated ? WalkLines<true, true>(*this, work, band, style, left, right, l, r, y, next, wide)
                         : WalkLines<true, false>(*this, work, band, style, left, right, l, r, y, next, wide);
    else
      style.Interpolated ? WalkLines<false, true>(*this, work, band, style, left, right, l, r, y, next, wide)
                         : WalkLines<false, false>(*this, work, band, style, left, right, l, r, y, next, wide);
    y = next;
  }
  // The lines of a face are apart, so the spans for the wide loop are
  // filled after the walk, all in one go.
  FillSpansWide(band.SpanJobs, wide, style, ViewWidth);
}

void TRenderer::DrawLine(const T3DScene& scene, int32_t index, const TBand& band) {
  const TElement& element = *scene.Elements[index];
  if (element.VertexCount < 2) return;
  const TMaterial& material = MaterialOf(scene, element);
  const TDepthPen pen{*this, *RasterWork, ViewWidth, band.Top, band.Bottom, material.Kd.R, material.Kd.G,
                      material.Kd.B};
  TScreenPoint p0 = ProjectVertex(EntryOrZero(scene.Vertices, element.VertexIndex(0)));
  for (int32_t k = 1; k < element.VertexCount; ++k) {
    const TScreenPoint p1 = ProjectVertex(EntryOrZero(scene.Vertices, element.VertexIndex(k)));
    TScreenBox box;
    box.Add(p0, 0);
    box.Add(p1, 1);
    if (!box.Outside(ViewWidth, ViewHeight) && box.Reaches(band)) DrawDepthSegment(pen, p0, p1);
    p0 = p1;
  }
}
