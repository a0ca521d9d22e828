#pragma once
// The rasterizer as it stood before its span loops were tuned, kept as the
// picture every faster version must reproduce bit for bit. It clears both
// buffers before drawing and draws each pixel the plain way.
#include <algorithm>
#include <cstdlib>

#include "render/FixedPoint.h"
#include "render/Renderer.h"
#include "scene/Structure3D.h"

namespace reference {
namespace {

using TScreenPoint = TRenderer::TScreenPoint;
__extension__ typedef __int128 Int128;

// A projected vertex of the element being drawn.
struct TProjectedVertex {
  TRenderer::TScreenPoint Screen;
  int64_t Intensity = 0;  // 16.16, interpolated model only
  int64_t U = 0;          // texel column and row, textured faces only
  int64_t V = 0;
};

// One edge of a face outline, stepped one scan line at a time; the current
// values and steps of x, u and v are 16.16.
struct TEdgeRecord {
  int64_t StartY, StartX, StartU, StartV;
  int64_t EndY, EndX, EndU, EndV;
  int64_t Height;
  int64_t CurrentX, XStep;
  int64_t CurrentU, UStep;
  int64_t CurrentV, VStep;
  int64_t StartDepth, EndDepth, CurrentDepth, DepthStep;
  int64_t StartIntensity, EndIntensity, CurrentIntensity, IntensityStep;
};

// One side of a face from its top vertex to its bottom vertex. A side of
// the largest face has fewer edges than the face has vertices, so every
// face fits.
struct TEdgeChain {
  TEdgeRecord Edges[MaxElementVertices];
  int32_t Count = 0;
};


struct TWork {
  TProjectedVertex Projected[MaxElementVertices];
  TEdgeChain LeftChain;
  TEdgeChain RightChain;
  uint8_t ShadeTable[256] = {};
};


using TScreenPoint = TRenderer::TScreenPoint;
__extension__ typedef __int128 Int128;

// An index outside its array reads as the zero vector: a damaged element
// draws wrongly but never reads outside the scene.
const T3DVector& Entry(const std::vector<T3DVector>& array, int32_t index) {
  static const T3DVector zero;
  return index >= 0 && static_cast<size_t>(index) < array.size() ? array[index] : zero;
}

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
};

// Projects every vertex of the element into the working storage.
TScreenBox ProjectElement(const T3DScene& scene, const TRenderer& renderer, const TElement& element,
                          TProjectedVertex* projected) {
  TScreenBox box;
  for (int32_t k = 0; k < element.VertexCount; ++k) {
    projected[k].Screen = renderer.ProjectVertex(Entry(scene.Vertices, element.VertexIndexes[k]));
    box.Add(projected[k].Screen, k);
  }
  return box;
}

void PutPixel(uint8_t* row, int64_t x, int b, int g, int r) {
  uint8_t* p = row + 3 * x;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

// ---- outlines ----

// One-pixel line from A to B by Bresenham's rule: one pixel per step along
// the major axis, the minor coordinate rounded to the nearest pixel with
// ties going away from A. A is drawn and B is not, the way the platform's
// line drawing ends a segment, so a closed outline sets each of its pixels
// once. Steps outside the buffer are skipped in one go, so a segment to a
// far vertex costs no more than the buffer is wide.
void DrawWireSegment(TBitmap24& frame, TColor color, TScreenPoint a, TScreenPoint b) {
  const bool xMajor = std::llabs(b.X - a.X) >= std::llabs(b.Y - a.Y);
  const int64_t major0 = xMajor ? a.X : a.Y, minor0 = xMajor ? a.Y : a.X;
  const int64_t majorDelta = xMajor ? b.X - a.X : b.Y - a.Y;
  const int64_t minorDelta = xMajor ? b.Y - a.Y : b.X - a.X;
  const int64_t majorLimit = xMajor ? frame.Width() : frame.Height();
  const int64_t minorLimit = xMajor ? frame.Height() : frame.Width();
  const int64_t steps = std::llabs(majorDelta), minorSteps = std::llabs(minorDelta);
  const int64_t majorDir = majorDelta < 0 ? -1 : 1, minorDir = minorDelta < 0 ? -1 : 1;

  // Steps i in [first, last) fall inside the buffer along the major axis.
  int64_t first, last;
  if (majorDir > 0) {
    first = std::max<int64_t>(0, -major0);
    last = std::min(steps, majorLimit - major0);
  } else {
    first = std::max<int64_t>(0, major0 - (majorLimit - 1));
    last = std::min(steps, major0 + 1);
  }
  if (first >= last) return;

  // The minor offset after i steps is (2 i minorSteps + steps) div (2 steps);
  // `error` carries its remainder.
  const Int128 start = static_cast<Int128>(2) * first * minorSteps + steps;
  int64_t minor = static_cast<int64_t>(start / (2 * steps));
  int64_t error = static_cast<int64_t>(start % (2 * steps));
  for (int64_t i = first; i < last; ++i) {
    const int64_t along = major0 + majorDir * i, across = minor0 + minorDir * minor;
    if (across >= 0 && across < minorLimit) {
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

// Reduction of a 16.16 texel position to a column or row: the upper 16 bits
// of its unsigned 32-bit form, modulo the size. Negative positions thus wrap
// through 65536.
inline uint32_t Texel(uint32_t position, uint32_t size, bool powerOfTwo) {
  const uint32_t t = position >> 16;
  // A texture of a power-of-two size needs no division.
  if (powerOfTwo) return t & (size - 1);
  return t < size ? t : t % size;
}

// The texture of a face as the pixel loop reads it.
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

// What a face draws with, fixed for the whole face.
struct TFaceStyle {
  const TMmapK* Texture;  // null when untextured
  TTexelSource Texels;
  bool Interpolated;
  int64_t FlatIntensity;
  uint32_t R, G, B;     // material colour
  const uint8_t* Shades;  // ShadeChannel at FlatIntensity, for textured flat faces
};

// The table of the flat intensity; a lookup per channel is cheaper than
// the product and its clamp.
const uint8_t* ShadeTable(TWork& work, int64_t intensity) {
  for (uint32_t k = 0; k < 256; ++k) work.ShadeTable[k] = static_cast<uint8_t>(ShadeChannel(k, intensity));
  return work.ShadeTable;
}

// One span of a scan line, from its first pixel on.
struct TSpan {
  int64_t X0, X1;  // pixels X0 to X1 - 1
  int64_t Depth, DepthStep;
  int64_t U, UStep, V, VStep;
  int64_t Intensity, IntensityStep;
};

template <bool Textured, bool Interpolated>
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
        PutPixel(row, x, ShadeChannel(b, s.Intensity), ShadeChannel(g, s.Intensity), ShadeChannel(r, s.Intensity));
    }
    s.Depth += s.DepthStep;
    if constexpr (Textured) u += uStep, v += vStep;
    if constexpr (Interpolated) s.Intensity += s.IntensityStep;
  }
}

// Steps the span to its first pixel inside the buffer and stops it at the
// buffer's right edge.
void ClipSpan(TSpan& s, int64_t width) {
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

void DrawSpan(const TEdgeRecord& left, const TEdgeRecord& right, int64_t xl, int64_t xr, const TFaceStyle& style,
              uint8_t* row, int64_t* depths, int64_t width) {
  const int64_t w = xr - xl;
  if (w == 0) return;
  TSpan s{xl, xr, left.CurrentDepth, (right.CurrentDepth - left.CurrentDepth) / w, 0, 0, 0, 0,
          style.FlatIntensity, 0};
  if (style.Texture) {
    s.U = left.CurrentU + 32768, s.UStep = (right.CurrentU - left.CurrentU) / w;
    s.V = left.CurrentV + 32768, s.VStep = (right.CurrentV - left.CurrentV) / w;
  }
  if (style.Interpolated) {
    s.Intensity = left.CurrentIntensity;
    s.IntensityStep = (right.CurrentIntensity - left.CurrentIntensity) / w;
  }
  ClipSpan(s, width);
  if (style.Texture)
    style.Interpolated ? FillPixels<true, true>(s, style, row, depths) : FillPixels<true, false>(s, style, row, depths);
  else
    style.Interpolated ? FillPixels<false, true>(s, style, row, depths)
                       : FillPixels<false, false>(s, style, row, depths);
}

// ---- polylines ----

struct TDepthPen {
  TRenderer& Scene;
  int64_t Width, Height;
  int R, G, B;

  void Try(int64_t x, int64_t y, int64_t depth) const {
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    int64_t& stored = Scene.ZBuffer[y * Width + x];
    if (depth >= stored) return;
    stored = depth;
    PutPixel(Scene.FrameBuffer.ScanLine(static_cast<int>(y)), x, B, G, R);
  }
};

// Steps along y, both ends included; rows outside the buffer are skipped in
// one go.
void DepthSegmentAlongY(const TDepthPen& pen, TScreenPoint a, TScreenPoint b) {
  if (b.Y < a.Y) std::swap(a, b);
  const int64_t dy = b.Y - a.Y;
  const int64_t xStep = (b.X - a.X) * 65536 / dy, depthStep = (b.Depth - a.Depth) / dy;
  const int64_t first = std::max<int64_t>(a.Y, 0), last = std::min<int64_t>(b.Y, pen.Height - 1);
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

void DrawElementWire(const T3DScene& scene, TRenderer& s, TWork& work, int32_t index) {
  const TElement& element = *scene.Elements[index];
  const int32_t n = element.VertexCount;
  const TProjectedVertex* p = work.Projected;
  if (ProjectElement(scene, s, element, work.Projected).Outside(s.ViewWidth, s.ViewHeight)) return;
  for (int32_t k = 0; k < n; ++k) DrawWireSegment(s.FrameBuffer, s.WireColor, p[k].Screen, p[(k + 1) % n].Screen);
}

void DrawFace(const T3DScene& scene, TRenderer& s, TWork& work, int32_t index) {
  const TElement& element = *scene.Elements[index];
  const int32_t n = element.VertexCount;
  TProjectedVertex* p = work.Projected;
  const TScreenBox box = ProjectElement(scene, s, element, p);
  if (box.Outside(s.ViewWidth, s.ViewHeight)) return;

  const TMaterial& material = MaterialOf(scene, element);
  const TMmapK* texture = TextureOf(material);
  TFaceStyle style{texture, TTexelSource(texture), s.DiffuseModel == dmInterpolated, Intensity(s, element.Normal),
                   static_cast<uint32_t>(material.Kd.R), static_cast<uint32_t>(material.Kd.G),
                   static_cast<uint32_t>(material.Kd.B), nullptr};
  if (style.Texture && !style.Interpolated) style.Shades = ShadeTable(work, style.FlatIntensity);
  for (int32_t k = 0; k < n; ++k) {
    if (style.Interpolated) p[k].Intensity = Intensity(s, Entry(scene.Normals, element.NormalIndexes[k]));
    if (style.Texture) {
      const T3DVector& tc = Entry(scene.TexCoords, element.TexCoordIndexes[k]);
      p[k].U = FixedPoint::TruncHeld((style.Texture->Width - 1) * tc.x, FixedPoint::ValueLimit);
      p[k].V = FixedPoint::TruncHeld((style.Texture->Height - 1) * tc.y, FixedPoint::ValueLimit);
    }
  }

  TEdgeChain* left = &work.LeftChain;
  TEdgeChain* right = &work.RightChain;
  BuildChain(*left, p, n, box.Top, box.MaxY, -1);
  BuildChain(*right, p, n, box.Top, box.MaxY, +1);

  const int64_t end = std::min<int64_t>(box.MaxY, s.ViewHeight);
  int32_t l = 0, r = 0;
  for (int64_t y = box.MinY; y < end;) {
    if (left->Edges[l].EndY == y && l + 1 < left->Count) ++l;
    if (right->Edges[r].EndY == y && r + 1 < right->Count) ++r;
    int64_t lines = 1;
    if (y < 0) {
      int64_t next = 0;
      if (left->Edges[l].EndY > y) next = std::min(next, left->Edges[l].EndY);
      if (right->Edges[r].EndY > y) next = std::min(next, right->Edges[r].EndY);
      lines = next - y;
    } else {
      int64_t xl = RoundFixed(left->Edges[l].CurrentX), xr = RoundFixed(right->Edges[r].CurrentX);
      if (xl > xr) {
        std::swap(xl, xr);
        std::swap(left, right);
        std::swap(l, r);
      }
      DrawSpan(left->Edges[l], right->Edges[r], xl, xr, style, s.FrameBuffer.ScanLine(static_cast<int>(y)),
               s.ZBuffer.data() + y * s.ViewWidth, s.ViewWidth);
    }
    Advance(left->Edges[l], lines);
    Advance(right->Edges[r], lines);
    y += lines;
  }
}

void DrawLine(const T3DScene& scene, TRenderer& s, int32_t index) {
  const TElement& element = *scene.Elements[index];
  if (element.VertexCount < 2) return;
  const TMaterial& material = MaterialOf(scene, element);
  const TDepthPen pen{s, s.ViewWidth, s.ViewHeight, material.Kd.R, material.Kd.G, material.Kd.B};
  TScreenPoint p0 = s.ProjectVertex(Entry(scene.Vertices, element.VertexIndexes[0]));
  for (int32_t k = 1; k < element.VertexCount; ++k) {
    const TScreenPoint p1 = s.ProjectVertex(Entry(scene.Vertices, element.VertexIndexes[k]));
    TScreenBox box;
    box.Add(p0, 0);
    box.Add(p1, 1);
    if (!box.Outside(s.ViewWidth, s.ViewHeight)) DrawDepthSegment(pen, p0, p1);
    p0 = p1;
  }
}

// The whole frame into the renderer's buffers, for a renderer whose buffers
// match its view.
void Render(const T3DScene& scene, TRenderer& s, TWork& work) {
  s.FrameBuffer.Fill(s.BackColor);
  if (scene.ElementCount <= 0) return;
  if (s.RenderMode == rmWired) {
    for (int32_t i = 0; i < scene.ElementCount; ++i) DrawElementWire(scene, s, work, i);
  } else if (s.RenderMode == rmSolid) {
    std::fill(s.ZBuffer.begin(), s.ZBuffer.end(), TRenderer::ZBufferClear);
    for (int32_t i = 0; i < scene.ElementCount; ++i)
      if (scene.Elements[i]->Kind == ekFace) DrawFace(scene, s, work, i);
    for (int32_t i = 0; i < scene.ElementCount; ++i)
      if (scene.Elements[i]->Kind == ekLine) DrawLine(scene, s, i);
  }
}

}  // namespace
}  // namespace reference
