// The rasterizer against its plain reference on random scenes: frame buffer
// and z-buffer must agree bit for bit. The scenes mix textured and plain
// faces of power-of-two and other sizes, flat and interpolated light,
// faces far past the edges and behind the camera, intensities outside the
// usual range, overlapping faces at equal depths, and polylines; each drawn
// on one thread and in bands on several.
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

// How often a random scene is drawn wired, and how often an element is a
// polyline.
struct Mix {
  double wired = 0.15;
  double lines = 0.15;
};

class RandomScene {
public:
  explicit RandomScene(uint32_t seed, Mix mix = {}) : random_(seed), mix_(mix) {}

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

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
    r.RenderMode = Chance(1 - mix_.wired) ? rmSolid : rmWired;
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
    const bool line = Chance(mix_.lines);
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
      e.SetNormalIndex(k, s.NormalCount - 1);
      const double range = Chance(0.1) ? 300 : 2;
      s.AddTexCoord(Vec(Uniform(-range, range), Uniform(-range, range), 0));
      e.SetTexCoordIndex(k, s.TexCoordCount - 1);
    }
    e.HasNormals = e.HasTexCoords = true;
    e.ComputeNormal();
  }

  std::mt19937 random_;
  Mix mix_;
};

// The renderer's view, as the reference takes it.
reference::TView ViewOf(const TRenderer& s) {
  reference::TView v;
  v.CameraPosition = s.CamPosition, v.CameraTarget = s.CamTarget;
  v.LightPosition = s.LightPosition, v.LightTarget = s.LightTarget;
  v.Ambient = s.AmbientFixed, v.Diffuse = s.DiffuseFixed;
  v.Interpolated = s.DiffuseModel == dmInterpolated;
  v.Wired = s.RenderMode == rmWired, v.Solid = s.RenderMode == rmSolid;
  v.BackColor = s.BackColor, v.WireColor = s.WireColor;
  v.PixelPerUnit = s.PixelPerUnit, v.FocalDistance = s.FocalDistance;
  v.Width = s.ViewWidth, v.Height = s.ViewHeight;
  return v;
}

struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<int64_t> depths;
};

Frame Capture(const TBitmap24& f, const std::vector<int64_t>& depths) {
  Frame frame;
  for (int y = 0; y < f.Height(); ++y)
    frame.pixels.insert(frame.pixels.end(), f.ScanLine(y), f.ScanLine(y) + 3 * f.Width());
  frame.depths = depths;
  return frame;
}

// The renderer's frame; its z-buffer counts only where a solid frame drew.
Frame Capture(const T3DScene& s, const TRenderer& r) {
  static const std::vector<int64_t> none;
  return Capture(r.FrameBuffer, r.RenderMode == rmSolid && s.ElementCount > 0 ? r.ZBuffer : none);
}

Frame ReferenceFrame(const T3DScene& s, const TRenderer& r) {
  const reference::TPicture picture = reference::Render(s, ViewOf(r));
  return Capture(picture.Frame, picture.Depths);
}

// Renders the scene with both span loops, eight pixels at a time where the
// processor can and one at a time, on one thread and in bands on several,
// and compares each frame with the reference's.
testing::AssertionResult MatchesReference(RenderScene& rs) {
  const Frame plain = ReferenceFrame(rs.Scene(), rs.Renderer());
  for (bool wide : {true, false})
    for (int32_t threads : {1, 2, 3, 8}) {
      rs.Renderer().SetWideSpans(wide);
      rs.Renderer().SetThreads(threads);
      rs.Render();
      const Frame fast = Capture(rs.Scene(), rs.Renderer());
      const char* loop = wide ? " wide, " : " narrow, ";
      if (fast.pixels != plain.pixels) return testing::AssertionFailure() << "pixels differ" << loop << threads;
      if (fast.depths != plain.depths) return testing::AssertionFailure() << "depths differ" << loop << threads;
    }
  return testing::AssertionSuccess();
}

