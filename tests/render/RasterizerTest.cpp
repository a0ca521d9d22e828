// The rasterizer, pixel by pixel: spans and their ends, lighting, texture
// sampling and wrap, z-buffer order, polylines, outlines, and faces that
// reach far outside the buffer or behind the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "RenderFixture.h"

using namespace rendertest;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet Rect(int x0, int y0, int x1, int y1) {  // x0..x1-1, y0..y1-1
  PixelSet s;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s.insert({x, y});
  return s;
}

PixelSet Drawn(RenderScene& rs) {
  const auto drawn = rs.Drawn();
  return PixelSet(drawn.begin(), drawn.end());
}

void SetLevels(TRenderer& r, double ambient, double diffuse) {
  r.SetAmbientLevel(ambient);
  r.SetDiffuseLevel(diffuse);
}

TEST(Rasterizer, SquareFillsItsColumnsAndRowsWithoutTheRightColumnAndBottomRow) {
  RenderScene rs;
  rs.AddFace({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, rs.AddMaterial(200, 100, 50));
  rs.Render();
  EXPECT_EQ(Drawn(rs), Rect(10, 10, 20, 20));
  EXPECT_EQ(rs.Depth(10, 10), 786432000);
  EXPECT_EQ(rs.Depth(19, 19), 786432000);
  EXPECT_EQ(rs.Depth(20, 20), TRenderer::ZBufferClear);
}

TEST(Rasterizer, SameSquareInEitherWindingAndAnyStartingCorner) {
  const std::vector<std::vector<Pixel>> windings = {{{20, 10}, {20, 20}, {10, 20}, {10, 10}},
                                                    {{10, 20}, {20, 20}, {20, 10}, {10, 10}},
                                                    {{20, 20}, {10, 20}, {10, 10}, {20, 10}}};
  for (const auto& corners : windings) {
    RenderScene rs;
    rs.AddFace(corners, rs.AddMaterial(255, 255, 255));
    rs.Render();
    EXPECT_EQ(Drawn(rs), Rect(10, 10, 20, 20));
  }
}

struct LightCase {
  const char* what;
  double ambient, diffuse;
  T3DVector normal;
  Bgr expected;
};

TEST(Rasterizer, FlatLighting) {
  auto n = [](double x, double y, double z) {
    T3DVector v;
    MakeVector(v, x, y, z);
    return v;
  };
  const double c60 = 0.5, s60 = std::sqrt(3) / 2;
  const LightCase cases[] = {
      {"facing the light, full levels", 1.0, 1.0, n(0, 0, 1), {100, 200, 255}},
      {"ambient only, products truncated", 0.2, 0.0, n(0, 0, 1), {9, 19, 39}},
      {"turned away: ambient only", 0.2, 1.0, n(0, 0, -1), {9, 19, 39}},
      {"zero normal: ambient only", 0.2, 1.0, n(0, 0, 0), {9, 19, 39}},
      {"at sixty degrees", 0.0, 1.0, n(s60, 0, c60), {25, 50, 100}},
  };
  for (const LightCase& c : cases) {
    RenderScene rs;
    SetLevels(rs.Renderer(), c.ambient, c.diffuse);
    rs.AddFace({{10, 10}, {20, 10}, {20, 20}}, rs.AddMaterial(200, 100, 50)).Normal = c.normal;
    rs.Render();
    EXPECT_EQ(rs.ColorAt(15, 12), c.expected) << c.what;
  }
}

TEST(Rasterizer, FaceSeenFromBehindIsDrawnLikeItsFront) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 1.0);
  rs.AddFace({{190, 140}, {210, 140}, {210, 160}, {190, 160}}, rs.AddMaterial(200, 100, 50));
  rs.Render();
  const Bgr front = rs.ColorAt(200, 150);
  T3DVector behind;
  MakeVector(behind, 0, 0, -300);
  rs.Renderer().SetCamera(&behind, nullptr);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(200, 150), front);
  EXPECT_EQ(front, (Bgr{100, 200, 255}));
}

