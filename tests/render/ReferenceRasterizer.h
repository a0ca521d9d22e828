#pragma once
// The picture of a scene drawn straight from the drawing rules, the plain
// way: every scan line, span and pixel on its own, every value worked out
// where it is used. It is the picture the renderer must reproduce bit for
// bit, so it takes nothing from the renderer: the geometry comes from the
// scene, the camera, light and buffer sizes from a view record of its own,
// and it builds its camera basis, light direction and buffers itself.
//
// Integers are 64-bit, the renderer's choice: a value that fits in 32 bits
// is the same either way, and positions and depths far outside the buffer
// or near the camera plane are held at bounds instead of wrapping.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/Bitmap24.h"
#include "scene/Structure3D.h"

namespace reference {

// Everything a picture depends on besides the geometry.
struct TView {
  T3DVector CameraPosition, CameraTarget;
  T3DVector LightPosition, LightTarget;
  int32_t Ambient = 0, Diffuse = 0;  // light levels in 16.16
  bool Interpolated = false;  // flat when false
  // Outlines, or lit faces and polylines; a mode that is neither draws
  // only the background.
  bool Wired = false, Solid = true;
  TColor BackColor = 0, WireColor = 0;
  double PixelPerUnit = 0, FocalDistance = 0;
  int32_t Width = 0, Height = 0;
};

struct TPicture {
  TBitmap24 Frame;
  // Depth per pixel, [y * width + x], of a solid frame that drew; empty
  // otherwise, since nothing else touches the z-buffer.
  std::vector<int64_t> Depths;
};

namespace rules {

constexpr int64_t One = 65536;  // 1 in 16.16
constexpr int64_t Half = 32768;
constexpr int64_t FarthestDepth = INT64_MAX;  // what the z-buffer starts a frame with
// Bounds at which converted values are held: screen positions, texels and
// intensities; depths.
constexpr double PlaneBound = 0x1p40;
constexpr double DepthBound = 0x1p60;

// Truncation toward zero, held within ±bound; no number at all counts as 0.
inline int64_t Truncate(double value, double bound) {
  if (std::isnan(value)) return 0;
  if (value > bound) value = bound;
  if (value < -bound) value = -bound;
  return static_cast<int64_t>(value);
}

// A 16.16 value to the nearest whole number, halves going up for positive
// values; the division truncates toward zero.
inline int64_t NearestWhole(int64_t fixed) { return (fixed + Half) / One; }

// One channel lit by a 16.16 intensity: the product is taken modulo 2^32 as
// an unsigned value and held at 255.
inline int Lit(int32_t channel, int64_t intensity) {
  const uint32_t product = static_cast<uint32_t>(channel) * static_cast<uint32_t>(intensity);
  return static_cast<int>(std::min<uint32_t>(product >> 16, 255));
}

// The texel column or row of a 16.16 position: its unsigned 32-bit whole
// part, reduced to the size (negative positions wrap through 65536).
inline uint32_t TexelIndex(int64_t position, int32_t size) {
  return (static_cast<uint32_t>(position) >> 16) % static_cast<uint32_t>(size);
}

// The steps i of 0 to count - 1 whose coordinate start + dir × i lies in 0
// to limit - 1, as [first, last).
inline std::pair<int64_t, int64_t> StepsInside(int64_t start, int64_t dir, int64_t count, int64_t limit) {
  const int64_t first = dir > 0 ? -start : start - (limit - 1);
  const int64_t last = dir > 0 ? limit - start : start + 1;
  return {std::max<int64_t>(first, 0), std::min(last, count)};
}

// ---- the scene as drawn ----

inline const T3DVector& Entry(const std::vector<T3DVector>& array, int32_t index) {
  static const T3DVector outside;  // an index past the array reads as zero
  return index >= 0 && static_cast<size_t>(index) < array.size() ? array[index] : outside;
}

inline const TMaterial& MaterialOf(const T3DScene& scene, const TElement& element) {
  const bool known = element.MaterialIndex >= 0 && element.MaterialIndex < scene.MaterialCount;
  return *scene.Materials[known ? element.MaterialIndex : 0];
}

// The diffuse map when it can be sampled: loaded, not empty, and of the size
// of its bitmap.
inline const TMmapK* TextureOf(const TMaterial& material) {
  const TMmapK& map = material.MapKd;
  if (!map.Loaded || map.Bitmap == nullptr || map.Width <= 0 || map.Height <= 0) return nullptr;
  return map.Bitmap->Width() == map.Width && map.Bitmap->Height() == map.Height ? &map : nullptr;
}

struct TCamera {
  T3DVector Position, Right, Down, Direction;
};

inline TCamera CameraOf(const TView& view) {
  TCamera c;
  c.Position = view.CameraPosition;
  const T3DVector& p = view.CameraPosition;
  const T3DVector& t = view.CameraTarget;
  MakeVector(c.Direction, t.x - p.x, t.y - p.y, t.z - p.z);
  NormalizeVector(c.Direction);
  T3DVector up;
  MakeVector(up, 0, 1, 0);
  CrossProduct(c.Direction, up, c.Right);
  NormalizeVector(c.Right);
  CrossProduct(c.Direction, c.Right, c.Down);
  NormalizeVector(c.Down);
  return c;
}

inline T3DVector LightOf(const TView& view) {
  const T3DVector& p = view.LightPosition;
  const T3DVector& t = view.LightTarget;
  T3DVector toLight;
  MakeVector(toLight, p.x - t.x, p.y - t.y, p.z - t.z);
  NormalizeVector(toLight);
  return toLight;
}

// A vertex on the screen, with what its element draws with.
struct TCorner {
  int64_t X = 0, Y = 0, Depth = 0;
  int64_t Intensity = 0;  // 16.16, interpolated light only
  int64_t U = 0, V = 0;   // texel column and row, textured faces only
};

struct TDrawing {
  const T3DScene& Scene;
  const TView& View;
  TCamera Camera;
  T3DVector Light;
  TPicture& Picture;