// Random scenes of the given mix, each checked against the reference; the
// number of them that show something.
int DrawnRandomScenes(uint32_t seeds, Mix mix) {
  int drawn = 0;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    RandomScene random(seed, mix);
    const int width = seed % 7 == 0 ? random.Int(1, 40) : random.Int(200, 420);
    const int height = seed % 7 == 0 ? random.Int(1, 40) : random.Int(150, 320);
    RenderScene rs(width, height);
    random.Build(rs);
    EXPECT_TRUE(MatchesReference(rs)) << "seed " << seed;
    if (testing::Test::HasFailure()) return drawn;
    if (!rs.Drawn().empty()) ++drawn;
  }
  return drawn;
}

TEST(RasterizerDifferential, RandomScenesMatchTheReferenceBitForBit) {
  // The scenes are meant to show something: most of them must.
  EXPECT_GT(DrawnRandomScenes(400, {}), 300);
}

// Half the scenes wired, most elements polylines.
TEST(RasterizerDifferential, RandomOutlinesAndPolylinesMatchTheReference) {
  EXPECT_GT(DrawnRandomScenes(200, {0.5, 0.6}), 150);
}

// A texture holding every channel value.
std::unique_ptr<TBitmap24> EveryChannelTexture() {
  auto bitmap = std::make_unique<TBitmap24>(16, 16);
  for (int k = 0; k < 256; ++k) bitmap->SetPixel(k % 16, k / 16, MakeColor(k, 255 - k, (k * 7) & 0xFF));
  return bitmap;
}