TEST(Rasterizer, InterpolatedIntensityIsSteppedAcrossTheSpan) {
  RenderScene rs;
  T3DScene& s = rs.Scene();
  TRenderer& r = rs.Renderer();
  SetLevels(rs.Renderer(), 0.0, 1.0);
  r.SetDiffuseModel(dmInterpolated);
  TElement& e = rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, rs.AddMaterial(255, 255, 255));
  T3DVector away, toward;
  MakeVector(away, 0, 0, -1);
  MakeVector(toward, 0, 0, 1);
  s.AddNormal(away);
  s.AddNormal(toward);
  e.HasNormals = true;
  const int32_t normals[] = {0, 1, 1, 0};  // dark on the left, lit on the right
  for (int k = 0; k < 4; ++k) e.SetNormalIndex(k, normals[k]);
  rs.Render();
  // The span steps 65536 / 20 = 3276 per pixel: 255 × 3276 × k >> 16.
  EXPECT_EQ(rs.ColorAt(10, 10), (Bgr{0, 0, 0}));
  EXPECT_EQ(rs.ColorAt(20, 10), (Bgr{127, 127, 127}));
  EXPECT_EQ(rs.ColorAt(29, 10), (Bgr{242, 242, 242}));
}

TEST(Rasterizer, InterpolatedEqualsFlatWhenVertexNormalsEqualTheFaceNormal) {
  auto draw = [](uint8_t model) {
    RenderScene rs;
    T3DScene& s = rs.Scene();
    TRenderer& r = rs.Renderer();
    r.SetDiffuseModel(model);
    TElement& e = rs.AddFace({{50, 40}, {180, 60}, {120, 200}}, rs.AddMaterial(180, 90, 45));
    MakeVector(e.Normal, 0.6, 0, 0.8);
    s.AddNormal(e.Normal);
    e.HasNormals = true;  // every vertex uses normal 0
    rs.Render();
    return r.FrameBuffer;
  };
  EXPECT_TRUE(draw(dmFlat) == draw(dmInterpolated));
}

// A texture whose column c is blue c, green 0, red 255 - c (row 0) or
// red c (row 1), drawn at full intensity so texels show unchanged.
std::unique_ptr<TBitmap24> ColumnTexture(int width) {
  auto bitmap = std::make_unique<TBitmap24>(width, 2);
  for (int x = 0; x < width; ++x) {
    bitmap->SetPixel(x, 0, MakeColor(255 - x, 0, x));
    bitmap->SetPixel(x, 1, MakeColor(x, 0, x));
  }
  return bitmap;
}

TEST(Rasterizer, TextureColumnsWrapThrough65536) {
  struct Case {
    double u;
    int column;
  };
  // (63 × u) truncated: 63, 94 (wraps to 30), -15 (through 65536: 49).
  for (const Case c : {Case{1.0, 63}, Case{1.5, 30}, Case{-0.25, 49}, Case{0.0, 0}}) {
    RenderScene rs;
    SetLevels(rs.Renderer(), 1.0, 0.0);
    TElement& e = rs.AddFace({{10, 10}, {40, 10}, {40, 20}, {10, 20}}, rs.AddTexturedMaterial(ColumnTexture(64)));
    rs.SetTexCoords(e, {{c.u, 0}, {c.u, 0}, {c.u, 0}, {c.u, 0}});
    rs.Render();
    EXPECT_EQ(rs.ColorAt(10, 10), (Bgr{c.column, 0, 255 - c.column})) << c.u;
  }
}

TEST(Rasterizer, TextureRowZeroIsVZeroAndColumnsRunWithU) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  TElement& e = rs.AddFace({{10, 10}, {74, 10}, {74, 30}, {10, 30}}, rs.AddTexturedMaterial(ColumnTexture(64)));
  rs.SetTexCoords(e, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  rs.Render();
  EXPECT_EQ(rs.ColorAt(10, 10), (Bgr{0, 0, 255}));    // texel (0, 0)
  EXPECT_EQ(rs.ColorAt(73, 10), (Bgr{62, 0, 193}));   // u near 1, row 0
  EXPECT_EQ(rs.ColorAt(40, 29), (Bgr{30, 0, 30}));    // bottom line samples row 1
}

TEST(Rasterizer, SpanEndsRoundTowardZeroLeftOfTheBuffer) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  // The left edge runs from x = -3 to 1; on lines 15 and 16 it lies between
  // -1 and -0.5 and rounds to column 0, where the span then begins.
  TElement& e = rs.AddFace({{-3, 10}, {61, 10}, {61, 20}, {1, 20}}, rs.AddTexturedMaterial(ColumnTexture(64)));
  rs.SetTexCoords(e, {{0, 0}, {1, 0}, {1, 0}, {0, 0}});
  rs.Render();
  EXPECT_EQ(rs.ColorAt(0, 15), (Bgr{0, 0, 255}));
  EXPECT_EQ(rs.ColorAt(0, 16), (Bgr{0, 0, 255}));
}