  TCorner Project(int32_t vertexIndex) const {
    const T3DVector& w = Entry(Scene.Vertices, vertexIndex);
    T3DVector offset;
    MakeVector(offset, w.x - Camera.Position.x, w.y - Camera.Position.y, w.z - Camera.Position.z);
    const double sx = DotProduct(offset, Camera.Right);
    const double sy = DotProduct(offset, Camera.Down);
    const double sz = DotProduct(offset, Camera.Direction);
    const double d = sz == 0 ? 0.001 : sz;
    TCorner c;
    c.X = Truncate(View.PixelPerUnit * View.FocalDistance * sx / d + 0.5, PlaneBound) + View.Width / 2;
    c.Y = Truncate(View.PixelPerUnit * View.FocalDistance * sy / d + 0.5, PlaneBound) + View.Height / 2;
    c.Depth = Truncate(View.PixelPerUnit * sz * 65536, DepthBound);
    return c;
  }

  int64_t Intensity(const T3DVector& normal) const {
    const double dot = DotProduct(normal, Light);
    if (dot < 0) return View.Ambient;
    return Truncate(View.Diffuse * dot, PlaneBound) + View.Ambient;
  }

  bool Inside(int64_t x, int64_t y) const { return x >= 0 && x < View.Width && y >= 0 && y < View.Height; }

  // The z-buffer test of a pixel inside the buffer: a nearer depth is kept.
  bool Nearer(int64_t x, int64_t y, int64_t depth) {
    int64_t& held = Picture.Depths[y * View.Width + x];
    if (depth >= held) return false;
    held = depth;
    return true;
  }

  void Put(int64_t x, int64_t y, int r, int g, int b) {
    uint8_t* p = Picture.Frame.ScanLine(static_cast<int>(y)) + 3 * x;
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
  }
};

// The screen box of some corners and the first corner on its top line.
struct TBox {
  int64_t Left = INT64_MAX, Right = INT64_MIN, Top = INT64_MAX, Bottom = INT64_MIN;
  size_t TopCorner = 0;