// A square over most of a 64 × 48 buffer, textured with every channel value
// or in a plain colour.
TElement& ShadingSquare(RenderScene& rs, bool textured) {
  const int material = textured ? rs.AddTexturedMaterial(EveryChannelTexture()) : rs.AddMaterial(255, 128, 1);
  TElement& face = rs.AddFace({{2, 2}, {61, 2}, {61, 45}, {2, 45}}, material);
  rs.SetTexCoords(face, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return face;
}

// Every intensity where shading changes form: the whole part of an
// intensity from 0 to 255, the hold at 255, the product passing 2^32 and
// negative intensities, on a texture holding every channel value and on a
// plain colour, flat and interpolated, with either span loop.
TEST(RasterizerDifferential, IntensitiesAtEveryShadingLimitMatchTheReference) {
  const int32_t intensities[] = {0,       1,        65535,    65536,    65537,          65793,    65794,
                                 131072,  196607,   16777215, 16777216, 2147483647,     -1,       -65536,
                                 1 << 20, (1 << 24) - 65536, 300000, static_cast<int32_t>(0x80000000)};
  for (int32_t intensity : intensities)
    for (uint8_t model : {dmFlat, dmInterpolated})
      for (bool textured : {true, false}) {
        RenderScene rs(64, 48);
        TRenderer& r = rs.Renderer();
        ShadingSquare(rs, textured);
        r.DiffuseModel = model;
        r.AmbientFixed = intensity;  // the whole intensity: no diffuse light
        r.DiffuseFixed = 0;
        ASSERT_TRUE(MatchesReference(rs)) << "intensity " << intensity << (model == dmFlat ? " flat" : " smooth")
                                          << (textured ? " textured" : " plain");
      }
}

// Spans whose interpolated intensity crosses a shading limit part way: zero,
// the hold at 255, the wide loop's 2^24 and the product's 2^32.
TEST(RasterizerDifferential, InterpolatedSpansAcrossTheShadingLimitsMatchTheReference) {
  struct Case {
    const char* what;
    int64_t corners[4];  // intensity at each corner of the square
  };
  const Case cases[] = {
      {"zero", {-131072, -70000, 0, 40000}},
      {"the hold at 255", {65000, 65793, 65794, 70000}},
      {"2^24", {16776000, 16777215, 16777216, 16778000}},
      {"2^32", {4294900000, 4294967295, 4294967296, 4295000000}},
      {"all of them", {-131072, 0, 16777216, 8589934592}},
  };
  for (const Case& c : cases)
    for (bool textured : {true, false}) {
      RenderScene rs(64, 48);
      T3DScene& s = rs.Scene();
      TElement& face = ShadingSquare(rs, textured);
      // Under the light along +z, a normal (0, 0, z) lights its corner
      // with 65536 z less the negative ambient level.
      rs.Renderer().AmbientFixed = -131072;
      rs.Renderer().DiffuseFixed = 65536;
      face.HasNormals = true;
      for (int k = 0; k < 4; ++k) {
        s.AddNormal(Vec(0, 0, static_cast<double>(c.corners[k] + 131072) / 65536));
        face.SetNormalIndex(k, s.NormalCount - 1);
      }
      rs.Renderer().DiffuseModel = dmInterpolated;
      ASSERT_TRUE(MatchesReference(rs)) << c.what << (textured ? " textured" : " plain");
    }
}

// Elements where the drawing rules have their edges, each case drawn solid
// and wired, flat and interpolated, untextured and on textures of a
// power-of-two size and of another.
struct ChosenScene {
  const char* what;
  void (*build)(RenderScene& rs, int material);
};

void FarPastEveryEdge(RenderScene& rs, int m) {
  const int far = 100000;
  rs.AddFace({{-far, 100}, {200, -far}, {300, 200}}, m);
  rs.AddFace({{far, 10}, {far, 250}, {390, 290}}, m);
  rs.AddFace({{-far, -far}, {far, -far + 5}, {far, far}, {-far, far - 3}}, m, 320);  // behind all the others
  rs.AddFace({{-far, 310}, {far, 320}, {0, far}}, m);                               // below the buffer
  rs.AddLine({{-far, 140}, {far, 160}, {201, far}, {199, -far}, {-far, -far}}, m);
}

void AcrossTheCameraPlane(RenderScene& rs, int m) {
  T3DVector onPlane, nearPlane, behind;
  MakeVector(onPlane, 2, -1, 300);           // camera-space depth 0, divided by 0.001
  MakeVector(nearPlane, -3, 2, 300 - 1e-9);  // projects past the bound at which positions are held
  MakeVector(behind, 1, 1, 350);             // mirrored through the centre
  rs.AddElement(ekFace, {rs.Point(100, 80), rs.Point(300, 90), onPlane}, m);
  rs.AddElement(ekFace, {rs.Point(120, 200), nearPlane, rs.Point(280, 250)}, m);
  rs.AddElement(ekFace, {rs.Point(50, 50), behind, rs.Point(350, 120), rs.Point(200, 280)}, m);
  rs.AddElement(ekLine, {rs.Point(10, 10), onPlane, nearPlane, behind, rs.Point(390, 290)}, m);
}

void OnAndJustPastTheBorders(RenderScene& rs, int m) {
  const int w = 400, h = 300;
  rs.AddFace({{w, 10}, {w + 20, 10}, {w + 20, 30}}, m);          // first column past the right
  rs.AddFace({{w - 1, 40}, {w + 20, 40}, {w + 20, 60}}, m);      // reaches the last column
  rs.AddFace({{-20, 10}, {-1, 10}, {-1, 30}}, m);                // ends one column left of the buffer
  rs.AddFace({{-20, 40}, {0, 40}, {1, 60}}, m);                  // ends on the first column
  rs.AddFace({{100, -30}, {140, -30}, {120, 0}}, m);             // bottom line on the first row
  rs.AddFace({{100, h - 1}, {140, h - 1}, {120, h + 30}}, m);    // top line on the last row
  rs.AddLine({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}}, m);
  rs.AddLine({{-1, -5}, {-1, h + 5}}, m);
  rs.AddLine({{w, -5}, {w, h + 5}}, m);
  rs.AddLine({{-5, h}, {w + 5, h}}, m);
  rs.AddLine({{-5, -1}, {w + 5, -1}}, m);
}

