// The rasterizer against its plain reference on random scenes: frame buffer
// and z-buffer must agree bit for bit. The scenes mix textured and plain
// faces of power-of-two and other sizes, flat and interpolated light,
// faces far past the edges and behind the camera, intensities outside the
// usual range, overlapping faces at equal depths, and polylines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ReferenceRasterizer.h"
#include "RenderFixture.h"

using namespace rendertest;

namespace {

class RandomScene {
public:
  explicit RandomScene(uint32_t seed) : random_(seed) {}

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

  T3DVector Vec(double x, double y, double z) {
    T3DVector v;
    MakeVector(v, x, y, z);
    return v;
  }

  std::unique_ptr<TBitmap24> Texture() {
    static const int sizes[] = {1, 2, 3, 16, 37, 64, 100, 128};
    auto bitmap = std::make_unique<TBitmap24>(sizes[Int(0, 7)], sizes[Int(0, 7)]);
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) bitmap->SetPixel(x, y, static_cast<uint32_t>(random_()) & 0xFFFFFF);
    return bitmap;
  }

  // A world point around the view: mostly on screen, sometimes far past
  // its edges, sometimes behind the camera (which sits at z = 300).
  T3DVector Point(double cx, double cy, double cz, double radius) {
    return Vec(cx + Uniform(-radius, radius), cy + Uniform(-radius, radius), cz + Uniform(-radius, radius) / 4);
  }

  void Build(RenderScene& rs) {
    TRenderer& r = rs.Renderer();
    const int materials = Int(1, 4);
    for (int m = 0; m < materials; ++m) {
      if (Chance(0.6))
        rs.AddTexturedMaterial(Texture());
      else
        rs.AddMaterial(Int(0, 255), Int(0, 255), Int(0, 255));
    }
    const int elements = Int(1, 40);
    for (int i = 0; i < elements; ++i) AddElement(rs, materials);
    r.DiffuseModel = Chance(0.5) ? dmInterpolated : dmFlat;
    r.RenderMode = Chance(0.85) ? rmSolid : rmWired;
    r.AmbientFixed = Chance(0.1) ? static_cast<int32_t>(random_()) : Int(0, 65536);
    r.DiffuseFixed = Chance(0.1) ? static_cast<int32_t>(random_()) : Int(0, 65536);
    const T3DVector light = Vec(Uniform(-500, 500), Uniform(-500, 500), Uniform(-500, 500));
    r.SetLight(&light, nullptr);
  }

private:
  void AddElement(RenderScene& rs, int materials) {
    T3DScene& s = rs.Scene();
    const double reach = Chance(0.1) ? 400 : Chance(0.2) ? 20 : 4;
    const double cx = Uniform(-6, 6), cy = Uniform(-5, 5);
    const double cz = Chance(0.05) ? Uniform(250, 320) : Uniform(-40, 40);
    const bool line = Chance(0.15);
    const int n = line ? Int(1, 6) : Int(3, Chance(0.1) ? 30 : 6);
    std::vector<T3DVector> points;
    if (!line && Chance(0.7)) {
      // A convex outline: points on a circle in angle order.
      std::vector<double> angles;
      for (int k = 0; k < n; ++k) angles.push_back(Uniform(0, 2 * std::numbers::pi));
      std::sort(angles.begin(), angles.end());
      const double z = cz + (Chance(0.3) ? 0 : Uniform(-2, 2));
      for (double a : angles)
        points.push_back(Vec(cx + reach * std::cos(a), cy + reach * std::sin(a), z + Uniform(-1, 1) * reach / 10));
    } else {
      for (int k = 0; k < n; ++k) points.push_back(Point(cx, cy, cz, reach));
    }
    TElement& e = rs.AddElement(line ? ekLine : ekFace, points, Int(1, materials));
    for (int k = 0; k < n; ++k) {
      const double scale = Chance(0.05) ? 1e6 : 1;
      s.AddNormal(Vec(Uniform(-1, 1) * scale, Uniform(-1, 1) * scale, Uniform(-1, 1) * scale));
      e.NormalIndexes[k] = s.NormalCount - 1;
      const double range = Chance(0.1) ? 300 : 2;
      s.AddTexCoord(Vec(Uniform(-range, range), Uniform(-range, range), 0));
      e.TexCoordIndexes[k] = s.TexCoordCount - 1;
    }
    e.HasNormals = e.HasTexCoords = true;
    e.ComputeNormal();
  }