  explicit TBox(const std::vector<TCorner>& corners) {
    for (size_t k = 0; k < corners.size(); ++k) {
      if (corners[k].Y < Top) Top = corners[k].Y, TopCorner = k;
      Bottom = std::max(Bottom, corners[k].Y);
      Left = std::min(Left, corners[k].X);
      Right = std::max(Right, corners[k].X);
    }
  }
  // No corners at all is outside too.
  bool Misses(const TView& view) const {
    return Left >= view.Width || Right < 0 || Top >= view.Height || Bottom < 0;
  }
};

inline std::vector<TCorner> Corners(const TDrawing& d, const TElement& element) {
  std::vector<TCorner> corners;
  for (int32_t k = 0; k < element.VertexCount; ++k) corners.push_back(d.Project(element.VertexIndex(k)));
  return corners;
}

// ---- outlines ----

// The platform's one-pixel line from A to B: a pixel for each step along
// the longer axis, the other coordinate the nearest to the exact line with
// halves going away from A. A is drawn and B is not, so a closed outline
// sets each of its pixels once.
inline void Outline(TDrawing& d, const TCorner& a, const TCorner& b) {
  const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
  const int64_t across = alongX ? std::llabs(dy) : std::llabs(dx);
  const int64_t xDir = dx < 0 ? -1 : 1, yDir = dy < 0 ? -1 : 1;
  const auto [first, last] = alongX ? StepsInside(a.X, xDir, steps, d.View.Width)
                                    : StepsInside(a.Y, yDir, steps, d.View.Height);
  __extension__ typedef __int128 Wide;  // 2 i × across passes 64 bits for far vertices
  for (int64_t i = first; i < last; ++i) {
    const int64_t off = static_cast<int64_t>((Wide(2) * i * across + steps) / (Wide(2) * steps));
    const int64_t x = a.X + xDir * (alongX ? i : off);
    const int64_t y = a.Y + yDir * (alongX ? off : i);
    if (d.Inside(x, y)) d.Put(x, y, ColorR(d.View.WireColor), ColorG(d.View.WireColor), ColorB(d.View.WireColor));
  }
}

inline void DrawOutline(TDrawing& d, const TElement& element) {
  const std::vector<TCorner> corners = Corners(d, element);
  if (TBox(corners).Misses(d.View)) return;
  for (size_t k = 0; k < corners.size(); ++k) Outline(d, corners[k], corners[(k + 1) % corners.size()]);
}

// ---- faces ----

// An edge of a face outline from corner a down to corner b. Its 16.16 x, u
// and v, its depth and its intensity move by their steps on each scan line.
struct TEdge {
  int64_t EndY;
  int64_t X, XStep, U, UStep, V, VStep, Depth, DepthStep, Intensity, IntensityStep;

  TEdge(const TCorner& a, const TCorner& b) : EndY(b.Y) {
    const int64_t height = b.Y - a.Y;
    X = a.X * One, XStep = (b.X - a.X) * One / height;
    U = a.U * One, UStep = (b.U - a.U) * One / height;
    V = a.V * One, VStep = (b.V - a.V) * One / height;
    Depth = a.Depth, DepthStep = (b.Depth - a.Depth) / height;
    Intensity = a.Intensity, IntensityStep = (b.Intensity - a.Intensity) / height;
  }
};

// One side of a face: the edges met walking from the top corner in one
// direction until the bottom line, those that change y.
inline std::vector<TEdge> Side(const std::vector<TCorner>& corners, size_t top, int64_t bottom, int dir) {
  std::vector<TEdge> edges;
  const int n = static_cast<int>(corners.size());
  int at = static_cast<int>(top), from = at;
  while (corners[at].Y < bottom) {
    at += dir;
    if (at < 0) at = n - 1;
    if (at == n) at = 0;
    if (corners[from].Y != corners[at].Y) edges.emplace_back(corners[from], corners[at]);
    from = at;
  }
  return edges;
}

// Where the scan lines stand on one side: its current edge, and the line on
// which that edge became current, from which it has moved one step a line.
struct TWalk {
  const std::vector<TEdge>* Edges;
  size_t Index;
  int64_t Since;