void SegmentsInEveryDirection(RenderScene& rs, int m) {
  for (int k = 0; k < 32; ++k) {
    const double angle = 2 * std::numbers::pi * k / 32;
    const double length = 20 + 7 * k;
    const Pixel end{200 + static_cast<int>(length * std::cos(angle)), 150 + static_cast<int>(length * std::sin(angle))};
    rs.AddLine({{200, 150}, end}, m, 300 + k);
  }
  rs.AddLine({{10, 10}, {40, 40}, {10, 70}, {10, 70}, {40, 100}}, m);  // diagonals and a repeated point
  rs.AddLine({{5, 5}}, m);
  rs.AddLine({{60, 250}, {60, 250}}, m);  // a single pixel
  rs.AddFace({{300, 20}, {360, 50}, {330, 90}}, m, 299);
  rs.AddFace({{20, 200}, {21, 260}, {22, 200}}, m);  // one or two pixels wide
}

void OverlapsAtEqualDepth(RenderScene& rs, int m) {
  rs.AddFace({{50, 50}, {250, 60}, {150, 250}}, m);
  rs.AddFace({{50, 50}, {250, 60}, {150, 250}}, 0);
  rs.AddLine({{40, 100}, {260, 110}}, m);  // on the faces
  rs.AddLine({{40, 100}, {260, 110}}, 0);  // on the first line
}

// Texture coordinates past both ends and vertex normals turning toward and
// away from the light, on every element; face normals from the vertices.
void Dress(RenderScene& rs) {
  T3DScene& s = rs.Scene();
  for (int32_t i = 0; i < s.ElementCount; ++i) {
    TElement& e = *s.Elements[i];
    std::vector<std::pair<double, double>> uv;
    e.HasNormals = true;
    for (int k = 0; k < e.VertexCount; ++k) {
      uv.emplace_back(-0.7 + 0.9 * k, 1.3 - 0.6 * k);
      s.AddNormal(Vec(std::sin(i + k), std::cos(2.0 * k), 0.8 - 0.5 * k));
      e.SetNormalIndex(k, s.NormalCount - 1);
    }
    rs.SetTexCoords(e, uv);
    e.ComputeNormal();
  }
}

std::unique_ptr<TBitmap24> Texture(int width, int height) {
  auto bitmap = std::make_unique<TBitmap24>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, MakeColor(x * 13 + y, y * 29 + x, (x ^ y) * 7));
  return bitmap;
}

TEST(RasterizerDifferential, ChosenScenesMatchTheReference) {
  const ChosenScene cases[] = {
      {"far past every edge", FarPastEveryEdge},
      {"across the camera plane", AcrossTheCameraPlane},
      {"on and just past the borders", OnAndJustPastTheBorders},
      {"segments in every direction", SegmentsInEveryDirection},
      {"overlaps at equal depth", OverlapsAtEqualDepth},
  };
  for (const ChosenScene& c : cases)
    for (uint8_t mode : {rmSolid, rmWired})
      for (uint8_t model : {dmFlat, dmInterpolated})
        for (int texture : {0, 16, 37}) {
          RenderScene rs;
          TRenderer& r = rs.Renderer();
          const int material = texture ? rs.AddTexturedMaterial(Texture(texture, texture == 16 ? 16 : 23))
                                       : rs.AddMaterial(200, 150, 100);
          c.build(rs, material);
          Dress(rs);
          r.RenderMode = mode;
          r.DiffuseModel = model;
          r.WireColor = MakeColor(250, 240, 10);
          ASSERT_TRUE(MatchesReference(rs)) << c.what << (mode == rmSolid ? " solid" : " wired")
                                            << (model == dmFlat ? " flat" : " smooth") << " texture " << texture;
          EXPECT_FALSE(rs.Drawn().empty()) << c.what;
        }
}

}  // namespace