  std::mt19937 random_;
};

struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<int64_t> depths;
};

Frame Capture(const TRenderer& r) {
  const TBitmap24& f = r.FrameBuffer;
  Frame frame;
  for (int y = 0; y < f.Height(); ++y)
    frame.pixels.insert(frame.pixels.end(), f.ScanLine(y), f.ScanLine(y) + 3 * f.Width());
  if (r.RenderMode == rmSolid) frame.depths = r.ZBuffer;
  return frame;
}

TEST(RasterizerDifferential, RandomScenesMatchTheReferenceBitForBit) {
  static reference::TWork work;
  int drawnScenes = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    RandomScene random(seed);
    const int width = seed % 7 == 0 ? random.Int(1, 40) : random.Int(200, 420);
    const int height = seed % 7 == 0 ? random.Int(1, 40) : random.Int(150, 320);
    RenderScene rs(width, height);
    random.Build(rs);
    reference::Render(rs.Scene(), rs.Renderer(), work);
    const Frame plain = Capture(rs.Renderer());
    // Both span loops: eight pixels at a time where the processor can, and
    // one at a time.
    for (bool wide : {true, false}) {
      rs.Renderer().SetWideSpans(wide);
      rs.Render();
      const Frame fast = Capture(rs.Renderer());
      ASSERT_TRUE(fast.pixels == plain.pixels) << "seed " << seed << (wide ? " wide" : " narrow");
      ASSERT_TRUE(fast.depths == plain.depths) << "seed " << seed << (wide ? " wide" : " narrow");
    }
    if (!rs.Drawn().empty()) ++drawnScenes;
  }
  // The scenes are meant to show something: most of them must.
  EXPECT_GT(drawnScenes, 300);
}

// Every intensity where shading changes form: the whole part of an
// intensity from 0 to 255, the hold at 255, the product passing 2^32 and
// negative intensities, on a texture holding every channel value and on a
// plain colour, flat and interpolated, with either span loop.
TEST(RasterizerDifferential, IntensitiesAtEveryShadingLimitMatchTheReference) {
  static reference::TWork work;
  const int32_t intensities[] = {0,       1,        65535,    65536,    65537,          65793,    65794,
                                 131072,  196607,   16777215, 16777216, 2147483647,     -1,       -65536,
                                 1 << 20, (1 << 24) - 65536, 300000, static_cast<int32_t>(0x80000000)};
  for (int32_t intensity : intensities)
    for (uint8_t model : {dmFlat, dmInterpolated})
      for (bool textured : {true, false}) {
        RenderScene rs(64, 48);
        T3DScene& s = rs.Scene();
        TRenderer& r = rs.Renderer();
        auto bitmap = std::make_unique<TBitmap24>(16, 16);
        for (int k = 0; k < 256; ++k) bitmap->SetPixel(k % 16, k / 16, MakeColor(k, 255 - k, (k * 7) & 0xFF));
        const int material = textured ? rs.AddTexturedMaterial(std::move(bitmap)) : rs.AddMaterial(255, 128, 1);
        TElement& face = rs.AddFace({{2, 2}, {61, 2}, {61, 45}, {2, 45}}, material);
        rs.SetTexCoords(face, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        r.DiffuseModel = model;
        r.AmbientFixed = intensity;  // the whole intensity: no diffuse light
        r.DiffuseFixed = 0;
        reference::Render(s, r, work);
        const Frame plain = Capture(r);
        for (bool wide : {true, false}) {
          r.SetWideSpans(wide);
          rs.Render();
          const Frame fast = Capture(r);
          const std::string where = "intensity " + std::to_string(intensity) + (model == dmFlat ? " flat" : " smooth") +
                                    (textured ? " textured" : " plain") + (wide ? " wide" : " narrow");
          ASSERT_TRUE(fast.pixels == plain.pixels) << where;
          ASSERT_TRUE(fast.depths == plain.depths) << where;
        }
      }
}

}  // namespace