TEST(Rasterizer, DepthIsSteppedDownTheEdgesAndAcrossTheSpans) {
  RenderScene rs;
  rs.AddElement(ekFace, {rs.Point(10, 10, 300), rs.Point(30, 10, 310), rs.Point(30, 30, 330), rs.Point(10, 30, 320)},
                rs.AddMaterial(255, 255, 255));
  rs.Render();
  // Line 20: left 786432000 + 10 × 2621440, right 812646400 + 10 × 2621440,
  // and 5 steps of (right - left) / 20 across.
  EXPECT_EQ(rs.Depth(10, 20), 812646400);
  EXPECT_EQ(rs.Depth(15, 20), 819200000);
}

TEST(Rasterizer, ChainsFoundOnTheWrongSideAreExchangedWithTheirPlace) {
  RenderScene rs;
  // The backward walk runs down the right side, and its first edge ends on
  // the line where the sides are first told apart.
  rs.AddFace({{20, 10}, {10, 20}, {20, 30}, {30, 11}}, rs.AddMaterial(255, 255, 255));
  rs.Render();
  EXPECT_EQ(rs.ColorAt(14, 15), rs.Back());
  EXPECT_NE(rs.ColorAt(15, 15), rs.Back());
  EXPECT_NE(rs.ColorAt(27, 15), rs.Back());
  EXPECT_EQ(rs.ColorAt(28, 15), rs.Back());
}

TEST(Rasterizer, OutlineNotMonotoneFollowsItsChainsFromTheFirstTopVertex) {
  RenderScene rs;
  // Two top corners; the walk starts at the first, so the left half of the
  // notch is filled and the right half is not.
  rs.AddFace({{10, 10}, {20, 20}, {30, 10}, {30, 30}, {10, 30}}, rs.AddMaterial(255, 255, 255));
  rs.Render();
  EXPECT_NE(rs.ColorAt(12, 20), rs.Back());
  EXPECT_EQ(rs.ColorAt(28, 20), rs.Back());
  EXPECT_EQ(rs.ColorAt(10, 29), rs.ColorAt(12, 20));
  EXPECT_EQ(rs.ColorAt(11, 29), rs.Back());
}

TEST(Rasterizer, TextureWithoutPixelsIsNotSampled) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  const int m = rs.AddTexturedMaterial(ColumnTexture(64));
  rs.Scene().Materials[m]->Kd.R = 90;
  rs.Scene().Materials[m]->MapKd.Height = 0;  // does not match its bitmap
  rs.AddFace({{10, 10}, {40, 10}, {40, 20}}, m);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(30, 11), (Bgr{0, 0, 90}));
}

TEST(Rasterizer, EqualDepthKeepsTheLowerIndexAndFacesHideLinesOnThem) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  const int red = rs.AddMaterial(255, 0, 0), green = rs.AddMaterial(0, 255, 0), blue = rs.AddMaterial(0, 0, 255);
  rs.AddLine({{5, 15}, {40, 15}}, blue);  // drawn after the faces whatever its index
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, red);
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, green);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(20, 15), (Bgr{0, 0, 255}));  // red face
  EXPECT_EQ(rs.ColorAt(5, 15), (Bgr{255, 0, 0}));   // the line beside the face
  EXPECT_EQ(rs.ColorAt(35, 15), (Bgr{255, 0, 0}));
}

TEST(Rasterizer, NearerFaceWinsWhateverItsIndex) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, rs.AddMaterial(255, 0, 0), 300);
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, rs.AddMaterial(0, 255, 0), 299);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(20, 15), (Bgr{0, 255, 0}));
  EXPECT_EQ(rs.Depth(20, 15), DepthValue(299));
}

TEST(Rasterizer, FacesBeyondTheThirtyTwoBitDepthRangeKeepTheirOrder) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  // 1000 units lies past 2^31 in 16.16 at 40 pixels per unit, 500 within.
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, rs.AddMaterial(255, 0, 0), 1000);
  rs.AddFace({{20, 10}, {40, 10}, {40, 20}, {20, 20}}, rs.AddMaterial(0, 255, 0), 500);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(15, 15), (Bgr{0, 0, 255}));
  EXPECT_EQ(rs.Depth(15, 15), 2621440000);
  EXPECT_EQ(rs.ColorAt(25, 15), (Bgr{0, 255, 0}));
  EXPECT_EQ(rs.Depth(25, 15), 1310720000);
}

TEST(Rasterizer, FaceBehindTheCameraIsMirroredAndNearerThanAnythingInFront) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  rs.AddFace({{150, 100}, {250, 100}, {250, 200}, {150, 200}}, rs.AddMaterial(255, 0, 0));
  // Point() places the corners through the mirror, so the face lands on
  // the pixels named.
  rs.AddFace({{180, 130}, {220, 130}, {220, 170}, {180, 170}}, rs.AddMaterial(0, 255, 0), -100);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(200, 150), (Bgr{0, 255, 0}));
  EXPECT_EQ(rs.Depth(200, 150), -262144000);
  EXPECT_EQ(rs.ColorAt(160, 110), (Bgr{0, 0, 255}));
}