  const TEdge& Edge() const { return (*Edges)[Index]; }
  // On the line where the current edge ends the next one takes over. A side
  // of an outline that is not monotone in y can run out of edges; its last
  // edge then serves to the bottom.
  void EnterLine(int64_t y) {
    if (Edge().EndY == y && Index + 1 < Edges->size()) ++Index, Since = y;
  }
  // Lines above the buffer draw nothing and only change edges; the walk over
  // them goes from one edge end to the next instead of line by line, since
  // a face near the camera plane reaches billions of lines up.
  void PassLinesAbove(int64_t y, int64_t firstVisible) {
    while (Index + 1 < Edges->size() && Edge().EndY >= y && Edge().EndY < firstVisible) {
      y = Edge().EndY;
      ++Index, Since = y;
      ++y;
    }
  }
  int64_t Lines(int64_t y) const { return y - Since; }
  int64_t X(int64_t y) const { return Edge().X + Edge().XStep * Lines(y); }
  int64_t U(int64_t y) const { return Edge().U + Edge().UStep * Lines(y); }
  int64_t V(int64_t y) const { return Edge().V + Edge().VStep * Lines(y); }
  int64_t Depth(int64_t y) const { return Edge().Depth + Edge().DepthStep * Lines(y); }
  int64_t Intensity(int64_t y) const { return Edge().Intensity + Edge().IntensityStep * Lines(y); }
};

// What a face draws with, the same on all its pixels.
struct TFace {
  const TMaterial& Material;
  const TMmapK* Texture;
  bool Interpolated;
  int64_t FlatIntensity;
};

// Pixels xl to xr - 1 of line y, between the left and the right walk.
inline void Span(TDrawing& d, const TFace& face, const TWalk& left, const TWalk& right, int64_t y, int64_t xl,
                 int64_t xr) {
  const int64_t w = xr - xl;
  if (w == 0) return;
  const int64_t depthStep = (right.Depth(y) - left.Depth(y)) / w;
  const int64_t uStep = (right.U(y) - left.U(y)) / w, vStep = (right.V(y) - left.V(y)) / w;
  const int64_t intensityStep = (right.Intensity(y) - left.Intensity(y)) / w;
  for (int64_t x = std::max<int64_t>(xl, 0); x < std::min<int64_t>(xr, d.View.Width); ++x) {
    const int64_t k = x - xl;  // pixels from the span's start
    if (!d.Nearer(x, y, left.Depth(y) + depthStep * k)) continue;
    int32_t r = face.Material.Kd.R, g = face.Material.Kd.G, b = face.Material.Kd.B;
    if (face.Texture) {
      // Half a texel on, so that a texel is met across its middle.
      const uint32_t row = TexelIndex(left.V(y) + Half + vStep * k, face.Texture->Height);
      const uint32_t column = TexelIndex(left.U(y) + Half + uStep * k, face.Texture->Width);
      const uint8_t* texel = face.Texture->Bitmap->ScanLine(static_cast<int>(row)) + 3 * column;
      b = texel[0], g = texel[1], r = texel[2];
    }
    const int64_t intensity = face.Interpolated ? left.Intensity(y) + intensityStep * k : face.FlatIntensity;
    d.Put(x, y, Lit(r, intensity), Lit(g, intensity), Lit(b, intensity));
  }
}

inline void DrawFace(TDrawing& d, const TElement& element) {
  std::vector<TCorner> corners = Corners(d, element);
  const TBox box(corners);
  if (box.Misses(d.View)) return;
  const TMaterial& material = MaterialOf(d.Scene, element);
  const TFace face{material, TextureOf(material), d.View.Interpolated,
                   d.Intensity(element.Normal)};
  for (size_t k = 0; k < corners.size(); ++k) {
    if (face.Interpolated) corners[k].Intensity = d.Intensity(Entry(d.Scene.Normals, element.NormalIndex(k)));
    if (face.Texture) {
      const T3DVector& uv = Entry(d.Scene.TexCoords, element.TexCoordIndex(k));
      corners[k].U = Truncate((face.Texture->Width - 1) * uv.x, PlaneBound);
      corners[k].V = Truncate((face.Texture->Height - 1) * uv.y, PlaneBound);
    }
  }
  const std::vector<TEdge> backward = Side(corners, box.TopCorner, box.Bottom, -1);
  const std::vector<TEdge> forward = Side(corners, box.TopCorner, box.Bottom, +1);
  TWalk left{&backward, 0, box.Top}, right{&forward, 0, box.Top};
  if (box.Top < 0) {
    left.PassLinesAbove(box.Top, 0);
    right.PassLinesAbove(box.Top, 0);
  }
  // The bottom line is not drawn, nor anything below the buffer.
  for (int64_t y = std::max<int64_t>(box.Top, 0); y < std::min<int64_t>(box.Bottom, d.View.Height); ++y) {
    left.EnterLine(y);
    right.EnterLine(y);
    int64_t xl = NearestWhole(left.X(y)), xr = NearestWhole(right.X(y));
    // Sides found the wrong way round trade places for the rest of the face.
    if (xl > xr) {
      std::swap(xl, xr);
      std::swap(left, right);
    }
    Span(d, face, left, right, y, xl, xr);
  }
}

// ---- polylines ----

struct TPen {
  TDrawing& Drawing;
  int R, G, B;