TEST(Rasterizer, PolylineIsOpenInSolidModeAndClosedInWiredMode) {
  const std::vector<Pixel> corners = {{10, 10}, {30, 10}, {30, 30}};
  PixelSet solid = Rect(10, 10, 31, 11);
  for (const auto& p : Rect(30, 10, 31, 31)) solid.insert(p);
  // Each outline segment keeps its first pixel and leaves its last.
  PixelSet wired = Rect(10, 10, 30, 11);
  for (const auto& p : Rect(30, 10, 31, 30)) wired.insert(p);
  for (int k = 11; k <= 30; ++k) wired.insert({k, k});

  RenderScene rs;
  rs.AddLine(corners, rs.AddMaterial(10, 20, 30));
  rs.Render();
  EXPECT_EQ(Drawn(rs), solid);
  EXPECT_EQ(rs.ColorAt(30, 30), (Bgr{30, 20, 10}));  // no lighting on lines
  rs.Renderer().WireColor = MakeColor(1, 2, 3);
  rs.Renderer().SetRenderMode(rmWired);
  rs.Render();
  EXPECT_EQ(Drawn(rs), wired);
  EXPECT_EQ(rs.ColorAt(20, 20), (Bgr{3, 2, 1}));
}

TEST(Rasterizer, WiredFacesAreOutlinedWithoutHiddenSurfaces) {
  RenderScene rs;
  rs.AddFace({{10, 10}, {30, 10}, {30, 20}, {10, 20}}, 0, 100);
  rs.AddFace({{20, 15}, {40, 15}, {40, 25}, {20, 25}}, 0, 300);  // behind the first
  rs.Renderer().SetRenderMode(rmWired);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(25, 15), (Bgr{255, 255, 255}));  // far outline across the near face
  EXPECT_EQ(rs.ColorAt(15, 15), rs.Back());             // no fill
}

TEST(Rasterizer, SegmentStepsAlongXAfterWholeUnits) {
  struct Case {
    Pixel end;
    std::vector<int> rows;  // of x = 0, 1, ...
  };
  const Case cases[] = {
      // y step 19660: the row moves after x = 3 and x = 6 and reaches 2 only.
      {{10, 3}, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}},
      // y step 16384: exactly one unit after four steps.
      {{8, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    RenderScene rs;
    rs.AddLine({{0, 0}, c.end}, rs.AddMaterial(255, 255, 255));
    rs.Render();
    PixelSet expected;
    for (size_t x = 0; x < c.rows.size(); ++x) expected.insert({static_cast<int>(x), c.rows[x]});
    EXPECT_EQ(Drawn(rs), expected) << c.end.x;
    EXPECT_EQ(rs.Depth(4, 1), 786432000);
  }
}

TEST(Rasterizer, SegmentStepsAlongYRoundingTheColumn) {
  RenderScene rs;
  rs.AddLine({{5, 0}, {8, 10}}, rs.AddMaterial(255, 255, 255));
  rs.Render();
  PixelSet expected;
  const int columns[] = {5, 5, 6, 6, 6, 6, 7, 7, 7, 8, 8};
  for (int y = 0; y <= 10; ++y) expected.insert({columns[y], y});
  EXPECT_EQ(Drawn(rs), expected);
}

TEST(Rasterizer, LinesAreDepthTested) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  rs.AddFace({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, rs.AddMaterial(255, 0, 0), 300);
  rs.AddLine({{5, 15}, {35, 15}}, rs.AddMaterial(0, 255, 0), 299);  // in front
  rs.AddLine({{5, 25}, {35, 25}}, rs.AddMaterial(0, 0, 255), 301);  // behind
  rs.Render();
  EXPECT_EQ(rs.ColorAt(20, 15), (Bgr{0, 255, 0}));
  EXPECT_EQ(rs.ColorAt(20, 25), (Bgr{0, 0, 255}));
  EXPECT_EQ(rs.ColorAt(5, 25), (Bgr{255, 0, 0}));
}

TEST(Rasterizer, FacesWithMoreThanElevenEdgesPerSideAreFilled) {
  RenderScene rs;
  SetLevels(rs.Renderer(), 1.0, 0.0);
  std::vector<T3DVector> ring;
  const int n = 64;
  const double radius = 50.0 / 2;  // 50 pixels at 2 pixels per unit
  for (int k = 0; k < n; ++k) {
    T3DVector p;
    MakeVector(p, radius * std::cos(2 * std::numbers::pi * k / n), radius * std::sin(2 * std::numbers::pi * k / n), 0);
    ring.push_back(p);
  }
  rs.AddElement(ekFace, ring, rs.AddMaterial(255, 255, 255));
  rs.Render();
  const PixelSet drawn = Drawn(rs);
  const double area = std::numbers::pi * 50 * 50;
  EXPECT_NEAR(static_cast<double>(drawn.size()), area, area * 0.03);
  for (const auto& [x, y] : drawn) EXPECT_LE(std::hypot(x - 200, y - 150), 51.5) << x << "," << y;
  for (int y = 102; y < 198; ++y) EXPECT_TRUE(drawn.count({200, y})) << y;
}

TEST(Rasterizer, VerticesFarOutsideTheBufferOrOnTheCameraPlaneDrawOnlyInside) {
  RenderScene rs;
  TRenderer& r = rs.Renderer();
  SetLevels(rs.Renderer(), 1.0, 0.0);
  T3DVector nearPlane, offLeft;
  MakeVector(nearPlane, 5, 3, 300 - 1e-9);  // projects billions of pixels away
  MakeVector(offLeft, -1e7, 0, 0);
  rs.AddElement(ekFace, {rs.Point(100, 100), rs.Point(300, 120), nearPlane}, rs.AddMaterial(255, 0, 0));
  rs.AddElement(ekFace, {rs.Point(100, 200), rs.Point(120, 260), offLeft}, 1);
  rs.AddElement(ekLine, {rs.Point(10, 10), nearPlane, offLeft}, 1);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(0, 230), (Bgr{0, 0, 255}));  // the long face reaches the left edge
  r.SetRenderMode(rmWired);
  rs.Render();
  EXPECT_EQ(rs.ColorAt(100, 200), (Bgr{255, 255, 255}));
}