  void Try(int64_t x, int64_t y, int64_t depth) const {
    if (Drawing.Inside(x, y) && Drawing.Nearer(x, y, depth)) Drawing.Put(x, y, R, G, B);
  }
};

// A segment through the z-buffer, both ends drawn. It steps one row or one
// column at a time along its longer axis, from its upper or left end.
inline void Segment(const TPen& pen, TCorner a, TCorner b) {
  const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
  if (dx == 0 && dy == 0) return pen.Try(a.X, a.Y, a.Depth);
  const TView& view = pen.Drawing.View;
  if (std::llabs(dx) <= std::llabs(dy)) {
    if (dy < 0) std::swap(a, b);
    const int64_t rows = b.Y - a.Y;
    const int64_t xStep = (b.X - a.X) * One / rows, depthStep = (b.Depth - a.Depth) / rows;
    const auto [first, last] = StepsInside(a.Y, 1, rows + 1, view.Height);
    for (int64_t i = first; i < last; ++i) {
      // A negative position stays negative, no column of the buffer.
      pen.Try((a.X * One + xStep * i + Half) >> 16, a.Y + i, a.Depth + depthStep * i);
    }
  } else {
    if (dx < 0) std::swap(a, b);
    const int64_t columns = b.X - a.X;
    const int64_t yStep = (b.Y - a.Y) * One / columns, depthStep = (b.Depth - a.Depth) / columns;
    // The row moves only once a whole unit has gathered, with no half unit
    // to start with.
    const int64_t gathered = std::llabs(yStep), direction = yStep > 0 ? 1 : -1;
    const auto [first, last] = StepsInside(a.X, 1, columns + 1, view.Width);
    for (int64_t i = first; i < last; ++i)
      pen.Try(a.X + i, a.Y + direction * (gathered * i / One), a.Depth + depthStep * i);
  }
}

inline void DrawPolyline(TDrawing& d, const TElement& element) {
  if (element.VertexCount < 2) return;
  const TMaterial& material = MaterialOf(d.Scene, element);
  const TPen pen{d, material.Kd.R, material.Kd.G, material.Kd.B};
  const std::vector<TCorner> corners = Corners(d, element);
  for (size_t k = 1; k < corners.size(); ++k)
    if (!TBox({corners[k - 1], corners[k]}).Misses(d.View)) Segment(pen, corners[k - 1], corners[k]);
}

}  // namespace rules

// The frame of the scene in the view: the background, then outlines of
// every element in wired mode, or in solid mode the faces and after them
// the polylines through one z-buffer.
inline TPicture Render(const T3DScene& scene, const TView& view) {
  TPicture picture;
  picture.Frame.SetSize(view.Width, view.Height);
  picture.Frame.Fill(view.BackColor);
  if (scene.ElementCount <= 0) return picture;
  rules::TDrawing d{scene, view, rules::CameraOf(view), rules::LightOf(view), picture};
  const auto elements = [&](auto draw) {
    for (int32_t i = 0; i < scene.ElementCount; ++i) draw(*scene.Elements[i]);
  };
  if (view.Wired) {
    elements([&](const TElement& e) { rules::DrawOutline(d, e); });
  } else if (view.Solid) {
    picture.Depths.assign(static_cast<size_t>(view.Width) * view.Height, rules::FarthestDepth);
    elements([&](const TElement& e) {
      if (e.Kind == ekFace) rules::DrawFace(d, e);
    });
    elements([&](const TElement& e) {
      if (e.Kind == ekLine) rules::DrawPolyline(d, e);
    });
  }
  return picture;
}

}  // namespace reference