TEST(Rasterizer, DamagedElementsDrawWithoutReadingOutsideTheScene) {
  RenderScene rs;
  TElement& f = rs.AddFace({{10, 10}, {30, 10}, {30, 20}});
  f.SetVertexIndex(2, MaxVertices + 5);
  f.MaterialIndex = 77;
  f.HasNormals = f.HasTexCoords = true;
  f.SetNormalIndex(0, -3);
  TElement& line = rs.AddLine({{10, 40}, {30, 40}});
  line.SetVertexIndex(1, -1);
  rs.AddElement(ekFace, {});              // no vertices
  rs.AddElement(ekLine, {rs.Point(5, 5)});  // a single vertex
  // A face that is not convex.
  rs.AddFace({{100, 100}, {150, 150}, {200, 100}, {200, 200}, {150, 120}, {100, 200}});
  for (uint8_t model : {dmFlat, dmInterpolated})
    for (uint8_t mode : {rmSolid, rmWired}) {
      rs.Renderer().SetDiffuseModel(model);
      rs.Renderer().SetRenderMode(mode);
      rs.Render();
    }
  SUCCEED();
}

TEST(Rasterizer, EveryFrameStartsFromClearedBuffers) {
  RenderScene rs;
  TRenderer& r = rs.Renderer();
  rs.AddFace({{10, 10}, {390, 10}, {390, 290}, {10, 290}}, rs.AddMaterial(200, 0, 0));
  rs.AddLine({{0, 5}, {399, 5}}, 1);
  rs.Render();
  // The next frame draws on the lower rows only, in a new background.
  T3DVector position, target;
  MakeVector(position, 0, 50, 300);
  MakeVector(target, 0, 50, 0);
  r.SetCamera(&position, &target);
  r.BackColor = MakeColor(0, 0, 90);
  rs.Render();
  for (int y : {0, 5, 10, 100}) {
    EXPECT_EQ(rs.ColorAt(200, y), (Bgr{90, 0, 0})) << y;
    EXPECT_EQ(rs.Depth(200, y), TRenderer::ZBufferClear) << y;
  }
  EXPECT_NE(rs.ColorAt(200, 200), (Bgr{90, 0, 0}));
}

TEST(Rasterizer, AnEmptySceneDrawsOnlyTheBackground) {
  RenderScene rs;
  rs.Renderer().SetBackColor(MakeColor(1, 2, 3));
  rs.Render();
  EXPECT_TRUE(rs.Drawn().empty());
  rs.AddFace({{10, 10}, {20, 10}, {20, 20}});
  rs.Render();
  EXPECT_FALSE(rs.Drawn().empty());
}

}  // namespace
